/*
 * Turns gestures on the list's views into a call on the frame: ToggleView at once, or
 * GoFullScreenSoon with a 100 ms delay. Activation and filtered events both end in
 * FullScreenOrWindowed, which does nothing until the main window is ready or while full screen is
 * active.
 */
#include "frame/fullscreengestures.h"

#include "browser/filelistmodel.h"
#include "fileops/filetests.h"
#include "fileops/guarded.h"
#include "fileops/windowhelpers.h"
#include "frame/mainframe.h"
#include "settings/programsettings.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>

namespace {
// The full-screen timer's delay for the list's gestures.
constexpr int kGestureDelayMs = 100;
} // namespace

TFullScreenGestures::TFullScreenGestures(TMainFrame& frame) : QObject(&frame), FFrame(frame)
{
    for (QAbstractItemView* view : frame.Listing().Views()) {
        if (!view)
            continue;
        view->installEventFilter(this);
        // Mouse presses reach an item view through its viewport and keys through the view itself,
        // so both need the filter.
        view->viewport()->installEventFilter(this);
        connect(view, &QAbstractItemView::activated, this,
                [this](const QModelIndex& index) { Guarded([&] { MovieActivated(index); }); });
    }
}

void TFullScreenGestures::FullScreenOrWindowed(bool windowed)
{
    if (!FFrame.MainWindowReady() || FFrame.IsFullScreen())
        return;
    if (windowed)
        FFrame.ToggleView();
    else
        FFrame.GoFullScreenSoon(kGestureDelayMs);
}

void TFullScreenGestures::MovieActivated(const QModelIndex& index)
{
    const TMyMCThumbnailPtr item = FFrame.ListModel()->Item(index.row());
    if (!item || item->IsFolder || !IsExistingFile(item->FullPath()))
        return;
    // Read before the movie is loaded, as the user may release Ctrl meanwhile.
    const bool ctrl = QGuiApplication::keyboardModifiers() & Qt::ControlModifier;
    FFrame.SelectAndPlayFile(item->FullPath(), false);
    FullScreenOrWindowed(ctrl || FFrame.Settings().LaunchMode == 2);
}

bool TFullScreenGestures::eventFilter(QObject* watched, QEvent* event)
{
    bool eaten = false;
    Guarded([&] {
        if (event->type() == QEvent::MouseButtonPress) {
            if (static_cast<QMouseEvent*>(event)->button() != Qt::MiddleButton)
                return;
            FullScreenOrWindowed(FFrame.Settings().LaunchMode == 2);
            // Set even if the switch was declined, so a middle click does not reach the view and
            // change its selection.
            eaten = true;
        } else if (event->type() == QEvent::KeyPress && !qobject_cast<QWidget*>(watched)->inherits("QLineEdit")) {
            auto* key = static_cast<QKeyEvent*>(event);
            // The keypad flag is ignored; F with Shift or Alt passes on to the list.
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            if (key->key() == Qt::Key_F && (mods == Qt::NoModifier || mods == Qt::ControlModifier)) {
                FlushKeyboardInput();
                FullScreenOrWindowed(false);
                eaten = true;
            }
        }
    });
    return eaten;
}
