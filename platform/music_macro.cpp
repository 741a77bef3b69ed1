#include "platform/music_macro.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

namespace mapedit {

namespace {

constexpr int kHighestNote = 84;  // B of octave 6
constexpr int kHighestOctave = 6;

// Reads one macro; every method that meets a fault returns false and the whole macro is
// dropped, so the caller's settings only change when the macro is sound.
class MacroReader {
public:
    MacroReader(std::string_view text, MusicMacroSettings settings) : text_(text), settings_(settings) {}

    bool read() {
        while (skipBlanks()) {
            char command = upper(text_[pos_++]);
            bool ok = false;
            switch (command) {
                case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G':
                    ok = readNote(command);
                    break;
                case 'N': ok = readNoteNumber(); break;
                case 'P': ok = readPause(); break;
                case 'O': ok = readSetting(settings_.octave, 0, kHighestOctave); break;
                case 'L': ok = readSetting(settings_.length, 1, 64); break;
                case 'T': ok = readSetting(settings_.tempo, 32, 255); break;
                case '>': ok = true; settings_.octave = std::min(settings_.octave + 1, kHighestOctave); break;
                case '<': ok = true; settings_.octave = std::max(settings_.octave - 1, 0); break;
                case 'M': ok = readMode(); break;
                default: break;
            }
            if (!ok) return false;
        }
        tune_.background = settings_.background;
        return true;
    }

    Tune& tune() { return tune_; }
    const MusicMacroSettings& settings() const { return settings_; }

private:
    static char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

    // True while there is more to read.
    bool skipBlanks() {
        while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t')) ++pos_;
        return pos_ < text_.size();
    }

    bool digitNext() { return skipBlanks() && std::isdigit(static_cast<unsigned char>(text_[pos_])); }

    // A run of digits; values past any legal one are held at a bound that every range check
    // refuses, so no run of digits can overflow.
    int readNumber() {
        int value = 0;
        while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_]))) {
            value = std::min(value * 10 + (text_[pos_++] - '0'), 100000);
        }
        return value;
    }

    bool readSetting(int& setting, int low, int high) {
        if (!digitNext()) return false;
        int value = readNumber();
        if (value < low || value > high) return false;
        setting = value;
        return true;
    }

    // 1, 1.5, 1.75, ...: each dot adds half of what the previous one added.
    double readDots() {
        double factor = 1;
        while (skipBlanks() && text_[pos_] == '.') {
            ++pos_;
            factor *= 1.5;
        }
        return factor;
    }

    double seconds(int length, double dots) const {
        return 240.0 / settings_.tempo / length * dots;  // a whole note is four beats
    }

    void addNote(int noteNumber, int length, double dots) {
        double total = seconds(length, dots);
        if (noteNumber == 0) {
            tune_.notes.push_back({0, 0, total});
            return;
        }
        double part = settings_.style == NoteStyle::Legato ? 1.0 : settings_.style == NoteStyle::Staccato ? 0.75 : 0.875;
        tune_.notes.push_back({noteFrequency(noteNumber), total * part, total - total * part});
    }

    bool readNote(char letter) {
        static constexpr int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
        int index = settings_.octave * 12 + kSemitone[letter - 'A'];
        if (skipBlanks()) {
            char mark = text_[pos_];
            if (mark == '#' || mark == '+') { ++index; ++pos_; }
            else if (mark == '-') { --index; ++pos_; }
        }
        // A sharp or flat moves by a semitone, into the next octave if need be, but never
        // outside the notes that N can name.
        if (index < 0 || index >= kHighestNote) return false;
        int length = settings_.length;
        if (digitNext()) {
            length = readNumber();
            if (length < 1 || length > 64) return false;
        }
        addNote(index + 1, length, readDots());
        return true;
    }

    bool readNoteNumber() {
        int number = 0;
        if (!readSetting(number, 0, kHighestNote)) return false;
        addNote(number, settings_.length, readDots());
        return true;
    }

    bool readPause() {
        int length = 0;
        if (!readSetting(length, 1, 64)) return false;
        addNote(0, length, readDots());
        return true;
    }

    bool readMode() {
        if (!skipBlanks()) return false;
        switch (upper(text_[pos_++])) {
            case 'N': settings_.style = NoteStyle::Normal; return true;
            case 'L': settings_.style = NoteStyle::Legato; return true;
            case 'S': settings_.style = NoteStyle::Staccato; return true;
            case 'B': settings_.background = true; return true;
            case 'F': settings_.background = false; return true;
            default: return false;
        }
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    MusicMacroSettings settings_;
    Tune tune_;
};

}  // namespace

double noteFrequency(int noteNumber) {
    return 440.0 * std::pow(2.0, (noteNumber - 46) / 12.0);
}

std::optional<Tune> parseMusicMacro(std::string_view macro, MusicMacroSettings& settings) {
    MacroReader reader(macro, settings);
    if (!reader.read()) return std::nullopt;
    settings = reader.settings();
    Tune tune = std::move(reader.tune());
    tune.macro = std::string(macro);
    return tune;
}

MusicMacroSettings& playTuneSettings() {
    static MusicMacroSettings settings;
    return settings;
}

}  // namespace mapedit
