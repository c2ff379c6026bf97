// Conversions between numbers and strings as the player prints and reads them.

#include "swf/avm1/value.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace swf::avm1 {

// Converts between numbers and text by the player's rules, without calling any script. Printing
// works from fifteen rounded digits and a decimal exponent, or from a 32-bit integer for radixes
// other than ten. Reading has a strict form, where from SWF 5 the whole string must be a number,
// and lenient forms that stop at the first character that doesn't fit. Text without a usable
// number gives NaN, or 0 under the SWF 4 rules. The functions share no state, so they can be
// called in any order.
QString numberToString(double d)
{
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // Negative zero compares equal to 0 as well, so it prints without a sign.
    if (d == 0)
        return QStringLiteral("0");
    // 15 significant digits, then decide between positional and exponent form.
    char buf[64];
    // Rounding happens before the exponent is read, so a carry is already part of it: 0.1 + 0.2
    // becomes 3.00000000000000e-01 and prints as 0.3.
    std::snprintf(buf, sizeof buf, "%.14e", d);
    // buf: [-]d.dddddddddddddde[+-]XX
    const char* p = buf;
    bool neg = false;
    if (*p == '-') {
        neg = true;
        ++p;
    }
    std::string digits;
    digits += *p++;
    if (*p == '.')
        ++p;
    while (*p >= '0' && *p <= '9')
        digits += *p++;
    int exp = 0;
    if (*p == 'e')
        exp = std::atoi(p + 1);
    // 1234.5 leaves the digits 12345 with exponent 3. One digit is kept at least, as the exponent
    // form reads digits[0].
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out;
    if (neg)
        out += '-';
    // 1e15 prints as 1e+15 and 0.0000015 as 1.5e-6. The exponent can't be 0 in this branch, so one
    // test picks its sign.
    if (exp >= 15 || exp < -5) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1, std::string::npos);
        }
        out += 'e';
        out += exp > 0 ? '+' : '-';
        out += std::to_string(std::abs(exp));
    } else if (exp < 0) {
        // 0.00012 has exponent -4, so three zeros go between the point and the digits 12.
        out += "0.";
        out.append(size_t(-exp - 1), '0');
        out += digits;
    } else {
        // Exponent 3 means four integer digits: 12345 splits into 1234.5, while 5000, reduced to
        // the digit 5, gets its three zeros back.
        const size_t intLen = size_t(exp) + 1;
        if (digits.size() <= intLen) {
            out += digits;
            out.append(intLen - digits.size(), '0');
        } else {
            out.append(digits, 0, intLen);
            out += '.';
            out.append(digits, intLen, std::string::npos);
        }
    }
    return QString::fromLatin1(out.c_str());
}

QString numberToRadixString(double d, int radix)
{
    // A radix out of range is no error; the number prints in decimal, fraction included.
    if (radix == 10 || radix < 2 || radix > 36)
        return numberToString(d);
    // NaN and the infinities must be caught before the integer conversion, which turns them into
    // 0.
    if (std::isnan(d))
        return QStringLiteral("NaN");
    if (std::isinf(d))
        return d > 0 ? QStringLiteral("Infinity") : QStringLiteral("-Infinity");
    // The player converts through a 32-bit integer for other radixes.
    int32_t i = toInt32Number(d);
    bool neg = i < 0;
    // Negating as unsigned also works for -2147483648, whose magnitude doesn't fit in int32_t.
    uint32_t u = neg ? uint32_t(0) - uint32_t(i) : uint32_t(i);
    QString s;
    // Digits come out lowest first, hence the prepend. Testing after the body lets 0 still print
    // one digit.
    do {
        int digit = int(u % uint32_t(radix));
        s.prepend(QChar(digit < 10 ? '0' + digit : 'a' + digit - 10));
        u /= uint32_t(radix);
    } while (u);
    if (neg)
        s.prepend('-');
    return s;
}

static bool isSpace(QChar c)
{
    ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f' || u == '\v';
}

static int digitValue(QChar c)
{
    ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'z')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'Z')
        return u - 'A' + 10;
    // Larger than the highest radix, 36, so callers reject the character with the same comparison
    // that rejects a digit too big for the radix.
    return 99;
}

// Reads a decimal number (sign, digits, point, exponent) from `s` at `i`; returns the number of
// characters used (0 when none form a number).
static int scanDecimal(const QString& s, int i, double* out, bool allowTrailingDot = true)
{
    int start = i;
    std::string buf;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        buf += char(s[i++].unicode());
    int digits = 0;
    // isDigit also accepts digits of other scripts; the limit of 128 keeps them out, as each
    // character is narrowed to char.
    while (i < s.size() && s[i].isDigit() && s[i].unicode() < 128) {
        buf += char(s[i++].unicode());
        ++digits;
    }
    if (i < s.size() && s[i] == '.') {
        int save = i;
        std::string frac = ".";
        ++i;
        int fd = 0;
        while (i < s.size() && s[i].unicode() >= '0' && s[i].unicode() <= '9') {
            frac += char(s[i++].unicode());
            ++fd;
        }
        if (fd == 0 && !allowTrailingDot && digits == 0)
            i = save;
        else {
            buf += frac;
            digits += fd;
        }
    }
    if (digits == 0)
        return 0;
    // The exponent counts only when a digit follows; otherwise i stays before the e. "5e+" thus
    // uses one character, which gives 5 in SWF 4 and NaN later.
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        int j = i + 1;
        std::string e = "e";
        if (j < s.size() && (s[j] == '+' || s[j] == '-'))
            e += char(s[j++].unicode());
        int ed = 0;
        while (j < s.size() && s[j].unicode() >= '0' && s[j].unicode() <= '9') {
            e += char(s[j++].unicode());
            ++ed;
        }
        if (ed > 0) {
            buf += e;
            i = j;
        }
    }
    *out = std::strtod(buf.c_str(), nullptr);
    return i - start;
}

double stringToNumber(const QString& s, int swfVersion)
{
    if (swfVersion < 5) {
        // SWF 4 reads a leading number and ignores the rest; no number at all gives 0.
        double d = 0;
        int i = 0;
        while (i < s.size() && isSpace(s[i]))
            ++i;
        if (scanDecimal(s, i, &d) == 0)
            return 0;
        return d;
    }
    int i = 0;
    const int n = s.size();
    while (i < n && isSpace(s[i]))
        ++i;
    if (i == n)
        return std::numeric_limits<double>::quiet_NaN();
    // Hexadecimal with an optional sign: 0x1F, -0x10.
    {
        int j = i;
        bool neg = false;
        if (j < n && (s[j] == '-' || s[j] == '+')) {
            neg = s[j] == '-';
            ++j;
        }
        if (j + 1 < n && s[j] == '0' && (s[j + 1] == 'x' || s[j + 1] == 'X')) {
            j += 2;
            // The player also takes a sign after the prefix: "0x-10" is -16.
            if (j < n && (s[j] == '-' || s[j] == '+')) {
                if (s[j] == '-')
                    neg = !neg;
                ++j;
            }
            double v = 0;
            int k = j;
            while (k < n && digitValue(s[k]) < 16)
                v = v * 16 + digitValue(s[k++]);
            // At least one hex digit is needed and nothing may follow the digits: "0x" and "0x1G"
            // are both NaN.
            if (k == j || k != n)
                return std::numeric_limits<double>::quiet_NaN();
            // The player keeps hex in 32 bits.
            v = double(int32_t(uint32_t(std::fmod(v, 4294967296.0))));
            // The sign is applied after the wrap to 32 bits: 0xFFFFFFFF has become -1 here, so
            // "-0xFFFFFFFF" gives 1.
            return neg ? -v : v;
        }
    }
    double d = 0;
    int used = scanDecimal(s, i, &d);
    if (used == 0) {
        if (s.mid(i).startsWith(QLatin1String("Infinity")) || s.mid(i).startsWith(QLatin1String("+Infinity")))
            return std::numeric_limits<double>::quiet_NaN();
        return std::numeric_limits<double>::quiet_NaN();
    }
    // The number must reach the end of the string; even a trailing space gives NaN.
    int j = i + used;
    if (j != n)
        return std::numeric_limits<double>::quiet_NaN();
    return d;
}

double parseIntString(const QString& s, const Value* radixArg, double radixNumber)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    int radix = 0;
    // Without radixArg the radix stays 0, meaning undecided, until the prefix has been looked at.
    if (radixArg) {
        if (std::isnan(radixNumber))
            return nan;
        radix = int(radixNumber);
        if (radix < 2 || radix > 36)
            return nan;
    }
    const int n = s.size();
    int i = 0;
    bool neg = false;
    auto isHexPrefix = [&](int at) { return at + 1 < n && s[at] == '0' && (s[at + 1] == 'x' || s[at + 1] == 'X'); };
    // "0x12" gives 18 without a radix and 12 with radix 10.
    if (isHexPrefix(0)) {
        // "0x" right at the start: dropped whatever the radix; spaces and a sign may follow.
        i = 2;
        if (radix == 0)
            radix = 16;
        while (i < n && isSpace(s[i]))
            ++i;
        if (i < n && (s[i] == '-' || s[i] == '+')) {
            neg = s[i] == '-';
            ++i;
        }
    } else {
        while (i < n && isSpace(s[i]))
            ++i;
        const int signAt = i;
        if (i < n && (s[i] == '-' || s[i] == '+')) {
            neg = s[i] == '-';
            ++i;
        }
        const bool hadSign = i > signAt;
        // The digit value of x is 33, so just radixes 34 to 36 get through: "-0x10" in radix 36
        // gives 42804, without the sign.
        if (isHexPrefix(i) && hadSign && signAt == 0) {
            // The player's odd case: a signed "0x.." at the start is read unsigned, x as a digit.
            if (radix == 0 || digitValue(s[i + 1]) >= radix)
                return nan;
            neg = false;
        } else if (radix == 0) {
            // A leading zero means octal when every following character is an octal digit
            // (only without leading spaces).
            radix = 10;
            // "010" gives 8, "019" stays 19, and " 010" with its leading space gives 10.
            if (signAt == 0 && i < n && s[i] == '0' && i + 1 < n) {
                bool allOctal = true;
                for (int k = i + 1; k < n; ++k)
                    if (s[k].unicode() < '0' || s[k].unicode() > '7') {
                        allOctal = false;
                        break;
                    }
                if (allOctal)
                    radix = 8;
            }
        }
    }
    double v = 0;
    const int start = i;
    // Stops at the first character that is no digit of the radix, so "12px" gives 12. If none was
    // read, as after a bare "0x", the result is NaN.
    while (i < n) {
        int d = digitValue(s[i]);
        if (d >= radix)
            break;
        v = v * radix + d;
        ++i;
    }
    if (i == start)
        return nan;
    return neg ? -v : v;
}

// The player's own reading: fraction digits are summed with a shrinking scale (so results can
// differ from correctly rounded ones in the last bit), later points are skipped, and an exponent
// is only read when a single point was seen.
double parseFloatString(const QString& s)
{
    const int n = s.size();
    int i = 0;
    while (i < n && isSpace(s[i]))
        ++i;
    bool neg = false;
    if (i < n && (s[i] == '-' || s[i] == '+')) {
        neg = s[i] == '-';
        ++i;
    }
    double intPart = 0, frac = 0, scale = 0.1;
    int digits = 0, points = 0;
    for (; i < n; ++i) {
        ushort c = s[i].unicode();
        if (c >= '0' && c <= '9') {
            // After the first point each digit goes to the fraction, later points or not: "1.2.3"
            // reads as about 1.23.
            if (points == 0)
                intPart = intPart * 10 + (c - '0');
            else {
                frac += (c - '0') * scale;
                scale /= 10;
            }
            ++digits;
        } else if (c == '.') {
            ++points;
        } else {
            break;
        }
    }
    if (digits == 0)
        return std::numeric_limits<double>::quiet_NaN();
    double v = intPart + frac;
    // "5e" stays 5 because no digit follows the e, and "1.2.3e2" ignores its exponent because of
    // the second point.
    if (points <= 1 && i < n && (s[i] == 'e' || s[i] == 'E')) {
        int j = i + 1;
        bool eneg = false;
        if (j < n && (s[j] == '-' || s[j] == '+')) {
            eneg = s[j] == '-';
            ++j;
        }
        uint32_t e = 0;
        bool any = false;
        while (j < n && s[j].unicode() >= '0' && s[j].unicode() <= '9') {
            e = e * 10 + (s[j].unicode() - '0');
            any = true;
            ++j;
        }
        if (any) {
            int32_t ee = int32_t(e);
            if (eneg)
                ee = -ee;
            v = v * std::pow(10.0, double(ee));
        }
    }
    return neg ? -v : v;
}

// NaN becomes 0 but infinities pass through, so a caller that casts the result has to handle them
// first.
double toIntegerNumber(double d)
{
    if (std::isnan(d))
        return 0;
    if (std::isinf(d))
        return d;
    return std::trunc(d);
}

int32_t toInt32Number(double d)
{
    if (!std::isfinite(d))
        return 0;
    double t = std::trunc(d);
    if (t >= -2147483648.0 && t <= 2147483647.0)
        return int32_t(t);
    // Wraps modulo 2^32. 4294967295 ends as -1; fmod keeps the sign, so -2147483649 needs the
    // addition below and ends as 2147483647.
    double m = std::fmod(t, 4294967296.0);
    if (m < 0)
        m += 4294967296.0;
    return int32_t(uint32_t(m));
}

// Keeps the 32 bits and reads them as unsigned: -1 gives 4294967295.
uint32_t toUint32Number(double d) { return uint32_t(toInt32Number(d)); }

} // namespace swf::avm1
