#pragma once
// The frame's side of the thumbnail worker: what the worker reads and calls, and the keys and
// slider handling of the lists and the transport bar that the frame installs on its widgets.

#include "frame/mainframe.h"
#include "thumbs/updatethumbsthread.h"

#include <QObject>

class TFrameThumbsHost final : public TThumbsHost {
public:
    explicit TFrameThumbsHost(TMainFrame::Impl& frame) : p(frame) {}

    TThumbWorkerFlags& WorkerFlags() override;
    bool MainWindowReady() const override;
    TThumbnailDatabase* ThumbDatabase() override;
    std::vector<TMyMCThumbnailPtr> ListItems() const override;
    const NameMap& ListNameMap() const override;
    void ClearNameMap() override;
    TThumbListingFacts ListingFacts() const override;
    int FirstVisibleIndex() const override;
    bool ListOnScreen() const override;
    void RepaintVisibleList() override;
    void DrawProducedItem(int index) override;
    void SetThumbGauge(int maximum, int value) override;

private:
    TMainFrame::Impl& p;
};

// Left/Right wrapping in the thumbnail view, and the transport bar's mouse and wheel handling.
class TFrameInputFilter final : public QObject {
public:
    TFrameInputFilter(TMainFrame::Impl& frame, QObject* parent) : QObject(parent), p(frame) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool ListKey(QEvent* event);
    bool SeekSliderEvent(QEvent* event);
    bool VolumeSliderEvent(QEvent* event);

    TMainFrame::Impl& p;
};
