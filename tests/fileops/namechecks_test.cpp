// The rename and new-folder checks, and the deletion modes.
#include "fileops/deletion.h"
#include "fileops/namechecks.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

namespace {

// The entry is in upper case with its dot, yet names ending in ".swf" pass in the table below, so
// the check must ignore the case of the extension.
const QSet<QString> kSupported{QStringLiteral(".SWF")};

// One call of CheckRenameInput and its outcome. showExt says whether the typed text already
// includes the extension of a file.
struct RenameCase {
    const char* old;
    const char* typed;
    bool folder;
    bool showExt;
    TRenameCheck::Kind kind;
    const char* expect; // new name, or a piece of the message for errors
};

class RenameChecks : public ::testing::TestWithParam<RenameCase> {};

TEST_P(RenameChecks, Case)
{
    const RenameCase& c = GetParam();
    const TRenameCheck r =
        CheckRenameInput(QString::fromUtf8(c.old), QString::fromUtf8(c.typed), c.folder, c.showExt, kSupported);
    EXPECT_EQ(r.Result, c.kind) << r.Message.toStdString();
    // Errors are matched by a piece of the message, so the wording around it may change. The other
    // kinds, including the question about a changed extension, must deliver the complete new name.
    if (c.kind == TRenameCheck::Error) {
        EXPECT_TRUE(r.Message.contains(QString::fromUtf8(c.expect))) << r.Message.toStdString();
    } else {
        EXPECT_EQ(r.NewName, QString::fromUtf8(c.expect));
    }
}

// With extensions hidden, the old one is appended: "intro.txt" becomes "intro.txt.swf". With them
// shown, the typed text is the whole name, so the same input fails as unsupported. Spaces at the
// ends are trimmed before the test for emptiness. A file without an extension that gains a
// supported one leads to a question, not an error. Folder names skip the extension rules but still
// may not contain a slash.
INSTANTIATE_TEST_SUITE_P(
    Table, RenameChecks,
    ::testing::Values(RenameCase{"intro.swf", "intro", false, false, TRenameCheck::Accept, "intro.swf"},
                      RenameCase{"intro.swf", "intro.txt", false, false, TRenameCheck::Accept, "intro.txt.swf"},
                      RenameCase{"intro.swf", "intro.txt", false, true, TRenameCheck::Error, "not supported"},
                      RenameCase{"intro.swf", "intro.SWF", false, true, TRenameCheck::Accept, "intro.SWF"},
                      RenameCase{"intro.swf", "  outro  ", false, false, TRenameCheck::Accept, "outro.swf"},
                      RenameCase{"intro.swf", "   ", false, false, TRenameCheck::Error, "cannot be empty"},
                      RenameCase{"intro.swf", "a/b", false, true, TRenameCheck::Error, "Invalid name"},
                      RenameCase{"intro.swf", "..", false, true, TRenameCheck::Error, "Invalid name"},
                      RenameCase{"intro.swf", "a;rm -rf ~", false, false, TRenameCheck::Accept, "a;rm -rf ~.swf"},
                      RenameCase{"movie", "film.swf", false, true, TRenameCheck::AskExtensionChange, "film.swf"},
                      RenameCase{"movie", "film.txt", false, true, TRenameCheck::Error, "not supported"},
                      RenameCase{"Clips", "Clips.old", true, false, TRenameCheck::Accept, "Clips.old"},
                      RenameCase{"Clips", "x/y", true, false, TRenameCheck::Error, "Invalid name"}));

// CheckNewFolderName returns the message to show, and an empty string means that the name may be
// used.
TEST(NewFolderChecks, RefusesEmptySlashesDotsAndExistingNames)
{
    QTemporaryDir tmp;
    QDir(tmp.path()).mkdir(QStringLiteral("exists"));
    QFile f(tmp.filePath(QStringLiteral("file")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    EXPECT_EQ(CheckNewFolderName(tmp.path(), QStringLiteral(" ")), QStringLiteral("Folder Name Cannot be Empty!"));
    EXPECT_EQ(CheckNewFolderName(tmp.path(), QStringLiteral("a/b")),
              QStringLiteral("Invalid folder name! No \"\\\" or \"/\" is allowed."));
    EXPECT_EQ(CheckNewFolderName(tmp.path(), QStringLiteral("a\\b")),
              QStringLiteral("Invalid folder name! No \"\\\" or \"/\" is allowed."));
    // Only the refusal is checked here, not its wording.
    EXPECT_FALSE(CheckNewFolderName(tmp.path(), QStringLiteral("..")).isEmpty());
    EXPECT_EQ(CheckNewFolderName(tmp.path(), QStringLiteral("exists")),
              QStringLiteral("Folder already exists. Choose another name."));
    // A plain file of that name blocks the new folder just as an existing folder does.
    EXPECT_FALSE(CheckNewFolderName(tmp.path(), QStringLiteral("file")).isEmpty());
    // The surrounding spaces do not count, which is also why a single space is refused as empty.
    EXPECT_EQ(CheckNewFolderName(tmp.path(), QStringLiteral(" fresh ")), QString());
}

// Modes 0 and 1 use the trash unless Shift is held, while 2 and 3 delete permanently either way.
// Modes 0 and 2 ask first, 1 and 3 do not, and Shift leaves that unchanged. The out-of-range
// values 7 and -1 behave like mode 0, the mode that both uses the trash and asks.
TEST(DeletionModes, ShiftTurnsTheTrashIntoPermanentDeletion)
{
    struct Row {
        int mode;
        bool shift;
        bool trash;
        bool confirm;
    };
    const Row rows[] = {
        {0, false, true, true},  {0, true, false, true},  {1, false, true, false},  {1, true, false, false},
        {2, false, false, true}, {2, true, false, true},  {3, false, false, false}, {3, true, false, false},
        {7, false, true, true},  {-1, true, false, true},
    };
    for (const Row& r : rows) {
        const TDeletionBehaviour b = DeletionBehaviour(r.mode, r.shift);
        EXPECT_EQ(b.ToTrash, r.trash) << r.mode << " shift " << r.shift;
        EXPECT_EQ(b.Confirm, r.confirm) << r.mode << " shift " << r.shift;
    }
    // The flag selects the wording: true speaks of the Trash, false of permanent deletion. With
    // two paths the text gives their number.
    EXPECT_TRUE(DeleteConfirmationText({QStringLiteral("/a/x.swf")}, true).contains(QLatin1String("Trash")));
    EXPECT_TRUE(DeleteConfirmationText({QStringLiteral("/a/x.swf"), QStringLiteral("/a/y")}, false)
                    .contains(QLatin1String("permanently delete these 2 items")));
}

} // namespace
