/*
 * Lays out two labels in the status bar, a clickable link of fixed width and a text that takes the
 * remaining room. A QLabel has no click signal, so the bar filters the link label's events and
 * turns a left-button release into LinkPanelClicked.
 */
#include "app/mainstatusbar.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>

TMainStatusBar::TMainStatusBar(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QStringLiteral("StatusBar"));
    setFixedHeight(21);
    setSizeGripEnabled(true);

    FLinkPanel = new QLabel(this);
    FLinkPanel->setObjectName(QStringLiteral("LinkPanel"));
    FLinkPanel->setFixedWidth(160);
    FLinkPanel->setCursor(Qt::PointingHandCursor);
    FLinkPanel->installEventFilter(this);

    FFilePanel = new QLabel(this);
    FFilePanel->setObjectName(QStringLiteral("FilePanel"));
    // A long path must not widen the window.
    FFilePanel->setMinimumWidth(1);
    // Plain text keeps a path with characters such as < or & from being read as rich text.
    FFilePanel->setTextFormat(Qt::PlainText);

    addWidget(FLinkPanel);
    addWidget(FFilePanel, 1);
}

void TMainStatusBar::SetFilePanelText(const QString& text) { FFilePanel->setText(text); }

QString TMainStatusBar::FilePanelText() const { return FFilePanel->text(); }

void TMainStatusBar::SetLinkPanelText(const QString& text) { FLinkPanel->setText(text); }

QString TMainStatusBar::LinkPanelText() const { return FLinkPanel->text(); }

bool TMainStatusBar::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FLinkPanel && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        emit LinkPanelClicked();
        // The release counts as handled here; other buttons go on to the base class.
        return true;
    }
    return QStatusBar::eventFilter(watched, event);
}
