#pragma once
// Making the program the default player for Flash movies, and undoing it.
//
// The desktop's list of default applications ($XDG_CONFIG_HOME/mimeapps.list) names
// "lumenkite.desktop" for both movie types in "[Default Applications]"; the value that stood there
// before is kept in a group of the program's own, "[X-Lumenkite Backup]", and put back when the
// association is removed. The desktop entry is written into $XDG_DATA_HOME/applications.
// A list that cannot be read as groups and keys is never touched.

#include <QString>

inline constexpr char kDefaultApplicationsGroup[] = "Default Applications";
inline constexpr char kBackupGroup[] = "X-Lumenkite Backup";

enum class TAssociationResult {
    Done,        // written (or nothing needed writing)
    Damaged,     // mimeapps.list is not a valid list: left as it was
    Unreadable,  // mimeapps.list exists but cannot be read
    WriteFailed, // the new list could not be written; the old one is unchanged
};

// True when every movie type names the program first in the user's list of defaults.
bool IsAssociated();
// Writes the desktop entry for `executable` and makes it the default for the movie types,
// keeping each previous default (not the program's own) as the backup.
TAssociationResult Associate(const QString& executable, const QString& programFolder);
// Puts back the backed-up defaults where the program is the default now (removing the default
// when the backup is empty); defaults of other programs are left alone. The backup stays.
TAssociationResult Unassociate();
// Lets the desktop know: update-desktop-database on the user's applications folder when the
// tool is installed (run directly with an argument list, at most a few seconds).
void NotifyAssociationsChanged();

// The message for a result other than Done (empty for Done).
QString AssociationFailureText(TAssociationResult result);

// Start folder of the dialog that adds an external program when none was used before.
QString ProgramFilesFolder();

// Uninstall: removes the backup group once the program is no longer the default of any movie
// type (so a failed restore keeps what it needs). Damaged or unreadable lists are left alone.
TAssociationResult ForgetAssociationBackup();
