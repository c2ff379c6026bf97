#pragma once
// The program's own manual: "doc/index.html" shipped with the program.

#include <QString>

// Path of the manual's first page, empty when it is not installed.
QString ManualPath(const QString& programFolder = QString());
// Opens the manual with the desktop's HTML viewer. False when it is missing or could not open.
bool OpenManual(const QString& programFolder = QString());
