/*
 * Drives the settings window through its controls and checks what ends up in the settings, in the
 * files and in the host. A test fills the settings and lists, shows the window, changes controls
 * and presses OK or Escape; only OK is expected to store anything. The fake host records most
 * requests as texts in call order, but it uses the program's own code for the database location
 * file and the file association, so those tests check real files in a temporary folder. Message
 * boxes and choosers are replaced by callbacks so that nothing waits for a user.
 */
#include "fileops/messageboxes.h"
#include "integration/association.h"
#include "settings/colorpanel.h"
#include "settings/programsettings.h"
#include "settings/settingshost.h"
#include "settings/settingswindow.h"
#include "thumbs/thumbnaildatabase.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace {

// Records what the window asks of the program.
class TFakeHost : public TSettingsHost {
public:
    // The folder must end in a slash, because file names are appended to it directly.
    explicit TFakeHost(const QString& settingsFolder) : FSettingsFolder(settingsFolder) {}
    QString SettingsFolder() const override { return FSettingsFolder; }
    int MonitorCount() const override { return Monitors; }
    int ThumbnailSizeIndex() const override { return SizeIndex; }
    // Kept apart from Calls; -1 in RequestedSize means that no size was asked for.
    void RequestThumbnailSize(int index) override { RequestedSize = index; }
    bool DatabaseOn() const override { return DbOn; }
    QString DatabasePath() const override { return FSettingsFolder + "VURovid.db"; }
    bool CreateDatabaseAt(const QString& path) override
    {
        QFile file(path);
        // Opening for writing creates an empty file, which is enough for the checks on existence.
        // It fails when the folder is missing, and the caller gets false.
        return file.open(QIODevice::WriteOnly);
    }
    bool WriteDatabaseLocation(bool on, const QString& folder) override
    {
        // Uses the real writer, so tests can compare the bytes of DBPath.db.
        return TThumbnailDatabase::WriteLocationFile(FSettingsFolder, on, folder);
    }
    void CloseDatabase() override { Calls << "CloseDatabase"; }
    // A flag is recorded as a digit: "ShutDown 0" means the database goes off, "ShutDown 1" that
    // it stays on.
    void ShutDownForDatabaseChange(bool on) override { Calls << QString("ShutDown %1").arg(on); }
    void RelistCurrentFolder() override { Calls << "Relist"; }
    void HiddenFilesChanged(bool show) override { Calls << QString("Hidden %1").arg(show); }
    void RepaintVisibleList() override { Calls << "Repaint"; }
    void ApplyShowFileName() override { Calls << "ShowFileName"; }
    void SetFloatingHints(bool on) override { Calls << QString("Hints %1").arg(on); }
    void FavoritesChanged() override { Calls << "Favorites"; }
    void ExProgramsChanged() override { Calls << "Programs"; }
    void SecondScreenChanged(bool on) override { Calls << QString("Second %1").arg(on); }
    void ApplyAppearance() override { Calls << "Appearance"; }
    // The leading colons pick the global function. Without them the name would find this member,
    // which would call itself.
    bool IsAssociated() const override { return ::IsAssociated(); }
    QString SetAssociated(bool on) override
    {
        const TAssociationResult result = on ? Associate("/opt/lumenkite/lumenkite", QString()) : Unassociate();
        return AssociationFailureText(result);
    }

    int Monitors = 1;
    int SizeIndex = 2;
    int RequestedSize = -1;
    bool DbOn = true;
    QStringList Calls;

private:
    QString FSettingsFolder;
};

QByteArray Record(const char* name, const QByteArray& value)
{
    // Length byte, name, then the value with its type byte in front.
    return QByteArray(1, char(qstrlen(name))) + name + value;
}

// Type 02 holds one signed byte, so it suits values from -128 to 127.
QByteArray Int8(int v) { return QByteArray(1, 0x02) + char(v); }
// For a flag the type byte is the whole value.
const QByteArray kFalse(1, 0x08);
const QByteArray kTrue(1, 0x09);

class SettingsWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FTemp.isValid());
        // Both variables are set before a window exists, so the association code works on files in
        // the temporary folder and not on those of the user running the tests.
        qputenv("XDG_CONFIG_HOME", FTemp.filePath("xdg-config").toUtf8());
        qputenv("XDG_DATA_HOME", FTemp.filePath("xdg-data").toUtf8());
        QDir().mkpath(FTemp.filePath("settings"));
        Host = std::make_unique<TFakeHost>(FTemp.filePath("settings") + "/");
        SetMessageBoxRunnerForTesting([this](TMessageKind, const QString& text) {
            Messages << text;
            // AnswerYes is read when a question comes up, so a test can change the answer between
            // two clicks.
            return AnswerYes;
        });
    }
    // The runner captures this fixture and must be gone before the fixture is destroyed.
    void TearDown() override { SetMessageBoxRunnerForTesting({}); }

    std::unique_ptr<TSettingsWindow> MakeWindow()
    {
        // The window works on the fixture's own settings and lists, and OK changes them in place.
        // Fill them before this call, since the controls take their values when the window is
        // shown.
        auto window = std::make_unique<TSettingsWindow>(Settings, Favorites, Programs, *Host);
        window->show();
        return window;
    }
    template <class T>
    T* Child(TSettingsWindow& w, const char* name)
    {
        T* child = w.findChild<T*>(name);
        // EXPECT is used because ASSERT needs a function that returns void. The name is printed to
        // tell which control was not found.
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    QTemporaryDir FTemp;
    TProgramSettings Settings;
    TExProgramList Favorites;
    TExProgramList Programs;
    std::unique_ptr<TFakeHost> Host;
    QStringList Messages;
    bool AnswerYes = true;
};

// Every control of every page: what the user does, the record it leaves in the stored bytes, and
// what the program is told to do.
TEST_F(SettingsWindowTest, EveryControlReachesTheStoreAsTheStoreWritesIt)
{
    // The folder has to exist, since OK refuses a start folder that does not.
    const QString folder = FTemp.filePath("start");
    QDir().mkpath(folder);
    struct Case {
        const char* control;
        // Acts as the user would on a window that is already shown, before OK is pressed.
        std::function<void(TSettingsWindow&)> act;
        // The record name may differ from the control name: ChkConfirmOnESCExit is expected under
        // EscToClose. Literals with zero bytes need an explicit length, and "\x05" is split from
        // "clRed" because the c would otherwise be read as another hex digit.
        QByteArray record;
        // The host call that OK must cause; where it is empty, the calls are not checked.
        QString call;
    } cases[] = {
        {"ChkConfirmOnESCExit",
         [&](TSettingsWindow& w) { Child<QCheckBox>(w, "ChkConfirmOnESCExit")->setChecked(false); },
         Record("EscToClose", kFalse),
         {}},
        {"ChkShowHiddenFiles",
         [&](TSettingsWindow& w) { Child<QCheckBox>(w, "ChkShowHiddenFiles")->setChecked(false); },
         Record("ShowHiddenFiles", kFalse), "Hidden 0"},
        {"ChkAutoHideCursor",
         [&](TSettingsWindow& w) { Child<QCheckBox>(w, "ChkAutoHideCursor")->setChecked(false); },
         Record("AutoHideMouseCursorInFullScreen", kFalse),
         {}},
        {"ChkShowWinTaskBar",
         [&](TSettingsWindow& w) { Child<QCheckBox>(w, "ChkShowWinTaskBar")->setChecked(true); },
         Record("ShowWindowTaskBar", kTrue),
         {}},
        {"LaunchMode",
         [&](TSettingsWindow& w) { Child<QComboBox>(w, "LaunchMode")->setCurrentIndex(2); },
         Record("LaunchMode", Int8(2)),
         {}},
        {"DefaultBrowserStyleList",
         [&](TSettingsWindow& w) { Child<QComboBox>(w, "DefaultBrowserStyleList")->setCurrentIndex(1); },
         Record("BrowserType", Int8(1)),
         {}},
        {"FoldersInBrowser", [&](TSettingsWindow& w) { Child<QComboBox>(w, "FoldersInBrowser")->setCurrentIndex(2); },
         Record("ShowFolders", Int8(2)), "Relist"},
        {"SingleFileDeletionList",
         [&](TSettingsWindow& w) { Child<QComboBox>(w, "SingleFileDeletionList")->setCurrentIndex(3); },
         Record("SingleFileDeletion", Int8(3)),
         {}},
        {"startFolderList System Default",
         [&](TSettingsWindow& w) { Child<QComboBox>(w, "startFolderList")->setCurrentIndex(0); },
         Record("StartUpFolder", QByteArray("\x06\x01"
                                            "0",
                                            3)),
         {}},
        {"startFolderList Specified",
         [&](TSettingsWindow& w) {
             // Entry 2 is the specified folder; only with it does the path in the edit field
             // count.
             Child<QComboBox>(w, "startFolderList")->setCurrentIndex(2);
             // The blanks around the path must be trimmed while its closing slash stays, so the
             // stored length is folder.size() + 1.
             Child<QLineEdit>(w, "startupFolderName")->setText("  " + folder + "/ ");
         },
         Record("StartUpFolder", QByteArray(1, 0x06) + char(folder.size() + 1) + folder.toUtf8() + "/"),
         {}},
        {"ThumbNailBorder", [&](TSettingsWindow& w) { Child<QComboBox>(w, "ThumbNailBorder")->setCurrentIndex(1); },
         Record("ThumbnailBorder", Int8(1)), "Repaint"},
        {"BrowserBKColor named",
         [&](TSettingsWindow& w) { Child<TColorPanel>(w, "BrowserBKColor")->SetColor(0x0000FF); },
         Record("BrowserBKColor", QByteArray("\x07\x05"
                                             "clRed",
                                             7)),
         {}},
        {"BrowserTextColor",
         [&](TSettingsWindow& w) { Child<TColorPanel>(w, "BrowserTextColor")->SetColor(0x123456); },
         Record("BrowserTextColor", QByteArray("\x04\x56\x34\x12\x00", 5)),
         {}},
        {"SizeLabelColor",
         [&](TSettingsWindow& w) { Child<TColorPanel>(w, "SizeLabelColor")->SetColor(0xFFFFFF); },
         Record("SizeLabelColor", QByteArray("\x07\x07"
                                             "clWhite",
                                             9)),
         {}},
        {"BorderColor",
         [&](TSettingsWindow& w) { Child<TColorPanel>(w, "BorderColor")->SetColor(0x000080); },
         Record("BorderColor", QByteArray("\x07\x08"
                                          "clMaroon",
                                          10)),
         {}},
        {"SelectedBorderColor",
         [&](TSettingsWindow& w) { Child<TColorPanel>(w, "SelectedBorderColor")->SetColor(0x010203); },
         Record("SelectedBorderColor", QByteArray("\x04\x03\x02\x01\x00", 5)),
         {}},
        {"FolderTreeBKColor",
         [&](TSettingsWindow& w) { Child<TColorPanel>(w, "FolderTreeBKColor")->SetColor(0x808080); },
         Record("FolderTreeBKColor", QByteArray("\x07\x06"
                                                "clGray",
                                                8)),
         {}},
        {"FolderTreeTextColor",
         [&](TSettingsWindow& w) { Child<TColorPanel>(w, "FolderTreeTextColor")->SetColor(0xFFFFFF); },
         Record("FolderTreeTextColor", QByteArray("\x07\x07"
                                                  "clWhite",
                                                  9)),
         {}},
        {"ChkShowThumbFilename",
         [&](TSettingsWindow& w) { Child<QCheckBox>(w, "ChkShowThumbFilename")->setChecked(false); },
         Record("ShowFileName", kFalse), "ShowFileName"},
        {"ChkShowFloatingHintBox",
         [&](TSettingsWindow& w) { Child<QCheckBox>(w, "ChkShowFloatingHintBox")->setChecked(false); },
         Record("ShowFloatingHintBox", kFalse), "Hints 0"},
        {"HotTrack", [&](TSettingsWindow& w) { Child<QCheckBox>(w, "HotTrack")->setChecked(false); },
         Record("HotTrack", kFalse), "Appearance"},
        {"LayoutColorScheme Dark", [&](TSettingsWindow& w) { w.ApplyColorScheme(4); },
         Record("BrowserBKColor", QByteArray("\x04\x1E\x1E\x1E\x00", 5))
             + Record("BrowserTextColor", QByteArray("\x04\xDC\xDC\xDC\x00", 5)),
         "Appearance"},
        {"ChkPreviewOn2ndScreen",
         [&](TSettingsWindow& w) { Child<QCheckBox>(w, "ChkPreviewOn2ndScreen")->setChecked(true); },
         Record("PreviewOn2ndScreen", kTrue), "Second 1"},
    };
    // Two monitors, for the case that turns on the preview on the second screen.
    Host->Monitors = 2;
    for (const Case& c : cases) {
        // Each case starts from the defaults with a new window, so no change carries over from the
        // case before.
        Settings = TProgramSettings();
        Host->Calls.clear();
        const QByteArray before = Settings.ToStream();
        auto window = MakeWindow();
        c.act(*window);
        window->BntOKClick();
        EXPECT_EQ(window->result(), QDialog::Accepted) << c.control;
        EXPECT_TRUE(window->Stored()) << c.control;
        const QByteArray stored = Settings.ToStream();
        // A record that equals the default would be found even if the control did nothing. Cases
        // must therefore choose another value, such as LaunchMode 2 where the default is 1.
        EXPECT_NE(stored, before) << c.control;
        // The dark scheme's case joins two records, which relies on the browser background and
        // text colours being written one right after the other.
        EXPECT_TRUE(stored.contains(c.record)) << c.control << ": " << stored.toHex(' ').constData();
        if (!c.call.isEmpty()) {
            EXPECT_TRUE(Host->Calls.contains(c.call)) << c.control << ": " << Host->Calls.join(", ").toStdString();
        }
        // What was stored reads back into the same settings.
        TProgramSettings reread;
        // ASSERT stops here, as comparing settings that were not read would say nothing more.
        ASSERT_TRUE(reread.FromStream(stored)) << c.control;
        EXPECT_TRUE(reread == Settings) << c.control;
        // No case touches the thumbnail size, so none may ask the host for a new one.
        EXPECT_EQ(Host->RequestedSize, -1);
    }
    EXPECT_TRUE(Messages.isEmpty()) << Messages.join("|").toStdString();
}

TEST_F(SettingsWindowTest, CancelStoresNothingAndTheNextShowReloads)
{
    Favorites = {{"Clips", FTemp.path(), -1, {}}};
    // The text is encoded from the list so that both forms agree before the window opens.
    Settings.FavoritesStringText = EncodeFavorites(Favorites);
    const TProgramSettings original = Settings;
    auto window = MakeWindow();
    Child<QCheckBox>(*window, "ChkConfirmOnESCExit")->setChecked(false);
    Child<QComboBox>(*window, "LaunchMode")->setCurrentIndex(0);
    // The edits cover a flag, combo boxes, colours and a list, so a control that stores at once,
    // without waiting for OK, shows up below.
    Child<QComboBox>(*window, "ThumbnailSizeListBox")->setCurrentIndex(4);
    Child<TColorPanel>(*window, "BrowserBKColor")->SetColor(0x0000FF);
    window->ApplyColorScheme(4);
    auto* favorites = Child<QTreeWidget>(*window, "FavListView");
    ASSERT_EQ(favorites->topLevelItemCount(), 1);
    // Empties the tree only; the Favorites list must still have its entry after Escape.
    favorites->clear();
    QTest::keyClick(window.get(), Qt::Key_Escape);
    EXPECT_EQ(window->result(), QDialog::Rejected);
    EXPECT_TRUE(Settings == original);
    EXPECT_EQ(Favorites.size(), 1);
    EXPECT_TRUE(Host->Calls.isEmpty());
    EXPECT_EQ(Host->RequestedSize, -1);

    // The same window is shown again, so the old values can come back only if showing it reloads
    // the controls.
    window->show();
    EXPECT_TRUE(Child<QCheckBox>(*window, "ChkConfirmOnESCExit")->isChecked());
    EXPECT_EQ(Child<QComboBox>(*window, "LaunchMode")->currentIndex(), 1);
    EXPECT_EQ(Child<QComboBox>(*window, "ThumbnailSizeListBox")->currentIndex(), 2);
    EXPECT_EQ(favorites->topLevelItemCount(), 1);
}

TEST_F(SettingsWindowTest, SizeChangeIsAskedAfterOk)
{
    auto window = MakeWindow();
    // The host reports index 2 as current, so 3 is a real change.
    Child<QComboBox>(*window, "ThumbnailSizeListBox")->setCurrentIndex(3);
    window->BntOKClick();
    EXPECT_EQ(Host->RequestedSize, 3);
    EXPECT_TRUE(window->AppearanceChanged());
}

TEST_F(SettingsWindowTest, MissingStartFolderKeepsTheDialogOpen)
{
    const TProgramSettings original = Settings;
    auto window = MakeWindow();
    // Starts on another page so that the jump to page 0, which holds the faulty field, can be
    // seen.
    window->Pages()->setCurrentIndex(2);
    Child<QComboBox>(*window, "startFolderList")->setCurrentIndex(2);
    Child<QLineEdit>(*window, "startupFolderName")->setText(FTemp.filePath("gone"));
    window->BntOKClick();
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->Pages()->currentIndex(), 0);
    EXPECT_EQ(Messages, QStringList{"Specified startup folder does not exist."});
    // The folder is checked before anything is stored, so a refused OK leaves the settings as they
    // were.
    EXPECT_TRUE(Settings == original);
}

TEST_F(SettingsWindowTest, FavoritesAndProgramsEditorsWriteTheEncodedLists)
{
    const QString a = FTemp.filePath("a"), b = FTemp.filePath("b"), gone = FTemp.filePath("gone");
    QDir().mkpath(a);
    QDir().mkpath(b);
    const QString tool = FTemp.filePath("tool.sh");
    QFile(tool).open(QIODevice::WriteOnly);
    // The missing folder sits in the middle, so rows and list positions differ: row 1 of the tree
    // is B, which is entry 2 of the list.
    Favorites = {{"A", a, -1, {}}, {"Gone", gone, -1, {}}, {"B", b, -1, {}}};
    Programs = {{"Tool", tool, -1, "-x (filename)"}};
    auto window = MakeWindow();
    auto* favorites = Child<QTreeWidget>(*window, "FavListView");
    ASSERT_EQ(favorites->topLevelItemCount(), 2); // the favorite whose folder is gone is not shown
    favorites->setCurrentItem(favorites->topLevelItem(1));
    Child<QPushButton>(*window, "BntFavUp")->click();
    EXPECT_EQ(favorites->topLevelItem(0)->text(0), "B");

    // An empty name edited in place is refused and the old one comes back.
    favorites->topLevelItem(0)->setText(0, "  ");
    EXPECT_EQ(favorites->topLevelItem(0)->text(0), "B");
    // value(0) gives an empty text when there is no message, so the check fails without reading
    // past the end.
    EXPECT_EQ(Messages.value(0), "Name cannot be empty!");

    // Adding through the folder chooser and the name editor.
    const QString c = FTemp.filePath("c");
    // The folder must exist, as decoding drops favorites without one.
    QDir().mkpath(c);
    window->ChooseFolder = [&](const QString&, const QString&) { return c + "/"; };
    window->EditFavoriteName = [](const QString&, const QString& proposed) -> std::optional<QString> {
        // The proposed name is the last part of the chosen path, found although the path ends in a
        // slash.
        EXPECT_EQ(proposed, "c");
        // The blanks are there to be trimmed: the name is stored as "Cee".
        return QString(" Cee ");
    };
    Child<QPushButton>(*window, "BntFavAdd")->click();
    ASSERT_EQ(favorites->topLevelItemCount(), 3);

    auto* programs = Child<QTreeWidget>(*window, "ListView");
    ASSERT_EQ(programs->topLevelItemCount(), 1);
    programs->setCurrentItem(programs->topLevelItem(0));
    window->EditExProgram = [](const QString&, const QString&,
                               const QString& params) -> std::optional<std::pair<QString, QString>> {
        EXPECT_EQ(params, "-x (filename)");
        // Blank parameters are not kept blank; they turn into "(filename)" in the text checked
        // below.
        return std::pair<QString, QString>{"Editor", "  "};
    };
    Child<QPushButton>(*window, "BntProgEdit")->click();
    // The wait runs the event loop so that the delayed edit takes place. Without it OK would store
    // the old program entry.
    QTest::qWait(80); // the edit dialog opens 30 ms later

    window->BntOKClick();
    // The text follows the rows of the tree: B was moved above A, Gone is dropped because it was
    // never shown, and the chosen folder has lost its closing slash.
    EXPECT_EQ(Settings.FavoritesStringText, "B:Program_LocationIs:" + b + "\r\nA:Program_LocationIs:" + a
                                                + "\r\nCee:Program_LocationIs:" + c + "\r\n");
    EXPECT_EQ(Settings.ExProgramsStringText,
              "Editor:Program_LocationIs:" + tool + ":Program_ParametersIs:(filename)\r\n");
    // OK updates the list in memory as well as its text.
    ASSERT_EQ(Favorites.size(), 3);
    EXPECT_EQ(Favorites[2].Name, "Cee");
    EXPECT_TRUE(Host->Calls.contains("Favorites"));
    EXPECT_TRUE(Host->Calls.contains("Programs"));
}

TEST_F(SettingsWindowTest, RemoveAndClearAskFirst)
{
    const QString a = FTemp.filePath("a");
    QDir().mkpath(a);
    Favorites = {{"A", a, -1, {}}, {"A2", a, -1, {}}};
    auto window = MakeWindow();
    auto* favorites = Child<QTreeWidget>(*window, "FavListView");
    favorites->setCurrentItem(favorites->topLevelItem(1));
    // With the answer no, the click may ask but must not remove the row.
    AnswerYes = false;
    Child<QPushButton>(*window, "BntFavRemove")->click();
    EXPECT_EQ(favorites->topLevelItemCount(), 2);
    AnswerYes = true;
    Child<QPushButton>(*window, "BntFavRemove")->click();
    EXPECT_EQ(favorites->topLevelItemCount(), 1);
    EXPECT_TRUE(favorites->topLevelItem(0)->isSelected()); // the previous row, as the last one went
    Child<QPushButton>(*window, "BntFavClear")->click();
    EXPECT_EQ(favorites->topLevelItemCount(), 0);
    // With no rows left there is nothing to clear, so the button turns itself off.
    EXPECT_FALSE(Child<QPushButton>(*window, "BntFavClear")->isEnabled());
    // Removing asked twice, once for the refused click. The parentheses keep the macro from
    // splitting the list at its commas.
    EXPECT_EQ(Messages,
              (QStringList{"Do you want to remove the selected item?", "Do you want to remove the selected item?",
                           "Do you want to remove all the items?"}));
    window->BntOKClick();
    EXPECT_EQ(Settings.FavoritesStringText, "");
}

TEST_F(SettingsWindowTest, TurningTheDatabaseOffWritesTheMarkDeletesTheFileAndShutsDown)
{
    // An empty file takes the place of the database so that its deletion can be seen.
    QFile(Host->DatabasePath()).open(QIODevice::WriteOnly);
    auto window = MakeWindow();
    Child<QCheckBox>(*window, "ChkUseThumbnailDatabase")->setChecked(false);
    window->BntOKClick();
    QFile mark(Host->SettingsFolder() + "DBPath.db");
    ASSERT_TRUE(mark.open(QIODevice::ReadOnly));
    // A star at the start of the location file marks the database as off.
    EXPECT_TRUE(mark.readAll().startsWith("*"));
    EXPECT_FALSE(QFile::exists(Host->DatabasePath()));
    // Only the last two calls are compared, and their order counts: the database is closed before
    // the program is told to shut down.
    EXPECT_EQ(Host->Calls.mid(Host->Calls.size() - 2), (QStringList{"CloseDatabase", "ShutDown 0"}));
    EXPECT_TRUE(Messages.last().startsWith("Database settings have changed."));
}

TEST_F(SettingsWindowTest, MovingTheDatabaseCreatesItThereAndRecordsTheFolder)
{
    const QString elsewhere = FTemp.filePath("elsewhere") + "/";
    QDir().mkpath(elsewhere);
    // The old file must exist first, or its absence at the end would prove nothing about the move.
    QFile(Host->DatabasePath()).open(QIODevice::WriteOnly);
    auto window = MakeWindow();
    window->ChooseFolder = [&](const QString&, const QString&) { return elsewhere; };
    Child<QPushButton>(*window, "BntDBPathSelect")->click();
    window->BntOKClick();
    EXPECT_TRUE(QFile::exists(elsewhere + "VURovid.db"));
    EXPECT_FALSE(QFile::exists(Host->DatabasePath()));
    QFile mark(Host->SettingsFolder() + "DBPath.db");
    ASSERT_TRUE(mark.open(QIODevice::ReadOnly));
    // The location file holds the folder with its closing slash and a newline. There is no star in
    // front, as the database stays on.
    EXPECT_EQ(mark.readAll(), (elsewhere + "\n").toUtf8());
    EXPECT_TRUE(Host->Calls.contains("ShutDown 1"));
}

TEST_F(SettingsWindowTest, AssociationBoxAssociatesAndRestores)
{
    const QString list = FTemp.filePath("xdg-config/mimeapps.list");
    QDir().mkpath(FTemp.filePath("xdg-config"));
    {
        // The inner block closes the file, so its content is on disk before the window reads it.
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Another program is already the default for this type, and its entry has to be back in
        // place after the box is cleared.
        file.write("[Default Applications]\napplication/x-shockwave-flash=other.desktop;\n");
    }
    auto window = MakeWindow();
    auto* box = Child<QCheckBox>(*window, "chkJPGRegister");
    EXPECT_FALSE(box->isChecked());
    box->setChecked(true);
    // Ticking the box alone is not the tested step; the association is checked after OK.
    window->BntOKClick();
    EXPECT_TRUE(::IsAssociated());

    window->show();
    EXPECT_TRUE(box->isChecked());
    box->setChecked(false);
    window->BntOKClick();
    EXPECT_FALSE(::IsAssociated());
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Only the beginning is compared, so text added after the old entry is allowed.
    EXPECT_TRUE(file.readAll().startsWith("[Default Applications]\napplication/x-shockwave-flash=other.desktop;\n"));
}

TEST_F(SettingsWindowTest, DamagedDefaultsListIsReportedAndLeftAlone)
{
    const QString list = FTemp.filePath("xdg-config/mimeapps.list");
    QDir().mkpath(FTemp.filePath("xdg-config"));
    {
        QFile file(list);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The line stands under no group heading, which makes the list unreadable for the
        // association code.
        file.write("garbage without a group\n");
    }
    auto window = MakeWindow();
    Child<QCheckBox>(*window, "chkJPGRegister")->setChecked(true);
    window->BntOKClick();
    // Exactly one message: the damage is reported once.
    ASSERT_EQ(Messages.size(), 1);
    EXPECT_TRUE(Messages.first().contains("damaged"));
    QFile file(list);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The file must stay byte for byte the same, since rewriting a list that could not be read
    // would lose its content.
    EXPECT_EQ(file.readAll(), QByteArray("garbage without a group\n"));
}

TEST_F(SettingsWindowTest, ResetRestoresThePageDefaults)
{
    // These values belong to two pages, and each differs from its default, so a reset of one page
    // can be told from a reset of all.
    Settings.EscToClose = false;
    Settings.LaunchMode = 0;
    Settings.ThumbnailBorder = 0;
    Settings.BrowserBKColor = 0x123456;
    auto window = MakeWindow();
    window->Pages()->setCurrentIndex(0);
    // The reset works on the page that is current, so the page has to be chosen first.
    window->BntResetClick();
    EXPECT_TRUE(Child<QCheckBox>(*window, "ChkConfirmOnESCExit")->isChecked());
    EXPECT_EQ(Child<QComboBox>(*window, "LaunchMode")->currentIndex(), 1);
    // Other pages keep their edits.
    EXPECT_EQ(Child<QComboBox>(*window, "ThumbNailBorder")->currentIndex(), 0);
    window->Pages()->setCurrentIndex(1);
    window->BntResetClick();
    EXPECT_EQ(Child<QComboBox>(*window, "ThumbNailBorder")->currentIndex(), 2);
    EXPECT_EQ(Child<TColorPanel>(*window, "BrowserBKColor")->Color(), 0xEBEBEB);
    window->BntOKClick();
    TProgramSettings defaults;
    // After both resets and OK the complete settings equal a fresh object, so nothing beyond the
    // four changed values was altered.
    EXPECT_TRUE(Settings == defaults) << Settings.ToStream().toHex(' ').constData();
}

TEST_F(SettingsWindowTest, PreviewSelectsOnlyInsideTheCell)
{
    auto window = MakeWindow();
    auto* box = window->findChild<QWidget*>("ThumbnailBox");
    ASSERT_NE(box, nullptr);
    window->PreviewMouseDown(box->rect().center());
    EXPECT_TRUE(window->PreviewSelected());
    // The corner lies outside the cell, and a press there must also undo the selection made just
    // before.
    window->PreviewMouseDown(QPoint(1, 1));
    EXPECT_FALSE(window->PreviewSelected());
    // The preview paints the background colour of its panel.
    Child<TColorPanel>(*window, "BrowserBKColor")->SetColor(0x0000FF);
    const QImage shot = box->grab().toImage();
    // The colour shows without OK. The low byte of 0x0000FF is red, hence 255, 0, 0, and the
    // corner pixel is background because it lies outside the cell.
    EXPECT_EQ(shot.pixelColor(1, 1), QColor(255, 0, 0));
}

} // namespace
