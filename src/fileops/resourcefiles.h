#pragma once

#include <QString>

// Where a file shipped with the program lies (skins, tips, the manual, icons): beside the
// executable first, then in the installed share folder ("<prefix>/share/lumenkite/"). Empty when
// neither holds it. `programFolder` defaults to the folder of the running executable.
QString FindResourceFile(const QString& relativeName, const QString& programFolder = QString());
