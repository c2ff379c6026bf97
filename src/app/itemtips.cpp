#include "app/itemtips.h"

#include "app/xphintwindow.h"
#include "browser/filelistmodel.h"
#include "frame/mainframe.h"
#include "settings/programsettings.h"

#include <QAbstractItemView>
#include <QGuiApplication>
#include <QHelpEvent>
#include <QScreen>
#include <QTimer>

TItemTips::TItemTips(TMainFrame& frame, TProgramSettings& settings, QObject* parent)
    : QObject(parent), FFrame(frame), FSettings(settings)
{
    FHint = new TXPHintWindow;
    FHideTimer = new QTimer(this);
    FHideTimer->setSingleShot(true);
    FHideTimer->setInterval(kHideAfterMs);
    connect(FHideTimer, &QTimer::timeout, this, [this] { Hide(); });
    WatchListViews();
    // The full-screen strip's list is made on the first full screen.
    connect(&frame, &TMainFrame::FullScreenEntered, this, [this] { WatchListViews(); });
}

// Every view of the file list model: the list (small icons and thumbnails), the report and the
// full-screen strip's list. Installing a filter twice keeps one.
void TItemTips::WatchListViews()
{
    for (QAbstractItemView* view : FFrame.findChildren<QAbstractItemView*>()) {
        if (view->model() && view->model() == static_cast<QAbstractItemModel*>(FFrame.ListModel())) {
            view->viewport()->installEventFilter(this);
            view->installEventFilter(this); // keys go to the view, not to its viewport
        }
    }
}

TItemTips::~TItemTips() { delete FHint; }

QAbstractItemView* TItemTips::ViewOf(QObject* viewport) const
{
    auto* widget = qobject_cast<QWidget*>(viewport);
    return widget ? qobject_cast<QAbstractItemView*>(widget->parentWidget()) : nullptr;
}

void TItemTips::Hide()
{
    FHideTimer->stop();
    if (FHint)
        FHint->hide();
}

bool TItemTips::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ToolTip: {
        QAbstractItemView* view = ViewOf(watched);
        if (!view)
            return false;
        // The plain tool tip never shows: the hint window does, or nothing.
        if (!FSettings.ShowFloatingHintBox) {
            Hide();
            return true;
        }
        const QPoint pos = static_cast<QHelpEvent*>(event)->pos();
        const QModelIndex index = view->indexAt(pos);
        const QString text = index.isValid() ? index.data(Qt::ToolTipRole).toString() : QString();
        if (text.isEmpty()) {
            Hide();
            return true;
        }
        const QRect rect = view->visualRect(index);
        const QRect global(view->viewport()->mapToGlobal(rect.topLeft()), rect.size());
        FHint->ActivateHint(text, global, FFrame.ThumbWidth());
        FHideTimer->start();
        return true;
    }
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        Hide();
        break;
    default:
        break;
    }
    return false;
}
