/*
 * Builds the text of the program's desktop entry, works out the XDG paths for it and for
 * mimeapps.list, and writes or removes the user's copy. WriteUserDesktopEntry runs the chain:
 * DesktopEntryIcon picks the icon, DesktopEntryText assembles the lines, and the result replaces
 * the old file in one step. The mark in kRegisteredMark ties writing to removal:
 * RemoveUserDesktopEntry deletes only a file that contains it, so changing its text would orphan
 * entries already on disk.
 */
#include "integration/desktopentry.h"

#include "fileops/resourcefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr char kRegisteredMark[] = "X-Lumenkite-Registered=true";

// An unset, empty or relative variable falls back to the folder below home. cleanPath drops a
// trailing slash, which lets callers append "/applications/": "/srv/data/" gives "/srv/data".
QString EnvFolder(const char* name, const QString& fallbackBelowHome)
{
    const QString value = qEnvironmentVariable(name);
    // The base-directory rules ignore relative values.
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir::homePath() + QLatin1Char('/') + fallbackBelowHome);
}

} // namespace

QStringList MovieMimeTypes()
{
    return {QStringLiteral("application/x-shockwave-flash"), QStringLiteral("application/vnd.adobe.flash.movie")};
}

QString DesktopExecLine(const QString& executable)
{
    QString quoted;
    // Works character by character, so an added escape is never escaped again in this pass:
    // /opt/50%/a$b becomes "/opt/50%%/a\$b" %f, quotes included.
    for (const QChar ch : executable) {
        if (ch == QLatin1Char('"') || ch == QLatin1Char('`') || ch == QLatin1Char('$') || ch == QLatin1Char('\\'))
            quoted += QLatin1Char('\\');
        if (ch == QLatin1Char('%'))
            quoted += QLatin1Char('%');
        quoted += ch;
    }
    return QLatin1Char('"') + quoted + QStringLiteral("\" %f");
}

QString DesktopStringValue(const QString& text)
{
    QString out;
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        else if (ch == QLatin1Char('\n'))
            out += QStringLiteral("\\n");
        else if (ch == QLatin1Char('\r'))
            out += QStringLiteral("\\r");
        else if (ch == QLatin1Char('\t'))
            out += QStringLiteral("\\t");
        else
            out += ch;
    }
    return out;
}

QString DesktopEntryText(const QString& executable, const QString& icon, bool userRegistered)
{
    QString text = QStringLiteral("[Desktop Entry]\n"
                                  "Type=Application\n"
                                  "Version=1.4\n"
                                  "Name=Lumenkite Flash Player\n"
                                  "GenericName=Flash Movie Player\n"
                                  "Comment=Browse and play Flash movies (.swf)\n");
    // Two layers of escaping, in this order: quoting for Exec, then escaping as a string value. A
    // $ in the path becomes \$ and then \\$; one backslash ends up as four.
    text += QStringLiteral("Exec=") + DesktopStringValue(DesktopExecLine(executable)) + QLatin1Char('\n');
    text += QStringLiteral("Icon=") + DesktopStringValue(icon) + QLatin1Char('\n');
    text += QStringLiteral("Terminal=false\n"
                           "Categories=AudioVideo;Video;Player;\n"
                           "Keywords=swf;flash;movie;player;\n");
    // join() puts separators only between the types; the last one gets its closing semicolon here.
    text += QStringLiteral("MimeType=") + MovieMimeTypes().join(QLatin1Char(';')) + QStringLiteral(";\n");
    if (userRegistered)
        text += QLatin1String(kRegisteredMark) + QLatin1Char('\n');
    return text;
}

QString XdgDataHome() { return EnvFolder("XDG_DATA_HOME", QStringLiteral(".local/share")); }

QString XdgConfigHome() { return EnvFolder("XDG_CONFIG_HOME", QStringLiteral(".config")); }

QString UserDesktopEntryPath()
{
    return XdgDataHome() + QStringLiteral("/applications/") + QLatin1String(kDesktopFileId);
}

QString UserMimeAppsPath() { return XdgConfigHome() + QStringLiteral("/mimeapps.list"); }

QString DesktopEntryIcon(const QString& programFolder)
{
    QString folder = programFolder;
    if (!folder.isEmpty() && !folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    const QString beside = folder + QStringLiteral("icons/hicolor/256x256/apps/lumenkite.png");
    // With an empty programFolder the path would be relative and depend on the current directory,
    // so the theme name is used instead.
    if (!programFolder.isEmpty() && QFileInfo(beside).isFile())
        return QDir::cleanPath(beside);
    return QStringLiteral("lumenkite");
}

bool WriteUserDesktopEntry(const QString& executable, const QString& programFolder)
{
    const QString path = UserDesktopEntryPath();
    // A folder that cannot be created shows up as the failed open below.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = DesktopEntryText(executable, DesktopEntryIcon(programFolder), true).toUtf8();
    // After a short write the temporary file is dropped, so an existing entry stays whole.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool RemoveUserDesktopEntry()
{
    const QString path = UserDesktopEntryPath();
    QFile file(path);
    // Nothing to remove counts as success, so the clean-up can be repeated.
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Only the first 64 KiB are searched for the mark, which bounds the read for a foreign file.
    const QByteArray bytes = file.read(64 * 1024);
    file.close();
    // A file of the same name that the user or a package put there stays.
    if (!bytes.contains(kRegisteredMark))
        return false;
    return QFile::remove(path);
}
