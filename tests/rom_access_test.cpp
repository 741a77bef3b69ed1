// Choosing, checking, reading and saving the image, and making a new image as a copy, on
// synthetic images in a temporary working folder.
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/headless/headless.h"
#include "platform/screen.h"
#include "platform/errors.h"
#include "platform/inspect.h"
#include "platform/keyboard.h"
#include "overworld/run_code.h"
#include "shell/rom.h"
#include "specials/music_editor.h"
#include "specials/tables.h"
#include "shell/state.h"
#include "tests/support/editor_reset.h"
#include "tests/support/screen_reading.h"
#include "tests/support/test_image_start.h"
#include "tests/support/working_folder.h"
#include "tools/test_image.h"

namespace mapedit {
namespace {

namespace fs = std::filesystem;
using testimage::Bytes;
using testsupport::trimmedRow;
using testsupport::WorkingFolder;

const std::string kEnter = "\r";
const std::string kEsc = "\x1b";

constexpr std::size_t kBlockOffset[2] = {0xC0, 0x15C6};

HeadlessBackend& freshStart() {
    HeadlessBackend& headless = resetHeadlessPlatform();
    clearProgramState();
    positionCursor(3, 1);
    return headless;
}

void put(const WorkingFolder& folder, const std::string& name, const Bytes& bytes) {
    fs::create_directories(fs::path(folder / name).parent_path());
    ASSERT_TRUE(testimage::writeFile(folder / name, bytes)) << name;
}

Bytes fileBytes(const WorkingFolder& folder, const std::string& name) {
    return testimage::readFile(folder / name).value_or(Bytes{});
}

Bytes slice(const Bytes& bytes, std::size_t offset, std::size_t size) {
    Bytes part(size, 0);
    for (std::size_t i = 0; i < size && offset + i < bytes.size(); ++i) part[i] = bytes[offset + i];
    return part;
}

Bytes mapBlockHeld() {
    const auto bytes = state.mapBlock.bytes();
    return Bytes(bytes.begin(), bytes.end());
}

// The last row (1-based) that reads exactly `text` once its trailing blanks are gone, 0 if
// none.
int rowReading(const std::string& text) {
    for (int row = screenRows(); row >= 1; --row)
        if (trimmedRow(row) == text) return row;
    return 0;
}

TEST(OpenRomFile, TakesTheCommandLineUpperCasedWithOneNesExtension) {
    const struct { const char* commandLine; const char* name; } cases[] = {
        {"dragonw1", "DRAGONW1.NES"},
        {"x.nes", "X.NES"},
        {"x.rom", "X.ROM.NES"},
        {"My Rom", "MY ROM.NES"},
        {"a.NeS", "A.NES"},
        {"sub/q", "SUB/Q.NES"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.commandLine);
        WorkingFolder folder;
        put(folder, c.name, testimage::buildImage(testimage::kDragonWarrior));
        HeadlessBackend& headless = freshStart();
        state.commandLine = c.commandLine;
        openRomFile();
        EXPECT_EQ(state.romFileName, c.name);
        EXPECT_TRUE(state.commandLine.empty());
        EXPECT_EQ(mapBlockHeld(), testimage::mapBlock());
        EXPECT_TRUE(headless.tunes().empty());
        EXPECT_EQ(trimmedRow(3), "") << "asked for a name it had";
    }
}

TEST(OpenRomFile, ReadsTheMapBlockOfEitherReleaseAndSavingItBackChangesNoByte) {
    for (int version : {testimage::kDragonWarrior, testimage::kDragonQuest}) {
        SCOPED_TRACE(version);
        WorkingFolder folder;
        const Bytes image = testimage::buildImage(version);
        put(folder, "GAME.NES", image);
        freshStart();
        state.commandLine = "game";
        openRomFile();
        EXPECT_EQ(state.romVersion, version);
        EXPECT_EQ(mapBlockHeld(), slice(image, kBlockOffset[version], kMapBlockSize));
        EXPECT_EQ(mapBlockHeld(), testimage::mapBlock());
        EXPECT_EQ(availableFileNumber(), 1) << "a file was left open";

        saveMapBlock();
        EXPECT_EQ(fileBytes(folder, "GAME.NES"), image);
        EXPECT_EQ(availableFileNumber(), 1);

        // An edit reaches the image at the block's place and nowhere else.
        state.mapBlock.set(kMapBlockSize - 1, image[kBlockOffset[version] + kMapBlockSize - 1] ^ 0xFF);
        saveMapBlock();
        Bytes edited = image;
        edited[kBlockOffset[version] + kMapBlockSize - 1] ^= 0xFF;
        EXPECT_EQ(fileBytes(folder, "GAME.NES"), edited);
    }
}

// A file that ends inside its map block holds no map block: zeros in its place would be
// saved back over whatever the file is later made to hold there.
TEST(OpenRomFile, AnImageThatEndsInsideItsMapBlockIsReportedAndTheNameAskedAgain) {
    WorkingFolder folder;
    const Bytes image = testimage::buildImage({testimage::kDragonQuest, true, 0x15C6 + 100});
    put(folder, "SHORT.NES", image);
    put(folder, "GAME.NES", testimage::buildImage(testimage::kDragonWarrior));
    HeadlessBackend& headless = freshStart();
    std::string detail;
    headless.check([&] { detail = testsupport::trimEnd(screenRowText(screenRows() - 1)); }).key("Y");
    headless.type("game").key(kEnter);
    state.mapBlock.set(200, 0x55);
    state.commandLine = "short";
    openRomFile();
    EXPECT_TRUE(headless.scriptDone());
    EXPECT_EQ(detail, "The image SHORT.NES is cut short: nothing was read.");
    EXPECT_EQ(reportedErrors(), std::vector<int>{62});
    EXPECT_EQ(state.romFileName, "game.NES");
    EXPECT_EQ(mapBlockHeld(), testimage::mapBlock());
    EXPECT_EQ(fileBytes(folder, "SHORT.NES"), image) << "reading changed the file";
}

// --- The signature check ---------------------------------------------------------------------

// The screen rows of the mismatch report when it starts with the cursor on row 3.
constexpr int kValuesRow = 7;
const std::string kDragonWarriorRow = "  0  0  7E AA BD BA 47 99 DA B6 A2 A7 62 AA 3D  for Dragon Warrior and";
const std::string kDragonQuestRow = "  A  0  3C 0  B4 0  30 2  DC 5  48 26 2  0  14  for Dragon Quest.";

struct MismatchCase {
    const char* what;
    Bytes file;
    std::string values;  // the row of values read, as shown
};

// Long enough to hold a Dragon Warrior map block, which the editor reads after Y.
constexpr std::size_t kPastMapBlock = 0xC0 + kMapBlockSize;

std::vector<MismatchCase> mismatchCases() {
    Bytes oneByteOff(kPastMapBlock, 0);
    for (std::size_t i = 0; i < 15; ++i) oneByteOff[16 + i] = romSignatures[DragonWarrior][i];
    oneByteOff[16 + 5] = 0x0B;  // byte 6: BA in a Dragon Warrior image
    std::string zeros;
    for (int i = 1; i <= 15; ++i) zeros += "  0";
    return {
        {"all zero", Bytes(kPastMapBlock, 0), zeros},
        {"shorter than the header", Bytes(10, 0xEE), zeros},
        {"one byte off", oneByteOff, "  0  0  7E AA BD B  47 99 DA B6 A2 A7 62 AA 3D"},
    };
}

void expectMismatchScreen(const std::string& values) {
    EXPECT_EQ(trimmedRow(kValuesRow - 1), "First 15 bytes of ROM are:");
    EXPECT_EQ(trimmedRow(kValuesRow), values);
    EXPECT_EQ(trimmedRow(kValuesRow + 1), "");
    EXPECT_EQ(trimmedRow(kValuesRow + 2), "The bytes should be:");
    EXPECT_EQ(trimmedRow(kValuesRow + 3), kDragonWarriorRow);
    EXPECT_EQ(trimmedRow(kValuesRow + 4), kDragonQuestRow);
    EXPECT_EQ(trimmedRow(kValuesRow + 5), "The loaded ROM might not be Dragon Warrior/Quest.  Continue?");
}

TEST(CheckRomSignature, ShowsValueIUnderColumnThreeITimesAndGoesOnAsDragonWarriorOnY) {
    for (const MismatchCase& c : mismatchCases()) {
        SCOPED_TRACE(c.what);
        WorkingFolder folder;
        put(folder, "ODD.NES", c.file);
        HeadlessBackend& headless = freshStart();
        headless.check([&] { expectMismatchScreen(c.values); });
        headless.keys({"x", "y"});
        // A file too short for a map block is then said to be cut short, and another asked for.
        const bool holdsMapBlock = c.file.size() >= kPastMapBlock;
        if (!holdsMapBlock) {
            put(folder, "GAME.NES", testimage::buildImage(testimage::kDragonWarrior));
            headless.key("Y").type("game").key(kEnter);
        }
        state.romVersion = DragonQuest;
        state.commandLine = "odd";
        openRomFile();
        EXPECT_TRUE(headless.scriptDone());
        if (holdsMapBlock) expectMismatchScreen(c.values);
        EXPECT_EQ(state.romVersion, DragonWarrior);
        EXPECT_EQ(mapBlockHeld(), holdsMapBlock ? slice(c.file, 0xC0, kMapBlockSize) : testimage::mapBlock());
        EXPECT_EQ(reportedErrors(), holdsMapBlock ? std::vector<int>{} : std::vector<int>{62});
        ASSERT_EQ(headless.tunes().size(), 1u);
        EXPECT_TRUE(headless.tunes()[0].macro.empty()) << "not the alert tone";
    }
}

TEST(CheckRomSignature, TakesAnUnrecognisedDragonQuestImageAsDragonWarrior) {
    WorkingFolder folder;
    const Bytes image = testimage::buildImage({testimage::kDragonQuest, false, testimage::kImageSize});
    put(folder, "ODD.NES", image);
    HeadlessBackend& headless = freshStart();
    headless.key("Y");
    state.commandLine = "odd";
    openRomFile();
    EXPECT_EQ(state.romVersion, DragonWarrior);
    EXPECT_EQ(mapBlockHeld(), slice(image, 0xC0, kMapBlockSize));
}

TEST(CheckRomSignatureDeathTest, NEndsTheProgram) {
    WorkingFolder folder;
    put(folder, "ODD.NES", Bytes(31, 0));
    EXPECT_EXIT(
        {
            HeadlessBackend& headless = freshStart();
            headless.key("n");
            state.commandLine = "odd";
            openRomFile();
            std::fprintf(stderr, "went on after N");
            std::abort();
        },
        ::testing::ExitedWithCode(0), "");
}

// --- Creating a missing image ----------------------------------------------------------------

TEST(OpenRomFile, NotFoundAndNLeavesNoFileAndAsksForTheName) {
    WorkingFolder folder;
    put(folder, "GAME.NES", testimage::buildImage(testimage::kDragonWarrior));
    HeadlessBackend& headless = freshStart();
    int asked = 0;
    headless.check([&] {
        asked = rowReading("The file, NEW.NES was not found.  Do you want to create it?");
        EXPECT_NE(asked, 0);
        EXPECT_FALSE(folder.exists("NEW.NES")) << "asking made the file";
    });
    headless.key("n");
    headless.check([&] {
        EXPECT_FALSE(folder.exists("NEW.NES"));
        EXPECT_EQ(rowReading("File Name:________.NES"), asked + 1) << "asked on the row under the question";
    });
    headless.type("game").key(kEnter);
    state.commandLine = "new";
    openRomFile();
    EXPECT_TRUE(headless.scriptDone());
    EXPECT_EQ(state.romFileName, "game.NES");
    EXPECT_EQ(mapBlockHeld(), testimage::mapBlock());
    EXPECT_FALSE(folder.exists("NEW.NES"));
}

TEST(OpenRomFile, NotFoundAndYCopiesAnExistingImageAfterRefusingMissingOnes) {
    WorkingFolder folder;
    const Bytes source = testimage::buildImage(testimage::kDragonQuest);
    put(folder, "DQ.NES", source);
    HeadlessBackend& headless = freshStart();
    int asked = 0;
    headless.check([&] { asked = rowReading("The file, NEW.NES was not found.  Do you want to create it?"); });
    headless.key("y");
    headless.check([&] {
        EXPECT_FALSE(folder.exists("NEW.NES")) << "the empty file it made is gone before the copy";
        ASSERT_NE(asked, 0);
        EXPECT_EQ(rowReading("Enter EXISTING DW file:________.NES"), asked + 1) << "asked on the row under the question";
    });
    // Each missing name is refused on a row of its own, with the question again right under it.
    const auto refusedAndAskedAgain = [] {
        const int refusal = rowReading("That file doesn't exist.");
        ASSERT_NE(refusal, 0);
        EXPECT_EQ(trimmedRow(refusal + 1), "Enter EXISTING DW file:________.NES");
    };
    // The default name and a typed one, neither of which exists.
    headless.key(kEnter);
    headless.check(refusedAndAskedAgain);
    headless.type("nosuch").key(kEnter);
    headless.check([&] {
        EXPECT_FALSE(folder.exists("nosuch.NES"));
        EXPECT_FALSE(folder.exists("DragonW1.NES"));
        refusedAndAskedAgain();
    });
    headless.type("dq").key(kEnter);
    state.commandLine = "new";
    openRomFile();

    EXPECT_TRUE(headless.scriptDone());
    EXPECT_EQ(state.romFileName, "NEW.NES");
    EXPECT_EQ(state.romVersion, DragonQuest);
    EXPECT_EQ(fileBytes(folder, "NEW.NES"), source);
    EXPECT_EQ(fileBytes(folder, "DQ.NES"), source);
    EXPECT_EQ(mapBlockHeld(), slice(source, 0x15C6, kMapBlockSize));
    EXPECT_EQ(availableFileNumber(), 1);
    // The new name is the one saved to from now on.
    saveMapBlock();
    EXPECT_EQ(fileBytes(folder, "NEW.NES"), source);
}

TEST(OpenRomFile, AFailedCopySaysTheSystemsReasonAndAsksForTheNameAgain) {
    WorkingFolder folder;
    const Bytes source = testimage::buildImage(testimage::kDragonWarrior);
    put(folder, "GAME.NES", source);
    fs::create_directory(folder / "SUB");
    HeadlessBackend& headless = freshStart();
    // The folder of the new image goes away while the question is asked: no source could
    // ever be copied there, so asking for another one would go on for ever.
    headless.check([&] { fs::remove_all(folder / "SUB"); });
    headless.key("y").type("game").key(kEnter);
    headless.check([&] {
        const int refusal = rowReading("The copy could not be made: No such file or directory.");
        ASSERT_NE(refusal, 0) << screenDump();
        EXPECT_EQ(trimmedRow(refusal + 1), "File Name:________.NES");
        EXPECT_FALSE(folder.exists("SUB"));
        fs::create_directory(folder / "SUB");
    });
    headless.type("sub/new").key(kEnter).key("y").type("game").key(kEnter);
    state.commandLine = "sub/new";
    openRomFile();

    EXPECT_TRUE(headless.scriptDone());
    EXPECT_EQ(state.romFileName, "sub/new.NES");
    EXPECT_EQ(fileBytes(folder, "SUB/new.NES"), source);
    EXPECT_EQ(fileBytes(folder, "GAME.NES"), source);
}

TEST(OpenRomFile, RemovesTheFileItMadeOnlyWhileItIsStillEmpty) {
    WorkingFolder folder;
    put(folder, "GAME.NES", testimage::buildImage(testimage::kDragonWarrior));
    HeadlessBackend& headless = freshStart();
    // Something fills the file while the question is on the screen.
    headless.check([&] { folder.write("NEW.NES", "written meanwhile"); });
    headless.key("n").type("game").key(kEnter);
    state.commandLine = "new";
    openRomFile();
    EXPECT_TRUE(headless.scriptDone());
    EXPECT_EQ(folder.read("NEW.NES"), "written meanwhile");
    EXPECT_EQ(state.romFileName, "game.NES");
}

TEST(OpenRomFile, ANewNameTakenMeanwhileIsSaidAndTheNameAskedForAgain) {
    WorkingFolder folder;
    put(folder, "GAME.NES", testimage::buildImage(testimage::kDragonWarrior));
    HeadlessBackend& headless = freshStart();
    // Something fills the file while the question is on the screen, so it stays, and no
    // source could ever be copied under its name.
    headless.check([&] { folder.write("NEW.NES", "written meanwhile"); });
    headless.key("y").type("game").key(kEnter);
    headless.check([&] {
        const int refusal = rowReading("The copy could not be made: NEW.NES already exists.");
        ASSERT_NE(refusal, 0);
        EXPECT_EQ(trimmedRow(refusal + 1), "File Name:________.NES");
    });
    headless.type("game").key(kEnter);
    state.commandLine = "new";
    openRomFile();
    EXPECT_TRUE(headless.scriptDone());
    EXPECT_EQ(folder.read("NEW.NES"), "written meanwhile");
    EXPECT_EQ(state.romFileName, "game.NES");
}

// --- The copy itself ---------------------------------------------------------------------------

TEST(CopyFileExact, CopiesEveryByteAndNeverReplacesOrLeavesAPartialFile) {
    WorkingFolder folder;
    Bytes source = testimage::buildImage(testimage::kDragonWarrior);
    // Bytes a text-mode copy would change or stop at.
    for (std::uint8_t b : {0x0D, 0x0A, 0x1A, 0x00, 0xFF}) source.push_back(b);
    put(folder, "SRC.NES", source);
    put(folder, "THERE.NES", Bytes{1, 2, 3});
    fs::create_directory(folder / "FOLDER.NES");

    using enum CopyResult;
    const struct {
        const char* from;
        const char* to;
        CopyResult result;
    } cases[] = {
        {"SRC.NES", "COPY.NES", Made},
        {"src.nes", "Copy *.NES", Made},  // looked up without case; no pattern
        {"SRC.NES", "THERE.NES", TargetExists},
        {"SRC.NES", "there.nes", TargetExists},  // answers to an existing file
        {"MISSING.NES", "NONE.NES", Failed},
        {"FOLDER.NES", "NONE.NES", Failed},
        {"SRC.NES", "NO/SUCH/FOLDER.NES", Failed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        const bool existed = folder.exists(c.to);
        const Bytes before = fileBytes(folder, c.to);
        EXPECT_EQ(copyFileExact(c.from, c.to), c.result);
        if (c.result == Made) {
            EXPECT_EQ(fileBytes(folder, c.to), source);
        } else if (existed) {
            EXPECT_EQ(fileBytes(folder, c.to), before);
        } else {
            EXPECT_FALSE(folder.exists(c.to));
        }
    }
    EXPECT_EQ(fileBytes(folder, "SRC.NES"), source);
    EXPECT_EQ(fileBytes(folder, "THERE.NES"), (Bytes{1, 2, 3}));
    EXPECT_FALSE(folder.exists("NONE.NES"));
}

TEST(CopyFileExactDeathTest, AWriteThatFailsHalfWayLeavesNoCopy) {
    WorkingFolder folder;
    put(folder, "SRC.NES", testimage::buildImage(testimage::kDragonWarrior));
    // In a child: a file-size limit far below the image makes the writes fail part way.
    EXPECT_EXIT(
        {
            ::signal(SIGXFSZ, SIG_IGN);
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = 20000;
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const bool made = copyFileExact("SRC.NES", "COPY.NES") == CopyResult::Made;
            std::exit(made ? 1 : folder.exists("COPY.NES") ? 2 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

// --- Saving into an image that can no longer take it ---------------------------------------------

// Copies bytes [offset, offset + size) of `from` into `to`.
void copyRange(Bytes& to, const Bytes& from, std::size_t offset, std::size_t size) {
    std::copy(from.begin() + static_cast<long>(offset), from.begin() + static_cast<long>(offset + size),
              to.begin() + static_cast<long>(offset));
}

// Each save of the editor: the map block, the chest and warp tables, a music byte (with the
// keys that make the music editor write it), the overworld block.
// `edit` changes one byte in memory, which otherwise holds what the test image of that release
// holds; `written` puts into a file of that release what the save then writes there: the
// blocks it covers as the test image has them, and the edit (the music editor's Down adds one
// to the byte it read from the file).
struct SaveCase {
    const char* name;
    std::vector<std::string> keys;
    std::function<void()> save;
    std::function<void(int version)> edit;
    std::function<void(Bytes& file, int version)> written;
};
const std::vector<SaveCase>& saveCases() {
    static const std::vector<SaveCase> cases = {
        {"map block", {}, [] { saveMapBlock(); },
         [](int) { state.mapBlock.set(0, testimage::mapBlock()[0] ^ 0xFF); },
         [](Bytes& file, int version) {
             const std::size_t block = testimage::layout(version).mapBlock;
             copyRange(file, testimage::buildImage(version), block, kMapBlockSize);
             file[block] ^= 0xFF;
         }},
        {"chest and warp tables", {}, [] { saveSpecialTables(); },
         [](int) { state.chestTable(0, 3) ^= 0xFF; },
         [](Bytes& file, int version) {
             const testimage::Layout& at = testimage::layout(version);
             const Bytes image = testimage::buildImage(version);
             copyRange(file, image, at.chests, 4 * testimage::kChestCount);
             copyRange(file, image, at.downEnds, 3 * testimage::kWarpCount);
             copyRange(file, image, at.upEnds, 3 * testimage::kWarpCount);
             file[at.chests + 3] ^= 0xFF;
         }},
        {"music byte", {kKeyDown, kEnter}, [] {
             state.currentMap = 5;
             editMapMusic();
         },
         [](int) {},
         [](Bytes& file, int version) { ++file[testimage::layout(version).music + 5]; }},
        {"overworld block", {}, [] { writeOverworldBlock(); },
         [](int version) {
             const Bytes image = testimage::buildImage(version);
             const std::size_t block = testimage::layout(version).overworld;
             std::copy(image.begin() + static_cast<long>(block), image.begin() + static_cast<long>(block + kOverworldBlockSize),
                       state.overworldData.bytes().begin());
             state.overworldData.set(0, image[block] ^ 0xFF);
         },
         [](Bytes& file, int version) {
             const std::size_t block = testimage::layout(version).overworld;
             copyRange(file, testimage::buildImage(version), block, kOverworldBlockSize);
             file[block] ^= 0xFF;
         }},
    };
    return cases;
}

void startSave(HeadlessBackend& headless, const SaveCase& c, int reportsToAnswer, std::function<void()> onReport = {}) {
    state.romFileName = "GAME.NES";
    selectScreenMode(ScreenMode::Graphics);
    for (const std::string& key : c.keys) headless.key(key);
    if (onReport) headless.check(onReport);
    for (int i = 0; i < reportsToAnswer; ++i) headless.key("Y");
}

TEST(Saving, AnImageThatHasGoneIsReportedAndNotMadeAgainAsZeros) {
    for (const SaveCase& c : saveCases()) {
        SCOPED_TRACE(c.name);
        WorkingFolder folder;
        put(folder, "GAME.NES", testimage::buildImage(testimage::kDragonWarrior));
        HeadlessBackend& headless = freshStart();
        std::string detail;
        // The image goes while its editor is open: after the music editor has read its byte
        // (a read of a missing image has a report of its own).
        const auto removeImage = [&] { fs::remove(folder / "GAME.NES"); };
        if (!c.keys.empty()) headless.check(removeImage);
        startSave(headless, c, 1, [&] { detail = screenRowText(29); });
        if (c.keys.empty()) removeImage();
        c.save();
        EXPECT_TRUE(headless.scriptDone());
        EXPECT_EQ(runtimeErrorLog(), std::vector<RuntimeError>{RuntimeError::FileNotFound});
        EXPECT_EQ(detail.substr(0, 45), "The image GAME.NES is gone: nothing was saved");
        EXPECT_FALSE(folder.exists("GAME.NES"));
    }
}

// The file under the image's name has been replaced since it was read: by another image, or
// by the same release with other blocks. None is saved into; the edit stays in memory, and
// once the image is back the same save goes through.
struct Replacement {
    const char* what;
    std::function<Bytes(int version)> bytes;
    bool sameRelease;  // said as a changed image rather than as no image of the release
};
const Replacement kReplacements[] = {
    {"an image of the other release", [](int version) { return testimage::buildImage(1 - version); }, false},
    {"zeros as long as an image", [](int) { return Bytes(testimage::kImageSize, 0); }, false},
    {"an image of the same release with other maps and tables",
     [](int version) {
         // Every byte after the signature differs from the test image's.
         Bytes bytes = testimage::buildImage(version);
         for (std::size_t i = testimage::kSignatureOffset + testimage::kSignatureSize; i < bytes.size(); ++i) bytes[i] ^= 0xFF;
         return bytes;
     },
     true},
};

TEST(Saving, AFileThatIsNoLongerTheImageReadIsReportedAndKeepsEveryByte) {
    const char* const releaseNames[] = {"Dragon Warrior", "Dragon Quest"};
    for (int version : {testimage::kDragonWarrior, testimage::kDragonQuest}) {
        for (const SaveCase& c : saveCases()) {
            for (const Replacement& r : kReplacements) {
                SCOPED_TRACE(std::string(releaseNames[version]) + ", " + c.name + ", replaced by " + r.what);
                WorkingFolder folder;
                HeadlessBackend& headless = testsupport::startOnTestImage(folder, version);
                const Bytes original = testimage::buildImage(version);
                // The music editor reads its byte when it opens, the run editor its block.
                if (c.name == std::string("overworld block")) {
                    ASSERT_TRUE(readOverworldBlock());
                }
                c.edit(version);
                const Bytes replacement = r.bytes(version);
                std::string detail, report;
                if (!c.keys.empty()) {
                    headless.key(c.keys.front());
                    headless.check([&] { put(folder, testsupport::kTestImageName, replacement); });
                    for (std::size_t k = 1; k < c.keys.size(); ++k) headless.key(c.keys[k]);
                } else {
                    put(folder, testsupport::kTestImageName, replacement);
                }
                headless.check([&] {
                    detail = testsupport::trimEnd(screenRowText(29));
                    report = testsupport::trimEnd(screenRowText(30));
                });
                headless.key("Y");
                c.save();
                EXPECT_TRUE(headless.scriptDone());
                EXPECT_EQ(reportedErrors(), std::vector<int>{54});
                EXPECT_EQ(detail, r.sameRelease ? std::string("The image TEST.NES has changed on disk since it was read: nothing was saved.")
                                                : std::string("The image TEST.NES is no longer a ") + releaseNames[version] +
                                                      " image: nothing was saved.");
                EXPECT_EQ(report, "Error 54: Bad file mode. Continue? (Y/N)");
                EXPECT_EQ(testsupport::differences(fileBytes(folder, testsupport::kTestImageName), replacement), "");

                // The image is back: the edit is still there to be saved.
                clearRuntimeErrorLog();
                put(folder, testsupport::kTestImageName, original);
                for (const std::string& key : c.keys) headless.key(key);
                c.save();
                EXPECT_TRUE(headless.scriptDone());
                EXPECT_TRUE(reportedErrors().empty());
                Bytes expected = original;
                c.written(expected, version);
                EXPECT_EQ(testsupport::differences(fileBytes(folder, testsupport::kTestImageName), expected), "");
            }
        }
    }
}

// An image of neither release that the user chose to edit anyway is saved into as long as it
// holds the bytes it was read with; an image of a known release put in its place is not.
TEST(Saving, AnImageOfNeitherReleaseKeptAtTheQuestionIsSavedIntoUntilAnotherTakesItsPlace) {
    WorkingFolder folder;
    HeadlessBackend& headless = testsupport::startOnTestImage(folder, testimage::kDragonWarrior);
    Bytes foreign = testimage::buildImage(testimage::kDragonWarrior);
    foreign[testimage::kSignatureOffset + 3] ^= 0xFF;
    put(folder, testsupport::kTestImageName, foreign);
    headless.key("Y");  // "Continue?" under the bytes found
    state.romFileNumber = availableFileNumber();
    openBinaryFile(state.romFileName, state.romFileNumber, FileAccess::ReadOnly);
    checkRomSignature();
    closeAllFiles();
    ASSERT_TRUE(headless.scriptDone());

    const std::size_t block = testimage::layout(testimage::kDragonWarrior).mapBlock;
    state.mapBlock.set(0, static_cast<std::uint8_t>(foreign[block] ^ 0xFF));
    saveMapBlock();
    EXPECT_TRUE(reportedErrors().empty());
    Bytes expected = foreign;
    expected[block] ^= 0xFF;
    EXPECT_EQ(testsupport::differences(fileBytes(folder, testsupport::kTestImageName), expected), "");

    const Bytes dragonWarrior = testimage::buildImage(testimage::kDragonWarrior);
    put(folder, testsupport::kTestImageName, dragonWarrior);
    std::string detail;
    headless.check([&] { detail = testsupport::trimEnd(screenRowText(29)); }).key("Y");
    saveMapBlock();
    EXPECT_EQ(reportedErrors(), std::vector<int>{54});
    EXPECT_EQ(detail, "The image TEST.NES is no longer the image that was read: nothing was saved.");
    EXPECT_EQ(testsupport::differences(fileBytes(folder, testsupport::kTestImageName), dragonWarrior), "");
}

// A write cut short by a file-size limit (a full disk behaves the same way) is reported, and
// the bytes the write had already changed are put back.
TEST(Saving, AWriteCutShortKeepsTheImagesOldBytes) {
    for (const SaveCase& c : saveCases()) {
        SCOPED_TRACE(c.name);
        WorkingFolder folder;
        const Bytes image = testimage::buildImage(testimage::kDragonWarrior);
        put(folder, "GAME.NES", image);
        EXPECT_EXIT(
            {
                HeadlessBackend& headless = freshStart();
                // Saves write only over blocks the editor has read.
                state.commandLine = "game";
                openRomFile();
                loadSpecialTables();
                readOverworldBlock();
                startSave(headless, c, 3);
                // Every byte differs from the image's, so a byte left changed shows.
                for (std::uint8_t& b : state.mapBlock.bytes()) b = static_cast<std::uint8_t>(~b);
                for (int i = 0; i <= 30; ++i) state.chestTable(i, 1) = (state.chestTable(i, 1) + 1) % 256;
                // The map block starts below the limit and ends above it: its write fails
                // part way; the other blocks lie wholly above it.
                rlimit limit{};
                limit.rlim_cur = limit.rlim_max = 1000;
                ::setrlimit(RLIMIT_FSIZE, &limit);
                c.save();
                const bool reported = !runtimeErrorLog().empty();
                const bool unchanged = fileBytes(folder, "GAME.NES") == image;
                std::exit(reported && unchanged ? 0 : reported ? 2 : 3);
            },
            ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
}  // namespace mapedit
