/*
 * Makes the program the default application for its movie types in the user's MIME list, and
 * undoes that again. Associate saves each earlier default in a backup group of the same file;
 * Unassociate restores from it, and ForgetAssociationBackup deletes the group once no type belongs
 * to the program any more. Each of them loads the list, edits it in memory and saves only if
 * something changed. A list that does not load cleanly is never written. Exceptions do not leave
 * these functions but become a result value.
 */
#include "integration/association.h"

#include "fileops/texthelpers.h"
#include "integration/desktopentry.h"
#include "integration/mimeappslist.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

const QString kDefaults = QLatin1String(kDefaultApplicationsGroup);
const QString kBackup = QLatin1String(kBackupGroup);
const QString kOwnId = QLatin1String(kDesktopFileId);

TAssociationResult FromStatus(TMimeAppsList::Status status)
{
    switch (status) {
    case TMimeAppsList::Status::Ok:
        return TAssociationResult::Done;
    case TMimeAppsList::Status::Damaged:
        return TAssociationResult::Damaged;
    case TMimeAppsList::Status::Unreadable:
        return TAssociationResult::Unreadable;
    }
    // Reached only by a value outside the enumerators; it counts as unreadable, so the callers
    // stop before writing.
    return TAssociationResult::Unreadable;
}

// Only the first entry of the type's default decides. A missing key is treated as an empty text,
// which does not match.
bool OwnsType(const TMimeAppsList& list, const QString& type)
{
    return TMimeAppsList::FirstEntry(list.Value(kDefaults, type).value_or(QString())) == kOwnId;
}

} // namespace

// True only if every movie type is owned; one type taken over by another program is enough for
// false, as is a list that fails to load.
bool IsAssociated()
{
    try {
        TMimeAppsList list;
        if (list.Load(UserMimeAppsPath()) != TMimeAppsList::Status::Ok)
            return false;
        for (const QString& type : MovieMimeTypes()) {
            if (!OwnsType(list, type))
                return false;
        }
        return true;
    } catch (...) {
        return false;
    }
}

// Can be repeated: a second call writes the desktop entry again, which refreshes the executable's
// path, but finds the list unchanged and does not save it. If writing the entry throws, the list
// has not been touched yet.
TAssociationResult Associate(const QString& executable, const QString& programFolder)
{
    try {
        const QString path = UserMimeAppsPath();
        TMimeAppsList list;
        if (const auto status = list.Load(path); status != TMimeAppsList::Status::Ok)
            return FromStatus(status);
        // The entry goes first: a default naming an entry that does not exist would leave the
        // movies with no player at all.
        WriteUserDesktopEntry(executable, programFolder);
        // Compared with the bytes after the loop, which spares tracking each SetValue call.
        const QByteArray before = list.ToBytes();
        for (const QString& type : MovieMimeTypes()) {
            const QString previous = list.Value(kDefaults, type).value_or(QString());
            // Associating twice must not make the program its own backup.
            if (TMimeAppsList::FirstEntry(previous) != kOwnId)
                list.SetValue(kBackup, type, previous);
            list.SetValue(kDefaults, type, kOwnId + QLatin1Char(';'));
        }
        if (list.ToBytes() == before)
            return TAssociationResult::Done;
        return list.Save(path) ? TAssociationResult::Done : TAssociationResult::WriteFailed;
    } catch (...) {
        return TAssociationResult::WriteFailed;
    }
}

// The backup group stays in the file; removing it is left to ForgetAssociationBackup.
TAssociationResult Unassociate()
{
    try {
        const QString path = UserMimeAppsPath();
        // Without a file there is no default to give back, so this is success and not an
        // unreadable list.
        if (!QFileInfo::exists(path))
            return TAssociationResult::Done;
        TMimeAppsList list;
        if (const auto status = list.Load(path); status != TMimeAppsList::Status::Ok)
            return FromStatus(status);
        bool changed = false;
        for (const QString& type : MovieMimeTypes()) {
            // A type that has since been given to another program keeps that newer choice; its
            // backup is not restored.
            if (!OwnsType(list, type))
                continue;
            const QString backup = list.Value(kBackup, type).value_or(QString());
            // An empty backup means there was no default before, so the key goes away instead of
            // staying with an empty value.
            if (!backup.isEmpty())
                list.SetValue(kDefaults, type, backup);
            else
                list.RemoveKey(kDefaults, type);
            changed = true;
        }
        if (!changed)
            return TAssociationResult::Done;
        return list.Save(path) ? TAssociationResult::Done : TAssociationResult::WriteFailed;
    } catch (...) {
        return TAssociationResult::WriteFailed;
    }
}

// Best effort: a missing tool, a missing folder or a failure is passed over silently, as the
// caller gets no result.
void NotifyAssociationsChanged()
{
    try {
        const QString tool = QStandardPaths::findExecutable(QStringLiteral("update-desktop-database"));
        const QString folder = XdgDataHome() + QStringLiteral("/applications");
        if (tool.isEmpty() || !QFileInfo(folder).isDir())
            return;
        QProcess process;
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(tool, {QStringLiteral("-q"), folder});
        // Blocks the calling thread for about five seconds at most, then kills the tool and waits
        // up to one more second for it to end.
        if (!process.waitForFinished(5000))
            process.kill(), process.waitForFinished(1000);
    } catch (...) {
    }
}

// Done gives an empty text; each failure gives a message that names the list's path.
QString AssociationFailureText(TAssociationResult result)
{
    switch (result) {
    case TAssociationResult::Done:
        return {};
    case TAssociationResult::Damaged:
        return FillPlaceholders(QStringLiteral("The list of default applications \"%1%\" is damaged, so it was "
                                               "left unchanged.\rRepair or remove that file, then try again."),
                                UserMimeAppsPath());
    case TAssociationResult::Unreadable:
        return FillPlaceholders(QStringLiteral("The list of default applications \"%1%\" cannot be read, so it "
                                               "was left unchanged."),
                                UserMimeAppsPath());
    case TAssociationResult::WriteFailed:
        return FillPlaceholders(QStringLiteral("The list of default applications \"%1%\" cannot be written; "
                                               "it was left unchanged."),
                                UserMimeAppsPath());
    }
    return {};
}

// The first of the two folders that exists, with a trailing slash, or an empty text when neither
// does.
QString ProgramFilesFolder()
{
    for (const char* folder : {"/usr/bin", "/bin"}) {
        if (QFileInfo(QLatin1String(folder)).isDir())
            return QLatin1String(folder) + QLatin1Char('/');
    }
    return {};
}

// Call it after Unassociate: while any type is still owned it reports Done and keeps the group.
TAssociationResult ForgetAssociationBackup()
{
    try {
        const QString path = UserMimeAppsPath();
        if (!QFileInfo::exists(path))
            return TAssociationResult::Done;
        TMimeAppsList list;
        if (const auto status = list.Load(path); status != TMimeAppsList::Status::Ok)
            return FromStatus(status);
        // One owned type is enough to keep the whole group, because its earlier default is
        // recorded only there.
        for (const QString& type : MovieMimeTypes()) {
            if (OwnsType(list, type))
                return TAssociationResult::Done;
        }
        // False is taken to mean that there was no such group, so the file is not rewritten.
        if (!list.RemoveGroup(kBackup))
            return TAssociationResult::Done;
        return list.Save(path) ? TAssociationResult::Done : TAssociationResult::WriteFailed;
    } catch (...) {
        return TAssociationResult::WriteFailed;
    }
}
