/*
 * Computes the main window's opening rectangle and the record it is rebuilt from next time.
 * SavePlacement stores the rectangle together with the desktop size; RestorePlacement uses it only
 * if that size is unchanged, and otherwise centres DefaultClientSize on the primary screen. No
 * state is kept between calls.
 */
#include "app/placement.h"

#include <algorithm>

QSize DefaultClientSize(QSize screen)
{
    const int w = screen.width();
    const int h = screen.height();
    // Each limit is exclusive: a 1366x768 screen gets 1130 by 570, since 768 is no longer below
    // 768.
    const int width = w < 1024 ? 730 : w < 1280 ? 870 : w < 1600 ? 1130 : 1270;
    const int height = h < 768 ? 480 : h < 1024 ? 570 : h < 1200 ? 760 : 900;
    return {width, height};
}

TPlacement RestorePlacement(const TSavedPlacement& saved, QRect desktop, QRect primary, QRect primaryAvailable)
{
    TPlacement result;
    const bool sameDesktop = desktop.width() == saved.lastScreenWidth && desktop.height() == saved.lastScreenHeight;
    // A record never filled in has zero sizes and fails here, so it leads to the default size.
    const bool sizeFits = saved.lastWidth > 100 && saved.lastHeight > 100 && saved.lastWidth <= desktop.width()
                          && saved.lastHeight <= desktop.height();
    if (sameDesktop && sizeFits) {
        // At least 100 pixels of the window stay on the desktop.
        const int x =
            std::clamp(saved.lastX, desktop.left(), std::max(desktop.left(), desktop.left() + desktop.width() - 100));
        const int y =
            std::clamp(saved.lastY, desktop.top(), std::max(desktop.top(), desktop.top() + desktop.height() - 100));
        result.geometry = QRect(x, y, saved.lastWidth, saved.lastHeight);
        result.usedSaved = true;
    } else {
        const QSize size = DefaultClientSize(primary.size());
        const QRect area = primaryAvailable.isValid() ? primaryAvailable : primary;
        QRect rect(QPoint(0, 0), size);
        rect.moveCenter(area.center());
        result.geometry = rect;
    }
    // A primary screen narrower than 1024 maximizes the window whichever rectangle was chosen
    // above.
    result.maximize = primary.width() < 1024 || saved.maximized;
    return result;
}

TSavedPlacement SavePlacement(const TSavedPlacement& previous, QRect desktop, QRect current, QRect normal,
                              bool maximized, bool minimized)
{
    TSavedPlacement saved = previous;
    saved.lastScreenWidth = desktop.width();
    saved.lastScreenHeight = desktop.height();
    QRect keep;
    if (maximized) {
        if (normal.width() >= 1 && normal.height() >= 1)
            keep = normal;
    } else if (!minimized) {
        keep = current;
    }
    // Still null for a minimised window or unusable normal bounds, so the rectangle copied from
    // previous survives.
    if (!keep.isNull()) {
        saved.lastX = keep.x();
        saved.lastY = keep.y();
        saved.lastWidth = keep.width();
        saved.lastHeight = keep.height();
    }
    saved.maximized = maximized;
    return saved;
}
