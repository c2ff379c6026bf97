/*
 * Turns the text of a test.toml into a CaseSetup in one pass over its lines. A table header sets a
 * path that is put in front of the keys below it, so a dotted key and a key under a header reach
 * the same branch. Keys that no branch knows are dropped without a warning. Entries under a checks
 * header go straight into their picture, while a tolerance or outlier count written on the picture
 * itself waits in a pending list until the last line is read, when one of the two sources is
 * chosen.
 */
#include "case_setup.h"

#include <QRegularExpression>

#include <cmath>

namespace conformance {
namespace {

// Splits a dotted key ("image_comparisons.\"output.01\".trigger") into its parts.
QStringList splitKey(const QString& key)
{
    QStringList parts;
    QString current;
    bool quoted = false;
    for (QChar ch : key) {
        if (ch == u'"') {
            quoted = !quoted;
        } else if (ch == u'.' && !quoted) {
            parts << current.trimmed();
            current.clear();
        } else {
            current += ch;
        }
    }
    // The last part is added even when it is empty, so the result has at least one part and
    // callers may read its first element.
    parts << current.trimmed();
    return parts;
}

// A '#' inside quotes belongs to the value or key, so only an unquoted one ends the line.
QString stripComment(const QString& line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'"')
            quoted = !quoted;
        else if (line[i] == u'#' && !quoted)
            return line.left(i);
    }
    return line;
}

// The '=' that separates key and value (not one inside a quoted key).
qsizetype findAssignment(const QString& line)
{
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'"')
            quoted = !quoted;
        else if (line[i] == u'=' && !quoted)
            return i;
    }
    return -1;
}

// Finds the picture or appends it, which keeps the pictures in the order the file first mentions
// them. The reference points into a vector and is valid only until the next picture is added, so
// the parser asks again for each line.
ImageComparison& imageNamed(CaseSetup& setup, const QString& name)
{
    for (ImageComparison& image : setup.images)
        if (image.name == name)
            return image;
    setup.images.push_back(ImageComparison{name, std::nullopt, {}, false});
    return setup.images.back();
}

// The strings of a TOML array of basic strings (["a\\.b", "c"]), escapes resolved.
QStringList readStringArray(const QString& value)
{
    QStringList out;
    QString current;
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        QChar ch = value[i];
        // Outside quotes only an opening quote matters; brackets, commas and spaces are passed
        // over.
        if (!quoted) {
            if (ch == u'"') {
                quoted = true;
                current.clear();
            }
            continue;
        }
        // The character after a backslash is taken as it is, except n and t, so an escaped quote
        // does not end the string and a doubled backslash becomes one.
        if (ch == u'\\' && i + 1 < value.size()) {
            QChar e = value[++i];
            current += e == u'n' ? QChar(u'\n') : e == u't' ? QChar(u'\t') : e;
        } else if (ch == u'"') {
            quoted = false;
            out << current;
        } else {
            current += ch;
        }
    }
    return out;
}

// What the final step needs to choose a picture's checks: once checkEntries is above zero,
// ownCheck is not used.
struct PendingImage {
    std::optional<Check> ownCheck; // tolerance/max_outliers written on the comparison itself
    int checkEntries = 0;
};

} // namespace

CaseSetup parseCaseToml(const QString& text)
{
    CaseSetup setup;
    QStringList table; // current [table] path
    std::vector<std::pair<QString, PendingImage>> pending;
    // Creates the entry on first use, so the final loop can ask for a picture that never had a
    // value of its own. The reference lasts only until the next entry is added.
    auto pendingFor = [&](const QString& name) -> PendingImage& {
        for (auto& p : pending)
            if (p.first == name)
                return p.second;
        pending.push_back({name, {}});
        return pending.back().second;
    };

    const QStringList lines = text.split(u'\n');
    for (const QString& rawLine : lines) {
        QString line = stripComment(rawLine).trimmed();
        if (line.isEmpty())
            continue;
        if (line.startsWith(u'[')) {
            bool arrayTable = line.startsWith(u"[[");
            QString inner = line.mid(arrayTable ? 2 : 1);
            inner.chop(arrayTable ? 2 : 1);
            table = splitKey(inner);
            // A bare image_comparisons header already counts as asking for pictures, though it
            // names none.
            if (!table.isEmpty() && table[0] == u"image_comparisons")
                setup.namesImages = true;
            if (table.size() >= 2 && table[0] == u"image_comparisons") {
                ImageComparison& image = imageNamed(setup, table[1]);
                if (arrayTable && table.size() == 3 && table[2] == u"checks") {
                    // Each such header opens a new check with zero limits; the keys below it fill
                    // the last one in the list.
                    image.checks.push_back(Check{});
                    ++pendingFor(table[1]).checkEntries;
                }
            }
            continue;
        }
        qsizetype eq = findAssignment(line);
        if (eq < 0) {
            setup.warnings << rawLine;
            continue;
        }
        // Under [image_comparisons.output], "trigger" becomes a key of three parts. A num_frames
        // under [fonts.noto_sans] also has three, so it is not taken for the top-level count,
        // which has one.
        QStringList key = table + splitKey(line.left(eq));
        QString value = line.mid(eq + 1).trimmed();
        bool isInt = false;
        int number = value.toInt(&isInt);
        bool isTrue = value == u"true";

        if (key.size() == 2 && key[0] == u"approximations") {
            if (key[1] == u"epsilon") {
                bool ok = false;
                double eps = value.toDouble(&ok);
                if (ok)
                    setup.approximations.epsilon = eps;
            } else if (key[1] == u"bare_numbers") {
                setup.approximations.bareNumbers = isTrue;
            } else if (key[1] == u"number_patterns") {
                setup.approximations.numberPatterns = readStringArray(value);
            }
            continue;
        }
        if (key.size() == 2 && key[0] == u"player_options" && key[1] == u"viewport_dimensions") {
            // { width = W, height = H, scale_factor = S }: the screen is W/S by H/S pixels.
            auto field = [&value](const char* name) {
                // The word boundary keeps a name from matching the tail of a longer one.
                QRegularExpression re(QStringLiteral("\\b%1\\s*=\\s*([0-9.]+)").arg(QLatin1String(name)));
                QRegularExpressionMatch m = re.match(value);
                return m.hasMatch() ? m.captured(1).toDouble() : 0.0;
            };
            // A missing or zero factor counts as 1, which also keeps the divisions below from
            // dividing by zero. Width 1100 with factor 2.0 gives 550; a missing width gives 0.
            const double scale = field("scale_factor") > 0 ? field("scale_factor") : 1.0;
            setup.screenWidth = int(std::lround(field("width") / scale));
            setup.screenHeight = int(std::lround(field("height") / scale));
            setup.viewportScale = scale;
            continue;
        }
        if (key.size() == 1) {
            if ((key[0] == u"num_frames" || key[0] == u"num_ticks") && isInt) {
                // Zero or negative counts become 1, so there is a first frame to run.
                setup.numFrames = std::max(1, number);
                setup.ticks = key[0] == u"num_ticks";
            } else if (key[0] == u"known_failure") {
                // Once set, the mark stays: a later false does not clear it.
                setup.knownFailure = setup.knownFailure || isTrue;
            } else if (key[0] == u"log_fetch") {
                setup.logFetch = isTrue;
            }
            continue;
        }
        if (key[0] != u"image_comparisons" || key.size() < 3)
            continue;
        setup.namesImages = true;
        ImageComparison& image = imageNamed(setup, key[1]);
        const QString& field = key.back();
        if (key.size() == 4 && key[2] == u"checks") {
            if (image.checks.empty())
                image.checks.push_back(Check{});
            Check& check = image.checks.back();
            if (field == u"tolerance" && isInt)
                check.tolerance = number;
            if (field == u"max_outliers" && isInt)
                check.maxOutliers = number;
            continue;
        }
        if (key.size() != 3)
            continue;
        if (field == u"trigger" && isInt) {
            image.trigger = number;
        } else if (field == u"known_failure") {
            image.knownFailure = image.knownFailure || isTrue;
        } else if ((field == u"tolerance" || field == u"max_outliers") && isInt) {
            PendingImage& p = pendingFor(key[1]);
            // The first of the two keys creates the check and the other limit stays 0:
            // max_outliers = 5 alone gives tolerance 0 and 5 outliers.
            if (!p.ownCheck)
                p.ownCheck = Check{};
            (field == u"tolerance" ? p.ownCheck->tolerance : p.ownCheck->maxOutliers) = number;
        }
    }

    // The default picture is added without setting namesImages, so a caller can still tell it from
    // one the file asked for.
    if (setup.images.empty())
        setup.images.push_back(ImageComparison{QStringLiteral("output"), std::nullopt, {}, false});
    for (ImageComparison& image : setup.images) {
        PendingImage& p = pendingFor(image.name);
        // Without checks headers the picture gets exactly one check, from its own values or all
        // zeros, so the list is not empty afterwards.
        if (p.checkEntries == 0) {
            image.checks.clear();
            image.checks.push_back(p.ownCheck.value_or(Check{}));
        }
        setup.knownFailure = setup.knownFailure || image.knownFailure;
    }
    return setup;
}

} // namespace conformance
