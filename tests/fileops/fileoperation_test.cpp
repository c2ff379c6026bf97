// The file-operation engine against real files: main paths, name clashes, and the faults that
// could lose data (cancel half-way, full disk, read-only destination, vanished source, a folder
// moved into itself, a Trash that refuses).
#include "fstestsupport.h"

#include "fileops/fileoperation.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <csignal>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every test gets its own temporary tree with src and dst side by side on one file system, so
// moves between them can be plain renames. The prompts object serves all runs within a test: its
// queued answers and its lists of questions carry over from one run to the next unless the test
// clears them.
class FileOps : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString src, dst;
    TScriptedPrompts prompts;

    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works with paths
        // below a folder that was never made.
        ASSERT_TRUE(tmp.isValid());
        src = tmp.filePath(QStringLiteral("src"));
        dst = tmp.filePath(QStringLiteral("dst"));
        QDir().mkpath(src);
        QDir().mkpath(dst);
    }
    // S and D only join strings and create nothing. The name may contain subfolders, as in
    // "clips/b.swf".
    QString S(const QString& name) const { return src + QLatin1Char('/') + name; }
    QString D(const QString& name) const { return dst + QLatin1Char('/') + name; }

    // Builds the request and runs the engine on the calling thread. Because it returns only when
    // the operation is over, hooks may capture the test's local variables by reference.
    TFileOpResult Run(TFileOpKind kind, const QStringList& sources, const QString& destination,
                      const std::function<void(TFileOperation&)>& configure = {})
    {
        TFileOpRequest request;
        request.Kind = kind;
        request.Sources = sources;
        request.Destination = destination;
        TFileOperation op(request, prompts);
        // Hooks have to be in place before Run starts. The default argument is an empty function,
        // which must not be called.
        if (configure)
            configure(op);
        return op.Run();
    }
};

TEST_F(FileOps, CopyKeepsSourcesAndMakesExactCopiesOfFilesAndFolders)
{
    WriteFile(S("a.swf"), Pattern(300000, 1));
    WriteFile(S("clips/b.swf"), Pattern(10, 2));
    WriteFile(S("clips/deep/.hidden"), "h");
    // The link's target is relative, so a link recreated in dst points at the copied b.swf there.
    // A copied file or a link rewritten to an absolute path would fail the check on its target.
    QFile::link(QStringLiteral("b.swf"), S("clips/link.swf"));
    // A whole second far in the past cannot be mistaken for the time of the copy, and it loses
    // nothing on a file system with coarse timestamps.
    const QDateTime old = QDateTime::fromSecsSinceEpoch(1500000000);
    QFile f(S("a.swf"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    f.setFileTime(old, QFileDevice::FileModificationTime);
    f.close();

    const TFileOpResult r = Run(TFileOpKind::Copy, {S("a.swf"), S("clips")}, dst);
    EXPECT_TRUE(r.Succeeded()) << r.Errors.join(QLatin1Char('\n')).toStdString();
    // Done counts the requested items, not the files within them: the folder "clips" counts once,
    // whatever it contains.
    EXPECT_EQ(r.Done, 2);
    EXPECT_TRUE(r.FoldersChanged);
    EXPECT_EQ(ReadAll(D("a.swf")), Pattern(300000, 1));
    EXPECT_EQ(ReadAll(D("clips/b.swf")), Pattern(10, 2));
    EXPECT_EQ(ReadAll(D("clips/deep/.hidden")), QByteArray("h"));
    EXPECT_EQ(QFileInfo(D("clips/link.swf")).symLinkTarget(), D("clips/b.swf")); // a link stays a link
    EXPECT_EQ(QFileInfo(D("a.swf")).lastModified(), old);
    EXPECT_EQ(TreeOf(src), TreeOf(dst));
    EXPECT_FALSE(HasTemporaryLeftovers(dst));
    // The size is asserted first because at(1) on a shorter list would abort the whole test
    // program. The second half of each pair is the path at the destination.
    ASSERT_EQ(r.Transferred.size(), 2);
    EXPECT_EQ(r.Transferred.at(1).second, D("clips"));
    EXPECT_TRUE(r.Removed.isEmpty());
}

TEST_F(FileOps, MoveOnOneFileSystemRenamesAndReportsWhatLeft)
{
    WriteFile(S("a.swf"), "A");
    WriteFile(S("f/b.swf"), "B");
    const TFileOpResult r = Run(TFileOpKind::Move, {S("a.swf"), S("f")}, dst);
    EXPECT_TRUE(r.Succeeded());
    EXPECT_EQ(TreeOf(src), QStringList());
    EXPECT_EQ(ReadAll(D("a.swf")), "A");
    EXPECT_EQ(ReadAll(D("f/b.swf")), "B");
    // Removed names the items as they were requested, so the folder appears by itself, without the
    // file inside it.
    EXPECT_EQ(r.Removed, (QStringList{S("a.swf"), S("f")}));
}

TEST_F(FileOps, CopyOntoItselfKeepsBothAndMoveOntoItselfDoesNothing)
{
    WriteFile(S("a.swf"), "A");
    // A copy into its own folder would clash with its source. It takes the next free name without
    // asking anyone.
    TFileOpResult r = Run(TFileOpKind::Copy, {S("a.swf")}, src);
    EXPECT_TRUE(r.Succeeded());
    EXPECT_EQ(ReadAll(S("a (2).swf")), "A");
    r = Run(TFileOpKind::Move, {S("a.swf")}, src);
    // A move to where the file already is counts as a success, but nothing may be listed as
    // removed, since the file is still there.
    EXPECT_TRUE(r.Succeeded());
    EXPECT_TRUE(r.Removed.isEmpty());
    EXPECT_EQ(ReadAll(S("a.swf")), "A");
    EXPECT_TRUE(prompts.ConflictsAsked.isEmpty());
}

// One row of the table below: an answer to the clash, the kind of operation and the state expected
// afterwards. In each row the source holds "new" and the target "old", so the contents tell which
// file survived.
struct ConflictCase {
    const char* name;
    TConflictChoice choice;
    TFileOpKind kind;
    QByteArray expectAtTarget;
    const char* expectSecondName; // where the new copy went for keep both, else null
    bool sourceRemains;
};

class FileOpsConflict : public FileOps, public ::testing::WithParamInterface<ConflictCase> {};

TEST_P(FileOpsConflict, ChoiceDecidesWhatHappensToBothFiles)
{
    const ConflictCase& c = GetParam();
    WriteFile(S("a.swf"), "new");
    WriteFile(D("a.swf"), "old");
    // The second value says whether the answer holds for all later clashes; here it answers just
    // this one.
    prompts.Conflicts.push_back({c.choice, false});
    const TFileOpResult r = Run(c.kind, {S("a.swf")}, dst);
    ASSERT_EQ(prompts.ConflictsAsked.size(), 1);
    EXPECT_EQ(prompts.ConflictsAsked.first().Target, D("a.swf"));
    EXPECT_EQ(ReadAll(D("a.swf")), c.expectAtTarget);
    if (c.expectSecondName) {
        EXPECT_EQ(ReadAll(D(QString::fromUtf8(c.expectSecondName))), "new");
    }
    EXPECT_EQ(QFileInfo::exists(S("a.swf")), c.sourceRemains);
    // Skipping is not cancelling: among the four choices only Cancel may mark the whole run as
    // cancelled.
    EXPECT_EQ(r.Cancelled, c.choice == TConflictChoice::Cancel);
    EXPECT_FALSE(HasTemporaryLeftovers(dst));
}

// The rows differ most for moves: a skipped source stays where it was, while with both kept the
// source leaves and turns up as "a (2).swf". The names become part of the test names, so they must
// be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Choices, FileOpsConflict,
    ::testing::Values(
        ConflictCase{"CopyReplace", TConflictChoice::Replace, TFileOpKind::Copy, "new", nullptr, true},
        ConflictCase{"CopySkip", TConflictChoice::Skip, TFileOpKind::Copy, "old", nullptr, true},
        ConflictCase{"CopyKeepBoth", TConflictChoice::KeepBoth, TFileOpKind::Copy, "old", "a (2).swf", true},
        ConflictCase{"CopyCancel", TConflictChoice::Cancel, TFileOpKind::Copy, "old", nullptr, true},
        ConflictCase{"MoveReplace", TConflictChoice::Replace, TFileOpKind::Move, "new", nullptr, false},
        ConflictCase{"MoveSkip", TConflictChoice::Skip, TFileOpKind::Move, "old", nullptr, true},
        ConflictCase{"MoveKeepBoth", TConflictChoice::KeepBoth, TFileOpKind::Move, "old", "a (2).swf", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FileOps, ApplyToAllAnswersEveryLaterClashAndCancelStopsTheRest)
{
    for (const char* n : {"1.swf", "2.swf", "3.swf"}) {
        WriteFile(S(QString::fromLatin1(n)), "new");
        WriteFile(D(QString::fromLatin1(n)), "old");
    }
    // A single answer is queued for three clashes. Its apply-to-all flag has to cover the second
    // and third, and only one question may be recorded.
    prompts.Conflicts.push_back({TConflictChoice::KeepBoth, true});
    TFileOpResult r = Run(TFileOpKind::Copy, {S("1.swf"), S("2.swf"), S("3.swf")}, dst);
    EXPECT_EQ(prompts.ConflictsAsked.size(), 1);
    EXPECT_EQ(ReadAll(D("3 (2).swf")), "new");
    EXPECT_EQ(ReadAll(D("3.swf")), "old");

    prompts.ConflictsAsked.clear();
    // The second run is a new operation, so the earlier apply-to-all answer must not carry over:
    // 1.swf clashes and is asked about again. By then 0.swf has been copied without a clash and
    // has to stay.
    prompts.Conflicts.push_back({TConflictChoice::Cancel, false});
    WriteFile(S("0.swf"), "zero");
    r = Run(TFileOpKind::Copy, {S("0.swf"), S("1.swf"), S("2.swf")}, dst);
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(prompts.ConflictsAsked.size(), 1);
    EXPECT_EQ(ReadAll(D("0.swf")), "zero");
    // The first run already made "2 (2).swf", so "2 (3).swf" is the name a further copy would have
    // taken. Its absence shows that the run stopped at the cancelled item.
    EXPECT_FALSE(QFileInfo::exists(D("2 (3).swf")));
}

TEST_F(FileOps, FolderOntoFolderMergesAndAsksPerFile)
{
    WriteFile(S("f/same.swf"), "new");
    WriteFile(S("f/only-new.swf"), "n");
    WriteFile(D("f/same.swf"), "old");
    WriteFile(D("f/only-old.swf"), "o");
    prompts.Conflicts.push_back({TConflictChoice::Replace, false}); // the folders: merge
    prompts.Conflicts.push_back({TConflictChoice::Skip, false});    // same.swf: keep the old one
    const TFileOpResult r = Run(TFileOpKind::Move, {S("f")}, dst);
    // One question concerns the two folders and one the file present in both. The files found on
    // one side only raise none.
    ASSERT_EQ(prompts.ConflictsAsked.size(), 2);
    EXPECT_TRUE(prompts.ConflictsAsked.at(0).ReplaceAllowed());
    EXPECT_EQ(TreeOf(D("f")), (QStringList{"only-new.swf", "only-old.swf", "same.swf"}));
    EXPECT_EQ(ReadAll(D("f/same.swf")), "old");
    // The skipped file keeps its folder alive at the source: nothing was lost.
    EXPECT_EQ(TreeOf(S("f")), QStringList{"same.swf"});
    // Whether a move with a skipped file counts as a success is left open. What must not happen is
    // a success that also lists the folder as removed while it still holds that file.
    EXPECT_FALSE(r.Succeeded() && r.Removed.contains(S("f")));
}

TEST_F(FileOps, AFileNeverReplacesAFolder)
{
    WriteFile(S("x"), "file");
    WriteFile(D("x/inside.swf"), "keep");
    // The scripted answer is Replace although the conflict does not offer it. The engine itself
    // has to refuse, rather than rely on a dialog to hide the choice.
    prompts.Conflicts.push_back({TConflictChoice::Replace, false});
    Run(TFileOpKind::Copy, {S("x")}, dst);
    ASSERT_EQ(prompts.ConflictsAsked.size(), 1);
    EXPECT_FALSE(prompts.ConflictsAsked.first().ReplaceAllowed());
    EXPECT_EQ(ReadAll(D("x/inside.swf")), "keep");
}

TEST_F(FileOps, CancelHalfWayLeavesSourcesWholeAndNoPartialFile)
{
    WriteFile(S("1.swf"), Pattern(600000, 1));
    WriteFile(S("2.swf"), Pattern(2000000, 2));
    WriteFile(S("3.swf"), Pattern(10, 3));
    // Copy has to come first, because the move takes 1.swf away from the source. The copied 1.swf
    // is deleted at the end of the first round so that the move does not run into a clash.
    for (TFileOpKind kind : {TFileOpKind::Copy, TFileOpKind::Move}) {
        int chunks = 0;
        const TFileOpResult r = Run(kind, {S("1.swf"), S("2.swf"), S("3.swf")}, dst, [&](TFileOperation& op) {
            // Moves on one file system rename without copying; make them copy by using the hook
            // only for copies, and check that a move cancelled before it starts moves nothing.
            op.Hook = [&](TFileOpStep step, const QString& path) {
                // The order of the conditions matters: only chunks of 2.swf are counted, so the
                // cancel comes after its third chunk, when 1.swf is complete and 2.swf is partly
                // written.
                if (step == TFileOpStep::AfterChunk && path.endsWith(QLatin1String("2.swf")) && ++chunks == 3)
                    op.Cancel();
                // A rename has no chunks to interrupt, so the move is cancelled just before its
                // second item. By then 1.swf has already been moved and stays moved.
                if (kind == TFileOpKind::Move && step == TFileOpStep::BeforeItem
                    && path.endsWith(QLatin1String("2.swf")))
                    op.Cancel();
            };
        });
        EXPECT_TRUE(r.Cancelled);
        EXPECT_EQ(ReadAll(S("2.swf")), Pattern(2000000, 2));
        EXPECT_EQ(ReadAll(S("3.swf")), Pattern(10, 3));
        EXPECT_FALSE(QFileInfo::exists(D("2.swf")));
        EXPECT_FALSE(QFileInfo::exists(D("3.swf")));
        EXPECT_FALSE(HasTemporaryLeftovers(dst));
        EXPECT_EQ(ReadAll(D("1.swf")), Pattern(600000, 1)); // what was done is complete
        // Only a copy leaves 1.swf at the source, so only then can it be compared there.
        if (kind == TFileOpKind::Copy) {
            EXPECT_EQ(ReadAll(S("1.swf")), Pattern(600000, 1));
            QFile::remove(D("1.swf"));
        }
    }
}

TEST_F(FileOps, CancelInsideAFolderLeavesNoHalfFolder)
{
    for (int i = 0; i < 5; ++i)
        WriteFile(S(QStringLiteral("f/%1.swf").arg(i)), Pattern(300000, i));
    int files = 0;
    const TFileOpResult r = Run(TFileOpKind::Copy, {S("f")}, dst, [&](TFileOperation& op) {
        op.Hook = [&](TFileOpStep step, const QString&) {
            // The cancel comes as the third file is about to be copied, when two are already
            // complete. They must go as well: for a requested folder the whole folder is the unit,
            // so the destination ends up empty.
            if (step == TFileOpStep::BeforeFileCopy && ++files == 3)
                op.Cancel();
        };
    });
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(TreeOf(dst), QStringList());
    EXPECT_EQ(TreeOf(S("f")).size(), 5);
}

TEST_F(FileOps, SourceRemovedMidOperationIsReportedAndTheRestIsDone)
{
    WriteFile(S("1.swf"), "1");
    WriteFile(S("2.swf"), "2");
    WriteFile(S("3.swf"), "3");
    const TFileOpResult r = Run(TFileOpKind::Copy, {S("1.swf"), S("2.swf"), S("3.swf")}, dst, [&](TFileOperation& op) {
        op.Hook = [&](TFileOpStep step, const QString& path) {
            // The file is removed right before it would be read, so a check made at the start of
            // the run is not enough to notice it.
            if (step == TFileOpStep::BeforeFileCopy && path == S("2.swf"))
                QFile::remove(path);
        };
    });
    EXPECT_TRUE(r.Failed);
    ASSERT_EQ(prompts.ErrorsShown.size(), 1);
    EXPECT_TRUE(prompts.ErrorsShown.first().contains(QLatin1String("no longer exists")))
        << prompts.ErrorsShown.first().toStdString();
    EXPECT_EQ(TreeOf(dst), (QStringList{"1.swf", "3.swf"}));
    // The two other files count as done, although the run as a whole is marked as failed.
    EXPECT_EQ(r.Done, 2);
}

TEST_F(FileOps, SourceChangingDuringTheCopyIsNotTakenForComplete)
{
    WriteFile(S("grow.swf"), Pattern(600000, 1));
    const TFileOpResult r = Run(TFileOpKind::Copy, {S("grow.swf")}, dst, [&](TFileOperation& op) {
        op.Hook = [&](TFileOpStep step, const QString& path) {
            // The hook receives the source's path and appends to it after each chunk, so the
            // source no longer matches what the copy began with. Such a copy must be discarded,
            // not put in place under the final name.
            if (step == TFileOpStep::AfterChunk) {
                QFile f(path);
                if (f.open(QIODevice::Append))
                    f.write("more");
            }
        };
    });
    EXPECT_TRUE(r.Failed);
    EXPECT_FALSE(QFileInfo::exists(D("grow.swf")));
    EXPECT_FALSE(HasTemporaryLeftovers(dst));
}

TEST_F(FileOps, AFolderIsNeverMovedOrCopiedIntoItself)
{
    WriteFile(S("f/sub/a.swf"), "A");
    for (TFileOpKind kind : {TFileOpKind::Move, TFileOpKind::Copy}) {
        prompts.ErrorsShown.clear();
        // Both the folder itself and a folder below it are tried as destinations. Each must fail
        // with one message, which makes two for each kind of operation; the list is cleared
        // between the kinds.
        for (const QString& into : {S("f/sub"), S("f")}) {
            const TFileOpResult r = Run(kind, {S("f")}, into);
            EXPECT_TRUE(r.Failed);
        }
        ASSERT_EQ(prompts.ErrorsShown.size(), 2);
        EXPECT_TRUE(prompts.ErrorsShown.first().contains(QLatin1String("into itself")));
        // An attempt that had started before being refused would show up here as an extra "f/" or
        // "sub/f/" entry.
        EXPECT_EQ(TreeOf(S("f")), (QStringList{"sub/", "sub/a.swf"}));
    }
}

// ---- Across file systems ----

class FileOpsTwoFs : public FileOps {
protected:
    std::unique_ptr<TScratchMount> mount;
    TTwoFileSystems fs;
    void SetUp() override
    {
        // The base part comes first, since the search below works with the temporary folder it has
        // checked.
        FileOps::SetUp();
        fs = FindTwoFileSystems(tmp, mount);
        // Skipping in SetUp leaves out the test body, but TearDown still runs afterwards.
        if (fs.A.isEmpty())
            GTEST_SKIP() << "no second file system on this machine";
    }
    void TearDown() override
    {
        // The test for an empty path is essential: QDir takes an empty path as the working folder,
        // and a skipped test would then delete that folder's contents. With a scratch mount
        // nothing is removed here.
        if (!fs.B.isEmpty() && !mount)
            QDir(fs.B).removeRecursively();
    }
};

TEST_F(FileOpsTwoFs, MoveAcrossCopiesVerifiesThenDeletesSources)
{
    WriteFile(fs.A + "/a.swf", Pattern(500000, 1));
    WriteFile(fs.A + "/f/b.swf", Pattern(1000, 2));
    QStringList deletedAfter;
    const TFileOpResult r = Run(TFileOpKind::Move, {fs.A + "/a.swf", fs.A + "/f"}, fs.B, [&](TFileOperation& op) {
        op.Hook = [&](TFileOpStep step, const QString& path) {
            // This step comes once a file has been copied and before its original is deleted, the
            // last moment at which both can be compared.
            if (step == TFileOpStep::BeforeSourceDelete) {
                // At this point the copy must already be complete under its final name.
                const QString copy = fs.B + path.mid(fs.A.size());
                EXPECT_EQ(QFileInfo(copy).size(), QFileInfo(path).size()) << copy.toStdString();
                deletedAfter.append(path);
            }
        };
    });
    EXPECT_TRUE(r.Succeeded()) << r.Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(ReadAll(fs.B + "/a.swf"), Pattern(500000, 1));
    EXPECT_EQ(ReadAll(fs.B + "/f/b.swf"), Pattern(1000, 2));
    EXPECT_FALSE(QFileInfo::exists(fs.A + "/a.swf"));
    EXPECT_FALSE(QFileInfo::exists(fs.A + "/f"));
    // The step is reported for each file: once for a.swf and once for f/b.swf, but not for the
    // folder f itself.
    EXPECT_EQ(deletedAfter.size(), 2);
}

TEST_F(FileOpsTwoFs, MoveAcrossCancelledKeepsEverySource)
{
    WriteFile(fs.A + "/a.swf", Pattern(900000, 1));
    const TFileOpResult r = Run(TFileOpKind::Move, {fs.A + "/a.swf"}, fs.B, [&](TFileOperation& op) {
        op.Hook = [&](TFileOpStep step, const QString&) {
            // The cancel comes after the first chunk, so some data has been written. The
            // destination must still be empty afterwards, with no temporary file left either.
            if (step == TFileOpStep::AfterChunk)
                op.Cancel();
        };
    });
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(ReadAll(fs.A + "/a.swf"), Pattern(900000, 1));
    EXPECT_EQ(TreeOf(fs.B), QStringList());
}

TEST_F(FileOpsTwoFs, MoveAcrossKeepsAnOriginalThatChangedAfterItsCopy)
{
    WriteFile(fs.A + "/f/a.swf", "before");
    const TFileOpResult r = Run(TFileOpKind::Move, {fs.A + "/f"}, fs.B, [&](TFileOperation& op) {
        op.Hook = [&](TFileOpStep step, const QString& path) {
            // This plays a user saving the original after its copy was finished. Deleting it now
            // would lose the change, so the move has to look at the source again and keep it. The
            // new text also differs in length, so the change shows even where timestamps are
            // coarse.
            if (step == TFileOpStep::BeforeSourceDelete)
                WriteFile(path, "changed after the copy");
        };
    });
    EXPECT_TRUE(r.Failed);
    EXPECT_EQ(ReadAll(fs.A + "/f/a.swf"), "changed after the copy");
    // The finished copy with the earlier contents stays, so both versions exist after the failure.
    EXPECT_EQ(ReadAll(fs.B + "/f/a.swf"), "before");
}

// ---- Full disk and read-only destination ----

TEST_F(FileOps, FullDiskEndsWithAMessageAndNothingLost)
{
    // A small tmpfs when the test may mount one (root); otherwise the kernel's file-size limit,
    // which makes writes fail the way a full disk does.
    TScratchMount small(tmp.filePath(QStringLiteral("small")), QStringLiteral("size=64k"));
    const QString target = small.Mounted() ? tmp.filePath(QStringLiteral("small")) : dst;
    // The property goes into the test report and tells which of the two ways was used on that
    // machine.
    RecordProperty("full_disk_by", small.Mounted() ? "tmpfs of 64 KiB" : "RLIMIT_FSIZE of 64 KiB");
    // Both sources are written before the limit is set; otherwise the limit would cut the test's
    // own files short.
    WriteFile(S("big.swf"), Pattern(400000, 7));
    WriteFile(S("tiny.swf"), "t");

    struct rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the limit raises SIGXFSZ, whose default action ends the process. With the
    // signal ignored, the write fails with an error the engine can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (!small.Mounted()) {
        struct rlimit limit = saved;
        // Only the soft limit is lowered, because an ordinary process could not raise the hard
        // limit again. At 65536 bytes the file of 400000 does not fit, while the one-byte file
        // does.
        limit.rlim_cur = 64 * 1024;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
    }
    const TFileOpResult copy = Run(TFileOpKind::Copy, {S("big.swf"), S("tiny.swf")}, target);
    const TFileOpResult move = Run(TFileOpKind::Move, {S("big.swf")}, target);
    // The limit and the signal handler are put back before any check, since a failing ASSERT
    // leaves the function at once and the limit would then hold for the tests that follow.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_TRUE(copy.Failed);
    ASSERT_FALSE(prompts.ErrorsShown.isEmpty());
    // The two ways of filling the disk give different system errors: no space left on the device
    // for the mount, file too large for the limit.
    EXPECT_TRUE(prompts.ErrorsShown.first().contains(QLatin1String("space"))
                || prompts.ErrorsShown.first().contains(QLatin1String("too large")))
        << prompts.ErrorsShown.first().toStdString();
    EXPECT_FALSE(QFileInfo::exists(target + "/big.swf"));
    EXPECT_EQ(ReadAll(target + "/tiny.swf"), "t"); // skipping went on with the next item
    EXPECT_FALSE(HasTemporaryLeftovers(target));
    EXPECT_EQ(ReadAll(S("big.swf")), Pattern(400000, 7));
    if (small.Mounted()) {
        // Across file systems the move has to copy: it fails the same way, keeping the source.
        EXPECT_TRUE(move.Failed);
        EXPECT_EQ(ReadAll(S("big.swf")), Pattern(400000, 7));
    }
}

TEST_F(FileOps, ReadOnlyDestinationEndsWithAMessageAndNothingLost)
{
    // Root ignores permission bits, so a read-only mount is the real thing; without root the
    // folder's write permission is taken away instead.
    const QString where = tmp.filePath(QStringLiteral("ro"));
    TScratchMount ro(where, QStringLiteral("size=256k"));
    // The existing file has to be in place before writing is shut off by the remount or by the
    // permissions.
    WriteFile(where + "/existing.swf", "old");
    if (ro.Mounted()) {
        RecordProperty("read_only_by", "tmpfs remounted read-only");
        ASSERT_TRUE(ro.Remount(QStringLiteral("ro,size=256k")));
    } else if (::geteuid() != 0) {
        RecordProperty("read_only_by", "folder without write permission");
        // Read and execute permission still let the engine list the folder and notice the clash,
        // but no entry can be created, renamed or removed in it.
        QFile::setPermissions(where, QFile::ReadOwner | QFile::ExeOwner);
    } else {
        // Root without the right to mount has neither way open: permission bits would not stop it,
        // and the test would prove nothing.
        GTEST_SKIP() << "running as root without permission to mount a read-only file system";
    }
    WriteFile(S("a.swf"), "A");
    WriteFile(S("existing.swf"), "new");
    // Answering Replace takes existing.swf past the clash and on to the real attempt to write,
    // which is where it has to fail without harming the old file.
    prompts.Conflicts.push_back({TConflictChoice::Replace, false});
    const TFileOpResult copy = Run(TFileOpKind::Copy, {S("a.swf"), S("existing.swf")}, where);
    const TFileOpResult move = Run(TFileOpKind::Move, {S("a.swf")}, where);
    // Write permission comes back before the checks, so that the temporary folder can be cleaned
    // up even if one of them ends the test.
    if (!ro.Mounted())
        QFile::setPermissions(where, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    EXPECT_TRUE(copy.Failed);
    EXPECT_TRUE(move.Failed);
    ASSERT_GE(prompts.ErrorsShown.size(), 2);
    // A read-only mount and a folder without write permission produce different system messages,
    // so either wording is accepted.
    EXPECT_TRUE(prompts.ErrorsShown.first().contains(QLatin1String("read-only"))
                || prompts.ErrorsShown.first().contains(QLatin1String("Permission denied")))
        << prompts.ErrorsShown.first().toStdString();
    EXPECT_EQ(ReadAll(where + "/existing.swf"), "old");
    EXPECT_FALSE(QFileInfo::exists(where + "/a.swf"));
    EXPECT_EQ(ReadAll(S("a.swf")), "A");
    EXPECT_EQ(ReadAll(S("existing.swf")), "new");
}

// ---- Delete ----

// Where the Trash put `original`: the entry of "files" whose ".trashinfo" names it.
QString FindInTrash(const QString& original)
{
    const QString uid = QString::number(::getuid());
    // The volume is looked up through the parent folder, because the item itself has already left
    // its place.
    const QString root = QStorageInfo(QFileInfo(original).absolutePath()).rootPath();
    // The Trash can be in the data folder or at the top of the volume in one of two forms: for
    // user 1000 these are ".Trash-1000" and ".Trash/1000". The data folder is read from the
    // environment, so this must run while the fixture's setting is in force.
    const QStringList trashes{QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + QStringLiteral("/Trash"),
                              root + QStringLiteral("/.Trash-") + uid, root + QStringLiteral("/.Trash/") + uid};
    for (const QString& trash : trashes) {
        const QDir info(trash + QStringLiteral("/info"));
        for (const QString& name : info.entryList({QStringLiteral("*.trashinfo")}, QDir::Files)) {
            const QByteArray text = ReadAll(info.filePath(name));
            // The recorded path may be percent-encoded, plain, or encoded and relative to the top
            // of the volume. The line end is part of the comparison, so that a search for ".../f"
            // does not match an entry for ".../f2".
            if (text.contains("Path=" + QUrl::toPercentEncoding(original, "/") + "\n")
                || text.contains("Path=" + original.toUtf8() + "\n")
                || text.contains("Path=" + QUrl::toPercentEncoding(QDir(root).relativeFilePath(original), "/")
                                 + "\n")) {
                // ".trashinfo" has ten characters, so "a.swf.trashinfo" leads to "files/a.swf".
                // The entry's name is taken from the info file, since the Trash may have stored
                // the item under another name.
                const QString entry = trash + QStringLiteral("/files/") + name.chopped(10);
                // The info file goes at once, so that no record is left over when the caller
                // removes the entry. A second search for the same path therefore finds nothing.
                QFile::remove(info.filePath(name));
                return entry;
            }
        }
    }
    return QStringLiteral("<not in any trash>");
}

class FileOpsDelete : public FileOps {
protected:
    QByteArray savedDataHome;
    void SetUp() override
    {
        FileOps::SetUp();
        // The old value has to be read before the next line replaces it. Pointing the data folder
        // into the temporary tree keeps the user's own Trash out of these tests when it is chosen
        // by that variable.
        savedDataHome = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_DATA_HOME", QFile::encodeName(tmp.filePath(QStringLiteral("data"))));
        QDir().mkpath(tmp.filePath(QStringLiteral("data")));
    }
    void TearDown() override { qputenv("XDG_DATA_HOME", savedDataHome); }
    // Works like Run, but sets the permanent flag and no destination.
    TFileOpResult Delete(const QStringList& paths, bool permanent,
                         const std::function<void(TFileOperation&)>& configure = {})
    {
        TFileOpRequest request;
        request.Kind = TFileOpKind::Delete;
        request.Sources = paths;
        request.Permanent = permanent;
        TFileOperation op(request, prompts);
        if (configure)
            configure(op);
        return op.Run();
    }
};

TEST_F(FileOpsDelete, TrashKeepsTheFileInTheUsersTrash)
{
    WriteFile(S("a.swf"), "A");
    WriteFile(S("f/b.swf"), "B");
    const TFileOpResult r = Delete({S("a.swf"), S("f")}, false);
    EXPECT_TRUE(r.Succeeded()) << r.Errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(r.FoldersChanged);
    EXPECT_EQ(TreeOf(src), QStringList());
    // The Trash is the user's own, or the one at the top of the volume when the files live on
    // another volume than the home folder.
    const QString a = FindInTrash(S("a.swf"));
    const QString f = FindInTrash(S("f"));
    EXPECT_EQ(ReadAll(a), "A");
    EXPECT_EQ(ReadAll(f + "/b.swf"), "B");
    EXPECT_TRUE(prompts.TrashFailures.isEmpty());
    // An entry outside the temporary tree landed in the Trash of a volume and would stay there
    // after the test, so it is removed by hand. One inside goes away with the tree.
    if (!a.startsWith(tmp.path()))
        QFile::remove(a);
    if (!f.startsWith(tmp.path()))
        QDir(f).removeRecursively();
}

TEST_F(FileOpsDelete, TrashFailureAsksBeforeDeletingPermanently)
{
    for (const char* n : {"1.swf", "2.swf", "3.swf", "4.swf"})
        WriteFile(S(QString::fromLatin1(n)), "x");
    // The answers are used in order: 1.swf is skipped, 2.swf is deleted for good and 3.swf cancels
    // the run. So 4.swf is never tried, and no question about it is recorded.
    prompts.TrashAnswers = {TTrashFailureChoice::Skip, TTrashFailureChoice::DeletePermanently,
                            TTrashFailureChoice::Cancel};
    // Replacing the step that moves to the Trash makes it fail on every machine, whatever Trash
    // there is.
    auto refuse = [](TFileOperation& op) { op.MoveToTrash = [](const QString&) { return false; }; };
    const TFileOpResult r = Delete({S("1.swf"), S("2.swf"), S("3.swf"), S("4.swf")}, false, refuse);
    EXPECT_EQ(prompts.TrashFailures, (QStringList{S("1.swf"), S("2.swf"), S("3.swf")}));
    EXPECT_TRUE(r.Cancelled);
    EXPECT_EQ(TreeOf(src), (QStringList{"1.swf", "3.swf", "4.swf"}));
    EXPECT_EQ(r.Removed, QStringList{S("2.swf")});

    prompts.TrashFailures.clear();
    // One answer has to serve both items, so only one question is recorded. 4.swf is left because
    // it was not part of this request.
    prompts.TrashAnswers = {TTrashFailureChoice::DeleteAllPermanently};
    Delete({S("1.swf"), S("3.swf")}, false, refuse);
    EXPECT_EQ(prompts.TrashFailures.size(), 1);
    EXPECT_EQ(TreeOf(src), QStringList{"4.swf"});
}

TEST_F(FileOpsDelete, RealTrashFailureWhenTheTrashCannotBeMade)
{
    // The Trash folder's place is taken by a plain file, so the Trash cannot be made.
    WriteFile(tmp.filePath(QStringLiteral("data/Trash")), "not a folder");
    WriteFile(S("a.swf"), "A");
    prompts.TrashAnswers = {TTrashFailureChoice::Skip};
    const TFileOpResult r = Delete({S("a.swf")}, false);
    // If no failure was reported, the item found another Trash and there is nothing to check here,
    // so the test is skipped rather than failed.
    if (prompts.TrashFailures.isEmpty())
        GTEST_SKIP() << "the Trash found another place on this machine: "
                     << r.Removed.join(QLatin1Char(' ')).toStdString() << " errors "
                     << r.Errors.join(QLatin1Char(' ')).toStdString();
    // Qt may "succeed" by moving the item below the working folder; it must come back.
    EXPECT_EQ(ReadAll(S("a.swf")), "A");
    EXPECT_TRUE(r.Removed.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QDir::current().filePath(QStringLiteral("files/a.swf"))));
}

TEST_F(FileOpsDelete, PermanentDeleteNeverFollowsLinksOutOfTheTree)
{
    WriteFile(dst + "/outside.swf", "keep me");
    WriteFile(S("f/inner.swf"), "x");
    // The link inside the folder leads to a directory outside it. Deleting has to remove the link
    // itself; descending through it would take outside.swf along.
    QFile::link(dst, S("f/link-to-dst"));
    const TFileOpResult r = Delete({S("f")}, true);
    EXPECT_TRUE(r.Succeeded());
    EXPECT_FALSE(QFileInfo::exists(S("f")));
    EXPECT_EQ(ReadAll(dst + "/outside.swf"), "keep me");
}

TEST_F(FileOpsDelete, VanishedItemIsReported)
{
    // A path that was never there counts as a failure with one message, even though the wanted end
    // state already holds.
    const TFileOpResult r = Delete({S("never-there.swf")}, true);
    EXPECT_TRUE(r.Failed);
    ASSERT_EQ(prompts.ErrorsShown.size(), 1);
    EXPECT_TRUE(prompts.ErrorsShown.first().contains(QLatin1String("no longer exists")));
}

// ---- Rename, new folder, free names ----

TEST_F(FileOps, RenameNeverReplacesAndRefusesInvalidNames)
{
    WriteFile(S("a.swf"), "A");
    WriteFile(S("b.swf"), "B");
    // RenameEntry returns an empty string on success and a message otherwise. The four refusals
    // cover a taken name, a name with a separator, the parent folder's name and a missing source.
    EXPECT_FALSE(RenameEntry(S("a.swf"), QStringLiteral("b.swf")).isEmpty());
    EXPECT_FALSE(RenameEntry(S("a.swf"), QStringLiteral("../a.swf")).isEmpty());
    EXPECT_FALSE(RenameEntry(S("a.swf"), QStringLiteral("..")).isEmpty());
    EXPECT_FALSE(RenameEntry(S("gone.swf"), QStringLiteral("c.swf")).isEmpty());
    // Both files are read again before the valid rename, to show that none of the refused calls
    // changed anything.
    EXPECT_EQ(ReadAll(S("a.swf")), "A");
    EXPECT_EQ(ReadAll(S("b.swf")), "B");
    EXPECT_EQ(RenameEntry(S("a.swf"), QStringLiteral("c.swf")), QString());
    EXPECT_EQ(ReadAll(S("c.swf")), "A");
    EXPECT_FALSE(QFileInfo::exists(S("a.swf")));
}

TEST_F(FileOps, CreateFolderIsOneLevelAndReportsClashes)
{
    EXPECT_EQ(CreateFolder(S("new")), QString());
    EXPECT_TRUE(QFileInfo(S("new")).isDir());
    // A folder that already exists is reported as an error, not passed off as created. In the next
    // line the missing parent is not created either.
    EXPECT_FALSE(CreateFolder(S("new")).isEmpty());
    EXPECT_FALSE(CreateFolder(S("missing/deeper")).isEmpty());
}

TEST_F(FileOps, UniqueNamesCountUpAndKeepTheExtension)
{
    // A free name comes back unchanged. Numbering starts at 2, so with "a.swf" and "a (2).swf"
    // both taken the next one is "a (3).swf".
    EXPECT_EQ(UniqueNameIn(src, QStringLiteral("a.swf")), S("a.swf"));
    WriteFile(S("a.swf"), "");
    WriteFile(S("a (2).swf"), "");
    EXPECT_EQ(UniqueNameIn(src, QStringLiteral("a.swf")), S("a (3).swf"));
    WriteFile(S(".hidden"), "");
    // A leading dot does not start an extension. Treating ".hidden" as one would put the number in
    // front of it and give " (2).hidden".
    EXPECT_EQ(UniqueNameIn(src, QStringLiteral(".hidden")), S(".hidden (2)"));
}

} // namespace
