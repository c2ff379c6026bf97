#pragma once
// The clean-up run by "-Unstall": the association is undone, what the program registered with the
// desktop is removed and, after asking, the settings and the thumbnail database are deleted.
// The user's movies are never touched.

#include <QString>

#include <functional>

class QWidget;

// The per-user settings folder as the clean-up sees it: $XDG_CONFIG_HOME/Lumenkite/VOZO/ when it
// exists, else empty.
QString UserSettingsFolderIfExists();

// Asks "Do you want to remove all the settings including the thumbnail database ...?" (Yes/No).
bool AskRemoveData(QWidget* owner = nullptr);
// Deletes "VURovid.db" from the folder that "DBPath.db" names (a leading "*" ignored). The file
// is looked for in the per-user settings folder, else in `programFolder`. A database at its
// default place goes with the other settings files instead.
void DeleteThumbnailDatabase(const QString& programFolder);
// Deletes every plain file in the per-user settings folder; sub-folders and the folder stay.
void DeleteSettingsFiles();

// The whole road. `ask` decides whether the data goes (AskRemoveData by default); messages about
// a list of defaults that could not be restored go through the program's message boxes.
void RunUninstallCleanup(const QString& programFolder, const std::function<bool()>& ask = {});
