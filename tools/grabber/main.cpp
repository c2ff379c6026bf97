// lumenkite-grabber --channel FD [--test-hooks]
// The thumbnail worker's helper: reads grab requests from the channel (a socket the program
// hands over as descriptor FD), renders each movie's thumbnail frame with the engine and writes
// the reply. It ends when the channel closes, on a malformed request, and after a grab that failed
// inside the engine (the program starts a fresh helper for the next movie). The program limits
// its memory and kills it when a grab passes its time; an alarm ends it as well should the
// program be gone while a grab hangs.
//
// --test-hooks lets tests reach the failures a hostile movie would cause: a movie whose file name
// starts with "lk-hook-hang" never finishes, "lk-hook-crash" kills the helper mid-request and
// "lk-hook-alloc" allocates far past any sane memory limit.

#include "thumbs/grabprotocol.h"
#include "thumbs/moviesnapshot.h"

#include "swf/movie.h"

#include <QFileInfo>
#include <QGuiApplication>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <memory>
#include <new>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

namespace {

// Past the budget the program has killed us long ago; this is for when it is gone.
constexpr unsigned kAlarmSlackSeconds = 30;

bool ReadExactly(int fd, char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd, data + done, size - done);
        if (got == 0)
            return false;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        done += size_t(got);
    }
    return true;
}

// Allocates without touching until the address space runs out; true when it never did.
bool AllocateFarTooMuch()
{
    constexpr size_t kChunk = size_t(64) << 20;
    constexpr size_t kChunks = 1024; // 64 GiB
    std::vector<std::unique_ptr<char[]>> chunks;
    chunks.reserve(kChunks);
    try {
        for (size_t i = 0; i < kChunks; ++i)
            chunks.emplace_back(new char[kChunk]);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

TMovieFrame RunHook(const QString& name, bool& handled)
{
    handled = true;
    TMovieFrame frame;
    if (name.startsWith(QLatin1String("lk-hook-hang"))) {
        static std::atomic<unsigned long> spin{0};
        for (;;)
            spin.fetch_add(1, std::memory_order_relaxed);
    }
    if (name.startsWith(QLatin1String("lk-hook-crash")))
        ::raise(SIGKILL);
    if (name.startsWith(QLatin1String("lk-hook-alloc"))) {
        frame.failure = AllocateFarTooMuch() ? TGrabFailure::None : TGrabFailure::Broken;
        return frame;
    }
    handled = false;
    return frame;
}

} // namespace

int main(int argc, char** argv)
{
    int channel = -1;
    bool hooks = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (arg == "--channel" && i + 1 < argc)
            channel = QByteArray(argv[++i]).toInt();
        else if (arg == "--test-hooks")
            hooks = true;
    }
    if (channel < 0)
        return 2;
    ::signal(SIGPIPE, SIG_IGN);

    // Text fields need fonts, which the offscreen platform provides; no display is used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    swf::setDeviceFontProvider(std::make_shared<swf::SystemDeviceFonts>());

    if (!grabwire::WriteAll(channel, grabwire::EncodeReady()))
        return 0;
    for (;;) {
        char header[grabwire::kHeaderBytes];
        if (!ReadExactly(channel, header, sizeof header))
            return 0; // the program closed the channel
        const int64_t length = grabwire::BodyLength(header, grabwire::kRequestMagic, grabwire::kMaxRequestBody);
        if (length < 0)
            return 3;
        QByteArray body(qsizetype(length), Qt::Uninitialized);
        grabwire::TRequest request;
        if (!ReadExactly(channel, body.data(), size_t(length)) || !grabwire::DecodeRequestBody(body, request))
            return 3;

        ::alarm(request.budgetMs / 1000 + kAlarmSlackSeconds);
        bool hooked = false;
        TMovieFrame frame;
        if (hooks)
            frame = RunHook(QFileInfo(request.path).fileName(), hooked);
        if (!hooked)
            frame = renderMovieThumbnailFrame(request.path, request.size, QDeadlineTimer(qint64(request.budgetMs)));
        ::alarm(0);

        const grabwire::TReply reply = grabwire::ReplyFromFrame(frame);
        if (!grabwire::WriteAll(channel, grabwire::EncodeReply(reply)))
            return 0;
        if (reply.status == grabwire::TStatus::Broken)
            return 0;
    }
}
