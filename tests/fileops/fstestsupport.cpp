/*
 * Prepares and inspects files for the file operation tests, replays scripted answers to prompts,
 * and supplies extra file systems. A test fills the answer queues before an operation; each prompt
 * logs its question and then takes the front answer, so the log can be checked afterwards.
 * FindTwoFileSystems looks for a ready folder on another device first and falls back on a
 * TScratchMount, which the caller's pointer then keeps mounted.
 */
#include "fstestsupport.h"

#include "fileops/fileoperation.h"

#include <QDirIterator>
#include <QFile>

#include <memory>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // The marker text keeps a file that cannot be opened apart from an empty one in comparisons.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

void WriteFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
}

QByteArray Pattern(qint64 size, int seed)
{
    QByteArray data(size, Qt::Uninitialized);
    // Unsigned arithmetic wraps modulo 2^32, so a seed gives the same bytes in each run, and a
    // shorter pattern is the start of a longer one with the same seed.
    quint32 x = 2654435761u * quint32(seed + 1);
    for (qint64 i = 0; i < size; ++i) {
        x = x * 1664525u + 1013904223u;
        // The top byte is taken because the low bits of such a generator repeat after short
        // periods.
        data[i] = char(x >> 24);
    }
    return data;
}

QStringList TreeOf(const QString& folder)
{
    QStringList out;
    // Without QDir::System, dangling links and special files such as FIFOs would be left out of
    // the list.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    const QDir base(folder);
    while (it.hasNext()) {
        it.next();
        QString rel = base.relativeFilePath(it.filePath());
        // isDir() follows links, so the second test is needed to list a link to a folder without
        // the slash. The iterator does not descend into such links either.
        if (it.fileInfo().isDir() && !it.fileInfo().isSymLink())
            rel += QLatin1Char('/');
        out.append(rel);
    }
    // Directory order depends on the file system; sorting makes the result comparable with a fixed
    // list.
    out.sort();
    return out;
}

bool HasTemporaryLeftovers(const QString& folder)
{
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (IsTemporaryCopyName(it.fileName()))
            return true;
    }
    return false;
}

TConflictAnswer TScriptedPrompts::AskConflict(const TConflictInfo& info)
{
    ConflictsAsked.append(info);
    // A conflict without a scripted answer is logged and then cancelled, whereas the two other
    // prompts fall back to Skip.
    if (Conflicts.empty())
        return {TConflictChoice::Cancel, false};
    const TConflictAnswer a = Conflicts.front();
    Conflicts.pop_front();
    return a;
}

TErrorChoice TScriptedPrompts::AskError(const QString& message, bool)
{
    ErrorsShown.append(message);
    if (ErrorAnswers.empty())
        return TErrorChoice::Skip;
    const TErrorChoice a = ErrorAnswers.front();
    ErrorAnswers.pop_front();
    return a;
}

TTrashFailureChoice TScriptedPrompts::AskTrashFailure(const QString& path)
{
    TrashFailures.append(path);
    if (TrashAnswers.empty())
        return TTrashFailureChoice::Skip;
    const TTrashFailureChoice a = TrashAnswers.front();
    TrashAnswers.pop_front();
    return a;
}

TScratchMount::TScratchMount(const QString& where, const QString& options) : FWhere(where)
{
    // Without root, no folder is made and FMounted keeps its default of false.
    if (::geteuid() != 0)
        return;
    QDir().mkpath(where);
    FMounted = ::mount("tmpfs", QFile::encodeName(where).constData(), "tmpfs", 0, options.toUtf8().constData()) == 0;
}

bool TScratchMount::Remount(const QString& options)
{
    if (!FMounted)
        return false;
    // The mount call takes read-only as a flag. Options are split at commas so that only a whole
    // "ro" item counts, as in "ro,size=64k"; a remount without it makes the file system writable
    // again.
    unsigned long flags = MS_REMOUNT;
    if (options.split(QLatin1Char(',')).contains(QStringLiteral("ro")))
        flags |= MS_RDONLY;
    return ::mount("tmpfs", QFile::encodeName(FWhere).constData(), "tmpfs", flags, options.toUtf8().constData()) == 0;
}

TScratchMount::~TScratchMount()
{
    // MNT_DETACH takes the mount out of the tree even while a file on it is still open.
    if (FMounted)
        ::umount2(QFile::encodeName(FWhere).constData(), MNT_DETACH);
}

namespace {

// Gives dev_t(-1) when the path cannot be examined, which callers must test before comparing
// devices.
dev_t DeviceOf(const QString& path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_dev : dev_t(-1);
}

} // namespace

TTwoFileSystems FindTwoFileSystems(QTemporaryDir& scratch, std::unique_ptr<TScratchMount>& mount)
{
    TTwoFileSystems two;
    const QString a = scratch.filePath(QStringLiteral("fs-a"));
    QDir().mkpath(a);
    const dev_t devA = DeviceOf(a);
    // Candidates for a second file system, cheapest first.
    const QStringList roots{QStringLiteral("/dev/shm"), QStringLiteral(LK_BUILD_DIR), QDir::homePath()};
    for (const QString& root : roots) {
        if (DeviceOf(root) == dev_t(-1) || DeviceOf(root) == devA || !QFileInfo(root).isWritable())
            continue;
        // The process id keeps test programs that run at the same time out of each other's
        // folders.
        const QString b = root + QStringLiteral("/lk-fileops-test-%1").arg(::getpid());
        if (!QDir().mkpath(b))
            continue;
        two.A = a;
        two.B = b;
        return two;
    }
    // Reached only when no candidate was usable. If mounting fails too, both paths stay empty,
    // which tells the caller that there is no pair.
    mount = std::make_unique<TScratchMount>(scratch.filePath(QStringLiteral("fs-b")), QStringLiteral("size=4m"));
    if (mount->Mounted()) {
        two.A = a;
        two.B = scratch.filePath(QStringLiteral("fs-b"));
    }
    return two;
}
