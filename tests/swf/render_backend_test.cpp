// The display-list walk as a backend sees it: which items arrive, in what order, with which
// composed matrices and colour transforms, and how masks and layers bracket them.

#include "core_test_support.h"

#include "swf/render/recordingbackend.h"

#include <QStringList>

using namespace swftest;
using coretest::load;
using swf::RenderCommand;

namespace {

using Kind = RenderCommand::Kind;

const Rgba kRed{255, 0, 0, 255}, kBlack{0, 0, 0, 255}, kGrey{128, 128, 128, 255};

std::string sequence(const std::vector<RenderCommand>& commands)
{
    QStringList names;
    for (const RenderCommand& c : commands) {
        QString name = QString::fromLatin1(swf::renderCommandName(c.kind));
        if (c.characterId)
            name += QLatin1Char(' ') + QString::number(c.characterId);
        names << name;
    }
    return names.join(QStringLiteral(", ")).toStdString();
}

const RenderCommand& nth(const std::vector<RenderCommand>& commands, Kind kind, uint16_t id)
{
    static const RenderCommand none;
    for (const RenderCommand& c : commands)
        if (c.kind == kind && c.characterId == id)
            return c;
    ADD_FAILURE() << "no " << swf::renderCommandName(kind) << " " << id;
    return none;
}

std::vector<RenderCommand> record(const std::shared_ptr<const swf::Movie>& movie, QSize size)
{
    swf::Player player(movie);
    swf::RecordingBackend backend;
    player.render(backend, QRect(QPoint(0, 0), size));
    return backend.commands;
}

TEST(RenderBackend, WalkHandsOverResolvedItemsWithMasksAndLayers)
{
    // Stage 200x150 px. Depth 1 masks depths 2..3: a sprite (a grey square moved and tinted
    // inside it, the sprite moved and tinted again) and a red square drawn through a layer
    // (multiply blend, a blur filter, bitmap caching). Depth 4 is above the mask.
    const QByteArray blur = QByteArray::fromHex("0101"
                                                "00000400"
                                                "00000400"
                                                "08");
    MovieBuilder b;
    b.add(setBackgroundColor(Rgba{255, 255, 255, 255}));
    b.add(solidRectShape(1, TwipsRect{0, 2000, 0, 2000}, kRed));
    b.add(solidRectShape(2, TwipsRect{0, 2000, 0, 3000}, kBlack));
    b.add(solidRectShape(3, TwipsRect{0, 1000, 0, 1000}, kGrey));
    Place inner = Place::character(3, 1, Matrix{1, 0, 0, 1, 100, 0});
    inner.colorTransform = swf::ColorTransform{128, 256, 256, 256, 20, 0, 0, 0};
    b.add(defineSprite(10, {placeObject2(inner), showFrame()}));
    Place maskPlace = Place::character(2, 1);
    maskPlace.clipDepth = 3;
    b.add(placeObject2(maskPlace));
    Place outer = Place::character(10, 2, Matrix{2, 0, 0, 2, 200, 400});
    outer.colorTransform = swf::ColorTransform{128, 256, 256, 256, 0, 0, 100, 0};
    b.add(placeObject2(outer));
    Place layered = Place::character(1, 3);
    layered.blendMode = 3;
    layered.cacheAsBitmap = 1;
    layered.rawFilterList = blur;
    b.add(placeObject3(layered));
    b.add(placeObject2(Place::character(1, 4, Matrix{1, 0, 0, 1, 2000, 0})));
    b.add(showFrame());

    const std::vector<RenderCommand> commands = record(load(b.build()), QSize(400, 300));
    EXPECT_EQ(sequence(commands), "beginFrame, beginMask, shape 2, beginMasked, shape 3, pushLayer, shape 1, "
                                  "popLayer, endMask, shape 1, endFrame");

    const RenderCommand& frame = commands.front();
    EXPECT_EQ(frame.viewport, QRect(0, 0, 400, 300));
    EXPECT_EQ(frame.background, (Rgba{255, 255, 255, 255}));
    EXPECT_TRUE(frame.stageVisible);
    EXPECT_EQ(frame.transform, QTransform(0.1, 0, 0, 0.1, 0, 0)); // twips to twice-size pixels

    // The mask's colours do not count: every fill comes out opaque white.
    const RenderCommand& mask = nth(commands, Kind::Shape, 2);
    EXPECT_EQ(mask.cx.apply(kBlack), (Rgba{255, 255, 255, 255}));

    // Inside the sprite: the square's own move, then the sprite's, then the stage's scale.
    const RenderCommand& nested = nth(commands, Kind::Shape, 3);
    EXPECT_EQ(nested.transform.map(QPointF(0, 0)), QPointF((2 * 100 + 200) * 0.1, 400 * 0.1));
    EXPECT_EQ(nested.transform.map(QPointF(1000, 1000)), QPointF((2 * 1100 + 200) * 0.1, (2 * 1000 + 400) * 0.1));
    // Tints compose inner first: red (128 * 0.5 + 20) * 0.5 = 42, blue 128 + 100 = 228.
    EXPECT_EQ(nested.cx.apply(kGrey), (Rgba{42, 128, 228, 255}));

    const RenderCommand& push = commands[5];
    ASSERT_EQ(push.kind, Kind::PushLayer);
    EXPECT_EQ(push.layer.blendMode, 3);
    EXPECT_TRUE(push.layer.cacheAsBitmap);
    EXPECT_EQ(push.layer.filters, blur);

    const RenderCommand& above = commands[9];
    EXPECT_TRUE(above.cx.isIdentity());
    EXPECT_EQ(above.transform.map(QPointF(0, 0)), QPointF(200, 0));
}

TEST(RenderBackend, EmptyStageOrViewportGetsOnlyTheBackground)
{
    MovieBuilder b;
    b.add(solidRectShape(1, TwipsRect{0, 2000, 0, 2000}, kRed));
    b.add(placeObject2(Place::character(1, 1))).add(showFrame());
    auto movie = load(b.build());
    EXPECT_EQ(sequence(record(movie, QSize(0, 0))), "beginFrame, endFrame");
    EXPECT_EQ(sequence(record(movie, QSize(10, 10))), "beginFrame, shape 1, endFrame");
}

TEST(RenderBackend, MasksInsideAMaskOnlyAddCoverage)
{
    // A sprite used as a mask holds its own mask pair: while drawing the outer mask's coverage the
    // inner pair's masked content draws plainly, with no second mask level (and the inner mask
    // shape itself adds nothing).
    MovieBuilder b;
    b.add(solidRectShape(1, TwipsRect{0, 2000, 0, 2000}, kRed));
    b.add(solidRectShape(2, TwipsRect{0, 1000, 0, 1000}, kBlack));
    Place innerMask = Place::character(2, 1);
    innerMask.clipDepth = 2;
    b.add(defineSprite(10, {placeObject2(innerMask), placeObject2(Place::character(1, 2)), showFrame()}));
    Place outerMask = Place::character(10, 1);
    outerMask.clipDepth = 2;
    b.add(placeObject2(outerMask)).add(placeObject2(Place::character(1, 2))).add(showFrame());
    EXPECT_EQ(sequence(record(load(b.build()), QSize(200, 150))),
              "beginFrame, beginMask, shape 1, beginMasked, shape 1, endMask, endFrame");
}

} // namespace
