// make-fuzz-corpus <folder>: writes the seed inputs of every fuzz target into <folder>/<target>/,
// made with the test-image builder. Images have the builder's filler turned to zeros: it is
// noise that start-up never reads, and zeros keep the seeds small in the repository.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "tools/test_image.h"

namespace fs = std::filesystem;
using namespace mapedit::testimage;

namespace {

fs::path root;

void write(const std::string& target, const std::string& name, const Bytes& bytes) {
    fs::create_directories(root / target);
    std::ofstream out(root / target / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write(const std::string& target, const std::string& name, const std::string& text) {
    write(target, name, Bytes(text.begin(), text.end()));
}

// The image cut after `length` bytes, with the filler zeroed.
Bytes quietImage(int version, bool withSignature, std::size_t length) {
    Bytes image = buildImage(ImageSpec{version, withSignature, length});
    for (std::size_t i = 0; i < image.size(); ++i)
        if (image[i] == fillerByte(i)) image[i] = 0;
    return image;
}

// Past the last byte start-up reads: the end of the up-end warp table.
std::size_t startUpLength(int version) { return layout(version).upEnds + 3 * kWarpCount; }

void startImageSeeds() {
    write("start_image", "dragon_warrior", quietImage(kDragonWarrior, true, startUpLength(kDragonWarrior)));
    write("start_image", "dragon_quest", quietImage(kDragonQuest, true, startUpLength(kDragonQuest)));
    // The map block and the overworld only; the tables read as zeros.
    write("start_image", "dragon_warrior_short",
          quietImage(kDragonWarrior, true, layout(kDragonWarrior).overworld + kOverworldBlockSize));
    write("start_image", "dragon_quest_short", quietImage(kDragonQuest, true, layout(kDragonQuest).mapBlock + kMapBlockSize));
    write("start_image", "no_signature", quietImage(kDragonWarrior, false, layout(kDragonWarrior).mapBlock + kMapBlockSize));
}

// One byte giving the row-length file's length, the file, then the block.
Bytes overworldInput(const Bytes& rowLengths) {
    Bytes input{static_cast<std::uint8_t>(rowLengths.size())};
    input.insert(input.end(), rowLengths.begin(), rowLengths.end());
    input.insert(input.end(), overworldCode().begin(), overworldCode().end());
    return input;
}

void overworldSeeds() {
    const Bytes& lengths = overworldRowLengths();
    write("overworld", "canonical", overworldInput(lengths));
    write("overworld", "short_row_file", overworldInput(Bytes(lengths.begin(), lengths.begin() + 60)));
    Bytes gaps = lengths;
    for (std::size_t row = 0; row < gaps.size(); row += 7) gaps[row] = 0;
    write("overworld", "rows_without_bytes", overworldInput(gaps));
    write("overworld", "past_the_block", overworldInput(Bytes(120, 255)));
}

void tilePictureSeeds(const std::string& ourTiles) {
    std::ifstream in(ourTiles, std::ios::binary);
    const Bytes tiles{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    write("tile_pictures", "ours", tiles);
    write("tile_pictures", "cut_short", Bytes(tiles.begin(), tiles.begin() + static_cast<std::ptrdiff_t>(tiles.size() / 3)));
    Bytes wrongMarker = tiles;
    wrongMarker[0] = 0xFE;
    write("tile_pictures", "wrong_marker", wrongMarker);
    // More pictures than the editor has room for: the length word (bytes 5 and 6) says so.
    Bytes tooLong = tiles;
    tooLong.resize(tiles.size() + 512, 0x5A);
    const std::size_t length = tooLong.size() - 7;
    tooLong[5] = static_cast<std::uint8_t>(length & 0xFF);
    tooLong[6] = static_cast<std::uint8_t>(length >> 8);
    write("tile_pictures", "more_than_fits", tooLong);
}

void musicSeeds() {
    // The editor's own error and warp tunes, then one of every command.
    write("music_macro", "error_tune", std::string("MBMLt255l64o3eo3c"));
    write("music_macro", "warp_tune", std::string("t255mlMBl64o1cc+dd+eff+gg+aa+b>cc+dd+eff+gg+aa+b>ccc<gedc<gedc<gc"));
    write("music_macro", "every_command", std::string("T120 L4 O3 C D# E- F+ G8. A16.. B P4 N0 N1 N84 > C < C MS MN ML MF MB"));
    write("music_macro", "limits", std::string("T32L1O0CT255L64O6BN84P64..."));
}

void typedSeeds() {
    write("typed_name", "demo", std::string("demo\r"));
    write("typed_name", "default", std::string("\r"));
    write("typed_name", "too_long_with_point", std::string("LONGNAME9.X\r"));
    // A zero byte and 101 is the Up arrow, 100 the Left arrow.
    write("typed_name", "edited", std::string("AB\b\bCD\a") + '\0' + "eE\r");
    write("typed_name", "abort_no", std::string("X\x1bNY\r"));
    write("typed_number", "page", std::string("5\r"));
    write("typed_number", "forms", std::string("&HFFFF\r&O17\r2.5E1\r-0.5\r1D2\r"));
    write("typed_number", "refused", std::string("99999\rabc\r&H10000\r\r"));
    write("typed_number", "edited", std::string("12\b\b\b3") + '\0' + "d4\r");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make-fuzz-corpus <folder> <dw1tiles.dw>\n";
        return 2;
    }
    root = argv[1];
    startImageSeeds();
    overworldSeeds();
    tilePictureSeeds(argv[2]);
    musicSeeds();
    typedSeeds();
    std::cout << "wrote the seeds into " << root.string() << '\n';
    return 0;
}
