// Following a warp link from the cell under the cursor: which link wins, where it lands, the
// tunes, and the map editor's W key around it.
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/headless/headless.h"
#include "platform/keyboard.h"
#include "platform/screen.h"
#include "shell/map_editor.h"
#include "shell/maps.h"
#include "shell/state.h"
#include "specials/warp_follow.h"
#include "tests/support/editor_reset.h"
#include "tests/support/screen_reading.h"
#include "tests/support/test_image_start.h"
#include "tests/support/working_folder.h"
#include "tools/test_image.h"

namespace mapedit {
namespace {

using testsupport::pagePixels;
using testsupport::trimmedRow;
using testsupport::WorkingFolder;
namespace ti = testimage;

const std::string kEsc = "\x1B";
const std::string kEnter = "\r";

// A cell of a map: (map, x, y).
struct Place {
    int map, x, y;
    bool operator==(const Place&) const = default;
};

void setEnd(int end, int link, Place p) {
    state.warpTable(end, link, 0) = p.map;
    state.warpTable(end, link, 1) = p.x;
    state.warpTable(end, link, 2) = p.y;
}

Place here() { return {state.currentMap, state.cursorX, state.cursorY}; }

class WarpFollowing : public ::testing::Test {
protected:
    WorkingFolder folder;
    HeadlessBackend* headless = nullptr;

    void start(bool withRowLengths = true) {
        headless = &testsupport::startOnTestImage(folder, ti::kDragonWarrior, withRowLengths);
        state.currentMap = 5;
    }
    void SetUp() override { start(); }

    std::vector<std::string> tuneMacros() const {
        std::vector<std::string> macros;
        for (const Tune& t : headless->tunes()) macros.push_back(t.macro);
        return macros;
    }

    // The map shown, with the cursor put on `at` afterwards (loadMap leaves the cursor alone).
    void show(Place at) {
        state.currentMap = at.map;
        clearScreen();
        loadMap(state.currentMap);
        state.cursorX = at.x;
        state.cursorY = at.y;
    }
};

// --- followWarp on its own: which end of which link wins -------------------------------------

struct LinkEnd {
    int end, link;
    Place at;
};

struct SearchCase {
    const char* name;
    std::vector<LinkEnd> ends;  // every other end lies on a map that does not exist
    std::optional<Place> landing;
    const char* landingName;
};
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }

// The cell every case starts from: a floor cell of the throne room with nothing on it.
constexpr Place kStart{5, 4, 4};

class WarpSearch : public WarpFollowing, public ::testing::WithParamInterface<SearchCase> {};

TEST_P(WarpSearch, LowestLinkWinsAndAllThreeValuesMustMatch) {
    const SearchCase& c = GetParam();
    for (int end : {DownEnd, UpEnd})
        for (int k = 0; k <= 50; ++k) setEnd(end, k, {200, 0, 0});
    for (const LinkEnd& e : c.ends) setEnd(e.end, e.link, e.at);
    show(kStart);
    plotPixel(630, 470, 13);  // below the panel's texts: only a cleared screen loses it
    const std::vector<std::uint8_t> before = pagePixels();

    followWarp();

    if (c.landing) {
        EXPECT_EQ(here(), *c.landing);
        EXPECT_EQ(trimmedRow(1, 62), c.landingName);
        EXPECT_EQ(pixelAt(630, 470), 0) << "the screen is cleared before the landing map is shown";
        ASSERT_EQ(headless->tunes().size(), 1u);
        EXPECT_EQ(headless->tunes()[0].macro, state.warpTune);
        EXPECT_TRUE(headless->tunes()[0].background) << "the map loads while the tune plays";
    } else {
        EXPECT_EQ(here(), kStart);
        EXPECT_EQ(tuneMacros(), std::vector<std::string>{state.errorTune});
        EXPECT_TRUE(pagePixels() == before) << "nothing is drawn when no link leads away";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WarpSearch,
    ::testing::Values(
        SearchCase{"DownEndLeadsToUpEnd", {{DownEnd, 7, kStart}, {UpEnd, 7, {4, 12, 13}}}, Place{4, 12, 13},
                   "Tantegel Castle"},
        SearchCase{"UpEndLeadsToDownEnd", {{UpEnd, 50, kStart}, {DownEnd, 50, {7, 3, 21}}}, Place{7, 3, 21},
                   "Village of Kol"},
        SearchCase{"LowerLinksUpEndBeatsHigherLinksDownEnd",
                   {{DownEnd, 12, kStart}, {UpEnd, 12, {4, 10, 11}}, {UpEnd, 3, kStart}, {DownEnd, 3, {7, 12, 13}}},
                   Place{7, 12, 13}, "Village of Kol"},
        SearchCase{"LowerLinksDownEndBeatsHigherLinksUpEnd",
                   {{UpEnd, 9, kStart}, {DownEnd, 9, {4, 1, 1}}, {DownEnd, 2, kStart}, {UpEnd, 2, {9, 6, 7}}},
                   Place{9, 6, 7}, "Town of Garinham"},
        SearchCase{"TwoDownEndsTheLowerLinkLeads",
                   {{DownEnd, 17, kStart}, {UpEnd, 17, {4, 2, 2}}, {DownEnd, 3, kStart}, {UpEnd, 3, {15, 5, 6}}},
                   Place{15, 5, 6}, "Dragonlords Cave B1"},
        SearchCase{"SelfLinkLeadsToItself", {{DownEnd, 20, kStart}, {UpEnd, 20, kStart}}, kStart, "Throne Room"},
        SearchCase{"OtherMapSameCellIsNoLink", {{DownEnd, 4, {4, 4, 4}}, {UpEnd, 4, {7, 1, 1}}}, std::nullopt, ""},
        SearchCase{"SameMapOtherRowIsNoLink", {{DownEnd, 5, {5, 4, 5}}, {UpEnd, 5, {7, 1, 1}}}, std::nullopt, ""},
        SearchCase{"SameMapOtherColumnIsNoLink", {{UpEnd, 6, {5, 5, 4}}, {DownEnd, 6, {7, 1, 1}}}, std::nullopt, ""}),
    [](const auto& p) { return std::string(p.param.name); });

TEST_F(WarpFollowing, LandingOnTheOverworldPutsItsCursorOnTheLandingCell) {
    // The test image's link 0 joins the overworld at (44, 44) with Tantegel Castle's (15, 29).
    const ti::WarpLink& link = ti::warps()[0];
    show({link.up.map, link.up.x, link.up.y});
    followWarp();
    EXPECT_EQ(here(), (Place{1, link.down.x, link.down.y}));
    EXPECT_EQ(state.mapKind, Overworld);
    EXPECT_EQ(state.worldCursorX, link.down.x);
    EXPECT_EQ(state.worldCursorY, link.down.y);
    EXPECT_EQ(tuneMacros(), std::vector<std::string>{state.warpTune});
}

// --- The map editor's W key ------------------------------------------------------------------

class WarpKey : public WarpFollowing {
protected:
    void run() {
        headless->key(kEsc);
        mapEditorLoop();
        EXPECT_TRUE(headless->scriptDone());
    }
    // From the map editor's (0, 0) on the map shown, arrow keys to (x, y).
    void moveTo(int x, int y) {
        for (int i = 0; i < x; ++i) headless->key(kKeyRight);
        for (int i = 0; i < y; ++i) headless->key(kKeyDown);
    }
    void expect(std::function<void()> step) { headless->check(std::move(step)); }
};

struct RoundTripCase {
    const char* name;
    std::vector<LinkEnd> extra;  // changes to the test image's links
    Place first, second;
};
void PrintTo(const RoundTripCase& c, std::ostream* os) { *os << c.name; }

class WarpThereAndBack : public WarpKey, public ::testing::WithParamInterface<RoundTripCase> {};

TEST_P(WarpThereAndBack, SecondWFollowsTheLowestLinkOfTheLandingCell) {
    const RoundTripCase& c = GetParam();
    for (const LinkEnd& e : c.extra) setEnd(e.end, e.link, e.at);
    // Link 15 of the test image: down end (20, 17) of Tantegel Castle, up end (8, 5) of the
    // throne room, where the map editor starts.
    moveTo(8, 5);
    headless->key("W");
    expect([&] {
        EXPECT_EQ(here(), c.first);
        EXPECT_EQ(trimmedRow(4, 62), "Pgup/dn: Change Map") << "the map editor's key help is shown again";
        EXPECT_EQ(trimmedRow(21, 62), "Page=" + std::to_string(c.first.map) + "  X,Y=" + std::to_string(c.first.x) +
                                          "," + std::to_string(c.first.y));
    });
    headless->key("w");
    expect([&] { EXPECT_EQ(here(), c.second); });
    run();
    EXPECT_EQ(tunesPlayed(*headless, state.warpTune), 2);
    EXPECT_EQ(tunesPlayed(*headless, state.errorTune), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, WarpThereAndBack,
                         ::testing::Values(RoundTripCase{"BackToTheStart", {}, {4, 20, 17}, {5, 8, 5}},
                                           RoundTripCase{"LowerLinkOnTheLandingCellLeadsElsewhere",
                                                         {{DownEnd, 2, {4, 20, 17}}, {UpEnd, 2, {7, 3, 3}}},
                                                         {4, 20, 17},
                                                         {7, 3, 3}}),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(WarpKey, NoLinkUnderTheCursorPlaysTheErrorTuneAndRedrawsNothing) {
    std::vector<std::uint8_t> before;
    expect([&] {
        plotPixel(300, 300, 13);
        plotPixel(100, 100, 13);  // inside the map, away from the cursor
        before = pagePixels();
    });
    headless->key("W");
    expect([&] {
        EXPECT_EQ(here(), (Place{5, 0, 0}));
        EXPECT_EQ(tuneMacros(), std::vector<std::string>{state.errorTune});
        EXPECT_TRUE(pagePixels() == before);
    });
    run();
}

TEST_F(WarpKey, LandingMapThatDoesNotExistShowsTheThroneRoomWithTheCursorInside) {
    setEnd(DownEnd, 15, {40, 3, 25});
    moveTo(8, 5);
    headless->key("W");
    expect([&] {
        EXPECT_EQ(here(), (Place{5, 3, 9}));
        EXPECT_EQ(trimmedRow(1, 62), "Throne Room");
        EXPECT_EQ(tuneMacros(), (std::vector<std::string>{state.warpTune, state.errorTune}));
    });
    run();
}

TEST_F(WarpKey, OverworldThatCannotBeShownLeavesTheCursorClampedIntoTheThroneRoom) {
    start(false);
    // Link 0 leads from Tantegel Castle's (15, 29) to the overworld's (44, 44).
    headless->key("P").type("4").key(kEnter);
    moveTo(15, 0);
    headless->key(kKeyUp);  // row 0 wraps to row 29
    expect([&] { EXPECT_EQ(here(), (Place{4, 15, 29})); });
    headless->key("W");
    headless->key(" ");  // the message that the row-length file is missing waits for a key
    expect([&] {
        EXPECT_EQ(here(), (Place{5, 9, 9}));
        EXPECT_EQ(state.mapKind, Plain);
        EXPECT_EQ(tunesPlayed(*headless, state.warpTune), 1);
    });
    run();
}

}  // namespace
}  // namespace mapedit
