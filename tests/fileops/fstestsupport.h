#pragma once
// Real files in temporary folders, a scripted answerer for the engine's questions, and ways to get
// a file system that is full or read-only for the fault tests.

#include "fileops/fileoperation.h"

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <deque>

QByteArray ReadAll(const QString& path);
void WriteFile(const QString& path, const QByteArray& data);
QByteArray Pattern(qint64 size, int seed); // deterministic bytes
// Every entry below `folder`, relative, sorted ("a", "sub/", "sub/b"), hidden ones included.
QStringList TreeOf(const QString& folder);
// True when a temporary copy name of the engine is anywhere below `folder`.
bool HasTemporaryLeftovers(const QString& folder);

// Answers questions from queues; records what was asked.
class TScriptedPrompts : public TFileOpPrompts {
public:
    std::deque<TConflictAnswer> Conflicts;
    std::deque<TErrorChoice> ErrorAnswers;
    std::deque<TTrashFailureChoice> TrashAnswers;
    QList<TConflictInfo> ConflictsAsked;
    QStringList ErrorsShown;
    QStringList TrashFailures;

    TConflictAnswer AskConflict(const TConflictInfo& info) override;
    TErrorChoice AskError(const QString& message, bool moreItems) override;
    TTrashFailureChoice AskTrashFailure(const QString& path) override;
};

// A small mounted file system (tmpfs) that the test owns; unmounted on destruction. Mounting
// needs root and a system that allows it: Mounted() says whether it worked.
class TScratchMount {
public:
    // `options` as for mount(8), for example "size=64k" or "ro,size=64k".
    TScratchMount(const QString& where, const QString& options);
    ~TScratchMount();
    bool Mounted() const { return FMounted; }
    bool Remount(const QString& options);

private:
    QString FWhere;
    bool FMounted = false;
};

// Two folders on different file systems, when the machine has them (the temporary folder, the
// shared-memory folder, the build folder, or a tmpfs mounted for the purpose). Empty otherwise.
struct TTwoFileSystems {
    QString A, B;
};
TTwoFileSystems FindTwoFileSystems(QTemporaryDir& scratch, std::unique_ptr<TScratchMount>& mount);
