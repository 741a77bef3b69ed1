/*
 * Parses a music macro, or builds a fixed beep, and hands the resulting Tune to the backend to
 * play.
 */
#include "platform/sound.h"

#include "platform/backend.h"
#include "platform/errors.h"
#include "platform/music_macro.h"

namespace mapedit {

void playTune(std::string_view musicMacro) {
    std::optional<Tune> tune = parseMusicMacro(musicMacro, playTuneSettings());
    if (!tune) {
        reportRuntimeError(RuntimeError::IllegalFunctionCall);
        return;
    }
    backend().playTune(*tune);
}

void playAlertTone() {
    Tune beep;
    // 800 Hz for 0.25 seconds, marked background so the caller goes on at once.
    beep.notes.push_back({800, 0.25, 0});
    beep.background = true;
    backend().playTune(beep);
}

}  // namespace mapedit
