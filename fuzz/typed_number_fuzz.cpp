// Numbers typed as keys at a numeric input (the page prompt's): every entry that is taken is
// a 16-bit integer, and the entries go on until the keys run out.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_run.h"
#include "platform/keyboard.h"
#include "platform/screen.h"

using namespace mapedit;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::makeWorkingFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::runEditor(fuzz::keysFrom({data, size}), 0, [](HeadlessBackend& backend) {
        while (!backend.scriptDone()) {
            printText("Page? ");
            const int value = readTypedNumber();
            if (value < -32768 || value > 32767) fuzz::fault("readTypedNumber gave " + std::to_string(value));
        }
    });
    return 0;
}
