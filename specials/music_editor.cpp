#include "specials/music_editor.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/sound.h"
#include "platform/text.h"
#include "shell/console.h"
#include "shell/image_blocks.h"
#include "shell/state.h"

namespace mapedit {

namespace {

// Position of map 0's music byte, by RomVersion (1-based); map m's byte follows at + m.
constexpr long kMusicTablePosition[2] = {12735, 13250};
constexpr int kMapCount = 30;

constexpr std::array<std::string_view, 27> kSongNames = {
    "No music",     "Title Fanfare",  "Throne Room",      "Castle Theme", "Town Theme",
    "Overworld Tune", "Cave 1",       "Cave 2",           "Cave 3",       "Cave 4",
    "Cave 5",       "Cave 6",         "Cave 7",           "Cave 8",       "Battle Music",
    "Dragonlord",   "Ending Song",    "Silver Harp",      "Fary Flut",    "Rainbow Drop",
    "Thou art dead", "Inn",           "Princess Gwaelin", "Curse",        "Battle w/o intro",
    "Win Battle",   "Level Up",
};

// The panel below the map's name and range label: text rows 4 to 30 of columns 62 to 80.
void clearMusicPanel() { drawLine(488, 48, 639, 479, 0, LineStyle::FilledBox); }

long musicBytePosition() { return kMusicTablePosition[releaseColumn()] + state.currentMap; }

// Nothing when the image could not be read (the report has been shown).
std::optional<int> readMusicByte() {
    std::array<std::uint8_t, 1> buffer{};
    if (!readImageBlocks({{ImageBlock::MusicByte, musicBytePosition(), buffer}})) return std::nullopt;
    return buffer[0];
}

void writeMusicByte(int song) {
    const std::array<std::uint8_t, 1> buffer{static_cast<std::uint8_t>(song)};
    writeImageBlocks({{ImageBlock::MusicByte, musicBytePosition(), buffer}});
}

void drawMusicHelp() {
    positionCursor(4, 62);
    printText("\x18\x19: Change Song");
    positionCursor(5, 62);
    printText("Pg \x18\x19: Inc/Dec 10");
    positionCursor(6, 62);
    printText("Enter: Finished");
    positionCursor(7, 62);
    printText("ESC: Cancel");
    positionCursor(13, 62);
    printText("Music Editor");
}

void drawSong(int song) {
    printField(14, 62, 80, "Song " + intToText(song) + "/255");
    printField(15, 62, 64, formatHex(song) + "-");
    printField(15, 65, 80, songNames(song));
}

// Every step keeps the value a byte: the table holds one byte a map.
int wrappedSong(int song) { return (song % 256 + 256) % 256; }

}  // namespace

std::string_view songNames(int value) {
    if (value >= 0 && value < static_cast<int>(kSongNames.size())) return kSongNames[static_cast<std::size_t>(value)];
    return "Sound Effect";
}

void editMapMusic() {
    // The table has a byte for maps 0 to 29 only; any other number would write into the code
    // that follows it.
    if (state.currentMap < 0 || state.currentMap >= kMapCount) {
        playTune(state.errorTune);
        return;
    }
    // A byte that could not be read is no song to start from.
    const std::optional<int> read = readMusicByte();
    if (!read) return;
    int song = *read;

    clearMusicPanel();
    drawMusicHelp();
    for (;;) {
        drawSong(song);
        const std::string key = nextEditorKey();
        if (key == kKeyUp) {
            song = wrappedSong(song - 1);
        } else if (key == kKeyDown) {
            song = wrappedSong(song + 1);
        } else if (key == kKeyPageUp) {
            song = wrappedSong(song - 16);
        } else if (key == kKeyPageDown) {
            song = wrappedSong(song + 16);
        } else if (key == "\x1B") {
            clearMusicPanel();
            return;
        } else if (key == "\r") {
            break;
        }
    }
    positionCursor(24, 62);
    printText("Music=" + formatHex(song));
    writeMusicByte(song);
    clearMusicPanel();
}

}  // namespace mapedit
