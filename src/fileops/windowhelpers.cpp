/*
 * Wraps Qt calls for focus, keyboard state, redraw, list rows and screen geometry behind free
 * functions that keep no state of their own between calls. Those that need a running GUI
 * application test for it through haveGuiApp, and the modifier tests all go through ModifierState.
 * Most of the rest check their widget or index arguments first and return without effect when
 * these are unusable.
 */
#include "fileops/windowhelpers.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QListView>
#include <QScreen>
#include <QTreeWidget>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Eats key events while the pending queue is drained.
class KeyEater : public QObject {
protected:
    // Returning true stops delivery. Other event types pass, so painting and timers go on while
    // the queue is drained.
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            return true;
        default:
            return false;
        }
    }
};

// The cast gives null both without an application object and with a console-only QCoreApplication.
bool haveGuiApp() { return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr; }

} // namespace

bool ForceForeground(QWidget* window)
{
    if (!window)
        return false;
    QWidget* top = window->window();
    if (top->isMinimized())
        top->showNormal();
    if (top->isActiveWindow())
        return true;
    top->raise();
    top->activateWindow();
    return top->isActiveWindow();
}

void FocusIfActive(QWidget* widget)
{
    if (!widget || !haveGuiApp())
        return;
    if (QGuiApplication::applicationState() != Qt::ApplicationActive)
        return;
    if (!widget->hasFocus())
        widget->setFocus(Qt::OtherFocusReason);
}

void SetRedraw(QWidget* widget, bool suspend)
{
    if (!widget)
        return;
    // Updates are a flag, not a counter: after two suspending calls, a single resume turns drawing
    // on again.
    if (suspend) {
        widget->setUpdatesEnabled(false);
        return;
    }
    widget->setUpdatesEnabled(true);
    widget->update();
}

void FlushKeyboardInput()
{
    if (!haveGuiApp())
        return;
    // The eater lives on the stack, so it has to be removed from the application before this
    // function returns.
    KeyEater eater;
    QCoreApplication::instance()->installEventFilter(&eater);
    // Delivers what the window system has queued, with the key events swallowed.
    QCoreApplication::sendPostedEvents();
    // Handlers for timers, paints and mouse events can run inside this call, so a caller must cope
    // with being re-entered. Socket activity stays queued for later.
    QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers);
    QCoreApplication::instance()->removeEventFilter(&eater);
}

Qt::KeyboardModifiers ModifierState()
{
    if (!haveGuiApp())
        return Qt::NoModifier;
    // The mask drops the keypad and Meta bits, so AnyModifierDown reports false when only those
    // are set.
    return QGuiApplication::queryKeyboardModifiers() & (Qt::ShiftModifier | Qt::AltModifier | Qt::ControlModifier);
}

bool AnyModifierDown() { return ModifierState() != Qt::NoModifier; }

bool CtrlDown() { return ModifierState().testFlag(Qt::ControlModifier); }

bool ShiftDown() { return ModifierState().testFlag(Qt::ShiftModifier); }

bool AltDown() { return ModifierState().testFlag(Qt::AltModifier); }

void SetIconSpacing(QListView* list, int width, int height)
{
    if (list)
        list->setGridSize(QSize(width, height));
}

void SwapListItems(QTreeWidget* list, int i, int j)
{
    if (!list || i == j)
        return;
    const int count = list->topLevelItemCount();
    if (i < 0 || j < 0 || i >= count || j >= count)
        return;
    // Taking the higher row first keeps the lower index valid, and inserting goes the other way
    // round. With A B C D and rows 1 and 3: D and B are taken, leaving A C; D goes in at 1, B at
    // 3, giving A D C B.
    const int first = std::min(i, j);
    const int second = std::max(i, j);
    list->setUpdatesEnabled(false);
    QTreeWidgetItem* later = list->takeTopLevelItem(second);
    QTreeWidgetItem* earlier = list->takeTopLevelItem(first);
    list->insertTopLevelItem(first, later);
    list->insertTopLevelItem(second, earlier);
    list->setUpdatesEnabled(true);
}

void SetCursorIfChanged(QWidget* widget, const QCursor& cursor)
{
    if (!widget)
        return;
    const QCursor current = widget->cursor();
    // All bitmap cursors share one shape value though their pictures may differ, so they are set
    // every time.
    if (current.shape() == cursor.shape() && cursor.shape() != Qt::BitmapCursor)
        return;
    widget->setCursor(cursor);
}

bool RectHasNoArea(const QRect& rect) { return rect.width() < 1 || rect.height() < 1; }

bool TaskbarRect(QRect& rect)
{
    if (!haveGuiApp())
        return false;
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return false;
    const QRect full = screen->geometry();
    const QRect avail = screen->availableGeometry();
    // An available area that sticks out of the screen cannot be turned into an edge strip.
    if (avail == full || !full.contains(avail))
        return false;
    // QRect::bottom() is top + height - 1. A 1080 high screen with 1040 available from the top has
    // bottoms 1079 and 1039, so the strip starts at 1040 and is 40 high. With panels on several
    // edges the first match wins: bottom, top, left, right.
    if (avail.bottom() < full.bottom())
        rect = QRect(full.left(), avail.bottom() + 1, full.width(), full.bottom() - avail.bottom());
    else if (avail.top() > full.top())
        rect = QRect(full.left(), full.top(), full.width(), avail.top() - full.top());
    else if (avail.left() > full.left())
        rect = QRect(full.left(), full.top(), avail.left() - full.left(), full.height());
    else
        rect = QRect(avail.right() + 1, full.top(), full.right() - avail.right(), full.height());
    return true;
}

void CenterOnScreenOf(QWidget* form, const QWidget* owner)
{
    if (!form)
        return;
    QScreen* monitor = owner && owner->screen() ? owner->screen() : QGuiApplication::primaryScreen();
    if (!monitor)
        return;
    // The full monitor area is used, panels included. A form larger than the monitor gets a
    // negative offset and sticks out evenly on both sides.
    const QRect area = monitor->geometry();
    const QSize outer = form->frameGeometry().size();
    // Half pixels round to even, as the platform's rounding does.
    const int left = area.left() + int(std::nearbyint((area.width() - outer.width()) / 2.0));
    const int top = area.top() + int(std::nearbyint((area.height() - outer.height()) / 2.0));
    form->move(left, top);
}
