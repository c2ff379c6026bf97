/*
 * Builds a read-only dialog of label and value rows, all filled in the constructor; nothing is
 * refreshed later. One path gets the detailed rows, several paths get totals. Folder sizes come
 * from a bounded walk of the tree that runs before the dialog appears, and a walk that was cut
 * short is marked in the text of the size row. Each row is stored twice, as a widget and as plain
 * text for Rows().
 */
#include "fileops/propertiesdialog.h"

#include "fileops/texthelpers.h"

#include <QDialogButtonBox>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QVBoxLayout>

namespace {

// The walk stops at whichever bound comes first: this many entries, files and folders together, or
// this many milliseconds.
constexpr int kCountLimit = 200000;
constexpr int kCountMs = 2000;

QString SizeText(qint64 size)
{
    // Gives the rounded size followed by the exact byte count, grouped by the user's locale.
    return QStringLiteral("%1 (%2 bytes)").arg(FormatFileSize(QStringLiteral(" "), size), QLocale().toString(size));
}

QString DateText(const QDateTime& d)
{
    // A time the file system does not supply leaves the row's value empty.
    return d.isValid() ? d.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
}

} // namespace

qint64 FolderContentSize(const QString& folder, int& files, int& folders, bool& complete)
{
    // The outputs are reset here, so a caller that adds up several folders needs separate
    // variables for each call.
    files = folders = 0;
    complete = true;
    qint64 total = 0;
    QElapsedTimer clock;
    clock.start();
    // Hidden brings in dot files, System brings in special files and broken links. Without the
    // FollowSymlinks flag the walk does not descend into linked folders, so link cycles cannot
    // trap it.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        // next() has to come first: it moves the iterator onto the entry that fileInfo() then
        // describes.
        it.next();
        const QFileInfo info = it.fileInfo();
        // A link to a folder counts as a file, and no link adds to the size, because size() would
        // report the target's bytes.
        if (info.isDir() && !info.isSymLink())
            ++folders;
        else {
            ++files;
            if (!info.isSymLink())
                total += info.size();
        }
        // Tested after the entry is counted, so the totals include it. A tree with exactly
        // kCountLimit entries is therefore reported as incomplete too.
        if (files + folders >= kCountLimit || clock.elapsed() > kCountMs) {
            complete = false;
            break;
        }
    }
    return total;
}

QString PermissionText(const QString& path)
{
    const QFileInfo info(path);
    const QFile::Permissions p = info.permissions();
    QString t;
    // Nine places in the order owner, group, others: mode 754 gives "rwxr-xr--". A path that does
    // not exist has no permissions and gives nine dashes.
    t += p & QFile::ReadOwner ? 'r' : '-';
    t += p & QFile::WriteOwner ? 'w' : '-';
    t += p & QFile::ExeOwner ? 'x' : '-';
    t += p & QFile::ReadGroup ? 'r' : '-';
    t += p & QFile::WriteGroup ? 'w' : '-';
    t += p & QFile::ExeGroup ? 'x' : '-';
    t += p & QFile::ReadOther ? 'r' : '-';
    t += p & QFile::WriteOther ? 'w' : '-';
    t += p & QFile::ExeOther ? 'x' : '-';
    return t;
}

// paths must hold at least one entry, because the branch for several items reads the first one.
TPropertiesDialog::TPropertiesDialog(const QStringList& paths, QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("PropertiesDialog"));
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    auto add = [&](const QString& label, const QString& value) {
        auto* v = new QLabel(value, this);
        // File names may contain markup characters; plain text shows them as they are.
        v->setTextFormat(Qt::PlainText);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(label + QLatin1Char(':'), v);
        FRows.append(label + QStringLiteral(": ") + value);
    };
    if (paths.size() == 1) {
        const QFileInfo info(paths.first());
        setWindowTitle(info.fileName() + QStringLiteral(" Properties"));
        // fileName() is empty for the root and for a path ending in "/", so the full path stands
        // in.
        add(QStringLiteral("Name"), info.fileName().isEmpty() ? info.absoluteFilePath() : info.fileName());
        // isDir() follows links, so a link to a folder reads "Folder (link to ...)".
        QString type = info.isDir() ? QStringLiteral("Folder") : QMimeDatabase().mimeTypeForFile(info).comment();
        if (info.isSymLink())
            type += QStringLiteral(" (link to %1)").arg(info.symLinkTarget());
        add(QStringLiteral("Type"), type);
        add(QStringLiteral("Location"), info.absolutePath());
        if (info.isDir()) {
            int files = 0, folders = 0;
            bool complete = true;
            const qint64 size = FolderContentSize(info.absoluteFilePath(), files, folders, complete);
            add(QStringLiteral("Size"), SizeText(size) + (complete ? QString() : QStringLiteral(" or more")));
            add(QStringLiteral("Contains"), QStringLiteral("%1 files, %2 folders%3")
                                                .arg(files)
                                                .arg(folders)
                                                .arg(complete ? QString() : QStringLiteral(" (counting stopped)")));
        } else {
            add(QStringLiteral("Size"), SizeText(info.size()));
        }
        add(QStringLiteral("Modified"), DateText(info.lastModified()));
        add(QStringLiteral("Accessed"), DateText(info.lastRead()));
        // These are the mode bits of the file; the Writable row below tells whether the current
        // user may write.
        add(QStringLiteral("Permissions"), PermissionText(info.absoluteFilePath()));
        add(QStringLiteral("Owner"), info.owner() + QStringLiteral(" / ") + info.group());
        add(QStringLiteral("Writable"), info.isWritable() ? QStringLiteral("yes") : QStringLiteral("no (read-only)"));
    } else {
        setWindowTitle(QStringLiteral("Properties of %1 items").arg(paths.size()));
        qint64 total = 0;
        int files = 0, folders = 0;
        bool complete = true;
        for (const QString& p : paths) {
            const QFileInfo info(p);
            if (info.isDir()) {
                // The chosen folder itself is counted here, unlike in the single-folder case. One
                // file plus a folder holding 3 files and 1 sub-folder gives 4 files and 2 folders,
                // while Items stays at 2.
                ++folders;
                int f = 0, d = 0;
                bool c = true;
                // The entry and time bounds apply to each folder anew, so several huge folders add
                // up their waiting times.
                total += FolderContentSize(p, f, d, c);
                files += f;
                folders += d;
                // One walk that was cut short turns the whole total into "or more".
                complete &= c;
            } else {
                ++files;
                total += info.size();
            }
        }
        add(QStringLiteral("Items"), QString::number(paths.size()));
        // Taken from the first path alone, so it describes the whole selection only when the items
        // share a folder.
        add(QStringLiteral("Location"), QFileInfo(paths.first()).absolutePath());
        add(QStringLiteral("Size"), SizeText(total) + (complete ? QString() : QStringLiteral(" or more")));
        add(QStringLiteral("Contains"), QStringLiteral("%1 files, %2 folders").arg(files).arg(folders));
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button has the reject role, so it arrives as rejected, not accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}
