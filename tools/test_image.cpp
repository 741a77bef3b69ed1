// Assembles the test images: header, signature, filler, and the blocks at each release's places.
#include "tools/test_image.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "tools/test_image_design.h"

namespace mapedit::testimage {

const Layout& layout(int version) {
    static const Layout dragonWarrior = {0xC0, 0x1D6D, 0x5DDD, 0xF3D8, 0xF471, 0x31BE};
    static const Layout dragonQuest = {0x15C6, 0xB4A, 0xF09E, 0xF11A, 0xF1B3, 0x33C1};
    return version == kDragonQuest ? dragonQuest : dragonWarrior;
}

const std::array<std::uint8_t, kSignatureSize>& signature(int version) {
    static const std::array<std::uint8_t, kSignatureSize> dragonWarrior = {
        0x00, 0x00, 0x7E, 0xAA, 0xBD, 0xBA, 0x47, 0x99, 0xDA, 0xB6, 0xA2, 0xA7, 0x62, 0xAA, 0x3D};
    static const std::array<std::uint8_t, kSignatureSize> dragonQuest = {
        0x0A, 0x00, 0x3C, 0x00, 0xB4, 0x00, 0x30, 0x02, 0xDC, 0x05, 0x48, 0x26, 0x02, 0x00, 0x14};
    return version == kDragonQuest ? dragonQuest : dragonWarrior;
}

std::uint8_t fillerByte(std::size_t offset) {
    // A hash, not a counter: neighbouring offsets differ in unrelated ways, so a block read one
    // byte off, or from another release's place, never looks right by accident.
    std::uint32_t x = static_cast<std::uint32_t>(offset) * 0x9E3779B1u + 0x7F4A7C15u;
    x ^= x >> 16;
    x *= 0x85EBCA6Bu;
    x ^= x >> 13;
    x *= 0xC2B2AE35u;
    x ^= x >> 16;
    return static_cast<std::uint8_t>(x);
}

const Bytes& mapBlock() {
    static const Bytes block = design::designMapBlock();
    return block;
}

const std::array<std::uint8_t, kMapCount>& musicBytes() {
    // The songs of the game's maps, nudged so that no two maps share one: a byte read for the
    // wrong map shows. Map 29 holds 255, the largest a byte can hold.
    static const std::array<std::uint8_t, kMapCount> music = {
        0, 5, 15, 23, 3, 2, 16, 4, 21, 17, 18, 22, 19, 20, 1,
        6, 7, 8, 9, 10, 11, 12, 13, 14, 24, 25, 26, 27, 28, 255};
    return music;
}

Bytes buildImage(const ImageSpec& spec) {
    const int version = spec.version == kDragonQuest ? kDragonQuest : kDragonWarrior;
    const Layout& at = layout(version);
    Bytes image(std::max(spec.length, kImageSize));
    for (std::size_t i = 0; i < image.size(); ++i) image[i] = fillerByte(i);

    // iNES header: 4 PRG banks of 16 KiB, 2 CHR banks of 8 KiB, mapper 1 with battery RAM.
    const std::array<std::uint8_t, 16> header = {'N', 'E', 'S', 0x1A, 4, 2, 0x12, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::copy(header.begin(), header.end(), image.begin());
    if (spec.withSignature) std::copy(signature(version).begin(), signature(version).end(), image.begin() + kSignatureOffset);

    std::copy(mapBlock().begin(), mapBlock().end(), image.begin() + std::ptrdiff_t(at.mapBlock));
    // The rows back to back; the rest of the block belongs to no row and keeps the filler.
    const Bytes& code = overworldCode();
    std::copy_n(code.begin(), std::min(code.size(), kOverworldBlockSize), image.begin() + std::ptrdiff_t(at.overworld));
    for (int i = 0; i < kChestCount; ++i) {
        const Chest& c = chests()[std::size_t(i)];
        const std::size_t p = at.chests + std::size_t(4 * i);
        image[p] = std::uint8_t(c.map);
        image[p + 1] = std::uint8_t(c.x);
        image[p + 2] = std::uint8_t(c.y);
        image[p + 3] = std::uint8_t(c.contents);
    }
    for (int k = 0; k < kWarpCount; ++k) {
        const WarpLink& link = warps()[std::size_t(k)];
        for (const auto& [end, base] : {std::pair{link.down, at.downEnds}, std::pair{link.up, at.upEnds}}) {
            const std::size_t p = base + std::size_t(3 * k);
            image[p] = std::uint8_t(end.map);
            image[p + 1] = std::uint8_t(end.x);
            image[p + 2] = std::uint8_t(end.y);
        }
    }
    for (int m = 0; m < kMapCount; ++m) image[at.music + std::size_t(m)] = musicBytes()[std::size_t(m)];

    image.resize(spec.length);
    return image;
}

Bytes buildImage(int version) { return buildImage(ImageSpec{version, true, kImageSize}); }

int recogniseRelease(const Bytes& image) {
    if (image.size() < kSignatureOffset + kSignatureSize) return -1;
    for (int version : {kDragonWarrior, kDragonQuest})
        if (std::equal(signature(version).begin(), signature(version).end(), image.begin() + kSignatureOffset)) return version;
    return -1;
}

RowLengthResult deriveRowLengths(const Bytes& image, int version) {
    RowLengthResult result;
    const std::size_t start = layout(version).overworld;
    // A short image holds only part of the block; the rows must fit in what it holds.
    const std::size_t end = std::min(start + kOverworldBlockSize, std::max(image.size(), start));
    std::size_t at = start;
    for (int row = 0; row < kOverworldSize; ++row) {
        const std::size_t rowStart = at;
        int tiles = 0;
        while (tiles < kOverworldSize) {
            if (at >= end) {
                result.error = "row " + std::to_string(row) + " runs past the end of the overworld block";
                return result;
            }
            tiles += (image[at++] & 15) + 1;
        }
        if (tiles != kOverworldSize) {
            result.error = "row " + std::to_string(row) + " does not end at its 120th tile";
            return result;
        }
        result.lengths.push_back(std::uint8_t(at - rowStart));
    }
    return result;
}

bool writeFile(const std::string& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

std::optional<Bytes> readFile(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

}  // namespace mapedit::testimage
