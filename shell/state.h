#pragma once
// The one shared editor state. Every routine of the editor reaches it directly; it is created
// zeroed when the program starts and reset by clearProgramState (tests reset it the same way).
// Editor numbers are held in int and stay in the 16-bit range in which they are typed and shown.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/bounded_array.h"

namespace mapedit {

enum RomVersion : int { DragonWarrior = 0, DragonQuest = 1 };
enum MapKind : int { Plain = 0, Shrine = 1, Cave = 2, RoofedTown = 4, Overworld = 5 };
enum WarpEnd : int { DownEnd = 1, UpEnd = 2 };
enum SpecialTool : int { TreasureTool = 0, StairsDownTool = 1, StairsUpTool = 2 };
enum SpecialMark : int { TreasureMark = 4, StairsMark = 5, EntityMark = 7, SearchableMark = 9 };

inline constexpr int kMapBlockSize = 4738;
inline constexpr int kOverworldBlockSize = 2320;

// The blocks of the image that the editor reads and writes back.
enum class ImageBlock : int { Map, Chests, DownEnds, UpEnds, MusicByte, Overworld };
inline constexpr int kImageBlockCount = 6;

// What the image held at a block when the editor last read or wrote it there; no bytes until
// a read of the block from this image has worked. A read or a save that fails leaves it as it
// was. Reached through shell/image_blocks.h.
struct BlockOnDisk {
    long position = 0;
    std::vector<std::uint8_t> bytes;
};

struct EditorState {
    Array2D<int> chestTable{0, 30, 0, 3};            // chest, then 0 map, 1 x, 2 y, 3 contents
    Array3D<int> warpTable{1, 2, 0, 50, 0, 2};       // WarpEnd, link, then 0 map, 1 x, 2 y
    ByteBlock<kOverworldBlockSize> overworldData;    // indexed 0-based
    ByteBlock<kMapBlockSize> mapBlock;               // indexed 0-based; the editor's 1-based index i is byte i - 1
    Array2D<int> mapTiles{0, 119, 0, 119};
    Array1D<int> overworldRowStart{-1, 120};
    int runCursorRow = 0;
    int runCursorColumn = 0;
    int runCursorIndex = 0;
    int runLengthCode = 0;
    std::string errorTune;
    std::string warpTune;
    int scratchRow = 0;
    std::string romFileName;
    // romFileName as found on disk at the image's last opening, with the name it was found
    // for: the reports after the file is deleted name the file that was there.
    std::string romNameGiven, romNameOnDisk;
    Array1D<std::int16_t> tileImages{0, 1470};
    Array1D<int> mapExtent{0, 2};
    Array2D<int> specialMarks{0, 119, 0, 119};
    int paintTile = 0;
    int mapDataPos = 0;
    int roofDataPos = 0;
    Array2D<int> roofLayer{0, 29, 0, 29};
    int currentMap = 0;
    int mapKind = Plain;
    int scratchCounter = 0;
    int romFileNumber = 0;
    int cursorX = 0;
    int cursorY = 0;
    std::string commandLine;
    int romVersion = DragonWarrior;
    // The 15 bytes found after the header of an image that is neither release, kept when the
    // user chose to edit it anyway: a save checks that the file still holds them.
    std::optional<std::array<std::uint8_t, 15>> foreignSignature;
    // By ImageBlock: a save writes only over the bytes the editor knows the image to hold.
    std::array<BlockOnDisk, kImageBlockCount> imageAsRead;
    int worldCursorX = 0;
    int worldCursorY = 0;
    int drawMode = 0;  // 0 off, -1 on
    int objectMap = 0;
    int specialTool = TreasureTool;
    int chestIndex = 0;
    int warpIndex = 0;
    int chestContents = 0;
};

// The one instance.
extern EditorState state;

// The column of a by-RomVersion position table to use: both releases' positions are known,
// and anything but a Dragon Quest image uses the Dragon Warrior ones.
inline int releaseColumn() { return state.romVersion == DragonQuest ? 1 : 0; }

// Gives every variable its start value, then closes every open file.
void clearProgramState();

}  // namespace mapedit
