/*
 * Runs the real main window on a temporary program folder and catches the files it would open on
 * the desktop. SetUp lays out the folder and movies, Start saves the settings and creates the
 * window, and TearDown closes it and resets what is shared by the whole process. RunExpectingModal
 * dismisses dialogs so that a test does not hang in one.
 */
#include "mainwintestenv.h"

#include "frame/mainframe.h"
#include "settings/programsettings.h"
#include "settings/settingsfolder.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

// Qt calls the handler by its name, so `open` must stay a slot taking a QUrl. The registration is
// process-wide and points at this object, hence the removal in the destructor.
TUrlCatcher::TUrlCatcher() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }

TUrlCatcher::~TUrlCatcher() { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }

bool RunExpectingModal(const std::function<void()>& action)
{
    bool seen = false;
    QTimer closer;
    closer.setInterval(20);
    // A modal dialog's exec() blocks `action` but runs its own event loop, where this timer still
    // fires. It repeats, so a second dialog is closed too.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            seen = true;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    closer.start();
    action();
    // A dialog opened through the event queue may come late on a loaded machine.
    PumpUntil([&] { return seen; }, 2000);
    // Longer than the 20 ms interval, which gives the timer another turn for a dialog that follows
    // the first.
    QTest::qWait(30);
    return seen;
}

void MainWinTest::SetUp()
{
    ASSERT_TRUE(dir.isValid());
    programFolder = Dir(QStringLiteral("program/"));
    ASSERT_TRUE(QDir(programFolder).mkpath(QStringLiteral("Skins")));
    QFile portable(programFolder + QStringLiteral("Portable.db"));
    ASSERT_TRUE(portable.open(QIODevice::WriteOnly));
    portable.close();
    for (int i = 1; i <= 9; ++i)
        QFile::copy(QStringLiteral(LK_SOURCE_DIR "/data/Skins/%1.skn").arg(i),
                    programFolder + QStringLiteral("Skins/%1.skn").arg(i));
    SetProgramFolderForTesting(programFolder);
    for (int i = 0; i < 3; ++i)
        WriteFramesMovie(Movie(i), 40);
    urls = std::make_unique<TUrlCatcher>();
}

void MainWinTest::TearDown()
{
    if (win) {
        // Nothing is asked on the way out.
        win->Settings().ConfirmOnESCExit = false;
        win->close();
        win.reset();
    }
    // Released after the window, so that files opened while it closes are still caught.
    urls.reset();
    SetProgramFolderForTesting({});
    // The skins change the whole application's look; the next test starts plain.
    qApp->setStyleSheet(QString());
}

void MainWinTest::Start(QStringList arguments, const std::function<void(TProgramSettings&)>& configure)
{
    TProgramSettings settings;
    settings.RunCounts = 5;                // not the first start: no tips window
    settings.FirstTimeInFullScreen = true; // nor the first full screen's notice
    if (configure)
        configure(settings);
    // The window receives only the arguments; the settings reach it through the saved file, which
    // must therefore exist before the constructor runs.
    ASSERT_TRUE(settings.SaveTo(SettingsFolder()));
    if (arguments.isEmpty())
        arguments << Dir(QStringLiteral("movies"));
    win = std::make_unique<TMainWin>(arguments);
    win->resize(1100, 750);
    if (!win->StartsHidden())
        win->show();
    ASSERT_TRUE(PumpUntil([&] { return win->Ready() && win->Frame() && win->Frame()->Initialised(); }, 10000));
}
