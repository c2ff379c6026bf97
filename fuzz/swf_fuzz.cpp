// libFuzzer entry: any bytes must load to a movie or an error, and every movie must play, seek
// and paint without a crash, a hang or unbounded memory.

#include "swf/movie.h"

#include <QByteArray>
#include <QGuiApplication>

#include <cstdint>
#include <memory>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Device fonts for text fields need a GUI application; no display is wanted.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    swf::setDeviceFontProvider(std::make_shared<swf::SystemDeviceFonts>());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A real copy: the engine may keep the bytes, and libFuzzer frees them after the call.
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QString error;
    std::shared_ptr<const swf::Movie> movie = swf::Movie::loadBytes(bytes, &error);
    if (!movie)
        return 0;

    swf::Player player(movie);
    player.setScriptStepBudget(20'000); // scripts may loop forever; the fuzzer must not
    const int total = player.totalFrames();
    player.gotoFrame(total / 2);
    (void)player.snapshot(QSize(48, 36));
    player.gotoFrame(0);
    for (int i = 0; i < 3; ++i)
        player.advance();
    (void)player.snapshot(QSize(32, 32), swf::ScaleMode::NoScale);
    player.gotoFrame(total - 1);
    player.advance(); // loops to the first frame
    (void)player.tick(100.0);
    (void)player.snapshot(QSize(40, 30));
    return 0;
}
