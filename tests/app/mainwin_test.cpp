/*
 * Drives a real main window against a temporary program folder and checks skins, the command line,
 * paths sent by another instance, the Escape key and saved settings. The fixture has to point the
 * program at that folder before a test creates a window, because settings and skins are looked up
 * there. Some tests work on a window that was just constructed; those that need its frame show it
 * first and wait for start-up to finish. The folder override and the exit-confirmation runner
 * outlive a window, so both are put back after use.
 */
#include "app/mainwin.h"

#include "dialogs/messagewithnomorebox.h"
#include "frame/mainframe.h"
#include "settings/programsettings.h"
#include "settings/settingsfolder.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Each test gets a program folder of its own, in portable mode so that settings stay inside it.
class MainWinTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path() + "/";
        // touch() creates files but not folders, so Skins has to exist before a skin is copied in.
        ASSERT_TRUE(QDir(folder).mkpath("Skins"));
        touch("Portable.db", {});
        SetProgramFolderForTesting(folder);
    }
    void TearDown() override { SetProgramFolderForTesting({}); }

    void touch(const QString& name, const QByteArray& bytes)
    {
        QFile f(folder + name);
        // A failed ASSERT ends this helper, not the test that called it.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void copySkin(int number)
    {
        QFile source(QStringLiteral(LK_SOURCE_DIR "/data/Skins/%1.skn").arg(number));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        touch(QStringLiteral("Skins/%1.skn").arg(number), source.readAll());
    }
    bool checked(TMainWin& win, int skin) { return win.MenuAction(QStringLiteral("actSkin%1").arg(skin))->isChecked(); }

    // Shows the window and lets its start-up sequence run.
    void start(TMainWin& win)
    {
        win.show();
        // Frame() is still null before start-up, so tests that use the frame wait here, for at
        // most 10 seconds.
        ASSERT_TRUE(QTest::qWaitFor([&] { return win.Ready() && win.Frame(); }, 10000));
    }

    QTemporaryDir dir;
    QString folder;
};

TEST_F(MainWinTest, SkinsLoadFromFilesAndFallBackToWindowsClassic)
{
    copySkin(2);
    touch("Skins/3.skn", "[Skin]\nName=Broken\n[Palette]\nWindow=#zzzzzz\n");
    TMainWin win({});

    win.ApplySkin("2");
    EXPECT_EQ(win.CurrentSkin(), 2);
    EXPECT_TRUE(checked(win, 2));
    EXPECT_EQ(win.Settings().SkinNo, 2);
    const QString macStyle = qApp->styleSheet();

    struct Case {
        const char* number;
        const char* why;
    } cases[] = {{"3", "damaged file"}, {"4", "missing file"}, {"12", "no such skin"}, {"x", "not a number"}};
    // Skin 2 is applied again before each bad number. Otherwise the second case would start from
    // skin 5 and pass even if ApplySkin had done nothing.
    for (const Case& c : cases) {
        win.ApplySkin("2");
        win.ApplySkin(c.number);
        EXPECT_EQ(win.CurrentSkin(), 5) << c.why;
        EXPECT_EQ(win.Settings().SkinNo, 5) << c.why;
        EXPECT_TRUE(checked(win, 5)) << c.why;
        EXPECT_FALSE(checked(win, 2)) << c.why;
        // The style sheet belongs to the whole application, so one left over from skin 2 would
        // show up here.
        EXPECT_NE(qApp->styleSheet(), macStyle) << c.why;
        EXPECT_FALSE(qApp->styleSheet().isEmpty()) << c.why;
    }
}

TEST_F(MainWinTest, SkinMenuAppliesTheChosenSkin)
{
    copySkin(6);
    TMainWin win({});
    win.MenuAction("actSkin6")->trigger();
    EXPECT_EQ(win.CurrentSkin(), 6);
    EXPECT_TRUE(checked(win, 6));
}

TEST_F(MainWinTest, CommandLineRectangleAndStartFile)
{
    touch("movie.swf", "FWS");
    {
        TMainWin win({"-lk=1,2,300,400", folder + "movie.swf"});
        // The inner parentheses keep the preprocessor from splitting the braces at their commas.
        EXPECT_EQ(win.CommandLineRect(), (TCommandLineRect{1, 2, 300, 400}));
        EXPECT_TRUE(win.StartedWithFile());
        EXPECT_EQ(win.FileArgument(), folder + "movie.swf");
    }
    {
        TMainWin win({folder + "nothing.swf"});
        EXPECT_FALSE(win.CommandLineRect().isSet());
        EXPECT_FALSE(win.StartedWithFile());
    }
}

TEST_F(MainWinTest, PathFromAnotherInstanceIsIgnoredUntilReady)
{
    ASSERT_TRUE(QDir(folder).mkpath("movies"));
    const QString movie = folder + QStringLiteral("movies/Фильм.swf");
    touch(QStringLiteral("movies/Фильм.swf"), "FWS");
    TMainWin win({});
    // The answer is 1 although nothing is opened, so the return value does not tell the sender
    // whether the path was used.
    EXPECT_EQ(win.HandlePathMessage((folder + "movies").toUtf8() + '\0' + "ignored"), 1);
    EXPECT_EQ(win.Frame(), nullptr);

    start(win);
    // The text ends at the first zero; the file's folder is listed and the file chosen.
    EXPECT_EQ(win.HandlePathMessage(movie.toUtf8() + '\0' + "tail"), 1);
    EXPECT_EQ(win.Frame()->CurrentFolder(), folder + QStringLiteral("movies/"));
    EXPECT_EQ(win.Frame()->CurrentFile(), movie);
}

// Shared with the runner, which is a plain function and cannot capture a test's local variables.
bool gConfirmAsked = false;
void answerOkAndNoMore(TMessageWithNoMorebox& box)
{
    gConfirmAsked = true;
    box.show();
    // The box has to be ticked before OK is clicked, so that the answer carries the tick.
    box.ChkNoMore()->setChecked(true);
    box.BntOK()->click();
}

TEST_F(MainWinTest, EscapeClosesAsTheSettingsSay)
{
    SetConfirmExitRunnerForTesting(&answerOkAndNoMore);
    struct Case {
        const char* what;
        bool escToClose, confirm;
        bool expectAsked, expectClosed;
    } cases[] = {
        {"Esc may not close", false, true, false, false},
        {"no confirmation", true, false, false, true},
        {"confirmed, do not ask again", true, true, true, true},
    };
    for (const Case& c : cases) {
        TMainWin win({});
        start(win);
        // Closing saves the settings and the next window in the loop loads them, so both values
        // are set anew for each case.
        win.Settings().EscToClose = c.escToClose;
        win.Settings().ConfirmOnESCExit = c.confirm;
        gConfirmAsked = false;
        QTest::keyClick(&win, Qt::Key_Escape);
        EXPECT_EQ(gConfirmAsked, c.expectAsked) << c.what;
        EXPECT_EQ(!win.isVisible(), c.expectClosed) << c.what;
        if (c.expectAsked) {
            EXPECT_FALSE(win.Settings().ConfirmOnESCExit) << c.what;
        }
        win.close();
    }
    SetConfirmExitRunnerForTesting(nullptr);
}

TEST_F(MainWinTest, ClosingWritesTheSettingsAndTheNextWindowReadsThem)
{
    {
        TMainWin win({});
        start(win);
        win.Settings().EscToClose = false;
        win.Settings().SkinNo = 5;
        win.close();
    }
    ASSERT_TRUE(QFile::exists(folder + "LKSettings.db"));
    // This window is not shown, so the settings must already be loaded when the constructor
    // returns.
    TMainWin again({});
    EXPECT_FALSE(again.Settings().EscToClose);
    EXPECT_EQ(again.Settings().ProductVersion, "2.2");
}

} // namespace
