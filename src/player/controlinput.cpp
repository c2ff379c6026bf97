// The player control's input: the pointer, keys, typing and focus go to the movie, which hands
// them to its buttons, key and mouse listeners and the focused text field. The program's own
// keys (Enter, Esc, PageUp, ...) never get here: the main window takes them first. A script run
// by an input event is bounded like a frame's.
#include "player/flashplayercontrol.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace {

std::optional<swf::MouseButton> movieButton(Qt::MouseButton button)
{
    switch (button) {
    case Qt::LeftButton:
        return swf::MouseButton::Left;
    case Qt::MiddleButton:
        return swf::MouseButton::Middle;
    case Qt::RightButton:
        return swf::MouseButton::Right;
    default:
        return std::nullopt;
    }
}

// The editing command a key gives the focused text field; empty when it gives none.
QString editingCommand(const QKeyEvent* key)
{
    const Qt::KeyboardModifiers mods = key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (mods == Qt::ControlModifier) {
        switch (key->key()) {
        case Qt::Key_A:
            return QStringLiteral("SelectAll");
        case Qt::Key_C:
            return QStringLiteral("Copy");
        case Qt::Key_X:
            return QStringLiteral("Cut");
        case Qt::Key_V:
            return QStringLiteral("Paste");
        default:
            return {};
        }
    }
    if (mods != Qt::NoModifier)
        return {};
    switch (key->key()) {
    case Qt::Key_Backspace:
        return QStringLiteral("Backspace");
    case Qt::Key_Delete:
        return QStringLiteral("Delete");
    case Qt::Key_Left:
        return QStringLiteral("MoveLeft");
    case Qt::Key_Right:
        return QStringLiteral("MoveRight");
    default:
        return {};
    }
}

// Characters the key types: printable ones only, and none while Ctrl or Alt is held.
std::vector<char32_t> typedCharacters(const QKeyEvent* key)
{
    std::vector<char32_t> typed;
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return typed;
    for (const char32_t c : key->text().toUcs4())
        if (c >= 0x20 && c != 0x7F)
            typed.push_back(c);
    return typed;
}

} // namespace

void TFlashPlayerControl::DeliverInput(const std::function<void(swf::Player&)>& input)
{
    if (!FPlayer)
        return;
    try {
        input(*FPlayer);
    } catch (...) {
        FPlayer->stop();
    }
    // A paused movie changes too (a button's over state, a typed letter).
    RequestFrame(false);
}

void TFlashPlayerControl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && FMenu)
        return QWidget::mousePressEvent(event); // the built-in menu takes right clicks
    const QPoint pos = event->position().toPoint();
    if (const auto button = movieButton(event->button()))
        DeliverInput([&](swf::Player& p) { p.mouseDown(StagePosition(event->position()), *button); });
    emit OnMouseDown(event->button(), event->modifiers(), pos.x(), pos.y());
}

void TFlashPlayerControl::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton && FMenu)
        return QWidget::mouseReleaseEvent(event);
    if (const auto button = movieButton(event->button()))
        DeliverInput([&](swf::Player& p) { p.mouseUp(StagePosition(event->position()), *button); });
}

void TFlashPlayerControl::mouseMoveEvent(QMouseEvent* event)
{
    DeliverInput([&](swf::Player& p) { p.mouseMove(StagePosition(event->position())); });
    const QPoint pos = event->position().toPoint();
    emit OnMouseMove(event->buttons(), event->modifiers(), pos.x(), pos.y());
}

void TFlashPlayerControl::wheelEvent(QWheelEvent* event)
{
    // Three lines a notch, as desktops scroll text; what the movie does not take goes on to the
    // widgets around it.
    const int lines = event->angleDelta().y() / 40;
    bool taken = false;
    if (lines != 0)
        DeliverInput([&](swf::Player& p) { taken = p.mouseWheel(lines); });
    event->setAccepted(taken);
}

void TFlashPlayerControl::keyPressEvent(QKeyEvent* event)
{
    if (!FPlayer)
        return QWidget::keyPressEvent(event);
    const std::vector<char32_t> typed = typedCharacters(event);
    const QString command = editingCommand(event);
    const int code = swf::Player::keyCodeFromQt(event->key());
    DeliverInput([&](swf::Player& p) {
        if (code != 0)
            p.keyDown(code, typed.empty() ? 0 : typed.front());
        for (const char32_t c : typed)
            p.textInput(c);
        if (command.isEmpty())
            return;
        if (command == u"Paste")
            p.setClipboardText(QGuiApplication::clipboard()->text());
        const QString before = p.clipboardText();
        p.textControl(command);
        // Only what a field really copied reaches the desktop's clipboard.
        if ((command == u"Copy" || command == u"Cut") && p.clipboardText() != before)
            QGuiApplication::clipboard()->setText(p.clipboardText());
    });
    event->accept();
}

void TFlashPlayerControl::keyReleaseEvent(QKeyEvent* event)
{
    if (!FPlayer || event->isAutoRepeat())
        return QWidget::keyReleaseEvent(event);
    if (const int code = swf::Player::keyCodeFromQt(event->key()); code != 0) {
        const std::vector<char32_t> typed = typedCharacters(event);
        DeliverInput([&](swf::Player& p) { p.keyUp(code, typed.empty() ? 0 : typed.front()); });
    }
    event->accept();
}

void TFlashPlayerControl::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    DeliverInput([](swf::Player& p) { p.setFocused(true); });
}

void TFlashPlayerControl::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    DeliverInput([](swf::Player& p) { p.setFocused(false); });
}
