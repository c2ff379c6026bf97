/*
 * Converts between QDateTime and a signed day count whose fraction carries the time of day, and
 * prints such counts as text.
 */
#include "fileops/datetimevalue.h"

#include <cmath>

namespace {

constexpr double kMsPerDay = 86400000.0;

QDate epoch() { return QDate(1899, 12, 30); }

} // namespace

double DateTimeToDays(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return 0;
    const QDateTime local = dateTime.toLocalTime();
    const double days = double(epoch().daysTo(local.date()));
    const double fraction = local.time().msecsSinceStartOfDay() / kMsPerDay;
    // Below zero the fraction is subtracted, so that its size is still the time of day: 1899-12-29
    // 06:00 has days -1 and fraction 0.25, giving -1.25, where adding would give -0.75.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime DaysToDateTime(double days)
{
    if (!std::isfinite(days) || std::fabs(days) > 3.0e6)
        return QDateTime();
    const double whole = std::trunc(days);
    const double fraction = std::fabs(days - whole);
    qint64 ms = qint64(std::llround(fraction * kMsPerDay));
    qint64 dayCount = qint64(whole);
    if (ms >= qint64(kMsPerDay)) { // rounding reached the next midnight
        ms -= qint64(kMsPerDay);
        ++dayCount; // the fraction always counts forward
    }
    return QDateTime(epoch().addDays(dayCount), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

QString FormatItemDate(double days)
{
    if (days <= 0)
        return {};
    return DaysToDateTime(days).toString(u"yyyy-MM-dd hh:mm:ss");
}
