#pragma once

#include <QLocale>
#include <QString>

// Message texts: every "%1%" becomes value1; "%2%" and "%3%" are replaced only by non-empty
// values (an empty value leaves its placeholder visible). Steps run in that order.
QString FillPlaceholders(const QString& text, const QString& value1, const QString& value2 = QString(),
                         const QString& value3 = QString());

// Human-readable size: "1023 Bytes", "9.99 KB", "1,234 MB" (number, separator, unit). Numbers are
// truncated, never rounded up, and written in the locale's number format with group separators.
QString FormatFileSize(const QString& separator, qint64 size);
QString FormatFileSize(const QString& separator, qint64 size, const QLocale& locale);

// 1-based position of the last `ch` in `text`, 0 when there is none.
int LastCharPos(const QString& text, QChar ch);
