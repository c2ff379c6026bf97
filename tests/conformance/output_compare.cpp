/*
 * Compares two trace outputs line by line and stops at the first line that does not agree. Equal
 * lines pass at once; otherwise a line is cut into numbers and the text between them, the text
 * must be identical and the numbers may differ by epsilon. What counts as a number comes from the
 * built-in expression or from the case's own patterns.
 */
#include "output_compare.h"

#include <QRegularExpression>

#include <cmath>

namespace conformance {
namespace {

bool numbersClose(double a, double b, double epsilon)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    // Needed for equal infinities: their difference is NaN, which would fail the test below.
    if (a == b)
        return true;
    return std::abs(a - b) <= epsilon;
}

// A line cut into the text between numbers and the numbers themselves.
struct Pieces {
    QStringList text; // one more than numbers
    std::vector<double> numbers;
};

Pieces cutAt(const QString& line, const QRegularExpression& re, bool useCaptures)
{
    Pieces p;
    qsizetype pos = 0;
    QRegularExpressionMatchIterator it = re.globalMatch(line);
    while (it.hasNext()) {
        QRegularExpressionMatch m = it.next();
        // Only the first capture group marks the number; a pattern without groups uses its whole
        // match.
        int group = useCaptures && re.captureCount() >= 1 ? 1 : 0;
        if (m.capturedStart(group) < 0 || m.capturedLength(group) == 0)
            continue;
        bool ok = false;
        double v = m.captured(group).toDouble(&ok);
        // A match that is no number is skipped without moving pos, so it stays in the text and
        // must be equal.
        if (!ok)
            continue;
        p.text << line.mid(pos, m.capturedStart(group) - pos);
        p.numbers.push_back(v);
        pos = m.capturedEnd(group);
    }
    p.text << line.mid(pos);
    return p;
}

bool piecesMatch(const Pieces& e, const Pieces& a, double epsilon)
{
    if (e.numbers.size() != a.numbers.size() || e.text != a.text)
        return false;
    for (size_t i = 0; i < e.numbers.size(); ++i)
        if (!numbersClose(e.numbers[i], a.numbers[i], epsilon))
            return false;
    return true;
}

} // namespace

QStringList outputLines(const QString& text)
{
    QString t = text;
    // This must come before the lone "\r" is replaced, or each "\r\n" would become two line ends.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(u'\r', u'\n');
    QStringList lines = t.split(u'\n');
    // "a\n\n" splits into "a" and two empty strings and keeps one of them; empty text gives no
    // lines.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

bool linesMatch(const QString& expected, const QString& actual, const Approximations& approx)
{
    if (expected == actual)
        return true;
    if (approx.bareNumbers) {
        static const QRegularExpression number(
            QStringLiteral("-?(?:\\d+\\.?\\d*|\\.\\d+)(?:[eE][-+]?\\d+)?|-?Infinity|NaN"));
        if (piecesMatch(cutAt(expected, number, false), cutAt(actual, number, false), approx.epsilon))
            return true;
    }
    // Each pattern is tried on its own: one of them must explain all the differences in the line.
    // Invalid patterns are passed over.
    for (const QString& pattern : approx.numberPatterns) {
        QRegularExpression re(pattern);
        if (!re.isValid())
            continue;
        if (piecesMatch(cutAt(expected, re, true), cutAt(actual, re, true), approx.epsilon))
            return true;
    }
    return false;
}

OutputComparison compareOutput(const QString& expected, const QString& actual, const Approximations& approx)
{
    const QStringList e = outputLines(expected), a = outputLines(actual);
    OutputComparison result;
    // Running to the longer length makes an extra line a difference, even an empty one.
    const qsizetype n = std::max(e.size(), a.size());
    for (qsizetype i = 0; i < n; ++i) {
        const bool haveE = i < e.size(), haveA = i < a.size();
        if (haveE && haveA && linesMatch(e[i], a[i], approx))
            continue;
        result.firstDifference = int(i);
        result.expectedLine = haveE ? e[i] : QStringLiteral("<end of output>");
        result.actualLine = haveA ? a[i] : QStringLiteral("<end of output>");
        return result;
    }
    result.equal = true;
    return result;
}

} // namespace conformance
