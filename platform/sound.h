#pragma once
// Sound service: tunes in the classic music macro notation, played as square waves.
#include <string_view>

namespace mapedit {

// Background tunes ("MB") return at once and play behind any tune still playing; foreground
// tunes (the default) return when they have finished. A faulty macro is reported as error 5
// and plays nothing.
void playTune(std::string_view musicMacro);
// A short beep (800 Hz, a quarter of a second) in the background.
void playAlertTone();

}  // namespace mapedit
