#pragma once
// The program's desktop entry ("lumenkite.desktop"): the Linux form of the file association's
// program identifier, with its icon and its "open" command.

#include <QString>
#include <QStringList>

inline constexpr char kDesktopFileId[] = "lumenkite.desktop";

// The two names of a Flash movie's type; shared-mime-info treats the second as an alias.
QStringList MovieMimeTypes(); // "application/x-shockwave-flash", "application/vnd.adobe.flash.movie"

// The Exec value that starts `executable` on one file: the path quoted as the desktop-entry rules
// ask (", `, $ and \ escaped inside the quotes, % doubled), then the file placeholder "%f".
QString DesktopExecLine(const QString& executable);
// Escapes a text for a desktop-entry string value (backslash, line breaks, tabs).
QString DesktopStringValue(const QString& text);

// The whole entry. `icon` is an icon name of the theme or an absolute picture path. With
// `userRegistered` the entry carries the mark by which the clean-up recognises its own file.
QString DesktopEntryText(const QString& executable, const QString& icon, bool userRegistered);

// $XDG_DATA_HOME (default ~/.local/share) and $XDG_CONFIG_HOME (default ~/.config), no trailing "/".
QString XdgDataHome();
QString XdgConfigHome();
// $XDG_DATA_HOME/applications/lumenkite.desktop
QString UserDesktopEntryPath();
// $XDG_CONFIG_HOME/mimeapps.list
QString UserMimeAppsPath();

// The icon the entry names: the picture shipped beside the executable when the program runs
// from its build folder, else the theme name "lumenkite" of the installed icon.
QString DesktopEntryIcon(const QString& programFolder);

// Writes the user's entry atomically. False when it could not be written.
bool WriteUserDesktopEntry(const QString& executable, const QString& programFolder);
// Removes the user's entry only when it is the one the program wrote. True when it is gone.
bool RemoveUserDesktopEntry();
