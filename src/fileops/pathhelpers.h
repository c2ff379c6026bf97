#pragma once

#include <QStandardPaths>
#include <QString>

// Path helpers. The separator is "/"; a folder path with a trailing separator ends in "/", and the
// file-system root "/" always keeps its separator. Identity of paths is compared exactly: Linux
// file systems tell letter case apart.

// Appends "/" unless the path is empty or already ends in one.
QString WithTrailingSeparator(const QString& path);
// Removes one final "/" unless the path is the root "/" itself.
QString WithoutTrailingSeparator(const QString& path);

// The last component of a folder path ("/home/me/clips/" gives "clips"); the root gives "/".
QString FolderDisplayName(const QString& folder);
// The file name without folder and without the part from its last "." on; a name whose only dot
// is its first character (".swf") is returned whole.
QString FileBodyName(const QString& path);

// The path as the file system names it: absolute, with "." and ".." resolved and no doubled or
// trailing separator (the root stays "/"). Symbolic links are kept, not resolved.
QString ShellPathName(const QString& path);
// True when both name the same folder (trailing separators do not matter).
bool SameFolder(const QString& a, const QString& b);
// True when `path` is `root` or lies below it ("/movies2" is not within "/movies").
bool FolderWithin(const QString& path, const QString& root);

// Expands a relative `path` against `base` (the current folder when base is empty); an absolute
// path only gets cleaned. The process's current folder is not touched.
QString ExpandPathFrom(const QString& base, const QString& path);

// The Desktop folder, or an empty text (naming no folder) when it does not exist.
QString DesktopFolderPath();
// The path of a standard location, or an empty text.
QString SpecialFolderPath(QStandardPaths::StandardLocation location);
// The per-user configuration folder ($XDG_CONFIG_HOME, default ~/.config).
QString AppDataFolderPath();
