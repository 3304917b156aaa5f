/*
 * Steps one rock through its break. start picks the rock and enters cracking. Enough taps on that
 * rock move to the first timed stage and keep the week's wishes. Each advance moves to the next
 * timeline entry, and advancing past the last one resets to idle. Callers time each advance with
 * millisecondsToNext.
 */
#include "RockBreakSequence.h"

std::optional<QUuid> RockBreakSequence::rockID() const
{
    return m_rock ? std::optional(m_rock->id) : std::nullopt;
}

bool RockBreakSequence::isBursting() const
{
    return m_stage != Stage::idle && m_stage != Stage::cracking;
}

std::optional<int> RockBreakSequence::millisecondsToNext() const
{
    if (!isBursting())
        return std::nullopt;
    return timeline[m_timed].milliseconds;
}

void RockBreakSequence::start(const Wish &wish)
{
    // A new start is ignored while bursting. During cracking it replaces the rock and sets the
    // taps back to zero.
    if (isBursting())
        return;
    m_stage = Stage::cracking;
    m_rock = wish;
    m_weekWishes.clear();
    m_taps = 0;
}

bool RockBreakSequence::tap(const QUuid &id, const QList<Wish> &weekWishes)
{
    // Taps outside cracking, or on another rock, are refused and not counted.
    if (m_stage != Stage::cracking || rockID() != id)
        return false;
    ++m_taps;
    if (m_taps >= tapsToBreak) {
        m_weekWishes = weekWishes;
        m_timed = 0;
        m_stage = timeline[m_timed].stage;
    }
    return true;
}

void RockBreakSequence::cancel()
{
    if (m_stage == Stage::cracking)
        reset();
}

void RockBreakSequence::advance()
{
    if (!isBursting())
        return;
    if (++m_timed < timeline.size())
        m_stage = timeline[m_timed].stage;
    else
        reset();
}

void RockBreakSequence::reset()
{
    m_stage = Stage::idle;
    m_rock.reset();
    m_weekWishes.clear();
    m_taps = 0;
    m_timed = 0;
}
