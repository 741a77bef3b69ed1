// Music macros: parsed twice, the second time with the settings the first left behind (as
// one tune's settings carry over to the next), then played through the sound service. Every
// note parsed has a finite, non-negative length and a finite pitch that is 0 or audible.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_run.h"
#include "platform/music_macro.h"
#include "platform/sound.h"

using namespace mapedit;

namespace {

void checkTune(const Tune& tune, std::string_view macro) {
    for (const Note& note : tune.notes) {
        const bool lengths = std::isfinite(note.soundedSeconds) && std::isfinite(note.silentSeconds) &&
                             note.soundedSeconds >= 0 && note.silentSeconds >= 0;
        const bool pitch = std::isfinite(note.frequency) && (note.frequency == 0 || note.frequency >= 15);
        if (!lengths || !pitch) fuzz::fault("a note out of bounds in \"" + std::string(macro) + "\"");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::makeWorkingFolder();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view macro(reinterpret_cast<const char*>(data), size);
    fuzz::runEditor({}, 10, [macro](HeadlessBackend&) {
        MusicMacroSettings settings;
        for (int time = 0; time < 2; ++time)
            if (auto tune = parseMusicMacro(macro, settings)) checkTune(*tune, macro);
        playTune(macro);
    });
    return 0;
}
