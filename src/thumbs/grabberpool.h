#pragma once
// Thumbnail grabs in helper processes, so that a movie that crashes the engine, hangs it or eats
// memory costs a placeholder instead of the program. Each helper ("lumenkite-grabber", found next
// to the running executable) is started on demand, serves one grab at a time and stays alive
// across movies; it runs with an address-space limit and gets no descriptor of ours but its
// channel. A helper that crashes, passes the time limit, runs out of memory or breaks the protocol
// is killed and the next grab starts a fresh one.

#include "thumbs/grabprotocol.h"
#include "thumbs/thumbgrabber.h"

#include <QString>

#include <sys/types.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

struct TGrabberOptions {
    QString executable;                     // the helper program
    uint64_t memoryLimitBytes = 1ull << 30; // RLIMIT_AS of each helper
    int startTimeoutMs = 10000;             // the longest a helper may take to get ready
    // Extra time past the movie's own budget before the helper is killed: the helper ends a slow
    // grab itself between steps and replies; the kill is for a helper that cannot.
    int killGraceMs = 1000;
    bool testHooks = false; // lets tests make a helper hang, crash or over-allocate
};

// One helper process and its channel. Not thread-safe: one grab at a time.
class TGrabberProcess {
public:
    // Null when the helper does not get ready in time (or `cancelled` says so meanwhile).
    static std::unique_ptr<TGrabberProcess> Start(const TGrabberOptions& options, const TCancelCheck& cancelled = {});
    ~TGrabberProcess();
    TGrabberProcess(const TGrabberProcess&) = delete;
    TGrabberProcess& operator=(const TGrabberProcess&) = delete;

    enum class Outcome { Reply, Crashed, TimedOut, Cancelled };
    // Sends one request and waits for its reply until `killAt`. Anything but Reply leaves the
    // helper dead (killed and reaped).
    Outcome Grab(const grabwire::TRequest& request, QDeadlineTimer killAt, const TCancelCheck& cancelled,
                 grabwire::TReply& reply);
    // False once the process has ended (checked without waiting).
    bool Alive();
    pid_t Pid() const { return m_pid; }

private:
    TGrabberProcess(pid_t pid, int fd) : m_pid(pid), m_fd(fd) {}
    void Kill();

    pid_t m_pid = -1;
    int m_fd = -1;
};

// The helpers of the program (or of a test): a grab takes an idle helper or starts one. Safe to
// use from several threads at once; each grab has a helper to itself.
class TGrabberPool {
public:
    explicit TGrabberPool(TGrabberOptions options);
    ~TGrabberPool();

    // Grabs a movie's thumbnail frame in a helper. The deadline covers loading and rendering;
    // time spent starting a helper is not charged to the movie.
    TMovieFrame Grab(const QString& path, QSize size, QDeadlineTimer deadline, const TCancelCheck& cancelled = {});
    // The same, but nothing when no helper could be had (none installed, or it does not start).
    // After a few starts in a row fail, no more are tried.
    std::optional<TMovieFrame> TryGrab(const QString& path, QSize size, QDeadlineTimer deadline,
                                       const TCancelCheck& cancelled = {});

    const TGrabberOptions& Options() const { return m_options; }
    // Helpers started so far; helpers idle now.
    int StartedCount() const { return m_started.load(); }
    int IdleCount();
    // Kills every idle helper (a busy one ends with its grab).
    void Shutdown();

    // "lumenkite-grabber" next to the running executable, or empty when there is none.
    static QString DefaultExecutable();

private:
    TGrabberOptions m_options;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<TGrabberProcess>> m_idle;
    std::atomic<int> m_started{0};
    std::atomic<int> m_failedStarts{0}; // in a row
};

// The worker's frame source: grabs in helper processes of one pool shared by the program; when no
// helper program is installed, or one cannot be started, the grab runs in this process (said
// once in the log).
TFrameSource OutOfProcessFrameSource();
