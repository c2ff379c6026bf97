#include "frame/fullscreenwindow.h"

#include "fileops/guarded.h"
#include "frame/browserstrip.h"
#include "settings/programsettings.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

namespace {

// The bar keeps the width it has in a normal window, so that the bottom edge right of it stays free.
constexpr int kBarWidth = 828;
// The bar shows when the pointer is this close to the bottom edge.
constexpr int kBarEdgeRows = 5;
// The strip opens when the pointer is this close to the top edge, and closes below it.
constexpr int kStripEdgeRows = 3;
// After a dialog of the strip the pointer is put this far above the strip's bottom edge.
constexpr int kPointerAboveStripBottom = 30;
// The tree panel stops this far above the bottom edge, and is never higher than the cap.
constexpr int kTreePanelBottomMargin = 50;
constexpr int kTreePanelMaxHeight = 450;
// After the pointer was hidden, this many movements show it again, so that a jitter does not.
constexpr int kMovesToShowPointer = 10;

} // namespace

TFullScreenWindow::TFullScreenWindow(TProgramSettings& settings, QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FSettings(settings)
{
    setObjectName(QStringLiteral("FullScreenWindow"));
    setWindowTitle(QStringLiteral("Lumenkite Flash Player"));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);
    FIdleTimer.setInterval(kIdleTickMs);
    connect(&FIdleTimer, &QTimer::timeout, this, [this] { Guarded([this] { IdleTick(); }); });
    connect(qApp, &QGuiApplication::screenRemoved, this,
            [this](QScreen* screen) { Guarded([&] { ScreenRemoved(screen); }); });
    FTreePanel = new QWidget(this);
    FTreePanel->setObjectName(QStringLiteral("FolderTreePanel"));
    FTreePanel->setAutoFillBackground(true);
    FTreePanel->setPalette(QApplication::palette());
    auto* treeLayout = new QVBoxLayout(FTreePanel);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    FTreePanel->hide();
}

TFullScreenWindow::~TFullScreenWindow()
{
    if (FActive)
        qApp->removeEventFilter(this);
}

void TFullScreenWindow::Enter(QScreen* screen, QWidget* stage, QWidget* bar)
{
    FStage = stage;
    FBar = bar;
    if (stage) {
        stage->setParent(this);
        stage->setGeometry(rect());
        stage->show();
        stage->lower();
    }
    if (bar) {
        bar->setParent(this);
        bar->hide();
    }
    if (FStrip)
        FStrip->hide();
    PlaceOn(screen);
    FActive = true;
    qApp->installEventFilter(this);
    FIdleTicks = 0;
    FMovesSinceHidden = 0;
    FIdleTimer.start();
    show();
    raise();
    activateWindow();
}

void TFullScreenWindow::Leave()
{
    if (FActive)
        qApp->removeEventFilter(this);
    FActive = false;
    FIdleTimer.stop();
    ShowCursor();
    if (FBar)
        FBar->hide();
    if (FStrip)
        FStrip->hide();
    FTreePanel->hide();
    hide();
    FStage = nullptr;
    FBar = nullptr;
}

void TFullScreenWindow::SetStrip(TBrowserStrip* strip)
{
    FStrip = strip;
    if (strip) {
        strip->setParent(this);
        strip->hide();
        connect(strip, &TBrowserStrip::TreeToggled, this, [this](bool open) {
            Guarded([&] {
                if (StripShown())
                    ShowTreePanel(open);
            });
        });
    }
}

bool TFullScreenWindow::TreePanelShown() const { return FTreePanel->isVisible(); }

void TFullScreenWindow::ShowTreePanel(bool shown)
{
    if (!shown || !FStrip) {
        FTreePanel->hide();
        return;
    }
    const int top = FStrip->height();
    const int panelHeight = std::min(height() - top - kTreePanelBottomMargin, kTreePanelMaxHeight);
    emit TreePanelOpening();
    FTreePanel->setGeometry(0, top, FStrip->TreeButtonWidth() + 3, std::max(panelHeight, 0));
    FTreePanel->show();
    FTreePanel->raise();
}

bool TFullScreenWindow::StripShown() const { return FStrip && FStrip->isVisible(); }

void TFullScreenWindow::ShowStrip(bool shown)
{
    if (!FStrip)
        return;
    if (!shown) {
        const bool hadFocus = FStrip->isAncestorOf(focusWidget());
        FStrip->hide();
        ShowBar(false);
        ShowTreePanel(false);
        if (hadFocus)
            emit StripClosed();
        return;
    }
    FStrip->PrepareToShow();
    const int stripHeight = std::min(FStrip->StripHeight(), height());
    FStrip->setGeometry(0, 0, width(), stripHeight);
    FStrip->show();
    FStrip->raise();
    if (FBar) {
        // The bar starts right of the tree panel, whether that is open or not.
        const int left = std::min(FStrip->TreeButtonWidth() + 3, width() / 2);
        FBar->setGeometry(left, stripHeight, width() - left, FBar->height());
        FBar->show();
        FBar->raise();
    }
    ShowTreePanel(FStrip->TreeWanted());
    ShowCursor();
    FStrip->List()->setFocus(Qt::MouseFocusReason);
}

void TFullScreenWindow::ShowStripUnderPointer()
{
    if (!FActive || !FStrip)
        return;
    ShowStrip(true);
    const QPoint at = mapFromGlobal(QCursor::pos());
    QCursor::setPos(mapToGlobal(QPoint(at.x(), std::max(0, FStrip->height() - kPointerAboveStripBottom))));
}

bool TFullScreenWindow::BarShown() const { return FBar && FBar->parentWidget() == this && FBar->isVisible(); }

void TFullScreenWindow::PlaceOn(QScreen* screen)
{
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    FScreen = screen;
    if (!screen)
        return;
    // The task bar stays visible only on the main screen and only when the settings ask for it.
    const bool keepTaskBar = FSettings.ShowWindowTaskBar && screen == QGuiApplication::primaryScreen();
    const QRect area = keepTaskBar ? screen->availableGeometry() : screen->geometry();
    if (!windowHandle())
        create();
    if (windowHandle())
        windowHandle()->setScreen(screen);
    setGeometry(area);
}

void TFullScreenWindow::ScreenRemoved(QScreen* screen)
{
    if (!FActive || (FScreen && screen != FScreen))
        return;
    // Go to a screen that stays: the main one unless that is the one going.
    QScreen* next = nullptr;
    for (QScreen* candidate : QGuiApplication::screens()) {
        if (candidate != screen) {
            next = candidate;
            if (candidate == QGuiApplication::primaryScreen())
                break;
        }
    }
    PlaceOn(next);
}

void TFullScreenWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (FStage && FStage->parentWidget() == this)
        FStage->setGeometry(rect());
    if (StripShown())
        ShowStrip(true);
    else if (BarShown())
        ShowBar(true);
}

void TFullScreenWindow::closeEvent(QCloseEvent* event)
{
    // Closed from outside (the window manager): leave full screen the ordinary way.
    if (FActive) {
        event->ignore();
        emit LeaveRequested(false);
        return;
    }
    QWidget::closeEvent(event);
}

bool TFullScreenWindow::Mine(QObject* watched) const
{
    return watched->isWidgetType() && static_cast<QWidget*>(watched)->window() == this;
}

bool TFullScreenWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (!FActive || !Mine(watched))
        return false;
    const bool onStage = FStage && (watched == FStage || FStage->isAncestorOf(static_cast<QWidget*>(watched)));
    switch (event->type()) {
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        FIdleTicks = 0;
        if (onStage)
            Guarded([&] {
                PointerMoved(mapFromGlobal(mouse->globalPosition().toPoint()), mouse->buttons(), mouse->modifiers());
            });
        else if (FCursorHidden)
            ShowCursor();
        return false;
    }
    case QEvent::MouseButtonDblClick:
        if (!onStage)
            return false;
        // After the click's own handling: leaving takes the stage out of this window.
        QTimer::singleShot(0, this, [this] { emit LeaveRequested(false); });
        return true;
    case QEvent::KeyPress: {
        auto* key = static_cast<QKeyEvent*>(event);
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        const bool esc = key->key() == Qt::Key_Escape && mods == Qt::NoModifier && FSettings.EscToClose;
        // Enter in the strip opens a folder or a typed location there.
        const bool inStrip = FStrip && (watched == FStrip || FStrip->isAncestorOf(static_cast<QWidget*>(watched)));
        const bool enter = (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
                           && (mods == Qt::NoModifier || mods == Qt::ControlModifier) && !inStrip;
        if (!esc && !enter)
            return false;
        QTimer::singleShot(0, this, [this, esc] { emit LeaveRequested(esc); });
        return true;
    }
    default:
        return false;
    }
}

void TFullScreenWindow::PointerMoved(const QPoint& at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers)
{
    if (buttons != Qt::NoButton || modifiers != Qt::NoModifier)
        return;
    if (FCursorHidden && (!FSettings.AutoHideMouseCursorInFullScreen || ++FMovesSinceHidden >= kMovesToShowPointer))
        ShowCursor();
    if (FStrip) {
        if (at.y() < kStripEdgeRows) {
            if (!StripShown())
                ShowStrip(true);
            return;
        }
        if (StripShown())
            ShowStrip(false);
    }
    if (!FBar)
        return;
    const int barWidth = std::min(kBarWidth, width());
    if (at.x() <= barWidth && at.y() >= height() - kBarEdgeRows)
        ShowBar(true);
    else if (BarShown())
        ShowBar(false);
}

void TFullScreenWindow::ShowBar(bool shown)
{
    if (!FBar)
        return;
    if (!shown) {
        FBar->hide();
        return;
    }
    const int barWidth = std::min(kBarWidth, width());
    FBar->setGeometry(0, height() - FBar->height(), barWidth, FBar->height());
    FBar->show();
    FBar->raise();
}

void TFullScreenWindow::IdleTick()
{
    HideEdgesIfPointerOutside();
    // The first quiet tick only counts; the second hides, unless a key modifier is held (the
    // user is about to click something), the pointer rests on the bar or the strip is open.
    if (++FIdleTicks < 2 || !FSettings.AutoHideMouseCursorInFullScreen)
        return;
    if (QGuiApplication::queryKeyboardModifiers() != Qt::NoModifier)
        return;
    if (FBar && FBar->underMouse())
        return;
    if (StripShown())
        return;
    ShowBar(false);
    HideCursor();
}

void TFullScreenWindow::HideEdgesIfPointerOutside()
{
    if (!FHideEdgesOutside || geometry().contains(QCursor::pos()))
        return;
    if (StripShown())
        ShowStrip(false);
    ShowBar(false);
}

void TFullScreenWindow::HideCursor()
{
    if (FCursorHidden)
        return;
    FCursorHidden = true;
    FMovesSinceHidden = 0;
    setCursor(Qt::BlankCursor);
    if (FStage)
        FStage->setCursor(Qt::BlankCursor);
}

void TFullScreenWindow::ShowCursor()
{
    if (!FCursorHidden)
        return;
    FCursorHidden = false;
    unsetCursor();
    if (FStage)
        FStage->unsetCursor();
}
