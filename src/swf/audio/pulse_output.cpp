// The sound server output: a libpulse playback stream on the library's own thread. The write
// callback mixes exactly what the server asks for, so the buffer stays at the target latency.

#include "swf/audio/output.h"

#ifdef LK_HAVE_PULSE
#include <pulse/pulseaudio.h>

#include <atomic>
#include <string>
#include <vector>
#endif

namespace swf::audio {

#ifdef LK_HAVE_PULSE
namespace {

// A quarter of this, 12.5 ms, becomes the smallest refill the server asks for.
constexpr pa_usec_t kTargetLatencyUs = 50'000;

// The owner's thread calls attach, advance and realTime, while the callbacks run on the loop
// thread with the loop lock held. ready_ is atomic because both sides use it without a shared
// lock; mixer_ is swapped only under the loop lock once the loop runs.
class PulseOutput final : public AudioOutput {
public:
    // Each early return leaves started_ false and ready_ never set, so the object still works
    // through fallback_.
    explicit PulseOutput(const char* name)
    {
        loop_ = pa_threaded_mainloop_new();
        if (!loop_)
            return;
        context_ = pa_context_new(pa_threaded_mainloop_get_api(loop_), name);
        if (!context_)
            return;
        name_ = name;
        // Set before connecting, so that no state change can be missed.
        pa_context_set_state_callback(context_, &PulseOutput::onContextState, this);
        // No server, no sound: the connection fails (now or from the loop) and nothing is reported.
        if (pa_context_connect(context_, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return;
        pa_threaded_mainloop_start(loop_);
        started_ = true;
    }

    ~PulseOutput() override
    {
        // Stopping joins the loop thread, so no callback can run during the teardown below. It
        // must be called without the loop lock held. The stream then goes before its context, and
        // the context before the loop whose API it uses.
        if (started_)
            pa_threaded_mainloop_stop(loop_);
        if (stream_) {
            pa_stream_disconnect(stream_);
            pa_stream_unref(stream_);
        }
        if (context_) {
            pa_context_disconnect(context_);
            pa_context_unref(context_);
        }
        if (loop_)
            pa_threaded_mainloop_free(loop_);
    }

    void attach(std::shared_ptr<Mixer> mixer) override
    {
        // Keeps write() from using mixer_ while it is replaced.
        if (started_)
            pa_threaded_mainloop_lock(loop_);
        mixer_ = mixer;
        fallback_.attach(std::move(mixer));
        if (started_)
            pa_threaded_mainloop_unlock(loop_);
    }

    bool realTime() const override { return ready_.load(); }

    void advance(size_t frames) override
    {
        // Once the stream is ready the server pulls from the mixer through write(); advancing here
        // too would consume the sound twice.
        if (!ready_.load())
            fallback_.advance(frames);
    }

private:
    static void onContextState(pa_context* c, void* self) { static_cast<PulseOutput*>(self)->contextState(c); }
    static void onStreamState(pa_stream* s, void* self)
    {
        auto* me = static_cast<PulseOutput*>(self);
        pa_stream_state_t st = pa_stream_get_state(s);
        // Any state but ready, including failure, hands the work back to fallback_.
        me->ready_.store(st == PA_STREAM_READY);
    }
    static void onWrite(pa_stream* s, size_t bytes, void* self) { static_cast<PulseOutput*>(self)->write(s, bytes); }

    void contextState(pa_context* c)
    {
        pa_context_state_t st = pa_context_get_state(c);
        // The stream_ check makes the stream at most once per context.
        if (st == PA_CONTEXT_READY && !stream_) {
            pa_sample_spec spec{PA_SAMPLE_S16LE, uint32_t(kOutputRate), 2};
            stream_ = pa_stream_new(c, name_.c_str(), &spec, nullptr);
            if (!stream_)
                return;
            pa_stream_set_state_callback(stream_, &PulseOutput::onStreamState, this);
            pa_stream_set_write_callback(stream_, &PulseOutput::onWrite, this);
            pa_buffer_attr attr;
            // uint32_t(-1) leaves a field to the server's default.
            attr.maxlength = uint32_t(-1);
            attr.tlength = uint32_t(pa_usec_to_bytes(kTargetLatencyUs, &spec));
            attr.prebuf = uint32_t(-1);
            attr.minreq = uint32_t(pa_usec_to_bytes(kTargetLatencyUs / 4, &spec));
            attr.fragsize = uint32_t(-1);
            pa_stream_connect_playback(stream_, nullptr, &attr, PA_STREAM_ADJUST_LATENCY, nullptr, nullptr);
        } else if (!PA_CONTEXT_IS_GOOD(st)) {
            ready_.store(false);
        }
    }

    void write(pa_stream* s, size_t bytes)
    {
        // A frame is two 16-bit samples: a request for 1000 bytes gives 250 frames and 500
        // samples.
        const size_t frames = bytes / 4;
        buffer_.resize(frames * 2);
        if (mixer_)
            mixer_->mix(buffer_.data(), frames);
        else
            std::fill(buffer_.begin(), buffer_.end(), int16_t(0));
        // With no free callback the library copies the data, so buffer_ can be reused on the next
        // request.
        pa_stream_write(s, buffer_.data(), frames * 4, nullptr, 0, PA_SEEK_RELATIVE);
    }

    pa_threaded_mainloop* loop_ = nullptr;
    pa_context* context_ = nullptr;
    pa_stream* stream_ = nullptr;
    std::string name_;
    bool started_ = false;
    std::atomic<bool> ready_{false};
    std::shared_ptr<Mixer> mixer_;
    NullOutput fallback_;
    std::vector<int16_t> buffer_;
};

} // namespace

std::unique_ptr<AudioOutput> makeSystemOutput(const char* streamName)
{
    return std::make_unique<PulseOutput>(streamName);
}

#else

std::unique_ptr<AudioOutput> makeSystemOutput(const char*) { return nullptr; }

#endif

} // namespace swf::audio
