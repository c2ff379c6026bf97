/*
 * Fills numbered placeholders in messages, formats byte counts for display and finds the last
 * occurrence of a character.
 */
#include "fileops/texthelpers.h"

#include <cmath>

QString FillPlaceholders(const QString& text, const QString& value1, const QString& value2, const QString& value3)
{
    QString result = text;
    result.replace(QStringLiteral("%1%"), value1, Qt::CaseSensitive);
    if (!value2.isEmpty())
        result.replace(QStringLiteral("%2%"), value2, Qt::CaseSensitive);
    if (!value3.isEmpty())
        result.replace(QStringLiteral("%3%"), value3, Qt::CaseSensitive);
    return result;
}

QString FormatFileSize(const QString& separator, qint64 size) { return FormatFileSize(separator, size, QLocale()); }

QString FormatFileSize(const QString& separator, qint64 size, const QLocale& locale)
{
    QLocale format = locale;
    // Clearing the omit flag forces group separators even if the passed locale had them switched
    // off.
    format.setNumberOptions(format.numberOptions() & ~QLocale::OmitGroupSeparator);

    if (size < 1024)
        return QString::number(size) + separator + QStringLiteral("Bytes");

    const double k = double(size) / 1024.0;
    const double m = double(size) / 1048576.0;
    // Truncates to `decimals` places: the shown number never exceeds the real one.
    auto shown = [&format](double value, int decimals) {
        // Flooring before formatting matters because 'f' rounds: 10239 bytes are 9.999 KB, scaled
        // to 999.9, floored to 999 and shown as 9.99, not 10.00.
        const double scale = std::pow(10.0, decimals);
        return format.toString(std::floor(value * scale) / scale, 'f', decimals);
    };

    // Decimals shrink as the number grows, keeping three digits up to 999: 10240 gives "10.0 KB"
    // and 102400 gives "100 KB" in an English locale.
    if (size < 10240)
        return shown(k, 2) + separator + QStringLiteral("KB");
    if (size < 102400)
        return shown(k, 1) + separator + QStringLiteral("KB");
    if (size < 1048576)
        return shown(k, 0) + separator + QStringLiteral("KB");
    if (size < 10485760)
        return shown(m, 2) + separator + QStringLiteral("MB");
    if (size < 104857600)
        return shown(m, 1) + separator + QStringLiteral("MB");
    return shown(m, 0) + separator + QStringLiteral("MB");
}

// lastIndexOf returns -1 for no match, which the added 1 turns into 0.
int LastCharPos(const QString& text, QChar ch) { return int(text.lastIndexOf(ch)) + 1; }
