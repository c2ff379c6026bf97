#pragma once

#include <QString>

// Opening files with the desktop's default application.

// Result of OpenWithShell on success; failures give 0. Callers test "greater than 32".
inline constexpr int kShellOpenSucceeded = 33;

// Opens the file or folder with the desktop's default application. kShellOpenSucceeded when the
// desktop accepted the request, 0 when it failed.
int OpenWithShell(const QString& path);

// True when the desktop has a default application for the file's type. Asks `xdg-mime` (run
// directly, with the type as an argument, never through a shell); false when it is missing.
bool HasAssociatedProgram(const QString& path);
