// The player's state: its operations, and the one table of stored keys that the game, the save
// tool and the README share.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "GameFixture.h"
#include "Scripts/Player.h"
#include "Scripts/StoredKeys.h"
#include "platform/sim/SimGameService.h"
#include "platform/sim/SimSettings.h"

namespace {
// The README's table of the game's entries: key, default, meaning.
std::vector<std::array<std::string, 3>> ReadmeKeys() {
    // If the README cannot be opened, the first getline fails and the list comes back empty, which
    // the caller sees as a wrong row count.
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/README.md");
    std::vector<std::array<std::string, 3>> out;
    std::string line;
    bool inTable = false;
    while (std::getline(in, line)) {
        if (line == "| key | default | meaning |") {
            inTable = true;
            std::getline(in, line);  // the rule under the heading
            continue;
        }
        if (!inTable) continue;
        // The first line that does not start with a pipe ends the table, so later tables in the
        // README are not read.
        if (line.empty() || line[0] != '|') break;
        std::array<std::string, 3> cells;
        size_t cell = 0;
        std::string text;
        // The scan starts past the row's leading pipe. A cell is stored when its closing pipe is
        // met, so a row without a final pipe loses its last cell; cell < 3 keeps a fourth column
        // from writing past the array.
        for (size_t i = 1; i < line.size() && cell < 3; ++i) {
            // A pipe inside a cell is written \| in Markdown: "a\|b" becomes a|b instead of ending
            // the cell after a.
            if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == '|') {
                text += '|';
                ++i;
            } else if (line[i] == '|') {
                const size_t b = text.find_first_not_of(' '), e = text.find_last_not_of(' ');
                // A cell of spaces alone has no first character to find, and substr from npos
                // would throw, so it becomes an empty string.
                cells[cell++] = b == std::string::npos ? "" : text.substr(b, e - b + 1);
                text.clear();
            } else {
                text += line[i];
            }
        }
        // The key loses its backquotes; the other two cells are compared as written.
        if (cells[0].size() > 2 && cells[0].front() == '`') cells[0] = cells[0].substr(1, cells[0].size() - 2);
        out.push_back(cells);
    }
    return out;
}
}  // namespace

TEST(StoredKeys, TheReadmeListsTheTableRowForRow) {
    const auto readme = ReadmeKeys();
    // This has to stop the test on a mismatch, because the loop below indexes the README's rows by
    // the table's positions.
    ASSERT_EQ(readme.size(), kStoredKeys.size()) << "README.md's table of the game's entries";
    for (size_t i = 0; i < kStoredKeys.size(); ++i) {
        const StoredKey& k = *kStoredKeys[i];
        EXPECT_EQ(readme[i][0], k.name);
        // An empty default appears in the README as "-".
        EXPECT_EQ(readme[i][1], *k.fallback ? k.fallback : "-") << k.name;
        EXPECT_EQ(readme[i][2], k.meaning) << k.name;
    }
    std::set<std::string> names;
    for (const StoredKey* k : kStoredKeys) EXPECT_TRUE(names.insert(k->name).second) << k->name << " twice";
}

// A session that goes down every path that saves something: spins, the free credits and their
// bonuses, sound, the review prompt's answer, sign-in and the banner clock. Every entry it
// leaves in the save is a row of the table.
TEST_F(GameFixture, EveryEntryTheGameWritesIsInTheTable) {
    Launch();
    SimSettings sim;
    SimGameService service({}, "", sim);
    // The platform holds a plain pointer to this local service, so it is cleared at the end of the
    // session, before the service goes out of scope.
    tp->p.gameService = &service;
    for (int i = 0; i < 3; ++i) {
        game->StartSpin();
        ASSERT_TRUE(RunUntilIdle());
    }
    // 25 hours is longer than both the hourly and the daily period.
    tp->clock.ShiftWall(25 * 3600);
    tp->Frame();
    game->ShowFreeCredits();
    tp->Frame();
    game->player.Collect(Player::Bonus::Hourly, tp->clock.UtcNow());
    game->player.Collect(Player::Bonus::Daily, tp->clock.UtcNow());
    game->SetSound(false);
    game->player.MarkReviewed();
    game->OnSignInResult(SignInStatus::Success);
    game->OnBackground(true);
    game->OnBackground(false);
    game->player.MarkBannerShown(tp->clock.UtcNow());
    tp->Frame();
    tp->p.gameService = nullptr;

    std::set<std::string> known;
    // Entries are filed under StoreKey(name), not the plain name, so the table's names go through
    // the same mapping before the comparison.
    for (const StoredKey* k : kStoredKeys) known.insert(SecurityPrefs::StoreKey(k->name));
    const auto entries = store.Entries();
    // Without this lower bound an almost empty save would pass the loop below. One row may be
    // absent.
    EXPECT_GE(entries.size(), kStoredKeys.size() - 1) << "the session should reach nearly every entry";
    for (const auto& [key, value] : entries) EXPECT_TRUE(known.count(key)) << "an entry outside the table: " << key;
}

// Credits equal to the bet are enough: 9 against 9 leaves 0. A refused bet, such as 8 against 9,
// must leave both the credits and the spin count as they were.
TEST(PlayerTest, ABetIsTakenOnlyWhenTheCreditsCoverIt) {
    struct Case {
        int64_t credit;
        int32_t bet;
        bool taken;
    } cases[] = {{9, 9, true}, {8, 9, false}, {1, 1, true}, {0, 1, false}, {-5, 1, false}};
    for (const Case& c : cases) {
        Player p;
        p.Set({.credit = c.credit, .bet = c.bet});
        EXPECT_EQ(p.TakeBet(), c.taken) << c.credit << " " << c.bet;
        EXPECT_EQ(p.credit(), c.taken ? c.credit - c.bet : c.credit);
        EXPECT_EQ(p.spinCount(), c.taken ? 1 : 0);
    }
    Player edge;
    edge.Set({.credit = INT64_MAX - 1, .spinCount = INT32_MAX});
    edge.SettleSpin(5000, {1, 2, 3});
    EXPECT_EQ(edge.credit(), INT64_MAX) << "credits stop at the edge";
    // The count already stands at INT32_MAX, so this accepted bet checks that it stays there
    // instead of wrapping.
    ASSERT_TRUE(edge.TakeBet());
    EXPECT_EQ(edge.spinCount(), INT32_MAX);
}

// The fixed start time keeps the real clock out. The video bonus pays 50 at once and is refused at
// 299 seconds, one short of its five minutes; the hourly one pays 100 at 600 seconds, which makes
// the 150 above the starting credits.
TEST(PlayerTest, ABonusPaysOnceWhenDueAndComesBackAfterItsPeriod) {
    const DateTime start = DateTime::FromUnixSeconds(1'800'000'000);
    Player p;
    p.FirstLaunch(start);
    EXPECT_EQ(p.Collect(Player::Bonus::Hourly, start), 0) << "a new player waits ten minutes";
    EXPECT_EQ(p.Collect(Player::Bonus::Video, start), 50);
    EXPECT_EQ(p.Collect(Player::Bonus::Video, start.AddSeconds(299)), 0);
    const DateTime later = start.AddSeconds(600);
    EXPECT_EQ(p.Collect(Player::Bonus::Hourly, later), 100);
    EXPECT_EQ(p.due(Player::Bonus::Hourly), later.AddSeconds(3600));
    EXPECT_EQ(p.credit(), Player::START_CREDITS + 150);

    // A due time beyond one period (the clock went back) comes back to now + the period.
    p.SetDue(Player::Bonus::Daily, later.AddSeconds(10 * 86400));
    EXPECT_TRUE(p.ClampDue(Player::Bonus::Daily, later));
    EXPECT_EQ(p.due(Player::Bonus::Daily), later.AddSeconds(86400));
    // The due time is now exactly one period ahead, which is within the limit, so a second call
    // changes nothing and reports false.
    EXPECT_FALSE(p.ClampDue(Player::Bonus::Daily, later));
}
