// The dialogs and the runner on the user-interface thread: the destination chooser and its
// history, rename, the progress dialog cancelling a running copy, and the conflict dialog answering
// the engine from its thread.
#include "fstestsupport.h"

#include "fileops/copymovefolder.h"
#include "fileops/copymovehistory.h"
#include "fileops/fileopdialogs.h"
#include "fileops/fileoprunner.h"
#include "fileops/propertiesdialog.h"
#include "fileops/renamefilewindow.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

namespace {

// Clicks the button named `objectName` (or with this standard role in a message box) of the
// next top-level dialog of type T that shows up, from the event loop.
template <typename T>
void ClickWhenShown(const QString& objectName, int* clicks = nullptr)
{
    // The timer has no parent and lives on the heap because it must outlive this call: the helper
    // returns before the dialog exists, and the lambda releases the timer once it has found its
    // button.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, objectName, clicks] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            T* dialog = qobject_cast<T*>(w);
            // The cast gives null for widgets of another type, and a dialog that is built but not
            // yet shown is passed over, so the click falls only on a dialog the user could click.
            if (!dialog || !dialog->isVisible())
                continue;
            if (auto* b = dialog->template findChild<QAbstractButton*>(objectName)) {
                // Stopping comes before the click, since the click can close the dialog or enter
                // another event loop; a tick arriving then would click and count a second time.
                // The timer is deleted later because its own signal is still being delivered here.
                timer->stop();
                timer->deleteLater();
                if (clicks)
                    ++*clicks;
                b->click();
                return;
            }
        }
    });
    timer->start();
}

void AnswerMessageBox(QMessageBox::StandardButton button, QString* text = nullptr)
{
    // This polls like ClickWhenShown but finds the button by its standard role. The tests arm it
    // before calling BntOKClick and read the result as soon as that returns, so the answer has to
    // come from an event loop running inside that call.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, button, text] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            // button() returns null for a role the box does not offer, so a box without the wanted
            // button is left open rather than answered wrongly.
            if (box && box->isVisible() && box->button(button)) {
                timer->stop();
                timer->deleteLater();
                // The text is copied before the click, while the box is certain to be there still.
                if (text)
                    *text = box->text();
                box->button(button)->click();
                return;
            }
        }
    });
    timer->start();
}

TEST(CopyMoveHistory, KeepsThirtyOneDistinctFoldersMostRecentFirst)
{
    QStringList history;
    // Folders /d/0 to /d/39 go in one after the other. With the newest first and 31 kept, the list
    // runs from 39 down to 39 - 30 = 9, and 0 to 8 have dropped off the end.
    for (int i = 0; i < 40; ++i)
        AcceptIntoCopyMoveHistory(history, QStringLiteral("/d/%1").arg(i));
    const QString text = EncodeCopyMoveHistory(history);
    // Each entry carries its own line end, the last one too, so the number of line ends equals the
    // number of entries.
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 31);
    EXPECT_TRUE(text.startsWith(QStringLiteral("/d/39\r\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("/d/9\r\n")));
    EXPECT_EQ(DecodeCopyMoveHistory(text).size(), 31);
    // An empty history and an empty text stand for each other; decoding must not produce one blank
    // entry.
    EXPECT_EQ(EncodeCopyMoveHistory({}), QString());
    EXPECT_TRUE(DecodeCopyMoveHistory(QString()).isEmpty());

    // The same folder spelt differently leaves one entry, on top, in the new spelling.
    history = {QStringLiteral("/a"), QStringLiteral("/movies/x"), QStringLiteral("/b")};
    AcceptIntoCopyMoveHistory(history, QStringLiteral("/movies/./x/"));
    // "/movies/./x/" and "/movies/x" are compared as the same folder, so the middle entry goes and
    // the new spelling takes the top, while "/a" and "/b" keep their order.
    EXPECT_EQ(history, (QStringList{QStringLiteral("/movies/./x/"), QStringLiteral("/a"), QStringLiteral("/b")}));
}

TEST(CopyMoveFolderDialog, BareNameIsCreatedBelowTheListedFolder)
{
    QTemporaryDir tmp;
    TCopyMoveFolder dialog(nullptr);
    // The history names a different folder from the listed one, so the check on Destination()
    // shows that a bare name is resolved against the listed folder and not against the latest
    // history entry.
    dialog.SetHistoryText(QStringLiteral("/somewhere\r\n"));
    dialog.SetCurrentFolder(tmp.path() + QLatin1Char('/'));
    dialog.FolderText()->setText(QStringLiteral("new sub"));
    QString question;
    // The answer must be armed first, because BntOKClick asks its question and uses the answer
    // before it returns.
    AnswerMessageBox(QMessageBox::Yes, &question);
    dialog.BntOKClick();
    const QString expected = tmp.filePath(QStringLiteral("new sub"));
    EXPECT_TRUE(question.contains(QLatin1String("does NOT exist")));
    EXPECT_EQ(dialog.Destination(), expected);
    EXPECT_TRUE(QFileInfo(expected).isDir());
    // What enters the history is the full path of the created folder, not the bare name that was
    // typed, and it goes above the older entry.
    EXPECT_EQ(dialog.HistoryText(), expected + QStringLiteral("\r\n/somewhere\r\n"));

    // Declining creates nothing and accepts nothing.
    TCopyMoveFolder second(nullptr);
    second.SetCurrentFolder(tmp.path());
    second.FolderText()->setText(QStringLiteral("not made"));
    AnswerMessageBox(QMessageBox::No);
    second.BntOKClick();
    EXPECT_EQ(second.Destination(), QString());
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("not made"))));
}

TEST(CopyMoveFolderDialog, ChooseShowsCountAndCancelGivesNothing)
{
    TCopyMoveFolder dialog(nullptr);
    // Choose returns only after the dialog has closed, so the title check and the reject are
    // queued beforehand and run inside its event loop. Naming the dialog as context drops the
    // callback if the dialog is destroyed first.
    QTimer::singleShot(50, &dialog, [&] {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Move 3 item(s) to Folder"));
        dialog.reject();
    });
    // An empty string is how a caller recognises a cancelled choice.
    EXPECT_EQ(dialog.Choose(TCopyMoveFolder::MoveMode, 3), QString());
}

TEST(CopyMoveFolderDialog, LetterConfirmsFromTheListButTypesInTheField)
{
    QTemporaryDir tmp;
    TCopyMoveFolder dialog(nullptr);
    dialog.SetHistoryText(tmp.path() + QStringLiteral("\r\n"));
    QTimer::singleShot(50, &dialog, [&] {
        dialog.FolderText()->setFocus();
        QTest::keyClick(dialog.FolderText(), Qt::Key_C);
        EXPECT_TRUE(dialog.isVisible()); // typed into the field
        EXPECT_TRUE(dialog.FolderText()->text().endsWith(QLatin1Char('c')));
        // The key press above left a typed "c" in the field. Going through a null current item
        // makes the next line a real change of selection even if the first entry was already
        // current; the folder expected below has no typed letter in it.
        dialog.HistoryList()->setCurrentItem(nullptr);
        dialog.HistoryList()->setCurrentItem(dialog.HistoryList()->topLevelItem(0));
        dialog.HistoryList()->setFocus();
        QTest::keyClick(dialog.HistoryList(), Qt::Key_C);
    });
    QTimer::singleShot(3000, &dialog, [&] { dialog.reject(); }); // never hang
    const QString chosen = dialog.Choose(TCopyMoveFolder::CopyMode, 1);
    // If the key in the list did not confirm, the three-second reject would make Choose return an
    // empty string, so the test would fail here instead of waiting forever.
    EXPECT_EQ(chosen, tmp.path());
}

TEST(RenameDialog, HidesTheExtensionAndPutsItBack)
{
    // The list holds ".SWF" while the file ends in ".swf": the match ignores case, and the hidden
    // extension comes back in the spelling of the original name, giving "outro.swf" and not
    // "outro.SWF".
    TRenameFileWindow dialog(QStringLiteral("intro.swf"), false, false, {QStringLiteral(".SWF")}, nullptr);
    EXPECT_EQ(dialog.NameEdit()->text(), QStringLiteral("intro"));
    dialog.NameEdit()->setText(QStringLiteral("outro"));
    dialog.BntOKClick();
    EXPECT_EQ(dialog.NewName(), QStringLiteral("outro.swf"));

    // With the third argument true the field holds the whole name, so an extension outside the
    // list can be typed. That is the way to reach the refusal tested here.
    TRenameFileWindow refused(QStringLiteral("intro.swf"), false, true, {QStringLiteral(".SWF")}, nullptr);
    EXPECT_EQ(refused.NameEdit()->text(), QStringLiteral("intro.swf"));
    refused.NameEdit()->setText(QStringLiteral("intro.txt"));
    QString message;
    AnswerMessageBox(QMessageBox::Ok, &message);
    refused.BntOKClick();
    EXPECT_TRUE(message.contains(QLatin1String("not supported")));
    EXPECT_EQ(refused.NewName(), QStringLiteral("intro.swf")); // unchanged: no rename
}

TEST(Runner, ProgressDialogCancelsARunningCopyWhileTheUiKeepsRunning)
{
    QTemporaryDir tmp;
    const QString src = tmp.filePath(QStringLiteral("src"));
    const QString dst = tmp.filePath(QStringLiteral("dst"));
    QDir().mkpath(dst);
    WriteFile(src + "/1.swf", Pattern(300000, 1));
    // The second file is the one meant to be interrupted. The checks below do not ask whether
    // 1.swf was finished, because the moment of the cancel varies from run to run.
    WriteFile(src + "/2.swf", Pattern(4000000, 2));
    int ticks = 0;
    QTimer heartbeat;
    // The heartbeat fires on the user-interface thread. Its count could not grow during the copy
    // if RunFileOperation blocked the event loop.
    QObject::connect(&heartbeat, &QTimer::timeout, [&] { ++ticks; });
    heartbeat.start(10);
    bool sawDialog = false;
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [&] {
        // Waiting for a progress value above zero makes sure the cancel hits a copy that has
        // already moved data, not one that has yet to begin.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* p = qobject_cast<QProgressDialog*>(w); p && p->isVisible() && p->value() > 0) {
                sawDialog = true;
                EXPECT_EQ(p->windowTitle(), QStringLiteral("Copying..."));
                p->cancel();
                canceller.stop();
            }
    });
    canceller.start(30);

    TScriptedPrompts prompts;
    TFileOpRunOptions options;
    // Only a pointer is handed over, so the prompts object has to live until the run has ended.
    options.Prompts = &prompts;
    // Without a delay the progress dialog appears at once; otherwise a quick copy could end before
    // the canceller ever saw it.
    options.ProgressDelayMs = 0;
    // The runner builds the operation itself, so Configure is the way to reach it and install a
    // hook. The sleep there slows the engine's thread and leaves the event loop free, which the
    // heartbeat confirms.
    options.Configure = [](TFileOperation& op) {
        op.Hook = [](TFileOpStep step, const QString&) {
            if (step == TFileOpStep::AfterChunk)
                QThread::msleep(15); // a slow disk
        };
    };
    TFileOpRequest request;
    request.Kind = TFileOpKind::Copy;
    request.Sources = {src + "/1.swf", src + "/2.swf"};
    request.Destination = dst;
    const TFileOpResult r = RunFileOperation(nullptr, request, options);
    EXPECT_TRUE(sawDialog);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_GT(ticks, 5); // the event loop kept running
    EXPECT_FALSE(QFileInfo::exists(dst + "/2.swf"));
    EXPECT_FALSE(HasTemporaryLeftovers(dst));
    EXPECT_EQ(ReadAll(src + "/2.swf"), Pattern(4000000, 2));
    // The running state has to be cleared after a cancelled run as well as after a finished one.
    EXPECT_FALSE(FileOperationRunning());
}

TEST(Runner, ConflictDialogAnswersTheEngineFromItsThread)
{
    QTemporaryDir tmp;
    WriteFile(tmp.filePath("src/a.swf"), "new");
    WriteFile(tmp.filePath("dst/a.swf"), "old");
    int clicks = 0;
    // This is armed before the run because RunFileOperation does not return until the conflict has
    // been answered.
    ClickWhenShown<TConflictDialog>(QStringLiteral("BntKeepBoth"), &clicks);
    TFileOpRequest request;
    request.Kind = TFileOpKind::Move;
    request.Sources = {tmp.filePath("src/a.swf")};
    request.Destination = tmp.filePath("dst");
    const TFileOpResult r = RunFileOperation(nullptr, request);
    // One clash means one dialog. Keeping both leaves the old file under its name and moves the
    // new one to "a (2).swf", which the last two checks confirm.
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(r.Succeeded());
    EXPECT_EQ(ReadAll(tmp.filePath("dst/a.swf")), "old");
    EXPECT_EQ(ReadAll(tmp.filePath("dst/a (2).swf")), "new");
}

TEST(Properties, ShowsSizeTypeAndPermissions)
{
    QTemporaryDir tmp;
    WriteFile(tmp.filePath("f/a.swf"), QByteArray(1536, 'x'));
    WriteFile(tmp.filePath("f/b.swf"), QByteArray(10, 'x'));
    // The permissions are set explicitly so that the expected text does not depend on the umask:
    // read and write for the owner, read for the group and nothing for others gives "rw-r-----".
    QFile::setPermissions(tmp.filePath("f/a.swf"), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
    const QStringList one = TPropertiesDialog({tmp.filePath("f/a.swf")}, nullptr).Rows();
    EXPECT_TRUE(one.contains(QStringLiteral("Name: a.swf")));
    EXPECT_TRUE(one.contains(QStringLiteral("Permissions: rw-r-----")));
    // A KB is 1024 bytes here, so 1536 bytes show as 1.50 KB. Only the start of the row is
    // compared, up to the bracket, and exactly one row may match.
    EXPECT_EQ(one.filter(QStringLiteral("Size: 1.50 KB (")).size(), 1) << one.join('|').toStdString();
    const QStringList folder = TPropertiesDialog({tmp.filePath("f")}, nullptr).Rows();
    // The counts cover what is inside the folder; the folder itself is not among them, hence 0
    // folders.
    EXPECT_TRUE(folder.contains(QStringLiteral("Contains: 2 files, 0 folders"))) << folder.join('|').toStdString();
    EXPECT_TRUE(folder.contains(QStringLiteral("Type: Folder")));
}

} // namespace
