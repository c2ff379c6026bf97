// Writes small hand-made movies into a folder: seeds that reach shapes, styles, sprites, masks and
// every container form in a few hundred bytes each, next to the real corpus files.
//
//   swf_fuzz_seeds OUTPUT_DIR

#include "swfbuilder.h"

#include <QDir>
#include <QFile>

#include <cstdio>

using namespace swftest;

namespace {

// Builds two kinds of small movie in memory and writes them to the folder named on the command
// line. The shapes movie is built once per shape version, 1 to 4, while a single sprites movie is
// saved in several containers, cut short, and with a false length. In both, characters are defined
// before they are placed and showFrame closes a frame, so the order of the add calls is the
// timeline.
MovieBuilder shapesMovie(int shapeVersion)
{
    MovieBuilder m;
    m.add(setBackgroundColor({240, 240, 250, 255}));

    ShapeBuilder s(shapeVersion);
    int red = s.addSolidFill({255, 0, 0, 200});
    int blue = s.addSolidFill({0, 0, 255, 255});
    int line = s.addLine(40, {0, 0, 0, 255});
    // Two squares sharing an edge: the shared edge carries both fills.
    s.fill1(red).line(line).moveTo(200, 200).lineTo(1000, 200).lineTo(1000, 1000);
    s.fill0(blue).lineTo(1000, 1000);
    s.fill1(red).fill0(blue).lineTo(1000, 200).curveTo(1400, 600, 1000, 1000);
    // Blue goes off first, because the bottom and left edges border red alone; the path ends at
    // (200, 200), where it began.
    s.fill0(0).fill1(red).moveTo(1000, 1000).lineTo(200, 1000).lineTo(200, 200);
    m.add(s.defineShape(1, {0, 1600, 0, 1200}, shapeVersion == 4));

    // Versions 1 and 2 are raised to 3 here, since the gradient stops carry alpha, which SWF
    // shapes store from DefineShape3 on.
    ShapeBuilder g(shapeVersion >= 3 ? shapeVersion : 3);
    // SWF gradients span -16384 to 16384, so a scale of 0.05 reaches about 819 twips to each side
    // of (800, 600), just enough for a shape 1600 wide.
    Matrix gm{0.05, 0, 0, 0.05, 800, 600};
    int lin = g.addFill(FillStyle::gradient(FillStyle::Linear, gm, {{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 128}}}));
    FillStyle focal = FillStyle::gradient(FillStyle::Focal, gm,
                                          {{0, {255, 255, 0, 255}}, {128, {0, 255, 0, 255}}, {255, {0, 0, 0, 0}}});
    focal.spread = 1;
    focal.interpolation = 1;
    focal.focalPoint = -0.5;
    int foc = g.addFill(focal);
    g.fill1(lin).rect(0, 0, 1600, 600);
    g.fill1(foc).rect(0, 600, 1600, 1200);
    m.add(g.defineShape(2, {0, 1600, 0, 1200}));

    m.add(placeObject2(Place::character(1, 1)));
    Place second = Place::character(2, 2, Matrix{0.5, 0.2, -0.2, 0.5, 600, 400});
    ColorTransform cx;
    cx.rMul = 128;
    cx.aAdd = -40;
    second.colorTransform = cx;
    m.add(placeObject2(second)).add(showFrame());
    // No character is named, so whatever stands at depth 2 stays and gets a new matrix.
    m.add(placeObject2(Place::moveTo(2, Matrix{1, 0, 0, 1, 100, 100}))).add(showFrame());
    m.add(removeObject2(1)).add(showFrame());
    return m;
}

MovieBuilder spritesMovie()
{
    MovieBuilder m;
    m.add(solidRectShape(1, {0, 400, 0, 400}, {0, 128, 0, 255}));
    m.add(solidRectShape(2, {-200, 200, -200, 200}, {200, 0, 200, 255}, 2, true));
    m.add(defineSprite(3, {placeObject2(Place::character(1, 1)), showFrame(),
                           placeObject2(Place::moveTo(1, translatePx(10, 0))), showFrame(), removeObject2(1),
                           showFrame()}));
    m.add(
        defineSprite(4, {placeObject2(Place::character(3, 1, translatePx(20, 20))), frameLabel("inner"), showFrame()}));
    Place mask = Place::character(2, 1, translatePx(30, 30));
    // The mask at depth 1 clips depths 2 and 3: the sprite placed at 2 is cut, the objects placed
    // later at 5 and 6 are not.
    mask.clipDepth = 3;
    m.add(placeObject2(mask));
    Place clipped = Place::character(4, 2);
    clipped.name = QByteArray("clipped");
    m.add(placeObject2(clipped)).add(frameLabel("start")).add(showFrame());
    Place po3 = Place::character(3, 5, translatePx(60, 10));
    // PlaceObject2 has no fields for blend mode and bitmap caching, so this one goes out through
    // placeObject3.
    po3.blendMode = 3;
    po3.cacheAsBitmap = 1;
    m.add(placeObject3(po3)).add(placeObject(1, 6, translatePx(5, 80))).add(showFrame());
    m.add(removeObject(1, 6)).add(showFrame());
    return m;
}

bool write(const QDir& dir, const QString& name, const QByteArray& bytes)
{
    QFile f(dir.filePath(name));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: swf_fuzz_seeds OUTPUT_DIR\n");
        return 2;
    }
    QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    // The &= operator does not short-circuit, so after a failed write the remaining seeds are
    // still written, and the exit code is 1.
    for (int v = 1; v <= 4; ++v)
        ok &= write(dir, QStringLiteral("seed-shapes-v%1.swf").arg(v), shapesMovie(v).build(Container::Fws));
    const MovieBuilder sprites = spritesMovie();
    ok &= write(dir, QStringLiteral("seed-sprites.swf"), sprites.build(Container::Fws));
    ok &= write(dir, QStringLiteral("seed-sprites-zlib.swf"), sprites.build(Container::Cws));
    ok &= write(dir, QStringLiteral("seed-sprites-lzma.swf"), sprites.build(Container::Zws));
    const QByteArray whole = sprites.build(Container::Fws);
    ok &= write(dir, QStringLiteral("seed-truncated.swf"), whole.left(whole.size() * 2 / 3));
    // The header claims 2,147,483,647 bytes for a tiny body, so a loader that reserves memory by
    // that field shows up.
    ok &= write(dir, QStringLiteral("seed-lying-length.swf"), sprites.build(Container::Cws, 0x7fffffffu));
    return ok ? 0 : 1;
}
