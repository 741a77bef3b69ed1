// Builds the screen's 8x16 code page 437 font as C++ source from Linux console fonts (PSF1 or
// PSF2, already decompressed). Each code takes its glyph from the first font, in the order
// given, whose Unicode table maps the code's character to a glyph; a code no font has gets a
// plain box, so a missing glyph is visible rather than silently blank.
//
//   mapedit_fontgen <output.cpp> <font.psf>...            write the source, report coverage
//   mapedit_fontgen --show <codes> <font.psf>...          print glyphs as text, e.g. 24-27,196
#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Glyph = std::array<std::uint8_t, 16>;

// Code page 437 with 1-31 and 127 as its graphic symbols, not control characters, since the
// editor's help texts print the arrows 24-27.
constexpr std::array<char32_t, 256> kCp437 = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    0x0020, 0x0021, 0x0022, 0x0023, 0x0024, 0x0025, 0x0026, 0x0027,
    0x0028, 0x0029, 0x002A, 0x002B, 0x002C, 0x002D, 0x002E, 0x002F,
    0x0030, 0x0031, 0x0032, 0x0033, 0x0034, 0x0035, 0x0036, 0x0037,
    0x0038, 0x0039, 0x003A, 0x003B, 0x003C, 0x003D, 0x003E, 0x003F,
    0x0040, 0x0041, 0x0042, 0x0043, 0x0044, 0x0045, 0x0046, 0x0047,
    0x0048, 0x0049, 0x004A, 0x004B, 0x004C, 0x004D, 0x004E, 0x004F,
    0x0050, 0x0051, 0x0052, 0x0053, 0x0054, 0x0055, 0x0056, 0x0057,
    0x0058, 0x0059, 0x005A, 0x005B, 0x005C, 0x005D, 0x005E, 0x005F,
    0x0060, 0x0061, 0x0062, 0x0063, 0x0064, 0x0065, 0x0066, 0x0067,
    0x0068, 0x0069, 0x006A, 0x006B, 0x006C, 0x006D, 0x006E, 0x006F,
    0x0070, 0x0071, 0x0072, 0x0073, 0x0074, 0x0075, 0x0076, 0x0077,
    0x0078, 0x0079, 0x007A, 0x007B, 0x007C, 0x007D, 0x007E, 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Characters a font may hold under another name: the console fonts draw the pointers 16 and
// 17 only as the triangles U+25B6 and U+25C0.
char32_t alternateOf(char32_t cp) {
    // A result of 0 means no alternate: assemble skips a 0 code point, so for any other character
    // only the code's own character is looked up.
    switch (cp) {
        case 0x25BA: return 0x25B6;
        case 0x25C4: return 0x25C0;
        default: return 0;
    }
}

// One parsed font. glyphOf maps each character in the font's Unicode table to an index into
// glyphs. The index is the glyph's position in file order, and readFont only adds indexes below
// glyphs.size().
struct Font {
    std::string path;
    std::vector<Glyph> glyphs;
    std::map<char32_t, std::size_t> glyphOf;  // first glyph listed for a character wins
};

// Little-endian 32-bit read of b[at..at+3]; the caller must make sure four bytes exist. The top
// byte is widened to 32 bits before its 24-bit shift, so a high bit of 1 cannot land in the sign
// bit of an int.
std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at) {
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (std::uint32_t(b[at + 3]) << 24);
}

// One UTF-8 character at b[i..end); advances i. Malformed input gives nothing and skips a byte.
std::optional<char32_t> nextUtf8(const std::vector<std::uint8_t>& b, std::size_t& i, std::size_t end) {
    const std::uint8_t lead = b[i];
    int extra = 0;
    char32_t cp = 0;
    // The lead byte's high bits give the number of continuation bytes: 0xxxxxxx none, 110xxxxx
    // one, 1110xxxx two, 11110xxx three. Any other lead, such as a stray continuation byte, is
    // rejected.
    if (lead < 0x80) { cp = lead; }
    else if ((lead & 0xE0) == 0xC0) { cp = lead & 0x1F; extra = 1; }
    else if ((lead & 0xF0) == 0xE0) { cp = lead & 0x0F; extra = 2; }
    else if ((lead & 0xF8) == 0xF0) { cp = lead & 0x07; extra = 3; }
    else { ++i; return std::nullopt; }
    // All continuation bytes must lie before end; e.g. a two-byte lead at end-1 is rejected and
    // only that byte is skipped.
    if (i + extra >= end) { ++i; return std::nullopt; }
    for (int k = 1; k <= extra; ++k) {
        // Each continuation byte adds six bits: 0xE2 0x94 0x80 gives 0x2, then 0x94, then 0x2500.
        if ((b[i + k] & 0xC0) != 0x80) { ++i; return std::nullopt; }
        cp = (cp << 6) | (b[i + k] & 0x3F);
    }
    i += 1 + extra;
    return cp;
}

// Reads the whole file, tells PSF1 from PSF2 by the leading magic bytes, copies every glyph's 16
// rows, then fills glyphOf from the Unicode table. Any failure leaves a message in error and
// returns nothing.
std::optional<Font> readFont(const std::string& path, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) { error = "cannot open " + path; return std::nullopt; }
    std::vector<std::uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Font font;
    font.path = path;
    // emplace keeps an existing entry, so when two glyphs list the same character the earlier
    // glyph stays.
    auto addGlyph = [&](std::size_t index, char32_t cp) {
        if (index < font.glyphs.size()) font.glyphOf.emplace(cp, index);
    };

    // PSF1 keeps mode and glyph height in bytes 2 and 3. Mode bit 0 means 512 glyphs instead of
    // 256, and bits 1-2 say a Unicode table follows the glyphs.
    if (b.size() >= 4 && b[0] == 0x36 && b[1] == 0x04) {
        const unsigned mode = b[2], height = b[3];
        const std::size_t count = (mode & 1) ? 512 : 256;
        if (height != 16) { error = path + ": glyphs are not 16 rows high"; return std::nullopt; }
        // Each glyph is 16 bytes here, so the table starts after the 4-byte header and count*16
        // bytes: 4100 for 256 glyphs, 8196 for 512.
        const std::size_t tableAt = 4 + count * 16;
        if (b.size() < tableAt) { error = path + ": truncated glyph data"; return std::nullopt; }
        for (std::size_t g = 0; g < count; ++g) {
            Glyph glyph{};
            for (int r = 0; r < 16; ++r) glyph[r] = b[4 + g * 16 + r];
            font.glyphs.push_back(glyph);
        }
        if (!(mode & 0x06)) { error = path + ": no Unicode table"; return std::nullopt; }
        // Per glyph: 16-bit characters, then 0xFFFE-led sequences we cannot use, then 0xFFFF.
        std::size_t g = 0;
        bool inSequence = false;
        // Entries are 16-bit little-endian. The loop stops at the end of the data or after count
        // terminators. A 0xFFFE stops collection until that glyph's 0xFFFF, so characters inside
        // sequences are never recorded as single glyphs.
        for (std::size_t i = tableAt; i + 1 < b.size() && g < count; i += 2) {
            const unsigned v = b[i] | (b[i + 1] << 8);
            if (v == 0xFFFF) { ++g; inSequence = false; }
            else if (v == 0xFFFE) { inSequence = true; }
            else if (!inSequence) { addGlyph(g, v); }
        }
        return font;
    }

    // PSF2 holds little-endian 32-bit fields after the magic. Header size, flags, glyph count,
    // bytes per glyph, height and width are read from offsets 8 to 28.
    if (b.size() >= 32 && b[0] == 0x72 && b[1] == 0xB5 && b[2] == 0x4A && b[3] == 0x86) {
        const std::uint32_t headerSize = le32(b, 8), flags = le32(b, 12), count = le32(b, 16),
                            charSize = le32(b, 20), height = le32(b, 24), width = le32(b, 28);
        // Only glyphs of 16 rows, at most 8 pixels wide and exactly 16 bytes each are accepted, so
        // every row is one byte as Glyph holds it.
        if (height != 16 || width > 8 || charSize != 16) {
            error = path + ": glyphs are not 8x16";
            return std::nullopt;
        }
        // count is capped before the multiply and headerSize is checked before the subtraction, so
        // neither the size_t product nor the difference can wrap.
        if (count > 65536 || headerSize > b.size() || b.size() - headerSize < std::size_t(count) * charSize) {
            error = path + ": truncated glyph data";
            return std::nullopt;
        }
        for (std::size_t g = 0; g < count; ++g) {
            Glyph glyph{};
            for (int r = 0; r < 16; ++r) glyph[r] = b[headerSize + g * charSize + r];
            font.glyphs.push_back(glyph);
        }
        if (!(flags & 1)) { error = path + ": no Unicode table"; return std::nullopt; }
        // Per glyph: UTF-8 characters, then 0xFE-led sequences we cannot use, then 0xFF.
        std::size_t g = 0;
        bool inSequence = false;
        // Scanning starts right after the glyph data. 0xFF ends a glyph's entry and 0xFE opens its
        // sequences. Any other byte begins one UTF-8 character, which nextUtf8 consumes even
        // inside a sequence, where it is then ignored.
        for (std::size_t i = headerSize + std::size_t(count) * charSize; i < b.size() && g < count;) {
            if (b[i] == 0xFF) { ++g; inSequence = false; ++i; }
            else if (b[i] == 0xFE) { inSequence = true; ++i; }
            else if (auto cp = nextUtf8(b, i, b.size()); cp && !inSequence) { addGlyph(g, *cp); }
        }
        return font;
    }

    // Neither magic matched, or the file is shorter than the header it would need.
    error = path + ": not a PSF font";
    return std::nullopt;
}

constexpr Glyph kBox = {0x00, 0x00, 0x7E, 0x42, 0x42, 0x42, 0x42, 0x42,
                        0x42, 0x42, 0x42, 0x42, 0x7E, 0x00, 0x00, 0x00};

// The assembled result. source drives the coverage report in main, and glyphs is both printed by
// --show and written out.
struct Cp437Font {
    std::array<Glyph, 256> glyphs{};
    std::array<int, 256> source{};  // index of the font that gave the glyph; -1 box, -2 blank
};

// Codes 0 and 32 are forced blank with source -2 and no lookup. Every other code tries its own
// character, then its alternate, each against the fonts in command-line order. The first font
// whose glyphOf holds the character supplies the glyph; a code nothing matched keeps kBox and
// source -1.
Cp437Font assemble(const std::vector<Font>& fonts) {
    Cp437Font out;
    for (int code = 0; code < 256; ++code) {
        if (code == 0 || code == 32) { out.glyphs[code] = Glyph{}; out.source[code] = -2; continue; }
        out.glyphs[code] = kBox;
        out.source[code] = -1;
        for (char32_t cp : {kCp437[code], alternateOf(kCp437[code])}) {
            // Once a character has found a glyph (source >= 0), the alternate is skipped. So a
            // later font's own character beats any font's alternate: code 16 takes U+25B6 only
            // when no font maps U+25BA.
            if (cp == 0 || out.source[code] >= 0) continue;
            for (std::size_t f = 0; f < fonts.size(); ++f) {
                auto it = fonts[f].glyphOf.find(cp);
                if (it != fonts[f].glyphOf.end()) {
                    out.glyphs[code] = fonts[f].glyphs[it->second];
                    out.source[code] = static_cast<int>(f);
                    break;
                }
            }
        }
    }
    return out;
}

// Rows print most significant bit first, so bit 7 is the leftmost column and '#' marks a set
// pixel.
void showGlyph(int code, const Glyph& g) {
    std::printf("code %d (U+%04X)\n", code, unsigned(kCp437[code]));
    for (auto row : g) {
        for (int bit = 7; bit >= 0; --bit) std::putchar((row >> bit) & 1 ? '#' : '.');
        std::putchar('\n');
    }
}

// Items are split on commas; each is a number or a range a-b. std::stoi throws on a non-number or
// an empty half, which main catches. Values outside 0..255 are dropped: "250-300" yields 250..255,
// and a reversed range such as 27-24 yields nothing.
std::vector<int> parseCodes(const std::string& list) {
    std::vector<int> codes;
    std::stringstream ss(list);
    std::string item;
    while (std::getline(ss, item, ',')) {
        const auto dash = item.find('-');
        const int a = std::stoi(item.substr(0, dash));
        const int b = dash == std::string::npos ? a : std::stoi(item.substr(dash + 1));
        for (int c = a; c <= b && c < 256; ++c) if (c >= 0) codes.push_back(c);
    }
    return codes;
}

}  // namespace

// argv[1] is either the output path or --show, and the fonts start at argv[2] or argv[3]. Fonts
// load before anything else, and the first that fails stops the run with status 1; usage errors
// give 2.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: mapedit_fontgen <output.cpp> <font.psf>...\n"
                     "       mapedit_fontgen --show <codes> <font.psf>...\n";
        return 2;
    }
    const bool show = std::string(argv[1]) == "--show";
    // --show needs codes and at least one font, so at least four arguments.
    if (show && argc < 4) { std::cerr << "mapedit_fontgen: --show needs codes and fonts\n"; return 2; }
    std::vector<Font> fonts;
    for (int i = show ? 3 : 2; i < argc; ++i) {
        std::string error;
        auto font = readFont(argv[i], error);
        if (!font) { std::cerr << "mapedit_fontgen: " << error << '\n'; return 1; }
        fonts.push_back(std::move(*font));
    }
    const Cp437Font font = assemble(fonts);

    if (show) {
        std::vector<int> codes;
        // stoi's invalid_argument and out_of_range both derive from std::exception, so either
        // gives the same message.
        try { codes = parseCodes(argv[2]); } catch (const std::exception&) {
            std::cerr << "mapedit_fontgen: codes are numbers and ranges, e.g. 24-27,196\n";
            return 2;
        }
        // parseCodes returns only codes 0..255, so the index stays inside glyphs.
        for (int code : codes) showGlyph(code, font.glyphs[code]);
        return 0;
    }

    // Counts the codes each font supplied and lists the codes left as boxes; blanks (source -2)
    // count toward neither.
    std::array<int, 256> perFont{};
    std::string boxes;
    for (int code = 0; code < 256; ++code) {
        if (font.source[code] >= 0) ++perFont[font.source[code]];
        if (font.source[code] == -1) boxes += " " + std::to_string(code);
    }
    for (std::size_t f = 0; f < fonts.size(); ++f)
        std::cout << "mapedit_fontgen: " << perFont[f] << " glyphs from " << fonts[f].path << '\n';
    if (!boxes.empty()) std::cout << "mapedit_fontgen: drawn as a box:" << boxes << '\n';

    // The generated file holds a 256x16 table, one row per code with the code in a trailing
    // comment. Its fontGlyph returns a fixed 16-byte span over a code's row, and an unsigned char
    // index cannot leave 0..255.
    std::ofstream out(argv[1], std::ios::trunc);
    out << "// Generated by mapedit_fontgen from the console fonts named in tools/CMakeLists.txt.\n"
           "#include \"platform/font.h\"\n\n"
           "namespace mapedit {\nnamespace {\n\n"
           "constexpr std::uint8_t kGlyphs[256][16] = {\n";
    for (int code = 0; code < 256; ++code) {
        out << "    {";
        for (int r = 0; r < 16; ++r) {
            char buf[8];
            // Each byte becomes two-digit uppercase hex, e.g. 10 as 0x0A. The 16th byte of a row
            // has no trailing comma.
            std::snprintf(buf, sizeof buf, "0x%02X", font.glyphs[code][r]);
            out << buf << (r < 15 ? ", " : "");
        }
        out << "},  // " << code << '\n';
    }
    out << "};\n\n}  // namespace\n\n"
           "std::span<const std::uint8_t, 16> fontGlyph(unsigned char code) {\n"
           "    return std::span<const std::uint8_t, 16>(kGlyphs[code]);\n"
           "}\n\n}  // namespace mapedit\n";
    out.close();
    // Closing first makes a failed open or final flush show as a failed stream, so the run then
    // returns 1.
    if (!out) { std::cerr << "mapedit_fontgen: cannot write " << argv[1] << '\n'; return 1; }
    return 0;
}
