#pragma once
// Synthetic iNES images of both releases of Dragon Warrior / Dragon Quest, made by us for the
// tests and for a first run: the right 15 signature bytes, our own maps, chest and warp tables,
// music bytes and a canonically run-coded overworld, and everywhere else a filler that depends
// on the byte's offset, so "nothing else changed" is one whole-file compare and a read from the
// wrong place gets bytes that belong to no block.
//
// Offsets here are 0-based file offsets (the 16-byte header included); the editor's 1-based
// positions are offset + 1.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace mapedit::testimage {

using Bytes = std::vector<std::uint8_t>;

constexpr int kDragonWarrior = 0;
constexpr int kDragonQuest = 1;

constexpr std::size_t kImageSize = 81936;  // header + 4 PRG banks of 16 KiB + 2 CHR banks of 8 KiB
constexpr std::size_t kSignatureOffset = 0x10;
constexpr std::size_t kSignatureSize = 15;
constexpr std::size_t kMapBlockSize = 4738;
constexpr std::size_t kOverworldBlockSize = 2320;
constexpr int kOverworldSize = 120;
constexpr int kChestCount = 31;
constexpr int kWarpCount = 51;
constexpr int kMapCount = 30;  // maps 0..29, each with a music byte

// Where each block of a release lies.
struct Layout {
    std::size_t mapBlock;
    std::size_t overworld;
    std::size_t chests;    // 31 records of map, x, y, contents
    std::size_t downEnds;  // 51 records of map, x, y: the DownEnd of each link
    std::size_t upEnds;    // 51 records: the UpEnd of each link
    std::size_t music;     // the byte of map m at music + m
};
const Layout& layout(int version);
const std::array<std::uint8_t, kSignatureSize>& signature(int version);

// The byte every offset holds in an image that no block covers.
std::uint8_t fillerByte(std::size_t offset);

struct ImageSpec {
    int version = kDragonWarrior;
    bool withSignature = true;        // false: filler where the signature belongs (neither release)
    std::size_t length = kImageSize;  // less: the image cut short after this many bytes
};
Bytes buildImage(const ImageSpec& spec);
Bytes buildImage(int version);

// --- What the image holds --------------------------------------------------------------------

// The 4738-byte map block, the same in both releases.
const Bytes& mapBlock();

// Where map m (0..29, not 1) lies in the map block: 0-based indexes; roofIndex is -1 for a map
// without a roof layer. Map 0 lies inside map 11; the roofs of maps 8-11 lie on maps 12-29.
struct MapPlace {
    int width, height;
    int blockIndex;
    int roofIndex;
};
MapPlace mapPlace(int map);

// Map m's tiles (or a roofed town's roof nibbles), row by row, as unpacked from mapBlock().
std::vector<std::uint8_t> mapTiles(int map);
std::vector<std::uint8_t> roofNibbles(int map);

struct Chest {
    int map, x, y, contents;
};
struct WarpEnd {
    int map, x, y;
};
struct WarpLink {
    WarpEnd down, up;
};
const std::array<Chest, kChestCount>& chests();
const std::array<WarpLink, kWarpCount>& warps();
const std::array<std::uint8_t, kMapCount>& musicBytes();

// The overworld: terrain codes 0..15, indexed [y][x].
using OverworldGrid = std::array<std::array<std::uint8_t, kOverworldSize>, kOverworldSize>;
const OverworldGrid& overworld();
// Its canonical run code, rows back to back from the block's first byte, and each row's length
// in bytes (the row-length file "offset.dw").
const Bytes& overworldCode();
const Bytes& overworldRowLengths();

// One row in canonical run code: each stretch of one terrain split into runs of 16 tiles from
// the west, the remainder last.
Bytes encodeOverworldRow(const std::array<std::uint8_t, kOverworldSize>& row);
// The rows of a block whose row lengths are given, each read from where the lengths put it;
// nothing when a row's runs would be read past the block's end.
std::optional<OverworldGrid> decodeOverworld(const Bytes& block, const Bytes& rowLengths);

// --- Using a user's image ---------------------------------------------------------------------

// The release whose signature the image holds: kDragonWarrior, kDragonQuest, or -1.
int recogniseRelease(const Bytes& image);

// The row-length file of an image whose overworld rows lie back to back, each ending exactly at
// its 120th tile. Any other image is refused, naming the first row that does not fit.
struct RowLengthResult {
    Bytes lengths;      // 120 bytes when it worked
    std::string error;  // e.g. "row 17 does not end at its 120th tile"
    bool ok() const { return error.empty(); }
};
RowLengthResult deriveRowLengths(const Bytes& image, int version);

// Whole-file helpers; false or nothing when the file cannot be written or read.
bool writeFile(const std::string& path, const Bytes& bytes);
std::optional<Bytes> readFile(const std::string& path);

}  // namespace mapedit::testimage
