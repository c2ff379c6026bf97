/*
 * Turns movie bytes into a loaded movie, a rendered image or a line of text that a test can
 * compare. Bytes go through load(), and render() plays the result in a fresh player up to a chosen
 * frame and flattens it to pixels. describe() writes a tree of stage objects as one string, nested
 * children included. The helpers keep no state between calls.
 */
#pragma once
// Helpers shared by the engine core's tests: loading built movies and describing display lists.

#include "swfbuilder.h"

#include "swf/model/moviedata.h"
#include "swf/movie.h"
#include "swf/runtime/displaylist.h"

#include <QImage>
#include <QString>

#include <gtest/gtest.h>

namespace coretest {

inline std::shared_ptr<const swf::Movie> load(const QByteArray& bytes)
{
    QString error;
    auto movie = swf::Movie::loadBytes(bytes, &error);
    // A non-fatal check, as a fatal one cannot stand in a function that returns a value. After a
    // failed load the caller gets null and must test it before use.
    EXPECT_TRUE(movie) << error.toStdString();
    return movie;
}

// "depth:char@frame(tx,ty)[children]" for every object, in depth order.
inline QString describeList(const std::vector<swf::DisplayObject>& list)
{
    QStringList parts;
    for (const swf::DisplayObject& o : list) {
        QString s = QStringLiteral("%1:%2@%3(%4,%5)")
                        .arg(o.depth)
                        .arg(o.characterId)
                        .arg(o.frame)
                        .arg(o.matrix.tx)
                        .arg(o.matrix.ty);
        if (o.clipDepth)
            s += QStringLiteral("clip%1").arg(o.clipDepth);
        if (!o.children.empty())
            s += QLatin1Char('[') + describeList(o.children) + QLatin1Char(']');
        parts << s;
    }
    return parts.join(QLatin1Char(' '));
}

inline std::string describe(const std::vector<swf::DisplayObject>& list) { return describeList(list).toStdString(); }

inline QRgb pixel(const QImage& image, int x, int y) { return image.pixel(x, y); }

// Colour of a pixel as "r,g,b" for readable failures.
inline std::string rgb(QRgb c)
{
    return QStringLiteral("%1,%2,%3").arg(qRed(c)).arg(qGreen(c)).arg(qBlue(c)).toStdString();
}

// Alpha is left out and the bound is inclusive: with the default 3, reds of 252 and 255 match, 251
// and 255 do not.
inline bool near(QRgb a, QRgb b, int tolerance = 3)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

inline QImage render(const std::shared_ptr<const swf::Movie>& movie, int frames = 1, QSize size = QSize(),
                     swf::ScaleMode mode = swf::ScaleMode::ShowAll)
{
    swf::Player player(movie);
    player.gotoFrame(0);
    // Starts at 1 because frame 0 is already shown: frames = 3 advances twice and renders frame 2.
    for (int i = 1; i < frames; ++i)
        player.advance();
    // RGB32 pixels read back as opaque, so they can be compared with qRgb() values exactly.
    return player.snapshot(size, mode).convertToFormat(QImage::Format_RGB32);
}

} // namespace coretest
