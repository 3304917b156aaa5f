#pragma once

// The tower tab of the home screen: one week's pile of wish rocks, a chip
// that picks the week from a drop-down list, a chip that stretches the panel
// for a tall pile, the card of the opened rock, and breaking a rock of the
// current week: "돌 부수기", three taps on the rock, a burst, and the wish is
// deleted with the rocks above sliding into the gap.
//
// Hosting (the home screen):
// - Make a TowerView each time the tower tab is entered and delete it when
//   the tab is left; `state` and `analytics` must outlive it.
// - Before it is first shown (or rendered), give it the host's values with
//   setHighlightID() (the wish just made), setDropID() (the rock that falls
//   onto the pile) and setSelectedWeekStart() (the week the user picked;
//   none means the current week). On its first show it builds the week
//   snapshot, opens the highlighted wish when it is in the displayed week,
//   and otherwise, when the host asked for it with setOpensFirstRock(), the
//   first rock.
// - Later calls are changes: a new highlight (a wish made while the tower
//   is shown) shows the current week and opens that wish; a new week start
//   closes the card and the week list and shows that week. Setting an equal
//   value changes nothing.
// - The week start is a two-way binding: when the user picks a week, or a
//   new highlight brings back the current week, the view emits
//   selectedWeekStartChanged() with the new value (already applied); the
//   host stores it.
// - The tall layout is AppState::isTowerTall(); the host turns it into a
//   taller panel and gives the view the height. The view lays itself out in
//   whatever size it gets (320 wide in the panel).
// - Changes of AppState::wishes() (a wish added or deleted anywhere) rebuild
//   the snapshot.
// - Breaking a rock runs a timed sequence of about 1.2 s; if the view is
//   deleted before the wish has been deleted, the deletion happens at once.
//
// Events recorded into the given Analytics: "Tower Rock Opened",
// "Tower Week Changed", "Tower Expanded", "Tower Collapsed",
// "Rock Break Started", "Rock Break Cancelled", "Rock Broken" (and the
// profile update "$add" {"total_rocks_broken": 1}).

#include "Models.h"
#include "Render/Animation.h"
#include "RockBreakSequence.h"
#include "TowerWeek.h"

#include <QDateTime>
#include <QTimer>
#include <QUuid>
#include <QWidget>

#include <optional>

class AnimatedValue;
class Analytics;
class AppState;
class QAbstractButton;
class RockPileView;
class TowerRockArea;
class WeekDropdown;
class WishCard;

class TowerView : public QWidget {
    Q_OBJECT
public:
    TowerView(AppState &state, Analytics &analytics, QWidget *parent = nullptr);
    ~TowerView() override;

    // Inputs from the host (see the top of this file).
    std::optional<QUuid> highlightID() const { return m_highlightID; }
    void setHighlightID(std::optional<QUuid> id);
    std::optional<QUuid> dropID() const { return m_dropID; }
    void setDropID(std::optional<QUuid> id);
    std::optional<QDateTime> selectedWeekStart() const { return m_selectedWeekStart; }
    void setSelectedWeekStart(std::optional<QDateTime> start);
    bool opensFirstRock() const { return m_opensFirstRock; }
    void setOpensFirstRock(bool opens) { m_opensFirstRock = opens; }

    // View state, read-only.
    const std::optional<Wish> &selected() const { return m_selected; }
    std::optional<QUuid> breakingID() const { return m_break.rockID(); }
    int crackStage() const { return m_break.taps(); }
    bool isShattering() const { return m_break.isBursting(); }
    // 0 → 1 as the open rock's footer turns to breaking (the chip's colours,
    // the hint over the date), eased in and out over 0.15 s both ways.
    AnimatedValue *breakingLook() const { return m_breakLook; }
    const RockBreakSequence &breakSequence() const { return m_break; }
    std::optional<QUuid> vanishing() const { return m_vanishing; }
    bool isWeekPickerOpen() const { return m_isWeekPickerOpen; }
    const TowerWeekSnapshot &weekSnapshot() const { return m_weekSnapshot; }

    // The displayed week is the week of now.
    bool isShowingCurrentWeek() const;
    // Whole weeks from the displayed week's start back from the current
    // week's start, counted in calendar days (right across New Year); 0 for
    // the current week and for weeks after it.
    int weekOffset() const;
    // The highlighted wish is the top rock of the displayed pile.
    bool isFocusingNewRock() const;
    // "돌을 세 번 두드려!", "두 번 더 두드려!" or "한 번 더!" by the taps left.
    QString breakHint() const;
    // The height of the pile's area in a view `height` high, for the current
    // selection (at rest).
    qreal rockAreaHeight(qreal height) const;

    // Calendar days from the day of the wish to today (current time zone).
    static int ageInDays(const Wish &wish);
    // 46, 68 or 90 by the rows a text needs (28 characters a row, at most
    // three rows); 90 for a drawn wish.
    static qreal wishCardHeight(const Wish &wish);
    // "yyyy.MM.dd HH:mm" in the current time zone.
    static QString dateString(const Timestamp &date);

    // The parts, for the host's previews, tests and benchmarks.
    RockPileView *pile() const { return m_pile; }
    TowerRockArea *rockArea() const { return m_rockArea; }

    QSize sizeHint() const override { return {320, 378}; }

Q_SIGNALS:
    // The view changed the week binding (already applied).
    void selectedWeekStartChanged(std::optional<QDateTime> start);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    bool event(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    // The change handlers.
    void appear();
    void weekStartChanged();
    void highlightChanged(const QUuid &id);

    // With `slide`, rocks that change seat move along it.
    void refreshWeekSnapshot(std::optional<QDateTime> selectedWeekStart, std::optional<Animation> slide = std::nullopt);
    void setSelected(std::optional<Wish> wish, std::optional<Animation> animation);
    void clearSelection();
    void setWeekPickerOpen(bool open, std::optional<Animation> animation);
    void rockTapped(const Wish &wish);
    void weekPicked(int entry);
    void toggleTall();
    void deleteButtonPressed();

    // Breaking.
    void startBreaking(const Wish &wish);
    void advanceBreak(const Wish &wish);
    void burst(const Wish &wish);
    void cancelBreaking();
    void runBreakStage();
    void deleteBrokenWish();

    void syncPile();
    void syncChips();
    void relayout();
    QRectF cardBlock() const;
    QDateTime currentWeekStart() const;

    AppState &m_state;
    Analytics &m_analytics;

    std::optional<QUuid> m_highlightID;
    std::optional<QUuid> m_dropID;
    std::optional<QDateTime> m_selectedWeekStart;
    std::optional<Wish> m_selected;
    RockBreakSequence m_break;
    std::optional<QUuid> m_vanishing;
    bool m_isWeekPickerOpen = false;
    TowerWeekSnapshot m_weekSnapshot;
    bool m_hasAppeared = false;
    bool m_opensFirstRock = false;

    // The wish on the card, kept while the card slides away.
    std::optional<Wish> m_shownCard;
    bool m_jumpToAnchor = true;
    bool m_pressedBackground = false;

    // Runs the break's timed stages.
    QTimer m_breakTimer;

    AnimatedValue *m_block;        // column spacing + the block under the pile
    AnimatedValue *m_cardPresence; // 0 → 1 as the card slides in
    AnimatedValue *m_pickerPresence;
    AnimatedValue *m_breakLook;

    RockPileView *m_pile;
    TowerRockArea *m_rockArea;
    WishCard *m_card;
    QAbstractButton *m_deleteButton;
    QAbstractButton *m_weekPicker;
    QAbstractButton *m_tallToggle;
    WeekDropdown *m_dropdown;
};
