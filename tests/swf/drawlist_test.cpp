// Frames kept as drawing calls for a render thread: a replay paints what the walk paints at any
// size, keeps what the runtime may change afterwards, and tells an unchanged picture.

#include "core_test_support.h"

#include "swf/model/edittext_def.h"
#include "swf/render/drawlist.h"

#include <QPaintEngine>
#include <QPainter>

#include <chrono>
#include <climits>
#include <future>

using namespace swftest;
using coretest::load;

namespace {

const Rgba kRed{255, 0, 0, 255}, kBlack{0, 0, 0, 255}, kGrey{128, 128, 128, 255};

// A mask over a tinted sprite, a layered (blend mode, blur) square and a plain one on top.
std::shared_ptr<const swf::Movie> layeredMovie()
{
    MovieBuilder b;
    b.add(setBackgroundColor(Rgba{255, 255, 255, 255}));
    b.add(solidRectShape(1, TwipsRect{0, 2000, 0, 2000}, kRed));
    b.add(solidRectShape(2, TwipsRect{0, 2000, 0, 3000}, kBlack));
    b.add(solidRectShape(3, TwipsRect{0, 1000, 0, 1000}, kGrey));
    // Offsets add up through both matrices: 100 twips here, doubled and moved by 200 in the
    // sprite's placement, give 400 twips. The 50 px square so spans 20 to 120 px across.
    Place inner = Place::character(3, 1, Matrix{1, 0, 0, 1, 100, 0});
    // A multiplier of 256 leaves a channel as it is, so this tint halves one channel and adds a
    // small offset to it.
    inner.colorTransform = swf::ColorTransform{128, 256, 256, 256, 20, 0, 0, 0};
    b.add(defineSprite(10, {placeObject2(inner), showFrame()}));
    Place maskPlace = Place::character(2, 1);
    // The mask is 100 px wide and covers depths 2 and 3, so it cuts both the sprite and the
    // layered square at x = 100 px.
    maskPlace.clipDepth = 3;
    b.add(placeObject2(maskPlace));
    b.add(placeObject2(Place::character(10, 2, Matrix{2, 0, 0, 2, 200, 400})));
    Place layered = Place::character(1, 3, Matrix{1, 0, 0, 1, 600, 600});
    layered.blendMode = 3;
    layered.rawFilterList = QByteArray::fromHex("0101"
                                                "00000400"
                                                "00000400"
                                                "08");
    b.add(placeObject3(layered));
    // Above the masked range, and starting at 100 px, just where the mask ends.
    b.add(placeObject2(Place::character(1, 4, Matrix{1, 0, 0, 1, 2000, 0})));
    b.add(showFrame());
    return load(b.build());
}

// One way of showing the movie; both the direct paint and the replay are done with the same
// values.
struct Viewing {
    const char* name;
    QSize image;
    QRect viewport;
    swf::ScaleMode mode;
    QTransform world; // the painter's own transform
};

// Takes the worst channel and not an average, so one wrong pixel is enough to show. Alpha counts
// too, which tells an unpainted pixel from a black one. b must be at least as large as a.
int largestChannelDifference(const QImage& a, const QImage& b)
{
    int worst = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            worst = std::max({worst, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                              std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return worst;
}

TEST(DrawList, ReplayPaintsWhatTheWalkPaintsAtAnySize)
{
    auto movie = layeredMovie();
    swf::Player player(movie);
    // Captured once, before any size is known; every case below replays this same capture.
    const swf::FrameCapture capture = player.capture();
    const Viewing cases[] = {
        {"stage size", QSize(200, 150), QRect(0, 0, 200, 150), swf::ScaleMode::ShowAll, {}},
        {"enlarged, letterboxed", QSize(451, 260), QRect(0, 0, 451, 260), swf::ScaleMode::ShowAll, {}},
        {"reduced", QSize(97, 61), QRect(0, 0, 97, 61), swf::ScaleMode::ShowAll, {}},
        {"no scale, centred", QSize(300, 300), QRect(0, 0, 300, 300), swf::ScaleMode::NoScale, {}},
        {"viewport inside a moved painter", QSize(260, 200), QRect(10, 20, 200, 150), swf::ScaleMode::ShowAll,
         QTransform::fromTranslate(13, 7)},
    };
    for (const Viewing& v : cases) {
        SCOPED_TRACE(v.name);
        QImage direct(v.image, QImage::Format_ARGB32_Premultiplied), replayed(direct.size(), direct.format());
        // A new QImage has undefined contents, so both start clear and pixels that neither paint
        // touches compare equal.
        direct.fill(Qt::transparent);
        replayed.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the image's pixels are read.
            QPainter p(&direct);
            p.setRenderHint(QPainter::Antialiasing);
            p.setWorldTransform(v.world);
            player.render(p, v.viewport, v.mode);
        }
        {
            QPainter p(&replayed);
            p.setRenderHint(QPainter::Antialiasing);
            p.setWorldTransform(v.world);
            capture.render(p, v.viewport, v.mode);
        }
        // Rebasing the transforms may move an edge by a rounding error, never by a pixel.
        EXPECT_LE(largestChannelDifference(direct, replayed), 2);
        // Exact at the far corner, where no tolerance is wanted. In the moved case the viewport
        // ends at 10 + 13 + 200 = 223 px across in an image 260 wide, so paint spilling beyond it
        // could show here.
        EXPECT_EQ(direct.pixel(v.image.width() - 1, v.image.height() - 1),
                  replayed.pixel(v.image.width() - 1, v.image.height() - 1));
    }
}

// Hands back what a replay delivers, to see which definition arrives.
class TextSpy final : public swf::RenderBackend {
public:
    QStringList texts;
    // Addresses only, as the test asks whether a definition is the same object. They are good only
    // while the definition's owner lives.
    std::vector<const swf::ShapeDef*> shapes;
    std::vector<QTransform> transforms;

    void beginFrame(const swf::FrameSetup&) override {}
    void endFrame() override {}
    void drawShape(const swf::ShapeDef& s, const QTransform& t, const swf::ColorTransform&) override
    {
        shapes.push_back(&s);
        transforms.push_back(t);
    }
    void drawMorph(const swf::MorphShapeDef&, double, const QTransform&, const swf::ColorTransform&) override {}
    void drawBitmap(const swf::BitmapDef&, const QTransform&, const swf::ColorTransform&) override {}
    void drawVideoFrame(const QImage&, const QTransform&, bool) override {}
    void drawStaticText(const swf::TextDef&, const QTransform&, const swf::ColorTransform&) override {}
    void drawEditText(const swf::EditTextDef& f, const QTransform&, const swf::ColorTransform&) override
    {
        texts << f.initialText;
    }
    void beginMask() override {}
    void beginMasked() override {}
    void endMask() override {}
    void pushLayer(const swf::LayerParams&) override {}
    void popLayer() override {}
};

// A stage placement with equal scale both ways and a shift to the right, the least that shows
// whether a replay rebases its transforms.
swf::FrameSetup stageAt(double scale, double dx)
{
    swf::FrameSetup s;
    s.stageVisible = true;
    s.stageToDevice = QTransform(scale, 0, 0, scale, dx, 0);
    return s;
}

TEST(DrawList, KeepsTheDictionarysDefinitionsAndCopiesTheRest)
{
    swf::Dictionary dictionary;
    auto own = std::make_shared<swf::ShapeDef>();
    own->id = 5;
    dictionary.add(5, std::shared_ptr<const swf::ShapeDef>(own));
    swf::ShapeDef drawn; // a shape a script draws: the runtime's, same id space
    // The same id as the dictionary's shape on purpose: a lookup by id alone would deliver the
    // wrong definition.
    drawn.id = 5;
    swf::EditTextDef field;
    field.id = 7;
    field.initialText = QStringLiteral("score 1");

    swf::DrawList list(&dictionary);
    list.beginFrame(stageAt(0.5, 0));
    // Transforms are recorded in device space, so this offset of 10 already belongs to a stage
    // shown at half size.
    list.drawShape(*own, QTransform::fromTranslate(10, 0), {});
    list.drawShape(drawn, QTransform(), {});
    list.drawEditText(field, QTransform(), {});
    list.endFrame();
    // Changed after recording but before the replay, so a list that kept only a reference would
    // deliver the new text.
    field.initialText = QStringLiteral("score 2"); // the runtime goes on

    TextSpy spy;
    list.replay(spy, stageAt(1, 4)); // twice the size, moved right
    ASSERT_EQ(spy.shapes.size(), 2u);
    // Same address: the dictionary's definition is passed on without a copy.
    EXPECT_EQ(spy.shapes[0], own.get());
    EXPECT_NE(spy.shapes[1], &drawn) << "a runtime shape must be copied, it may change or go";
    EXPECT_EQ(spy.texts, QStringList{QStringLiteral("score 1")});
    // The recorded placement is taken back to the stage and out again: x + 10 divided by 0.5 is 2x
    // + 20, and the new shift of 4 makes it 2x + 24.
    EXPECT_EQ(spy.transforms[0], QTransform(2, 0, 0, 2, 24, 0)) << "recorded placement carried to the new one";
}

TEST(DrawList, TellsAnUnchangedPicture)
{
    swf::Dictionary dictionary;
    auto own = std::make_shared<swf::ShapeDef>();
    own->id = 5;
    dictionary.add(5, std::shared_ptr<const swf::ShapeDef>(own));
    swf::ShapeDef drawn;
    swf::EditTextDef field;
    field.initialText = QStringLiteral("a");
    swf::EditTextDef changed = field;
    changed.initialText = QStringLiteral("b");
    // Both pictures get the same red, so only their being separate images sets them apart. That
    // has to count as a change: pixels are not compared.
    QImage picture(4, 4, QImage::Format_ARGB32_Premultiplied), otherPicture(picture.size(), picture.format());
    picture.fill(Qt::red);
    otherPicture.fill(Qt::red);

    using Draw = std::function<void(swf::DrawList&)>;
    // Two recordings and whether they must count as the same picture. The draws capture the locals
    // above by reference and run before those go out of scope.
    struct Case {
        const char* name;
        Draw first, second;
        bool same;
    };
    const QTransform at(1, 0, 0, 1, 5, 5);
    const Case cases[] = {
        {"same dictionary shape, same place", [&](auto& l) { l.drawShape(*own, at, {}); },
         [&](auto& l) { l.drawShape(*own, at, {}); }, true},
        {"moved", [&](auto& l) { l.drawShape(*own, at, {}); }, [&](auto& l) { l.drawShape(*own, QTransform(), {}); },
         false},
        {"tinted", [&](auto& l) { l.drawShape(*own, at, {}); },
         [&](auto& l) {
             l.drawShape(*own, at, swf::ColorTransform{128, 256, 256, 256, 0, 0, 0, 0});
         },
         false},
        {"a field with the same text", [&](auto& l) { l.drawEditText(field, at, {}); },
         [&](auto& l) { l.drawEditText(field, at, {}); }, true},
        {"a field whose text changed", [&](auto& l) { l.drawEditText(field, at, {}); },
         [&](auto& l) { l.drawEditText(changed, at, {}); }, false},
        {"a runtime shape is never taken as unchanged", [&](auto& l) { l.drawShape(drawn, at, {}); },
         [&](auto& l) { l.drawShape(drawn, at, {}); }, false},
        {"the same video picture", [&](auto& l) { l.drawVideoFrame(picture, at, false); },
         [&](auto& l) { l.drawVideoFrame(picture, at, false); }, true},
        {"another video picture", [&](auto& l) { l.drawVideoFrame(picture, at, false); },
         [&](auto& l) { l.drawVideoFrame(otherPicture, at, false); }, false},
        {"one item more", [&](auto& l) { l.drawShape(*own, at, {}); },
         [&](auto& l) {
             // The first item equals the other list's only item, so comparing just the items both
             // have would wrongly find no change.
             l.drawShape(*own, at, {});
             l.drawShape(*own, at, {});
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        swf::DrawList a(&dictionary), b(&dictionary);
        // The pairs hold pointers, so the loop's copies still record into a and b themselves.
        for (auto [list, draw] : {std::pair{&a, &c.first}, std::pair{&b, &c.second}}) {
            // Both lists get the same stage placement, which leaves the recorded items as the only
            // possible difference.
            list->beginFrame(stageAt(0.5, 0));
            (*draw)(*list);
            list->endFrame();
        }
        // A false answer for the runtime shape holds even though the same object is drawn in the
        // same place twice. For text fields, equal content is enough.
        EXPECT_EQ(a.samePicture(b), c.same);
    }
}

} // namespace

// A device whose painting stops at its first path until released: it keeps a paint of the movie
// in progress on another thread for as long as the test needs.
class HeldDevice final : public QPaintDevice {
public:
    // Set by the painting thread when it reaches its first drawing call, so the test knows the
    // paint is under way. The other promise goes the opposite way and lets it go on. Each can be
    // set only once.
    std::promise<void> entered;
    std::promise<void> release;

    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
        case PdmHeight:
        case PdmWidthMM:
        case PdmHeightMM:
            return 100;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatioScaled:
            // Qt asks for this metric as a fixed-point integer, so returning the scale factor
            // itself means a device pixel ratio of 1.
            return int(devicePixelRatioFScale());
        default:
            // The remaining metrics, resolution among them, get 1 so that none is zero.
            return m == PdmNumColors ? INT_MAX : 1;
        }
    }

private:
    class Engine final : public QPaintEngine {
    public:
        // Claiming all features keeps QPainter from emulating what an engine lacks, so drawing
        // calls come here directly.
        explicit Engine(HeldDevice& device) : QPaintEngine(AllFeatures), device_(device) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        // Each drawing call overridden here leads to hold(), so it does not matter which one the
        // replay happens to use first.
        void drawRects(const QRectF*, int) override { hold(); }
        void drawPath(const QPainterPath&) override { hold(); }
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override { hold(); }
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { hold(); }
        void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { hold(); }
        Type type() const override { return User; }

    private:
        void hold()
        {
            // Later calls pass straight through. A second set_value() or get_future() on the same
            // promise would throw.
            if (held_)
                return;
            // Needs no lock: only the thread that paints on this device touches the flag.
            held_ = true;
            device_.entered.set_value();
            // Blocks inside the drawing call, so whatever the replay holds while painting stays
            // held. If the release comes first, the wait returns at once.
            device_.release.get_future().wait();
        }
        HeldDevice& device_;
        bool held_ = false;
    };
    // Mutable because paintEngine() is const but must return a pointer through which Qt can change
    // the engine.
    mutable Engine engine_{*this};
};

// The frame thread replays a capture while the widget paints the same player directly (first
// paint, resize, seek). Qt makes a path's drawing data on its first use, and not thread-safely:
// painting one movie's shapes takes turns, or a player may hang or crash on the other side's
// half-made data.
TEST(DrawList, PaintsOfOneMovieTakeTurnsAcrossThreads)
{
    MovieBuilder b;
    b.add(solidRectShape(1, TwipsRect{0, 2000, 0, 2000}, kRed));
    b.add(placeObject2(Place::character(1, 1)));
    b.add(showFrame());
    swf::Player player(load(b.build()));
    const swf::FrameCapture capture = player.capture();
    const QRect viewport(0, 0, 100, 100);

    // Declared before the futures, so it is destroyed after them. A future from std::async waits
    // for its task when destroyed, and the replay so cannot outlive its device.
    HeldDevice held;
    // The launch policy is needed: a deferred task would not start until someone waited for it,
    // and wait_for() would report that instead of ready or timeout.
    auto replay = std::async(std::launch::async, [&] {
        QPainter p(&held);
        capture.render(p, viewport);
    });
    // The direct paint may start only once the replay is stopped in the middle of painting;
    // otherwise it could finish first and prove nothing. The limit makes a replay that draws
    // nothing fail instead of hanging.
    ASSERT_EQ(held.entered.get_future().wait_for(std::chrono::minutes(1)), std::future_status::ready);

    auto direct = std::async(std::launch::async, [&] {
        QImage image(viewport.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        player.render(p, viewport);
    });
    // Timing out is the wanted result: the second paint has to wait for as long as the first is
    // held.
    EXPECT_EQ(direct.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "the direct paint ran while the replay was painting";
    held.release.set_value();
    // Once the replay can finish, the direct paint must get its turn, which shows that it was
    // waiting and not stuck for good.
    EXPECT_EQ(direct.wait_for(std::chrono::minutes(1)), std::future_status::ready);
    replay.wait();
}
