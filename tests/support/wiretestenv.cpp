/*
 * Supplies the wire tests with an offscreen application, a main frame and movies, either copied or
 * generated. WriteFramesMovie assembles a small uncompressed SWF in memory, using BitWriter for
 * the bit-packed rectangle and PutShortTag for the tags, and then writes it out. WireTest builds
 * its frame on request in MakeFrame and gives it up through CloseFrame, while PumpUntil keeps
 * events running until a condition holds or time runs out.
 */
#include "wiretestenv.h"

#include "swf/movie.h"

#include <QApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace {

// The cache stays on: the database lives in the private configuration folder.
class QtEnvironment : public ::testing::Environment {
public:
    void SetUp() override
    {
        qputenv("XDG_CONFIG_HOME", FConfig.path().toUtf8());
        // Off screen always; a configured variant (two screens) is kept.
        if (!qgetenv("QT_QPA_PLATFORM").startsWith("offscreen"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "wire_tests";
        static char* argv[] = {name, nullptr};
        FApp = new QApplication(argc, argv);
        swf::setDeviceFontProvider(std::make_shared<swf::SystemDeviceFonts>());
    }
    void TearDown() override
    {
        // The application goes while FConfig still exists, because the folder is removed only with
        // the environment itself.
        delete FApp;
        FApp = nullptr;
    }

private:
    QTemporaryDir FConfig;
    QApplication* FApp = nullptr;
};

[[maybe_unused]] ::testing::Environment* const gEnvironment = ::testing::AddGlobalTestEnvironment(new QtEnvironment);

// Little-endian bit packing of the header's rectangle.
class BitWriter {
public:
    void Put(quint32 value, int bits)
    {
        for (int i = bits - 1; i >= 0; --i) {
            // Bits enter from the right, most significant first: Put(13, 5) adds 0, 1, 1, 0, 1. A
            // byte is emitted once eight have gathered.
            FByte = quint8((FByte << 1) | ((value >> i) & 1));
            if (++FCount == 8) {
                FOut.append(char(FByte));
                FByte = 0;
                FCount = 0;
            }
        }
    }
    QByteArray Take()
    {
        // Fills the last byte with zero bits; on a byte boundary nothing is added.
        if (FCount)
            Put(0, 8 - FCount);
        return FOut;
    }

private:
    QByteArray FOut;
    quint8 FByte = 0;
    int FCount = 0;
};

void PutShortTag(QByteArray& out, int code, const QByteArray& body)
{
    // The code sits above a six-bit length: code 9 with 3 bytes gives 579, or 0x243, stored as 43
    // 02. A length of 63 announces the long form in SWF, so a body may have at most 62 bytes.
    const quint16 header = quint16((code << 6) | body.size());
    out.append(char(header & 0xFF));
    out.append(char(header >> 8));
    out.append(body);
}

} // namespace

void CopyCorpusMovie(const QString& relative, const QString& path)
{
    const QString source = QStringLiteral(LK_CORPUS_DIR "/visual/") + relative;
    QDir().mkpath(QFileInfo(path).path());
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(source, path)) << source.toStdString();
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

void WriteFramesMovie(const QString& path, int frames)
{
    BitWriter rect;
    // A five-bit field gives the width of the four numbers that follow: xmin, xmax, ymin and ymax
    // in twips, here 100 by 75 pixels. That makes 5 + 4 * 13 = 57 bits, padded to 8 bytes.
    rect.Put(13, 5);
    for (quint32 v : {0u, 2000u, 0u, 1500u})
        rect.Put(v, 13);
    QByteArray body = rect.Take();
    body.append(char(0)).append(char(12)); // 12 frames per second (8.8)
    // The frame count is 16 bits, low byte first, and must match the number of show-frame tags
    // below.
    body.append(char(frames & 0xFF)).append(char(frames >> 8));
    PutShortTag(body, 9, QByteArray::fromHex("3366cc")); // background colour
    for (int i = 0; i < frames; ++i)
        PutShortTag(body, 1, {}); // show frame
    PutShortTag(body, 0, {});
    QByteArray file("FWS");
    file.append(char(6));
    // The length covers the whole file, including the 8 bytes of signature, version and length.
    // With 40 frames the body has 99 bytes, so 107 is stored, low byte first.
    const quint32 length = quint32(8 + body.size());
    for (int i = 0; i < 4; ++i)
        file.append(char((length >> (8 * i)) & 0xFF));
    file.append(body);
    QDir().mkpath(QFileInfo(path).path());
    QFile out(path);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(file);
}

bool PumpUntil(const std::function<bool()>& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QTest::qWait(5);
    // Asked once more so that a condition met during the last wait still counts. `done` runs
    // repeatedly and should have no side effects.
    return done();
}

void WireTest::SetUp() { ASSERT_TRUE(dir.isValid()); }

void WireTest::TearDown() { CloseFrame(); }

// A test may close its frame early; the call from TearDown then finds a null pointer and does
// nothing.
void WireTest::CloseFrame()
{
    if (frame)
        frame->SaveFrameState();
    frame.reset();
}

void WireTest::MakeFrame(const std::function<void(TProgramSettings&)>& configure)
{
    frame = std::make_unique<TMainFrame>(nullptr);
    // The first full screen's notice would wait for a click: tests that want it ask for it.
    frame->Settings().FirstTimeInFullScreen = true;
    if (configure)
        configure(frame->Settings());
    frame->resize(1000, 700);
    frame->show();
    frame->Initialise();
    frame->RestorePanelSizes();
    frame->SetMainWindowReady(true);
    QTest::qWait(1);
}
