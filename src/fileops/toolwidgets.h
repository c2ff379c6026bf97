#pragma once
// Small widget makers shared by the frame's bars and panels.

#include <QIcon>
#include <QObject>
#include <QStyle>

#include <functional>

class QToolButton;
class QWidget;

// A flat tool button that never takes the focus.
QToolButton* MakeToolButton(QWidget* parent, const QIcon& icon, const QString& hint, bool autoRaise = true);

// The desktop theme's icon `name`, else the style's own picture.
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback, QWidget* widget);

// Runs a callback after its widget was resized or shown (bars that place their children by hand).
class TResizeWatcher : public QObject {
public:
    TResizeWatcher(QWidget* watched, std::function<void()> onResize);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> FOnResize;
};
