// The player on a second screen: the picture with its player control moves into a frameless
// window covering the other screen, while the browser stays usable here. The preview shows where
// the player went. One screen: nothing happens.
#include "frame/mainframe.h"

#include "fileops/guarded.h"
#include "player/playerpanel.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

int TMainFrame::SecondMonitorIndex() const
{
    const QList<QScreen*> screens = QGuiApplication::screens();
    if (screens.size() < 2)
        return -1;
    const QScreen* mine = window()->screen();
    for (int i = 0; i < screens.size(); ++i) {
        if (screens[i] != mine)
            return i;
    }
    return -1;
}

void TMainFrame::ShowOnSecondMonitor(bool show)
{
    if (!show) {
        if (!FOnSecondMonitor)
            return;
        FSecondMonitor->hide();
        FPlayer->TakePictureBack();
        FOnSecondMonitor = false;
        return;
    }
    const int index = SecondMonitorIndex();
    if (index < 0)
        return;
    if (!FSecondMonitor) {
        FSecondMonitor = new QWidget(this, Qt::Window | Qt::FramelessWindowHint);
        FSecondMonitor->setObjectName(QStringLiteral("SecondMonitorWindow"));
        FSecondMonitor->setWindowTitle(QStringLiteral("Lumenkite Flash Player"));
        auto* layout = new QVBoxLayout(FSecondMonitor);
        layout->setContentsMargins(0, 0, 0, 0);
        // A screen that comes or goes: the window stays on another screen than the main window's,
        // or the player comes home when there is none.
        auto keep = [this] { Guarded([this] { KeepOnOtherMonitor(); }); };
        connect(qApp, &QGuiApplication::screenAdded, this, keep);
        connect(qApp, &QGuiApplication::screenRemoved, this, [this](QScreen*) {
            // The list of screens changes after this signal.
            QTimer::singleShot(0, this, [this] { Guarded([this] { KeepOnOtherMonitor(); }); });
        });
    }
    if (!FOnSecondMonitor) {
        QWidget* picture = FPlayer->LendPicture();
        FSecondMonitor->layout()->addWidget(picture);
        picture->show();
        FOnSecondMonitor = true;
    }
    QScreen* screen = QGuiApplication::screens().at(index);
    FSecondMonitor->winId(); // makes the native window, so that it can be put on the screen
    if (QWindow* handle = FSecondMonitor->windowHandle())
        handle->setScreen(screen);
    FSecondMonitor->setGeometry(screen->geometry());
    FSecondMonitor->show();
}

void TMainFrame::KeepOnOtherMonitor()
{
    if (!FOnSecondMonitor)
        return;
    if (SecondMonitorIndex() < 0)
        ShowOnSecondMonitor(false);
    else
        ShowOnSecondMonitor(true);
}
