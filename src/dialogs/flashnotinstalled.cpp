/*
 * Shows a fixed-size notice that the required player is missing, with a link to a download page
 * and a Close button. The link opens outside the program, through the desktop's handler, and
 * leaves the notice open. The constructor does all the work, including centring the window on the
 * primary screen.
 */
#include "dialogs/flashnotinstalled.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const char kDownloadPage[] = "https://lumenkite.example/flashplayer";
}

TFlashNotInstalled::TFlashNotInstalled(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Information"));
    setFixedSize(420, 180);

    auto* title = new QLabel(QStringLiteral("Adobe Flash Player NOT installed !"), this);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    title->setAlignment(Qt::AlignCenter);

    auto* text =
        new QLabel(QStringLiteral("This program requires Adobe Flash Player ActiveX control to play Flash files "
                                  "(*.swf). To download and install Adobe Flash Player, click on the link below :"),
                   this);
    text->setWordWrap(true);

    auto* link = new QLabel(
        QStringLiteral("<a href=\"%1\">Visit Adobe Flash Player Website</a>").arg(QLatin1String(kDownloadPage)), this);
    link->setCursor(Qt::PointingHandCursor);
    link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    // QLabel does not open external links by itself unless told to; it only emits linkActivated,
    // so without this connection a click would do nothing.
    connect(link, &QLabel::linkActivated, this, [](const QString& url) { QDesktopServices::openUrl(QUrl(url)); });

    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(title);
    layout->addWidget(text);
    layout->addWidget(link, 0, Qt::AlignHCenter);
    layout->addStretch();
    layout->addWidget(close, 0, Qt::AlignHCenter);

    // With no primary screen the placement is left to the window system.
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        QRect frame(QPoint(0, 0), size());
        // size() leaves out the title bar, so the content is what gets centred: an available area
        // of 1920 x 1080 at 0,0 puts the 420 x 180 window at 750,450.
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
}
