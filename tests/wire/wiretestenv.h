#pragma once
// The real frame over a private settings folder with the thumbnail cache on, and fixture movies.

#include "frame/mainframe.h"
#include "frame/mainframe_p.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

class TMainFrameTestAccess {
public:
    static TMainFrame::Impl& Of(TMainFrame& frame) { return *frame.d; }
};

// Copies the corpus movie `relative` (under visual/) to `path`.
void CopyCorpusMovie(const QString& relative, const QString& path);
// Writes a movie of `frames` empty frames at 12 frames per second.
void WriteFramesMovie(const QString& path, int frames);
// Runs the event loop until `done` holds or `ms` passed; returns `done()`.
bool PumpUntil(const std::function<bool()>& done, int ms);

class WireTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    void MakeFrame(const std::function<void(TProgramSettings&)>& configure = {});
    void CloseFrame();
    TMainFrame::Impl& P() { return TMainFrameTestAccess::Of(*frame); }
    QString Dir(const QString& sub = {}) const { return dir.path() + u'/' + sub; }
    bool WorkerIdle() { return P().workerFlags.WorkerIdle.load(); }

    QTemporaryDir dir;
    std::unique_ptr<TMainFrame> frame;
};
