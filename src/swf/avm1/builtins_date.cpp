// Date: milliseconds since 1970 in a wrapper object, read and written in local time or UTC.

#include "swf/avm1/internal.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>
#include <ctime>

namespace swf::avm1 {

namespace {

// A date is one number of milliseconds held in a PrimitiveObject tagged ObjectClass::Date, with
// NaN standing for an invalid date. Getters split the number through fields() and pick one part;
// the field setters split it, replace some parts, and join them again with compose() and
// timeClip() before storing. Local and UTC variants share the same split and join and differ by
// the localOffset() shift around them. Prototype methods go through dateOf() first and give
// undefined when `this` is not a Date. installDateBuiltins() has to run before dateCtor(), because
// it creates the vm.dateProto given to new dates.
constexpr double kMsPerDay = 86400000.0;

// Month counts from 0, day from 1 and weekday from 0 for Sunday. The members are doubles so that
// out-of-range, fractional or NaN input can be held until the parts are joined. toUtcMs() does not
// read weekday.
struct Fields {
    double year, month, day, hours, minutes, seconds, ms, weekday;
};

double daysFromCivil(double y, double m, double d)
{
    // Months outside 0..11 roll into years.
    y += std::floor(m / 12);
    // With m = 14 the floor above has already added 1 to the year, and the remainder left here is
    // 2.
    m = std::fmod(m, 12);
    // fmod keeps the sign of its first operand. For m = -1 the year has gone down by 1 and the
    // remainder is -1, which becomes 11, December of the year before.
    if (m < 0)
        m += 12;
    // January and February are counted with the preceding year, so that a leap day falls at the
    // end of a counted year.
    const int64_t yy = int64_t(y) - (m < 2 ? 1 : 0);
    // Integer division truncates toward zero, so negative years are lowered by 399 first. For yy =
    // -1 this gives era -1 and yoe 399; plain division would give era 0 and a negative yoe.
    const int64_t era = (yy >= 0 ? yy : yy - 399) / 400;
    const int64_t yoe = yy - era * 400;
    const int64_t mp = (int64_t(m) + 9) % 12;
    const int64_t doy = (153 * mp + 2) / 5;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // The day is added as a double after the integer work, so day 0 or day 40 just moves the
    // result by whole days.
    return double(era * 146097 + doe - 719468) + (d - 1);
}

// Works in 400-year eras of 146097 days, counted from a 1 March. For t = 0: z = 719468, era = 4,
// doe = 135080, yoe = 369, doy = 306, mp = 10, which gives d = 1, m = 1 and year 369 + 1600 + 1 =
// 1970.
Fields fromUtcMs(double t)
{
    Fields f{};
    // Floor rather than truncation keeps msInDay at zero or above for times before 1970: t = -1
    // gives day -1 and 86399999 ms, the last millisecond of 31 December 1969.
    double days = std::floor(t / kMsPerDay);
    double msInDay = t - days * kMsPerDay;
    int64_t z = int64_t(days) + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Months run from March here, and 153 is the length of five of them in a row (31 + 30 + 31 +
    // 30 + 31).
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t d = doy - (153 * mp + 2) / 5 + 1;
    const int64_t m = mp < 10 ? mp + 3 : mp - 9;
    f.year = double(yoe + era * 400 + (m <= 2 ? 1 : 0));
    f.month = double(m - 1);
    f.day = double(d);
    f.hours = std::floor(msInDay / 3600000);
    f.minutes = std::floor(std::fmod(msInDay, 3600000) / 60000);
    f.seconds = std::floor(std::fmod(msInDay, 60000) / 1000);
    f.ms = std::fmod(msInDay, 1000);
    // Day 0 was a Thursday, hence the 4. The second fmod brings negative days into 0..6: day -5
    // gives -1, then 6, a Saturday.
    f.weekday = std::fmod(std::fmod(days + 4, 7) + 7, 7);
    return f;
}

// The time parts are plain multiples, so they need not be in range: 25 hours adds 90000000 ms, one
// day and one hour, and negative values move backwards.
double toUtcMs(const Fields& f)
{
    return daysFromCivil(f.year, f.month, f.day) * kMsPerDay + f.hours * 3600000 + f.minutes * 60000 + f.seconds * 1000
           + f.ms;
}

// Offset of local time from UTC at UTC time `t`, in milliseconds.
double localOffset(double t)
{
    // NaN and infinity must not reach the int64_t conversion below, which is undefined for them.
    if (!std::isfinite(t))
        return 0;
    const QDateTime dt = QDateTime::fromMSecsSinceEpoch(int64_t(t), QTimeZone::systemTimeZone());
    return double(dt.offsetFromUtc()) * 1000.0;
}

// For local time the instant is shifted by its offset and then split as if it were UTC.
Fields fields(double t, bool utc) { return fromUtcMs(utc ? t : t + localOffset(t)); }

double compose(const Fields& f, bool utc)
{
    double local = toUtcMs(f);
    if (utc)
        return local;
    // The offset depends on the UTC instant, which is not known yet, so it is looked up twice:
    // once with the local time taken as UTC, then at the instant that gives. Suppose the offset
    // goes from +1 to +2 hours at 01:00 UTC. Local 01:30 first finds +2, which leads to 23:30 UTC,
    // where the offset is +1, so the result is 00:30 UTC. One lookup would give 23:30.
    return local - localOffset(local - localOffset(local));
}

double timeClip(double t)
{
    // The limit is 100 million days on either side of 1970; beyond it the date becomes invalid. It
    // also keeps stored times well inside the int64_t range used by localOffset().
    if (!std::isfinite(t) || std::fabs(t) > 8.64e15)
        return std::nan("");
    return std::trunc(t);
}

// The class tag is what justifies the static_cast: dateCtor() creates its Date objects as
// PrimitiveObject. Callers must test for null.
PrimitiveObject* dateOf(CallArgs& c)
{
    Object* o = c.thisValue.object();
    if (!o || o->objectClass() != ObjectClass::Date)
        return nullptr;
    return static_cast<PrimitiveObject*>(o);
}

double nowMs() { return double(QDateTime::currentMSecsSinceEpoch()); }

Value dateCtor(Vm& vm, CallArgs& c)
{
    double t;
    if (c.count() == 0) {
        t = nowMs();
    } else if (c.count() == 1) {
        t = timeClip(vm.toNumber(c.arg(0)));
    } else {
        Fields f{};
        // Years 0 to 99 mean 1900 to 1999, so 99 becomes 1999 while 100 stays as it is.
        f.year = vm.toNumber(c.arg(0));
        if (f.year >= 0 && f.year < 100)
            f.year += 1900;
        f.month = vm.toNumber(c.arg(1));
        // The day defaults to 1 because days count from 1, unlike the other parts. A default
        // applies when the argument was not passed; a passed undefined goes through toNumber.
        f.day = c.count() > 2 ? vm.toNumber(c.arg(2)) : 1;
        f.hours = c.count() > 3 ? vm.toNumber(c.arg(3)) : 0;
        f.minutes = c.count() > 4 ? vm.toNumber(c.arg(4)) : 0;
        f.seconds = c.count() > 5 ? vm.toNumber(c.arg(5)) : 0;
        f.ms = c.count() > 6 ? vm.toNumber(c.arg(6)) : 0;
        t = timeClip(compose(f, false));
    }
    // For a plain call the arguments have been converted above, but the time worked out from them
    // is not used.
    if (!c.isConstruct) {
        // Date() as a function gives the current time as text.
        Object* d = vm.heap().make<PrimitiveObject>(vm.dateProto, ObjectClass::Date, Value(nowMs()));
        return Value(vm.str(vm.toString(Value(d))));
    }
    return Value(vm.heap().make<PrimitiveObject>(vm.dateProto, ObjectClass::Date, Value(t)));
}

// Takes the same arguments as the constructor's long form but applies no local offset, and returns
// the number itself instead of a Date.
Value dateUTC(Vm& vm, CallArgs& c)
{
    Fields f{};
    f.year = vm.toNumber(c.arg(0));
    if (f.year >= 0 && f.year < 100)
        f.year += 1900;
    f.month = vm.toNumber(c.arg(1));
    f.day = c.count() > 2 ? vm.toNumber(c.arg(2)) : 1;
    f.hours = c.count() > 3 ? vm.toNumber(c.arg(3)) : 0;
    f.minutes = c.count() > 4 ? vm.toNumber(c.arg(4)) : 0;
    f.seconds = c.count() > 5 ? vm.toNumber(c.arg(5)) : 0;
    f.ms = c.count() > 6 ? vm.toNumber(c.arg(6)) : 0;
    return Value(timeClip(toUtcMs(f)));
}

// Date is the day of the month and Day the weekday. Year counts from 1900 when read, so 2024 reads
// as 124.
enum class Field { Year, FullYear, Month, Date, Day, Hours, Minutes, Seconds, Ms };

template <Field F, bool Utc>
Value dateGet(Vm&, CallArgs& c)
{
    PrimitiveObject* d = dateOf(c);
    if (!d)
        return Value();
    double t = d->value.num;
    // Returning here keeps NaN out of the integer conversions in fromUtcMs().
    if (std::isnan(t))
        return Value(t);
    Fields f = fields(t, Utc);
    switch (F) {
    case Field::Year:
        return Value(f.year - 1900);
    case Field::FullYear:
        return Value(f.year);
    case Field::Month:
        return Value(f.month);
    case Field::Date:
        return Value(f.day);
    case Field::Day:
        return Value(f.weekday);
    case Field::Hours:
        return Value(f.hours);
    case Field::Minutes:
        return Value(f.minutes);
    case Field::Seconds:
        return Value(f.seconds);
    case Field::Ms:
        return Value(f.ms);
    }
    return Value();
}

// setX(a, b, c, d): the field and the ones after it that the method takes.
template <Field F, bool Utc>
Value dateSet(Vm& vm, CallArgs& c)
{
    PrimitiveObject* d = dateOf(c);
    if (!d)
        return Value();
    double t = d->value.num;
    // An invalid date is treated as time 0, so a setter with finite arguments can make it valid
    // again.
    Fields f = fields(std::isnan(t) ? 0 : t, Utc);
    // The main argument defaults to NaN, so calling a setter with none invalidates the date, while
    // later ones default to the current part.
    auto arg = [&](size_t i, double dflt) { return c.count() > i ? vm.toNumber(c.arg(i)) : dflt; };
    switch (F) {
    case Field::Year: {
        double y = arg(0, std::nan(""));
        f.year = (y >= 0 && y < 100) ? y + 1900 : y;
        f.month = arg(1, f.month);
        f.day = arg(2, f.day);
        break;
    }
    case Field::FullYear:
        f.year = arg(0, std::nan(""));
        f.month = arg(1, f.month);
        f.day = arg(2, f.day);
        break;
    case Field::Month:
        f.month = arg(0, std::nan(""));
        f.day = arg(1, f.day);
        break;
    case Field::Date:
        f.day = arg(0, std::nan(""));
        break;
    case Field::Hours:
        f.hours = arg(0, std::nan(""));
        f.minutes = arg(1, f.minutes);
        f.seconds = arg(2, f.seconds);
        f.ms = arg(3, f.ms);
        break;
    case Field::Minutes:
        f.minutes = arg(0, std::nan(""));
        f.seconds = arg(1, f.seconds);
        f.ms = arg(2, f.ms);
        break;
    case Field::Seconds:
        f.seconds = arg(0, std::nan(""));
        f.ms = arg(1, f.ms);
        break;
    case Field::Ms:
        f.ms = arg(0, std::nan(""));
        break;
    // The weekday follows from the date and cannot be set; no setter is installed for it.
    case Field::Day:
        break;
    }
    // The test comes before compose() because daysFromCivil() converts year and month to integers,
    // which NaN and infinity do not survive.
    bool finite = std::isfinite(f.year) && std::isfinite(f.month) && std::isfinite(f.day) && std::isfinite(f.hours)
                  && std::isfinite(f.minutes) && std::isfinite(f.seconds) && std::isfinite(f.ms);
    d->value = Value(finite ? timeClip(compose(f, Utc)) : std::nan(""));
    return d->value;
}

Value dateGetTime(Vm&, CallArgs& c)
{
    PrimitiveObject* d = dateOf(c);
    return d ? d->value : Value();
}

Value dateSetTime(Vm& vm, CallArgs& c)
{
    PrimitiveObject* d = dateOf(c);
    if (!d)
        return Value();
    d->value = Value(timeClip(vm.toNumber(c.arg(0))));
    return d->value;
}

Value dateGetTimezoneOffset(Vm&, CallArgs& c)
{
    PrimitiveObject* d = dateOf(c);
    if (!d)
        return Value();
    // The sign is turned round: two hours ahead of UTC gives -120.
    return Value(-localOffset(d->value.num) / 60000.0);
}

Value dateToString(Vm& vm, CallArgs& c)
{
    PrimitiveObject* d = dateOf(c);
    if (!d)
        return Value();
    double t = d->value.num;
    if (std::isnan(t))
        return Value(vm.str(QStringLiteral("Invalid Date")));
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    Fields f = fields(t, false);
    // The sign is printed separately, so hours and minutes are taken from the absolute value: -210
    // minutes prints as GMT-0330.
    int off = int(localOffset(t) / 60000);
    char buf[96];
    // The parts come from fromUtcMs(), so weekday and month are valid table indexes. In a UTC
    // zone, time 0 prints as "Thu Jan 1 00:00:00 GMT+0000 1970".
    std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d GMT%c%02d%02d %d", days[int(f.weekday)],
                  months[int(f.month)], int(f.day), int(f.hours), int(f.minutes), int(f.seconds), off < 0 ? '-' : '+',
                  std::abs(off) / 60, std::abs(off) % 60, int(f.year));
    return Value(vm.str(QString::fromLatin1(buf)));
}

} // namespace

void installDateBuiltins(Vm& vm, Object* global)
{
    vm.dateProto = vm.newObject();
    NativeFunction* ctor = vm.newClass(dateCtor, vm.dateProto, true);
    Object* p = vm.dateProto;
    vm.method(ctor, QStringLiteral("UTC"), dateUTC);
    vm.method(p, QStringLiteral("getTime"), dateGetTime);
    vm.method(p, QStringLiteral("valueOf"), dateGetTime);
    vm.method(p, QStringLiteral("setTime"), dateSetTime);
    vm.method(p, QStringLiteral("toString"), dateToString);
    vm.method(p, QStringLiteral("getTimezoneOffset"), dateGetTimezoneOffset);
    vm.method(p, QStringLiteral("getYear"), dateGet<Field::Year, false>);
    vm.method(p, QStringLiteral("getFullYear"), dateGet<Field::FullYear, false>);
    vm.method(p, QStringLiteral("getMonth"), dateGet<Field::Month, false>);
    vm.method(p, QStringLiteral("getDate"), dateGet<Field::Date, false>);
    vm.method(p, QStringLiteral("getDay"), dateGet<Field::Day, false>);
    vm.method(p, QStringLiteral("getHours"), dateGet<Field::Hours, false>);
    vm.method(p, QStringLiteral("getMinutes"), dateGet<Field::Minutes, false>);
    vm.method(p, QStringLiteral("getSeconds"), dateGet<Field::Seconds, false>);
    vm.method(p, QStringLiteral("getMilliseconds"), dateGet<Field::Ms, false>);
    vm.method(p, QStringLiteral("getUTCFullYear"), dateGet<Field::FullYear, true>);
    vm.method(p, QStringLiteral("getUTCYear"), dateGet<Field::Year, true>);
    vm.method(p, QStringLiteral("getUTCMonth"), dateGet<Field::Month, true>);
    vm.method(p, QStringLiteral("getUTCDate"), dateGet<Field::Date, true>);
    vm.method(p, QStringLiteral("getUTCDay"), dateGet<Field::Day, true>);
    vm.method(p, QStringLiteral("getUTCHours"), dateGet<Field::Hours, true>);
    vm.method(p, QStringLiteral("getUTCMinutes"), dateGet<Field::Minutes, true>);
    vm.method(p, QStringLiteral("getUTCSeconds"), dateGet<Field::Seconds, true>);
    vm.method(p, QStringLiteral("getUTCMilliseconds"), dateGet<Field::Ms, true>);
    // The setters take the getters' template arguments. setYear has no UTC form here, though
    // getUTCYear exists.
    vm.method(p, QStringLiteral("setYear"), dateSet<Field::Year, false>);
    vm.method(p, QStringLiteral("setFullYear"), dateSet<Field::FullYear, false>);
    vm.method(p, QStringLiteral("setMonth"), dateSet<Field::Month, false>);
    vm.method(p, QStringLiteral("setDate"), dateSet<Field::Date, false>);
    vm.method(p, QStringLiteral("setHours"), dateSet<Field::Hours, false>);
    vm.method(p, QStringLiteral("setMinutes"), dateSet<Field::Minutes, false>);
    vm.method(p, QStringLiteral("setSeconds"), dateSet<Field::Seconds, false>);
    vm.method(p, QStringLiteral("setMilliseconds"), dateSet<Field::Ms, false>);
    vm.method(p, QStringLiteral("setUTCFullYear"), dateSet<Field::FullYear, true>);
    vm.method(p, QStringLiteral("setUTCMonth"), dateSet<Field::Month, true>);
    vm.method(p, QStringLiteral("setUTCDate"), dateSet<Field::Date, true>);
    vm.method(p, QStringLiteral("setUTCHours"), dateSet<Field::Hours, true>);
    vm.method(p, QStringLiteral("setUTCMinutes"), dateSet<Field::Minutes, true>);
    vm.method(p, QStringLiteral("setUTCSeconds"), dateSet<Field::Seconds, true>);
    vm.method(p, QStringLiteral("setUTCMilliseconds"), dateSet<Field::Ms, true>);
    global->define(QStringLiteral("Date"), Value(static_cast<Object*>(ctor)), prop::DontEnum);
}

} // namespace swf::avm1
