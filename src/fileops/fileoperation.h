#pragma once
// The program's own file-operation engine: copy, move and delete of whole lists of files and
// folders. It has no widgets and runs on any thread; questions (conflicts, errors, a Trash that
// refuses) go to a TFileOpPrompts object, and progress is published through atomics that the
// user-interface thread polls.
//
// What it promises, because this is where a user's files could be lost:
// - a file is copied to a temporary name inside the destination folder and only renamed to its
//   final name once it is complete, synced and its size verified, so a cancelled or failed copy
//   never leaves a partial file under a final name;
// - a new folder is built under a temporary name too and renamed into place when whole;
// - an existing file is replaced only when the user chose Replace, and then by an atomic rename;
// - a move across file systems deletes a source only after its copy is complete and verified,
//   and only the entries that were copied (a file that changed since is kept);
// - a folder is never moved or copied into itself.

#include <QDateTime>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>

enum class TFileOpKind { Copy, Move, Delete };

enum class TConflictChoice { Replace, Skip, KeepBoth, Cancel };

struct TConflictAnswer {
    TConflictChoice Choice = TConflictChoice::Cancel;
    bool ApplyToAll = false;
};

// One name clash at the destination.
struct TConflictInfo {
    QString Source;
    QString Target;
    bool SourceIsFolder = false;
    bool TargetIsFolder = false;
    qint64 SourceSize = 0;
    qint64 TargetSize = 0;
    QDateTime SourceDate;
    QDateTime TargetDate;
    // Replace is offered only when both are files or both are folders (folders then merge).
    bool ReplaceAllowed() const { return SourceIsFolder == TargetIsFolder; }
};

enum class TErrorChoice { Skip, Cancel };

enum class TTrashFailureChoice { DeletePermanently, DeleteAllPermanently, Skip, Cancel };

// Questions the engine asks while it runs. Called on the engine's thread.
class TFileOpPrompts {
public:
    virtual ~TFileOpPrompts() = default;
    virtual TConflictAnswer AskConflict(const TConflictInfo& info) = 0;
    // `message` says what failed and why; `moreItems` tells whether skipping makes sense.
    virtual TErrorChoice AskError(const QString& message, bool moreItems) = 0;
    // The Trash refused `path`; deleting it permanently needs the user's word.
    virtual TTrashFailureChoice AskTrashFailure(const QString& path) = 0;
};

// Progress shared with the thread that shows it.
struct TFileOpProgress {
    std::atomic<qint64> BytesDone{0};
    std::atomic<qint64> BytesTotal{0};
    std::atomic<int> ItemsDone{0};
    std::atomic<int> ItemsTotal{0};
    QString CurrentName() const;
    void SetCurrentName(const QString& name);

private:
    mutable QMutex FMutex;
    QString FCurrentName;
};

// Points where tests inject faults (remove a source, cancel, fill the disk).
enum class TFileOpStep {
    BeforeItem,        // a top-level source is about to be handled
    BeforeFileCopy,    // a file is about to be opened for copying
    AfterChunk,        // a block of a file has been written to the temporary copy
    BeforeSourceDelete // a moved source is about to be deleted after its copy was verified
};

struct TFileOpRequest {
    TFileOpKind Kind = TFileOpKind::Copy;
    QStringList Sources;    // files and folders, full paths
    QString Destination;    // copy and move: the destination folder
    bool Permanent = false; // delete: skip the Trash
};

struct TFileOpResult {
    bool Cancelled = false;
    bool Failed = false; // at least one item failed (an error was reported)
    QStringList Errors;  // the messages shown, in order
    int Done = 0;        // top-level items fully handled
    // Copy and move: final path of each top-level source that arrived, in request order.
    QList<QPair<QString, QString>> Transferred;
    QStringList Removed;         // top-level sources gone from their place (moved or deleted)
    bool FoldersChanged = false; // a folder was created, moved or deleted
    bool Succeeded() const { return !Cancelled && !Failed; }
};

class TFileOperation {
public:
    TFileOperation(TFileOpRequest request, TFileOpPrompts& prompts);

    // Runs the whole request; returns when done, failed or cancelled. Never throws.
    TFileOpResult Run();

    // Asks the run to stop at the next safe point (between blocks of a file).
    void Cancel() { FCancel.store(true); }
    bool CancelRequested() const { return FCancel.load(); }
    TFileOpProgress& Progress() { return FProgress; }

    // Test seams: a hook called at each step, and the Trash call (QFile::moveToTrash by default).
    std::function<void(TFileOpStep, const QString&)> Hook;
    std::function<bool(const QString&)> MoveToTrash;

private:
    enum class Outcome { Done, Skipped, Failed, Cancelled };
    struct Copied; // record of what a copy created, for the verified deletion of a move

    Outcome TransferTop(const QString& source);
    Outcome TransferEntry(const QString& source, const QString& destFolder, bool top, QString* finalPath);
    Outcome MergeFolder(const QString& source, const QString& target);
    Outcome CopyTree(const QString& source, const QString& target, bool replace, Copied& copied);
    Outcome CopyOneFile(const QString& source, const QString& target, bool replace, Copied& copied);
    Outcome CopyLink(const QString& source, const QString& target, bool replace, Copied& copied);
    Outcome CopyIntoNewFolder(const QString& source, const QString& target, Copied& copied);
    Outcome DeleteCopiedSources(const Copied& copied);
    Outcome DeleteTop(const QString& path);
    Outcome RemovePermanently(const QString& path);
    Outcome Fail(const QString& message);
    Outcome ResolveConflict(const QString& source, const QString& target, TConflictChoice& choice);
    qint64 MeasureBytes(const QString& path, int depth);
    void Step(TFileOpStep step, const QString& path);
    bool Stopping() const { return FCancel.load() || FStop; }

    TFileOpRequest FRequest;
    TFileOpPrompts& FPrompts;
    TFileOpProgress FProgress;
    TFileOpResult FResult;
    std::atomic<bool> FCancel{false};
    bool FStop = false; // the user chose Cancel in a question
    bool FConflictForAll = false;
    TConflictChoice FConflictAll = TConflictChoice::Skip;
    bool FPermanentForAll = false;
    int FRemaining = 0; // top-level items still to come after the current one
};

// Moves a file or folder to the user's freedesktop Trash (or the Trash at the top of its volume).
// False when no Trash would take it; the item is then where it was.
bool MoveToFreedesktopTrash(const QString& path, QString* pathInTrash = nullptr);

// ---- Single-step operations used by rename and new folder ----

// Renames `path` to `newName` within its folder. Never replaces an existing entry. Returns an
// empty text on success, else the reason.
QString RenameEntry(const QString& path, const QString& newName);

// Creates one folder level. Empty text on success, else the reason.
QString CreateFolder(const QString& path);

// A free name in `folder` for `name`, by "name (2).ext", "name (3).ext", ... (the name itself
// when it is free).
QString UniqueNameIn(const QString& folder, const QString& name);

// True when a name of a temporary copy made by the engine (such names are hidden dot-files).
bool IsTemporaryCopyName(const QString& name);
