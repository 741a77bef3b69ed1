// The image changed on disk under the editor: every save of a block written back only into the
// bytes it was read from, every read taken whole or not at all. Whole-file compares on
// synthetic images of both releases.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "overworld/run_code.h"
#include "overworld/run_editor.h"
#include "platform/headless/headless.h"
#include "platform/inspect.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "shell/maps.h"
#include "shell/rom.h"
#include "shell/state.h"
#include "specials/music_editor.h"
#include "specials/tables.h"
#include "tests/support/editor_reset.h"
#include "tests/support/screen_reading.h"
#include "tests/support/test_image_start.h"
#include "tests/support/working_folder.h"
#include "tools/test_image.h"

namespace mapedit {
namespace {

namespace fs = std::filesystem;
namespace ti = testimage;
using testimage::Bytes;
using testsupport::differences;
using testsupport::kTestImageName;
using testsupport::trimEnd;
using testsupport::trimmedRow;
using testsupport::WorkingFolder;

const std::string kEnter = "\r";
const std::string kEsc = "\x1b";
const char* const kReleaseNames[] = {"Dragon Warrior", "Dragon Quest"};
// The map whose music byte is edited; the throne room, shown at start.
constexpr int kMusicMap = 5;

void put(const WorkingFolder& folder, const Bytes& bytes) {
    ASSERT_TRUE(ti::writeFile(folder / kTestImageName, bytes));
}

// What the file under the image's name holds; nothing when there is none.
std::optional<Bytes> onDisk(const WorkingFolder& folder) {
    if (!folder.exists(kTestImageName)) return std::nullopt;
    return ti::readFile(folder / kTestImageName);
}

void expectOnDisk(const WorkingFolder& folder, const std::optional<Bytes>& want) {
    const std::optional<Bytes> got = onDisk(folder);
    if (!want) {
        EXPECT_FALSE(got) << "a file was made under the image's name";
    } else if (!got) {
        ADD_FAILURE() << "the image is gone";
    } else {
        EXPECT_EQ(differences(*got, *want), "");
    }
}

// The two rows of an error report: the line that says what failed, and the question.
struct Report {
    std::string detail, question;
};
std::function<void()> captureReport(Report& report) {
    return [&report] {
        report.detail = trimEnd(screenRowText(29));
        report.question = trimEnd(screenRowText(30));
    };
}
std::string questionOf(int error) {
    const char* message = error == 53 ? "File not found" : error == 54 ? "Bad file mode" : "Input past end of file";
    return "Error " + std::to_string(error) + ": " + message + ". Continue? (Y/N)";
}

// What start-up and L do: the name checked, the signature and the map block read.
void readImageAsLDoes() {
    state.commandLine = "test";
    openRomFile();
}

// Runs `save` as another mapedit that read the same image before this one saves: a child
// process, whose editor state starts as a copy of this one's.
void saveInAnotherEditor(const std::function<void()>& save) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        save();
        _exit(reportedErrors().empty() ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other editor's save did not land";
}

// --- Every block the editor writes ---------------------------------------------------------------

// One block (for the chest and warp tables, three written together) with how the editor reads
// it after L's read of the image, an edit of one byte of it in memory, and its save. The music
// byte is read when its editor opens and written on its Enter; its edit is the Down key. Another
// editor's save changes a byte other than this editor's edit (the music byte has but one).
struct Block {
    const char* name;
    std::function<void()> read;
    std::function<void()> edit;  // relative to what was read
    std::vector<std::string> keys;
    std::function<void()> save;
    std::function<std::size_t(int version)> end;  // one past its last byte in the file
    std::function<void(Bytes& file, int version)> edited;  // the edit's byte, as the save writes it
    std::function<void()> otherEdit;
    std::function<void(Bytes& file, int version)> otherEdited;
};

std::uint8_t flipped(std::uint8_t byte, int bits) { return static_cast<std::uint8_t>(byte ^ bits); }

const std::vector<Block>& blocks() {
    static const std::vector<Block> list = {
        {"map block", [] {},
         [] { state.mapBlock.set(100, flipped(state.mapBlock.bytes()[100], 0xFF)); },
         {}, [] { saveMapBlock(); },
         [](int v) { return ti::layout(v).mapBlock + ti::kMapBlockSize; },
         [](Bytes& file, int v) { file[ti::layout(v).mapBlock + 100] ^= 0xFF; },
         [] {
             state.mapBlock.set(0, flipped(state.mapBlock.bytes()[0], 0x0F));
             saveMapBlock();
         },
         [](Bytes& file, int v) { file[ti::layout(v).mapBlock] ^= 0x0F; }},
        {"chest and warp tables", [] { loadSpecialTables(); },
         [] { state.chestTable(0, 3) ^= 0xFF; },
         {}, [] { saveSpecialTables(); },
         [](int v) {
             const ti::Layout& at = ti::layout(v);
             return std::max({at.chests + 4 * ti::kChestCount, at.downEnds + 3 * ti::kWarpCount, at.upEnds + 3 * ti::kWarpCount});
         },
         [](Bytes& file, int v) { file[ti::layout(v).chests + 3] ^= 0xFF; },
         [] {
             state.warpTable(DownEnd, 10, 1) ^= 0x01;
             saveSpecialTables();
         },
         [](Bytes& file, int v) { file[ti::layout(v).downEnds + 3 * 10 + 1] ^= 0x01; }},
        {"music byte", [] {}, [] {},
         {kKeyDown, kEnter}, [] { editMapMusic(); },
         [](int v) { return ti::layout(v).music + kMusicMap + 1; },
         [](Bytes& file, int v) { ++file[ti::layout(v).music + kMusicMap]; },
         [] { editMapMusic(); },
         [](Bytes& file, int v) { ++file[ti::layout(v).music + kMusicMap]; }},
        {"overworld block", [] { readOverworldBlock(); },
         [] { state.overworldData.set(1000, flipped(state.overworldData.bytes()[1000], 0xFF)); },
         {}, [] { writeOverworldBlock(); },
         [](int v) { return ti::layout(v).overworld + ti::kOverworldBlockSize; },
         [](Bytes& file, int v) { file[ti::layout(v).overworld + 1000] ^= 0xFF; },
         [] {
             state.overworldData.set(0, flipped(state.overworldData.bytes()[0], 0x0F));
             writeOverworldBlock();
         },
         [](Bytes& file, int v) { file[ti::layout(v).overworld] ^= 0x0F; }},
    };
    return list;
}

// A change made on disk between the editor's read of a block and its save: it gives what the
// file then holds (nothing: no file), the error the save reports and its detail line.
struct Change {
    const char* what;
    std::function<std::optional<Bytes>(const WorkingFolder&, const Block&, int version)> make;
    int error;
    std::function<std::string(int version)> detail;
    bool readable;  // the image can be read again as it is
};

std::string changedOnDisk(int) { return "The image TEST.NES has changed on disk since it was read: nothing was saved."; }

const std::vector<Change>& changes() {
    static const std::vector<Change> list = {
        {"the other release's image put in its place",
         [](const WorkingFolder& folder, const Block&, int v) -> std::optional<Bytes> {
             const Bytes other = ti::buildImage(1 - v);
             put(folder, other);
             return other;
         },
         54, [](int v) { return std::string("The image TEST.NES is no longer a ") + kReleaseNames[v] + " image: nothing was saved."; },
         true},
        {"the block's last byte changed by another program",
         [](const WorkingFolder& folder, const Block& b, int v) -> std::optional<Bytes> {
             Bytes file = ti::buildImage(v);
             file[b.end(v) - 1] ^= 0x40;
             put(folder, file);
             return file;
         },
         54, changedOnDisk, true},
        {"cut short one byte before the block's end",
         [](const WorkingFolder& folder, const Block& b, int v) -> std::optional<Bytes> {
             Bytes file = ti::buildImage(v);
             file.resize(b.end(v) - 1);
             put(folder, file);
             return file;
         },
         54, changedOnDisk, false},
        {"deleted, to be put back as it was",
         [](const WorkingFolder& folder, const Block&, int) -> std::optional<Bytes> {
             fs::remove(folder / kTestImageName);
             return std::nullopt;
         },
         53, [](int) { return std::string("The image TEST.NES is gone: nothing was saved."); }, true},
        {"another editor's save",
         [](const WorkingFolder&, const Block& b, int v) -> std::optional<Bytes> {
             saveInAnotherEditor(b.otherEdit);
             Bytes file = ti::buildImage(v);
             b.otherEdited(file, v);
             return file;
         },
         54, changedOnDisk, true},
    };
    return list;
}

TEST(ImageChanges, ASaveIntoAnImageChangedSinceItWasReadWritesNothingUntilTheImageIsReadAgain) {
    for (int version : {ti::kDragonWarrior, ti::kDragonQuest}) {
        for (const Block& b : blocks()) {
            for (const Change& c : changes()) {
                SCOPED_TRACE(std::string(kReleaseNames[version]) + ", " + b.name + ", " + c.what);
                WorkingFolder folder;
                HeadlessBackend& headless = testsupport::startOnTestImage(folder, version);
                const Bytes original = ti::buildImage(version);
                state.currentMap = kMusicMap;
                clearScreen();
                loadMap(kMusicMap);
                readImageAsLDoes();
                b.read();

                // The music editor reads its byte as it opens: the change comes at its first key.
                std::optional<Bytes> changed;
                const auto change = [&] {
                    changed = c.make(folder, b, version);
                    expectOnDisk(folder, changed);
                };
                if (b.keys.empty()) change(); else headless.check(change);
                b.edit();
                for (const std::string& key : b.keys) headless.key(key);
                Report report;
                headless.check(captureReport(report)).key("Y");
                b.save();
                EXPECT_TRUE(headless.scriptDone());
                EXPECT_EQ(reportedErrors(), std::vector<int>{c.error});
                EXPECT_EQ(report.detail, c.detail(version));
                EXPECT_EQ(report.question, questionOf(c.error));
                expectOnDisk(folder, changed);

                if (!changed) {
                    // Put back as it was, the image takes the edit still held.
                    clearRuntimeErrorLog();
                    put(folder, original);
                    for (const std::string& key : b.keys) headless.key(key);
                    b.save();
                    EXPECT_TRUE(headless.scriptDone());
                    EXPECT_TRUE(reportedErrors().empty());
                    Bytes expected = original;
                    b.edited(expected, version);
                    expectOnDisk(folder, expected);
                }

                // Read again, as L does, the image as it now is takes the edit, and a second
                // edit after it: what was written is what the editor now knows is there.
                if (!c.readable) continue;
                clearRuntimeErrorLog();
                Bytes expected = onDisk(folder).value_or(Bytes{});
                readImageAsLDoes();
                b.read();
                for (const char* save : {"read again, first save", "read again, second save"}) {
                    SCOPED_TRACE(save);
                    b.edit();
                    for (const std::string& key : b.keys) headless.key(key);
                    b.save();
                    EXPECT_TRUE(headless.scriptDone());
                    EXPECT_TRUE(reportedErrors().empty());
                    b.edited(expected, state.romVersion);
                    expectOnDisk(folder, expected);
                }
            }
        }
    }
}

// --- Every read of a block ----------------------------------------------------------------------

// What the editor holds of the image, to see that a failed read leaves it as it was.
struct Held {
    Bytes mapBlock, overworld;
    std::vector<int> tables;
};
Held held() {
    Held h{{state.mapBlock.bytes().begin(), state.mapBlock.bytes().end()},
           {state.overworldData.bytes().begin(), state.overworldData.bytes().end()},
           {}};
    for (int i = 0; i <= 30; ++i)
        for (int f = 0; f <= 3; ++f) h.tables.push_back(state.chestTable(i, f));
    for (int end = DownEnd; end <= UpEnd; ++end)
        for (int k = 0; k <= 50; ++k)
            for (int f = 0; f <= 2; ++f) h.tables.push_back(state.warpTable(end, k, f));
    return h;
}
void expectHeld(const Held& before) {
    const Held now = held();
    EXPECT_EQ(differences(now.mapBlock, before.mapBlock), "") << "in the map block";
    EXPECT_EQ(differences(now.overworld, before.overworld), "") << "in the overworld block";
    EXPECT_TRUE(now.tables == before.tables) << "the chest and warp tables changed";
}
// Every held byte made unlike the image's, so that any byte taken from the file shows.
void holdOtherBytes() {
    for (std::uint8_t& b : state.mapBlock.bytes()) b = flipped(b, 0xFF);
    for (std::size_t i = 0; i < ti::kOverworldBlockSize; ++i) state.overworldData.bytes()[i] = static_cast<std::uint8_t>(0xA5 ^ i);
    for (int i = 0; i <= 30; ++i)
        for (int f = 0; f <= 3; ++f) state.chestTable(i, f) ^= 0x55;
    for (int end = DownEnd; end <= UpEnd; ++end)
        for (int k = 0; k <= 50; ++k)
            for (int f = 0; f <= 2; ++f) state.warpTable(end, k, f) ^= 0x55;
}

// One case of a failed read as the script after its report sees it.
struct FailedRead {
    HeadlessBackend& headless;
    const WorkingFolder& folder;
    std::optional<Bytes> changed;  // what the file holds; nothing: no file
    Held before;
    bool opened = false;  // set by a step that only an editor that opened reaches
};

// One read of the editor, the script that follows its report, and what must hold after it.
struct Read {
    const char* name;
    std::function<std::size_t(int version)> end;  // one past the last byte it reads
    bool onlyCutShort;
    std::function<void(FailedRead&)> afterReport;
    std::function<void()> read;
    std::function<void()> expectAfter;
};

std::size_t overworldEnd(int v) { return ti::layout(v).overworld + ti::kOverworldBlockSize; }
void nothingAfter(FailedRead&) {}

const std::vector<Read>& reads() {
    static const std::vector<Read> list = {
        // A missing or empty name is asked about (the name checks' own tests), and an image of
        // either release is taken as it is: only a cut one fails here.
        {"start-up's and L's read of the map block",
         [](int v) { return ti::layout(v).mapBlock + ti::kMapBlockSize; }, true,
         [](FailedRead& run) {
             run.headless.check([&run] {
                 EXPECT_NE(screenDump().find("File Name:________.NES"), std::string::npos) << "the name was not asked again";
                 expectHeld(run.before);
                 expectOnDisk(run.folder, run.changed);
                 put(run.folder, ti::buildImage(state.romVersion));
             });
             run.headless.type("TEST").key(kEnter);
         },
         readImageAsLDoes, [] {}},
        {"the tables' read",
         [](int v) {
             const ti::Layout& at = ti::layout(v);
             return std::max({at.chests + 4 * ti::kChestCount, at.downEnds + 3 * ti::kWarpCount, at.upEnds + 3 * ti::kWarpCount});
         },
         false, nothingAfter, [] { loadSpecialTables(); }, [] {}},
        {"the music editor's read", [](int v) { return ti::layout(v).music + kMusicMap + 1; }, false,
         [](FailedRead& run) { run.headless.check([&run] { run.opened = true; }).key(kEsc); },
         [] { editMapMusic(); }, [] {}},
        {"showing map 1", overworldEnd, false, nothingAfter,
         [] {
             state.currentMap = 1;
             clearScreen();
             loadMap(1);
         },
         [] {
             EXPECT_EQ(state.currentMap, kMusicMap);
             EXPECT_EQ(trimmedRow(1, 62), "Throne Room") << "the throne room is not shown in its place";
         }},
        {"the run editor's read (O)", overworldEnd, false,
         [](FailedRead& run) { run.headless.check([&run] { run.opened = true; }).key(kEsc).key("N"); },
         [] { editOverworldRuns(); }, [] {}},
    };
    return list;
}

struct Failure {
    const char* what;
    std::function<std::optional<Bytes>(const WorkingFolder&, const Read&, int version)> make;
    int error;
    std::function<std::string(int version)> detail;
};

const std::vector<Failure>& failures() {
    static const std::vector<Failure> list = {
        {"deleted",
         [](const WorkingFolder& folder, const Read&, int) -> std::optional<Bytes> {
             fs::remove(folder / kTestImageName);
             return std::nullopt;
         },
         53, [](int) { return std::string("The image TEST.NES is gone: nothing was read."); }},
        {"emptied",
         [](const WorkingFolder& folder, const Read&, int) -> std::optional<Bytes> {
             put(folder, {});
             return Bytes{};
         },
         53, [](int) { return std::string("The image TEST.NES is gone: nothing was read."); }},
        {"the other release's image",
         [](const WorkingFolder& folder, const Read&, int v) -> std::optional<Bytes> {
             const Bytes other = ti::buildImage(1 - v);
             put(folder, other);
             return other;
         },
         54, [](int v) { return std::string("The image TEST.NES is no longer a ") + kReleaseNames[v] + " image: nothing was read."; }},
        {"cut short one byte before the block's end",
         [](const WorkingFolder& folder, const Read& r, int v) -> std::optional<Bytes> {
             Bytes file = ti::buildImage(v);
             file.resize(r.end(v) - 1);
             put(folder, file);
             return file;
         },
         62, [](int) { return std::string("The image TEST.NES is cut short: nothing was read."); }},
    };
    return list;
}

TEST(ImageChanges, AReadOfAnImageGoneCutShortOrReplacedTakesNothingAndOpensNoEditor) {
    for (int version : {ti::kDragonWarrior, ti::kDragonQuest}) {
        for (const Read& r : reads()) {
            for (const Failure& f : failures()) {
                if (r.onlyCutShort && f.error != 62) continue;
                SCOPED_TRACE(std::string(kReleaseNames[version]) + ", " + r.name + ", " + f.what);
                WorkingFolder folder;
                HeadlessBackend& headless = testsupport::startOnTestImage(folder, version);
                state.currentMap = kMusicMap;
                clearScreen();
                loadMap(kMusicMap);
                holdOtherBytes();
                FailedRead run{headless, folder, f.make(folder, r, version), held()};

                Report report;
                headless.check(captureReport(report)).key("Y");
                r.afterReport(run);
                r.read();
                EXPECT_EQ(reportedErrors(), std::vector<int>{f.error});
                EXPECT_EQ(report.detail, f.detail(version));
                EXPECT_EQ(report.question, questionOf(f.error));
                EXPECT_FALSE(run.opened) << "the editor opened";
                r.expectAfter();
                if (r.onlyCutShort) {
                    // Seen at the name asked again; then the whole image was put back and read.
                    EXPECT_TRUE(headless.scriptDone());
                    continue;
                }
                expectHeld(run.before);
                expectOnDisk(folder, run.changed);
            }
        }
    }
}

}  // namespace
}  // namespace mapedit
