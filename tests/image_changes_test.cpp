// The image changed on disk under the editor: every save of a block written back only into the
// bytes it was read from, every read taken whole or not at all; a save or a read the system
// fails (made to fail through the file service, or by a file-size limit) is one report and
// leaves the image and what the editor holds as they were; two editors on one image take
// turns. Whole-file compares on synthetic images of both releases.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "overworld/run_code.h"
#include "overworld/run_editor.h"
#include "platform/backend.h"
#include "platform/file_faults.h"
#include "platform/headless/headless.h"
#include "platform/inspect.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "shell/map_editor.h"
#include "shell/maps.h"
#include "shell/rom.h"
#include "shell/state.h"
#include "specials/music_editor.h"
#include "specials/tables.h"
#include "tests/support/editor_reset.h"
#include "tests/support/screen_reading.h"
#include "tests/support/temp_folder.h"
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
using testsupport::TempFolder;
using testsupport::trimEnd;
using testsupport::trimmedRow;
using testsupport::WorkingFolder;

const std::string kEnter = "\r";
const std::string kEsc = "\x1b";
const char* const kReleaseNames[] = {"Dragon Warrior", "Dragon Quest"};
// The map whose music byte is edited; the throne room, shown at start.
constexpr int kMusicMap = 5;

void put(const WorkingFolder& folder, const Bytes& bytes) { ASSERT_TRUE(ti::writeFile(folder / kTestImageName, bytes)); }

// What the file under the image's name holds; nothing when there is none.
std::optional<Bytes> onDisk(const WorkingFolder& folder, const char* name = kTestImageName) {
    if (!folder.exists(name)) return std::nullopt;
    return ti::readFile(folder / name);
}

void expectOnDisk(const WorkingFolder& folder, const std::optional<Bytes>& want, const char* name = kTestImageName) {
    const std::optional<Bytes> got = onDisk(folder, name);
    if (!want) {
        EXPECT_FALSE(got) << "a file was made under the image's name";
    } else if (!got) {
        ADD_FAILURE() << "the image is gone";
    } else {
        EXPECT_EQ(differences(*got, *want), "");
    }
}

// `text` without its blanks: a report longer than a row goes on over the next rows, wherever
// it breaks them, so its words are looked for with the blanks taken out of both.
std::string withoutBlanks(std::string text) {
    std::erase(text, ' ');
    return text;
}
// Every row of the screen above the question, as one text without blanks.
std::string shownAboveQuestion() {
    std::string rows;
    for (int row = 1; row < screenRows(); ++row) rows += screenRowText(row);
    return withoutBlanks(rows);
}
bool shows(const std::string& shown, const std::string& words) { return shown.find(withoutBlanks(words)) != std::string::npos; }

// An error report: the line that says what failed, the question, and all the screen showed
// above the question (see shownAboveQuestion).
struct Report {
    std::string detail, question, shown;
};
std::function<void()> captureReport(Report& report) {
    return [&report] {
        report.detail = trimEnd(screenRowText(29));
        report.question = trimEnd(screenRowText(30));
        report.shown = shownAboveQuestion();
    };
}
std::string questionOf(int error) {
    const char* message = error == 53   ? "File not found"
                          : error == 54 ? "Bad file mode"
                          : error == 61 ? "Disk full"
                          : error == 70 ? "Permission denied"
                                        : "Input past end of file";
    return "Error " + std::to_string(error) + ": " + message + ". Continue? (Y/N)";
}

// What start-up and L do: the name checked, the signature and the map block read.
void readImageAsLDoes() {
    state.commandLine = "test";
    openRomFile();
}

// The image found on disk under a name that differs in case from the one the editor was
// given ("TEST.NES" from the command line), so that a report shows which of the two it names.
constexpr const char* kNameOnDisk = "test.nes";
void renameImageOnDisk(const WorkingFolder& folder) { fs::rename(folder / kTestImageName, folder / kNameOnDisk); }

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

// A file-size limit, as a full quota sets one: no byte at or past `bytes` can be written (the
// system cuts a write short at it, or refuses it with EFBIG). Back to what it was when the
// guard goes, or on restoreFileSizeLimit.
std::optional<rlimit> fileSizeLimitBefore;
void lowerFileSizeLimit(std::size_t bytes) {
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    if (!fileSizeLimitBefore) fileSizeLimitBefore = limit;
    limit.rlim_cur = bytes;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
}
void restoreFileSizeLimit() {
    if (!fileSizeLimitBefore) return;
    EXPECT_EQ(setrlimit(RLIMIT_FSIZE, &*fileSizeLimitBefore), 0);
    fileSizeLimitBefore.reset();
}
struct FileSizeLimitRestored {
    ~FileSizeLimitRestored() { restoreFileSizeLimit(); }
};

// A stand-in for the emulator on PATH while it lives, for N: it starts and ends at once.
class StandInEmulator {
public:
    StandInEmulator() : savedPath_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        bin_.write("NESticle", "#!/bin/sh\nexit 0\n");
        fs::permissions(bin_ / "NESticle", fs::perms::owner_all);
        setenv("PATH", (bin_.path() + ":" + savedPath_).c_str(), 1);
    }
    ~StandInEmulator() { setenv("PATH", savedPath_.c_str(), 1); }
    StandInEmulator(const StandInEmulator&) = delete;
    StandInEmulator& operator=(const StandInEmulator&) = delete;

private:
    TempFolder bin_;
    std::string savedPath_;
};

// --- Every block the editor writes ---------------------------------------------------------------

// A stretch of the file a block covers: 0-based offset and length.
struct Part {
    std::size_t offset, size;
};

// One block (for the chest and warp tables, three written together) with how the editor reads
// it after L's read of the image, an edit of it in memory, and its save. The music byte is read
// when its editor opens and written on its Enter; its edit is the Down key. N saves the map
// block and then runs the emulator; its edit is keys that paint a tile of the map shown. Another
// editor's save changes a byte other than this editor's edit (the music byte has but one).
struct Block {
    const char* name;
    std::function<void()> read;
    std::function<void()> edit;  // relative to what was read (N's lies in its keys)
    std::vector<std::string> keys;       // that make the save
    std::vector<std::string> keysAfter;  // after the report: leave the editor
    std::function<void()> save;
    std::function<std::vector<Part>(int version)> parts;
    std::function<void(Bytes& file, int version)> edited;  // the edit's byte, as the save writes it
    std::function<void()> otherEdit;
    std::function<void(Bytes& file, int version)> otherEdited;
    bool readsFilesAfterSave = false;  // after its save: the emulator, then the tile pictures read again
};

std::size_t endOf(const Block& b, int version) {
    std::size_t end = 0;
    for (const Part& p : b.parts(version)) end = std::max(end, p.offset + p.size);
    return end;
}

// A script step for where no error report is expected: one that comes anyway is answered Y
// (the test fails on the errors reported), so that it does not take the keys scripted after
// it for the editor; they come a moment later, once it has gone.
void answerAnUnexpectedReport(HeadlessBackend& headless) {
    headless.check([] {
        const std::string bottom = screenRowText(screenRows());
        if (bottom.starts_with("Error ") && bottom.find("Continue? (Y/N)") != std::string::npos) pushKey("Y");
    });
    headless.idle(0.01);
}

// Scripts the keys of b's save; `atReport`, when given, runs at the report the save gives,
// which is then answered Y.
void scriptSave(HeadlessBackend& headless, const Block& b, const std::function<void()>& atReport = {}) {
    for (const std::string& key : b.keys) headless.key(key);
    if (atReport) headless.check(atReport).key("Y");
    if (!b.keysAfter.empty()) answerAnUnexpectedReport(headless);
    for (const std::string& key : b.keysAfter) headless.key(key);
}

// Runs `step` just before the save: for a save made by keys, at the editor's first key, when
// it has opened (the music editor has read its byte by then).
void beforeTheSave(HeadlessBackend& headless, const Block& b, const std::function<void()>& step) {
    if (b.keys.empty()) {
        step();
    } else {
        headless.check(step);
    }
}

std::uint8_t flipped(std::uint8_t byte, int bits) { return static_cast<std::uint8_t>(byte ^ bits); }

std::vector<Part> mapBlockParts(int v) { return {{ti::layout(v).mapBlock, ti::kMapBlockSize}}; }
void otherMapBlockEdit() {
    state.mapBlock.set(0, flipped(state.mapBlock.bytes()[0], 0x0F));
    saveMapBlock();
}
void otherMapBlockEdited(Bytes& file, int v) { file[ti::layout(v).mapBlock] ^= 0x0F; }

// The map editor starts with tile 0 to paint; + steps it on.
int paintedTile() { return (ti::mapTiles(kMusicMap)[0] + 1) % 16; }
std::vector<std::string> keysPaintingCell00() {
    std::vector<std::string> keys(static_cast<std::size_t>(paintedTile()), "+");
    keys.insert(keys.end(), {" ", "N"});
    return keys;
}

const std::vector<Block>& blocks() {
    static const std::vector<Block> list = {
        {"map block", [] {},
         [] { state.mapBlock.set(100, flipped(state.mapBlock.bytes()[100], 0xFF)); },
         {}, {}, [] { saveMapBlock(); }, mapBlockParts,
         [](Bytes& file, int v) { file[ti::layout(v).mapBlock + 100] ^= 0xFF; },
         otherMapBlockEdit, otherMapBlockEdited},
        {"chest and warp tables", [] { loadSpecialTables(); },
         [] { state.chestTable(0, 3) ^= 0xFF; },
         {}, {}, [] { saveSpecialTables(); },
         [](int v) -> std::vector<Part> {
             const ti::Layout& at = ti::layout(v);
             return {{at.chests, 4 * ti::kChestCount}, {at.downEnds, 3 * ti::kWarpCount}, {at.upEnds, 3 * ti::kWarpCount}};
         },
         [](Bytes& file, int v) { file[ti::layout(v).chests + 3] ^= 0xFF; },
         [] {
             state.warpTable(DownEnd, 10, 1) ^= 0x01;
             saveSpecialTables();
         },
         [](Bytes& file, int v) { file[ti::layout(v).downEnds + 3 * 10 + 1] ^= 0x01; }},
        {"music byte", [] {}, [] {},
         {kKeyDown, kEnter}, {}, [] { editMapMusic(); },
         [](int v) -> std::vector<Part> { return {{ti::layout(v).music + kMusicMap, 1}}; },
         [](Bytes& file, int v) { ++file[ti::layout(v).music + kMusicMap]; },
         [] { editMapMusic(); },
         [](Bytes& file, int v) { ++file[ti::layout(v).music + kMusicMap]; }},
        {"overworld block", [] { readOverworldBlock(); },
         [] { state.overworldData.set(1000, flipped(state.overworldData.bytes()[1000], 0xFF)); },
         {}, {}, [] { writeOverworldBlock(); },
         [](int v) -> std::vector<Part> { return {{ti::layout(v).overworld, ti::kOverworldBlockSize}}; },
         [](Bytes& file, int v) { file[ti::layout(v).overworld + 1000] ^= 0xFF; },
         [] {
             state.overworldData.set(0, flipped(state.overworldData.bytes()[0], 0x0F));
             writeOverworldBlock();
         },
         [](Bytes& file, int v) { file[ti::layout(v).overworld] ^= 0x0F; }},
        // The map editor packs the map shown into the block before N's save: the edit paints
        // cell (0, 0), the high half of the map's first byte, with a tile it does not hold.
        {"map block by N", [] {}, [] {}, keysPaintingCell00(), {kEsc}, [] { mapEditorLoop(); }, mapBlockParts,
         [](Bytes& file, int v) {
             std::uint8_t& cell = file[ti::layout(v).mapBlock + static_cast<std::size_t>(ti::mapPlace(kMusicMap).blockIndex)];
             cell = static_cast<std::uint8_t>(paintedTile() << 4 | (cell & 0x0F));
         },
         otherMapBlockEdit, otherMapBlockEdited, true},
    };
    return list;
}

// A change made on disk between the editor's read of a block and its save: it gives what the
// file then holds (nothing: no file), the error the save reports (0: none, the save lands)
// and its detail line.
struct Change {
    const char* what;
    std::function<std::optional<Bytes>(const WorkingFolder&, const Block&, int version)> make;
    int error;
    std::function<std::string(int version)> detail;
    bool readable;  // the image can be read again as it is
    // Undoes the change, after which the edit still held is saved without reading the image
    // again; none where only a new read lets the edit be saved.
    std::function<void(const WorkingFolder&, int version)> undo;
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
         true, nullptr},
        {"the block's last byte changed by another program",
         [](const WorkingFolder& folder, const Block& b, int v) -> std::optional<Bytes> {
             Bytes file = ti::buildImage(v);
             file[endOf(b, v) - 1] ^= 0x40;
             put(folder, file);
             return file;
         },
         54, changedOnDisk, true, nullptr},
        {"cut short one byte before the block's end",
         [](const WorkingFolder& folder, const Block& b, int v) -> std::optional<Bytes> {
             Bytes file = ti::buildImage(v);
             file.resize(endOf(b, v) - 1);
             put(folder, file);
             return file;
         },
         54, changedOnDisk, false, nullptr},
        // The other side of the row above: the whole block is still there. (The overworld
        // block of a Dragon Quest image lies before the map block, which L would find cut.)
        {"cut right after the block's last byte",
         [](const WorkingFolder& folder, const Block& b, int v) -> std::optional<Bytes> {
             Bytes file = ti::buildImage(v);
             file.resize(endOf(b, v));
             put(folder, file);
             return file;
         },
         0, nullptr, false, nullptr},
        {"deleted, to be put back as it was",
         [](const WorkingFolder& folder, const Block&, int) -> std::optional<Bytes> {
             fs::remove(folder / kTestImageName);
             return std::nullopt;
         },
         53, [](int) { return std::string("The image TEST.NES is gone: nothing was saved."); }, true,
         [](const WorkingFolder& folder, int v) { put(folder, ti::buildImage(v)); }},
        {"another editor's save",
         [](const WorkingFolder&, const Block& b, int v) -> std::optional<Bytes> {
             saveInAnotherEditor(b.otherEdit);
             Bytes file = ti::buildImage(v);
             b.otherEdited(file, v);
             return file;
         },
         54, changedOnDisk, true, nullptr},
        // Nothing changes on disk, but the save's write fails: the editor must still know the
        // image to hold what it held, so that the save lands once writes go through again.
        {"a file-size limit at the block's last byte, raised again",
         [](const WorkingFolder&, const Block& b, int v) -> std::optional<Bytes> {
             lowerFileSizeLimit(endOf(b, v) - 1);
             return ti::buildImage(v);
         },
         61, [](int) { return std::string("Could not write the image TEST.NES: File too large. Nothing was saved."); }, true,
         [](const WorkingFolder&, int) { restoreFileSizeLimit(); }},
        // A read of the save's check meets the end of the file, as when a program that takes no
        // lock cuts it between the length and the read: its zeros are no bytes of the image.
        // Nothing changed on disk; the next save's reads are whole.
        {"the check's signature read cut short meanwhile",
         [](const WorkingFolder&, const Block&, int v) -> std::optional<Bytes> {
             cutSystemCallShort(SystemCall::Read, 1, 0);
             return ti::buildImage(v);
         },
         54, [](int v) { return std::string("The image TEST.NES is no longer a ") + kReleaseNames[v] + " image: nothing was saved."; },
         true, [](const WorkingFolder&, int) {}},
        {"the compare read of the last part cut short meanwhile",
         [](const WorkingFolder&, const Block& b, int v) -> std::optional<Bytes> {
             cutSystemCallShort(SystemCall::Read, 1 + static_cast<int>(b.parts(v).size()), 0);
             return ti::buildImage(v);
         },
         54, changedOnDisk, true, [](const WorkingFolder&, int) {}},
    };
    return list;
}

TEST(ImageChanges, ASaveIntoAnImageChangedSinceItWasReadWritesNothingUntilTheImageIsReadAgain) {
    const StandInEmulator emulator;
    for (int version : {ti::kDragonWarrior, ti::kDragonQuest}) {
        for (const Block& b : blocks()) {
            for (const Change& c : changes()) {
                SCOPED_TRACE(std::string(kReleaseNames[version]) + ", " + b.name + ", " + c.what);
                const FileSizeLimitRestored limitRestored;
                WorkingFolder folder;
                HeadlessBackend& headless = testsupport::startOnTestImage(folder, version);
                state.currentMap = kMusicMap;
                clearScreen();
                loadMap(kMusicMap);
                readImageAsLDoes();
                b.read();

                // The music editor reads its byte as it opens: the change comes at its first key.
                std::optional<Bytes> changed;
                beforeTheSave(headless, b, [&] {
                    changed = c.make(folder, b, version);
                    expectOnDisk(folder, changed);
                });
                b.edit();
                Report report;
                scriptSave(headless, b, c.error != 0 ? captureReport(report) : std::function<void()>{});
                b.save();
                restoreFileSizeLimit();
                EXPECT_TRUE(headless.scriptDone());
                if (c.error == 0) {
                    EXPECT_TRUE(reportedErrors().empty());
                    Bytes expected = changed.value();
                    b.edited(expected, version);
                    expectOnDisk(folder, expected);
                    continue;
                }
                EXPECT_EQ(reportedErrors(), std::vector<int>{c.error});
                EXPECT_EQ(report.detail, c.detail(version));
                EXPECT_EQ(report.question, questionOf(c.error));
                expectOnDisk(folder, changed);

                if (c.undo) {
                    // Undone, the image takes the edit still held.
                    clearRuntimeErrorLog();
                    c.undo(folder, version);
                    Bytes expected = onDisk(folder).value_or(Bytes{});
                    scriptSave(headless, b);
                    b.save();
                    EXPECT_TRUE(headless.scriptDone());
                    EXPECT_TRUE(reportedErrors().empty());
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
                    scriptSave(headless, b);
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

// --- A save the system fails ----------------------------------------------------------------------

// What a report of a save the system failed must show: the image's name as found on disk and
// the system's reason, and nothing of a change on disk that did not happen.
void expectReportOfAFailedSave(const Report& report, const std::string& reason) {
    EXPECT_EQ(reportedErrors().size(), 1u) << "not one report";
    EXPECT_TRUE(shows(report.shown, kNameOnDisk)) << "the report does not name " << kNameOnDisk << ": " << report.shown;
    EXPECT_TRUE(shows(report.shown, reason)) << "the report does not give the reason " << reason << ": " << report.shown;
    for (const char* wrong : {"has changed on disk", "is gone", "is no longer", "cut short"})
        EXPECT_FALSE(shows(report.shown, wrong)) << report.shown;
}

// Another program's try, through an opening of its own, at a read lock of the image found on
// disk under the other case of its name: while a save holds the image, it must fail.
void expectAnotherProgramLockedOut() {
    const int descriptor = ::open(kNameOnDisk, O_RDONLY | O_CLOEXEC);
    ASSERT_GE(descriptor, 0) << std::strerror(errno);
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    const int result = ::fcntl(descriptor, F_OFD_SETLK, &range);
    const int error = errno;
    ::close(descriptor);
    EXPECT_EQ(result, -1) << "another program could lock the image";
    if (result == -1) {
        EXPECT_TRUE(error == EAGAIN || error == EACCES) << std::strerror(error);
    }
}

// One way a write of a save fails: armed just before the save, and the system's reason.
struct WriteFault {
    std::string what;
    std::function<void()> arm;
    std::string reason;
};

// Each of the save's writes failing in turn (each part of the block takes at least one), the
// image's fsync and its close failing (a network file system or a quota may tell a lost write
// only there), and a file-size limit at the first byte and at the middle of each part.
std::vector<WriteFault> writeFaults(const Block& b, int version) {
    const std::vector<Part> parts = b.parts(version);
    std::vector<WriteFault> list;
    for (int k = 1; k <= static_cast<int>(parts.size()); ++k) {
        list.push_back({"write " + std::to_string(k) + " fails", [k] { failSystemCall(SystemCall::Write, k, EIO); }, std::strerror(EIO)});
        list.push_back({"write " + std::to_string(k) + " writes nothing", [k] { cutSystemCallShort(SystemCall::Write, k, 0); },
                        std::strerror(EIO)});
    }
    // The second number that keeps the save's lock past its closing cannot be had: the save
    // must not go on to write without it.
    list.push_back({"the opening's second number cannot be had", [] { failSystemCall(SystemCall::Duplicate, 1, EMFILE); },
                    std::strerror(EMFILE)});
    list.push_back({"the fsync fails", [] { failSystemCall(SystemCall::Sync, 1, EIO); }, std::strerror(EIO)});
    // What was written is put back before another program can have the image: it meets the
    // save's lock right after the failed closing, and at the write-back's next lock try and
    // write, however the write-back reaches the image.
    list.push_back({"the close fails, the lock held through the write-back",
                    [] {
                        failSystemCall(SystemCall::Close, 1, EDQUOT);
                        onSystemCall(SystemCall::Close, 1, [] {
                            expectAnotherProgramLockedOut();
                            onSystemCall(SystemCall::Lock, 1, [] { expectAnotherProgramLockedOut(); });
                            onSystemCall(SystemCall::Write, 1, [] { expectAnotherProgramLockedOut(); });
                        });
                    },
                    std::strerror(EDQUOT)});
    std::vector<std::size_t> limits;
    for (const Part& p : parts)
        for (std::size_t at : {p.offset, p.offset + p.size / 2})
            if (std::find(limits.begin(), limits.end(), at) == limits.end()) limits.push_back(at);
    for (std::size_t at : limits)
        list.push_back({"a file-size limit at offset " + std::to_string(at), [at] { lowerFileSizeLimit(at); }, std::strerror(EFBIG)});
    return list;
}

// The editor started on the image found on disk under another case of its name, the throne
// room shown, and the block read and edited, ready for its save.
HeadlessBackend& startEditingOnImageOnDisk(WorkingFolder& folder, int version, const Block& b) {
    HeadlessBackend& headless = testsupport::startOnTestImage(folder, version);
    renameImageOnDisk(folder);
    state.currentMap = kMusicMap;
    clearScreen();
    loadMap(kMusicMap);
    readImageAsLDoes();
    b.read();
    b.edit();
    return headless;
}

TEST(ImageChanges, ASaveWhoseWriteFailsLeavesTheImageAsItWasWithOneReportAndTheNextSaveLands) {
    const StandInEmulator emulator;
    for (int version : {ti::kDragonWarrior, ti::kDragonQuest}) {
        const Bytes original = ti::buildImage(version);
        for (const Block& b : blocks()) {
            for (const WriteFault& fault : writeFaults(b, version)) {
                SCOPED_TRACE(std::string(kReleaseNames[version]) + ", " + b.name + ", " + fault.what);
                const FileSizeLimitRestored limitRestored;
                WorkingFolder folder;
                HeadlessBackend& headless = startEditingOnImageOnDisk(folder, version, b);
                beforeTheSave(headless, b, fault.arm);
                Report report;
                scriptSave(headless, b, captureReport(report));
                b.save();
                restoreFileSizeLimit();
                clearSystemCallFailures();
                EXPECT_TRUE(headless.scriptDone()) << "no report";
                expectReportOfAFailedSave(report, fault.reason);
                const std::string said = std::string("Could not write the image ") + kNameOnDisk + ": " + fault.reason + ". Nothing was saved.";
                EXPECT_TRUE(shows(report.shown, said)) << report.shown;
                expectOnDisk(folder, original, kNameOnDisk);

                // The failure lifted, the edit still held (the music editor's is made again) lands,
                // written under the save's lock.
                clearRuntimeErrorLog();
                beforeTheSave(headless, b, [] { onSystemCall(SystemCall::Write, 1, [] { expectAnotherProgramLockedOut(); }); });
                scriptSave(headless, b);
                b.save();
                EXPECT_TRUE(headless.scriptDone());
                EXPECT_TRUE(reportedErrors().empty());
                Bytes expected = original;
                b.edited(expected, version);
                expectOnDisk(folder, expected, kNameOnDisk);
            }
        }
    }
}

// Where the bytes a save had already written cannot be written back either (every write from
// the failed one on fails, the write-back's own fsync or closing fails), the report must not
// say that nothing was saved.
TEST(ImageChanges, ASaveThatCannotWriteBackWhatItWroteSaysTheImageMayBePartlyWritten) {
    const Block& tables = blocks()[1];  // the one save of several writes
    for (int version : {ti::kDragonWarrior, ti::kDragonQuest}) {
        struct Case {
            std::string what;
            std::function<void()> arm;
        };
        std::vector<Case> cases;
        for (int k = 2; k <= static_cast<int>(tables.parts(version).size()); ++k)
            cases.push_back({"every write from write " + std::to_string(k) + " on fails", [k] {
                                 for (int n = k; n < k + 20; ++n) failSystemCall(SystemCall::Write, n, EIO);
                             }});
        cases.push_back({"the fsync fails, then the write-back's", [] {
                             failSystemCall(SystemCall::Sync, 1, EIO);
                             failSystemCall(SystemCall::Sync, 2, EIO);
                         }});
        cases.push_back({"the close fails, then the write-back's", [] {
                             failSystemCall(SystemCall::Close, 1, EIO);
                             failSystemCall(SystemCall::Close, 2, EIO);
                         }});
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kReleaseNames[version]) + ", " + c.what);
            WorkingFolder folder;
            HeadlessBackend& headless = testsupport::startOnTestImage(folder, version);
            renameImageOnDisk(folder);
            readImageAsLDoes();
            tables.read();
            tables.edit();
            state.warpTable(UpEnd, 50, 2) ^= 0x01;  // an edit in each of the three tables
            state.warpTable(DownEnd, 50, 2) ^= 0x01;
            c.arm();
            Report report;
            scriptSave(headless, tables, captureReport(report));
            tables.save();
            clearSystemCallFailures();
            EXPECT_TRUE(headless.scriptDone()) << "no report";
            expectReportOfAFailedSave(report, std::strerror(EIO));
            const std::string said = std::string("Could not write the image ") + kNameOnDisk + ": " + std::strerror(EIO) +
                                     ". The image may be partly written.";
            EXPECT_TRUE(shows(report.shown, said)) << report.shown;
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

// One case of a read as the script after it sees it.
struct FailedRead {
    HeadlessBackend& headless;
    const WorkingFolder& folder;
    std::optional<Bytes> changed;  // what the file holds; nothing: no file
    Held before;
    bool opened = false;  // set by a step that only an editor that opened reaches
    std::string songShown = {};  // the music editor's, as it opened
};

// What a read that worked took, told from our own builder's lists, not from the editor's.
void expectMapBlockTaken(const FailedRead&, int) {
    EXPECT_EQ(differences(Bytes(state.mapBlock.bytes().begin(), state.mapBlock.bytes().end()), ti::mapBlock()), "");
}
void expectOverworldTaken(int v) {
    const Bytes image = ti::buildImage(v);
    const auto start = image.begin() + static_cast<long>(ti::layout(v).overworld);
    EXPECT_EQ(differences(Bytes(state.overworldData.bytes().begin(), state.overworldData.bytes().end()),
                          Bytes(start, start + ti::kOverworldBlockSize)),
              "");
}
void expectTablesTaken(const FailedRead&, int) {
    std::vector<int> got, want;
    for (int i = 0; i < ti::kChestCount; ++i) {
        const ti::Chest& c = ti::chests()[static_cast<std::size_t>(i)];
        for (int f = 0; f <= 3; ++f) got.push_back(state.chestTable(i, f));
        want.insert(want.end(), {c.map, c.x, c.y, c.contents});
    }
    for (int k = 0; k < ti::kWarpCount; ++k) {
        const ti::WarpLink& link = ti::warps()[static_cast<std::size_t>(k)];
        for (int end = DownEnd; end <= UpEnd; ++end)
            for (int f = 0; f <= 2; ++f) got.push_back(state.warpTable(end, k, f));
        want.insert(want.end(), {link.down.map, link.down.x, link.down.y, link.up.map, link.up.x, link.up.y});
    }
    EXPECT_TRUE(got == want) << "the chest and warp tables are not the image's";
}

// One read of the editor: the files it opens and the reads it makes at the least (the
// image's signature and each block; the chosen image's signature before them, and the
// row-length file before the overworld), which of them reads the signature under the lock
// (the blocks' reads follow it), the script that follows its report, and what must hold after
// a report, or after a read that worked.
struct Read {
    const char* name;
    std::function<std::size_t(int version)> end;  // one past the last byte it reads
    bool onlyCutShort;
    std::vector<const char*> files;
    int reads;
    int checkRead;
    std::function<void(FailedRead&)> afterReport;
    std::function<void()> read;
    std::function<void()> expectAfter;
    std::function<void(const FailedRead&, int version)> expectTaken;
};

std::size_t overworldEnd(int v) { return ti::layout(v).overworld + ti::kOverworldBlockSize; }
void nothingAfter(FailedRead&) {}
// A row-length file that could not be read is refused with a message that waits for a key;
// any other key meets no one.
void keyForARefusal(FailedRead& run) { run.headless.key("Z"); }

const std::vector<Read>& reads() {
    static const std::vector<Read> list = {
        // A missing or empty name is asked about (the name checks' own tests), and an image of
        // either release is taken as it is: only a cut one fails here.
        {"start-up's and L's read of the map block",
         [](int v) { return ti::layout(v).mapBlock + ti::kMapBlockSize; }, true, {kTestImageName}, 3, 2,
         [](FailedRead& run) {
             run.headless.check([&run] {
                 if (screenDump().find("might not be Dragon Warrior/Quest.  Continue?") != std::string::npos) {
                     ADD_FAILURE() << "the signature's question came instead";
                     pushKey("Y");
                     return;
                 }
                 EXPECT_NE(screenDump().find("File Name:________.NES"), std::string::npos) << "the name was not asked again";
                 expectHeld(run.before);
                 expectOnDisk(run.folder, run.changed);
                 put(run.folder, ti::buildImage(state.romVersion));
             });
             run.headless.type("TEST").key(kEnter);
         },
         readImageAsLDoes, [] {}, expectMapBlockTaken},
        {"the tables' read",
         [](int v) {
             const ti::Layout& at = ti::layout(v);
             return std::max({at.chests + 4 * ti::kChestCount, at.downEnds + 3 * ti::kWarpCount, at.upEnds + 3 * ti::kWarpCount});
         },
         false, {kTestImageName}, 4, 1, nothingAfter, [] { loadSpecialTables(); }, [] {}, expectTablesTaken},
        {"the music editor's read", [](int v) { return ti::layout(v).music + kMusicMap + 1; }, false, {kTestImageName}, 2, 1,
         [](FailedRead& run) {
             run.headless.check([&run] {
                 run.opened = true;
                 run.songShown = trimmedRow(14, 62);
             });
             run.headless.key(kEsc);
         },
         [] { editMapMusic(); }, [] {},
         [](const FailedRead& run, int) {
             EXPECT_EQ(run.songShown, "Song " + std::to_string(ti::musicBytes()[kMusicMap]) + "/255");
         }},
        {"showing map 1", overworldEnd, false, {"offset.dw", kTestImageName}, 3, 2, keyForARefusal,
         [] {
             state.currentMap = 1;
             clearScreen();
             loadMap(1);
         },
         [] {
             EXPECT_EQ(state.currentMap, kMusicMap);
             EXPECT_EQ(trimmedRow(1, 62), "Throne Room") << "the throne room is not shown in its place";
         },
         [](const FailedRead&, int v) {
             EXPECT_EQ(state.currentMap, 1);
             expectOverworldTaken(v);
         }},
        {"the run editor's read (O)", overworldEnd, false, {"offset.dw", kTestImageName}, 3, 2,
         [](FailedRead& run) {
             keyForARefusal(run);
             run.headless.check([&run] { run.opened = true; }).key(kEsc).key("N");
         },
         [] { editOverworldRuns(); }, [] {},
         [](const FailedRead& run, int v) {
             EXPECT_TRUE(run.opened);
             expectOverworldTaken(v);
         }},
    };
    return list;
}

// A change of the file before a read: what the file then holds (nothing: no file), the error
// the read reports (0: none, the read takes the block) and its detail line.
struct Failure {
    const char* what;
    std::function<std::optional<Bytes>(const WorkingFolder&, const Read&, int version)> make;
    int error;
    std::function<std::string(int version)> detail;
    bool meanwhile = false;  // made by a read cut short after the length was taken: L meets it too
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
        // The other side of the row above.
        {"cut right after the block's last byte",
         [](const WorkingFolder& folder, const Read& r, int v) -> std::optional<Bytes> {
             Bytes file = ti::buildImage(v);
             file.resize(r.end(v));
             put(folder, file);
             return file;
         },
         0, nullptr},
        // A read that meets the end of the file, as when a program that takes no lock cuts it
        // between the length and the read: its zeros are no bytes of the image.
        {"the check's signature read cut short meanwhile",
         [](const WorkingFolder&, const Read& r, int v) -> std::optional<Bytes> {
             cutSystemCallShort(SystemCall::Read, r.checkRead, 0);
             return ti::buildImage(v);
         },
         54, [](int v) { return std::string("The image TEST.NES is no longer a ") + kReleaseNames[v] + " image: nothing was read."; },
         true},
        {"the last block's read cut short meanwhile",
         [](const WorkingFolder&, const Read& r, int v) -> std::optional<Bytes> {
             cutSystemCallShort(SystemCall::Read, r.reads, 0);
             return ti::buildImage(v);
         },
         62, [](int) { return std::string("The image TEST.NES is cut short: nothing was read."); }, true},
    };
    return list;
}

TEST(ImageChanges, AReadOfAnImageGoneCutShortOrReplacedTakesNothingAndOpensNoEditor) {
    for (int version : {ti::kDragonWarrior, ti::kDragonQuest}) {
        for (const Read& r : reads()) {
            for (const Failure& f : failures()) {
                if (r.onlyCutShort && !f.meanwhile && f.error != 62 && f.error != 0) continue;
                SCOPED_TRACE(std::string(kReleaseNames[version]) + ", " + r.name + ", " + f.what);
                WorkingFolder folder;
                HeadlessBackend& headless = testsupport::startOnTestImage(folder, version);
                state.currentMap = kMusicMap;
                clearScreen();
                loadMap(kMusicMap);
                holdOtherBytes();
                FailedRead run{headless, folder, f.make(folder, r, version), held()};

                if (f.error == 0) {
                    answerAnUnexpectedReport(headless);
                    r.afterReport(run);
                    r.read();
                    EXPECT_TRUE(reportedErrors().empty());
                    r.expectTaken(run, version);
                    continue;
                }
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

// --- Calls of the system that fail --------------------------------------------------------------

// No operation here makes this many calls of one kind: a failure armed past them is never met.
constexpr int kMostCalls = 16;

struct CallKind {
    SystemCall call;
    const char* name;
};
const CallKind kReadingCalls[] = {{SystemCall::Open, "open"}, {SystemCall::Stat, "stat"}, {SystemCall::Read, "read"}};

// Each open, stat and read of a save failing in turn, the compare read of its check among them,
// until the save makes no more calls of that kind and lands. The N key's save is the map
// block's; after it the emulator runs and the tile pictures are read again, where a call
// counted past the save's would fall.
TEST(ImageChanges, ASaveWhoseOpenStatOrReadFailsIsOneReportNamingTheImageAndWritesNothing) {
    for (int version : {ti::kDragonWarrior, ti::kDragonQuest}) {
        const Bytes original = ti::buildImage(version);
        for (const Block& b : blocks()) {
            if (b.readsFilesAfterSave) continue;
            // The signature and each part are read before anything is written.
            const int leastReads = 1 + static_cast<int>(b.parts(version).size());
            for (const CallKind& kind : kReadingCalls) {
                for (int n = 1;; ++n) {
                    SCOPED_TRACE(std::string(kReleaseNames[version]) + ", " + b.name + ", " + kind.name + " " + std::to_string(n) + " fails");
                    if (n > kMostCalls) {
                        ADD_FAILURE() << "the save never landed";
                        break;
                    }
                    WorkingFolder folder;
                    HeadlessBackend& headless = startEditingOnImageOnDisk(folder, version, b);
                    beforeTheSave(headless, b, [&kind, n] { failSystemCall(kind.call, n, EIO); });
                    Report report;
                    scriptSave(headless, b, captureReport(report));
                    b.save();
                    clearSystemCallFailures();
                    Bytes expected = original;
                    b.edited(expected, version);
                    if (reportedErrors().empty()) {
                        // Past the save's last call of that kind: nothing failed.
                        EXPECT_GT(n, kind.call == SystemCall::Read ? leastReads : 1) << "a failed " << kind.name << " passed unreported";
                        expectOnDisk(folder, expected, kNameOnDisk);
                        break;
                    }
                    EXPECT_TRUE(headless.scriptDone());
                    expectReportOfAFailedSave(report, std::strerror(EIO));
                    expectOnDisk(folder, original, kNameOnDisk);

                    clearRuntimeErrorLog();
                    scriptSave(headless, b);
                    b.save();
                    EXPECT_TRUE(reportedErrors().empty()) << "the next save did not land";
                    expectOnDisk(folder, expected, kNameOnDisk);
                }
            }
        }
    }
}

// Every row of the screen as one text without blanks.
std::string screenShown() { return shownAboveQuestion() + withoutBlanks(screenRowText(screenRows())); }

// Each open, stat and read of every read of the editor failing in turn (the row-length file's
// among them, before the overworld block), until the read makes no more calls of that kind and
// takes the image's bytes: one report naming the file with the system's reason, nothing of the
// failed read used as data (no zeros read as the signature, a block or the row lengths).
TEST(ImageChanges, AReadWhoseOpenStatOrReadFailsIsOneReportNamingTheFileAndTakesNothing) {
    for (int version : {ti::kDragonWarrior, ti::kDragonQuest}) {
        const Bytes original = ti::buildImage(version);
        for (const Read& r : reads()) {
            for (const CallKind& kind : kReadingCalls) {
                for (int n = 1;; ++n) {
                    SCOPED_TRACE(std::string(kReleaseNames[version]) + ", " + r.name + ", " + kind.name + " " + std::to_string(n) + " fails");
                    if (n > kMostCalls) {
                        ADD_FAILURE() << "the read never worked";
                        break;
                    }
                    WorkingFolder folder;
                    HeadlessBackend& headless = testsupport::startOnTestImage(folder, version);
                    state.currentMap = kMusicMap;
                    clearScreen();
                    loadMap(kMusicMap);
                    holdOtherBytes();
                    FailedRead run{headless, folder, original, held()};

                    failSystemCall(kind.call, n, EIO);
                    Report report;
                    headless.check(captureReport(report)).key("Y");
                    answerAnUnexpectedReport(headless);
                    r.afterReport(run);
                    r.read();
                    clearSystemCallFailures();
                    if (reportedErrors().empty()) {
                        // Past the read's last call of that kind: nothing failed.
                        const int least = kind.call == SystemCall::Read   ? r.reads
                                          : kind.call == SystemCall::Open ? static_cast<int>(r.files.size())
                                                                          : 1;
                        EXPECT_GT(n, least) << "a failed " << kind.name << " passed unreported";
                        r.expectTaken(run, version);
                        break;
                    }
                    EXPECT_EQ(reportedErrors().size(), 1u) << "not one report";
                    EXPECT_TRUE(std::any_of(r.files.begin(), r.files.end(), [&](const char* file) { return shows(report.shown, file); }))
                        << "the report names no file: " << report.shown;
                    EXPECT_TRUE(shows(report.shown, std::strerror(EIO))) << "the report does not give the reason: " << report.shown;
                    for (const char* wrong : {"is gone", "is no longer", "cut short", "has changed on disk"})
                        EXPECT_FALSE(shows(report.shown, wrong)) << report.shown;
                    EXPECT_FALSE(shows(screenShown(), "no bytes")) << "zeros taken for the row lengths";
                    EXPECT_FALSE(shows(screenShown(), "First 15 bytes of ROM are")) << "zeros taken for the signature";
                    EXPECT_FALSE(run.opened) << "the editor opened";
                    r.expectAfter();
                    if (r.onlyCutShort) {
                        // Seen at the name asked again; then the image was read.
                        EXPECT_TRUE(headless.scriptDone());
                    } else {
                        expectHeld(run.before);
                    }
                    expectOnDisk(folder, original);
                }
            }
        }
    }
}

// --- What is not a regular file -------------------------------------------------------------------

struct NotAFile {
    const char* what;
    std::function<void(const std::string& path)> make;
};
const NotAFile kNotFiles[] = {
    {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
    {"a link to a device", [](const std::string& path) { fs::create_symlink("/dev/null", path); }},
};

void expectNotARegularFile(const Report& report, const std::string& name) {
    EXPECT_EQ(reportedErrors().size(), 1u) << "not one report";
    EXPECT_EQ(report.detail, name + " is not a regular file.");
}

TEST(ImageChanges, AFifoOrADeviceUnderTheImagesNameIsNotARegularFile) {
    for (const NotAFile& nf : kNotFiles) {
        {
            SCOPED_TRACE(std::string(nf.what) + ", read as L reads an image");
            WorkingFolder folder;
            HeadlessBackend& headless = testsupport::startOnTestImage(folder, ti::kDragonWarrior);
            nf.make(folder / "OTHER.NES");
            Report report;
            headless.check(captureReport(report)).key("Y");
            answerAnUnexpectedReport(headless);
            headless.check([] { EXPECT_NE(screenDump().find("File Name:________.NES"), std::string::npos) << "the name was not asked again"; });
            headless.type("TEST").key(kEnter);
            state.commandLine = "other";
            openRomFile();
            EXPECT_TRUE(headless.scriptDone());
            expectNotARegularFile(report, "OTHER.NES");
            EXPECT_EQ(state.romFileName, kTestImageName);
        }
        {
            SCOPED_TRACE(std::string(nf.what) + " put in the image's place before a save");
            WorkingFolder folder;
            HeadlessBackend& headless = testsupport::startOnTestImage(folder, ti::kDragonWarrior);
            readImageAsLDoes();
            fs::remove(folder / kTestImageName);
            nf.make(folder / kTestImageName);
            state.mapBlock.set(100, flipped(state.mapBlock.bytes()[100], 0xFF));
            Report report;
            headless.check(captureReport(report)).key("Y");
            saveMapBlock();
            EXPECT_TRUE(headless.scriptDone());
            expectNotARegularFile(report, kTestImageName);
        }
    }
}

// The image deleted under the editor is named in the reports after it as it was found on disk
// when last opened, not as the editor was given it.
TEST(ImageChanges, AnImageDeletedIsNamedAsItWasFoundOnDisk) {
    struct Case {
        const char* what;
        std::function<void()> step;
        std::string detail;
    };
    const Case cases[] = {
        {"a save", [] { saveMapBlock(); }, std::string("The image ") + kNameOnDisk + " is gone: nothing was saved."},
        {"a read", [] { loadSpecialTables(); }, std::string("The image ") + kNameOnDisk + " is gone: nothing was read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkingFolder folder;
        HeadlessBackend& headless = testsupport::startOnTestImage(folder, ti::kDragonWarrior);
        renameImageOnDisk(folder);
        readImageAsLDoes();
        fs::remove(folder / kNameOnDisk);
        state.mapBlock.set(100, flipped(state.mapBlock.bytes()[100], 0xFF));
        Report report;
        headless.check(captureReport(report)).key("Y");
        c.step();
        EXPECT_TRUE(headless.scriptDone());
        EXPECT_EQ(reportedErrors(), std::vector<int>{53});
        EXPECT_EQ(report.detail, c.detail);
    }
}

// --- Two editors on one image ---------------------------------------------------------------------

// How the other editor of OtherEditorHoldingTheImage ended.
enum class OtherEditor { LetGoWhenThisOneMetItsLock, HeldItToTheEnd, CouldNotLock, CouldNotWrite };

// Another editor on the same image, in a child process: it takes an open-file-description lock
// of `type` over the whole image and holds it. With `letGoWhenMet`, when this editor meets the
// lock (its second try of a lock, made only after the first has failed), the other one, still
// holding it, does `meanwhile` (another editor's write in progress), lets go and says so
// before that try reaches the system; without, it keeps the lock until end(), when this
// editor's step is over.
class OtherEditorHoldingTheImage {
public:
    OtherEditorHoldingTheImage(const std::string& path, short type, bool letGoWhenMet, const std::function<void(int descriptor)>& meanwhile) {
        int toOther[2], fromOther[2];
        if (pipe(toOther) != 0 || pipe(fromOther) != 0) {
            ADD_FAILURE() << "no pipes";
            return;
        }
        std::fflush(nullptr);
        child_ = fork();
        if (child_ == 0) {
            close(toOther[1]);
            close(fromOther[0]);
            const int descriptor = open(path.c_str(), O_RDWR);
            struct flock lock {};
            lock.l_type = type;
            lock.l_whence = SEEK_SET;
            if (descriptor < 0 || fcntl(descriptor, F_OFD_SETLK, &lock) != 0 || write(fromOther[1], "L", 1) != 1)
                _exit(static_cast<int>(OtherEditor::CouldNotLock));
            // A byte: this editor has met the lock. The end of the pipe: its step is over.
            char told = 0;
            const bool met = read(toOther[0], &told, 1) == 1;
            if (met) meanwhile(descriptor);
            close(descriptor);
            if (met && write(fromOther[1], "G", 1) != 1) _exit(static_cast<int>(OtherEditor::CouldNotWrite));
            _exit(static_cast<int>(met ? OtherEditor::LetGoWhenThisOneMetItsLock : OtherEditor::HeldItToTheEnd));
        }
        close(toOther[0]);
        close(fromOther[1]);
        toOther_ = toOther[1];
        fromOther_ = fromOther[0];
        char held = 0;
        held_ = read(fromOther_, &held, 1) == 1;
        if (held_ && letGoWhenMet) onSystemCall(SystemCall::Lock, 2, [this] { letGo(); });
    }
    ~OtherEditorHoldingTheImage() { end(); }
    OtherEditorHoldingTheImage(const OtherEditorHoldingTheImage&) = delete;
    OtherEditorHoldingTheImage& operator=(const OtherEditorHoldingTheImage&) = delete;

    bool holds() const { return held_; }
    // Once this editor's step is over: how the other editor ended.
    std::optional<OtherEditor> end() {
        if (child_ <= 0) return ended_;
        clearSystemCallFailures();  // a try of the lock not made must not call letGo later
        close(toOther_);
        int status = -1;
        waitpid(child_, &status, 0);
        close(fromOther_);
        child_ = -1;
        if (WIFEXITED(status)) ended_ = static_cast<OtherEditor>(WEXITSTATUS(status));
        return ended_;
    }

private:
    // Tells the other editor that this one has met its lock, and waits until it has let go.
    void letGo() {
        char gone = 0;
        if (write(toOther_, "M", 1) != 1 || read(fromOther_, &gone, 1) != 1) ADD_FAILURE() << "the other editor did not let go";
    }

    pid_t child_ = -1;
    int toOther_ = -1, fromOther_ = -1;
    bool held_ = false;
    std::optional<OtherEditor> ended_;
};

// The other editor's save, written while it holds the image: the first byte of the map block.
void otherEditorsSave(int descriptor) {
    const long at = static_cast<long>(ti::layout(ti::kDragonWarrior).mapBlock);
    const std::uint8_t byte = static_cast<std::uint8_t>(ti::mapBlock()[0] ^ 0x0F);
    if (pwrite(descriptor, &byte, 1, at) != 1) _exit(static_cast<int>(OtherEditor::CouldNotWrite));
}
void readsOnly(int) {}

// A lock kept past the wait (another program stopped while it held the image) is given up: a
// save is refused and the edit kept for a save once the other lets go; L's read takes nothing
// and the name is asked again.
TEST(ImageChanges, TwoEditorsOnOneImageTakeTurns) {
    struct Case {
        const char* what;
        short otherLock;
        bool otherSaves;  // the other editor writes its save while it holds the image
        bool keptPastTheWait;
        bool save;  // this editor's step: a save of the map block, else L's read
        int error;  // the step's report, 0: none
        std::string detail;
    };
    const Case cases[] = {
        {"a save while the other editor saves the same block", F_WRLCK, true, false, true, 54, changedOnDisk(0)},
        {"a save while the other editor reads", F_RDLCK, false, false, true, 0, ""},
        {"a read while the other editor saves", F_WRLCK, true, false, false, 0, ""},
        {"a save while the other editor keeps a read lock past the wait", F_RDLCK, false, true, true, 70,
         "The image TEST.NES is locked by another program: nothing was saved."},
        {"a read while the other editor keeps a write lock past the wait", F_WRLCK, false, true, false, 70,
         "The image TEST.NES is locked by another program: nothing was read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WorkingFolder folder;
        HeadlessBackend& headless = testsupport::startOnTestImage(folder, ti::kDragonWarrior);
        readImageAsLDoes();
        const std::size_t mapBlock = ti::layout(ti::kDragonWarrior).mapBlock;
        Bytes expected = ti::buildImage(ti::kDragonWarrior);
        if (c.otherSaves) expected[mapBlock] ^= 0x0F;
        if (c.save) {
            state.mapBlock.set(100, flipped(state.mapBlock.bytes()[100], 0xFF));
            if (c.error == 0) expected[mapBlock + 100] ^= 0xFF;
        } else {
            holdOtherBytes();
        }
        const Held before = held();

        OtherEditorHoldingTheImage other(folder / kTestImageName, c.otherLock, !c.keptPastTheWait,
                                         c.otherSaves ? otherEditorsSave : readsOnly);
        ASSERT_TRUE(other.holds()) << "the other editor could not lock the image";
        Report report;
        if (c.error != 0) headless.check(captureReport(report)).key("Y");
        if (c.keptPastTheWait && !c.save) {
            // Given again once the other editor has let go, the name is read.
            headless.check([&] {
                EXPECT_NE(screenDump().find("File Name:________.NES"), std::string::npos) << "the name was not asked again";
                expectHeld(before);
                EXPECT_EQ(other.end(), OtherEditor::HeldItToTheEnd);
            });
            headless.type("TEST").key(kEnter);
        }
        if (c.save) {
            saveMapBlock();
        } else {
            readImageAsLDoes();
        }
        EXPECT_EQ(other.end(), c.keptPastTheWait ? OtherEditor::HeldItToTheEnd : OtherEditor::LetGoWhenThisOneMetItsLock)
            << (c.keptPastTheWait ? "the other editor was told to let go" : "this editor did not meet the other one's lock");

        EXPECT_TRUE(headless.scriptDone());
        if (c.error != 0) {
            EXPECT_EQ(reportedErrors(), std::vector<int>{c.error});
            EXPECT_EQ(report.detail, c.detail);
            EXPECT_EQ(report.question, questionOf(c.error));
        } else {
            EXPECT_TRUE(reportedErrors().empty());
        }
        expectOnDisk(folder, expected);
        if (c.keptPastTheWait && c.save) {
            // The other editor has let go: the edit still held lands.
            clearRuntimeErrorLog();
            saveMapBlock();
            EXPECT_TRUE(reportedErrors().empty());
            expected[mapBlock + 100] ^= 0xFF;
            expectOnDisk(folder, expected);
        }
        if (!c.save) {
            const auto start = expected.begin() + static_cast<long>(mapBlock);
            EXPECT_EQ(differences(Bytes(state.mapBlock.bytes().begin(), state.mapBlock.bytes().end()),
                                  Bytes(start, start + ti::kMapBlockSize)),
                      "")
                << "the read did not take the other editor's whole save";
        }
    }
}

// A file system without such locks (a network file system without its lock service, say) is
// no error: every lock fails, and saves and reads go on without.
TEST(ImageChanges, WhereTheFileSystemHasNoLocksSavesAndReadsGoOnWithout) {
    for (int error : {ENOLCK, EINVAL, EOPNOTSUPP, ENOSYS}) {
        SCOPED_TRACE(std::strerror(error));
        WorkingFolder folder;
        HeadlessBackend& headless = testsupport::startOnTestImage(folder, ti::kDragonWarrior);
        for (int n = 1; n <= kMostCalls; ++n) failSystemCall(SystemCall::Lock, n, error);
        holdOtherBytes();
        FailedRead run{headless, folder, std::nullopt, held()};
        loadSpecialTables();
        EXPECT_TRUE(reportedErrors().empty());
        expectTablesTaken(run, ti::kDragonWarrior);

        // holdOtherBytes changed the map block too; the save is to write the image's but for the edit.
        std::copy(ti::mapBlock().begin(), ti::mapBlock().end(), state.mapBlock.bytes().begin());
        state.mapBlock.set(100, flipped(state.mapBlock.bytes()[100], 0xFF));
        saveMapBlock();
        EXPECT_TRUE(reportedErrors().empty());
        Bytes expected = ti::buildImage(ti::kDragonWarrior);
        expected[ti::layout(ti::kDragonWarrior).mapBlock + 100] ^= 0xFF;
        expectOnDisk(folder, expected);
    }
}

}  // namespace
}  // namespace mapedit
