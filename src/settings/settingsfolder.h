#pragma once

#include <QString>

// Where the program and its per-user files live. Both folders end in "/".
// The settings folder is decided once per run (the first time it is asked for).

// Folder of the running executable, with a trailing "/".
QString ProgramFolder();

// True when "Portable.db" lies in the program folder: settings then stay beside the program.
bool IsPortableMode();

// Folder of "LKSettings.db" and the other per-user files: the program folder in portable mode,
// else $XDG_CONFIG_HOME/Lumenkite/VOZO/ (created with its parents). Falls back to the program
// folder when the per-user folder cannot be created.
QString SettingsFolder();

// Tests only: pretend the executable lies in `folder` (empty restores the real one). Also forgets
// the settings folder decided so far, so that the next SettingsFolder() decides again.
void SetProgramFolderForTesting(const QString& folder);
