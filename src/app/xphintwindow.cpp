/*
 * Works out where a tip goes, shows it there and draws its edge. ActivateHint strips the '@'
 * marker from the label's text but hands the marked text to Place, which needs the marker to apply
 * the thumbnail offset. Place works on its arguments alone, so it can be called without a window.
 */
#include "app/xphintwindow.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

namespace {

QPoint thumbTipOffset(int thumbWidth)
{
    switch (thumbWidth) {
    case 60:
        return {30, 20};
    case 80:
        return {45, 50};
    case 120:
        return {75, 85};
    case 160:
        return {120, 113};
    case 200:
        return {160, 143};
    default:
        return {0, 0};
    }
}

} // namespace

TXPHintWindow::TXPHintWindow(QWidget* parent) : QLabel(parent, Qt::ToolTip | Qt::FramelessWindowHint)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setTextFormat(Qt::PlainText);
    setMargin(3);
    setForegroundRole(QPalette::ToolTipText);
    setBackgroundRole(QPalette::ToolTipBase);
    setAutoFillBackground(true);
}

QRect TXPHintWindow::Place(QString& text, QRect rect, QSize size, int thumbWidth, QRect desktop)
{
    if (text.startsWith(QLatin1Char('@'))) {
        text = text.mid(1, 300);
        rect.translate(thumbTipOffset(thumbWidth));
        rect.setBottom(rect.bottom() + 4);
    }
    QRect hint(rect.topLeft(), size);
    // Top plus height, because QRect::bottom() is one less than the true edge.
    const int deskBottom = desktop.top() + desktop.height();
    const int deskRight = desktop.left() + desktop.width();
    // Up to 5 pixels below the desktop are tolerated; past that the hint ends 32 pixels above its
    // bottom.
    if (hint.top() + hint.height() > deskBottom + 5)
        hint.moveTop(deskBottom - hint.height() - 32);
    if (hint.left() + hint.width() > deskRight - 5)
        hint.moveLeft(deskRight - hint.width() - 5);
    // Last, so a hint wider than the desktop still shows the start of its text.
    if (hint.left() < desktop.left())
        hint.moveLeft(desktop.left());
    return hint;
}

void TXPHintWindow::ActivateHint(const QString& text, const QRect& rect, int thumbWidth)
{
    QString shown = text;
    if (shown.startsWith(QLatin1Char('@')))
        shown = shown.mid(1, 300);
    const bool changed = shown != this->text();
    if (changed)
        setText(shown);
    const QSize hintSize = sizeHint() + QSize(6, 4);
    QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect desktop = screen ? screen->virtualGeometry() : QRect(0, 0, 1024, 768);
    // Place changes its text argument, so it gets a copy.
    QString placed = text;
    setGeometry(Place(placed, rect, hintSize, thumbWidth, desktop));
    if (!isVisible())
        show();
    raise();
    if (changed)
        update();
}

void TXPHintWindow::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    // Etched single-colour edge.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    // A one-pixel pen draws one pixel beyond the rectangle's size, hence the shrink.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
