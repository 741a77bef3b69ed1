#pragma once
// What every fuzz target shares: a working folder of its own for the process, and one run of
// the editor's routines on the headless backend per input, ended cleanly however it ends.
//
// A run ends when its routine returns, when the program quits (quitProgram: "Abort
// program?", N at the error report or at the signature question), or when the keys run out:
// a wait with no key left first gets the answers given below and then asks the program to
// quit, which it does at its next key poll. The quit does not end the process: the backend's
// shutdown, which quitProgram calls after closing the files, hands control back to runEditor.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/headless/headless.h"

namespace mapedit::fuzz {

using Input = std::span<const std::uint8_t>;

// Makes a fresh folder under the system's temporary folder (removed at exit), with our tile
// pictures in it as "dw1tiles.dw". It is the working directory during each run, as the
// program's own folder is for the program.
void makeWorkingFolder();

// Writes the file into the working folder, replacing what it held.
void writeFile(std::string_view name, Input bytes);
void writeFile(std::string_view name, const std::vector<std::uint8_t>& bytes);
// Our own tile-picture file, as the build made it.
const std::vector<std::uint8_t>& ourTilePictures();

// The keys a byte string stands for, as the window would deliver them: byte 0 and the byte
// after it are one special-key event (the arrows, the page keys, and keys the program drops),
// every other byte a character event. Keys the program does not know are left out.
std::vector<std::string> keysFrom(Input bytes);

// Resets the editor's state and every service, installs a fresh backend with `keys` as its
// script, and runs `routine`. A wait with no key left is answered "Y" up to `yesAnswers`
// times (the error report's and the signature's "Continue?"), then ends the run. With
// MAPEDIT_FUZZ_TRACE set, says how each run ended, its errors and its last screen.
void runEditor(const std::vector<std::string>& keys, int yesAnswers, const std::function<void(HeadlessBackend&)>& routine);

// A broken promise of the program: says what, then aborts so that the fuzzer keeps the input.
[[noreturn]] void fault(const std::string& what);

}  // namespace mapedit::fuzz
