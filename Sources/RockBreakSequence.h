#pragma once

// Breaking a rock of the tower as a value: which rock, how many taps it has
// taken, and which stage of its end it is in. The taps are the user's; after
// the last one the stages run on by themselves, each for the time the
// timeline gives it. The tower owns the timer (it asks how long until the
// next stage and calls advance()), records the analytics and paints; this
// class only says where the sequence stands.
//
//   idle ─start→ cracking ─tap×3→ bursting ─→ vanishing ─→ sliding ─→ idle
//                   └─cancel→ idle
//
// bursting:  the shards fly out of the rock; the card stays.
// vanishing: the card closes while the rock shrinks and fades (a 0.22 s
//            ease that the stage does not wait for).
// sliding:   the wish is deleted and the rocks above slide into the gap.

#include "Models.h"

#include <QList>
#include <QUuid>

#include <array>
#include <optional>

class RockBreakSequence {
public:
    enum class Stage { idle, cracking, bursting, vanishing, sliding };

    struct TimedStage {
        Stage stage;
        int milliseconds; // how long the stage lasts before the next one
    };

    static constexpr int tapsToBreak = 3;
    // The stages after the last tap, in order; the sequence is idle again
    // when the last one is over.
    // Third tap → 0.18 s → vanishing → 0.28 s → deleted (0.46 s) → 0.70 s → idle (1.16 s).
    static constexpr std::array<TimedStage, 3> timeline{{
        {Stage::bursting, 180},
        {Stage::vanishing, 280},
        {Stage::sliding, 700},
    }};

    Stage stage() const { return m_stage; }
    // The rock being broken; none while idle.
    std::optional<QUuid> rockID() const;
    const std::optional<Wish> &rock() const { return m_rock; }
    // The week's wishes as the pile showed them when the rock burst.
    const QList<Wish> &weekWishes() const { return m_weekWishes; }
    // Taps so far, 0 to tapsToBreak; 0 while idle.
    int taps() const { return m_taps; }
    // From the burst on: taps are ignored and nothing cancels the sequence.
    bool isBursting() const;
    // The rock burst but its wish has not been deleted yet.
    bool awaitsDeletion() const { return m_stage == Stage::bursting || m_stage == Stage::vanishing; }
    // How long until advance() is due; none while the user is the one to act
    // (idle, cracking).
    std::optional<int> millisecondsToNext() const;

    // Starts breaking `wish` with no taps, leaving any rock still cracking.
    // Ignored from the burst on.
    void start(const Wish &wish);
    // A tap on a rock: counts when it is the rock being cracked. The last tap
    // bursts the rock and remembers `weekWishes` for the deletion. Returns
    // whether the tap counted.
    bool tap(const QUuid &id, const QList<Wish> &weekWishes = {});
    // Back to idle while cracking; ignored from the burst on.
    void cancel();
    // The timed stage is over: on to the next one, or idle after the last.
    // Nothing happens while the user is the one to act.
    void advance();

private:
    void reset();

    Stage m_stage = Stage::idle;
    std::optional<Wish> m_rock;
    QList<Wish> m_weekWishes;
    int m_taps = 0;
    std::size_t m_timed = 0; // index into the timeline while bursting or later
};
