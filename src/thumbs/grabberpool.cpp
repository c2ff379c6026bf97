/*
 * Grabs movie frames in helper processes, so that a crash or hang in the engine does not take the
 * program down. TryGrab takes an idle helper or starts one, sends it a request over a socket pair
 * and waits for the reply. The helper returns to the idle list unless the grab failed as Broken or
 * the exchange itself failed. The mutex guards that list and is not held during a grab, so threads
 * can work in parallel, each with its own helper. When no helper can be had, the frame source at
 * the end grabs in process.
 */
#include "thumbs/grabberpool.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QtGlobal>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The helper's end of the channel, as the helper is told on its command line.
constexpr int kChannelFd = 3;
// Longest single wait, so that a stop request is seen promptly.
constexpr int kPollSliceMs = 20;
const char kExecutableName[] = "lumenkite-grabber";
// Starts that may fail in a row before the pool gives up on helpers.
constexpr int kStartAttempts = 3;

// Closed stands for both the end of the stream and a socket error. The other two are kept apart
// because Grab reports them as different outcomes.
enum class IoResult { Done, Closed, TimedOut, Cancelled };

// Reads exactly `size` bytes, waiting at most until `killAt`.
IoResult ReadExactly(int fd, char* data, size_t size, QDeadlineTimer killAt, const TCancelCheck& cancelled)
{
    size_t done = 0;
    while (done < size) {
        if (cancelled && cancelled())
            return IoResult::Cancelled;
        const qint64 left = killAt.remainingTime();
        // An endless deadline reports -1, so only exactly 0 means that the time is up.
        if (left == 0)
            return IoResult::TimedOut;
        pollfd p{fd, POLLIN, 0};
        // With 500 ms left this waits 20, with 7 left it waits 7, and without a deadline it waits
        // 20.
        const int wait = left < 0 ? kPollSliceMs : int(std::min<qint64>(left, kPollSliceMs));
        const int ready = ::poll(&p, 1, wait);
        if (ready < 0 && errno != EINTR)
            return IoResult::Closed;
        // The slice ran out or a signal came in; go round to test the stop request and the
        // deadline again.
        if (ready <= 0)
            continue;
        // A hang-up also ends the poll, and shows here as 0 bytes or an error.
        const ssize_t got = ::recv(fd, data + done, size - done, 0);
        if (got == 0)
            return IoResult::Closed;
        if (got < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return IoResult::Closed;
        }
        done += size_t(got);
    }
    return IoResult::Done;
}

// Reads one whole message of `magic` whose body is at most `maxBody` bytes.
IoResult ReadMessage(int fd, uint32_t magic, uint32_t maxBody, QDeadlineTimer killAt, const TCancelCheck& cancelled,
                     QByteArray& body, bool& malformed)
{
    malformed = false;
    char header[grabwire::kHeaderBytes];
    IoResult r = ReadExactly(fd, header, sizeof header, killAt, cancelled);
    if (r != IoResult::Done)
        return r;
    // The length is checked before the buffer is sized, so a bad header cannot ask for more than
    // maxBody.
    const int64_t length = grabwire::BodyLength(header, magic, maxBody);
    if (length < 0) {
        // A rejected header still returns Done, so callers must test this flag as well as the
        // result.
        malformed = true;
        return IoResult::Done;
    }
    body.resize(qsizetype(length));
    return ReadExactly(fd, body.data(), size_t(length), killAt, cancelled);
}

} // namespace

// ---- One helper ---------------------------------------------------------------------------------

std::unique_ptr<TGrabberProcess> TGrabberProcess::Start(const TGrabberOptions& options, const TCancelCheck& cancelled)
{
    if (options.executable.isEmpty())
        return nullptr;
    // Everything the child needs is made before fork: between fork and exec only system calls run.
    const QByteArray program = QFileInfo(options.executable).absoluteFilePath().toLocal8Bit();
    const QByteArray channelArg = QByteArray::number(kChannelFd);
    // These pointers refer to the two byte arrays above, which must stay alive up to the exec.
    std::vector<const char*> argv{program.constData(), "--channel", channelArg.constData()};
    if (options.testHooks)
        argv.push_back("--test-hooks");
    // execv finds the end of the list by this null, so it goes in after the optional argument.
    argv.push_back(nullptr);
    rlimit memory{};
    // Soft and hard limit are equal, so an ordinary process cannot raise its own limit again.
    memory.rlim_cur = memory.rlim_max = rlim_t(options.memoryLimitBytes);
    const rlimit noCore{0, 0};

    int pair[2];
    // Close-on-exec keeps both ends out of other programs started meanwhile. A stray copy of the
    // helper's end would hide the end of the stream from this side.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return nullptr;
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    if (devNull < 0) {
        ::close(pair[0]);
        ::close(pair[1]);
        return nullptr;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Child. Move both descriptors out of the way first, then lay out 0-2 (nothing) and 3 (the
        // channel) and close every other descriptor the program had open.
        const int channel = ::fcntl(pair[1], F_DUPFD, 10);
        // F_DUPFD with 10 returns a number of at least 10, out of reach of the dup2 calls below.
        // Had the channel been descriptor 0, for instance, the first dup2 would have replaced it.
        const int nothing = ::fcntl(devNull, F_DUPFD, 10);
        // _exit skips the exit handlers and buffered output that the child copied from the
        // program.
        if (channel < 0 || nothing < 0)
            ::_exit(127);
        ::dup2(nothing, 0);
        ::dup2(nothing, 1);
        ::dup2(nothing, 2); // the engine's and Qt's messages are of no use to anyone here
        ::dup2(channel, kChannelFd);
        ::close_range(kChannelFd + 1, ~0U, 0);
        ::setrlimit(RLIMIT_AS, &memory);
        ::setrlimit(RLIMIT_CORE, &noCore);
        // Signal dispositions and the mask are inherited through exec: start the helper plain.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGPIPE, SIG_DFL);
        ::execv(argv[0], const_cast<char* const*>(argv.data()));
        ::_exit(127);
    }
    ::close(pair[1]);
    ::close(devNull);
    if (pid < 0) {
        ::close(pair[0]);
        return nullptr;
    }
    // From here the object owns the process and the socket, so an early return cleans up both. The
    // helper's end is already closed on this side, so a helper that dies ends the read at once and
    // not after the whole start timeout.
    std::unique_ptr<TGrabberProcess> helper(new TGrabberProcess(pid, pair[0]));
    // The helper says it is ready once its engine is set up; a program that is not a helper, or
    // that cannot start, never does.
    QByteArray body;
    bool malformed = false;
    const IoResult r = ReadMessage(helper->m_fd, grabwire::kReadyMagic, 0, QDeadlineTimer(options.startTimeoutMs),
                                   cancelled, body, malformed);
    if (r != IoResult::Done || malformed)
        return nullptr; // the destructor kills and reaps it
    return helper;
}

TGrabberProcess::~TGrabberProcess() { Kill(); }

// Can be called repeatedly, since each part marks its field with -1 once done. Waiting after
// SIGKILL collects the exit status, so no zombie process stays behind.
void TGrabberProcess::Kill()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (m_pid > 0) {
        ::kill(m_pid, SIGKILL);
        while (::waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
}

bool TGrabberProcess::Alive()
{
    if (m_pid <= 0 || m_fd < 0)
        return false;
    const pid_t ended = ::waitpid(m_pid, nullptr, WNOHANG);
    if (ended == m_pid) {
        // waitpid has just reaped the process, and the system may give its number to another.
        // Clearing it first keeps Kill from signalling that one, so Kill only closes the socket.
        m_pid = -1;
        Kill();
        return false;
    }
    return true;
}

// Only a reply that decodes leaves the helper running. After a timeout or a cancel its answer
// could still arrive and be taken for the reply to the next request, so those paths end in Kill
// too. A failed write counts as a crash.
TGrabberProcess::Outcome TGrabberProcess::Grab(const grabwire::TRequest& request, QDeadlineTimer killAt,
                                               const TCancelCheck& cancelled, grabwire::TReply& reply)
{
    Outcome outcome = Outcome::Crashed;
    if (m_fd >= 0 && grabwire::WriteAll(m_fd, grabwire::EncodeRequest(request))) {
        QByteArray body;
        bool malformed = false;
        switch (ReadMessage(m_fd, grabwire::kReplyMagic, grabwire::MaxReplyBody(request.size), killAt, cancelled, body,
                            malformed)) {
        case IoResult::Done:
            if (!malformed && grabwire::DecodeReplyBody(body, request.size, reply))
                return Outcome::Reply;
            outcome = Outcome::Crashed; // a helper that talks nonsense is as good as crashed
            break;
        case IoResult::Closed:
            outcome = Outcome::Crashed;
            break;
        case IoResult::TimedOut:
            outcome = Outcome::TimedOut;
            break;
        case IoResult::Cancelled:
            outcome = Outcome::Cancelled;
            break;
        }
    }
    Kill();
    return outcome;
}

// ---- The pool -----------------------------------------------------------------------------------

TGrabberPool::TGrabberPool(TGrabberOptions options) : m_options(std::move(options)) {}

TGrabberPool::~TGrabberPool() { Shutdown(); }

void TGrabberPool::Shutdown()
{
    std::lock_guard lock(m_mutex);
    // Destroying the entries kills and reaps the idle helpers. One that is busy with a grab is
    // owned by that call and is not in the list.
    m_idle.clear();
}

int TGrabberPool::IdleCount()
{
    std::lock_guard lock(m_mutex);
    return int(m_idle.size());
}

QString TGrabberPool::DefaultExecutable()
{
    // applicationDirPath needs an application object. The empty result here, or when no executable
    // file is found, means that there is no helper to start.
    if (!QCoreApplication::instance())
        return QString();
    const QFileInfo beside(QCoreApplication::applicationDirPath() + QLatin1Char('/') + QLatin1String(kExecutableName));
    return beside.isFile() && beside.isExecutable() ? beside.absoluteFilePath() : QString();
}

// For callers without a fallback of their own: having no helper is reported as a broken movie.
TMovieFrame TGrabberPool::Grab(const QString& path, QSize size, QDeadlineTimer deadline, const TCancelCheck& cancelled)
{
    if (std::optional<TMovieFrame> frame = TryGrab(path, size, deadline, cancelled))
        return *frame;
    TMovieFrame none;
    none.failure = TGrabFailure::Broken;
    return none;
}

// An empty result means that no helper was available and the movie was not tried. A frame with a
// failure set is a final answer.
std::optional<TMovieFrame> TGrabberPool::TryGrab(const QString& path, QSize size, QDeadlineTimer deadline,
                                                 const TCancelCheck& cancelled)
{
    TMovieFrame frame;
    // Refuses what the protocol cannot carry before a helper is involved. The path is measured in
    // UTF-8 bytes, which can be more than its characters.
    if (size.width() < 1 || size.height() < 1 || size.width() > grabwire::kMaxSide || size.height() > grabwire::kMaxSide
        || path.toUtf8().size() > grabwire::kMaxPathBytes) {
        frame.failure = TGrabFailure::Broken;
        return frame;
    }
    std::unique_ptr<TGrabberProcess> helper;
    {
        std::lock_guard lock(m_mutex);
        // Takes the helper returned last and drops dead ones on the way, until one is alive or the
        // list is empty.
        while (!m_idle.empty() && !helper) {
            helper = std::move(m_idle.back());
            m_idle.pop_back();
            if (!helper->Alive())
                helper.reset();
        }
    }
    qint64 startMs = 0;
    if (!helper) {
        // Tested after the idle list, so helpers that already run are still used once starting has
        // been given up.
        if (m_failedStarts.load() >= kStartAttempts)
            return std::nullopt;
        QElapsedTimer starting;
        starting.start();
        helper = TGrabberProcess::Start(m_options, cancelled);
        startMs = starting.elapsed();
        // A start cut short by a stop request says nothing about the helper, so it is not counted
        // as failed.
        if (!helper && cancelled && cancelled()) {
            frame.failure = TGrabFailure::Cancelled;
            return frame;
        }
        if (!helper) {
            ++m_failedStarts;
            return std::nullopt;
        }
        m_failedStarts = 0;
        ++m_started;
    }

    // Starting a helper is the program's cost, not the movie's.
    const qint64 remaining = deadline.isForever() ? qint64(24) * 3600 * 1000 : deadline.remainingTime() + startMs;
    grabwire::TRequest request;
    request.path = path;
    request.size = size;
    // With 5000 ms allowed and a start that took 300, the deadline has 4700 left and the budget is
    // 5000 again. An endless deadline becomes 24 hours, 86400000 ms, which fits the 32-bit field.
    request.budgetMs = uint32_t(std::clamp<qint64>(remaining, 0, UINT32_MAX));
    grabwire::TReply reply;
    // The kill time lies beyond the budget, so a helper that notices its own timeout can still
    // answer and be kept.
    switch (helper->Grab(request, QDeadlineTimer(remaining + m_options.killGraceMs), cancelled, reply)) {
    case TGrabberProcess::Outcome::Reply:
        frame = grabwire::FrameFromReply(reply);
        // After a failure inside the engine the helper's state is not trusted with another movie.
        if (frame.failure != TGrabFailure::Broken) {
            std::lock_guard lock(m_mutex);
            m_idle.push_back(std::move(helper));
        }
        return frame;
    case TGrabberProcess::Outcome::Crashed:
        // Reported as a result and not as a missing helper, so the frame source does not try a
        // movie that crashed the helper inside the program itself.
        frame.failure = TGrabFailure::Broken;
        return frame;
    case TGrabberProcess::Outcome::TimedOut:
        frame.failure = TGrabFailure::TimedOut;
        return frame;
    case TGrabberProcess::Outcome::Cancelled:
        frame.failure = TGrabFailure::Cancelled;
        return frame;
    }
    return frame;
}

// ---- The program's frame source ---------------------------------------------------------------

TFrameSource OutOfProcessFrameSource()
{
    return [](const QString& path, QSize size, QDeadlineTimer deadline, const TCancelCheck& cancelled) {
        // Made on the first call and shared by later calls from whatever thread. The helper is
        // looked up only then.
        static TGrabberPool pool{TGrabberOptions{TGrabberPool::DefaultExecutable()}};
        static std::once_flag told;
        if (!pool.Options().executable.isEmpty()) {
            if (std::optional<TMovieFrame> frame = pool.TryGrab(path, size, deadline, cancelled))
                return *frame;
            std::call_once(
                told, [] { qWarning("thumbnails: the grabber helper could not be started; grabbing in process"); });
        } else {
            std::call_once(
                told, [] { qWarning("thumbnails: no %s next to the program; grabbing in process", kExecutableName); });
        }
        // Reached when there is no helper executable or TryGrab returned nothing; a failed grab
        // has already been returned above.
        return renderMovieThumbnailFrame(path, size, deadline, cancelled);
    };
}
