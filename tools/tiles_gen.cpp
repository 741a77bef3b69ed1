// Turns our tile pictures, kept as text (data/tiles.txt), into the editor's picture file
// "dw1tiles.dw": the BSAVE-style memory image of the tileImages array.
//
//   mapedit_tilegen <tiles.txt> <dw1tiles.dw> [--preview <sheet.ppm>]
//
// The preview sheet is drawn from the file just written (decoding its planar pictures), so
// it shows what the editor will load: every picture enlarged, roofed cells as the map view
// shades them, and each terrain picture tiled as the overworld shows it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Pictures 0 to 17 and the roof pattern share one slot size, and their slots end before the
// terrain pictures start.
constexpr int kTileCount = 19;     // 16x16 pictures 0..18 (18: the roof pattern)
constexpr int kTerrainCount = 16;  // 4x4 overworld pictures 0..15
// 1470 two-byte elements give the 2940 data bytes written after the 7-byte header. The last
// terrain picture ends at element 1459, so the tail stays zero.
constexpr int kElements = 1470;    // data covers tileImages elements 1..1470

// A 16x16 picture takes 4 header bytes plus 16 rows of 4 planes of 2 bytes. That is 132 bytes, or
// 66 elements, so a stride of 67 leaves one spare element. Tile 18 starts at element 1207 and ends
// at 1272, before element 1300.
int tileElement(int n) { return 67 * n + 1; }
// A 4x4 picture takes 4 header bytes plus 4 rows of 4 one-byte planes. That is 20 bytes, exactly
// 10 elements, so terrain pictures follow each other without gaps.
int terrainElement(int t) { return 1300 + 10 * t; }

// Palette of the graphics screen once the editor has set its entries 1 to 10.
constexpr std::array<std::array<std::uint8_t, 3>, 16> kPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0x00}, {0xCB, 0x20, 0x00}, {0x00, 0x82, 0x00},
    {0xFF, 0x92, 0x34}, {0xBA, 0xFB, 0x18}, {0x7D, 0x7D, 0x82}, {0x00, 0x49, 0xFF},
    {0xFF, 0xE3, 0xAA}, {0xBE, 0xBE, 0xCB}, {0xFF, 0xFF, 0xFF}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

struct Picture {
    int size = 0;                      // 16 or 4 pixels square
    std::vector<std::uint8_t> pixels;  // colour indexes, row by row
    // Set as soon as the picture's header line is read. parse uses it to find duplicates and
    // missing pictures.
    bool defined = false;
};

struct Pictures {
    std::array<Picture, kTileCount> tiles;
    std::array<Picture, kTerrainCount> terrain;
};

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Returns every picture or none. On failure it fills error with the path, plus the line number for
// errors found on a line, and returns nullopt.
std::optional<Pictures> parse(const std::string& path, std::string& error) {
    std::ifstream in(path);
    if (!in) { error = "cannot open " + path; return std::nullopt; }
    Pictures pictures;
    std::string line;
    int lineNumber = 0;
    // Returns std::nullopt, which converts to the optional result at each return of fail.
    auto fail = [&](const std::string& what) {
        error = path + ":" + std::to_string(lineNumber) + ": " + what;
        return std::nullopt;
    };
    while (std::getline(in, line)) {
        ++lineNumber;
        // Drops the carriage return of Windows line endings so that row length checks count only
        // pixels.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::istringstream header(line);
        std::string kind;
        int number = -1;
        // Only the first two words are read. Anything after the number, such as the name, is
        // ignored.
        header >> kind >> number;
        Picture* picture = nullptr;
        if (kind == "tile" && number >= 0 && number < kTileCount) picture = &pictures.tiles[number];
        else if (kind == "terrain" && number >= 0 && number < kTerrainCount) picture = &pictures.terrain[number];
        else return fail("expected \"tile N name\" (N 0-18) or \"terrain N name\" (N 0-15)");
        // A second definition of the same picture is an error rather than overwriting the first.
        if (picture->defined) return fail(kind + " " + std::to_string(number) + " is defined twice");
        picture->size = kind == "tile" ? 16 : 4;
        picture->defined = true;
        for (int row = 0; row < picture->size; ++row) {
            if (!std::getline(in, line)) return fail(kind + " " + std::to_string(number) + " ends early");
            ++lineNumber;
            if (!line.empty() && line.back() == '\r') line.pop_back();
            // Each row must have exactly as many characters as the picture is wide, one hex digit
            // per pixel.
            if (static_cast<int>(line.size()) != picture->size)
                return fail("a row of this picture has " + std::to_string(picture->size) + " pixels");
            for (char c : line) {
                const int v = hexValue(c);
                // hexValue also accepts lowercase a to f, though the message names only uppercase.
                if (v < 0) return fail(std::string("'") + c + "' is not a colour index 0-9 or A-F");
                picture->pixels.push_back(static_cast<std::uint8_t>(v));
            }
        }
    }
    // All 19 tiles and 16 terrain pictures must be present, since memoryImage writes every slot.
    for (int n = 0; n < kTileCount; ++n)
        if (!pictures.tiles[n].defined) { error = path + ": tile " + std::to_string(n) + " is missing"; return std::nullopt; }
    for (int t = 0; t < kTerrainCount; ++t)
        if (!pictures.terrain[t].defined) { error = path + ": terrain " + std::to_string(t) + " is missing"; return std::nullopt; }
    return pictures;
}

// A PlanarImage laid from element `element` on: width, height, then per row bit planes 0-3.
void putPlanar(std::vector<std::uint8_t>& data, int element, const Picture& p) {
    // Element numbers start at 1 and each element is two bytes, so element 1 begins at byte 0 of
    // data.
    std::size_t at = static_cast<std::size_t>(element - 1) * 2;
    auto put = [&](std::uint8_t b) { data[at++] = b; };
    // Width and height are each written as a 16-bit little-endian value, low byte first.
    put(static_cast<std::uint8_t>(p.size)); put(0);
    put(static_cast<std::uint8_t>(p.size)); put(0);
    // One plane of a row packs 8 pixels per byte. Sixteen pixels need 2 bytes, and 4 pixels need 1
    // byte with its low four bits left zero.
    const int rowBytes = (p.size + 7) / 8;
    for (int y = 0; y < p.size; ++y)
        for (int plane = 0; plane < 4; ++plane)
            for (int byte = 0; byte < rowBytes; ++byte) {
                std::uint8_t b = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int x = byte * 8 + bit;
                    // Bit `plane` of the colour index sets this pixel's bit in that plane, with
                    // the leftmost pixel in the high bit. For example, colour 5 sets its bit in
                    // planes 0 and 2.
                    if (x < p.size && (p.pixels[static_cast<std::size_t>(y * p.size + x)] >> plane) & 1)
                        b |= static_cast<std::uint8_t>(0x80 >> bit);
                }
                put(b);
            }
}

std::vector<std::uint8_t> memoryImage(const Pictures& pictures) {
    // Elements that no picture covers stay zero.
    std::vector<std::uint8_t> data(static_cast<std::size_t>(kElements) * 2, 0);
    for (int n = 0; n < kTileCount; ++n) putPlanar(data, tileElement(n), pictures.tiles[n]);
    for (int t = 0; t < kTerrainCount; ++t) putPlanar(data, terrainElement(t), pictures.terrain[t]);
    // The length is 2940 bytes, which fits the 16-bit length field.
    const auto length = static_cast<std::uint16_t>(data.size());
    // Marker, then segment and offset (0: the editor ignores them), then the length.
    std::vector<std::uint8_t> file(7 + data.size(), 0);
    // Bytes 1 to 4, the segment and offset, stay zero.
    file[0] = 0xFD;
    file[5] = static_cast<std::uint8_t>(length & 0xFF);
    file[6] = static_cast<std::uint8_t>(length >> 8);
    std::copy(data.begin(), data.end(), file.begin() + 7);
    return file;
}

// Reads a picture back out of the file, as the screen's blit would.
struct Decoded {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
};

Decoded decodePlanar(const std::vector<std::uint8_t>& file, int element) {
    // Skips the 7-byte file header, then uses the same element-to-byte offset as putPlanar.
    const std::size_t at = 7 + static_cast<std::size_t>(element - 1) * 2;
    Decoded d;
    d.width = file[at] | (file[at + 1] << 8);
    d.height = file[at + 2] | (file[at + 3] << 8);
    const int rowBytes = (d.width + 7) / 8;
    d.pixels.assign(static_cast<std::size_t>(d.width * d.height), 0);
    for (int y = 0; y < d.height; ++y)
        for (int x = 0; x < d.width; ++x) {
            int colour = 0;
            for (int plane = 0; plane < 4; ++plane) {
                // Uses the layout putPlanar writes. For row y the four planes follow each other,
                // each rowBytes long.
                const std::uint8_t b = file[at + 4 + static_cast<std::size_t>((y * 4 + plane) * rowBytes + x / 8)];
                if (b & (0x80 >> (x % 8))) colour |= 1 << plane;
            }
            d.pixels[static_cast<std::size_t>(y * d.width + x)] = static_cast<std::uint8_t>(colour);
        }
    return d;
}

class Sheet {
public:
    // Index 16 lies outside the 16-colour palette and marks pixels that no picture has covered.
    static constexpr std::uint8_t kBackground = 16;
    Sheet(int w, int h) : w_(w), h_(h), pixels_(static_cast<std::size_t>(w * h), kBackground) {}
    // Writes that fall outside the sheet are dropped.
    void set(int x, int y, int colour) {
        if (x >= 0 && y >= 0 && x < w_ && y < h_) pixels_[static_cast<std::size_t>(y * w_ + x)] = static_cast<std::uint8_t>(colour);
    }
    int get(int x, int y) const { return pixels_[static_cast<std::size_t>(y * w_ + x)]; }
    // Enlarges by nearest neighbour, so each source pixel fills a scale-by-scale block. With
    // orMode the new colour index is ORed with the one already there.
    void draw(const Decoded& d, int left, int top, int scale, bool orMode = false) {
        for (int y = 0; y < d.height * scale; ++y)
            for (int x = 0; x < d.width * scale; ++x) {
                const int c = d.pixels[static_cast<std::size_t>((y / scale) * d.width + x / scale)];
                set(left + x, top + y, orMode ? (get(left + x, top + y) | c) : c);
            }
    }
    bool writePpm(const std::string& path) const {
        std::ofstream out(path, std::ios::binary);
        out << "P6\n" << w_ << ' ' << h_ << "\n255\n";
        for (auto c : pixels_) {
            // A colour outside the palette around the pictures, so that no picture's edge hides.
            static constexpr std::array<std::uint8_t, 3> background = {0x40, 0x30, 0x50};
            out.write(reinterpret_cast<const char*>(c == kBackground ? background.data() : kPalette[c].data()), 3);
        }
        return static_cast<bool>(out);
    }

private:
    int w_, h_;
    std::vector<std::uint8_t> pixels_;
};

bool writePreview(const std::vector<std::uint8_t>& file, const std::string& path) {
    // Each cell holds a 64-pixel enlarged tile plus an 8-pixel gap, giving a 728 by 512 sheet.
    constexpr int scale = 4, cell = 16 * scale + 8;
    Sheet sheet(10 * cell + 8, 7 * cell + 8);
    // Rows 1-2: pictures 0..18 enlarged.
    for (int n = 0; n < kTileCount; ++n) sheet.draw(decodePlanar(file, tileElement(n)), 8 + (n % 10) * cell, 8 + (n / 10) * cell, scale);
    // Row 3: town tiles under a roof, shaded and overlaid as the map view does.
    const Decoded roof = decodePlanar(file, tileElement(18));
    for (int k = 0; k < 10; ++k) {
        // The tile numbers shown under the roof, one per column.
        const int n = std::array{0, 1, 4, 6, 8, 11, 12, 13, 14, 15}[static_cast<std::size_t>(k)];
        Decoded shaded = decodePlanar(file, tileElement(n));
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i)
                if ((i + j) % 2) shaded.pixels[static_cast<std::size_t>(j * 16 + i)] = 0;
        sheet.draw(shaded, 8 + k * cell, 8 + 2 * cell, scale);
        // ORing lets the tile's colours show wherever the roof pattern has colour 0.
        sheet.draw(roof, 8 + k * cell, 8 + 2 * cell, scale, true);
    }
    // Below: terrain pictures 0-7, then 8-15, each enlarged and above it tiled 16 by 16 times
    // at the overworld's 4 pixels a cell.
    for (int t = 0; t < kTerrainCount; ++t) {
        const Decoded d = decodePlanar(file, terrainElement(t));
        // Terrain columns are spaced a quarter cell wider than tile columns so that each 64-pixel
        // tiled block fits. The second row of eight starts two cells lower.
        const int left = 8 + (t % 8) * (cell + cell / 4), top = 8 + 3 * cell + (t / 8) * 2 * cell;
        sheet.draw(d, left, top, 8);
        // The picture enlarged 8 times is 32 pixels tall, so the tiled 64-by-64 block starts 40
        // pixels down, leaving an 8-pixel gap.
        for (int ty = 0; ty < 16; ++ty)
            for (int tx = 0; tx < 16; ++tx) sheet.draw(d, left + tx * 4, top + 40 + ty * 4, 1);
    }
    return sheet.writePpm(path);
}

}  // namespace

int main(int argc, char** argv) {
    // Accepts exactly two paths, or two paths followed by --preview and a third path. Anything
    // else prints the usage and exits with 2.
    if (argc != 3 && !(argc == 5 && std::string(argv[3]) == "--preview")) {
        std::cerr << "usage: mapedit_tilegen <tiles.txt> <dw1tiles.dw> [--preview <sheet.ppm>]\n";
        return 2;
    }
    std::string error;
    const auto pictures = parse(argv[1], error);
    if (!pictures) { std::cerr << "mapedit_tilegen: " << error << '\n'; return 1; }
    const std::vector<std::uint8_t> file = memoryImage(*pictures);
    {
        // The enclosing scope closes the picture file before any preview is written.
        std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
        if (!out) { std::cerr << "mapedit_tilegen: cannot write " << argv[2] << '\n'; return 1; }
    }
    // The preview is decoded from the bytes just built, not from the parsed pictures. If the
    // preview fails, the picture file has already been written.
    if (argc == 5 && !writePreview(file, argv[4])) {
        std::cerr << "mapedit_tilegen: cannot write " << argv[4] << '\n';
        return 1;
    }
    return 0;
}
