#pragma once
// A small panel showing one colour of the settings; clicking it asks for another.

#include "settings/programsettings.h"

#include <QFrame>

class TColorPanel : public QFrame {
    Q_OBJECT
public:
    explicit TColorPanel(QWidget* parent = nullptr);
    TColor Color() const { return FColor; }
    void SetColor(TColor color);

signals:
    void Clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TColor FColor = 0;
};
