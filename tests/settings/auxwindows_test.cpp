/*
 * Exercises the about window, the tips window, the manual and the message text conversion without
 * the main frame. The windows are created directly, driven by a key press, a button click or a
 * scroll bar move, and then asked for their state. Error messages are caught through a replaceable
 * runner that outlives a single test, so the test that sets it must also clear it.
 */
#include "dialogs/aboutwindow.h"
#include "dialogs/manual.h"
#include "dialogs/tipswindow.h"
#include "fileops/messageboxes.h"

#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

TEST(AboutWindow, ShowsVersionEngineAndLicencesAndEnterCloses)
{
    TAboutWindow about;
    EXPECT_EQ(TAboutWindow::VersionText(), "Version 2.2");
    const QString licences = TAboutWindow::LicencesHtml();
    for (const char* library : {"Qt", "SQLite", "libjpeg-turbo", "zlib", "liblzma"})
        EXPECT_TRUE(licences.contains(library)) << library;
    // qVersion() is the version of the Qt library loaded at run time, so the licence text has to
    // name that one.
    EXPECT_TRUE(licences.contains(qVersion()));
    EXPECT_TRUE(TAboutWindow::EngineText().contains("ActionScript"));
    about.show();
    QTest::keyClick(&about, Qt::Key_Return);
    EXPECT_FALSE(about.isVisible());
    EXPECT_EQ(about.result(), QDialog::Accepted);
}

TEST(TipsWindow, KeepsTheScrollPositionBetweenShows)
{
    const QString tips = QStringLiteral(LK_SOURCE_DIR "/data/Tips.db");
    ASSERT_TRUE(QFile::exists(tips));
    TTipsWindow window(tips);
    window.resize(770, 400);
    window.show();
    ASSERT_TRUE(window.PictureLoaded());
    QScrollBar* bar = window.View()->verticalScrollBar();
    // A scroll bar clamps setValue to its maximum, so with a shorter range the position 100 below
    // could not be reached.
    ASSERT_GT(bar->maximum(), 100);
    bar->setValue(100);
    window.BntClose()->click();
    EXPECT_FALSE(window.isVisible());
    // The position is read through the class, not the window, and show() must then restore it.
    EXPECT_EQ(TTipsWindow::SavedScrollPosition(), 100);
    window.show();
    EXPECT_EQ(window.View()->verticalScrollBar()->value(), 100);
}

TEST(TipsWindow, MissingPictureIsReportedAndTheWindowStillOpens)
{
    QStringList messages;
    SetMessageBoxRunnerForTesting([&](TMessageKind kind, const QString& text) {
        EXPECT_EQ(kind, TMessageKind::Error);
        messages << text;
        return true;
    });
    TTipsWindow window(QStringLiteral("/nonexistent/Tips.db"));
    window.show();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.PictureLoaded());
    EXPECT_EQ(messages, QStringList{"Tips.db NOT found!"});
    // The runner refers to the local message list, so it has to be removed before that list goes
    // out of scope.
    SetMessageBoxRunnerForTesting({});
}

TEST(Manual, IsShippedWithTheProgram)
{
    const QString path = ManualPath(QStringLiteral(LK_SOURCE_DIR "/data/"));
    ASSERT_FALSE(path.isEmpty());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray html = file.readAll();
    for (const char* section :
         {"id=\"browse\"", "id=\"play\"", "id=\"fullscreen\"", "id=\"files\"", "id=\"settings\"", "id=\"keys\""})
        EXPECT_TRUE(html.contains(section)) << section;
}

// A lone carriage return and a CR LF pair each give one line break, so the pair must not turn into
// two.
TEST(MessageBoxes, CarriageReturnsBecomeLineBreaks) { EXPECT_EQ(MessageDisplayText("a\rb\r\nc"), "a\nb\nc"); }

} // namespace
