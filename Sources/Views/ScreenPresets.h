#pragma once

// Where the panel's screens start when a host wants something other than a
// fresh start: the screenshots and the preview window show a screen, a mode
// or a half-finished drawing this way. Hosts hand it down explicitly (root →
// home or onboarding → the screen); the screens never look anywhere else.

#include "Models.h"

#include <QString>

#include <optional>

struct ScreenPresets {
    // The home screen's first screen.
    enum class Home { talk, tower, customize, redraw, settings };

    Home home = Home::talk;
    // The composer starts in drawing mode.
    bool drawingComposer = false;
    // The tower opens its first rock when no new wish is opened.
    bool opensFirstRock = false;
    // The outline pads (onboarding, redraw) start with this outline kept.
    std::optional<CustomRockShape> draft;
    // The onboarding pad starts blank, without the guide.
    bool blankPad = false;
    // The autostart entry the settings row "로그인하면 켜기" shows and writes
    // (the tray program passes the user's); empty for the previews, whose
    // pictures must not depend on the machine: the row shows off and
    // cannot be switched on.
    QString loginItemFile;

    bool operator==(const ScreenPresets &) const = default;
};
