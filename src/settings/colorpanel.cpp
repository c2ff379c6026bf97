/*
 * Shows one settings colour as a framed swatch and turns a left click into a signal.
 */
#include "settings/colorpanel.h"

#include <QMouseEvent>
#include <QPainter>

TColorPanel::TColorPanel(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::Box);
    setCursor(Qt::PointingHandCursor);
}

void TColorPanel::SetColor(TColor color)
{
    if (color == FColor)
        return;
    FColor = color;
    update();
}

void TColorPanel::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit Clicked();
}

void TColorPanel::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QColor color = ToQColor(FColor);
    // Colours with no RGB form, such as clNone, show the window colour instead.
    painter.fillRect(rect().adjusted(1, 1, -1, -1), color.isValid() ? color : palette().window().color());
    // QFrame opens its own painter on this widget, so this one must end first.
    painter.end();
    QFrame::paintEvent(event);
}
