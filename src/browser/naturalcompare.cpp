#include "browser/naturalcompare.h"

namespace {

using Byte = unsigned char;

bool isDigit(Byte c) { return c >= '0' && c <= '9'; }

// The underscore orders just after the end of a text and before every other byte.
Byte effective(Byte c) { return c == '_' ? Byte(0x01) : c; }

// Compares two digit runs whose leading zeros are already skipped: the longer run is larger;
// equal lengths are decided by the first differing digit; equal runs give 0.
int compareDigitRuns(const Byte* a, const Byte* b)
{
    int bias = 0;
    for (;; ++a, ++b) {
        const bool da = isDigit(*a);
        const bool db = isDigit(*b);
        if (!da && !db)
            return bias;
        if (!da)
            return -1;
        if (!db)
            return +1;
        if (bias == 0) {
            if (*a < *b)
                bias = -1;
            else if (*a > *b)
                bias = +1;
        }
    }
}

} // namespace

int NaturalCompare(const QByteArray& a, const QByteArray& b)
{
    // QByteArray data is always NUL-terminated.
    const Byte* pa = reinterpret_cast<const Byte*>(a.constData());
    const Byte* pb = reinterpret_cast<const Byte*>(b.constData());
    for (;;) {
        if (isDigit(*pa) && isDigit(*pb)) {
            while (*pa == '0')
                ++pa;
            while (*pb == '0')
                ++pb;
            if (const int result = compareDigitRuns(pa, pb))
                return result;
        }
        const Byte ca = effective(*pa);
        const Byte cb = effective(*pb);
        if (ca == 0 && cb == 0)
            return 0;
        if (ca < cb)
            return -1;
        if (ca > cb)
            return +1;
        ++pa;
        ++pb;
    }
}

int NaturalCompare(const QString& a, const QString& b) { return NaturalCompare(a.toUtf8(), b.toUtf8()); }
