#pragma once
// Shared pieces of the frame tests: a frame over a private settings folder, and fixture folders.

#include "browser/filelistmodel.h"
#include "browser/foldertree.h"
#include "findwidget.h"
#include "frame/mainframe.h"
#include "player/playerpanel.h"
#include "settings/programsettings.h"

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Readable failure messages.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QStringList& list, std::ostream* os) { PrintTo(list.join(QStringLiteral(", ")), os); }

// Writes a file of `size` bytes with the given modification time (local), creating folders.
void WriteFixtureFile(const QString& path, qint64 size, const QDateTime& modified = {});
// Sets the modification time of a file or folder.
void SetModified(const QString& path, const QDateTime& modified);
// Copies a small corpus movie to `path` (the corpus file with the given index).
void CopyCorpusMovie(int which, const QString& path);
// Runs the event loop for a while (timers of the frame fire inside).
void Pump(int ms);

// A frame without a main window, initialised and ready, shown on the offscreen platform.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Settings are read at initialisation; tests that need others create the frame themselves.
    void MakeFrame(const std::function<void(TProgramSettings&)>& configure = {});
    // The frame's widget called `name`, as a user finds it on the screen.
    template <typename T>
    T* W(const char* name) const
    {
        return FindWidget<T>(frame.get(), name);
    }
    QString Dir(const QString& sub = {}) const { return dir.path() + u'/' + sub; }
    QStringList ListedNames() const;

    QTemporaryDir dir;
    std::unique_ptr<TMainFrame> frame;
};
