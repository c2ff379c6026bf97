#pragma once
// The two small edit dialogs of the favorites and programs pages.

#include <QString>

#include <optional>
#include <utility>

class QWidget;

// Caption "Display Name": shows the folder and proposes a name. nullopt when cancelled.
std::optional<QString> AskFavoriteDisplayName(QWidget* owner, const QString& folder, const QString& proposed);

// Name and parameters of an external program ("(filename)" stands for the chosen files).
std::optional<std::pair<QString, QString>> AskExternalProgramFields(QWidget* owner, const QString& path,
                                                                    const QString& name, const QString& parameters);
