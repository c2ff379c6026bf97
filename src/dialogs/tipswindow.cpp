/*
 * Shows a picture in a scrollable view above two buttons and remembers how far it was scrolled.
 * Each show reads the picture from disk again, sizes the label to it and restores the position;
 * closing saves the position and then drops the picture. The position is shared by the whole
 * process, not held per window, and constructing a window sets it back to 0.
 */
#include "dialogs/tipswindow.h"

#include "fileops/messageboxes.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace {

// Written by SaveScroll and by the constructor, and read back in showEvent.
int gScrollPosition = 0;

// The main window's default height for a screen of this height.
int DefaultMainHeight(int screenHeight)
{
    if (screenHeight < 768)
        return 480;
    if (screenHeight < 1024)
        return 570;
    if (screenHeight < 1200)
        return 760;
    return 900;
}

} // namespace

int TTipsWindow::SavedScrollPosition() { return gScrollPosition; }

TTipsWindow::TTipsWindow(const QString& tipsFile, QWidget* parent) : QDialog(parent), FTipsFile(tipsFile)
{
    setObjectName(QStringLiteral("TTipsWindow"));
    setWindowTitle(tr("Mouse & Keyboard Use"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint);

    FView = new QScrollArea(this);
    FView->setObjectName(QStringLiteral("View"));
    FView->setBackgroundRole(QPalette::Base);
    FView->setStyleSheet(QStringLiteral("QScrollArea { background: white; }"));
    FView->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    FView->setFocusPolicy(Qt::StrongFocus);
    FPicture = new QLabel;
    FPicture->setStyleSheet(QStringLiteral("background: white;"));
    FView->setWidget(FPicture);
    // The view leaves the label's size alone, so showEvent has to resize the label to the picture
    // to get a scroll range.
    FView->setWidgetResizable(false);
    FView->viewport()->setCursor(Qt::ArrowCursor);

    FBntDocumentation = new QPushButton(tr("Documentation"), this);
    FBntDocumentation->setObjectName(QStringLiteral("BntDocumentation"));
    FBntClose = new QPushButton(tr("Close"), this);
    FBntClose->setObjectName(QStringLiteral("BntClose"));
    FBntClose->setDefault(true);
    connect(FBntClose, &QPushButton::clicked, this, &QDialog::accept);
    connect(FBntDocumentation, &QPushButton::clicked, this, &TTipsWindow::DocumentationRequested);

    // Client width 770; the height follows the main window's default height for the screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenHeight = screen ? screen->geometry().height() : 768;
    // A 1080 pixel screen gives 760 - 100 = 660, and a 600 pixel one gives 480 - 30 = 450. Without
    // a screen the assumed 768 gives 570 - 100 = 470.
    const int height = DefaultMainHeight(screenHeight) - (screenHeight > 600 ? 100 : 30);
    resize(770, qMax(300, height));
    gScrollPosition = 0;
    LayOut();
}

// This is also false after the window has closed, since done() clears the pixmap.
bool TTipsWindow::PictureLoaded() const { return !FPicture->pixmap().isNull(); }

void TTipsWindow::LayOut()
{
    const int w = width();
    const int h = height();
    FView->setGeometry(5, 5, w - 10, h - 40);
    // Never narrower than the caption in the font in force.
    FBntDocumentation->setGeometry(5, h - 28, std::max(110, FBntDocumentation->sizeHint().width()), 24);
    const int closeWidth = std::max(65, FBntClose->sizeHint().width());
    FBntClose->setGeometry(w - 5 - closeWidth, h - 28, closeWidth, 24);
}

void TTipsWindow::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    LayOut();
}

void TTipsWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Exceptions stop here because Qt does not support them passing through its event handlers.
    try {
        // The picture is read by its content, whatever the file's name says.
        QImageReader reader(FTipsFile);
        reader.setDecideFormatFromContent(true);
        // An empty path, a path that is not a file and unreadable content all end as a null image,
        // so one branch handles them.
        const QImage image = FTipsFile.isEmpty() || !QFileInfo(FTipsFile).isFile() ? QImage() : reader.read();
        if (image.isNull()) {
            FPicture->setPixmap(QPixmap());
            FPicture->resize(0, 0);
            ShowError(this, tr("Tips.db NOT found!"));
        } else {
            FPicture->setPixmap(QPixmap::fromImage(image));
            FPicture->resize(image.size());
        }
        // A scroll bar clamps its value to its range, so this must come after the label has its
        // new size.
        FView->verticalScrollBar()->setValue(gScrollPosition);
        FView->setFocus();
    } catch (...) {
    }
}

void TTipsWindow::SaveScroll() { gScrollPosition = FView->verticalScrollBar()->value(); }

void TTipsWindow::closeEvent(QCloseEvent* event)
{
    SaveScroll();
    QDialog::closeEvent(event);
}

void TTipsWindow::done(int result)
{
    // The position is taken before the picture is removed and the dialog hidden. Button clicks and
    // Escape arrive here without a close event, so saving in closeEvent alone would miss them.
    SaveScroll();
    FPicture->setPixmap(QPixmap());
    QDialog::done(result);
}

void TTipsWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape finishes like the Close button, with the accepted result, where QDialog would
        // reject.
        accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
