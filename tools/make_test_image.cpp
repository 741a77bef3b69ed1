// make-test-image: writes our synthetic images and their row-length files, and makes the
// row-length file ("offset.dw") for a user's own image.
#include <filesystem>
#include <iostream>
#include <numeric>
#include <string>

#include "tools/test_image.h"

namespace fs = std::filesystem;
using namespace mapedit::testimage;

namespace {

constexpr const char* kUsage =
    "usage: make-test-image dw|dq|demo <image> [<offset.dw>]\n"
    "         writes a synthetic Dragon Warrior (dw, demo) or Dragon Quest (dq) image and its\n"
    "         row-length file (default: offset.dw beside the image)\n"
    "       make-test-image rowlengths <image> <offset.dw>\n"
    "         makes the row-length file of your own image, whose overworld rows must lie back\n"
    "         to back, each ending exactly at its 120th tile\n";

// Any version other than kDragonQuest is named Dragon Warrior, the same way layout() and
// signature() choose.
const char* releaseName(int version) { return version == kDragonQuest ? "Dragon Quest" : "Dragon Warrior"; }

// Prints the message with the tool's prefix and returns 1, so a caller can return fail(...)
// directly.
int fail(const std::string& message) {
    std::cerr << "make-test-image: " << message << '\n';
    return 1;
}

int makeImage(int version, const std::string& imagePath, std::string rowLengthPath) {
    // An empty path means offset.dw in the image's directory. For a bare file name parent_path is
    // empty, so the file lands in the current directory.
    if (rowLengthPath.empty()) rowLengthPath = (fs::path(imagePath).parent_path() / "offset.dw").string();
    std::error_code ec;
    // Never write over an existing image: the name may be someone's own copy of the game.
    if (fs::exists(imagePath, ec)) return fail(imagePath + " already exists; not overwriting it");
    // The image is written before the row-length file, so a failure on the second leaves the new
    // image in place.
    if (!writeFile(imagePath, buildImage(version))) return fail("cannot write " + imagePath);
    if (!writeFile(rowLengthPath, overworldRowLengths())) return fail("cannot write " + rowLengthPath);
    std::cout << "made " << imagePath << " (a synthetic " << releaseName(version) << " image) and " << rowLengthPath << '\n';
    return 0;
}

// The release comes from the signature bytes, and it chooses where the overworld block is read.
// Nothing is written unless every row fits.
int makeRowLengths(const std::string& imagePath, const std::string& rowLengthPath) {
    const auto image = readFile(imagePath);
    if (!image) return fail("cannot read " + imagePath);
    const int version = recogniseRelease(*image);
    if (version < 0)
        return fail(imagePath + " is neither a Dragon Warrior nor a Dragon Quest image (bytes 17 to 31 match neither release)");
    std::error_code ec;
    // Sameness is checked only when the row-length file already exists, since equivalent needs
    // both paths to exist.
    if (fs::exists(rowLengthPath, ec) && fs::equivalent(imagePath, rowLengthPath, ec))
        return fail("the row-length file would overwrite the image " + imagePath);
    const RowLengthResult result = deriveRowLengths(*image, version);
    if (!result.ok()) return fail("cannot make a row-length file for " + imagePath + ": " + result.error);
    if (!writeFile(rowLengthPath, result.lengths)) return fail("cannot write " + rowLengthPath);
    // The sum of the 120 lengths is how many bytes the rows occupy: 120 rows of 19 bytes would
    // report 2280 of 2320.
    const int used = std::accumulate(result.lengths.begin(), result.lengths.end(), 0);
    std::cout << "wrote " << rowLengthPath << ": the row lengths of " << imagePath << " (" << releaseName(version)
              << "), " << used << " of the overworld block's " << kOverworldBlockSize << " bytes\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    // dw and demo both build the Dragon Warrior image; an optional fourth argument gives the
    // row-length path.
    if ((command == "dw" || command == "dq" || command == "demo") && (argc == 3 || argc == 4))
        return makeImage(command == "dq" ? kDragonQuest : kDragonWarrior, argv[2], argc == 4 ? argv[3] : "");
    if (command == "rowlengths" && argc == 4) return makeRowLengths(argv[2], argv[3]);
    // Any other command or argument count prints the usage and returns 2.
    std::cerr << kUsage;
    return 2;
}
