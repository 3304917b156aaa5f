/*
 * The tower screen shows one week's wishes as a rock pile in a scrolling area, with a wish card, a
 * delete chip, week and height chips, and a week dropdown. Wishes from the app state become a week
 * snapshot, which feeds the pile, the dropdown and the chips. Animated values for the block under
 * the pile, card presence, picker presence and the breaking look drive `relayout` and painting.
 * Breaking a rock runs a sequence: the delete chip starts it, taps on that rock advance it, and
 * after the burst a single-shot timer walks the remaining stages until the wish is deleted.
 * Nothing is loaded until the first polish event marks the view as appeared.
 */
#include "Views/Tower/TowerView.h"

#include "Analytics.h"
#include "AppState.h"
#include "Clock.h"
#include "Render/Chevron.h"
#include "Render/RockView.h"
#include "Render/Theme.h"
#include "Views/Controls/ChipButton.h"
#include "Views/Tower/RockPileView.h"
#include "Views/Tower/TowerRockArea.h"
#include "Views/Tower/WeekDropdown.h"
#include "Views/Tower/WishCard.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QJsonObject>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The column under the header: padding and spacing around the pile.
constexpr qreal sidePadding = 24;
// Space above the rock area, below the header chips.
constexpr qreal topPadding = 4;
// Height of the row under the card that holds the date or break hint and the delete chip.
constexpr qreal footerHeight = 26;
constexpr qreal hintBlock = 28;
// Vertical margin inside the pile widget, counted twice in the scroll content height.
constexpr qreal pilePadding = 8;

const QString rockHint = QStringLiteral("돌을 누르면 소원이 보여.");
const QString emptyText = QStringLiteral("돌탑을 쌓으면\n소원이 이루어질 거야.");

Animation selectionSpring()
{
    return Animation::spring(0.3, 0.7);
}
// The rocks above a broken one sliding into its gap.
Animation rockSlide()
{
    return Animation::spring(0.45, 0.6);
}
// The card closing while the broken rock shrinks and fades.
Animation vanishFade()
{
    return Animation::easeIn(0.22);
}

// The spacing above the block under the pile plus the block's height.
qreal blockHeight(const std::optional<Wish> &selected)
{
    // With a card, this is a 10 gap, the card, 6, the footer and 6. A one-line text card (46)
    // gives 10+46+6+26+6 = 94. Without a card it is 4 plus the hint block, which is 32.
    return selected ? 10 + TowerView::wishCardHeight(*selected) + 6 + footerHeight + 6 : 4 + hintBlock;
}

bool hasDrawing(const Wish &wish)
{
    // A stroke list that is present but empty counts as no drawing.
    return wish.drawingStrokes && !wish.drawingStrokes->isEmpty();
}

} // namespace

// MARK: TowerView

TowerView::TowerView(AppState &state, Analytics &analytics, QWidget *parent)
    : QWidget(parent)
    , m_state(state)
    , m_analytics(analytics)
    , m_weekSnapshot(TowerWeekSnapshot::empty())
    , m_block(new AnimatedValue(blockHeight(std::nullopt), this))
    , m_cardPresence(new AnimatedValue(0, this))
    , m_pickerPresence(new AnimatedValue(0, this))
    , m_breakLook(new AnimatedValue(0, this))
    , m_pile(new RockPileView)
    , m_rockArea(new TowerRockArea(m_pile, this))
    , m_card(new WishCard(this))
    , m_deleteButton(new ChipButton(this))
    , m_weekPicker(new ChipButton(this))
    , m_tallToggle(new ChipButton(this))
    , m_dropdown(new WeekDropdown(this))
{
    // `relayout` adds these two margins to the pile's own height when sizing the scroll content.
    m_pile->setContentsMargins(0, int(pilePadding), 0, int(pilePadding));
    m_pile->setAppearance(m_state.appearance());
    m_rockArea->setObjectName(QStringLiteral("rockArea"));
    m_card->setObjectName(QStringLiteral("wishCard"));
    // The card and delete chip stay hidden until `relayout` finds a card with presence to show.
    m_card->hide();
    m_deleteButton->setObjectName(QStringLiteral("deleteButton"));
    m_deleteButton->hide();
    m_weekPicker->setObjectName(QStringLiteral("weekPicker"));
    m_weekPicker->setToolTip(QStringLiteral("돌탑 주 선택"));
    m_tallToggle->setObjectName(QStringLiteral("tallToggle"));
    m_dropdown->setObjectName(QStringLiteral("weekDropdown"));
    m_dropdown->hide();
    // The header above the column, the week list above everything.
    m_weekPicker->raise();
    m_tallToggle->raise();
    m_dropdown->raise();

    // Each stage delay comes from the break sequence, so the timer is restarted once per stage
    // rather than repeating.
    m_breakTimer.setSingleShot(true);
    connect(&m_breakTimer, &QTimer::timeout, this, &TowerView::runBreakStage);

    connect(m_pile, &RockPileView::tapped, this, &TowerView::rockTapped);
    connect(m_pile, &RockPileView::backgroundTapped, this, &TowerView::clearSelection);
    connect(m_weekPicker, &QAbstractButton::clicked, this,
            [this] { setWeekPickerOpen(!m_isWeekPickerOpen, Animation::easeInOut(0.14)); });
    connect(m_tallToggle, &QAbstractButton::clicked, this, &TowerView::toggleTall);
    connect(m_deleteButton, &QAbstractButton::clicked, this, &TowerView::deleteButtonPressed);
    m_dropdown->onPick = [this](int entry) { weekPicked(entry); };

    // These three values change geometry, so every frame of their animation re-lays out the
    // children.
    for (AnimatedValue *value : {m_block, m_cardPresence, m_pickerPresence}) {
        connect(value, &AnimatedValue::valueChanged, this, [this] {
            relayout();
            update();
        });
    }

    // The breaking look only recolours the chips and cross-fades the footer text, so it needs no
    // layout of its own beyond what `syncChips` does.
    connect(m_breakLook, &AnimatedValue::valueChanged, this, [this] {
        syncChips();
        update();
    });

    // Before the view appears, wish changes are ignored. `appear` builds the snapshot itself.
    connect(&m_state, &AppState::wishesChanged, this, [this] {
        // While a broken rock's wish goes, the rocks above slide into the gap.
        if (m_hasAppeared)
            refreshWeekSnapshot(std::nullopt,
                                m_break.stage() == RockBreakSequence::Stage::sliding ? std::optional(rockSlide())
                                                                                     : std::nullopt);
    });
    connect(&m_state, &AppState::isTowerTallChanged, this, &TowerView::syncChips);
    // Any change to the look applies to the pile and to the empty-state rock painted here.
    const auto lookChanged = [this] {
        m_pile->setAppearance(m_state.appearance());
        update();
    };
    for (auto signal :
         {&AppState::selectedCharacterChanged, &AppState::customRockShapeChanged, &AppState::usesCustomRockChanged,
          &AppState::rockColorChanged, &AppState::rockExpressionChanged})
        connect(&m_state, signal, this, lookChanged);

    // The pile gets the idle break state and the chips their labels before the first appearance.
    syncPile();
    syncChips();
}

// Disconnecting first keeps the wish-change signal raised by the deletion from re-entering this
// half-destroyed view.
TowerView::~TowerView()
{
    // A rock that burst is deleted even when the screen goes away first.
    if (m_break.awaitsDeletion()) {
        disconnect(&m_state, nullptr, this, nullptr);
        deleteBrokenWish();
    }
}

// MARK: Inputs and change handlers

void TowerView::setHighlightID(std::optional<QUuid> id)
{
    if (id == m_highlightID)
        return;
    // Before appearance the id is only stored. `appear` then opens it.
    m_highlightID = id;
    if (m_hasAppeared && id)
        highlightChanged(*id);
}

void TowerView::setDropID(std::optional<QUuid> id)
{
    // Forwarded at once. Per the pile's contract, it only drops a rock if set before the pile is
    // first shown.
    m_dropID = id;
    m_pile->setDropID(id);
}

void TowerView::setSelectedWeekStart(std::optional<QDateTime> start)
{
    if (start == m_selectedWeekStart)
        return;
    // Changes before appearance are only stored. `appear` reads them when it builds the snapshot.
    m_selectedWeekStart = start;
    if (m_hasAppeared)
        weekStartChanged();
}

bool TowerView::event(QEvent *event)
{
    // Polished right before it is first shown, or first rendered without
    // being shown (screenshots): either way the view appears.
    if (event->type() == QEvent::Polish && !m_hasAppeared)
        appear();
    return QWidget::event(event);
}

void TowerView::appear()
{
    // The snapshot is built first so the highlighted wish can be looked up among the displayed
    // ones. A highlight outside the displayed week leaves nothing selected.
    m_hasAppeared = true;
    refreshWeekSnapshot(std::nullopt);
    if (m_highlightID) {
        std::optional<Wish> highlighted;
        for (const Wish &wish : m_weekSnapshot.displayedWishes) {
            if (wish.id == *m_highlightID)
                highlighted = wish;
        }
        setSelected(highlighted, std::nullopt);
    }
    // Opening the first displayed rock applies only when no highlight was found.
    if (!m_selected && m_opensFirstRock && !m_weekSnapshot.displayedWishes.isEmpty())
        setSelected(m_weekSnapshot.displayedWishes.first(), std::nullopt);
    // The first layout after appearing jumps the scroll to its anchored edge.
    m_jumpToAnchor = true;
    relayout();
}

void TowerView::weekStartChanged()
{
    // The card closes before the snapshot is replaced, so the selection never refers to a wish
    // from another week.
    clearSelection();
    setWeekPickerOpen(false, std::nullopt);
    refreshWeekSnapshot(std::nullopt);
}

void TowerView::highlightChanged(const QUuid &id)
{
    // The current week, with the new wish opened. Done here rather than by
    // the week handler, which would close the card again.
    if (m_selectedWeekStart) {
        // Cleared and announced directly, since going through `setSelectedWeekStart` would run
        // `weekStartChanged` and clear the selection.
        m_selectedWeekStart.reset();
        Q_EMIT selectedWeekStartChanged(std::nullopt);
    }
    setWeekPickerOpen(false, std::nullopt);
    refreshWeekSnapshot(std::nullopt);
    std::optional<Wish> made;
    // Searched in all wishes, not the snapshot, so a wish is found even when it is not among the
    // displayed ones.
    for (const Wish &wish : m_state.wishes()) {
        if (wish.id == id)
            made = wish;
    }
    setSelected(made, std::nullopt);
    m_jumpToAnchor = true;
    relayout();
}

void TowerView::refreshWeekSnapshot(std::optional<QDateTime> selectedWeekStart, std::optional<Animation> slide)
{
    const TowerWeek before = m_weekSnapshot.displayedWeek;
    // An explicit week overrides the stored one. Otherwise the stored week is used, and none means
    // the current week.
    m_weekSnapshot =
        TowerWeekSnapshot(m_state.wishes(), selectedWeekStart ? selectedWeekStart : m_selectedWeekStart, Clock::now());
    // A different week jumps the scroll to its anchor. The same week keeps the reader's position.
    if (!(m_weekSnapshot.displayedWeek == before))
        m_jumpToAnchor = true;
    // `slide` is only set while a broken rock's wish is being removed, so the rocks above move
    // into the gap.
    m_pile->setWishes(m_weekSnapshot.displayedWishes, slide);
    m_dropdown->setEntries(m_weekSnapshot.entries, m_weekSnapshot.displayedWeek);
    syncChips();
    relayout();
    update();
}

void TowerView::setSelected(std::optional<Wish> wish, std::optional<Animation> animation)
{
    const std::optional<QUuid> before = m_selected ? std::optional(m_selected->id) : std::nullopt;
    const std::optional<QUuid> after = wish ? std::optional(wish->id) : std::nullopt;
    m_selected = wish;
    if (wish) {
        // The last opened wish is kept after deselection so the card can slide out showing it
        // while the selection is already empty.
        m_shownCard = wish;
        m_card->setWish(*wish);
    }
    m_pile->setSelectedID(after, animation);
    const qreal block = blockHeight(m_selected);
    const qreal presence = m_selected ? 1 : 0;
    // The block and the card share one curve, so the rock area shrinks exactly as the card rises.
    if (animation) {
        m_block->animateTo(block, *animation);
        m_cardPresence->animateTo(presence, *animation);
    } else {
        m_block->setValue(block);
        m_cardPresence->setValue(presence);
    }
    // Opening another rock or closing the card abandons a half-broken rock,
    // but never a burst under way.
    if (before != after && !m_break.isBursting()) {
        cancelBreaking();
        // Set directly rather than animated, so the chip and footer show the plain look for the
        // newly opened wish.
        m_breakLook->setValue(0); // another card: nothing to fade
    }
    syncChips();
    relayout();
    update();
}

void TowerView::clearSelection()
{
    // A no-op with nothing open, so background taps start no animation.
    if (m_selected)
        setSelected(std::nullopt, selectionSpring());
}

void TowerView::setWeekPickerOpen(bool open, std::optional<Animation> animation)
{
    // Repeated calls with the same state neither restart the animation nor re-layout.
    if (open == m_isWeekPickerOpen)
        return;
    m_isWeekPickerOpen = open;
    if (animation)
        m_pickerPresence->animateTo(open ? 1 : 0, *animation);
    else
        m_pickerPresence->setValue(open ? 1 : 0);
    syncChips();
    relayout();
}

// MARK: Actions

void TowerView::rockTapped(const Wish &wish)
{
    // A tap on the rock being broken counts as a break tap, not an opening, and no open event is
    // tracked.
    if (m_break.rockID() == wish.id) {
        advanceBreak(wish);
        return;
    }
    m_analytics.track(QStringLiteral("Tower Rock Opened"),
                      {{QStringLiteral("rock_age_days"), ageInDays(wish)},
                       {QStringLiteral("has_drawing"), hasDrawing(wish)},
                       {QStringLiteral("week_offset"), weekOffset()},
                       {QStringLiteral("tower_wish_count"), int(m_weekSnapshot.displayedWishes.size())}});
    setSelected(wish, selectionSpring());
}

void TowerView::weekPicked(int index)
{
    // Indices outside the current entries are ignored.
    if (index < 0 || index >= m_weekSnapshot.entries.size())
        return;
    const TowerWeekEntry entry = m_weekSnapshot.entries[index];
    const bool isCurrent = entry.week.start == currentWeekStart();
    m_analytics.track(QStringLiteral("Tower Week Changed"),
                      {{QStringLiteral("to_is_current_week"), isCurrent},
                       {QStringLiteral("to_wish_count"), int(entry.wishes.size())},
                       {QStringLiteral("from_week_offset"), weekOffset()},
                       {QStringLiteral("available_week_count"), int(m_weekSnapshot.entries.size())}});
    // The current week is stored as none, so the view keeps following the clock into later weeks.
    const std::optional<QDateTime> start = isCurrent ? std::nullopt : std::optional(entry.week.start);
    // Picking the shown week again still tracks the event but changes nothing.
    if (start == m_selectedWeekStart)
        return;
    m_selectedWeekStart = start;
    // The outside is told first. Its echo through `setSelectedWeekStart` then finds the value
    // unchanged and does nothing.
    Q_EMIT selectedWeekStartChanged(start);
    weekStartChanged();
}

void TowerView::toggleTall()
{
    const bool tall = m_state.isTowerTall();
    m_analytics.track(tall ? QStringLiteral("Tower Collapsed") : QStringLiteral("Tower Expanded"),
                      {{QStringLiteral("tower_wish_count"), int(m_weekSnapshot.displayedWishes.size())},
                       {QStringLiteral("week_offset"), weekOffset()}});
    // Only the state flips. The chip label follows through the state's change signal.
    m_state.setTowerTall(!tall);
}

void TowerView::deleteButtonPressed()
{
    // A burst cannot be taken back: the wish is on its way out.
    if (!m_selected || m_break.isBursting())
        return;
    // The chip toggles: it cancels a break of this rock, or starts one on the selected rock
    // otherwise.
    if (m_break.rockID() == m_selected->id) {
        m_analytics.track(
            QStringLiteral("Rock Break Cancelled"),
            {{QStringLiteral("taps_done"), m_break.taps()}, {QStringLiteral("rock_age_days"), ageInDays(*m_selected)}});
        cancelBreaking();
    } else {
        startBreaking(*m_selected);
    }
}

// MARK: Breaking

void TowerView::startBreaking(const Wish &wish)
{
    m_analytics.track(QStringLiteral("Rock Break Started"),
                      {{QStringLiteral("rock_age_days"), ageInDays(wish)},
                       {QStringLiteral("has_drawing"), hasDrawing(wish)},
                       {QStringLiteral("week_offset"), weekOffset()},
                       {QStringLiteral("tower_wish_count"), int(m_weekSnapshot.displayedWishes.size())}});
    m_break.start(wish);
    // The chip colours and footer text follow this value through its change handler.
    m_breakLook->animateTo(1, Animation::easeInOut(0.15));
    syncPile();
    syncChips();
    update();
}

void TowerView::advanceBreak(const Wish &wish)
{
    // Taps during the burst are ignored.
    if (!m_break.tap(wish.id, m_weekSnapshot.displayedWishes))
        return;
    syncPile();
    update();
    // Only the tap that moves the sequence into its burst stage starts the burst.
    if (m_break.stage() == RockBreakSequence::Stage::bursting)
        burst(wish);
}

void TowerView::burst(const Wish &wish)
{
    m_analytics.track(QStringLiteral("Rock Broken"),
                      {{QStringLiteral("rock_age_days"), ageInDays(wish)},
                       {QStringLiteral("has_drawing"), hasDrawing(wish)},
                       {QStringLiteral("week_offset"), weekOffset()},
                       {QStringLiteral("tower_wish_count_before"), int(m_break.weekWishes().size())},
                       {QStringLiteral("total_wish_count_before"), int(m_state.wishes().size())}});
    m_analytics.engage(QStringLiteral("$add"), {{QStringLiteral("total_rocks_broken"), 1}});
    // The burst stage's delay starts the timer, and `runBreakStage` then walks the later stages
    // one per timeout.
    m_breakTimer.start(*m_break.millisecondsToNext());
}

void TowerView::runBreakStage()
{
    m_break.advance();
    switch (m_break.stage()) {
    // The card closes with the same ease-in that shrinks and fades the rock in the pile.
    case RockBreakSequence::Stage::vanishing: {
        const Animation fade = vanishFade();
        setSelected(std::nullopt, fade);
        m_vanishing = m_break.rockID();
        m_pile->setVanishingID(m_vanishing, fade);
        break;
    }
    // Deleting raises the wish-change signal. Since the stage is now sliding, the snapshot refresh
    // animates the rocks above into the gap.
    case RockBreakSequence::Stage::sliding: deleteBrokenWish(); break;
    // Back to rest: the look, the vanishing rock and the pile's break state are all reset.
    case RockBreakSequence::Stage::idle:
        m_breakLook->setValue(0);
        m_vanishing.reset();
        m_pile->setVanishingID(std::nullopt);
        syncPile();
        syncChips();
        update();
        break;
    case RockBreakSequence::Stage::cracking:
    case RockBreakSequence::Stage::bursting: break;
    }
    // A further timer is scheduled only while the sequence reports another stage ahead.
    if (const std::optional<int> next = m_break.millisecondsToNext())
        m_breakTimer.start(*next);
}

void TowerView::deleteBrokenWish()
{
    // The sequence's stored week list is passed along with the rock.
    m_state.deleteWish(*m_break.rock(), m_break.weekWishes());
    m_state.syncAnalyticsProfile();
}

void TowerView::cancelBreaking()
{
    m_break.cancel();
    m_breakLook->animateTo(0, Animation::easeInOut(0.15));
    syncPile();
    syncChips();
    update();
}

QString TowerView::breakHint() const
{
    // Hints exist for three and two taps left. Any other count, including the last tap, gets the
    // last-tap hint.
    switch (RockBreakSequence::tapsToBreak - m_break.taps()) {
    case 3: return QStringLiteral("돌을 세 번 두드려!");
    case 2: return QStringLiteral("두 번 더 두드려!");
    default: return QStringLiteral("한 번 더!");
    }
}

// MARK: Derived values

QDateTime TowerView::currentWeekStart() const
{
    return TowerWeek::startFor(Clock::now(), TowerCalendar::current());
}

bool TowerView::isShowingCurrentWeek() const
{
    return m_weekSnapshot.displayedWeek.start == currentWeekStart();
}

int TowerView::weekOffset() const
{
    const QTimeZone zone = Clock::timeZone();
    // Both dates are taken in the app's zone so the division counts calendar weeks. For example,
    // 14 days before the current week gives 2, and later or invalid weeks give 0.
    const QDate shown = m_weekSnapshot.displayedWeek.start.toTimeZone(zone).date();
    const QDate current = currentWeekStart().toTimeZone(zone).date();
    if (!shown.isValid() || !current.isValid())
        return 0;
    // Both are Monday midnights: whole calendar weeks, whatever the year.
    return int(std::max<qint64>(0, shown.daysTo(current) / 7));
}

bool TowerView::isFocusingNewRock() const
{
    const QList<Wish> &wishes = m_weekSnapshot.displayedWishes;
    // True when the highlighted wish is the last displayed one. `relayout` then anchors the scroll
    // area to its top.
    return m_highlightID && !wishes.isEmpty() && wishes.last().id == *m_highlightID;
}

int TowerView::ageInDays(const Wish &wish)
{
    const QTimeZone zone = Clock::timeZone();
    const QDate made = wish.createdAt.toDateTime().toTimeZone(zone).date();
    const QDate today = Clock::now().toTimeZone(zone).date();
    if (!made.isValid() || !today.isValid())
        return 0;
    // Whole calendar days in the app's zone, so a wish made late yesterday is 1 day old.
    return int(made.daysTo(today));
}

qreal TowerView::wishCardHeight(const Wish &wish)
{
    // Any stroke list, even an empty one, gets the fixed drawing height.
    if (wish.drawingStrokes)
        return 90;
    // User-perceived characters, line by line (empty lines count).
    int rows = 0;
    for (const QString &line : wish.text.split(QLatin1Char('\n'))) {
        int characters = 0;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, line);
        while (finder.toNextBoundary() > 0)
            ++characters;
        // 28 characters per row, rounded up, with at least one row per line. A 30-character line
        // takes 2 rows.
        rows += std::max(1, (characters + 27) / 28);
    }
    // One row gives 46, two give 68, and three or more are capped at 90.
    return rows < 2 ? 46 : 46 + (std::min(rows, 3) - 1) * 22;
}

QString TowerView::dateString(const Timestamp &date)
{
    return QLocale(QLocale::Korean, QLocale::SouthKorea)
        .toString(date.toDateTime().toTimeZone(Clock::timeZone()), QStringLiteral("yyyy.MM.dd HH:mm"));
}

qreal TowerView::rockAreaHeight(qreal height) const
{
    // Uses the target block for the current selection, not the animated one that `relayout` uses.
    return height - topPadding - blockHeight(m_selected);
}

// MARK: Layout and painting

void TowerView::syncPile()
{
    m_pile->setBreaking(m_break.rockID(), m_break.taps(), m_break.isBursting());
}

void TowerView::syncChips()
{
    const bool open = m_isWeekPickerOpen;
    // The label tracks the displayed week, and the chevron points up while the list is open.
    static_cast<ChipButton *>(m_weekPicker)
        ->setLook(m_weekSnapshot.displayedWeek.label(Clock::now()),
                  open ? Chevron::Direction::up : Chevron::Direction::down, Theme::paper(), Theme::inkSoft());

    const bool tall = m_state.isTowerTall();
    static_cast<ChipButton *>(m_tallToggle)
        ->setLook(tall ? QStringLiteral("접기") : QStringLiteral("길게 보기"),
                  tall ? Chevron::Direction::up : Chevron::Direction::down, Theme::paper(), Theme::inkSoft());
    m_tallToggle->setToolTip(tall ? QStringLiteral("늘인 창을 도로 접기")
                                  : QStringLiteral("창을 길게 늘여 돌탑을 한눈에 보기"));
    // The height toggle is hidden when the week has no rocks.
    m_tallToggle->setVisible(!m_weekSnapshot.displayedWishes.isEmpty());

    // Compared with the shown card rather than the selection, so the label holds while the card
    // slides out.
    const bool breaking = m_shownCard && m_break.rockID() == m_shownCard->id;
    const qreal look = std::clamp(m_breakLook->value(), 0.0, 1.0);
    // The look blends from a paper chip with soft ink at 0 to an ink chip with paper text at 1.
    // For example, 0.5 gives a halfway mix.
    static_cast<ChipButton *>(m_deleteButton)
        ->setLook(breaking ? QStringLiteral("그만두기") : QStringLiteral("돌 부수기"), std::nullopt,
                  Theme::mix(Theme::paper(), Theme::ink(), look), Theme::mix(Theme::inkSoft(), Theme::paper(), look));
    m_deleteButton->setToolTip(breaking ? QStringLiteral("부수기 그만두기") : QStringLiteral("이 돌 부수기"));
    // Labels change the chips' size hints, so their geometry is recomputed.
    relayout();
}

QRectF TowerView::cardBlock() const
{
    // Card, spacing, footer and bottom padding, slid down as it leaves.
    if (!m_shownCard)
        return {};
    const qreal card = wishCardHeight(*m_shownCard);
    const qreal block = card + 6 + footerHeight + 6;
    // Slides down by the hidden share of the block. Presence 0.5 with an 80-high block moves it 40
    // below its resting place at the bottom.
    const qreal slide = (1 - m_cardPresence->value()) * block;
    return QRectF(sidePadding, height() - block + slide, width() - 2 * sidePadding, block);
}

void TowerView::relayout()
{
    const bool empty = m_weekSnapshot.displayedWishes.isEmpty();
    const qreal columnWidth = std::max(0.0, width() - 2 * sidePadding);

    m_rockArea->setVisible(!empty);
    if (!empty) {
        // Uses the animated block, so the scroll area resizes with each frame. For example, height
        // 600 and block 94 leave 502.
        const int area = std::max(0, int(std::lround(height() - topPadding - m_block->value())));
        const int content = int(std::ceil(m_pile->pileHeight() + 2 * pilePadding));
        m_rockArea->arrange(QRect(int(sidePadding), int(topPadding), int(columnWidth), area), content,
                            isFocusingNewRock(), m_jumpToAnchor && m_hasAppeared);
        if (m_hasAppeared)
            m_jumpToAnchor = false;
    }

    const qreal presence = m_cardPresence->value();
    // A tiny threshold treats a card faded almost to nothing as gone.
    const bool cardShown = !empty && m_shownCard && presence > 0.001;
    m_card->setVisible(cardShown);
    // Rocks can only be broken in the current week.
    m_deleteButton->setVisible(cardShown && isShowingCurrentWeek());
    if (cardShown) {
        const QRectF block = cardBlock();
        const qreal card = wishCardHeight(*m_shownCard);
        m_card->setGeometry(int(std::lround(block.left())), int(std::lround(block.top())),
                            int(std::lround(block.width())), int(card));
        m_card->setOpacity(std::clamp(presence, 0.0, 1.0));
        const QSize chip = m_deleteButton->sizeHint();
        const qreal footerTop = block.top() + card + 6;
        m_deleteButton->setGeometry(int(std::lround(block.right() - 4 - chip.width())),
                                    int(std::lround(footerTop + (footerHeight - chip.height()) / 2)), chip.width(),
                                    chip.height());
        static_cast<ChipButton *>(m_deleteButton)->setOpacity(std::clamp(presence, 0.0, 1.0));
    }

    const QSize picker = m_weekPicker->sizeHint();
    m_weekPicker->setGeometry(16, 2, picker.width(), picker.height());
    const QSize toggle = m_tallToggle->sizeHint();
    m_tallToggle->setGeometry(16 + picker.width() + 8, 2, toggle.width(), toggle.height());

    const qreal shown = m_pickerPresence->value();
    m_dropdown->setVisible(shown > 0.001);
    if (shown > 0.001) {
        const int listHeight = int(m_dropdown->listHeight());
        // The list hangs from the header bottom at 34 and slides up by its hidden share, so at
        // presence 0 it sits fully above that line.
        m_dropdown->setGeometry(16, int(std::lround(2 + 32 - (1 - shown) * listHeight)), int(WeekDropdown::listWidth),
                                listHeight);
        // The opacity effect exists only while the list is partly shown, and is removed once fully
        // open.
        if (shown < 1) {
            auto *effect = qobject_cast<QGraphicsOpacityEffect *>(m_dropdown->graphicsEffect());
            if (!effect) {
                effect = new QGraphicsOpacityEffect(m_dropdown);
                m_dropdown->setGraphicsEffect(effect);
            }
            effect->setOpacity(shown);
        } else if (m_dropdown->graphicsEffect()) {
            m_dropdown->setGraphicsEffect(nullptr);
        }
    }
}

void TowerView::resizeEvent(QResizeEvent *)
{
    relayout();
}

void TowerView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);

    if (m_weekSnapshot.displayedWishes.isEmpty()) {
        // The user's own rock over two lines, in a 300-high frame.
        const QFont font = Theme::font(16, QFont::DemiBold);
        const QRectF textBounds =
            QFontMetricsF(font).boundingRect(QRectF(0, 0, width(), 1000), Qt::AlignHCenter | Qt::AlignTop, emptyText);
        const qreal stack = 92 + 16 + textBounds.height();
        // A 300-high frame is centred in the space below the top padding. Height 600 gives a frame
        // top of 152, and the 92 rock, 16 gap and text are centred inside it.
        const qreal frameTop = (height() - (topPadding + 300)) / 2 + topPadding;
        const qreal top = frameTop + (300 - stack) / 2;
        // Drawn from the sprite made for the pixels it lands on.
        const RockImage rock{92, m_state.appearance(), 0.5, false, true};
        const qreal side = rock.spriteSide();
        painter.save();
        painter.setOpacity(0.95);
        // The sprite square is centred 46 down, the middle of the 92-high rock slot.
        RockSpriteCache::drawTrimmed(painter, QRectF(width() / 2.0 - side / 2, top + 46 - side / 2, side, side),
                                     rock.sprite(RockImage::deviceScale(painter)));
        painter.restore();
        painter.setFont(font);
        painter.setPen(Theme::ink());
        painter.drawText(QRectF(0, top + 92 + 16, width(), textBounds.height()), Qt::AlignHCenter | Qt::AlignTop,
                         emptyText);
        return;
    }

    const qreal presence = std::clamp(m_cardPresence->value(), 0.0, 1.0);
    // The tap hint fades out as the card comes in, so the two cross-fade.
    if (presence < 1) {
        painter.save();
        painter.setOpacity(1 - presence);
        painter.setFont(Theme::caption());
        painter.setPen(Theme::inkSoft());
        painter.drawText(QRectF(0, 0, width(), height() - 12), Qt::AlignHCenter | Qt::AlignBottom, rockHint);
        painter.restore();
    }
    if (m_shownCard && presence > 0) {
        const QRectF block = cardBlock();
        const QRectF footer(block.left() + 4, block.top() + wishCardHeight(*m_shownCard) + 6, block.width() - 8,
                            footerHeight);
        // The hint fades in over the date as breaking starts, and back out.
        const qreal look = std::clamp(m_breakLook->value(), 0.0, 1.0);
        painter.setFont(Theme::caption());
        painter.setPen(Theme::inkSoft());
        // The date and the break hint cross-fade by the breaking look, both scaled by the card's
        // presence.
        if (look < 1) {
            painter.setOpacity(presence * (1 - look));
            painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, dateString(m_shownCard->createdAt));
        }
        if (look > 0) {
            painter.setOpacity(presence * look);
            painter.drawText(footer, Qt::AlignLeft | Qt::AlignVCenter, breakHint());
        }
    }
}

void TowerView::mousePressEvent(QMouseEvent *event)
{
    // Presses reach here only on the view's own background. Only a left press followed by a left
    // release counts as a tap.
    m_pressedBackground = event->button() == Qt::LeftButton;
    event->accept();
}

void TowerView::mouseReleaseEvent(QMouseEvent *event)
{
    // The flag is reset on every release, so one press yields at most one background tap.
    if (event->button() != Qt::LeftButton || !std::exchange(m_pressedBackground, false))
        return;
    event->accept();
    // The card and its footer are not background.
    if (m_selected && cardBlock().contains(event->position()))
        return;
    clearSelection();
    setWeekPickerOpen(false, std::nullopt);
}
