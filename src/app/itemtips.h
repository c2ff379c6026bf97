#pragma once
// Tips over the file list's items, shown in the program's hint window (TXPHintWindow) instead of
// the plain tool tip: placed beside the thumbnail they describe, up for at most a minute, and not
// shown at all while the "Show Floating Hint Box" setting is off.

#include <QObject>
#include <QPointer>

class QAbstractItemView;
class QTimer;
class TMainFrame;
class TProgramSettings;
class TXPHintWindow;

class TItemTips : public QObject {
    Q_OBJECT
public:
    TItemTips(TMainFrame& frame, TProgramSettings& settings, QObject* parent);
    ~TItemTips() override;

    static constexpr int kHideAfterMs = 60000;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void WatchListViews();
    void Hide();
    QAbstractItemView* ViewOf(QObject* viewport) const;

    TMainFrame& FFrame;
    TProgramSettings& FSettings;
    TXPHintWindow* FHint = nullptr;
    QTimer* FHideTimer = nullptr;
};
