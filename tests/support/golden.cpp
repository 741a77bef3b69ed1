/*
 * Writes and reads 4-bit palette PNG files by hand with zlib, and compares the screen page with a
 * stored golden picture. writeIndexedPng packs two colour indexes into each byte, puts filter byte
 * 0 in front of every row, deflates the rows and wraps them in IHDR, PLTE, IDAT and IEND chunks,
 * each with its length and CRC. readIndexedPng walks the chunks, joins the IDAT data, inflates it
 * and undoes all five PNG row filters, so it reads filtered rows as well as the unfiltered ones
 * written here. goldenMismatch turns the page into an IndexedPicture, then either stores it
 * (update mode) or compares it index by index, leaving an .actual.png beside the golden file when
 * they differ and removing it when they match.
 */
#include "tests/support/golden.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <zlib.h>

namespace mapedit::testsupport {

namespace {

// The eight bytes every PNG file starts with; readIndexedPng compares the first eight bytes of a
// file against them.
constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// Appends v most significant byte first, the order PNG stores lengths, sizes and CRCs in; 640
// becomes 00 00 02 80.
void putWord(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v >> 24));
    out.push_back(static_cast<char>(v >> 16));
    out.push_back(static_cast<char>(v >> 8));
    out.push_back(static_cast<char>(v));
}

// Reads back the big-endian word at `at`; the caller must make sure four bytes remain. Each byte
// goes through unsigned char so that bytes above 127 do not sign-extend into the upper bits.
std::uint32_t getWord(const std::string& in, std::size_t at) {
    auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(in[at + i])); };
    return b(0) << 24 | b(1) << 16 | b(2) << 8 | b(3);
}

// The length counts only the data, while the CRC covers the type and the data but not the length,
// which is why the body is built apart. IEND with empty data gives length 0, then the four type
// bytes, then the CRC of those four.
void putChunk(std::string& out, const char* type, const std::string& data) {
    putWord(out, static_cast<std::uint32_t>(data.size()));
    std::string body(type, 4);
    body += data;
    out += body;
    putWord(out, static_cast<std::uint32_t>(
                     crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// Of left a, above b and upper-left c, returns the one nearest to a + b - c, ties going to a, then
// b. For a=3, b=10, c=5: p=8, pa=5, pb=2, pc=3, so b is returned.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

#ifdef MAPEDIT_TEST_DATA_DIR
// Ends in a slash, because names are appended to it directly.
std::string goldenDir() { return std::string(MAPEDIT_TEST_DATA_DIR) + "/golden/"; }
#else
std::string goldenDir() { return "tests/data/golden/"; }  // benchmarks share these helpers
#endif

}  // namespace

bool writeIndexedPng(const std::string& path, const IndexedPicture& picture) {
    // Two pixels a byte, odd widths rounding up: width 5 gives stride 3, and the low nibble of the
    // last byte is padding.
    const int stride = (picture.width + 1) / 2;
    std::string raw;
    // Every row carries one filter byte in front of its pixel bytes, hence stride + 1 bytes a row.
    raw.reserve(static_cast<std::size_t>((stride + 1) * picture.height));
    for (int y = 0; y < picture.height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < picture.width; x += 2) {
            const auto at = static_cast<std::size_t>(y * picture.width + x);
            // Only the low four bits fit a 4-bit PNG; an index above 15 keeps just those bits.
            const int hi = picture.indexes[at] & 15;
            // With an odd width the last pixel has no partner, and the low nibble is written as 0.
            const int lo = x + 1 < picture.width ? picture.indexes[at + 1] & 15 : 0;
            raw.push_back(static_cast<char>(hi << 4 | lo));
        }
    }
    // compressBound gives the largest size deflate can produce, so compress2 cannot run out of
    // room; it sets packedSize to the size it used, which the resize below keeps.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::string packed(packedSize, '\0');
    // Level 9 is zlib's strongest compression. On failure no file is created.
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(raw.data()),
                  static_cast<uLong>(raw.size()), 9) != Z_OK) {
        return false;
    }
    packed.resize(packedSize);

    std::string out(reinterpret_cast<const char*>(kSignature), 8);
    std::string header;
    putWord(header, static_cast<std::uint32_t>(picture.width));
    putWord(header, static_cast<std::uint32_t>(picture.height));
    // With width and height, the 13 IHDR bytes: bit depth 4, colour type 3 (palette), compression
    // 0, filter method 0, interlace 0.
    header += std::string{'\x04', '\x03', '\0', '\0', '\0'};  // 4 bits, palette, no interlace
    putChunk(out, "IHDR", header);
    std::string palette;
    // All 16 entries are written, 48 bytes, whether or not the picture uses them.
    for (const Rgb& c : picture.palette) {
        palette.push_back(static_cast<char>(c.red));
        palette.push_back(static_cast<char>(c.green));
        palette.push_back(static_cast<char>(c.blue));
    }
    putChunk(out, "PLTE", palette);
    putChunk(out, "IDAT", packed);
    putChunk(out, "IEND", "");

    // trunc replaces an earlier golden file; the stream's state reports whether both the open and
    // the write worked.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    return static_cast<bool>(file);
}

bool readIndexedPng(const std::string& path, IndexedPicture& picture, std::string& error) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot open " + path;
        return false;
    }
    // The whole file is read into memory; the chunk walk below indexes into it.
    const std::string in((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (in.size() < 8 || in.compare(0, 8, std::string(reinterpret_cast<const char*>(kSignature), 8)) != 0) {
        error = path + " is not a PNG file";
        return false;
    }
    std::string packed;
    bool haveHeader = false;
    picture = IndexedPicture{};
    // A chunk takes 12 bytes besides its data (length, type, CRC), so fewer than 12 remaining
    // bytes end the walk. The CRC is stepped over, and chunks of other types are passed by.
    for (std::size_t at = 8; at + 12 <= in.size();) {
        const std::uint32_t length = getWord(in, at);
        // A chunk whose length runs past the end stops the walk; what was gathered before it is
        // still used.
        if (at + 12 + length > in.size()) break;
        const std::string type = in.substr(at + 4, 4);
        const std::string data = in.substr(at + 8, length);
        // data[8] is the bit depth, data[9] the colour type, data[12] the interlace method; an
        // IHDR of another length is passed by and leaves haveHeader false.
        if (type == "IHDR" && length == 13) {
            picture.width = static_cast<int>(getWord(data, 0));
            picture.height = static_cast<int>(getWord(data, 4));
            if (data[8] != 4 || data[9] != 3 || data[12] != 0) {
                error = path + " is not a 4-bit palette PNG without interlacing";
                return false;
            }
            haveHeader = true;
        } else if (type == "PLTE") {
            // At most 16 entries are taken; a shorter PLTE leaves the rest as the reset above left
            // them.
            for (std::size_t i = 0; i < 16 && 3 * i + 2 < data.size(); ++i) {
                picture.palette[i] = Rgb{static_cast<std::uint8_t>(data[3 * i]), static_cast<std::uint8_t>(data[3 * i + 1]),
                                         static_cast<std::uint8_t>(data[3 * i + 2])};
            }
        } else if (type == "IDAT") {
            // Several IDAT chunks are one zlib stream split up, so their data is joined before
            // inflating.
            packed += data;
        }
        at += 12 + length;
    }
    // The 4096 bound caps the buffer sized from the header just below.
    if (!haveHeader || picture.width <= 0 || picture.height <= 0 || picture.width > 4096 || picture.height > 4096) {
        error = path + " has no usable header";
        return false;
    }
    const int stride = (picture.width + 1) / 2;
    // Exactly the expected size: data that inflates to more makes uncompress fail, and less is
    // caught by the rawSize check.
    std::vector<std::uint8_t> raw(static_cast<std::size_t>((stride + 1) * picture.height));
    uLongf rawSize = static_cast<uLongf>(raw.size());
    if (uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(packed.data()), static_cast<uLong>(packed.size())) != Z_OK ||
        rawSize != raw.size()) {
        error = path + " holds damaged picture data";
        return false;
    }
    // Undo the row filters (one byte a pixel pair, so the left neighbour is one byte back).
    std::vector<std::uint8_t> previous(static_cast<std::size_t>(stride), 0), row(static_cast<std::size_t>(stride));
    // Filled with 0 first, then every index is overwritten row by row.
    picture.indexes.assign(static_cast<std::size_t>(picture.width * picture.height), 0);
    for (int y = 0; y < picture.height; ++y) {
        const std::uint8_t* line = &raw[static_cast<std::size_t>(y * (stride + 1))];
        const int filter = line[0];
        // Filters work on bytes, so a is the previous byte of this row, b the byte above and c the
        // one above-left; a and c are 0 at the left edge, and b and c are 0 on the first row
        // because previous starts zeroed.
        for (int i = 0; i < stride; ++i) {
            const int a = i > 0 ? row[static_cast<std::size_t>(i - 1)] : 0;
            const int b = previous[static_cast<std::size_t>(i)];
            const int c = i > 0 ? previous[static_cast<std::size_t>(i - 1)] : 0;
            int predictor = 0;
            switch (filter) {
                case 0: predictor = 0; break;
                case 1: predictor = a; break;
                case 2: predictor = b; break;
                // The sum is taken in int, so 200 + 100 gives 150 rather than wrapping first.
                case 3: predictor = (a + b) / 2; break;
                case 4: predictor = paeth(a, b, c); break;
                default: error = path + " uses an unknown row filter"; return false;
            }
            // The uint8_t cast makes the addition wrap modulo 256, as PNG filters are defined.
            row[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(line[i + 1] + predictor);
        }
        for (int x = 0; x < picture.width; ++x) {
            // Even x takes the high nibble, odd x the low one, the reverse of the packing in
            // writeIndexedPng.
            const std::uint8_t byte = row[static_cast<std::size_t>(x / 2)];
            picture.indexes[static_cast<std::size_t>(y * picture.width + x)] =
                static_cast<std::uint8_t>(x % 2 == 0 ? byte >> 4 : byte & 15);
        }
        // The decoded row, not the raw one, is what the next row's filters refer to.
        previous = row;
    }
    return true;
}

// The page's pixels are taken as they are, kPageWidth by kPageHeight, with its palette.
IndexedPicture pictureOfPage(const ScreenPage& page) {
    IndexedPicture picture;
    picture.width = kPageWidth;
    picture.height = kPageHeight;
    picture.indexes.assign(page.pixels.begin(), page.pixels.end());
    picture.palette = page.palette;
    return picture;
}

std::string goldenMismatch(const ScreenPage& page, std::string_view name) {
    const std::string expectedPath = goldenDir() + std::string(name) + ".png";
    const std::string actualPath = goldenDir() + std::string(name) + ".actual.png";
    const IndexedPicture actual = pictureOfPage(page);

    // Only the exact value "1" switches to update mode; any other value compares.
    const char* update = std::getenv("MAPEDIT_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        if (!writeIndexedPng(expectedPath, actual)) {
            return "could not write " + expectedPath;
        }
        // A stale .actual.png from an earlier mismatch is removed; the result is ignored because
        // usually there is none.
        std::remove(actualPath.c_str());
        return "";
    }

    IndexedPicture expected;
    std::string error;
    // A missing or unreadable golden file still leaves the actual picture behind, so it can be
    // looked at and stored.
    if (!readIndexedPng(expectedPath, expected, error)) {
        writeIndexedPng(actualPath, actual);
        return error + "; the actual picture is in " + actualPath +
               " (MAPEDIT_UPDATE_GOLDEN=1 stores it as the expected one)";
    }
    // The sizes are compared first, because the pixel loop indexes both pictures with the actual
    // width.
    if (expected.width != actual.width || expected.height != actual.height) {
        writeIndexedPng(actualPath, actual);
        std::ostringstream text;
        text << expectedPath << " is " << expected.width << "x" << expected.height << ", the page " << actual.width
             << "x" << actual.height;
        return text.str();
    }
    long differing = 0;
    int firstX = -1, firstY = -1;
    for (int y = 0; y < actual.height; ++y) {
        for (int x = 0; x < actual.width; ++x) {
            const auto at = static_cast<std::size_t>(y * actual.width + x);
            if (expected.indexes[at] != actual.indexes[at]) {
                // The post-increment is 0 only on the first difference, so the first position in
                // row-major order is kept.
                if (differing++ == 0) {
                    firstX = x;
                    firstY = y;
                }
            }
        }
    }
    if (differing == 0) {
        std::remove(actualPath.c_str());
        return "";
    }
    // Only indexes are compared; a palette that differs alone does not count as a mismatch.
    writeIndexedPng(actualPath, actual);
    const auto first = static_cast<std::size_t>(firstY * actual.width + firstX);
    std::ostringstream text;
    text << differing << " pixels differ from " << expectedPath << ", the first at (" << firstX << ", " << firstY
         << "): expected colour " << int{expected.indexes[first]} << ", got " << int{actual.indexes[first]}
         << "; the actual picture is in " << actualPath;
    return text.str();
}

}  // namespace mapedit::testsupport
