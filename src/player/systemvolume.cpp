#include "player/systemvolume.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <memory>

#ifdef LK_HAVE_PULSE
#include <pulse/pulseaudio.h>
#endif

unsigned volumeToMixerLevel(int value)
{
    value = std::clamp(value, 0, 100);
    // nearbyint rounds by the current mode, which is to nearest with ties to even.
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const double level = std::nearbyint(value / 100.0 * 65535.0);
    std::fesetround(previous);
    return unsigned(level);
}

int mixerLevelToVolume(unsigned level)
{
    level = std::min(level, 65535u);
    return int(std::lround(level * 100.0 / 65535.0));
}

#ifdef LK_HAVE_PULSE
namespace {

constexpr int kBudgetMs = 200;

// A connection to the sound server, driven by hand so that every wait is bounded. One is kept for
// the life of the program (see session()): a slider drag sends many steps in a row.
class PulseSession {
public:
    PulseSession() : m_deadline(kBudgetMs)
    {
        m_loop = pa_mainloop_new();
        if (!m_loop)
            return;
        m_context = pa_context_new(pa_mainloop_get_api(m_loop), "Lumenkite");
        if (!m_context)
            return;
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return;
        while (true) {
            const pa_context_state_t state = pa_context_get_state(m_context);
            if (state == PA_CONTEXT_READY) {
                m_ready = true;
                return;
            }
            if (!PA_CONTEXT_IS_GOOD(state) || !iterate())
                return;
        }
    }
    ~PulseSession()
    {
        if (m_context) {
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
        }
        if (m_loop)
            pa_mainloop_free(m_loop);
    }
    PulseSession(const PulseSession&) = delete;
    PulseSession& operator=(const PulseSession&) = delete;

    // Ready and still connected.
    bool ready() const { return m_ready && m_context && pa_context_get_state(m_context) == PA_CONTEXT_READY; }
    // A fresh time budget for the next operation.
    void arm() { m_deadline = QDeadlineTimer(kBudgetMs); }
    pa_context* context() const { return m_context; }

    // Runs the loop until the operation is done; false when the budget ran out first.
    bool wait(pa_operation* op)
    {
        if (!op)
            return false;
        bool done = true;
        while (pa_operation_get_state(op) == PA_OPERATION_RUNNING) {
            if (!iterate()) {
                pa_operation_cancel(op);
                done = false;
                break;
            }
        }
        pa_operation_unref(op);
        return done;
    }

    // Name of the default output, empty when unknown.
    QByteArray defaultSink()
    {
        QByteArray name;
        auto onInfo = [](pa_context*, const pa_server_info* info, void* userdata) {
            if (info && info->default_sink_name)
                *static_cast<QByteArray*>(userdata) = info->default_sink_name;
        };
        wait(pa_context_get_server_info(m_context, onInfo, &name));
        return name;
    }

private:
    // One bounded step of the loop.
    bool iterate()
    {
        const qint64 left = m_deadline.remainingTime();
        if (left <= 0)
            return false;
        if (pa_mainloop_prepare(m_loop, int(left * 1000)) < 0)
            return false;
        if (pa_mainloop_poll(m_loop) < 0)
            return false;
        return pa_mainloop_dispatch(m_loop) >= 0;
    }

    QDeadlineTimer m_deadline;
    pa_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    bool m_ready = false;
};

struct SinkVolume {
    bool found = false;
    pa_cvolume volume{};
};

SinkVolume readSinkVolume(PulseSession& session, const QByteArray& sink)
{
    SinkVolume result;
    auto onSink = [](pa_context*, const pa_sink_info* info, int eol, void* userdata) {
        auto* out = static_cast<SinkVolume*>(userdata);
        if (eol == 0 && info && !out->found) {
            out->volume = info->volume;
            out->found = true;
        }
    };
    session.wait(pa_context_get_sink_info_by_name(session.context(), sink.constData(), onSink, &result));
    return result;
}

// The kept connection, made again when the server went away. Callers hold sessionMutex().
QMutex& sessionMutex()
{
    static QMutex mutex;
    return mutex;
}

PulseSession* session()
{
    static std::unique_ptr<PulseSession> kept;
    static QDeadlineTimer retryAfter;
    if (kept && kept->ready()) {
        kept->arm();
        return kept.get();
    }
    // Without a server, do not spend the connection budget on every slider step.
    if (!retryAfter.hasExpired())
        return nullptr;
    kept = std::make_unique<PulseSession>();
    if (!kept->ready()) {
        kept.reset();
        retryAfter = QDeadlineTimer(2000);
        return nullptr;
    }
    kept->arm();
    return kept.get();
}

} // namespace

int GetSystemVolume()
{
    try {
        QMutexLocker lock(&sessionMutex());
        PulseSession* s = session();
        if (!s)
            return 0;
        PulseSession& session = *s;
        const QByteArray sink = session.defaultSink();
        if (sink.isEmpty())
            return 0;
        const SinkVolume sv = readSinkVolume(session, sink);
        if (!sv.found || !pa_cvolume_valid(&sv.volume))
            return 0;
        // The loudest channel is the volume; the others keep their balance to it.
        const pa_volume_t top = pa_cvolume_max(&sv.volume);
        const double level = std::min(65535.0, double(top) * 65535.0 / PA_VOLUME_NORM);
        return mixerLevelToVolume(unsigned(std::lround(level)));
    } catch (...) {
        return 0;
    }
}

void SetSystemVolume(int value)
{
    try {
        QMutexLocker lock(&sessionMutex());
        PulseSession* s = session();
        if (!s)
            return;
        PulseSession& session = *s;
        const QByteArray sink = session.defaultSink();
        if (sink.isEmpty())
            return;
        SinkVolume sv = readSinkVolume(session, sink);
        if (!sv.found || !pa_cvolume_valid(&sv.volume))
            return;
        const unsigned level = volumeToMixerLevel(value);
        const auto paLevel = pa_volume_t(std::lround(double(level) * PA_VOLUME_NORM / 65535.0));
        // Scaling keeps the left/right balance the user set elsewhere; all-silent channels
        // have no balance left to keep and are set alike.
        if (pa_cvolume_max(&sv.volume) == PA_VOLUME_MUTED)
            pa_cvolume_set(&sv.volume, sv.volume.channels, paLevel);
        else
            pa_cvolume_scale(&sv.volume, paLevel);
        session.wait(
            pa_context_set_sink_volume_by_name(session.context(), sink.constData(), &sv.volume, nullptr, nullptr));
    } catch (...) {
    }
}

#else

int GetSystemVolume() { return 0; }

void SetSystemVolume(int) {}

#endif
