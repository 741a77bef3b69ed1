// File names typed at the start-up prompt, as keys: each name the prompt gives back is eight
// characters at most before its extension, with no point among them, or the default name.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_run.h"
#include "platform/screen.h"
#include "shell/console.h"

using namespace mapedit;

namespace {

constexpr std::string_view kDefaultName = "DragonW1.NES";

void checkName(const std::string& name) {
    if (name == kDefaultName) return;
    const auto point = name.find('.');
    if (point == std::string::npos || point == 0 || point > 8 || name.substr(point) != ".NES")
        fuzz::fault("promptFileName gave \"" + name + "\"");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::makeWorkingFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::runEditor(fuzz::keysFrom({data, size}), 0, [](HeadlessBackend& backend) {
        // Prompts follow each other down the screen as start-up asks again, until it scrolls.
        while (!backend.scriptDone()) checkName(promptFileName("File Name:", "NES", kDefaultName));
    });
    return 0;
}
