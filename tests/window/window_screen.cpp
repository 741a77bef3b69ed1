// Reads a screenshot of the editor's window from the outside, for run_window.sh, and makes the
// images the runs start from and expect. The screenshot is the window's 640x480 pixels as a
// binary PPM (the driver grabs the X screen with the window moved to its top left corner).
//   window_screen read-text <shot.ppm> text|graphics [<first column>]
//       prints each text row the window shows ("row 2: Quillmap, ..."), each cell read by
//       matching its pixels against the glyphs of our font in white on black; a cell that is
//       no glyph in those colours reads as '?', a character outside printable ASCII as {code}.
//       An inverted band of lines in a cell (the text cursor) is reported as
//       "cursor <row> <column> lines <first>-<last>".
//   window_screen golden <shot.ppm> <golden.png> [<x0> <y0> <x1> <y1>]...
//       the window equals the golden page shown through its palette, except inside the
//       rectangles given (corners inclusive)
//   window_screen tile <shot.ppm> <palette.png> <tiles.txt> <picture> <x> <y>
//       the 16x16 pixels at x, y are picture <picture> of our tile-picture source, shown
//       through the palette of the PNG
//   window_screen outline <shot.ppm> <palette.png> <colour> <x0> <y0> <x1> <y1>
//       the outline of that box is colour <colour> of the PNG's palette all round
//   window_screen image <out.nes> [unsigned | <change>...]
//       writes the builder's Dragon Warrior image, without its signature, or with those
//       changes: a map cell holding a tile ("<map>,<x>,<y>,<tile>") or a chest standing on
//       another cell of its map ("chest<n>,<x>,<y>", n counted from 1 as the screen counts
//       them) or a run of the overworld block holding another terrain ("run<n>,<terrain>", n the
//       run's byte in the block counted from 0, its length kept); each must differ from what
//       the image holds
// Exit status: 0 when it holds, 1 when not (with the reason), 2 on bad arguments or files.
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/page.h"
#include "tests/support/golden.h"
#include "tools/test_image.h"

namespace {

using namespace mapedit;

struct Shot {
    int width = 0, height = 0;
    std::vector<Rgb> pixels;
    Rgb at(int x, int y) const { return pixels[static_cast<std::size_t>(y * width + x)]; }
};

// A binary PPM as ImageMagick writes it: "P6", width, height, 255, then RGB bytes.
std::optional<Shot> readPpm(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    Shot shot;
    if (!(file >> magic >> shot.width >> shot.height >> maxValue) || magic != "P6" || maxValue != 255 ||
        shot.width <= 0 || shot.height <= 0) {
        return std::nullopt;
    }
    file.get();  // the one blank after the header
    std::vector<unsigned char> bytes(static_cast<std::size_t>(shot.width * shot.height * 3));
    if (!file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()))) return std::nullopt;
    shot.pixels.resize(static_cast<std::size_t>(shot.width * shot.height));
    for (std::size_t i = 0; i < shot.pixels.size(); ++i) shot.pixels[i] = Rgb{bytes[3 * i], bytes[3 * i + 1], bytes[3 * i + 2]};
    return shot;
}

std::string describe(Rgb c) {
    return "(" + std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue) + ")";
}

int usage() {
    std::cerr << "usage: window_screen read-text <shot.ppm> text|graphics [<first column>]\n"
                 "       window_screen golden <shot.ppm> <golden.png> [<x0> <y0> <x1> <y1>]...\n"
                 "       window_screen tile <shot.ppm> <palette.png> <tiles.txt> <picture> <x> <y>\n"
                 "       window_screen outline <shot.ppm> <palette.png> <colour> <x0> <y0> <x1> <y1>\n"
                 "       window_screen image <out.nes> [unsigned | <map>,<x>,<y>,<tile> | chest<n>,<x>,<y> |\n"
                 "                                      run<n>,<terrain>]...\n";
    return 2;
}

std::optional<Shot> windowShot(const std::string& path) {
    std::optional<Shot> shot = readPpm(path);
    if (!shot) {
        std::cerr << "window_screen: " << path << " is no binary PPM\n";
    } else if (shot->width != kPageWidth || shot->height != kPageHeight) {
        std::cerr << "window_screen: " << path << " is " << shot->width << "x" << shot->height << ", not the window's "
                  << kPageWidth << "x" << kPageHeight << "\n";
        shot.reset();
    }
    return shot;
}

// --- Reading text ----------------------------------------------------------------------------

using Cell = std::array<std::uint8_t, kCellHeight>;

// Printable ASCII first, so that a blank cell reads as a blank and not as code 0 or 255.
std::optional<int> glyphOf(const Cell& cell) {
    auto matches = [&](int code) {
        const auto glyph = fontGlyph(static_cast<unsigned char>(code));
        for (int line = 0; line < kCellHeight; ++line)
            if (glyph[static_cast<std::size_t>(line)] != cell[static_cast<std::size_t>(line)]) return false;
        return true;
    };
    for (int code = 32; code < 127; ++code)
        if (matches(code)) return code;
    for (int code = 0; code < 256; ++code)
        if ((code < 32 || code >= 127) && matches(code)) return code;
    return std::nullopt;
}

struct CursorSeen {
    int row, column, firstLine, lastLine;
};

int readText(const std::string& shotPath, const std::string& mode, int firstColumn) {
    const std::optional<Shot> shot = windowShot(shotPath);
    if (!shot || (mode != "text" && mode != "graphics") || firstColumn < 1 || firstColumn > kTextColumns) return usage();
    // Both screens print in colour 15 on 0, and neither the start-up palette nor the editor's
    // changes those two entries.
    const Rgb foreground = screenPage().palette[15];
    const Rgb background = screenPage().palette[0];
    // The 400 lines of the text screen stand in the middle of the 480-line window.
    const int top = mode == "text" ? 40 : 0;
    const int rows = mode == "text" ? 25 : 30;

    std::optional<CursorSeen> cursor;
    for (int row = 1; row <= rows; ++row) {
        std::string text;
        for (int column = firstColumn; column <= kTextColumns; ++column) {
            Cell cell{};
            bool twoColours = true;
            for (int line = 0; line < kCellHeight && twoColours; ++line)
                for (int i = 0; i < kCellWidth; ++i) {
                    const Rgb c = shot->at((column - 1) * kCellWidth + i, top + (row - 1) * kCellHeight + line);
                    if (c == foreground) {
                        cell[static_cast<std::size_t>(line)] |= static_cast<std::uint8_t>(0x80 >> i);
                    } else if (c != background) {
                        twoColours = false;
                        break;
                    }
                }
            std::optional<int> code = twoColours ? glyphOf(cell) : std::nullopt;
            // The cursor inverts a band of its cell's lines; in white on black that swaps the
            // two colours there. A cell may read as more than one glyph under more than one
            // band (an underscore under a two-line cursor is also a blank under three lines);
            // every reading stands for the same pixels, and the one named is a printable
            // character under the narrowest band.
            if (twoColours && !code) {
                int bestRank = 0;
                for (int first = 0; first < kCellHeight; ++first)
                    for (int last = first; last < kCellHeight; ++last) {
                        Cell restored = cell;
                        for (int line = first; line <= last; ++line) restored[static_cast<std::size_t>(line)] ^= 0xFF;
                        const std::optional<int> found = glyphOf(restored);
                        if (!found) continue;
                        const int rank = (*found >= 32 && *found < 127 ? 0 : 100) + last - first + 1;
                        if (code && rank >= bestRank) continue;
                        code = found;
                        bestRank = rank;
                        cursor = CursorSeen{row, column, first, last};
                    }
            }
            if (!code) {
                text += '?';
            } else if (*code >= 32 && *code < 127) {
                text += static_cast<char>(*code);
            } else {
                text += "{" + std::to_string(*code) + "}";
            }
        }
        text.erase(text.find_last_not_of(' ') + 1);
        std::cout << "row " << row << ":" << (text.empty() ? "" : " ") << text << "\n";
    }
    if (cursor)
        std::cout << "cursor " << cursor->row << " " << cursor->column << " lines " << cursor->firstLine << "-"
                  << cursor->lastLine << "\n";
    return 0;
}

// --- Pictures --------------------------------------------------------------------------------

std::optional<testsupport::IndexedPicture> readPicture(const std::string& path) {
    testsupport::IndexedPicture picture;
    std::string error;
    if (!testsupport::readIndexedPng(path, picture, error)) {
        std::cerr << "window_screen: " << error << "\n";
        return std::nullopt;
    }
    return picture;
}

struct Box {
    int x0, y0, x1, y1;
    bool holds(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};

int compareGolden(const std::string& shotPath, const std::string& goldenPath, const std::vector<Box>& skipped) {
    const std::optional<Shot> shot = windowShot(shotPath);
    const auto golden = readPicture(goldenPath);
    if (!shot || !golden) return 2;
    if (golden->width != kPageWidth || golden->height != kPageHeight) {
        std::cerr << "window_screen: " << goldenPath << " is not a whole page\n";
        return 2;
    }
    long differing = 0;
    std::string first;
    for (int y = 0; y < kPageHeight; ++y)
        for (int x = 0; x < kPageWidth; ++x) {
            bool skip = false;
            for (const Box& box : skipped) skip = skip || box.holds(x, y);
            if (skip) continue;
            const Rgb expected = golden->palette[golden->indexes[static_cast<std::size_t>(y * kPageWidth + x)] & 15];
            if (shot->at(x, y) == expected) continue;
            if (differing++ == 0)
                first = std::to_string(x) + "," + std::to_string(y) + " is " + describe(shot->at(x, y)) + ", expected " +
                        describe(expected);
        }
    if (differing == 0) return 0;
    std::cout << differing << " pixels differ from " << goldenPath << "; the first, " << first << "\n";
    return 1;
}

// The 16 lines of "tile <picture>" in our readable source: one colour index a character.
std::optional<std::vector<std::string>> tileSource(const std::string& path, int picture) {
    std::ifstream file(path);
    std::string line;
    const std::string heading = "tile " + std::to_string(picture);
    while (std::getline(file, line)) {
        if (line != heading && line.rfind(heading + " ", 0) != 0) continue;
        std::vector<std::string> lines;
        while (lines.size() < 16 && std::getline(file, line)) lines.push_back(line);
        for (const std::string& l : lines)
            if (l.size() != 16 || l.find_first_not_of("0123456789ABCDEF") != std::string::npos) return std::nullopt;
        if (lines.size() == 16) return lines;
        return std::nullopt;
    }
    return std::nullopt;
}

int compareTile(const std::string& shotPath, const std::string& palettePath, const std::string& sourcePath, int picture,
                int left, int top) {
    const std::optional<Shot> shot = windowShot(shotPath);
    const auto palette = readPicture(palettePath);
    const auto source = tileSource(sourcePath, picture);
    if (!shot || !palette) return 2;
    if (!source) {
        std::cerr << "window_screen: no picture " << picture << " of 16 lines in " << sourcePath << "\n";
        return 2;
    }
    if (left < 0 || top < 0 || left + 16 > kPageWidth || top + 16 > kPageHeight) return usage();
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const char digit = (*source)[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
            const int index = digit <= '9' ? digit - '0' : digit - 'A' + 10;
            const Rgb expected = palette->palette[static_cast<std::size_t>(index)];
            if (shot->at(left + x, top + y) != expected) {
                std::cout << "the cell at " << left << "," << top << " is not picture " << picture << ": pixel "
                          << left + x << "," << top + y << " is " << describe(shot->at(left + x, top + y))
                          << ", expected " << describe(expected) << "\n";
                return 1;
            }
        }
    return 0;
}

int compareOutline(const std::string& shotPath, const std::string& palettePath, int colour, const Box& box) {
    const std::optional<Shot> shot = windowShot(shotPath);
    const auto palette = readPicture(palettePath);
    if (!shot || !palette) return 2;
    if (colour < 0 || colour > 15 || box.x0 < 0 || box.y0 < 0 || box.x1 >= kPageWidth || box.y1 >= kPageHeight ||
        box.x0 > box.x1 || box.y0 > box.y1) {
        return usage();
    }
    const Rgb expected = palette->palette[static_cast<std::size_t>(colour)];
    for (int y = box.y0; y <= box.y1; ++y)
        for (int x = box.x0; x <= box.x1; ++x) {
            if (x != box.x0 && x != box.x1 && y != box.y0 && y != box.y1) continue;
            if (shot->at(x, y) == expected) continue;
            std::cout << "the outline of " << box.x0 << "," << box.y0 << " to " << box.x1 << "," << box.y1
                      << " is not colour " << colour << ": pixel " << x << "," << y << " is " << describe(shot->at(x, y))
                      << ", expected " << describe(expected) << "\n";
            return 1;
        }
    return 0;
}

// --- Images ----------------------------------------------------------------------------------

using testimage::Bytes;

int paintCell(Bytes& image, const std::string& change) {
    using namespace mapedit::testimage;
    int map = -1, x = -1, y = -1, tile = -1;
    char comma1 = 0, comma2 = 0, comma3 = 0;
    std::istringstream in(change);
    if (!(in >> map >> comma1 >> x >> comma2 >> y >> comma3 >> tile) || comma1 != ',' || comma2 != ',' ||
        comma3 != ',' || map < 2 || map >= kMapCount || tile < 0 || tile > 15) {
        return usage();
    }
    const MapPlace place = mapPlace(map);
    if (x < 0 || y < 0 || x >= place.width || y >= place.height) return usage();
    // Two cells a byte along each row, the even x in the high nibble; every map is of
    // even width, so a row never shares a byte with the next.
    const int cell = y * place.width + x;
    std::uint8_t& byte = image[layout(kDragonWarrior).mapBlock + static_cast<std::size_t>(place.blockIndex + cell / 2)];
    const int shift = x % 2 == 0 ? 4 : 0;
    if ((byte >> shift & 15) == tile) {
        std::cerr << "window_screen: cell " << x << "," << y << " of map " << map << " holds tile " << tile
                  << " already\n";
        return 2;
    }
    byte = static_cast<std::uint8_t>((byte & ~(15 << shift)) | tile << shift);
    return 0;
}

// The chest's record is map, x, y, contents; only x and y move.
int moveChest(Bytes& image, const std::string& change) {
    using namespace mapedit::testimage;
    int number = 0, x = -1, y = -1;
    char comma1 = 0, comma2 = 0;
    std::istringstream in(change.substr(5));
    if (!(in >> number >> comma1 >> x >> comma2 >> y) || comma1 != ',' || comma2 != ',' || number < 1 ||
        number > kChestCount || x < 0 || x > 255 || y < 0 || y > 255) {
        return usage();
    }
    const Chest& chest = chests()[static_cast<std::size_t>(number - 1)];
    if (chest.x == x && chest.y == y) {
        std::cerr << "window_screen: chest " << number << " stands on " << x << "," << y << " already\n";
        return 2;
    }
    const std::size_t record = layout(kDragonWarrior).chests + static_cast<std::size_t>(4 * (number - 1));
    image[record + 1] = static_cast<std::uint8_t>(x);
    image[record + 2] = static_cast<std::uint8_t>(y);
    return 0;
}

// A run's byte: terrain in the high nibble, length - 1 in the low one.
int changeRunTerrain(Bytes& image, const std::string& change) {
    using namespace mapedit::testimage;
    int index = -1, terrain = -1;
    char comma = 0;
    std::istringstream in(change.substr(3));
    if (!(in >> index >> comma >> terrain) || comma != ',' || index < 0 ||
        index >= static_cast<int>(kOverworldBlockSize) || terrain < 0 || terrain > 15) {
        return usage();
    }
    std::uint8_t& byte = image[layout(kDragonWarrior).overworld + static_cast<std::size_t>(index)];
    if (byte >> 4 == terrain) {
        std::cerr << "window_screen: run " << index << " of the overworld is of terrain " << terrain << " already\n";
        return 2;
    }
    byte = static_cast<std::uint8_t>(terrain << 4 | (byte & 15));
    return 0;
}

int makeImage(const std::string& path, const std::vector<std::string>& changes) {
    using namespace mapedit::testimage;
    ImageSpec spec;
    spec.withSignature = !(changes.size() == 1 && changes[0] == "unsigned");
    Bytes image = buildImage(spec);
    if (spec.withSignature) {
        for (const std::string& change : changes) {
            const int status = change.rfind("chest", 0) == 0 ? moveChest(image, change)
                               : change.rfind("run", 0) == 0 ? changeRunTerrain(image, change)
                                                              : paintCell(image, change);
            if (status != 0) return status;
        }
    }
    if (!writeFile(path, image)) {
        std::cerr << "window_screen: cannot write " << path << "\n";
        return 2;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    const std::string command = args.empty() ? "" : args[0];
    try {
        if (command == "read-text" && (args.size() == 3 || args.size() == 4))
            return readText(args[1], args[2], args.size() == 4 ? std::stoi(args[3]) : 1);
        if (command == "golden" && args.size() >= 3 && (args.size() - 3) % 4 == 0) {
            std::vector<Box> skipped;
            for (std::size_t i = 3; i < args.size(); i += 4)
                skipped.push_back({std::stoi(args[i]), std::stoi(args[i + 1]), std::stoi(args[i + 2]), std::stoi(args[i + 3])});
            return compareGolden(args[1], args[2], skipped);
        }
        if (command == "tile" && args.size() == 7)
            return compareTile(args[1], args[2], args[3], std::stoi(args[4]), std::stoi(args[5]), std::stoi(args[6]));
        if (command == "outline" && args.size() == 8)
            return compareOutline(args[1], args[2], std::stoi(args[3]),
                                  {std::stoi(args[4]), std::stoi(args[5]), std::stoi(args[6]), std::stoi(args[7])});
        if (command == "image" && args.size() >= 2) return makeImage(args[1], {args.begin() + 2, args.end()});
    } catch (const std::exception&) {
        // std::stoi on something that is no number
    }
    return usage();
}
