// File lists on the clipboard: the three formats as data, and the same data really read by a
// second process through an X server (Xvfb), both ways.
#include "fileops/fileclipboard.h"
#include "fileops/filedrop.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QUrl>

#include <memory>
#include <unistd.h>

namespace {

TEST(FileMimeData, CopyAndCutCarryAllThreeFormats)
{
    // The names hold a space, a non-ASCII letter, # and %, which must all be percent-encoded: ü
    // becomes %C3%BC, # becomes %23 and % becomes %25. A bare # would start a URL fragment and cut
    // the path short.
    const QStringList paths{QStringLiteral("/m/a b.swf"), QStringLiteral("/m/ü#%.swf")};
    std::unique_ptr<QMimeData> copy(CreateFileMimeData(paths, false));
    // Every address in this format ends in CRLF, the last one too. The GNOME format below puts the
    // verb first, separates with a plain LF and has nothing after the last address.
    EXPECT_EQ(copy->data(QStringLiteral("text/uri-list")),
              QByteArray("file:///m/a%20b.swf\r\nfile:///m/%C3%BC%23%25.swf\r\n"));
    EXPECT_EQ(copy->data(QStringLiteral("x-special/gnome-copied-files")),
              QByteArray("copy\nfile:///m/a%20b.swf\nfile:///m/%C3%BC%23%25.swf"));
    // A copy is marked by leaving the KDE format out, not by giving it another value.
    EXPECT_FALSE(copy->hasFormat(QStringLiteral("application/x-kde-cutselection")));
    const TClipboardFiles c = ReadFileMimeData(copy.get());
    EXPECT_EQ(c.Paths, paths);
    EXPECT_FALSE(c.Cut);

    std::unique_ptr<QMimeData> cut(CreateFileMimeData(paths, true));
    EXPECT_TRUE(cut->data(QStringLiteral("x-special/gnome-copied-files")).startsWith("cut\n"));
    EXPECT_EQ(cut->data(QStringLiteral("application/x-kde-cutselection")), QByteArray("1"));
    EXPECT_TRUE(ReadFileMimeData(cut.get()).Cut);
}

TEST(FileMimeData, ReadsWhatFileManagersPutAndIgnoresText)
{
    QMimeData dolphin;
    // The second entry is not a local file, so only one path may come back from the two.
    dolphin.setData(QStringLiteral("text/uri-list"), "file:///x/1.swf\r\nhttps://example.org/2.swf\r\n");
    dolphin.setData(QStringLiteral("application/x-kde-cutselection"), "1");
    TClipboardFiles d = ReadFileMimeData(&dolphin);
    EXPECT_EQ(d.Paths, QStringList{QStringLiteral("/x/1.swf")}); // remote addresses are left out
    EXPECT_TRUE(d.Cut);

    QMimeData nautilus;
    // There is no uri-list here, so both the verb and the path have to come from this one format.
    // The %20 must be decoded, and the closing newline must not yield an extra empty path.
    nautilus.setData(QStringLiteral("x-special/gnome-copied-files"), "cut\nfile:///x/a%201.swf\n");
    d = ReadFileMimeData(&nautilus);
    EXPECT_EQ(d.Paths, QStringList{QStringLiteral("/x/a 1.swf")});
    EXPECT_TRUE(d.Cut);

    QMimeData text;
    // Text that merely looks like a path must not be offered as files to paste.
    text.setText(QStringLiteral("/x/1.swf"));
    EXPECT_FALSE(HasFileData(&text));
    EXPECT_FALSE(HasFileData(nullptr));
}

TEST(DropDecisions, OwnItemsComeBackToNothingAndOthersAreTaken)
{
    QTemporaryDir tmp;
    const QString here = tmp.filePath(QStringLiteral("here"));
    const QString there = tmp.filePath(QStringLiteral("there"));
    QDir().mkpath(here + "/sub");
    QDir().mkpath(there + "/folder");
    // Empty files are enough, as only their presence matters. missing.swf is deliberately not
    // created, so that the drop below includes a path that does not exist.
    for (const QString& f : {here + "/own.swf", there + "/other.swf"}) {
        QFile file(f);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Of the five paths, the two lying directly in the target folder and the missing one drop out,
    // leaving one file and one folder in their original order. The target is passed with a
    // trailing slash, which must not hide the match.
    const QStringList taken = DroppedPathsToTake(
        {here + "/own.swf", here + "/sub", there + "/other.swf", there + "/folder", there + "/missing.swf"},
        here + "/");
    EXPECT_EQ(taken, (QStringList{there + "/other.swf", there + "/folder"}));
    EXPECT_EQ(ListDropAction(Qt::NoModifier), Qt::MoveAction);
    EXPECT_EQ(ListDropAction(Qt::ControlModifier), Qt::CopyAction);
    EXPECT_EQ(TreeDropAction(Qt::NoModifier, {there + "/other.swf"}, here), Qt::MoveAction);
    EXPECT_EQ(TreeDropAction(Qt::ControlModifier, {there + "/other.swf"}, here), Qt::CopyAction);
    // Both offsets add up to 10 when their absolute values are summed, yet only the second starts
    // a drag, so the distance is not the sum of the two axes.
    EXPECT_FALSE(DragDistanceReached(5, -5));
    EXPECT_TRUE(DragDistanceReached(0, 10));
}

// ---- Across processes ----

class ClipboardAcrossProcesses : public ::testing::Test {
protected:
    QProcess xvfb;
    // Stays empty until a server is ready; SetUp uses that both to keep trying and to decide on a
    // skip.
    QString display;
    // The process holding the clipboard. An X selection is served by its owner, so this must still
    // be running while a Peer reads.
    std::unique_ptr<QProcess> owner;

    void SetUp() override
    {
        const QString server = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        if (server.isEmpty())
            GTEST_SKIP() << "Xvfb is not installed";
        for (int attempt = 0; attempt < 20 && display.isEmpty(); ++attempt) {
            // Gives display numbers from 200 to 899, spread by process id so that parallel test
            // runs rarely start on the same one. With pid 1000 the first attempt is 200 and the
            // next 213.
            const int n = 200 + (::getpid() * 7 + attempt * 13) % 700;
            // Either the socket or the lock file marks a number as taken; moving on uses up one of
            // the 20 attempts.
            if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))
                || QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n)))
                continue;
            xvfb.start(server, {QStringLiteral(":%1").arg(n), QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("320x240x24")});
            xvfb.waitForStarted(5000);
            // A started process does not yet accept clients, so the socket file is polled every 50
            // ms, for about five seconds at most.
            for (int i = 0; i < 100 && xvfb.state() == QProcess::Running; ++i) {
                if (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
                    display = QStringLiteral(":%1").arg(n);
                    break;
                }
                QThread::msleep(50);
            }
            // The same QProcess is used for the next attempt, and it cannot be started again while
            // its old process runs.
            if (display.isEmpty()) {
                xvfb.kill();
                xvfb.waitForFinished(2000);
            }
        }
        if (display.isEmpty())
            GTEST_SKIP() << "Xvfb could not be started";
    }
    // Also runs after a skip in SetUp, hence the checks for a missing owner and a server that is
    // not running. The owner goes first, as it is a client of that server. Xvfb is asked to
    // terminate before being killed, which lets it remove the socket and lock files that SetUp
    // looks for.
    void TearDown() override
    {
        if (owner) {
            owner->kill();
            owner->waitForFinished(3000);
        }
        if (xvfb.state() != QProcess::NotRunning) {
            xvfb.terminate();
            if (!xvfb.waitForFinished(3000)) {
                xvfb.kill();
                xvfb.waitForFinished(3000);
            }
        }
    }
    // Keeps the rest of the environment but forces the X11 platform plugin and the private
    // display, so that peers neither touch the user's own clipboard nor pick Wayland.
    QProcessEnvironment Env() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }
    // Returns true once the peer has printed "ready", which it does only after setting the
    // clipboard; reading earlier could find nothing there. No output within ten seconds counts as
    // failure.
    bool StartOwner(const QStringList& args)
    {
        owner = std::make_unique<QProcess>();
        owner->setProcessEnvironment(Env());
        owner->start(QStringLiteral(LK_CLIPBOARD_PEER), args);
        if (!owner->waitForReadyRead(10000))
            return false;
        return owner->readAllStandardOutput().contains("ready");
    }
    // Runs a reader to its end and returns all it printed. The text returned on a timeout matches
    // no expected output, so the comparison fails and shows the cause.
    QString Peer(const QStringList& args)
    {
        QProcess p;
        p.setProcessEnvironment(Env());
        p.start(QStringLiteral(LK_CLIPBOARD_PEER), args);
        if (!p.waitForFinished(15000)) {
            p.kill();
            p.waitForFinished(2000);
            return QStringLiteral("<timed out>");
        }
        return QString::fromUtf8(p.readAllStandardOutput());
    }
};

TEST_F(ClipboardAcrossProcesses, WhatWeCopyOrCutIsReadInAllThreeFormats)
{
    ASSERT_TRUE(StartOwner(
        {QStringLiteral("put"), QStringLiteral("copy"), QStringLiteral("/m/a b.swf"), QStringLiteral("/m/c.swf")}));
    // The blank line after the first block comes from the list's own final CRLF followed by the
    // newline that dump adds.
    EXPECT_EQ(Peer({QStringLiteral("dump")}),
              QStringLiteral("[text/uri-list]\nfile:///m/a%20b.swf\r\nfile:///m/c.swf\r\n\n"
                             "[x-special/gnome-copied-files]\ncopy\nfile:///m/a%20b.swf\nfile:///m/c.swf\n"
                             "[application/x-kde-cutselection]\n<absent>\n"));
    // The first owner must be gone before the next starts, so that the second dump can only show
    // the new data.
    owner->kill();
    owner->waitForFinished(3000);

    ASSERT_TRUE(StartOwner({QStringLiteral("put"), QStringLiteral("cut"), QStringLiteral("/m/a b.swf")}));
    EXPECT_EQ(Peer({QStringLiteral("dump")}),
              QStringLiteral("[text/uri-list]\nfile:///m/a%20b.swf\r\n\n"
                             "[x-special/gnome-copied-files]\ncut\nfile:///m/a%20b.swf\n"
                             "[application/x-kde-cutselection]\n1\n"));
    EXPECT_EQ(Peer({QStringLiteral("read")}), QStringLiteral("cut\n/m/a b.swf\n"));
}

TEST_F(ClipboardAcrossProcesses, WhatFileManagersPutIsPastedHere)
{
    // GNOME Files / Thunar style: the verb on the first line.
    ASSERT_TRUE(StartOwner({QStringLiteral("put-raw"), QStringLiteral("x-special/gnome-copied-files"),
                            QStringLiteral("cut\\nfile:///x/n%201.swf")}));
    // The argument carries a backslash and an n as two characters; the peer turns them into a real
    // newline before setting the data.
    EXPECT_EQ(Peer({QStringLiteral("read")}), QStringLiteral("cut\n/x/n 1.swf\n"));
    owner->kill();
    owner->waitForFinished(3000);
    // Dolphin style: a uri list and the cut marker.
    ASSERT_TRUE(
        StartOwner({QStringLiteral("put-raw"), QStringLiteral("text/uri-list"), QStringLiteral("file:///x/d.swf\\r\\n"),
                    QStringLiteral("application/x-kde-cutselection"), QStringLiteral("1")}));
    // The list itself cannot say cut or copy, so the verb here comes from the marker alone.
    EXPECT_EQ(Peer({QStringLiteral("read")}), QStringLiteral("cut\n/x/d.swf\n"));
    owner->kill();
    owner->waitForFinished(3000);
    // A plain copy from any of them.
    ASSERT_TRUE(StartOwner(
        {QStringLiteral("put-raw"), QStringLiteral("text/uri-list"), QStringLiteral("file:///x/e.swf\\r\\n")}));
    // With neither a marker nor a verb present, the result falls back to copy.
    EXPECT_EQ(Peer({QStringLiteral("read")}), QStringLiteral("copy\n/x/e.swf\n"));
}

} // namespace
