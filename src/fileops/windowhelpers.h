#pragma once

#include <QCursor>
#include <QRect>

class QListView;
class QTreeWidget;
class QWidget;

// Keyboard, focus and window helpers. All accept a null widget and then do nothing.

// Centres `form` on the monitor that shows `owner` (the primary monitor without an owner).
void CenterOnScreenOf(QWidget* form, const QWidget* owner);

// Brings the window to the front and activates it (restoring it when minimised). Returns whether
// it is the active window afterwards; the window system may grant activation a little later.
bool ForceForeground(QWidget* window);

// Gives the keyboard focus to the widget, only while this application is the active one.
void FocusIfActive(QWidget* widget);

// With `suspend` true, stops drawing the widget and its children; with false, resumes drawing
// and repaints it whole.
void SetRedraw(QWidget* widget, bool suspend);

// Drops every key press and release still waiting in the queue, so that a key that opened a
// dialog or started a long task is not handled twice.
void FlushKeyboardInput();

// Current modifier keys, read from the keyboard at the moment of the call.
Qt::KeyboardModifiers ModifierState();
bool AnyModifierDown();
bool CtrlDown();
bool ShiftDown();
bool AltDown();

// Cell size of an icon-mode list.
void SetIconSpacing(QListView* list, int width, int height);

// Exchanges the rows i and j of a list (their whole contents; the selection is left alone).
void SwapListItems(QTreeWidget* list, int i, int j);

// Sets the widget's cursor only when it differs, which avoids flicker.
void SetCursorIfChanged(QWidget* widget, const QCursor& cursor);

// True when the rectangle's width or height is below 1.
bool RectHasNoArea(const QRect& rect);

// The strip of the primary screen taken by panels (the task bar): the part of the screen outside
// its available area along one edge. Leaves `rect` unchanged and returns false when there is none.
bool TaskbarRect(QRect& rect);
