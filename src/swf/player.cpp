#include "swf/movie.h"

#include "swf/audio/playeraudio.h"
#include "swf/format/limits.h"
#include "swf/render/drawlist.h"
#include "swf/render/qpainterbackend.h"
#include "swf/runtime/displaylist.h"
#include "swf/runtime/script_stage.h"
#include "swf/runtime/stagerenderer.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <qnamespace.h>

namespace swf {

// Playback state of one player. Seeking replays frames from the nearest saved state at or before
// the target, so a seek shows exactly what playing from the start would show and costs at most
// kCheckpointInterval frames once the states exist.
class PlayerState final : public StageSoundSink {
public:
    explicit PlayerState(const MovieData& movie) : stage(movie), audio(movie.sounds, movie.info.frameRate)
    {
        // Movies with ActionScript 1/2 run on persistent clips and the script machine instead,
        // which sound their own frames.
        if (movie.info.script == ScriptKind::As12) {
            script = std::make_unique<ScriptStage>(movie);
            script->setAudio(&audio);
        } else {
            stage.setSoundSink(this);
        }
        stage.reset();
        checkpoints.emplace(0, stage);
    }

    // Sound of the root timeline's shown frame: its event sounds, and its stream block.
    void frameSounds()
    {
        audio.runFrameSounds(stage.movie().root, stage.root().frame, kRootClipKey, stage.movie().info.version);
        soundsRan = true;
    }

    void spriteFrameShown(const Timeline& timeline, int frame, uint64_t serial) override
    {
        if (!replaying)
            audio.runFrameSounds(timeline, frame, serial, stage.movie().info.version);
    }
    void instanceRemoved(uint64_t serial) override
    {
        if (!replaying)
            audio.clipRemoved(serial);
    }

    void step()
    {
        const int before = stage.root().frame;
        stage.advance();
        int frame = stage.root().frame;
        if (!replaying && frame != before)
            frameSounds();
        if (frame == 0 || !firstPass) {
            firstPass = false;
            return;
        }
        if (frame % limits::kCheckpointInterval == 0 && !checkpoints.count(frame)
            && storedInstances + stage.instanceCount() <= kCheckpointInstanceBudget) {
            storedInstances += stage.instanceCount();
            checkpoints.emplace(frame, stage);
        }
    }

    void seek(int target)
    {
        int current = stage.root().frame;
        auto it = checkpoints.upper_bound(target);
        --it; // frame 0 is always there
        // Replay from the nearest saved state unless the stage is already on the way there.
        if (!firstPass || target < current || it->first > current) {
            stage = it->second;
            firstPass = true;
        }
        // Frames passed over on the way make no sound; streams start again from the frames shown.
        replaying = true;
        audio.stopStreams();
        while (stage.root().frame < target) {
            int before = stage.root().frame;
            step();
            if (stage.root().frame <= before)
                break; // the timeline cannot get there (should not happen)
        }
        replaying = false;
    }

    static constexpr uint64_t kRootClipKey = 1;
    double frameMs() const
    {
        double rate = stage.movie().info.frameRate;
        return 1000.0 / (rate > 0.01 ? rate : 12.0);
    }

    static constexpr size_t kCheckpointInstanceBudget = 4'000'000;
    Stage stage;
    std::map<int, Stage> checkpoints;
    size_t storedInstances = 0;
    bool firstPass = true; // the stage is as playing from the start would make it
    bool playing = false;
    bool looping = true; // the root timeline starts over after its last frame
    bool replaying = false;
    bool soundsRan = false; // the shown frame's sounds have run
    double pendingMs = 0;
    audio::PlayerAudio audio;
    std::unique_ptr<ScriptStage> script; // declared after the sound it reports to

    std::function<void(const QString&)> trace;
    HostRequestHandler hostRequest;
    QPointF mouse;
    bool mouseDown = false;
    bool focused = true;
    bool pointerHidden = false;
};

Player::Player(std::shared_ptr<const Movie> movie)
    : movie_(std::move(movie)), state_(std::make_unique<PlayerState>(movie_->data()))
{}

Player::~Player() = default;

int Player::currentFrame() const
{
    if (state_->script) {
        state_->script->start();
        return state_->script->root()->frame;
    }
    return state_->stage.root().frame;
}

int Player::totalFrames() const { return movie_->frameCount(); }

bool Player::isPlaying() const { return state_->playing; }

void Player::gotoFrame(int frame)
{
    if (state_->script)
        state_->script->seek(std::clamp(frame, 0, totalFrames() - 1));
    else
        state_->seek(std::clamp(frame, 0, totalFrames() - 1));
    state_->pendingMs = 0;
    // A playing movie sounds from the new frame on (its stream from that frame's block); a
    // stopped one stays quiet until it plays. Scripted clips sound the frames they show.
    if (state_->script) {
        if (state_->playing)
            state_->script->root()->play(); // the seek stopped the root; a playing movie goes on
        else
            state_->audio.timelineHalted(PlayerState::kRootClipKey);
    } else if (state_->playing)
        state_->frameSounds();
    else {
        state_->audio.timelineHalted(PlayerState::kRootClipKey);
        state_->soundsRan = false;
    }
}

void Player::play()
{
    state_->playing = true;
    if (state_->script) {
        state_->script->start();
        state_->script->root()->play();
    } else if (!state_->soundsRan) {
        state_->frameSounds();
    }
}

void Player::stop()
{
    state_->playing = false;
    state_->pendingMs = 0;
    state_->audio.timelineHalted(PlayerState::kRootClipKey);
}

void Player::setLooping(bool looping) { state_->looping = looping; }

bool Player::looping() const { return state_->looping; }

void Player::rewind()
{
    stop();
    gotoFrame(0);
}

void Player::advance()
{
    if (state_->script)
        state_->script->advance(state_->frameMs());
    else
        state_->step();
}

int Player::tick(double elapsedMs)
{
    if (!(elapsedMs > 0))
        return 0;
    // Sounds go on while the timeline is stopped.
    state_->audio.elapse(elapsedMs);
    if (!state_->playing)
        return 0;
    double rate = movie_->info().frameRate;
    if (!(rate > 0.01))
        rate = 12;                // a zero rate in the header: play at the authoring tools' default
    rate = std::min(rate, 120.0); // faster rates are not kept by any display
    double frameMs = 1000.0 / rate;
    state_->pendingMs += elapsedMs;
    int run = 0;
    while (state_->pendingMs >= frameMs && run < limits::kMaxFramesPerTick) {
        if (!state_->looping && totalFrames() > 1 && currentFrame() == totalFrames() - 1) {
            stop(); // the last frame had its time: the movie ends here instead of starting over
            break;
        }
        state_->pendingMs -= frameMs;
        advance();
        ++run;
    }
    if (run == limits::kMaxFramesPerTick)
        state_->pendingMs = std::min(state_->pendingMs, frameMs); // a stalled host does not owe frames
    return run;
}

void Player::render(QPainter& painter, const QRect& viewport, ScaleMode mode) const
{
    std::lock_guard painting(movie_->data().paintMutex);
    QPainterBackend backend(painter);
    render(backend, viewport, mode, painter.worldTransform());
}

void Player::render(RenderBackend& backend, const QRect& viewport, ScaleMode mode, const QTransform& device) const
{
    const MovieData& data = movie_->data();
    FrameSetup setup = frameSetup(data, viewport, mode != ScaleMode::NoScale, device);
    if (state_->script) {
        state_->script->start();
        renderFrame(data, state_->script->snapshot(), backend, setup);
    } else {
        renderFrame(data, state_->stage.root(), backend, setup);
    }
}

FrameCapture Player::capture() const
{
    // Recorded at the stage's own size; FrameCapture::render carries it to any other.
    const MovieInfo& info = movie_->info();
    QRect stage(0, 0, std::max(1, info.stageWidth()), std::max(1, info.stageHeight()));
    auto list = std::make_shared<DrawList>(&movie_->data().dictionary);
    render(*list, stage, ScaleMode::NoScale);
    return FrameCapture(movie_, std::move(list));
}

FrameCapture::FrameCapture(std::shared_ptr<const Movie> movie, std::shared_ptr<const DrawList> list)
    : movie_(std::move(movie)), list_(std::move(list))
{}

bool FrameCapture::samePicture(const FrameCapture& other) const
{
    return movie_ == other.movie_ && list_ && other.list_ && (list_ == other.list_ || list_->samePicture(*other.list_));
}

void FrameCapture::render(QPainter& painter, const QRect& viewport, ScaleMode mode) const
{
    if (!movie_ || !list_)
        return;
    std::lock_guard painting(movie_->data().paintMutex);
    QPainterBackend backend(painter);
    list_->replay(backend, frameSetup(movie_->data(), viewport, mode != ScaleMode::NoScale, painter.worldTransform()));
}

QImage Player::snapshot(QSize size, ScaleMode mode) const
{
    if (size.isEmpty())
        size = QSize(movie_->info().stageWidth(), movie_->info().stageHeight());
    size = size.expandedTo(QSize(1, 1)).boundedTo(QSize(limits::kMaxOutputSide, limits::kMaxOutputSide));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    render(painter, QRect(QPoint(0, 0), size), mode);
    painter.end();
    return image;
}

void Player::setVolume(double volume) { state_->audio.setVolume(std::clamp(volume, 0.0, 1.0)); }

double Player::volume() const { return state_->audio.volume(); }

void Player::setAudioOutput(std::shared_ptr<audio::AudioOutput> output) { state_->audio.setOutput(std::move(output)); }

void Player::advanceAudio(double ms) { state_->audio.elapse(ms); }

audio::PlayerAudio& Player::audio() { return state_->audio; }

} // namespace swf

namespace swf {

void Player::mouseMove(QPointF stagePos)
{
    state_->mouse = stagePos;
    if (state_->script)
        state_->script->mouseMove(stagePos);
}

void Player::mouseDown(QPointF stagePos, MouseButton button)
{
    state_->mouse = stagePos;
    if (button != MouseButton::Left)
        return; // movies of this era only see the main button
    state_->mouseDown = true;
    if (state_->script)
        state_->script->mouseButton(stagePos, true);
}

void Player::mouseUp(QPointF stagePos, MouseButton button)
{
    state_->mouse = stagePos;
    if (button != MouseButton::Left)
        return;
    state_->mouseDown = false;
    if (state_->script)
        state_->script->mouseButton(stagePos, false);
}

void Player::keyDown(int keyCode, char32_t character)
{
    if (state_->script)
        state_->script->key(keyCode, character, true);
}

void Player::keyUp(int keyCode, char32_t character)
{
    if (state_->script)
        state_->script->key(keyCode, character, false);
}

void Player::textInput(char32_t codepoint)
{
    if (state_->script)
        state_->script->textInput(codepoint);
}

bool Player::mouseWheel(int lines) { return state_->script && state_->script->mouseWheel(lines); }

void Player::textControl(const QString& command)
{
    if (state_->script)
        state_->script->textControl(command);
}

void Player::imePreedit(const QString& text, int cursor)
{
    if (state_->script)
        state_->script->imePreedit(text, cursor);
}

void Player::setClipboardText(const QString& text)
{
    if (state_->script)
        state_->script->clipboardText = text;
}

QString Player::clipboardText() const { return state_->script ? state_->script->clipboardText : QString(); }

void Player::setFocused(bool focused)
{
    const bool lost = state_->focused && !focused;
    state_->focused = focused;
    if (lost && state_->script)
        state_->script->windowFocusLost();
}

bool Player::pointerHidden() const { return state_->script ? state_->script->pointerHidden : false; }

QPointF Player::stagePosition(QPointF viewportPos, const QRect& viewport, ScaleMode mode) const
{
    const MovieInfo& info = movie_->info();
    double sw = (double(info.stageRect.xMax) - info.stageRect.xMin) / kTwipsPerPixel;
    double sh = (double(info.stageRect.yMax) - info.stageRect.yMin) / kTwipsPerPixel;
    if (!(sw > 0 && sh > 0) || viewport.isEmpty())
        return viewportPos - QPointF(viewport.topLeft());
    // The same placement render() uses.
    double s = mode == ScaleMode::NoScale ? 1.0 : std::min(viewport.width() / sw, viewport.height() / sh);
    double ox = viewport.x() + std::round((viewport.width() - sw * s) / 2);
    double oy = viewport.y() + std::round((viewport.height() - sh * s) / 2);
    return QPointF((viewportPos.x() - ox) / s, (viewportPos.y() - oy) / s);
}

int Player::keyCodeFromQt(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return qtKey; // the same codes as upper-case ASCII
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return qtKey;
    if (qtKey >= Qt::Key_F1 && qtKey <= Qt::Key_F15)
        return 112 + (qtKey - Qt::Key_F1);
    switch (qtKey) {
    case Qt::Key_Backspace:
        return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 13;
    case Qt::Key_Shift:
        return 16;
    case Qt::Key_Control:
        return 17;
    case Qt::Key_Alt:
        return 18;
    case Qt::Key_Pause:
        return 19;
    case Qt::Key_CapsLock:
        return 20;
    case Qt::Key_Escape:
        return 27;
    case Qt::Key_Space:
        return 32;
    case Qt::Key_PageUp:
        return 33;
    case Qt::Key_PageDown:
        return 34;
    case Qt::Key_End:
        return 35;
    case Qt::Key_Home:
        return 36;
    case Qt::Key_Left:
        return 37;
    case Qt::Key_Up:
        return 38;
    case Qt::Key_Right:
        return 39;
    case Qt::Key_Down:
        return 40;
    case Qt::Key_Insert:
        return 45;
    case Qt::Key_Delete:
        return 46;
    case Qt::Key_NumLock:
        return 144;
    case Qt::Key_ScrollLock:
        return 145;
    case Qt::Key_Semicolon:
    case Qt::Key_Colon:
        return 186;
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        return 187;
    case Qt::Key_Comma:
    case Qt::Key_Less:
        return 188;
    case Qt::Key_Minus:
    case Qt::Key_Underscore:
        return 189;
    case Qt::Key_Period:
    case Qt::Key_Greater:
        return 190;
    case Qt::Key_Slash:
    case Qt::Key_Question:
        return 191;
    case Qt::Key_QuoteLeft:
    case Qt::Key_AsciiTilde:
        return 192;
    case Qt::Key_BracketLeft:
    case Qt::Key_BraceLeft:
        return 219;
    case Qt::Key_Backslash:
    case Qt::Key_Bar:
        return 220;
    case Qt::Key_BracketRight:
    case Qt::Key_BraceRight:
        return 221;
    case Qt::Key_Apostrophe:
    case Qt::Key_QuoteDbl:
        return 222;
    default:
        return 0;
    }
}

void Player::setTraceHandler(std::function<void(const QString&)> handler)
{
    if (state_->script)
        state_->script->traceHandler = handler;
    state_->trace = std::move(handler);
}

void Player::setScriptStepBudget(uint64_t steps)
{
    if (!state_->script)
        return;
    avm1::Vm& vm = state_->script->vm();
    avm1::Limits limits = vm.limits();
    limits.maxSteps = steps;
    limits.maxStepsPerFrame = steps;
    vm.setLimits(limits);
}

void Player::setLocalLoads(bool enabled)
{
    if (state_->script)
        state_->script->localLoads = enabled;
}

void Player::setScreenResolution(int width, int height)
{
    if (!state_->script || width <= 0 || height <= 0)
        return;
    avm1::Vm& vm = state_->script->vm();
    if (avm1::Object* system = vm.get(vm.global(), QStringLiteral("System")).object())
        if (avm1::Object* caps = vm.get(system, QStringLiteral("capabilities")).object()) {
            caps->define(QStringLiteral("screenResolutionX"), avm1::Value(double(width)));
            caps->define(QStringLiteral("screenResolutionY"), avm1::Value(double(height)));
        }
}

void Player::setLoadFolder(const QString& folder)
{
    if (state_->script)
        state_->script->loadFolder = folder;
}

void Player::setHostRequestHandler(HostRequestHandler handler)
{
    if (state_->script)
        state_->script->requestHandler = handler;
    state_->hostRequest = std::move(handler);
}

} // namespace swf
