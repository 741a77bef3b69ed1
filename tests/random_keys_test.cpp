// Seeded runs of random keys over every editor and sub-mode, on test images of both releases
// and on damaged ones. A run is the program as a user starts it (start-up on the command line's
// image, then the map editor's key loop) until Esc at the map editor's top level ends it; a
// session is a string of runs on one image file, so what one run saved the next one reads.
//
// Keys are handed over one at a time as the program asks for them, so the key is chosen
// knowing the screen: an error report is answered Y, and after every key the image on disk is
// compared with the image before it. A change is allowed only inside the block that the editor
// the key was pressed in may write. No hang: the program is given a key whenever it asks, so a
// run that does not come back to the top level when told to leave, or a step that does not ask
// for a key for a long time, is stuck.
//
// Every session prints its seed first, so a crash shows which one to replay:
//   MAPEDIT_RANDOM_SEED=<seed> random_keys_test --gtest_filter='*/<image>'
// MAPEDIT_RANDOM_SESSIONS=<n> runs n sessions per image instead of the usual few.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/inspect.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "platform/screen_internal.h"
#include "shell/map_editor.h"
#include "shell/program.h"
#include "shell/state.h"
#include "tests/support/temp_folder.h"
#include "tests/support/working_folder.h"
#include "tools/test_image.h"

namespace mapedit {
namespace {

using testsupport::TempFolder;
using testsupport::WorkingFolder;
namespace ti = testimage;

const std::string kEsc = "\x1B";
const std::string kEnter = "\r";
constexpr const char* kImageName = "TEST.NES";

// --- The keys ----------------------------------------------------------------------------------

struct WeightedKey {
    std::string key;
    int weight;
};

// Weights keep Esc rare enough that the editors opened from the map editor get some keys
// before they are left, and Enter common enough that a page prompt ends soon. L (choosing
// another image) is left out: its prompt can end the program.
const std::vector<WeightedKey>& keyAlphabet() {
    static const std::vector<WeightedKey> keys = [] {
        std::vector<WeightedKey> k = {
            {kKeyUp, 6}, {kKeyDown, 6}, {kKeyLeft, 6}, {kKeyRight, 6}, {kKeyPageUp, 3}, {kKeyPageDown, 3},
            {kEnter, 6}, {kEsc, 4}, {"\t", 2}, {" ", 3}, {"+", 3}, {"-", 3}, {"=", 1}, {"[", 2}, {"]", 2},
            // Letters that open an editor or act in one; lower case acts as upper case.
            {"S", 3}, {"s", 1}, {"T", 2}, {"t", 1}, {"M", 2}, {"O", 2}, {"W", 2}, {"w", 1}, {"E", 2},
            {"Z", 2}, {"P", 2}, {"B", 1}, {"C", 1}, {"R", 1}, {"D", 1}, {"Y", 2}, {"N", 1},
            {"\b", 1},
            // Letters that mean nothing, among them those that double as scan letters.
            {"H", 1}, {"K", 1}, {"I", 1}, {"Q", 1}, {"X", 1}, {"A", 1}, {"g", 1}, {".", 1},
        };
        for (char d = '0'; d <= '9'; ++d) k.push_back({std::string(1, d), 1});
        return k;
    }();
    return keys;
}

std::string keyName(const std::string& key) {
    static const std::pair<std::string, const char*> names[] = {
        {kKeyUp, "Up"},       {kKeyDown, "Down"},     {kKeyLeft, "Left"}, {kKeyRight, "Right"},
        {kKeyPageUp, "PgUp"}, {kKeyPageDown, "PgDn"}, {kEnter, "Enter"},  {kEsc, "Esc"},
        {"\t", "Tab"},        {" ", "Space"},         {"\b", "Backspace"},
    };
    for (const auto& [k, name] : names)
        if (k == key) return name;
    return key;
}

// --- Where the program stands, read from the screen ---------------------------------------------

enum class Mode {
    MapEditor, Specials, Placement, Contents, Music, RunEditor, TileEditor, Browser, SaveQuestion, NumberPrompt, Other
};
constexpr int kModeCount = static_cast<int>(Mode::Other) + 1;

const char* modeName(Mode m) {
    switch (m) {
        case Mode::MapEditor: return "map editor";
        case Mode::Specials: return "specials editor";
        case Mode::Placement: return "object placement";
        case Mode::Contents: return "chest contents";
        case Mode::Music: return "music editor";
        case Mode::RunEditor: return "run editor";
        case Mode::TileEditor: return "tile editor";
        case Mode::Browser: return "overworld browser";
        case Mode::SaveQuestion: return "Save First?";
        case Mode::NumberPrompt: return "page prompt";
        case Mode::Other: return "other";
    }
    return "?";
}

bool panelRowStarts(int row, std::string_view text) {
    return screenRowText(row).compare(61, text.size(), text) == 0;  // from column 62
}

bool errorReportWaiting() {
    const std::string row = screenRowText(screenRows());
    return row.rfind("Error ", 0) == 0 && row.find("Continue? (Y/N)") != std::string::npos;
}

Mode modeShown() {
    if (screen_detail::textState().cursorShown) return Mode::NumberPrompt;
    // D's pause on an empty text screen: the key pressed then goes to the map editor.
    if (currentScreenMode() == ScreenMode::Text && screenDump().empty()) return Mode::MapEditor;
    if (panelRowStarts(1, "Save First?")) return Mode::SaveQuestion;
    if (panelRowStarts(13, "Music Editor")) return Mode::Music;
    if (panelRowStarts(4, "Pgup/dn:Move Object")) return Mode::Specials;
    if (panelRowStarts(4, "Enter: Place Object")) return Mode::Placement;
    if (panelRowStarts(4, "\x18\x19: Change Contents")) return Mode::Contents;
    if (panelRowStarts(4, "Pgup/dn: Change Map")) return Mode::MapEditor;
    if (panelRowStarts(6, "+- Change Length")) return Mode::RunEditor;
    if (panelRowStarts(10, "S: Keep Changes")) return Mode::TileEditor;
    if (panelRowStarts(9, "Just browsing...")) return Mode::Browser;
    return Mode::Other;
}

// --- What each editor may write ---------------------------------------------------------------

struct Block {
    std::size_t start, size;
    const char* name;
};

std::vector<Block> allBlocks(int version) {
    const ti::Layout& at = ti::layout(version);
    return {
        {at.mapBlock, ti::kMapBlockSize, "map block"},
        {at.chests, 4 * ti::kChestCount, "chest table"},
        {at.downEnds, 3 * ti::kWarpCount, "warp table (down ends)"},
        {at.upEnds, 3 * ti::kWarpCount, "warp table (up ends)"},
        {at.music, ti::kMapCount, "music bytes"},
        {at.overworld, ti::kOverworldBlockSize, "overworld block"},
    };
}

// The blocks a key pressed in `mode` may write: the map editor saves its block (S, and N before
// the emulator), the specials editor its tables (S, and Y at its question), the music editor
// one music byte (Enter), the run editor the overworld block (S, and Y at its question). The
// tile editor keeps its changes in memory only.
std::vector<Block> blocksWritable(Mode mode, Mode questionOf, int version) {
    const std::vector<Block> all = allBlocks(version);
    if (mode == Mode::SaveQuestion) mode = questionOf;
    switch (mode) {
        case Mode::MapEditor: return {all[0]};
        case Mode::Specials: return {all[1], all[2], all[3]};
        case Mode::Music: return {all[4]};
        case Mode::RunEditor: return {all[5]};
        default: return {};
    }
}

std::string blockOf(std::size_t offset, int version) {
    for (const Block& b : allBlocks(version))
        if (offset >= b.start && offset < b.start + b.size) return b.name;
    return "no block";
}

bool inside(const std::vector<Block>& blocks, std::size_t offset) {
    for (const Block& b : blocks)
        if (offset >= b.start && offset < b.start + b.size) return true;
    return false;
}

// Offsets where `after` differs from `before` outside `allowed`; a file that changed its length
// (a save never writes past the image's end) gives the offset of its end.
std::vector<std::size_t> changesOutside(const ti::Bytes& before, const ti::Bytes& after,
                                        const std::vector<Block>& allowed) {
    std::vector<std::size_t> wrong;
    for (std::size_t i = 0; i < std::min(before.size(), after.size()); ++i)
        if (before[i] != after[i] && !inside(allowed, i)) wrong.push_back(i);
    if (after.size() != before.size()) wrong.push_back(std::min(before.size(), after.size()));
    return wrong;
}

// --- The images -------------------------------------------------------------------------------

// The image is read after every key: in one read, not a byte at a time, which in a sanitizer
// build would cost more than the keys themselves.
std::optional<ti::Bytes> readImage(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return std::nullopt;
    ti::Bytes bytes(static_cast<std::size_t>(in.tellg()));
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!in) return std::nullopt;
    return bytes;
}

enum class RowLengths { Good, Missing, TooShort, ZeroBudget, PastTheBlock };

// Map bytes, music bytes and the chest and warp tables' bytes: as built, anywhere in 0..255, or
// anywhere but with every chest and warp end on the 120x120 grid that the marks are kept on.
enum class Damage { None, OnGrid, Anywhere };

struct ImageCase {
    const char* name;
    int version;
    Damage damage;
    bool damagedOverworld;  // random bytes in part of the overworld block
    std::size_t length;     // less than the whole image: cut short
    RowLengths rowLengths;
    std::uint32_t firstSeed;
    int sessions;  // of kKeysPerSession keys each
};

void PrintTo(const ImageCase& c, std::ostream* out) { *out << c.name; }

// Only a chest or warp end off the grid is refused, by the grid (error 9), and a block that
// lies past the end of an image cut short (error 62); nothing else in an image or a
// row-length file is a reason to report an error.
bool errorsExpected(const ImageCase& c) { return c.damage == Damage::Anywhere || c.length < ti::kImageSize; }

// Whether the keys can reach the mode at all on this image: each editor opens only on a block
// it could read whole, the overworld's only with a row-length file it takes.
bool opens(const ImageCase& c, Mode m) {
    const ti::Layout& at = ti::layout(c.version);
    const auto fits = [&c](std::size_t start, std::size_t size) { return start + size <= c.length; };
    const bool tables = fits(at.chests, 4 * ti::kChestCount) && fits(at.downEnds, 3 * ti::kWarpCount) &&
                        fits(at.upEnds, 3 * ti::kWarpCount);
    const bool overworld = c.rowLengths == RowLengths::Good && fits(at.overworld, kOverworldBlockSize);
    switch (m) {
        case Mode::Specials:
        case Mode::Placement:
        case Mode::Contents: return tables;
        case Mode::Music: return fits(at.music, 30);
        case Mode::RunEditor:
        case Mode::TileEditor:
        case Mode::Browser: return overworld;
        case Mode::SaveQuestion: return tables || overworld;
        default: return true;
    }
}

void randomise(ti::Bytes& image, std::size_t start, std::size_t size, int everyNth, std::mt19937& random) {
    for (std::size_t i = start; i < start + size && i < image.size(); ++i)
        if (random() % static_cast<unsigned>(everyNth) == 0) image[i] = static_cast<std::uint8_t>(random() & 0xFF);
}

ti::Bytes imageOf(const ImageCase& c) {
    ti::Bytes image = ti::buildImage(c.version);
    const ti::Layout& at = ti::layout(c.version);
    // Fixed: the damage is part of the image, the same for every session.
    std::mt19937 random(4242u + static_cast<unsigned>(c.version));
    if (c.damage != Damage::None) {
        randomise(image, at.mapBlock, ti::kMapBlockSize, 8, random);
        // Whole records out of range and records kept, so objects both land and go astray.
        std::vector<std::size_t> coordinates;
        for (int i = 0; i < ti::kChestCount; i += 2) {
            randomise(image, at.chests + 4 * i, 4, 1, random);
            coordinates.push_back(at.chests + 4 * i + 1);
        }
        for (int k = 0; k < ti::kWarpCount; k += 2) {
            randomise(image, at.downEnds + 3 * k, 3, 1, random);
            coordinates.push_back(at.downEnds + 3 * k + 1);
            if (k + 1 == ti::kWarpCount) continue;
            randomise(image, at.upEnds + 3 * (k + 1), 3, 1, random);
            coordinates.push_back(at.upEnds + 3 * (k + 1) + 1);
        }
        if (c.damage == Damage::OnGrid)
            for (std::size_t x : coordinates) {
                image[x] %= ti::kOverworldSize;
                image[x + 1] %= ti::kOverworldSize;
            }
        randomise(image, at.music, ti::kMapCount, 1, random);
    }
    if (c.damagedOverworld) randomise(image, at.overworld + 600, 900, 3, random);
    if (c.length < image.size()) image.resize(c.length);
    return image;
}

std::optional<ti::Bytes> rowLengthFile(RowLengths kind) {
    ti::Bytes lengths = ti::overworldRowLengths();
    switch (kind) {
        case RowLengths::Good: return lengths;
        case RowLengths::Missing: return std::nullopt;
        case RowLengths::TooShort: lengths.resize(60); return lengths;
        case RowLengths::ZeroBudget: lengths[37] = 0; return lengths;
        case RowLengths::PastTheBlock: {
            // Rows from 60 on made longer until they end past the block's last byte.
            int sum = 0;
            for (std::uint8_t b : lengths) sum += b;
            for (std::size_t row = 60; sum <= static_cast<int>(ti::kOverworldBlockSize); ++row) {
                const int more = std::min(255 - lengths[row], static_cast<int>(ti::kOverworldBlockSize) + 1 - sum);
                lengths[row] = static_cast<std::uint8_t>(lengths[row] + more);
                sum += more;
            }
            return lengths;
        }
    }
    return lengths;
}

constexpr int kKeysPerSession = 500;
// A run told to leave gets this many keys to come back to the map editor's top level.
constexpr int kKeysToLeave = 200;
// Virtual seconds between two keys asked for: a foreground tune or a pause takes a few.
constexpr double kLongestStep = 60;
// Real seconds without a key asked for: a loop that never waits.
constexpr auto kStuckAfter = std::chrono::seconds(120);

// --- The runs ---------------------------------------------------------------------------------

// The program must never end on its own: a key that quits it fails the run.
class RandomKeysBackend : public HeadlessBackend {
public:
    std::function<std::string()> where;
    void shutdown() override {
        std::fprintf(stderr, "random keys: the program ended itself\n  %s\nscreen:\n%s", where().c_str(),
                     screenDump().c_str());
        std::fflush(stderr);
        std::abort();
    }
};

// Watches that the logic keeps asking for keys; after kStuckAfter without one it says which
// session and key it stood at and stops the test program.
class Watchdog {
public:
    Watchdog() : thread_([this] { watch(); }) {}
    ~Watchdog() {
        {
            std::lock_guard guard(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    void tick(const std::string& where) {
        std::lock_guard guard(lock_);
        ++ticks_;
        where_ = where;
    }

private:
    void watch() {
        std::unique_lock guard(lock_);
        long seen = -1;
        while (!stopping_) {
            if (ticks_ == seen) {
                std::fprintf(stderr, "random keys: no key asked for in %lld s, stuck at %s\nscreen:\n%s",
                             static_cast<long long>(kStuckAfter.count()), where_.c_str(), screenDump().c_str());
                std::fflush(stderr);
                std::abort();
            }
            seen = ticks_;
            wake_.wait_for(guard, kStuckAfter, [this] { return stopping_; });
        }
    }
    std::mutex lock_;
    std::condition_variable wake_;
    long ticks_ = 0;
    bool stopping_ = false;
    std::string where_ = "start";
    std::thread thread_;
};

// What the keys reached, over all sessions on one image.
struct Reach {
    int keys[kModeCount] = {};
    int saves[kModeCount] = {};  // keys after which the image on disk had changed
    int runs = 0;
    int errorsReported = 0;
    int& keysIn(Mode m) { return keys[static_cast<int>(m)]; }
    int& savesIn(Mode m) { return saves[static_cast<int>(m)]; }
};

class Session {
public:
    Session(const ImageCase& image, std::uint32_t seed, const WorkingFolder& folder, RandomKeysBackend& backend,
            Watchdog& watchdog, Reach& reach)
        : image_(image), seed_(seed), folder_(folder), backend_(backend), watchdog_(watchdog), reach_(reach),
          random_(seed) {
        for (const WeightedKey& k : keyAlphabet()) totalWeight_ += k.weight;
    }

    // Writes the image afresh and runs the program over and over until the keys are used.
    // Returns the keys pressed.
    int play() {
        original_ = imageOf(image_);
        ti::writeFile(folder_ / kImageName, original_);
        std::error_code ignored;
        std::filesystem::remove(folder_ / "offset.dw", ignored);
        if (auto lengths = rowLengthFile(image_.rowLengths)) ti::writeFile(folder_ / "offset.dw", *lengths);
        onDisk_ = original_;
        std::printf("random keys: image %s, session seed %u\n", image_.name, seed_);
        std::fflush(stdout);

        while (pressed_ < kKeysPerSession && !failed_) runOnce();
        if (!failed_) {
            const auto wrong = changesOutside(original_, *readImage(folder_ / kImageName), allBlocks(image_.version));
            if (!wrong.empty()) fail("the image changed outside every block", wrong);
        }
        return pressed_;
    }

private:
    // The program from start-up to the end of its key loop.
    void runOnce() {
        installBackend(backend_);
        resetPlatform();
        std::string program = "mapedit", argument = "TEST";
        char* argv[] = {program.data(), argument.data(), nullptr};
        keepCommandLine(2, argv);
        runKeys_.clear();
        leaving_ = 0;
        lastMode_ = Mode::Other;
        lastKeyTime_ = backend_.now();
        backend_.setIdleLimit(0);
        backend_.onScriptExhausted([this] { nextKey(); });
        ++runs_;
        ++reach_.runs;
        backend_.where = [this] { return describe() + "\n  keys of this run: " + keysOfRun(); };

        startEditor();
        mapEditorLoop();

        checkDisk();  // the last key's save
        reach_.errorsReported += static_cast<int>(runtimeErrorLog().size());
    }

    // Asked for whenever the program wants a key and the queue is empty.
    void nextKey() {
        watchdog_.tick(describe());
        if (backend_.now() - lastKeyTime_ > kLongestStep && !failed_)
            fail("the program waited " + std::to_string(backend_.now() - lastKeyTime_) +
                 " virtual seconds between two keys", {});
        lastKeyTime_ = backend_.now();
        if (errorReportWaiting()) {
            if (!errorsExpected(image_) && !failed_) fail("an error was reported", {});
            // Only Y and N answer it, and N would end the program.
            runKeys_.push_back("(Y to the error report)");
            pushKey("Y");
            return;
        }
        checkDisk();

        const Mode mode = modeShown();
        if (mode == Mode::Specials || mode == Mode::RunEditor) questionOf_ = mode;
        std::string key;
        if (pressed_ < kKeysPerSession && !failed_) {
            key = randomKey(mode);
            ++pressed_;
            ++reach_.keysIn(mode);
        } else {
            if (++leaving_ > kKeysToLeave) {
                // The loop cannot be left without the program's help: stop here.
                std::fprintf(stderr,
                             "random keys: the run did not come back to the map editor's top level within %d keys\n"
                             "  %s\n  keys of this run: %s\nscreen:\n%s",
                             kKeysToLeave, describe().c_str(), keysOfRun().c_str(), screenDump().c_str());
                std::fflush(stderr);
                std::abort();
            }
            key = keyToLeave(mode);
        }
        lastMode_ = mode;
        runKeys_.push_back(keyName(key));
        pushKey(key);
    }

    // A prompt that waits for Enter, or for Y or N, gets it now and then besides the keys it
    // ignores, so that the keys go mostly to the editors.
    std::string randomKey(Mode mode) {
        if (mode == Mode::NumberPrompt && random_() % 4 == 0) return kEnter;
        if (mode == Mode::SaveQuestion && random_() % 4 == 0) return random_() % 3 == 0 ? "N" : "Y";
        int pick = static_cast<int>(random_() % static_cast<std::uint32_t>(totalWeight_));
        for (const WeightedKey& k : keyAlphabet()) {
            if (pick < k.weight) return k.key;
            pick -= k.weight;
        }
        return kEsc;
    }

    // Keys that lead out of every editor without saving.
    static std::string keyToLeave(Mode mode) {
        if (mode == Mode::SaveQuestion) return "N";
        if (mode == Mode::NumberPrompt) return kEnter;
        return kEsc;
    }

    // What the key before this request wrote must lie inside what its editor may write.
    void checkDisk() {
        std::optional<ti::Bytes> now = readImage(folder_ / kImageName);
        if (!now) {
            if (!failed_) fail("the image is gone", {});
            return;
        }
        if (*now == onDisk_) return;
        ++reach_.savesIn(lastMode_ == Mode::SaveQuestion ? questionOf_ : lastMode_);
        const auto wrong = changesOutside(onDisk_, *now, blocksWritable(lastMode_, questionOf_, image_.version));
        if (!wrong.empty() && !failed_)
            fail(std::string("a key pressed in the ") + modeName(lastMode_) +
                     (lastMode_ == Mode::SaveQuestion ? std::string(" of the ") + modeName(questionOf_) : "") +
                     " wrote outside its blocks",
                 wrong);
        onDisk_ = std::move(*now);
    }

    std::string describe() const {
        std::ostringstream s;
        s << "image " << image_.name << ", session seed " << seed_ << ", run " << runs_ << ", key "
          << pressed_ << " of the session";
        return s.str();
    }

    std::string keysOfRun() const {
        std::string keys;
        for (const std::string& k : runKeys_) keys += (keys.empty() ? "" : " ") + k;
        return keys;
    }

    void fail(const std::string& what, const std::vector<std::size_t>& offsets) {
        failed_ = true;
        std::ostringstream s;
        s << what << "\n  " << describe() << "\n  replay: MAPEDIT_RANDOM_SEED=" << seed_
          << " random_keys_test --gtest_filter='*/" << image_.name << "'";
        if (!offsets.empty()) {
            s << "\n  offsets:";
            for (std::size_t i = 0; i < offsets.size() && i < 12; ++i)
                s << " 0x" << std::hex << offsets[i] << std::dec << " (" << blockOf(offsets[i], image_.version) << ")";
            if (offsets.size() > 12) s << " ... " << offsets.size() << " in all";
        }
        s << "\n  keys of this run: " << keysOfRun() << "\n  screen:\n" << screenDump();
        ADD_FAILURE() << s.str();
    }

    const ImageCase& image_;
    const std::uint32_t seed_;
    const WorkingFolder& folder_;
    RandomKeysBackend& backend_;
    Watchdog& watchdog_;
    Reach& reach_;
    std::mt19937 random_;
    int totalWeight_ = 0;

    ti::Bytes original_, onDisk_;
    int pressed_ = 0, runs_ = 0, leaving_ = 0;
    Mode lastMode_ = Mode::Other, questionOf_ = Mode::Other;
    double lastKeyTime_ = 0;
    std::vector<std::string> runKeys_;
    bool failed_ = false;
};

class RandomKeys : public ::testing::TestWithParam<ImageCase> {
protected:
    WorkingFolder folder;
    TempFolder bin;  // a stand-in emulator for N, on PATH
    std::string savedPath;
    RandomKeysBackend backend;

    void SetUp() override {
        folder.addTilePictures();
        savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
        bin.write("NESticle", "#!/bin/sh\nexit 0\n");
        std::filesystem::permissions(bin / "NESticle", std::filesystem::perms::owner_all);
        setenv("PATH", (bin.path() + ":" + savedPath).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", savedPath.c_str(), 1);
        resetHeadlessPlatform();  // the backend installed must outlive this test
    }

    static bool replaying() { return std::getenv("MAPEDIT_RANDOM_SEED") != nullptr; }

    static std::vector<std::uint32_t> seeds(const ImageCase& c) {
        if (replaying()) return {static_cast<std::uint32_t>(std::strtoul(std::getenv("MAPEDIT_RANDOM_SEED"), nullptr, 10))};
        int sessions = c.sessions;
        if (const char* n = std::getenv("MAPEDIT_RANDOM_SESSIONS")) sessions = std::atoi(n);
        std::vector<std::uint32_t> list;
        for (int i = 0; i < sessions; ++i) list.push_back(c.firstSeed + static_cast<std::uint32_t>(i));
        return list;
    }
};

TEST_P(RandomKeys, NeverCrashHangOrWriteOutsideTheBlocksOfTheEditorsUsed) {
    const ImageCase& c = GetParam();
    Watchdog watchdog;
    const auto start = std::chrono::steady_clock::now();
    int keys = 0;
    Reach reach;
    for (std::uint32_t seed : seeds(c)) {
        Session session(c, seed, folder, backend, watchdog, reach);
        keys += session.play();
        if (HasFailure()) return;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("random keys: image %s, %d keys in %d runs, %.1f s; %d errors reported and answered Y\n", c.name,
                keys, reach.runs, seconds, reach.errorsReported);
    for (int m = 0; m < kModeCount; ++m)
        std::printf("  %-18s %5d keys, %3d saves\n", modeName(static_cast<Mode>(m)), reach.keys[m], reach.saves[m]);

    // The keys must have gone everywhere, or the runs above prove little; and an editor whose
    // block the image cannot give (a refused row-length file, a block past the end of an image
    // cut short) must never open.
    for (int i = 0; i < kModeCount; ++i) {
        const Mode m = static_cast<Mode>(i);
        if (!opens(c, m)) {
            EXPECT_EQ(reach.keysIn(m), 0) << "the " << modeName(m) << " opened without its block";
        } else if (!replaying() && m != Mode::Other) {
            EXPECT_GT(reach.keysIn(m), 0) << "no key reached the " << modeName(m);
        }
    }
    if (replaying()) return;
    for (Mode m : {Mode::MapEditor, Mode::Specials, Mode::Music, Mode::RunEditor}) {
        if (opens(c, m)) {
            EXPECT_GT(reach.savesIn(m), 0) << "the " << modeName(m) << " never saved";
        }
    }
}

constexpr std::size_t kWhole = ti::kImageSize;

INSTANTIATE_TEST_SUITE_P(
    Images, RandomKeys,
    ::testing::Values(
        ImageCase{"DragonWarrior", ti::kDragonWarrior, Damage::None, false, kWhole, RowLengths::Good, 1000, 6},
        ImageCase{"DragonQuest", ti::kDragonQuest, Damage::None, false, kWhole, RowLengths::Good, 2000, 6},
        // Bytes out of range everywhere, the overworld's runs among them.
        ImageCase{"DamagedDragonWarrior", ti::kDragonWarrior, Damage::Anywhere, true, kWhole, RowLengths::Good, 3000, 6},
        ImageCase{"DamagedDragonQuest", ti::kDragonQuest, Damage::OnGrid, true, kWhole, RowLengths::Good, 4000, 6},
        // Cut inside the overworld block, before the music bytes and the tables.
        ImageCase{"ShortDragonWarrior", ti::kDragonWarrior, Damage::None, false, 0x2200, RowLengths::Good, 5000, 4},
        // Cut before the tables; budgets that add up past the block's 2320 bytes.
        ImageCase{"ShortDragonQuest", ti::kDragonQuest, Damage::OnGrid, false, 0xF000, RowLengths::PastTheBlock, 6000, 4},
        // Row-length files that cannot describe the block, and none at all.
        ImageCase{"RowLengthsTooShort", ti::kDragonWarrior, Damage::Anywhere, true, kWhole, RowLengths::TooShort, 7000, 4},
        ImageCase{"ZeroBudget", ti::kDragonQuest, Damage::OnGrid, true, kWhole, RowLengths::ZeroBudget, 8000, 4},
        ImageCase{"NoRowLengths", ti::kDragonWarrior, Damage::None, false, kWhole, RowLengths::Missing, 9000, 4}),
    [](const ::testing::TestParamInfo<ImageCase>& image) { return std::string(image.param.name); });

}  // namespace
}  // namespace mapedit
