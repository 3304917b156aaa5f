#pragma once

// The idle rock's picture: the user's rock at metrics.rockSize, turned by the
// roll about its centre, in the middle of a panel of metrics.panelSize with
// nothing behind it. Repaints only when something it shows changes.

#include "Models.h"

#include <QWidget>

class AppState;
class IdleRockMetrics;
class IdleRockRoll;

class IdleRockView : public QWidget {
    Q_OBJECT
public:
    IdleRockView(AppState &state, IdleRockMetrics &metrics, IdleRockRoll &roll, QWidget *parent = nullptr);

    // The rock drawn, as last read from the state.
    const RockAppearance &appearance() const { return m_appearance; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refreshAppearance();

    AppState &m_state;
    IdleRockMetrics &m_metrics;
    IdleRockRoll &m_roll;
    // Kept rather than read per frame: the custom outline is a list to copy.
    RockAppearance m_appearance;
};
