/*
 * Carries out delete, copy and move requests item by item, and offers single steps for renaming,
 * creating a folder and finding a free name. Run passes each source to DeleteTop or TransferTop; a
 * transfer goes on to TransferEntry, which settles a name clash, tries a rename for a move and
 * otherwise copies. Copies are built under a temporary name and renamed into place when complete,
 * and a move deletes its originals only after that, guided by the Copied record. Fail collects
 * errors and asks the user, while FStop and the remembered answers steer the items that follow.
 */
#include "fileops/fileoperation.h"

#include "fileops/pathhelpers.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 kBlockSize = 256 * 1024;
// Bounds the recursion of MeasureBytes, CopyTree and RemoveOwnTree; the first two stop descending
// there, with CopyTree reporting an error.
constexpr int kMaxDepth = 256;
// The leading dot hides unfinished copies from ordinary listings, and IsTemporaryCopyName
// recognises them by this prefix.
constexpr char kTempPrefix[] = ".lkpart-";

QByteArray Enc(const QString& path) { return QFile::encodeName(path); }

QString NameOf(const QString& path) { return QFileInfo(path).fileName(); }

QString ParentOf(const QString& path) { return QFileInfo(path).absolutePath(); }

QString Join(const QString& folder, const QString& name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Why an operation failed, in words a user understands.
QString Reason(int err)
{
    switch (err) {
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("There is not enough free space on the destination.");
    case EFBIG:
        return QStringLiteral("The file is too large for the destination.");
    case EROFS:
        return QStringLiteral("The destination is read-only.");
    case EACCES:
    case EPERM:
        return QStringLiteral("Permission denied.");
    case ENOENT:
        return QStringLiteral("It no longer exists.");
    case EEXIST:
    case ENOTEMPTY:
        return QStringLiteral("An item with the same name already exists.");
    case ENAMETOOLONG:
        return QStringLiteral("The name is too long.");
    case EIO:
        return QStringLiteral("A read or write error occurred.");
    default:
        return QString::fromLocal8Bit(std::strerror(err));
    }
}

// Looks at the entry itself: a link to a folder is a link here, and a link with a missing target
// still counts as present. On failure errno holds the reason, so callers must use it before
// another system call changes it.
bool Lstat(const QString& path, struct stat& st) { return ::lstat(Enc(path).constData(), &st) == 0; }

// rename(2) that never replaces what is at `to`. File systems without RENAME_NOREPLACE get a
// check first (a narrow window, but better than always replacing).
int RenameNoReplace(const QString& from, const QString& to)
{
    const QByteArray f = Enc(from), t = Enc(to);
    if (::renameat2(AT_FDCWD, f.constData(), AT_FDCWD, t.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    // These two codes are taken to mean that the flag is not supported. Any other one, such as
    // EEXIST or EXDEV, is the real answer and goes back to the caller.
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    struct stat st;
    if (::lstat(t.constData(), &st) == 0)
        return EEXIST;
    return ::rename(f.constData(), t.constData()) == 0 ? 0 : errno;
}

int RenameReplace(const QString& from, const QString& to)
{
    return ::rename(Enc(from).constData(), Enc(to).constData()) == 0 ? 0 : errno;
}

// Callers pass the folder of the final target, so the closing rename stays within one folder. The
// name is not checked for being free: mkdir, O_EXCL and symlink refuse one that exists.
QString TempNameIn(const QString& folder)
{
    const quint64 r = QRandomGenerator::global()->generate64();
    return Join(folder, QLatin1String(kTempPrefix) + QString::number(r, 16));
}

// Names of a folder's entries, raw, without "." and "..". False when it cannot be read.
bool ReadEntries(const QString& folder, QStringList& names, int& err, bool& undecodable)
{
    undecodable = false;
    DIR* dir = ::opendir(Enc(folder).constData());
    if (!dir) {
        err = errno;
        return false;
    }
    // readdir returns null both at the end and on an error, and only errno tells the two apart, so
    // it has to be zero before the call.
    errno = 0;
    while (dirent* e = ::readdir(dir)) {
        const QByteArray raw(e->d_name);
        if (raw == "." || raw == "..")
            continue;
        const QString name = QFile::decodeName(raw);
        if (QFile::encodeName(name) != raw)
            undecodable = true; // the name would not survive the way back: leave it alone
        else
            names.append(name);
        errno = 0;
    }
    err = errno;
    ::closedir(dir);
    return err == 0;
}

// Removes a tree this engine built itself (a temporary copy). Never follows links.
void RemoveOwnTree(const QString& path, int depth = 0)
{
    struct stat st;
    if (!Lstat(path, st))
        return;
    if (S_ISDIR(st.st_mode) && depth < kMaxDepth) {
        QStringList names;
        int err = 0;
        bool bad = false;
        ReadEntries(path, names, err, bad);
        for (const QString& n : names)
            RemoveOwnTree(Join(path, n), depth + 1);
        ::rmdir(Enc(path).constData());
    } else {
        ::unlink(Enc(path).constData());
    }
}

QDateTime ModifiedOf(const struct stat& st) { return QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec); }

// write may take less than it was offered, so the loop continues from there: if 100000 of 262144
// bytes were taken, the next call offers 162144. An interrupted call is repeated; any other error
// ends the loop and is handed back in `err`.
bool WriteAll(int fd, const char* data, qint64 size, int& err)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size_t(size));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            return false;
        }
        data += n;
        size -= n;
    }
    return true;
}

} // namespace

// ---- TFileOpProgress ----

QString TFileOpProgress::CurrentName() const
{
    QMutexLocker lock(&FMutex);
    return FCurrentName;
}

void TFileOpProgress::SetCurrentName(const QString& name)
{
    QMutexLocker lock(&FMutex);
    FCurrentName = name;
}

// ---- TFileOperation ----

struct TFileOperation::Copied {
    // What a source looked like when it was copied; DeleteCopiedSources compares these values
    // before it unlinks anything.
    struct File {
        QString Path;
        qint64 Size;
        timespec Modified;
    };
    QList<File> Files;   // files and links, in the order copied
    QStringList Folders; // folders, parents before children
};

TFileOperation::TFileOperation(TFileOpRequest request, TFileOpPrompts& prompts)
    : FRequest(std::move(request)), FPrompts(prompts)
{
    MoveToTrash = [](const QString& path) { return MoveToFreedesktopTrash(path); };
}

// Calls the hook when one is set. The code tests Stopping right after the BeforeItem,
// BeforeFileCopy and AfterChunk steps, so a stop requested during the hook takes effect before
// further work is done.
void TFileOperation::Step(TFileOpStep step, const QString& path)
{
    if (Hook)
        Hook(step, path);
}

// Records the message and asks whether to go on. The return value is Failed even when the user
// cancels; the cancel itself travels through FStop. FRemaining counts the top-level items still to
// come, so with the last one the prompt is told that nothing more follows.
TFileOperation::Outcome TFileOperation::Fail(const QString& message)
{
    FResult.Failed = true;
    FResult.Errors.append(message);
    if (FPrompts.AskError(message, FRemaining > 0) == TErrorChoice::Cancel)
        FStop = true;
    return Outcome::Failed;
}

// Adds up the sizes of plain files for the progress total. Links, special files and whatever
// cannot be examined count as 0, and folders at the depth limit are not opened, so the total is an
// estimate that only the progress display uses.
qint64 TFileOperation::MeasureBytes(const QString& path, int depth)
{
    struct stat st;
    if (!Lstat(path, st))
        return 0;
    if (S_ISREG(st.st_mode))
        return st.st_size;
    if (!S_ISDIR(st.st_mode) || depth >= kMaxDepth || Stopping())
        return 0;
    QStringList names;
    int err = 0;
    bool bad = false;
    ReadEntries(path, names, err, bad);
    qint64 total = 0;
    for (const QString& n : names)
        total += MeasureBytes(Join(path, n), depth + 1);
    return total;
}

TFileOpResult TFileOperation::Run()
{
    FResult = TFileOpResult();
    const int count = int(FRequest.Sources.size());
    FProgress.ItemsTotal = count;
    try {
        if (FRequest.Kind == TFileOpKind::Delete) {
            for (int i = 0; i < count && !Stopping(); ++i) {
                FRemaining = count - i - 1;
                const QString& path = FRequest.Sources.at(i);
                FProgress.SetCurrentName(NameOf(path));
                struct stat st;
                const bool folder = Lstat(path, st) && S_ISDIR(st.st_mode);
                const Outcome o = DeleteTop(path);
                if (o == Outcome::Done) {
                    ++FResult.Done;
                    FResult.Removed.append(path);
                    FResult.FoldersChanged |= folder;
                }
                FProgress.ItemsDone = i + 1;
            }
        } else {
            QList<qint64> sizes;
            qint64 total = 0;
            // All sources are measured before the first transfer, since a moved source can no
            // longer be measured at its old place.
            for (const QString& s : FRequest.Sources) {
                sizes.append(MeasureBytes(s, 0));
                total += sizes.last();
            }
            FProgress.BytesTotal = total;
            qint64 before = 0;
            for (int i = 0; i < count && !Stopping(); ++i) {
                FRemaining = count - i - 1;
                TransferTop(FRequest.Sources.at(i));
                // The finished items' sizes are set as a sum, which corrects the display after an
                // item was skipped, failed halfway or was renamed: sizes 10 and 20 show 10 and
                // then 30, whatever CopyOneFile counted in between.
                before += sizes.at(i);
                FProgress.BytesDone = before; // a rename moves the bytes at once
                FProgress.ItemsDone = i + 1;
            }
        }
    } catch (...) {
        FResult.Failed = true;
        FResult.Errors.append(QStringLiteral("The operation stopped because of an internal error."));
    }
    if (FCancel.load() || FStop)
        FResult.Cancelled = true;
    return FResult;
}

TFileOperation::Outcome TFileOperation::TransferTop(const QString& sourceIn)
{
    // cleanPath drops a trailing slash; without that, NameOf("/a/b/") would be empty.
    const QString source = QDir::cleanPath(sourceIn);
    const QString dest = QDir::cleanPath(FRequest.Destination);
    const bool move = FRequest.Kind == TFileOpKind::Move;
    FProgress.SetCurrentName(NameOf(source));
    Step(TFileOpStep::BeforeItem, source);
    if (Stopping())
        return Outcome::Cancelled;

    const QString verb = move ? QStringLiteral("move") : QStringLiteral("copy");
    struct stat st;
    if (!Lstat(source, st))
        return Fail(QStringLiteral("Cannot %1 \"%2\": %3").arg(verb, NameOf(source), Reason(errno)));
    const QFileInfo destInfo(dest);
    if (!destInfo.isDir())
        return Fail(QStringLiteral("Cannot %1 \"%2\": the destination folder \"%3\" does not exist.")
                        .arg(verb, NameOf(source), dest));
    // Both sides are compared as canonical paths because a link can hide the nesting: with /x
    // being a link to /a/b, copying /a/b into /x/c really goes to /a/b/c. Without this test the
    // copy would be built inside the folder it is reading.
    if (S_ISDIR(st.st_mode)) {
        const QString realSource = QFileInfo(source).canonicalFilePath();
        const QString realDest = destInfo.canonicalFilePath();
        if (!realSource.isEmpty() && FolderWithin(realDest, realSource))
            return Fail(QStringLiteral("Cannot %1 the folder \"%2\" into itself: the destination "
                                       "folder is inside the folder being %3.")
                            .arg(verb, NameOf(source), move ? QStringLiteral("moved") : QStringLiteral("copied")));
    }

    QString finalPath;
    const Outcome o = TransferEntry(source, dest, true, &finalPath);
    if (o == Outcome::Done) {
        ++FResult.Done;
        FResult.Transferred.append({source, finalPath});
        // TransferEntry gives the source itself as the final path when a move would put an item
        // onto itself; the item is still there, so it must not be listed as removed.
        if (move && finalPath != source)
            FResult.Removed.append(source);
        FResult.FoldersChanged |= S_ISDIR(st.st_mode);
    }
    return o;
}

// Collects what the dialog shows about both items, then uses the remembered answer or asks. Done
// means that `choice` can be acted on, Cancelled that the whole operation stops.
TFileOperation::Outcome TFileOperation::ResolveConflict(const QString& source, const QString& target,
                                                        TConflictChoice& choice)
{
    struct stat s, t;
    TConflictInfo info;
    info.Source = source;
    info.Target = target;
    if (Lstat(source, s)) {
        info.SourceIsFolder = S_ISDIR(s.st_mode);
        info.SourceSize = s.st_size;
        info.SourceDate = ModifiedOf(s);
    }
    if (Lstat(target, t)) {
        info.TargetIsFolder = S_ISDIR(t.st_mode);
        info.TargetSize = t.st_size;
        info.TargetDate = ModifiedOf(t);
    }
    // A remembered Replace applies only to pairs that allow it. When a file meets a folder the
    // question is asked again, even after "apply to all".
    if (FConflictForAll && (FConflictAll != TConflictChoice::Replace || info.ReplaceAllowed())) {
        choice = FConflictAll;
        return Outcome::Done;
    }
    const TConflictAnswer answer = FPrompts.AskConflict(info);
    choice = answer.Choice;
    if (choice == TConflictChoice::Replace && !info.ReplaceAllowed())
        choice = TConflictChoice::Skip; // a file never replaces a folder, nor the reverse
    if (answer.ApplyToAll && choice != TConflictChoice::Cancel) {
        FConflictForAll = true;
        // Remembers the answer as given, not the Skip it may have become for this one pair, so
        // later pairs that do allow replacing are replaced.
        FConflictAll = answer.Choice;
    }
    if (choice == TConflictChoice::Cancel) {
        FStop = true;
        return Outcome::Cancelled;
    }
    return Outcome::Done;
}

// Moves or copies one entry, either a top-level item or a child found by MergeFolder. The stages
// are clash, merge, rename and copy, and each is reached only when the one before has not settled
// the entry. A clash answered with Keep Both only changes the target name, and the later stages
// then treat it as new.
TFileOperation::Outcome TFileOperation::TransferEntry(const QString& source, const QString& destFolder, bool top,
                                                      QString* finalPath)
{
    if (Stopping())
        return Outcome::Cancelled;
    const bool move = FRequest.Kind == TFileOpKind::Move;
    const QString verb = move ? QStringLiteral("move") : QStringLiteral("copy");
    struct stat st;
    if (!Lstat(source, st))
        return Fail(QStringLiteral("Cannot %1 \"%2\": %3").arg(verb, NameOf(source), Reason(errno)));

    QString target = Join(destFolder, NameOf(source));
    bool replace = false;
    struct stat tst;
    if (Lstat(target, tst)) {
        // Equal device and inode numbers mean that both names lead to the same item, so asking
        // whether to replace it would make no sense.
        if (tst.st_dev == st.st_dev && tst.st_ino == st.st_ino) {
            // The item onto itself: a move has nothing to do; a copy gets a second name.
            if (move) {
                if (finalPath)
                    *finalPath = source;
                return Outcome::Done;
            }
            target = UniqueNameIn(destFolder, NameOf(source));
        } else {
            TConflictChoice choice = TConflictChoice::Skip;
            if (ResolveConflict(source, target, choice) == Outcome::Cancelled)
                return Outcome::Cancelled;
            if (choice == TConflictChoice::Skip)
                return Outcome::Skipped;
            if (choice == TConflictChoice::KeepBoth)
                target = UniqueNameIn(destFolder, NameOf(source));
            else
                replace = true;
        }
    }
    if (finalPath)
        *finalPath = target;
    (void)top;

    const bool isDir = S_ISDIR(st.st_mode);
    // rename cannot put a folder in place of one that has contents, so the children are
    // transferred one by one into the existing folder.
    if (isDir && replace)
        return MergeFolder(source, target);

    if (move) {
        const int err = replace ? RenameReplace(source, target) : RenameNoReplace(source, target);
        if (err == 0)
            return Outcome::Done;
        if (err != EXDEV)
            return Fail(
                QStringLiteral("Cannot move \"%1\" to \"%2\": %3").arg(NameOf(source), destFolder, Reason(err)));
        // Another file system: copy, verify, and only then delete the source.
    }

    Copied copied;
    Outcome o;
    if (isDir)
        o = CopyIntoNewFolder(source, target, copied);
    else if (S_ISREG(st.st_mode))
        o = CopyOneFile(source, target, replace, copied);
    else if (S_ISLNK(st.st_mode))
        o = CopyLink(source, target, replace, copied);
    else
        return Fail(QStringLiteral("Cannot %1 \"%2\": it is a special file (a device, pipe or socket).")
                        .arg(verb, NameOf(source)));
    if (o != Outcome::Done || !move)
        return o;
    return DeleteCopiedSources(copied);
}

// Sends each child through TransferEntry, which may ask, merge deeper or copy. The loop goes on
// after a failure or a skip, and `all` keeps the worse of the two; a cancel returns at once. For a
// move, anything but Done keeps the source folder, because something is still in it.
TFileOperation::Outcome TFileOperation::MergeFolder(const QString& source, const QString& target)
{
    const bool move = FRequest.Kind == TFileOpKind::Move;
    QStringList names;
    int err = 0;
    bool undecodable = false;
    if (!ReadEntries(source, names, err, undecodable))
        return Fail(QStringLiteral("Cannot read the folder \"%1\": %2").arg(NameOf(source), Reason(err)));
    Outcome all = Outcome::Done;
    for (const QString& n : names) {
        const Outcome o = TransferEntry(Join(source, n), target, false, nullptr);
        if (o == Outcome::Cancelled)
            return o;
        if (o == Outcome::Failed)
            all = Outcome::Failed;
        else if (o == Outcome::Skipped && all == Outcome::Done)
            all = Outcome::Skipped;
    }
    if (undecodable) {
        Fail(QStringLiteral("Some names in \"%1\" cannot be read and were left where they are.").arg(NameOf(source)));
        return Outcome::Failed;
    }
    if (move && all == Outcome::Done)
        ::rmdir(Enc(source).constData()); // fails harmlessly when something new arrived meanwhile
    return all;
}

TFileOperation::Outcome TFileOperation::CopyIntoNewFolder(const QString& source, const QString& target, Copied& copied)
{
    // The copy is built under a hidden temporary name and appears whole, or not at all.
    const QString temp = TempNameIn(ParentOf(target));
    struct stat st;
    if (!Lstat(source, st))
        return Fail(QStringLiteral("Cannot copy \"%1\": %2").arg(NameOf(source), Reason(errno)));
    // Mode 0700 lets the contents be created even when the source folder is read-only, and keeps
    // other users out until the copy is complete; the source's own mode is set afterwards.
    if (::mkdir(Enc(temp).constData(), 0700) != 0)
        return Fail(QStringLiteral("Cannot create the folder \"%1\" in \"%2\": %3")
                        .arg(NameOf(target), ParentOf(target), Reason(errno)));
    // The root must be entered first: CopyTree measures its depth from Folders.first(), and
    // DeleteCopiedSources, going backwards, removes it last.
    copied.Folders.append(source);
    Outcome o = CopyTree(source, temp, false, copied);
    if (o == Outcome::Done) {
        ::chmod(Enc(temp).constData(), st.st_mode & 07777);
        // If something has taken the target name during the copy, this gives EEXIST, and the
        // temporary tree is removed instead of replacing the newcomer.
        const int err = RenameNoReplace(temp, target);
        if (err != 0)
            o = Fail(QStringLiteral("Cannot create the folder \"%1\" in \"%2\": %3")
                         .arg(NameOf(target), ParentOf(target), Reason(err)));
    }
    if (o != Outcome::Done)
        RemoveOwnTree(temp);
    return o;
}

TFileOperation::Outcome TFileOperation::CopyTree(const QString& source, const QString& target, bool replace,
                                                 Copied& copied)
{
    (void)replace;
    // The depth is the difference in slashes: with the root /a/b having 2, the folder /a/b/c/d has
    // 4 and so lies at level 2.
    if (copied.Folders.size() > 0
        && source.count(QLatin1Char('/')) - copied.Folders.first().count(QLatin1Char('/')) > kMaxDepth)
        return Fail(QStringLiteral("\"%1\" is nested too deeply to be copied.").arg(NameOf(source)));
    QStringList names;
    int err = 0;
    bool undecodable = false;
    if (!ReadEntries(source, names, err, undecodable))
        return Fail(QStringLiteral("Cannot read the folder \"%1\": %2").arg(NameOf(source), Reason(err)));
    // Leaving such entries out would produce a folder that looks complete but is not, so the whole
    // copy is given up.
    if (undecodable)
        return Fail(
            QStringLiteral("Some names in \"%1\" cannot be read, so the folder is not copied.").arg(NameOf(source)));
    for (const QString& n : names) {
        if (Stopping())
            return Outcome::Cancelled;
        const QString from = Join(source, n);
        const QString to = Join(target, n);
        struct stat st;
        if (!Lstat(from, st))
            return Fail(QStringLiteral("Cannot copy \"%1\": %2").arg(n, Reason(errno)));
        Outcome o;
        if (S_ISDIR(st.st_mode)) {
            if (::mkdir(Enc(to).constData(), 0700) != 0)
                return Fail(QStringLiteral("Cannot create the folder \"%1\": %2").arg(n, Reason(errno)));
            copied.Folders.append(from);
            o = CopyTree(from, to, false, copied);
            ::chmod(Enc(to).constData(), st.st_mode & 07777);
        } else if (S_ISREG(st.st_mode)) {
            o = CopyOneFile(from, to, false, copied);
        } else if (S_ISLNK(st.st_mode)) {
            o = CopyLink(from, to, false, copied);
        } else {
            o = Fail(QStringLiteral("Cannot copy \"%1\": it is a special file (a device, pipe or socket).").arg(n));
        }
        // Inside a folder being built, anything short of a complete copy abandons the folder:
        // it is removed whole and the source stays as it is.
        if (o != Outcome::Done)
            return o == Outcome::Skipped ? Outcome::Failed : o;
    }
    return Outcome::Done;
}

// Copies one plain file in stages: fill a temporary file, set its mode and times, flush it,
// compare it with the source, then rename it. Once the temporary file exists, each failure or
// cancel unlinks it, so the target name never shows a partial copy. The entry in `copied` is made
// last, because it is what allows a move to delete the source.
TFileOperation::Outcome TFileOperation::CopyOneFile(const QString& source, const QString& target, bool replace,
                                                    Copied& copied)
{
    Step(TFileOpStep::BeforeFileCopy, source);
    if (Stopping())
        return Outcome::Cancelled;
    const QString name = NameOf(source);
    // O_NOFOLLOW refuses a link that has taken the file's place since the caller looked, and the
    // fstat below then judges the file really opened, not whatever the name leads to by now.
    const int in = ::open(Enc(source).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return Fail(QStringLiteral("Cannot copy \"%1\": %2").arg(name, Reason(errno)));
    struct stat st;
    if (::fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(in);
        return Fail(QStringLiteral("Cannot copy \"%1\": it is not a plain file.").arg(name));
    }
    const QString temp = TempNameIn(ParentOf(target));
    // O_EXCL refuses a name that already exists. Mode 0600 keeps other users from reading the data
    // until fchmod sets the source's permissions.
    const int out = ::open(Enc(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        const int err = errno;
        ::close(in);
        return Fail(QStringLiteral("Cannot copy \"%1\" to \"%2\": %3").arg(name, ParentOf(target), Reason(err)));
    }

    int err = 0;
    bool cancelled = false;
    qint64 written = 0;
    QByteArray buffer(kBlockSize, Qt::Uninitialized);
    // Reads what the file held when it was opened, no more: a file that keeps growing would
    // otherwise keep the copy going; the check below tells that it changed.
    while (written < st.st_size) {
        // For a file of 300000 bytes the first call asks for at most 262144 and the next, after a
        // full read, for 37856.
        const ssize_t n = ::read(in, buffer.data(), size_t(qMin<qint64>(kBlockSize, st.st_size - written)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            err = errno;
            break;
        }
        // The file has become shorter than it was at opening; `written` stays below st_size, and
        // the comparison further down reports it.
        if (n == 0)
            break;
        if (!WriteAll(out, buffer.constData(), n, err))
            break;
        written += n;
        FProgress.BytesDone += n;
        Step(TFileOpStep::AfterChunk, source);
        if (Stopping()) {
            cancelled = true;
            break;
        }
    }
    if (!err && !cancelled) {
        ::fchmod(out, st.st_mode & 07777);
        // The times are set after the last write, since writing would change the modification time
        // again. The fsync follows so that a move does not delete an original whose copy has not
        // yet been written to the disk.
        const timespec times[2] = {st.st_atim, st.st_mtim};
        ::futimens(out, times);
        if (::fsync(out) != 0)
            err = errno;
    }
    struct stat outSt;
    bool sizeOk = false;
    if (!err && !cancelled && ::fstat(out, &outSt) == 0)
        sizeOk = outSt.st_size == written;
    // close can still report a write error, so its result counts too. An error found earlier is
    // kept, as it came first.
    if (::close(out) != 0 && !err)
        err = errno;
    ::close(in);

    auto discard = [&] { ::unlink(Enc(temp).constData()); };
    if (cancelled) {
        discard();
        return Outcome::Cancelled;
    }
    if (err) {
        discard();
        return Fail(QStringLiteral("Cannot copy \"%1\" to \"%2\": %3").arg(name, ParentOf(target), Reason(err)));
    }
    // The copy must hold exactly what the source held when it was opened, and the source must
    // not have changed meanwhile.
    struct stat now;
    // An edit that left the length unchanged is noticed by its modification time, which is
    // compared down to the nanosecond part.
    const bool sourceSame = Lstat(source, now) && now.st_size == written && now.st_mtim.tv_sec == st.st_mtim.tv_sec
                            && now.st_mtim.tv_nsec == st.st_mtim.tv_nsec;
    if (!sizeOk || written != st.st_size || !sourceSame) {
        discard();
        return Fail(QStringLiteral("Cannot copy \"%1\": the file changed or vanished while it was "
                                   "being copied.")
                        .arg(name));
    }
    err = replace ? RenameReplace(temp, target) : RenameNoReplace(temp, target);
    if (err) {
        discard();
        return Fail(QStringLiteral("Cannot copy \"%1\" to \"%2\": %3").arg(name, ParentOf(target), Reason(err)));
    }
    copied.Files.append({source, written, st.st_mtim});
    return Outcome::Done;
}

// Creates a new link with the same text, so a relative link is resolved from its new folder.
// symlink cannot replace an existing name, which is why the temporary name and the rename are
// needed here as well.
TFileOperation::Outcome TFileOperation::CopyLink(const QString& source, const QString& target, bool replace,
                                                 Copied& copied)
{
    const QString name = NameOf(source);
    QByteArray link(4096, Qt::Uninitialized);
    const ssize_t n = ::readlink(Enc(source).constData(), link.data(), size_t(link.size()));
    struct stat st;
    if (n < 0 || !Lstat(source, st))
        return Fail(QStringLiteral("Cannot copy \"%1\": %2").arg(name, Reason(errno)));
    // readlink adds no terminating zero; cutting the array to n bytes gives constData() a properly
    // ended string for symlink.
    link.truncate(int(n));
    const QString temp = TempNameIn(ParentOf(target));
    if (::symlink(link.constData(), Enc(temp).constData()) != 0)
        return Fail(QStringLiteral("Cannot copy \"%1\" to \"%2\": %3").arg(name, ParentOf(target), Reason(errno)));
    const int err = replace ? RenameReplace(temp, target) : RenameNoReplace(temp, target);
    if (err) {
        ::unlink(Enc(temp).constData());
        return Fail(QStringLiteral("Cannot copy \"%1\" to \"%2\": %3").arg(name, ParentOf(target), Reason(err)));
    }
    copied.Files.append({source, qint64(st.st_size), st.st_mtim});
    return Outcome::Done;
}

TFileOperation::Outcome TFileOperation::DeleteCopiedSources(const Copied& copied)
{
    // Only what was copied goes, and only when it is still what was copied.
    QStringList kept;
    for (const Copied::File& f : copied.Files) {
        Step(TFileOpStep::BeforeSourceDelete, f.Path);
        struct stat st;
        if (!Lstat(f.Path, st))
            continue; // already gone: nothing left to lose
        if (st.st_size != f.Size || st.st_mtim.tv_sec != f.Modified.tv_sec
            || st.st_mtim.tv_nsec != f.Modified.tv_nsec) {
            // A different size or time means the original may hold something the copy lacks, so it
            // is kept and reported.
            kept.append(NameOf(f.Path));
            continue;
        }
        if (::unlink(Enc(f.Path).constData()) != 0)
            kept.append(NameOf(f.Path));
    }
    // Going backwards takes children before their parents. rmdir removes only empty folders, so
    // one that still holds a kept or newly arrived item stays and is reported too.
    for (auto it = copied.Folders.crbegin(); it != copied.Folders.crend(); ++it) {
        if (::rmdir(Enc(*it).constData()) != 0 && errno != ENOENT)
            kept.append(NameOf(*it));
    }
    if (kept.isEmpty())
        return Outcome::Done;
    // The message shows at most ten names. A single leftover is enough for Failed, although the
    // copy stays at the destination.
    return Fail(QStringLiteral("The items were copied, but these originals were left in place because "
                               "they changed or could not be removed: %1")
                    .arg(kept.mid(0, 10).join(QStringLiteral(", "))));
}

// Tries the Trash first unless the request is permanent. The user is asked only when the Trash
// refuses, and FPermanentForAll saves that question for later items, each of which is still
// offered to the Trash first.
TFileOperation::Outcome TFileOperation::DeleteTop(const QString& path)
{
    Step(TFileOpStep::BeforeItem, path);
    if (Stopping())
        return Outcome::Cancelled;
    struct stat st;
    if (!Lstat(path, st))
        return Fail(QStringLiteral("Cannot delete \"%1\": %2").arg(NameOf(path), Reason(errno)));
    if (!FRequest.Permanent) {
        if (MoveToTrash && MoveToTrash(path))
            return Outcome::Done;
        if (!FPermanentForAll) {
            switch (FPrompts.AskTrashFailure(path)) {
            case TTrashFailureChoice::DeletePermanently:
                break;
            case TTrashFailureChoice::DeleteAllPermanently:
                FPermanentForAll = true;
                break;
            case TTrashFailureChoice::Skip:
                return Outcome::Skipped;
            case TTrashFailureChoice::Cancel:
                FStop = true;
                return Outcome::Cancelled;
            }
        }
    }
    return RemovePermanently(path);
}

// Deletes a tree from the leaves up. The type comes from lstat, so a link is unlinked and its
// target left alone. The first child that is not removed ends the work, because its parent could
// not be emptied any more; what was deleted before that stays deleted.
TFileOperation::Outcome TFileOperation::RemovePermanently(const QString& path)
{
    struct stat st;
    if (!Lstat(path, st))
        return Fail(QStringLiteral("Cannot delete \"%1\": %2").arg(NameOf(path), Reason(errno)));
    if (S_ISDIR(st.st_mode)) {
        QStringList names;
        int err = 0;
        bool undecodable = false;
        if (!ReadEntries(path, names, err, undecodable))
            return Fail(QStringLiteral("Cannot delete \"%1\": %2").arg(NameOf(path), Reason(err)));
        for (const QString& n : names) {
            if (Stopping())
                return Outcome::Cancelled;
            const Outcome o = RemovePermanently(Join(path, n));
            if (o != Outcome::Done)
                return o;
        }
        // rmdir would fail here anyway, as these entries are still inside; this message names the
        // real cause.
        if (undecodable)
            return Fail(QStringLiteral("Cannot delete \"%1\": some names in it cannot be read.").arg(NameOf(path)));
        if (::rmdir(Enc(path).constData()) != 0)
            return Fail(QStringLiteral("Cannot delete \"%1\": %2").arg(NameOf(path), Reason(errno)));
        return Outcome::Done;
    }
    if (::unlink(Enc(path).constData()) != 0)
        return Fail(QStringLiteral("Cannot delete \"%1\": %2").arg(NameOf(path), Reason(errno)));
    return Outcome::Done;
}

// ---- The Trash ----

bool MoveToFreedesktopTrash(const QString& path, QString* pathInTrash)
{
    QString landed;
    if (!QFile::moveToTrash(path, &landed))
        return false;
    // A Trash is a "files" folder inside "Trash", ".Trash-<uid>" or ".Trash/<uid>". When Qt cannot
    // set one up it may still "succeed" by moving the item into a "files" folder below the
    // process's working folder; such an item is put back and the Trash counts as refused.
    const QString uid = QString::number(::getuid());
    const QString filesFolder = QFileInfo(landed).absolutePath();
    const QString trashFolder = QFileInfo(filesFolder).absolutePath();
    const QString trashName = QFileInfo(trashFolder).fileName();
    // For user 1000, items landing in "Trash/files", ".Trash-1000/files" and ".Trash/1000/files"
    // pass; a "files" folder below any other parent does not.
    const bool proper =
        QFileInfo(filesFolder).fileName() == QLatin1String("files")
        && (trashName == QLatin1String("Trash") || trashName == QLatin1String(".Trash-") + uid
            || (trashName == uid
                && QFileInfo(QFileInfo(trashFolder).absolutePath()).fileName() == QLatin1String(".Trash")));
    if (proper) {
        if (pathInTrash)
            *pathInTrash = landed;
        return true;
    }
    // The item goes back without replacing anything that has taken its old name. The info record
    // is removed only after that worked, and the rmdir calls take away the two folders only if
    // they are empty.
    if (RenameNoReplace(landed, path) == 0) {
        const QString info = QFileInfo(trashFolder + QStringLiteral("/info/") + QFileInfo(landed).fileName()
                                       + QStringLiteral(".trashinfo"))
                                 .absoluteFilePath();
        ::unlink(Enc(info).constData());
        ::rmdir(Enc(trashFolder + QStringLiteral("/info")).constData());
        ::rmdir(Enc(filesFolder).constData());
    }
    return false;
}

// ---- Single steps ----

QString RenameEntry(const QString& path, const QString& newName)
{
    // A slash would turn the rename into a move to another folder, and "." and ".." stand for
    // existing folders. As in CreateFolder, an empty return means success, and any other text is
    // the reason for the failure.
    if (newName.isEmpty() || newName.contains(QLatin1Char('/')) || newName == QLatin1String(".")
        || newName == QLatin1String(".."))
        return QStringLiteral("The name is not valid.");
    const QString clean = QDir::cleanPath(path);
    struct stat st;
    if (!Lstat(clean, st))
        return Reason(errno);
    const QString target = Join(ParentOf(clean), newName);
    // An unchanged name counts as success; RenameNoReplace would find the item's own name taken
    // and report EEXIST.
    if (target == clean)
        return QString();
    const int err = RenameNoReplace(clean, target);
    return err ? Reason(err) : QString();
}

QString CreateFolder(const QString& path)
{
    // Creates only the last folder of the path, so its parent must exist already. The process's
    // umask narrows the mode 0777.
    if (::mkdir(Enc(QDir::cleanPath(path)).constData(), 0777) == 0)
        return QString();
    return Reason(errno);
}

// Returns the plain name when it is free and otherwise tries numbers from 2 upwards. The name is
// not reserved: TransferEntry relies on RenameNoReplace to notice one that was taken in the
// meantime.
QString UniqueNameIn(const QString& folder, const QString& name)
{
    struct stat st;
    QString candidate = Join(folder, name);
    if (!Lstat(candidate, st))
        return candidate;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at position 0 does not start an extension: a taken ".profile" becomes ".profile (2)",
    // while "a.tar.gz" is split at its last dot and becomes "a.tar (2).gz".
    const bool hasExt = dot > 0;
    const QString body = hasExt ? name.left(dot) : name;
    const QString ext = hasExt ? name.mid(dot) : QString();
    for (int i = 2; i < 100000; ++i) {
        candidate = Join(folder, QStringLiteral("%1 (%2)%3").arg(body).arg(i).arg(ext));
        if (!Lstat(candidate, st))
            return candidate;
    }
    return TempNameIn(folder);
}

bool IsTemporaryCopyName(const QString& name) { return name.startsWith(QLatin1String(kTempPrefix)); }
