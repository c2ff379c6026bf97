#pragma once
// Where the main window opens, and what is remembered of it when it closes. Pure functions over
// screen sizes, so that the rules can be checked without a display.
//
// The remembered rectangle is the window's client area in desktop coordinates; saving and
// restoring the same kind of rectangle keeps the window from creeping by its title-bar height.

#include <QRect>
#include <QSize>

// Default client size for a primary screen of `screen` pixels.
QSize DefaultClientSize(QSize screen);

struct TSavedPlacement {
    int lastX = 0;
    int lastY = 0;
    int lastWidth = 0;
    int lastHeight = 0;
    int lastScreenWidth = 0;
    int lastScreenHeight = 0;
    bool maximized = false;
};

struct TPlacement {
    QRect geometry; // client rectangle to give the window
    bool maximize = false;
    bool usedSaved = false; // false: default size, centred on the primary screen
};

// `desktop` is the union of all monitors, `primary` the primary screen's geometry and
// `primaryAvailable` its part not taken by panels.
TPlacement RestorePlacement(const TSavedPlacement& saved, QRect desktop, QRect primary, QRect primaryAvailable);

// What to remember on closing. `normal` is the window's client rectangle in the normal state
// (for a maximised window: its restored bounds). A minimised window keeps the old placement.
TSavedPlacement SavePlacement(const TSavedPlacement& previous, QRect desktop, QRect current, QRect normal,
                              bool maximized, bool minimized);
