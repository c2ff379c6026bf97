/*
 * Translates the favorites and external-program lists between their settings text and entries.
 * Both decoders split the text into lines, cut each line at its markers and keep only entries
 * whose target exists at that moment, so decoding and encoding again can shorten a list. The
 * encoders write the entries in list order without checking the disk.
 */
#include "settings/exprogram.h"

#include "fileops/filetests.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

constexpr qsizetype kMaxPathChars = 500;

QStringList splitLines(const QString& text)
{
    // Text with any of the three line endings decodes alike; skipping empty parts also drops the
    // piece after the final line break.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\r|\n"));
    return text.split(lineBreak, Qt::SkipEmptyParts);
}

const QString& crlf()
{
    static const QString s = QStringLiteral("\r\n");
    return s;
}

} // namespace

TExProgramList DecodeFavorites(const QString& text)
{
    const QString marker = QLatin1String(kLocationMarker);
    TExProgramList result;
    for (const QString& line : splitLines(text)) {
        const qsizetype at = line.indexOf(marker);
        if (at < 1)
            continue; // no marker, or no name before it
        TExProgram entry;
        entry.Name = line.left(at);
        // The limit is a length, not an end position: at most 500 characters of the path are kept.
        entry.Location = line.mid(at + marker.size(), kMaxPathChars);
        if (QFileInfo(entry.Location).isDir())
            result.append(entry);
    }
    return result;
}

TExProgramList DecodeExPrograms(const QString& text)
{
    const QString locationMarker = QLatin1String(kLocationMarker);
    const QString parametersMarker = QLatin1String(kParametersMarker);
    TExProgramList result;
    for (const QString& line : splitLines(text)) {
        const qsizetype p = line.indexOf(locationMarker); // 0-based, -1 when absent
        if (p < 1)
            continue;
        // For "Ed:Program_LocationIs:/bin/ed", p is 2, the marker has 20 characters and s is 22.
        const qsizetype s = p + locationMarker.size(); // where the path starts
        const qsizetype q = line.indexOf(parametersMarker);
        TExProgram entry;
        entry.Name = line.left(p);
        // Without a parameters marker the rest of the line is the path. When q equals s nothing
        // stands between the markers, neither branch applies and the path stays empty.
        if (q < 0) {
            entry.Location = line.mid(s, kMaxPathChars);
        } else if (q > s) {
            entry.Location = line.mid(s, q - s);
            entry.Parameters = line.mid(q + parametersMarker.size(), kMaxPathChars);
        }
        // A parameters marker before the path leaves the path empty: the entry is dropped.
        if (!entry.Location.isEmpty() && IsExistingFile(entry.Location))
            result.append(entry);
    }
    return result;
}

QString EncodeFavorites(const TExProgramList& favorites)
{
    QString text;
    for (const TExProgram& f : favorites)
        text += f.Name + QLatin1String(kLocationMarker) + f.Location + crlf();
    return text;
}

QString EncodeExPrograms(const TExProgramList& programs)
{
    QString text;
    for (const TExProgram& p : programs) {
        text += p.Name + QLatin1String(kLocationMarker) + p.Location;
        // Trimming serves only the test; the parameters are written with their spaces.
        if (!p.Parameters.trimmed().isEmpty())
            text += QLatin1String(kParametersMarker) + p.Parameters;
        text += crlf();
    }
    return text;
}

// The comparison is case-sensitive, and the first of several equal names wins.
int IndexOfExProgram(const TExProgramList& list, const QString& name)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].Name == name)
            return int(i);
    }
    return -1;
}
