// swfrender --info FILE
// swfrender FILE --out OUT.png [--frames N] [--size WxH] [--scale showall|noscale]
// swfrender FILE --audio OUT.wav [--frames N | --ticks N]
// swfrender --trace FILE [--frames N | --ticks N] [--input EVENTS.json] [--out OUT.png]
//
// With --trace the movie's trace() output goes to standard output, one call a line, and nothing
// else does; URL and FSCommand requests are refused and reported on standard error.

#include "swf/audio/output.h"
#include "swf/input_script.h"
#include "swf/movie.h"

#include <QFile>

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <cstdio>

namespace {

int usage()
{
    std::fprintf(stderr,
                 "usage: swfrender --info FILE\n"
                 "       swfrender FILE --out OUT.png [--frames N] [--size WxH] [--scale showall|noscale]\n"
                 "       swfrender FILE --audio OUT.wav [--frames N | --ticks N]\n"
                 "       swfrender --trace FILE [--frames N | --ticks N] [--input EVENTS.json] [--out OUT.png]\n");
    return 2;
}

int fail(const QString& message)
{
    std::fprintf(stderr, "swfrender: %s\n", qPrintable(message));
    return 1;
}

const char* compressionName(swf::Compression c)
{
    switch (c) {
    case swf::Compression::Zlib:
        return "CWS";
    case swf::Compression::Lzma:
        return "ZWS";
    default:
        return "FWS";
    }
}

const char* scriptName(swf::ScriptKind s)
{
    switch (s) {
    case swf::ScriptKind::As12:
        return "1-2";
    case swf::ScriptKind::As3:
        return "3";
    default:
        return "none";
    }
}

int printInfo(const swf::Movie& movie)
{
    const swf::MovieInfo& info = movie.info();
    QJsonObject o;
    o["version"] = info.version;
    o["compression"] = compressionName(info.compression);
    o["width"] = info.stageWidth();
    o["height"] = info.stageHeight();
    o["frameRate"] = info.frameRate;
    o["frameCount"] = info.frameCount;
    o["framesInTimeline"] = movie.frameCount();
    o["backgroundColor"] = QStringLiteral("#%1%2%3")
                               .arg(info.background.r, 2, 16, QLatin1Char('0'))
                               .arg(info.background.g, 2, 16, QLatin1Char('0'))
                               .arg(info.background.b, 2, 16, QLatin1Char('0'));
    o["actionScript"] = scriptName(info.script);
    o["truncated"] = info.truncated;
    const swf::MovieContents contents = movie.contents();
    QJsonObject counts;
    counts["shapes"] = contents.shapes;
    counts["sprites"] = contents.sprites;
    counts["buttons"] = contents.buttons;
    counts["bitmaps"] = contents.bitmaps;
    counts["texts"] = contents.texts;
    counts["fonts"] = contents.fonts;
    counts["sounds"] = contents.sounds;
    counts["soundStreams"] = contents.soundStreams;
    counts["videos"] = contents.videos;
    o["counts"] = counts;
    std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
    return 0;
}

// The mix of playing the movie from its first frame: N frames stepped one by one, or N clock ticks
// of one frame's duration each (so timers and stops behave as in the player). 44.1 kHz, 16-bit
// stereo, the same bytes on every run.
int renderAudio(const std::shared_ptr<const swf::Movie>& movie, const QString& out, int frames, int ticks)
{
    swf::Player player(movie);
    auto offline = std::make_shared<swf::audio::OfflineOutput>();
    player.setAudioOutput(offline);
    double rate = movie->info().frameRate;
    if (!(rate > 0.01))
        rate = 12;
    const double frameMs = 1000.0 / rate;
    player.play();
    if (ticks > 0) {
        for (int i = 0; i < ticks; ++i)
            player.tick(frameMs);
    } else {
        for (int i = 0; i < frames; ++i) {
            if (i > 0)
                player.advance();
            player.advanceAudio(frameMs);
        }
    }
    if (!offline->writeWav(out))
        return fail(QStringLiteral("cannot write %1").arg(out));
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // Fonts for device text need a platform; none is shown.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    swf::setDeviceFontProvider(std::make_shared<swf::SystemDeviceFonts>());
    QStringList args = app.arguments().mid(1);
    bool info = false, trace = false;
    QString file, out, audioOut, input, scale = QStringLiteral("showall");
    int frames = 1;
    int ticks = 0;
    QSize size;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto next = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == QLatin1String("--info")) {
            info = true;
        } else if (a == QLatin1String("--trace")) {
            trace = true;
        } else if (a == QLatin1String("--input")) {
            input = next();
        } else if (a == QLatin1String("--out")) {
            out = next();
        } else if (a == QLatin1String("--audio")) {
            audioOut = next();
        } else if (a == QLatin1String("--ticks")) {
            bool ok = false;
            ticks = next().toInt(&ok);
            if (!ok || ticks < 1)
                return fail(QStringLiteral("--ticks needs a number of at least 1"));
        } else if (a == QLatin1String("--frames")) {
            bool ok = false;
            frames = next().toInt(&ok);
            if (!ok || frames < 1)
                return fail(QStringLiteral("--frames needs a number of at least 1"));
        } else if (a == QLatin1String("--size")) {
            QStringList wh = next().split(QLatin1Char('x'));
            bool okW = false, okH = false;
            if (wh.size() == 2)
                size = QSize(wh[0].toInt(&okW), wh[1].toInt(&okH));
            if (!okW || !okH || size.width() < 1 || size.height() < 1)
                return fail(QStringLiteral("--size needs WIDTHxHEIGHT"));
        } else if (a == QLatin1String("--scale")) {
            scale = next();
            if (scale != QLatin1String("showall") && scale != QLatin1String("noscale"))
                return fail(QStringLiteral("--scale is showall or noscale"));
        } else if (a.startsWith(QLatin1String("--"))) {
            return usage();
        } else if (file.isEmpty()) {
            file = a;
        } else {
            return usage();
        }
    }
    if (file.isEmpty() || (!info && !trace && out.isEmpty() && audioOut.isEmpty()))
        return usage();

    QString error;
    auto movie = swf::Movie::loadFile(file, &error);
    if (!movie)
        return fail(error);
    if (info)
        return printInfo(*movie);
    if (!audioOut.isEmpty()) {
        int rc = renderAudio(movie, audioOut, frames, ticks);
        if (rc != 0 || out.isEmpty())
            return rc;
    }

    std::vector<swf::InputEvent> events;
    if (!input.isEmpty()) {
        QFile f(input);
        if (!f.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot open %1").arg(input));
        QString inputError;
        events = swf::parseInputScript(f.readAll(), &inputError);
        if (!inputError.isEmpty())
            return fail(inputError);
    }

    swf::Player player(movie);
    if (trace) {
        player.setTraceHandler([](const QString& line) {
            std::fputs(line.toUtf8().constData(), stdout);
            std::fputc('\n', stdout);
        });
    }
    player.setHostRequestHandler([](const swf::HostRequest& r) {
        const char* kind = r.kind == swf::HostRequest::Kind::FsCommand ? "fscommand"
                           : r.kind == swf::HostRequest::Kind::OpenUrl ? "open URL"
                                                                       : "load outside the folder";
        std::fprintf(stderr, "swfrender: refused %s: %s %s\n", kind, qPrintable(r.url), qPrintable(r.target));
        return false;
    });
    // A new player shows the first frame; each further frame (or tick: one frame interval of the
    // player clock, so timers see it move) runs after it. Input events follow the first frame,
    // each wait runs one more frame.
    const int steps = std::max(frames, ticks);
    int ran = 1;
    for (const swf::InputEvent& e : events) {
        if (e.kind == swf::InputEvent::Kind::Wait) {
            player.advance();
            ++ran;
        } else {
            swf::deliverInput(player, e);
        }
    }
    for (; ran < steps; ++ran)
        player.advance();
    (void)player.currentFrame(); // shows the first frame (runs its scripts) when nothing else did
    std::fflush(stdout);
    if (out.isEmpty())
        return 0;
    QImage image =
        player.snapshot(size, scale == QLatin1String("noscale") ? swf::ScaleMode::NoScale : swf::ScaleMode::ShowAll);
    if (!image.convertToFormat(QImage::Format_ARGB32).save(out, "PNG"))
        return fail(QStringLiteral("cannot write %1").arg(out));
    return 0;
}
