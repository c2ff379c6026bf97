#pragma once
// The list's ways into full screen: a double click or Enter on a movie, the middle button and the
// F key. With Ctrl held on a movie, or the launch mode set to the windowed view, they switch to
// the windowed view instead. Full screen goes through the frame's short timer, so that the click
// or key ends first.
// Thread: UI thread only.

#include <QObject>

class QModelIndex;
class TMainFrame;

class TFullScreenGestures : public QObject {
    Q_OBJECT
public:
    explicit TFullScreenGestures(TMainFrame& frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void MovieActivated(const QModelIndex& index);
    void FullScreenOrWindowed(bool windowed);

    TMainFrame& FFrame;
};
