#pragma once
// Compares a movie's trace output with a case's expected output, line by line, with the numeric
// slack the case allows.

#include "case_setup.h"

#include <QString>
#include <QStringList>

namespace conformance {

struct OutputComparison {
    bool equal = false;
    int firstDifference = -1; // 0-based line, -1 when equal
    QString expectedLine, actualLine;
};

// Splits output into lines: "\r\n" and "\r" count as "\n"; one final newline does not make an
// extra empty line.
QStringList outputLines(const QString& text);

// Whether two lines agree under the approximations.
bool linesMatch(const QString& expected, const QString& actual, const Approximations& approx);

OutputComparison compareOutput(const QString& expected, const QString& actual, const Approximations& approx);

} // namespace conformance
