#pragma once
// Value types of the SWF format shared by every part of the engine.

#include <QColor>
#include <QRectF>
#include <QTransform>

#include <cstdint>

namespace swf {

// 1/20 of a pixel, the unit of every coordinate in the format.
constexpr double kTwipsPerPixel = 20.0;

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
    friend bool operator==(const Rgba&, const Rgba&) = default;
    QColor toQColor() const { return QColor(r, g, b, a); }
};

// Rectangle in twips as stored (xMin, xMax, yMin, yMax).
struct TwipsRect {
    int32_t xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    friend bool operator==(const TwipsRect&, const TwipsRect&) = default;
    bool isEmpty() const { return xMax <= xMin || yMax <= yMin; }
    QRectF toQRectF() const { return QRectF(xMin, yMin, double(xMax) - xMin, double(yMax) - yMin); }
};

// The format's 2x3 matrix: x' = a*x + c*y + tx, y' = b*x + d*y + ty (tx, ty in twips).
struct Matrix {
    double a = 1, b = 0, c = 0, d = 1;
    double tx = 0, ty = 0;
    friend bool operator==(const Matrix&, const Matrix&) = default;
    QTransform toQTransform() const { return QTransform(a, b, c, d, tx, ty); }
    // Applies `inner` first, then this.
    Matrix operator*(const Matrix& inner) const
    {
        return Matrix{a * inner.a + c * inner.b, b * inner.a + d * inner.b,        a * inner.c + c * inner.d,
                      b * inner.c + d * inner.d, a * inner.tx + c * inner.ty + tx, b * inner.tx + d * inner.ty + ty};
    }
};

// Colour transform with multipliers in 1/256 units (256 = 1.0) and additive terms in 0..255 steps,
// as CXFORMWITHALPHA stores them. Composition nests outer(inner(colour)).
struct ColorTransform {
    int16_t rMul = 256, gMul = 256, bMul = 256, aMul = 256;
    int16_t rAdd = 0, gAdd = 0, bAdd = 0, aAdd = 0;
    friend bool operator==(const ColorTransform&, const ColorTransform&) = default;
    bool isIdentity() const { return *this == ColorTransform{}; }
    Rgba apply(Rgba c) const
    {
        auto ch = [](int v, int mul, int add) {
            int r = (v * mul) / 256 + add;
            return uint8_t(r < 0 ? 0 : r > 255 ? 255 : r);
        };
        return Rgba{ch(c.r, rMul, rAdd), ch(c.g, gMul, gAdd), ch(c.b, bMul, bAdd), ch(c.a, aMul, aAdd)};
    }
    // Applies `inner` first, then this (clamping to the int16 range the format can hold).
    ColorTransform operator*(const ColorTransform& inner) const
    {
        auto clamp16 = [](long v) { return int16_t(v < -32768 ? -32768 : v > 32767 ? 32767 : v); };
        ColorTransform r;
        r.rMul = clamp16(long(rMul) * inner.rMul / 256);
        r.gMul = clamp16(long(gMul) * inner.gMul / 256);
        r.bMul = clamp16(long(bMul) * inner.bMul / 256);
        r.aMul = clamp16(long(aMul) * inner.aMul / 256);
        r.rAdd = clamp16(long(inner.rAdd) * rMul / 256 + rAdd);
        r.gAdd = clamp16(long(inner.gAdd) * gMul / 256 + gAdd);
        r.bAdd = clamp16(long(inner.bAdd) * bMul / 256 + bAdd);
        r.aAdd = clamp16(long(inner.aAdd) * aMul / 256 + aAdd);
        return r;
    }
};

} // namespace swf
