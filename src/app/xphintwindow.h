#pragma once
// The application's hint window: a flat tip with an etched edge. Texts starting with '@' are
// thumbnail information tips, placed beside the thumbnail they describe.

#include <QLabel>
#include <QRect>
#include <QString>

class TXPHintWindow : public QLabel {
    Q_OBJECT
public:
    explicit TXPHintWindow(QWidget* parent = nullptr);

    // Where a hint with `text` for the item rectangle `rect` goes: a thumbnail tip ('@') loses the
    // '@' and anything past 300 characters and moves by an offset that depends on the thumbnail
    // width; the result is then kept on the desktop. `size` is the hint's own size.
    static QRect Place(QString& text, QRect rect, QSize size, int thumbWidth, QRect desktop);

    // Shows `text` (plain) for the item rectangle `rect` (global coordinates) without taking the
    // focus; repaints only when the text changed.
    void ActivateHint(const QString& text, const QRect& rect, int thumbWidth);

protected:
    void paintEvent(QPaintEvent* event) override;
};
