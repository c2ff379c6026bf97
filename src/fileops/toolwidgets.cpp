/*
 * Builds tool buttons and themed icons, and offers an event filter that reports size and show
 * events to a callback.
 */
#include "fileops/toolwidgets.h"

#include "fileops/guarded.h"

#include <QEvent>
#include <QToolButton>
#include <QWidget>

QToolButton* MakeToolButton(QWidget* parent, const QIcon& icon, const QString& hint, bool autoRaise)
{
    auto* button = new QToolButton(parent);
    button->setIcon(icon);
    button->setToolTip(hint);
    button->setAutoRaise(autoRaise);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback, QWidget* widget)
{
    return QIcon::fromTheme(QString::fromLatin1(name), widget->style()->standardIcon(fallback));
}

TResizeWatcher::TResizeWatcher(QWidget* watched, std::function<void()> onResize)
    : QObject(watched), FOnResize(std::move(onResize))
{
    // The watcher is also a child of `watched`, so it is deleted with that widget and callers need
    // not keep it.
    watched->installEventFilter(this);
}

bool TResizeWatcher::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
        Guarded([&] { FOnResize(); });
    // The base filter returns false, so the widget still receives the event.
    return QObject::eventFilter(watched, event);
}
