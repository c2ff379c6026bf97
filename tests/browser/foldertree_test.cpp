// The folder tree over real folders: only folders are listed, and it follows the disk.
#include "frametestenv.h"

#include <QDir>
#include <QFile>
#include <QLocalServer>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/types.h>

namespace {

// Returns the names in model order, so callers check sorting too. An unread branch is fetched
// first, since rowCount covers only rows already loaded.
QStringList ChildNames(TFolderTreeModel* model, const QModelIndex& parent)
{
    if (model->canFetchMore(parent))
        model->fetchMore(parent);
    QStringList names;
    for (int row = 0; row < model->rowCount(parent); ++row)
        names << model->index(row, 0, parent).data().toString();
    return names;
}

class FolderTreeTest : public FrameTest {};

TEST_F(FolderTreeTest, OnlyFoldersAreListedEvenWithHiddenEntriesShown)
{
    // Resolves links in the temporary path, so paths built from root contain none of them.
    const QString root = QFileInfo(dir.path()).canonicalFilePath() + u'/';
    ASSERT_TRUE(QDir(root).mkpath("real"));
    ASSERT_TRUE(QDir(root).mkpath(".hidden"));
    // The pipe is only created; opening it for reading would block until a writer came.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root + "fifo").constData(), 0600), 0);
    // Listening on a full path leaves a socket entry in the folder for as long as server lives.
    QLocalServer server;
    ASSERT_TRUE(server.listen(root + "socket"));
    // Making a device node may need privileges, so failure is allowed and only reported; the
    // expected list is the same either way.
    const bool device = ::mknod(QFile::encodeName(root + "device").constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    ASSERT_TRUE(QFile::link(root + "nowhere", root + "broken"));
    // A link to a folder counts as a folder, unlike the dangling link above.
    ASSERT_TRUE(QFile::link(root + "real", root + "linked"));
    WriteFixtureFile(root + "movie.swf", 5);

    TFolderTreeModel model;
    model.SetShowHidden(true);
    model.SetRoot(root);
    const QModelIndex top = model.index(0, 0);
    EXPECT_EQ(ChildNames(&model, top), (QStringList{".hidden", "linked", "real"})) << "device made: " << device;
}

TEST_F(FolderTreeTest, BranchesFollowTheDiskAndAVanishedFolderLeavesTheRestOpen)
{
    const QString root = QFileInfo(dir.path()).canonicalFilePath() + u'/';
    for (const char* sub : {"a/deep", "b", "c"})
        ASSERT_TRUE(QDir(root).mkpath(QString::fromLatin1(sub)));
    MakeFrame([&](TProgramSettings& s) { s.LastFolderRoot = root; });
    TFolderTree* tree = W<TFolderTree>("DirTree");
    TFolderTreeModel* model = tree->Model();
    frame->OpenFolderNow(root + "a/deep");
    const QModelIndex top = model->index(0, 0);
    ASSERT_EQ(ChildNames(model, top), (QStringList{"a", "b", "c"}));

    // Another program makes and removes folders: a refresh shows it, the open branches stay open.
    ASSERT_TRUE(QDir(root).mkdir("aa"));
    // The folder c goes while its parent branch is loaded, so the refresh must drop a row as well
    // as add one.
    ASSERT_TRUE(QDir(root + "c").removeRecursively());
    model->RefreshLoaded();
    EXPECT_EQ(ChildNames(model, top), (QStringList{"a", "aa", "b"}));
    EXPECT_TRUE(tree->isExpanded(model->IndexOfPath(root + "a")));
    EXPECT_EQ(tree->SelectedFolder(), root + "a/deep/");

    // Opening a branch again reads it again.
    tree->collapse(top);
    // Made while the branch is closed and with no RefreshLoaded call, so expanding alone must pick
    // it up.
    ASSERT_TRUE(QDir(root).mkdir("new"));
    tree->expand(top);
    EXPECT_EQ(ChildNames(model, top), (QStringList{"a", "aa", "b", "new"}));

    // Choosing a folder that went: nothing listed, the tree keeps its other branches open.
    ASSERT_TRUE(QDir(root + "b").removeRecursively());
    frame->OpenFolderNow(root + "a/deep");
    // Unlike the refresh step, listing the missing folder is itself what makes the tree drop b.
    frame->ListFolder(root + "b");
    EXPECT_EQ(frame->ListModel()->Count(), 0);
    EXPECT_EQ(ChildNames(model, top), (QStringList{"a", "aa", "new"}));
    EXPECT_TRUE(tree->isExpanded(model->IndexOfPath(root + "a")));
}

} // namespace
