// avm1trace FILE [--frames N]: runs the DoAction scripts of the root timeline's first N frames
// (1 by default) on the script machine with a minimal host (a root clip without children), ticking
// timers one frame interval per frame, and prints trace() output to standard output.

#include "swf/avm1/vm.h"
#include "swf/format/container.h"
#include "swf/model/moviedata.h"
#include "swf/movie.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

using namespace swf::avm1;

namespace {

class RootClip final : public StageObject {
public:
    RootClip(Object* proto, int version, int frames) : StageObject(proto), version_(version), frames_(frames) {}
    QString targetPath() const override { return QStringLiteral("_level0"); }
    QString slashPath() const override { return QStringLiteral("/"); }
    QString instanceName() const override { return QString(); }
    int levelNumber() const override { return 0; }
    int swfVersion() const override { return version_; }
    StageObject* parentObject() override { return nullptr; }
    StageObject* rootObject() override { return this; }
    StageObject* childByName(const QString&, bool) override { return nullptr; }
    // A false return leaves out untouched and means the name is not one of the special properties
    // answered here.
    bool getSpecial(Vm& vm, const QString& name, Value& out) override
    {
        if (name == QLatin1String("_target")) {
            out = Value(vm.str(QStringLiteral("/")));
            return true;
        }
        if (name == QLatin1String("_currentframe")) {
            // frame counts from 0 but scripts count from 1, so the first frame reads as 1.
            out = Value(double(frame + 1));
            return true;
        }
        if (name == QLatin1String("_totalframes") || name == QLatin1String("_framesloaded")) {
            out = Value(double(frames_));
            return true;
        }
        if (name == QLatin1String("_name")) {
            out = Value(vm.emptyString());
            return true;
        }
        return false;
    }
    void stop() override { playing = false; }
    void play() override { playing = true; }
    int currentFrame() const override { return frame; }
    int totalFrames() const override { return frames_; }
    int frame = 0;
    bool playing = true;

private:
    int version_;
    int frames_;
};

class TraceHost final : public Host {
public:
    void trace(const QString& line) override
    {
        std::fputs(line.toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
    }
    // Simulated time: main() advances now by one interval per pass, so results don't depend on how
    // fast the machine runs.
    double timerMs() override { return now; }
    StageObject* level(int n) override { return n == 0 ? root : nullptr; }
    // The clip lives on the vm's heap and the host holds just a raw pointer, so it has to be
    // reported here to survive a collection.
    void markRoots(Tracer& t) override { t.mark(root); }
    std::optional<QByteArray> loadLocalFile(const QString& url) override
    {
        QFile f(folder + QLatin1Char('/') + url);
        // The name tests come before open(), so a refused name is never opened. Refusal and a
        // failed open both give nullopt, while an empty file gives an empty array.
        if (url.contains(QLatin1String("..")) || url.contains(':') || !f.open(QIODevice::ReadOnly))
            return std::nullopt;
        return f.readAll();
    }
    RootClip* root = nullptr;
    double now = 0;
    QString folder;
};

// Per root frame: DoInitAction bodies (first) and DoAction bodies, in file order.
struct FrameScripts {
    std::vector<QByteArray> init;
    std::vector<QByteArray> actions;
};

// Walks the top-level tags and starts a new entry at each end of frame. The result has at least
// one entry, even for an unreadable file, and a movie with two frame ends yields three. Sprite
// definitions are skipped whole, which leaves their inner scripts out.
std::vector<FrameScripts> readScripts(const QString& path)
{
    std::vector<FrameScripts> frames(1);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return frames;
    swf::Container c;
    if (!swf::openContainer(f.readAll(), c, nullptr))
        return frames;
    const auto* d = reinterpret_cast<const uint8_t*>(c.body.constData());
    const size_t n = size_t(c.body.size());
    if (n < 1)
        return frames;
    const int nbits = d[0] >> 3;
    // The body opens with a rectangle: 5 bits of width, then four fields of that width, rounded up
    // to whole bytes. Four bytes of frame rate and count follow. With nbits 15, 65 bits take 9
    // bytes and the tags start at 13.
    size_t pos = size_t((5 + 4 * nbits + 7) / 8) + 4;
    while (pos + 2 <= n) {
        // The low 6 bits hold the length and the rest the tag code: 0x0305 is code 12 with 5
        // bytes. A length of 0x3F means a 32-bit length follows.
        uint16_t hdr = uint16_t(d[pos] | (d[pos + 1] << 8));
        pos += 2;
        uint32_t len = hdr & 0x3F;
        const int code = hdr >> 6;
        if (len == 0x3F) {
            if (pos + 4 > n)
                break;
            len = uint32_t(d[pos] | (d[pos + 1] << 8) | (d[pos + 2] << 16) | (uint32_t(d[pos + 3]) << 24));
            pos += 4;
        }
        // A tag cut off by the end of the data keeps what is there, and pos cannot run past n.
        if (len > n - pos)
            len = uint32_t(n - pos);
        const char* body = reinterpret_cast<const char*>(d + pos);
        // Bodies are copied because the container's buffer dies with this function. Code 59 starts
        // with a two-byte sprite id, which is not part of the script.
        if (code == 12)
            frames.back().actions.push_back(QByteArray(body, int(len)));
        else if (code == 59 && len >= 2)
            frames.back().init.push_back(QByteArray(body + 2, int(len) - 2));
        else if (code == 1)
            frames.emplace_back();
        else if (code == 0)
            break;
        pos += len;
    }
    return frames;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: avm1trace FILE [--frames N]\n");
        return 2;
    }
    int frames = 1;
    int i = args.indexOf(QStringLiteral("--frames"));
    // FILE must come first, as args[1]. A value that is not a number converts to 0, and then no
    // frame runs.
    if (i > 0 && i + 1 < args.size())
        frames = args[i + 1].toInt();
    QString error;
    auto movie = swf::Movie::loadFile(args[1], &error);
    if (!movie) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const swf::MovieData& data = movie->data();
    const int version = data.info.version;
    TraceHost host;
    host.folder = QFileInfo(args[1]).absolutePath();
    Limits limits;
    limits.maxSeconds = 5;
    Vm vm(host, version, limits);
    // The clip can be made only after the Vm, whose heap and prototype it needs, while the Vm
    // needs the host first; hence root is filled in late.
    host.root = vm.heap().make<RootClip>(vm.objectProto, version, data.root.frameCount());
    // At 24 frames per second this is about 41.67 ms; a rate of zero or less falls back to 12.
    const double interval = data.info.frameRate > 0 ? 1000.0 / data.info.frameRate : 1000.0 / 12;
    const std::vector<FrameScripts> scripts = readScripts(args[1]);
    std::vector<bool> initDone(scripts.size());
    int frame = 0;
    // n counts passes, not frames: the playhead can stay on one frame for several passes, and
    // initDone keeps that frame's init scripts to a single run.
    for (int n = 0; n < frames; ++n) {
        if (frame < int(scripts.size())) {
            host.root->frame = frame;
            if (!initDone[size_t(frame)]) {
                initDone[size_t(frame)] = true;
                for (const QByteArray& a : scripts[size_t(frame)].init)
                    vm.runActions(a, version, host.root);
            }
            for (const QByteArray& a : scripts[size_t(frame)].actions)
                vm.runActions(a, version, host.root);
        }
        // The clock moves before the tick, so time read during the first tick is already one
        // interval, not 0.
        host.now += interval;
        vm.tick();
        // The playhead stops at the last frame instead of looping: with 3 frames it stays at index
        // 2.
        if (host.root->playing && frame + 1 < data.root.frameCount())
            ++frame;
    }
    std::fflush(stdout);
    return 0;
}
