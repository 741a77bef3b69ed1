#pragma once
// The classic music macro notation, turned into the notes of a Tune.
//
//   A..G   a note of the current octave; # or + after it a sharp, - a flat; then an optional
//          length 1..64 for this note only, then dots (each adds half again: 3/2, 9/4, 27/8 of the length)
//   N n    note number 0..84 (0 a rest; 1 is C of octave 0), with dots
//   P n    a pause of length 1..64, with dots
//   O n    octave 0..6 (octave 3 begins at middle C);  > and < step it, staying within 0..6
//   L n    the length of the notes that follow, 1..64 (4 a quarter note)
//   T n    tempo, 32..255 quarter notes a minute
//   MN MS ML  normal (7/8 of each note sounded), staccato (3/4), legato (all)
//   MB MF  background (play returns at once) or foreground
// Letters in either case; blanks are ignored.
#include <optional>
#include <string_view>

#include "platform/backend.h"

namespace mapedit {

enum class NoteStyle { Normal, Legato, Staccato };

// What the commands of one macro leave behind for the next: a tune goes on from the settings
// that the tunes before it left.
struct MusicMacroSettings {
    int octave = 4;
    int length = 4;
    int tempo = 120;
    NoteStyle style = NoteStyle::Normal;
    bool background = false;
    bool operator==(const MusicMacroSettings&) const = default;
};

// The notes of `macro`, read with and into `settings`. A macro with a fault (an unknown
// command, a value out of range, a number missing where one is required, a sharp or flat
// beyond the 84 notes) gives nothing and leaves `settings` as they were.
std::optional<Tune> parseMusicMacro(std::string_view macro, MusicMacroSettings& settings);

// Equal temperament, A of octave 3 (note 46) at 440 Hz; note 1 is C of octave 0.
double noteFrequency(int noteNumber);

// The settings that playTune reads and keeps between calls, from the start of the program.
MusicMacroSettings& playTuneSettings();

}  // namespace mapedit
