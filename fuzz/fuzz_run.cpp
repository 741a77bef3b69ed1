/*
 * Gives each fuzz process one private temporary working folder that holds the tile pictures, turns
 * fuzz bytes into key names, and runs one editor routine per input on a newly built backend.
 * makeWorkingFolder must come first, because writeFile and runEditor both use workingFolder.
 * runEditor swaps in the new backend, resets the state, queues the keys and moves into the folder
 * for the run. It then catches the RunEnded that the backend's shutdown throws, closes the files
 * and moves back. fault aborts so that the fuzzer keeps the input.
 */
#include "fuzz/fuzz_run.h"

#include <stdlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "platform/backend.h"
#include "platform/files.h"
#include "platform/inspect.h"
#include "platform/raw_keys.h"
#include "shell/state.h"

namespace mapedit::fuzz {

namespace {

// Thrown by the backend's shutdown, the last thing quitProgram does before it would end the
// process; caught in runEditor, so the next input starts afresh.
struct RunEnded {};

class FuzzBackend final : public HeadlessBackend {
public:
    void shutdown() override {
        HeadlessBackend::shutdown();
        // Throwing only after the base shutdown has finished means the headless backend is fully
        // shut down before control leaves the routine.
        throw RunEnded{};
    }
};

// This is set once by makeWorkingFolder.
std::filesystem::path workingFolder;

void removeWorkingFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(workingFolder, ignored);
}

// For a person replaying an input: how the run ended, the errors it reported, the screen.
void trace(bool quit) {
    std::string errors;
    // Each logged error is printed as its integer value, with a space before it.
    for (RuntimeError e : runtimeErrorLog()) errors += " " + std::to_string(static_cast<int>(e));
    std::fprintf(stderr, "run %s; errors reported:%s\n%s", quit ? "quit" : "returned", errors.empty() ? " none" : errors.c_str(),
                 screenDump().c_str());
}

}  // namespace

void makeWorkingFolder() {
    // mkdtemp overwrites the trailing XXXXXX in place, so afterwards pattern holds the folder that
    // was actually made.
    std::string pattern = (std::filesystem::temp_directory_path() / "mapedit-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) fault("cannot make a temporary folder");
    workingFolder = pattern;
    std::atexit(removeWorkingFolder);
    // The tile file is copied here, once, so every run finds it in its working directory.
    writeFile("dw1tiles.dw", ourTilePictures());
}

void writeFile(std::string_view name, Input bytes) {
    std::ofstream out(workingFolder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // The stream's state after the write catches a failed open as well as a failed write.
    if (!out) fault("cannot write " + std::string(name));
}

void writeFile(std::string_view name, const std::vector<std::uint8_t>& bytes) { writeFile(name, Input(bytes)); }

const std::vector<std::uint8_t>& ourTilePictures() {
    // This static is filled on the first call only, so the build's tile file is read once per
    // process.
    static const std::vector<std::uint8_t> bytes = [] {
        std::ifstream in(MAPEDIT_TILES_FILE, std::ios::binary);
        std::vector<std::uint8_t> all{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (all.empty()) fault("cannot read " MAPEDIT_TILES_FILE);
        return all;
    }();
    return bytes;
}

std::vector<std::string> keysFrom(Input bytes) {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::string key;
        // A 0 byte at the very end is treated as a plain character. Otherwise the next byte is
        // folded by % 120, so 220 becomes 100, one of the arrow and page keys.
        if (bytes[i] == 0 && i + 1 < bytes.size()) {
            // freeglut's special keys run from F1 (1) to Super (119); the arrows and page keys
            // lie at 100..105.
            key = translateGlutSpecialKey(bytes[++i] % 120);
        } else {
            key = translateGlutKey(bytes[i]);
        }
        // Bytes that translate to nothing are dropped, so they never reach the script.
        if (!key.empty()) keys.push_back(std::move(key));
    }
    return keys;
}

void runEditor(const std::vector<std::string>& keys, int yesAnswers, const std::function<void(HeadlessBackend&)>& routine) {
    // Keeping the old backend in the static until the new one is installed means the platform
    // never points at a destroyed backend.
    static std::unique_ptr<FuzzBackend> current;
    auto fresh = std::make_unique<FuzzBackend>();
    installBackend(*fresh);
    current = std::move(fresh);
    FuzzBackend& backend = *current;
    resetPlatform();
    clearProgramState();

    for (const std::string& key : keys) backend.key(key);
    backend.setIdleLimit(0);
    // yesLeft is a copy owned by this run. With yesAnswers 2, the first two exhausted waits get
    // "Y" and the third asks the program to quit.
    backend.onScriptExhausted([&backend, yesLeft = yesAnswers]() mutable {
        if (yesLeft > 0) {
            --yesLeft;
            pushKey("Y");
        } else {
            backend.requestQuit();
        }
    });
    // libFuzzer's own names (corpus folders, crash files) stay relative to where it started.
    const std::filesystem::path started = std::filesystem::current_path();
    std::filesystem::current_path(workingFolder);
    bool quit = false;
    try {
        routine(backend);
    } catch (const RunEnded&) {
        quit = true;
    }
    // Files are closed on both endings, so the next input starts with none open.
    closeAllFiles();
    if (std::getenv("MAPEDIT_FUZZ_TRACE") != nullptr) trace(quit);
    std::filesystem::current_path(started);
}

void fault(const std::string& what) {
    std::fprintf(stderr, "fuzz: %s\n", what.c_str());
    std::fflush(stderr);
    // The explicit flush comes first because abort does not flush stdio streams.
    std::abort();
}

}  // namespace mapedit::fuzz
