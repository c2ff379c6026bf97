/*
 * Unpacks small geometry and colour records from a shared BitReader, leaving it just past each
 * one. Rectangles, matrices and colour transforms hold variable-width bit fields, so their readers
 * align before and after; the colour readers take whole bytes and do not align. None of them tests
 * for overrun, which is left to the caller.
 */
#include "swf/format/records.h"

namespace swf {

TwipsRect readRect(BitReader& r)
{
    r.align();
    int n = int(r.ubits(5));
    TwipsRect rect;
    rect.xMin = r.sbits(n);
    rect.xMax = r.sbits(n);
    rect.yMin = r.sbits(n);
    rect.yMax = r.sbits(n);
    r.align();
    return rect;
}

Matrix readMatrix(BitReader& r)
{
    r.align();
    Matrix m;
    // With this flag clear a and d keep 1, and with the next one clear b and c keep 0, leaving a
    // pure translation.
    if (r.flag()) {
        int n = int(r.ubits(5));
        m.a = r.fbits(n);
        m.d = r.fbits(n);
    }
    if (r.flag()) {
        int n = int(r.ubits(5));
        m.b = r.fbits(n); // RotateSkew0
        m.c = r.fbits(n); // RotateSkew1
    }
    int n = int(r.ubits(5));
    m.tx = r.sbits(n);
    m.ty = r.sbits(n);
    r.align();
    return m;
}

ColorTransform readColorTransform(BitReader& r, bool withAlpha)
{
    r.align();
    ColorTransform cx;
    // The add flag is stored before the multiply flag, although the multiply terms come first in
    // the data.
    bool hasAdd = r.flag();
    bool hasMul = r.flag();
    int n = int(r.ubits(4));
    if (hasMul) {
        // The 4-bit width allows at most 15 bits per term, so narrowing to int16_t loses nothing.
        cx.rMul = int16_t(r.sbits(n));
        cx.gMul = int16_t(r.sbits(n));
        cx.bMul = int16_t(r.sbits(n));
        if (withAlpha)
            cx.aMul = int16_t(r.sbits(n));
    }
    if (hasAdd) {
        cx.rAdd = int16_t(r.sbits(n));
        cx.gAdd = int16_t(r.sbits(n));
        cx.bAdd = int16_t(r.sbits(n));
        if (withAlpha)
            cx.aAdd = int16_t(r.sbits(n));
    }
    r.align();
    return cx;
}

Rgba readRgb(BitReader& r)
{
    Rgba c;
    c.r = r.u8();
    c.g = r.u8();
    c.b = r.u8();
    c.a = 255;
    return c;
}

Rgba readRgba(BitReader& r)
{
    Rgba c = readRgb(r);
    c.a = r.u8();
    return c;
}

} // namespace swf
