// The back/forward history, Up, the location box and its file, through the real frame over real
// folders.
#include "frametestenv.h"

#include "fileops/messageboxes.h"
#include "frame/folderhistory.h"
#include "frame/folderpaths.h"
#include "frame/recentfolders.h"
#include "settings/settingsfolder.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

// ---- The history on its own ----

TEST(FolderHistoryTest, WalksBackAndForwardAndDropsTheForwardPartOnANewVisit)
{
    // The second argument of Record and Step is the item focused in the folder being left. It is
    // stored with that folder's entry, not with the new one, and Step returns what was stored for
    // the entry it lands on.
    TFolderHistory h;
    EXPECT_FALSE(h.CanGoBack());
    EXPECT_TRUE(h.Record("/a/", ""));
    EXPECT_TRUE(h.Record("/b/", "/a/x"));
    EXPECT_TRUE(h.Record("/c/", "/b/y"));
    EXPECT_FALSE(h.Record("/c/", "/c/z")); // the entry shown again (a refresh)
    EXPECT_EQ(h.Count(), 3);
    EXPECT_EQ(h.BackTarget(), "/b/");
    // Leaves C with "/c/z" and lands on B, whose focus "/b/y" was handed over when C was recorded.
    EXPECT_EQ(h.Step(-1, "/c/z"), "/b/y");
    EXPECT_EQ(h.Step(-1, "/b/q"), "/a/x");
    EXPECT_FALSE(h.CanGoBack());
    EXPECT_TRUE(h.CanGoForward());
    EXPECT_EQ(h.ForwardTarget(), "/b/");
    // Returns "/b/q", not "/b/y": the step back from B to A replaced the older focus.
    EXPECT_EQ(h.Step(+1, "/a/w"), "/b/q");
    EXPECT_EQ(h.Step(-1, "/b/q"), "/a/w");
    // A new folder from A: B and C are gone, Forward is off.
    EXPECT_TRUE(h.Record("/d/", "/a/v"));
    EXPECT_EQ(h.Folders(), (QStringList{"/a/", "/d/"}));
    // Runs parallel to Folders(). The newest entry has an empty focus until it is left.
    EXPECT_EQ(h.Focus(), (QStringList{"/a/v", ""}));
    EXPECT_FALSE(h.CanGoForward());
    EXPECT_EQ(h.Step(+1, "x"), QString()); // nothing to step to: nothing moves
    EXPECT_EQ(h.Pos(), 1);
}

// A full history does not drop its oldest entry: one Record beyond kLimit empties it and becomes
// entry 0, so Back is off however many folders came before.
TEST(FolderHistoryTest, TheEntryAfterTheLimitStartsTheHistoryAfresh)
{
    TFolderHistory h;
    for (int i = 0; i < TFolderHistory::kLimit; ++i)
        h.Record(QStringLiteral("/f%1/").arg(i), QString());
    EXPECT_EQ(h.Count(), TFolderHistory::kLimit);
    EXPECT_TRUE(h.CanGoBack());
    h.Record(QStringLiteral("/last/"), QString());
    EXPECT_EQ(h.Folders(), QStringList{"/last/"});
    EXPECT_EQ(h.Pos(), 0);
    EXPECT_FALSE(h.CanGoBack());
    EXPECT_FALSE(h.CanGoForward());
}

// ---- Paths a user types ----

TEST(FolderPathsTest, TypedPathsNameOneFolderOneWay)
{
    QTemporaryDir dir;
    // Canonical, because the temporary folder may itself lie behind a link, and the expected
    // results are paths with links resolved.
    const QString root = QFileInfo(dir.path()).canonicalFilePath() + u'/';
    ASSERT_TRUE(QDir(root).mkpath(QStringLiteral("a/b")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("a/b"), root + QStringLiteral("link")));
    // The link's target is never created, so this name exists in the folder but leads nowhere.
    ASSERT_TRUE(QFile::link(root + QStringLiteral("nowhere"), root + QStringLiteral("broken")));
    WriteFixtureFile(root + QStringLiteral("file.swf"), 1);
    const QString b = root + QStringLiteral("a/b/");
    // An empty expected path means that the text names no folder. Relative text starts from
    // current: ".." typed in root/a/b/ gives root/a/. Each accepted path comes back absolute, with
    // links resolved and exactly one trailing slash.
    struct {
        QString typed;
        QString current;
        QString expected;
    } cases[] = {
        {root + QStringLiteral("a/b"), root, b},
        {root + QStringLiteral("a/b//"), root, b},
        {QStringLiteral(" \t") + root + QStringLiteral("a/./b/ \r\n"), root, b},
        {root + QStringLiteral("a/b/../b"), root, b},
        {root + QStringLiteral("link"), root, b},
        {QStringLiteral("link/"), root, b},
        {QStringLiteral("b"), root + QStringLiteral("a/"), b},
        {QStringLiteral(".."), b, root + QStringLiteral("a/")},
        {QStringLiteral("~"), root, QFileInfo(QDir::homePath()).canonicalFilePath() + u'/'},
        {QStringLiteral("broken"), root, QString()},
        {QStringLiteral("file.swf"), root, QString()},
        {QStringLiteral("missing"), root, QString()},
        {QStringLiteral("   "), root, QString()},
        {QStringLiteral("a"), QStringLiteral("*"), QString()}, // relative to the drives: nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(TypedFolderPath(c.typed, c.current), c.expected) << c.typed.toStdString();
}

// ---- The recent list's file ----

TEST(RecentFoldersTest, KeepsTheMostRecentFiftyAndRefusesDamagedFiles)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/HisFolderList.db");
    EXPECT_TRUE(ReadRecentFolders(file).isEmpty()); // missing

    QStringList many;
    for (int i = 0; i < 60; ++i)
        many << QStringLiteral("/folder %1/").arg(i);
    ASSERT_TRUE(WriteRecentFolders(file, many));
    // The list is ordered newest first, so cutting it to the first 50 of 60 drops the oldest ten.
    EXPECT_EQ(ReadRecentFolders(file), many.mid(0, 50));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // Counted in the raw bytes, which shows that the cut is made when writing and that each line,
    // the last included, ends in CR LF.
    EXPECT_EQ(bytes.count("\r\n"), 50);
    EXPECT_TRUE(bytes.startsWith("/folder 0/\r\n/folder 1/\r\n"));
    written.close();

    // Each refused case begins with the valid line "/a/" and still expects an empty list: one bad
    // line discards the whole file, not just itself. Repeats and empty lines are no damage and are
    // only skipped. The explicit length 9 in the binary case carries the data past its zero byte,
    // where a plain C string would end.
    struct {
        const char* what;
        QByteArray content;
        QStringList expected;
    } cases[] = {
        {"plain lines, repeats and empty lines", "/a/\n\n/b/\r\n/a/\n", {"/a/", "/b/"}},
        {"binary bytes", QByteArray("/a/\n/b\0/\n", 9), {}},
        {"no UTF-8", "/a/\n/\xff\xfe/\n", {}},
        {"a line that is no path", "/a/\nrm -rf\n", {}},
    };
    for (const auto& c : cases) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.content);
        // Closing flushes the bytes to disk before the file is read back through its own handle.
        out.close();
        EXPECT_EQ(ReadRecentFolders(file), c.expected) << c.what;
    }
    // Far too large for such a list.
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // One line of slashes has none of the faults in the table above, which leaves its size as the
    // reason to refuse it.
    out.write(QByteArray(2 * 1024 * 1024, '/'));
    out.close();
    EXPECT_TRUE(ReadRecentFolders(file).isEmpty());
    // Unreadable.
    ASSERT_TRUE(WriteRecentFolders(file, {"/a/"}));
    QFile::setPermissions(file, QFileDevice::Permissions());
    // Taking the permissions away has no effect for root, so the check runs only if opening really
    // fails.
    if (!QFile(file).open(QIODevice::ReadOnly)) { // root reads anything
        EXPECT_TRUE(ReadRecentFolders(file).isEmpty());
    }
}

// ---- Through the frame ----

class HistoryTest : public FrameTest {
protected:
    // The base class goes first because it provides dir. The saved list has to be removed before a
    // test calls MakeFrame, since a new frame fills its location box from that file.
    void SetUp() override
    {
        FrameTest::SetUp();
        // Each test starts without the recent list an earlier frame saved.
        QFile::remove(SettingsFolder() + QStringLiteral("HisFolderList.db"));
        // Canonical and ending in "/", so names can be appended directly and compared with the
        // paths the frame reports.
        root = QFileInfo(dir.path()).canonicalFilePath() + u'/';
        for (const char* sub : {"A/a1", "A/a2", "B/b1", "C", "D"})
            ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(sub)));
        for (const char* movie : {"A/m1.swf", "A/m2.swf", "A/m3.swf", "B/n1.swf", "B/n2.swf"})
            WriteFixtureFile(root + QString::fromLatin1(movie), 10);
        // The runner reads answer through this at each call, so a test can switch between yes and
        // no midway.
        SetMessageBoxRunnerForTesting([this](TMessageKind, const QString& text) {
            messages << text;
            return answer;
        });
    }
    void TearDown() override
    {
        // The runner holds a pointer to this fixture and must not outlive it.
        SetMessageBoxRunnerForTesting({});
        FrameTest::TearDown();
    }
    // Folders carry a trailing slash, as CurrentFolder() gives them; items in the list do not, so
    // those are written as root plus the name.
    QString F(const char* sub) const { return root + QString::fromLatin1(sub) + u'/'; }
    // Finds the row by full path, so the item's folder must already be listed. A name that is not
    // there fails the test.
    void Focus(const char* name)
    {
        const QString path = root + QString::fromLatin1(name);
        for (int row = 0; row < frame->ListModel()->rowCount(); ++row)
            if (frame->ListModel()->Item(row)->FullPath() == path) {
                frame->SelectFileItem(row, true, true);
                return;
            }
        FAIL() << "not listed: " << name;
    }
    // Lets the folder-changed timer list what the tree or a navigation asked for.
    void Settle() { Pump(60); }

    QString root;
    QStringList messages;
    bool answer = true;
};

TEST_F(HistoryTest, BackAndForwardLandOnTheItemThatHadTheFocus)
{
    MakeFrame();
    auto* back = W<QToolButton>("BackButton");
    auto* forward = W<QToolButton>("ForwardButton");
    frame->OpenFolderNow(F("A"));
    EXPECT_FALSE(back->isEnabled());
    // The focus is set before leaving, because opening the next folder is what stores it with the
    // entry for A.
    Focus("A/m2.swf");
    frame->OpenFolderNow(F("B"));
    Focus("B/n2.swf");
    frame->OpenFolderNow(F("C"));
    EXPECT_TRUE(back->isEnabled());
    EXPECT_FALSE(forward->isEnabled());
    EXPECT_EQ(back->toolTip(), "Back to B");

    // The history is A, B, C from here on; the steps below move only the position in it, from 2 to
    // 1 and then to 0.
    back->click();
    EXPECT_EQ(frame->CurrentFolder(), F("B"));
    EXPECT_EQ(frame->FocusedItemPath(), root + "B/n2.swf");
    EXPECT_EQ(forward->toolTip(), "Forward to C");
    // The list's keys walk too.
    frame->ActiveListView()->setFocus();
    QTest::keyClick(frame->ActiveListView(), Qt::Key_Left, Qt::AltModifier);
    EXPECT_EQ(frame->CurrentFolder(), F("A"));
    EXPECT_EQ(frame->FocusedItemPath(), root + "A/m2.swf");
    EXPECT_FALSE(back->isEnabled());
    // Replaces m2 as the focus kept for A; the last return to A below must land on m3.
    Focus("A/m3.swf");
    QTest::keyClick(frame->ActiveListView(), Qt::Key_Right, Qt::AltModifier);
    EXPECT_EQ(frame->CurrentFolder(), F("B"));
    forward->click();
    EXPECT_EQ(frame->CurrentFolder(), F("C"));
    // Backspace is Back, not Up: twice from C leads over B to A, while Up would go to the parent
    // folder.
    QTest::keyClick(frame->ActiveListView(), Qt::Key_Backspace);
    QTest::keyClick(frame->ActiveListView(), Qt::Key_Backspace);
    EXPECT_EQ(frame->FocusedItemPath(), root + "A/m3.swf");
    // Walking records nothing; a new folder after going back drops the forward part.
    EXPECT_EQ(frame->History().Folders(), (QStringList{F("A"), F("B"), F("C")}));
    // The position is at A, entry 0, so B and C are cut off before D is added.
    frame->OpenFolderNow(F("D"));
    EXPECT_EQ(frame->History().Folders(), (QStringList{F("A"), F("D")}));
    EXPECT_FALSE(forward->isEnabled());
}

TEST_F(HistoryTest, AVanishedFolderIsSteppedOverAndUpFocusesTheFolderLeft)
{
    MakeFrame();
    frame->OpenFolderNow(F("A"));
    frame->OpenFolderNow(F("B/b1"));
    frame->OpenFolderNow(F("C"));
    ASSERT_TRUE(QDir(F("B/b1")).removeRecursively());
    frame->GoBack();
    EXPECT_EQ(frame->CurrentFolder(), F("C")); // nothing listed
    // The position moved from 2 to 1 although C is still listed. The next Back therefore goes on
    // from the vanished entry to A and does not try b1 again.
    EXPECT_EQ(frame->History().Pos(), 1);
    frame->GoBack();
    EXPECT_EQ(frame->CurrentFolder(), F("A"));

    frame->OpenFolderNow(F("A/a2"));
    auto* up = W<QToolButton>("UpButton");
    ASSERT_TRUE(up->isEnabled());
    up->click();
    // The folder reached with Up is listed by a timer, so events must run before the result is
    // checked.
    Settle();
    EXPECT_EQ(frame->CurrentFolder(), F("A"));
    // After Up the focus is on the folder just left, a list item and so without a trailing slash.
    EXPECT_EQ(frame->FocusedItemPath(), root + "A/a2");
    frame->OpenFolderNow(QStringLiteral("/"));
    EXPECT_FALSE(up->isEnabled());
}

TEST_F(HistoryTest, EverySpellingOfAFolderIsOneEntryAndOneLocationItem)
{
    // The trailing slash is cut off, so the link's target is the plain path of the folder.
    ASSERT_TRUE(QFile::link(F("A").chopped(1), root + QStringLiteral("linkA")));
    MakeFrame();
    auto* box = W<QComboBox>("LocationBox");
    frame->OpenFolderNow(F("A"));
    frame->OpenFolderNow(root + QStringLiteral("linkA"));
    // The plain path, the link and this detour through B all resolve to A. Each is the folder
    // already shown, so no second entry is added.
    frame->OpenFolderNow(root + QStringLiteral("B/../A//"));
    EXPECT_EQ(frame->CurrentFolder(), F("A"));
    EXPECT_EQ(frame->History().Count(), 1);

    // Typed into the box: relative to the listed folder, "..", links.
    for (const QString& typed :
         {QStringLiteral("a1"), QStringLiteral(".."), QStringLiteral("../linkA/"), QStringLiteral("  ../B  ")}) {
        box->setEditText(typed);
        QTest::keyClick(box->lineEdit(), Qt::Key_Return);
        // The next text is relative to the listed folder, so this one has to be listed first.
        Settle();
    }
    // From A the four texts lead to A/a1, A, A again through the link, and B. The third adds
    // nothing because A is already shown, but a return to A after a1 is a new entry.
    EXPECT_EQ(frame->History().Folders(), (QStringList{F("A"), F("A/a1"), F("A"), F("B")}));
    QStringList items;
    for (int i = 0; i < box->count(); ++i)
        items << box->itemText(i);
    // Unlike the history, the box holds each folder once, newest first: the second visit moved A
    // in front of A/a1.
    EXPECT_EQ(items, (QStringList{F("B"), F("A"), F("A/a1")}));
    EXPECT_EQ(box->currentText(), F("B"));

    // A path that names no folder: reported, nothing opened, the box shows the listed folder.
    box->setEditText(QStringLiteral("nothing here"));
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    Settle();
    // The message quotes the text as typed. Comparing the whole list also shows that none of the
    // earlier paths raised a message.
    EXPECT_EQ(messages, QStringList{"Folder \"nothing here\" does not exist."});
    EXPECT_EQ(frame->CurrentFolder(), F("B"));
    EXPECT_EQ(box->currentText(), F("B"));
}

TEST_F(HistoryTest, RecentFoldersSurviveARestartAndClearHistoryEmptiesBoth)
{
    const QString file = SettingsFolder() + QStringLiteral("HisFolderList.db");
    QFile::remove(file);
    MakeFrame();
    frame->OpenFolderNow(F("A"));
    frame->OpenFolderNow(F("B"));
    // Writes the recent list; the next frame gets its entries from that file alone, as the old one
    // is destroyed.
    frame->SaveFrameState();
    frame.reset();
    EXPECT_EQ(ReadRecentFolders(file), (QStringList{F("B"), F("A")}));

    MakeFrame();
    auto* box = W<QComboBox>("LocationBox");
    ASSERT_EQ(box->count(), 2);
    // The entries are loaded, but no folder is listed yet, so the text stays empty and none of
    // them looks like the current folder.
    EXPECT_EQ(box->currentText(), QString());
    box->setCurrentIndex(1); // a user picks "A" from the drop-down
    // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the signal
    // is sent by hand. Index 1 is A because B was opened last.
    emit box->activated(1);
    Settle();
    EXPECT_EQ(frame->CurrentFolder(), F("A"));
    frame->OpenFolderNow(F("C"));

    answer = false;
    W<QToolButton>("ClearHistoryButton")->click();
    // With No as the answer nothing is cleared: C, A and B are still in the box.
    EXPECT_EQ(box->count(), 3);
    EXPECT_TRUE(W<QToolButton>("BackButton")->isEnabled());
    answer = true;
    W<QToolButton>("ClearHistoryButton")->click();
    EXPECT_EQ(messages.last(), "Do you want to clear the History List?");
    EXPECT_EQ(box->count(), 0);
    // One Yes empties both the box and the history, and with no entries left Back has to be off.
    EXPECT_EQ(frame->History().Count(), 0);
    EXPECT_FALSE(W<QToolButton>("BackButton")->isEnabled());

    // A damaged file gives an empty list and a normal start.
    frame->SaveFrameState();
    // The old frame is gone before the file is damaged, so it cannot write over the bytes put
    // there.
    frame.reset();
    QFile damaged(file);
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The length is needed because the first byte is zero: two control bytes and seven letters
    // make 9.
    damaged.write(QByteArray("\x00\x01garbage", 9));
    damaged.close();
    MakeFrame();
    EXPECT_EQ(W<QComboBox>("LocationBox")->count(), 0);
    // The frame must still be usable after the refused file, not merely start.
    frame->OpenFolderNow(F("A"));
    EXPECT_EQ(frame->CurrentFolder(), F("A"));
}

} // namespace
