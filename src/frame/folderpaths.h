#pragma once
// One spelling per folder. A folder reached through a symbolic link, with "..", a doubled or a
// missing trailing separator is still the same folder: it must get one history entry and one
// thumbnail cache slot, so every listed folder is named by its canonical path.

#include <QString>

// The canonical path of an existing folder with a trailing "/" (links resolved, "." and ".."
// gone); empty when `path` names no existing folder.
QString CanonicalFolderPath(const QString& path);

// What a user typed into the location box, as the folder it names: surrounding blanks (codes
// below 33) trimmed, "~" and "~/..." relative to the home folder, other relative paths relative to
// `currentFolder`. Empty when the text names no existing folder.
QString TypedFolderPath(const QString& text, const QString& currentFolder);

// Characters with codes below 33 removed from both ends.
QString TrimControlAndBlanks(const QString& text);
