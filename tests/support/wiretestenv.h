#pragma once
// The real frame over a private settings folder with the thumbnail cache on, and fixture movies.

#include "browser/filelistmodel.h"
#include "findwidget.h"
#include "frame/mainframe.h"
#include "player/playerpanel.h"
#include "settings/programsettings.h"
#include "thumbs/thumbworker.h"

#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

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
    template <typename T>
    T* W(const char* name) const
    {
        return FindWidget<T>(frame.get(), name);
    }
    QString Dir(const QString& sub = {}) const { return dir.path() + u'/' + sub; }
    bool WorkerIdle() { return frame->Worker().Idle(); }

    QTemporaryDir dir;
    std::unique_ptr<TMainFrame> frame;
};
