#pragma once

#include <QDateTime>

// Date-time values as stored in the settings and the thumbnail database: days since
// 1899-12-30 00:00 local time as a double, the fraction being the time of day. Before that
// day the whole part is negative while the fraction still counts forward (-1.25 is
// 1899-12-29 06:00).

double DateTimeToDays(const QDateTime& dateTime); // 0 for an invalid date-time
QDateTime DaysToDateTime(double days);            // local time; invalid for values out of range

// A list item's date as the report and the status line show it ("yyyy-MM-dd hh:mm:ss"); empty for
// days <= 0.
QString FormatItemDate(double days);
