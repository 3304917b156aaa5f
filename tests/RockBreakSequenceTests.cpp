/*
 * Tests the rock-breaking state machine. A started rock stays in cracking until three taps on it
 * move it to bursting, and then timed `advance()` calls step it through vanishing and sliding back
 * to idle. Two tests play a table of events against one sequence and check every reported field
 * after each event, and the others trace the timing and what the sequence keeps for the deletion.
 * Taps on other rocks, cancelling and starting during the burst are all shown to change nothing.
 */
#include "RockBreakSequence.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using Stage = RockBreakSequence::Stage;

Wish rock(const char *text)
{
    // A fresh UUID per call keeps two rocks distinct by id.
    return Wish{QUuid::createUuid(), QString::fromUtf8(text), Timestamp::now(), std::nullopt, 0.5, std::nullopt};
}

// One event and where the sequence stands after it.
struct Row {
    const char *event;
    std::function<void(RockBreakSequence &)> act;
    Stage stage;
    int taps;
    // Delay before the next `advance()` takes effect; empty while no timed step is pending.
    std::optional<int> toNext;
    bool broken; // which rock: true for `first`, false for none
};

TEST(RockBreakSequence, ThreeTapsBurstTheRockAndTheStagesRunOut)
{
    const Wish first = rock("첫 돌");
    const Wish other = rock("다른 돌");
    const QList<Wish> week{first, other};
    // Stray taps and timers while cracking change nothing. The third tap starts the burst with 180
    // ms pending, and tap, cancel and start are then ignored. Advances step through 180, 280 and
    // 700 ms to idle, which clears the taps and the rock.
    const Row rows[] = {
        {"start", [&](auto &s) { s.start(first); }, Stage::cracking, 0, std::nullopt, true},
        {"a tap on another rock", [&](auto &s) { s.tap(other.id, week); }, Stage::cracking, 0, std::nullopt, true},
        {"timer while cracking", [](auto &s) { s.advance(); }, Stage::cracking, 0, std::nullopt, true},
        {"tap 1", [&](auto &s) { s.tap(first.id, week); }, Stage::cracking, 1, std::nullopt, true},
        {"tap 2", [&](auto &s) { s.tap(first.id, week); }, Stage::cracking, 2, std::nullopt, true},
        {"tap 3", [&](auto &s) { s.tap(first.id, week); }, Stage::bursting, 3, 180, true},
        {"a tap during the burst", [&](auto &s) { s.tap(first.id, week); }, Stage::bursting, 3, 180, true},
        {"cancel during the burst", [](auto &s) { s.cancel(); }, Stage::bursting, 3, 180, true},
        {"start another during the burst", [&](auto &s) { s.start(other); }, Stage::bursting, 3, 180, true},
        {"burst over", [](auto &s) { s.advance(); }, Stage::vanishing, 3, 280, true},
        {"vanished", [](auto &s) { s.advance(); }, Stage::sliding, 3, 700, true},
        {"slid", [](auto &s) { s.advance(); }, Stage::idle, 0, std::nullopt, false},
        {"timer while idle", [](auto &s) { s.advance(); }, Stage::idle, 0, std::nullopt, false},
    };
    RockBreakSequence sequence;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.event);
        row.act(sequence);
        EXPECT_EQ(sequence.stage(), row.stage);
        EXPECT_EQ(sequence.taps(), row.taps);
        EXPECT_EQ(sequence.millisecondsToNext(), row.toNext);
        EXPECT_EQ(sequence.rockID(), row.broken ? std::optional(first.id) : std::nullopt);
        // Deletion is awaited only while bursting or vanishing.
        EXPECT_EQ(sequence.awaitsDeletion(), row.stage == Stage::bursting || row.stage == Stage::vanishing);
    }
}

TEST(RockBreakSequence, StagesBeginAtTheirTimesAfterTheThirdTap)
{
    // A clock that only the sequence's own durations move.
    const Wish first = rock("첫 돌");
    RockBreakSequence sequence;
    sequence.start(first);
    for (int i = 0; i < RockBreakSequence::tapsToBreak; ++i)
        sequence.tap(first.id);
    struct Begins {
        Stage stage;
        int atMs;
    };
    const Begins expected[] = {
        {Stage::bursting, 0}, {Stage::vanishing, 180}, {Stage::sliding, 460}, {Stage::idle, 1160}};
    int now = 0;
    for (const Begins &begins : expected) {
        SCOPED_TRACE(int(begins.stage));
        EXPECT_EQ(sequence.stage(), begins.stage);
        EXPECT_EQ(now, begins.atMs);
        // Idle has no pending step, so the last row advances nothing and the loop ends.
        if (const std::optional<int> next = sequence.millisecondsToNext()) {
            now += *next;
            sequence.advance();
        }
    }
    EXPECT_FALSE(sequence.millisecondsToNext());
}

TEST(RockBreakSequence, CancellingOrSwitchingRocksBeforeTheBurst)
{
    const Wish first = rock("첫 돌");
    const Wish other = rock("다른 돌");
    // Cancelling before the burst returns to idle with no rock and zero taps. Taps while idle are
    // ignored, and a second cancel is harmless.
    const Row rows[] = {
        {"start", [&](auto &s) { s.start(first); }, Stage::cracking, 0, std::nullopt, true},
        {"tap 1", [&](auto &s) { s.tap(first.id); }, Stage::cracking, 1, std::nullopt, true},
        {"cancel", [](auto &s) { s.cancel(); }, Stage::idle, 0, std::nullopt, false},
        {"a tap while idle", [&](auto &s) { s.tap(first.id); }, Stage::idle, 0, std::nullopt, false},
        {"start again", [&](auto &s) { s.start(first); }, Stage::cracking, 0, std::nullopt, true},
        {"tap 1 again", [&](auto &s) { s.tap(first.id); }, Stage::cracking, 1, std::nullopt, true},
        {"tap 2 again", [&](auto &s) { s.tap(first.id); }, Stage::cracking, 2, std::nullopt, true},
        {"cancel after two", [](auto &s) { s.cancel(); }, Stage::idle, 0, std::nullopt, false},
        {"cancel while idle", [](auto &s) { s.cancel(); }, Stage::idle, 0, std::nullopt, false},
    };
    RockBreakSequence sequence;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.event);
        row.act(sequence);
        EXPECT_EQ(sequence.stage(), row.stage);
        EXPECT_EQ(sequence.taps(), row.taps);
        EXPECT_EQ(sequence.millisecondsToNext(), row.toNext);
        EXPECT_EQ(sequence.rockID(), row.broken ? std::optional(first.id) : std::nullopt);
    }

    // Starting on another rock abandons the first and its taps.
    sequence.start(first);
    sequence.tap(first.id);
    sequence.start(other);
    EXPECT_EQ(sequence.rockID(), other.id);
    EXPECT_EQ(sequence.taps(), 0);
    // tap reports false for the abandoned rock and true for the current one.
    EXPECT_FALSE(sequence.tap(first.id));
    EXPECT_TRUE(sequence.tap(other.id));
}

TEST(RockBreakSequence, TheBurstKeepsTheRockAndItsWeekForTheDeletion)
{
    const Wish first = rock("첫 돌");
    const QList<Wish> week{rock("아래"), first, rock("위")};
    RockBreakSequence sequence;
    sequence.start(first);
    sequence.tap(first.id, {});
    sequence.tap(first.id, {});
    // The empty lists given with the first two taps leave the week empty. The bursting third tap
    // records the week it is given.
    EXPECT_TRUE(sequence.weekWishes().isEmpty());
    EXPECT_TRUE(sequence.tap(first.id, week));
    ASSERT_TRUE(sequence.rock());
    EXPECT_EQ(*sequence.rock(), first);
    EXPECT_EQ(sequence.weekWishes(), week);
    sequence.advance();
    sequence.advance();
    // In sliding no deletion is awaited any more, yet the rock and its week are kept until the
    // final advance to idle clears both.
    EXPECT_EQ(sequence.stage(), Stage::sliding);
    EXPECT_FALSE(sequence.awaitsDeletion());
    EXPECT_EQ(sequence.weekWishes(), week);
    sequence.advance();
    EXPECT_FALSE(sequence.rock());
    EXPECT_TRUE(sequence.weekWishes().isEmpty());
}

} // namespace
