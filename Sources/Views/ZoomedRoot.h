#pragma once

#include "Views/ScreenPresets.h"

#include <QWidget>

class Analytics;
class AppState;
class RootView;

// RootView scaled by a zoom (the panel zoom) about its top-left corner; with
// zoom 1 simply the root view.
class ZoomedRoot : public QWidget {
    Q_OBJECT
public:
    ZoomedRoot(AppState &state, Analytics &analytics, const ScreenPresets &presets, qreal zoom,
               QWidget *parent = nullptr);

    RootView *rootView() const { return m_root; }

private:
    RootView *m_root = nullptr;
};
