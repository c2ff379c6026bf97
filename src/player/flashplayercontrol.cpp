#include "player/flashplayercontrol.h"

#include "player/framerenderthread.h"

#include "swf/audio/mixer.h"
#include "swf/audio/output.h"
#include "swf/movie.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QMutex>
#include <QMutexLocker>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QSet>

#include <algorithm>
#include <cmath>

// The one lock of the sound switch: it guards the flag and the set of live controls, so that a
// switch from any thread reaches every control, and a control being destroyed is never reached.
class TSoundSwitchRegistry {
public:
    static TSoundSwitchRegistry& instance()
    {
        static TSoundSwitchRegistry registry;
        return registry;
    }

    bool enabled()
    {
        QMutexLocker lock(&mutex_);
        return enabled_;
    }

    void setEnabled(bool on)
    {
        QMutexLocker lock(&mutex_);
        if (enabled_ == on)
            return;
        enabled_ = on;
        // The engine's own switch zero-fills every mix at once, on the sound thread too.
        swf::audio::setSoundSwitch(on);
        // Each control applies the switch on its own thread; a control deleted before the call
        // runs drops it with its posted events.
        for (TFlashPlayerControl* control : std::as_const(controls_))
            QMetaObject::invokeMethod(
                control, [control] { control->ApplySoundSwitch(); }, Qt::QueuedConnection);
    }

    void add(TFlashPlayerControl* control)
    {
        QMutexLocker lock(&mutex_);
        controls_.insert(control);
    }

    void remove(TFlashPlayerControl* control)
    {
        QMutexLocker lock(&mutex_);
        controls_.remove(control);
    }

private:
    QMutex mutex_;
    bool enabled_ = true;
    QSet<TFlashPlayerControl*> controls_;
};

namespace {

// Script actions one frame or input event may run (about a second of work): the player runs on
// the window's thread, which must stay responsive whatever a movie's scripts do.
constexpr uint64_t kScriptStepsPerFrame = 20'000'000;

swf::ScaleMode engineScaleMode(int mode)
{
    return mode == TFlashPlayerControl::ScaleNoScale ? swf::ScaleMode::NoScale : swf::ScaleMode::ShowAll;
}

// Timer period for a frame rate as stored in the movie; a rate of 0 (or garbage) plays at 12 fps
// rather than dividing by zero.
int frameIntervalMs(double frameRate)
{
    if (!(frameRate > 0.0) || !std::isfinite(frameRate))
        frameRate = 12.0;
    frameRate = std::min(frameRate, 120.0);
    return std::max(1, int(std::lround(1000.0 / frameRate)));
}

} // namespace

TFlashPlayerControl::TFlashPlayerControl(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    FTimer.setTimerType(Qt::PreciseTimer);
    connect(&FTimer, &QTimer::timeout, this, &TFlashPlayerControl::Tick);
    FRenderer = std::make_unique<TFrameRenderThread>(
        this, [this](const QImage& image, quint64 number) { FrameDelivered(image, number); });
    TSoundSwitchRegistry::instance().add(this);
}

TFlashPlayerControl::~TFlashPlayerControl()
{
    TSoundSwitchRegistry::instance().remove(this);
    FRenderer.reset(); // joins the thread before anything it may deliver to goes
}

quint64 TFlashPlayerControl::RenderedFrames() const { return FRenderer ? FRenderer->rendered() : 0; }

quint64 TFlashPlayerControl::DroppedFrames() const { return FRenderer ? FRenderer->dropped() : 0; }

void TFlashPlayerControl::RequestFrame(bool exact)
{
    if (exact) {
        FExactFrom = FRequestNumber + 1;
        update();
    }
    if (!FPlayer || !FRenderer || !isVisible())
        return;
    try {
        swf::FrameCapture capture = FPlayer->capture();
        if (!exact && FRequested && FRequested->samePicture(capture))
            return; // the picture did not change: nothing to draw
        FRequested = capture;
        FRequestNumber = FRenderer->request(std::move(capture), size(), engineScaleMode(FScaleMode), FQuality >= 1,
                                            palette().window().color());
    } catch (...) {
    }
}

void TFlashPlayerControl::FrameDelivered(const QImage& image, quint64 number)
{
    if (number < FFrameNumber)
        return;
    FFrame = image;
    FFrameNumber = number;
    update();
}

void TFlashPlayerControl::SetMovie(const QString& path)
{
    FTimer.stop();
    // The old player lets go of the sound output before the new one takes it.
    FPlayer.reset();
    FMovie.reset();
    FMoviePath = path;
    FSlowTicks = 0;
    try {
        auto movie = swf::Movie::loadFile(path);
        if (movie) {
            FPlayer = std::make_unique<swf::Player>(movie);
            FPlayer->setScriptStepBudget(kScriptStepsPerFrame);
            // Movies that lay themselves out by the screen see the one the control is shown on.
            if (const QScreen* shownOn = screen())
                FPlayer->setScreenResolution(shownOn->size().width(), shownOn->size().height());
            FMovie = std::move(movie);
            FPlayer->stop();
            if (FAudioOutput)
                FPlayer->setAudioOutput(FAudioOutput);
            FMuted = false;
            ApplySoundSwitch();
            FTimer.setInterval(frameIntervalMs(FMovie->info().frameRate));
        }
    } catch (...) {
        FPlayer.reset();
        FMovie.reset();
    }
    FRequested.reset();
    FFrame = QImage();
    RequestFrame(true);
}

QString TFlashPlayerControl::Movie() const { return FMoviePath; }

int TFlashPlayerControl::FrameNum() const { return FPlayer ? FPlayer->currentFrame() : -1; }

void TFlashPlayerControl::SetFrameNum(int frame)
{
    if (!FPlayer)
        return;
    try {
        FPlayer->gotoFrame(std::clamp(frame, 0, std::max(0, FPlayer->totalFrames() - 1)));
    } catch (...) {
    }
    RequestFrame(true);
}

int TFlashPlayerControl::TotalFrames() const { return FPlayer ? FPlayer->totalFrames() : 0; }

bool TFlashPlayerControl::IsPlaying() const { return FPlayer && FPlayer->isPlaying(); }

void TFlashPlayerControl::Play()
{
    if (!FPlayer)
        return;
    // A movie that played to its end without looping plays again from the start.
    if (!FPlayer->looping() && FPlayer->totalFrames() > 1 && FPlayer->currentFrame() == FPlayer->totalFrames() - 1) {
        try {
            FPlayer->gotoFrame(0);
        } catch (...) {
        }
        RequestFrame(true);
    }
    // Only a control on screen opens the sound server; hidden ones (frame grabs) stay silent.
    if (!FAudioOutput && isVisible()) {
        FAudioOutput = swf::audio::makeSystemOutput("Lumenkite");
        if (FAudioOutput)
            FPlayer->setAudioOutput(FAudioOutput);
    }
    FPlayer->play();
    UpdateTimer();
}

void TFlashPlayerControl::Stop()
{
    if (!FPlayer)
        return;
    FPlayer->stop();
    UpdateTimer();
}

void TFlashPlayerControl::Rewind()
{
    if (!FPlayer)
        return;
    try {
        FPlayer->rewind();
    } catch (...) {
    }
    UpdateTimer();
    RequestFrame(true);
}

void TFlashPlayerControl::StopPlay() { Stop(); }

void TFlashPlayerControl::StopRendering()
{
    FTimer.stop();
    FRenderer.reset();
}

void TFlashPlayerControl::SetSpeed(double speed)
{
    FSpeed = std::isfinite(speed) ? std::clamp(speed, 0.25, 4.0) : 1.0;
    ApplySoundSwitch();
}

bool TFlashPlayerControl::Looping() const { return !FPlayer || FPlayer->looping(); }

void TFlashPlayerControl::SetLooping(bool looping)
{
    if (FPlayer)
        FPlayer->setLooping(looping);
}

void TFlashPlayerControl::StepFrame(int delta)
{
    if (!FPlayer)
        return;
    Stop();
    SetFrameNum(FPlayer->currentFrame() + delta);
}

int TFlashPlayerControl::Quality() const { return FQuality; }

void TFlashPlayerControl::SetQuality(int quality)
{
    FQuality = quality;
    RequestFrame(true);
}

int TFlashPlayerControl::ScaleMode() const { return FScaleMode; }

void TFlashPlayerControl::SetScaleMode(int mode)
{
    FScaleMode = mode == ScaleNoScale ? ScaleNoScale : ScaleShowAll;
    RequestFrame(true);
}

bool TFlashPlayerControl::Menu() const { return FMenu; }

void TFlashPlayerControl::SetMenu(bool enabled) { FMenu = enabled; }

QImage TFlashPlayerControl::Snapshot() const
{
    if (!FPlayer || width() <= 0 || height() <= 0)
        return {};
    try {
        QImage image(size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter painter(&image);
        if (FQuality >= 1)
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        FPlayer->render(painter, image.rect(), engineScaleMode(FScaleMode));
        return image;
    } catch (...) {
        return {};
    }
}

QImage TFlashPlayerControl::StageSnapshot() const
{
    if (!FPlayer)
        return {};
    try {
        return FPlayer->snapshot();
    } catch (...) {
        return {};
    }
}

bool TFlashPlayerControl::SoundEnabled() { return TSoundSwitchRegistry::instance().enabled(); }

void TFlashPlayerControl::SetSoundEnabled(bool on) { TSoundSwitchRegistry::instance().setEnabled(on); }

bool TFlashPlayerControl::IsMuted() const { return FPlayer && FPlayer->volume() == 0.0; }

bool TFlashPlayerControl::IsAvailable()
{
    // The smallest movie the format allows: header, a 1 x 1 stage, 12 fps, one frame, ShowFrame, End.
    static const unsigned char kTinyMovie[] = {
        'F',  'W',  'S',  6,    0, 0, 0, 0, // signature, version, length (patched below)
        0x30, 0x0A, 0x00, 0xA0,             // RECT, 6-bit fields: 0..20 twips both ways
        0x00, 0x0C, 0x01, 0x00,             // 12.0 fps, 1 frame
        0x40, 0x00,                         // ShowFrame
        0x00, 0x00,                         // End
    };
    try {
        QByteArray bytes(reinterpret_cast<const char*>(kTinyMovie), int(sizeof kTinyMovie));
        const auto length = quint32(bytes.size());
        for (int i = 0; i < 4; ++i)
            bytes[4 + i] = char((length >> (8 * i)) & 0xFF);
        auto movie = swf::Movie::loadBytes(bytes);
        if (!movie)
            return false;
        swf::Player player(movie);
        return player.totalFrames() >= 1;
    } catch (...) {
        return false;
    }
}

void TFlashPlayerControl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (!FPlayer) {
        painter.fillRect(rect(), palette().window());
        return;
    }
    // The render thread's picture when it is the right size and new enough; otherwise (first
    // paint, a resize, a seek or a setting just made) the frame is drawn here as it is now.
    if (!FFrame.isNull() && FFrame.size() == size() && FFrameNumber >= FExactFrom) {
        painter.drawImage(0, 0, FFrame);
        return;
    }
    try {
        if (FQuality >= 1)
            painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        painter.fillRect(rect(), palette().window());
        FPlayer->render(painter, rect(), engineScaleMode(FScaleMode));
    } catch (...) {
    }
}

QPointF TFlashPlayerControl::StagePosition(QPointF widgetPos) const
{
    return FPlayer ? FPlayer->stagePosition(widgetPos, rect(), engineScaleMode(FScaleMode)) : QPointF();
}

void TFlashPlayerControl::contextMenuEvent(QContextMenuEvent* event)
{
    if (!FMenu || !FPlayer) {
        event->ignore();
        return;
    }
    QMenu menu(this);
    QAction* play = menu.addAction(tr("Play"), this, &TFlashPlayerControl::Play);
    play->setEnabled(!IsPlaying());
    menu.addAction(tr("Pause"), this, &TFlashPlayerControl::Stop)->setEnabled(IsPlaying());
    menu.addAction(tr("Rewind"), this, &TFlashPlayerControl::Rewind);
    menu.exec(event->globalPos());
}

void TFlashPlayerControl::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    UpdateTimer();
    RequestFrame(true);
}

void TFlashPlayerControl::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    RequestFrame(false);
    // A picture of the old size is not shown (see paintEvent); ask for one of the new size.
    if (FRequested && FFrame.size() != size() && FPlayer && FRenderer && isVisible())
        FRequestNumber = FRenderer->request(*FRequested, size(), engineScaleMode(FScaleMode), FQuality >= 1,
                                            palette().window().color());
}

void TFlashPlayerControl::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    UpdateTimer();
}

void TFlashPlayerControl::Tick()
{
    if (!FPlayer) {
        FTimer.stop();
        return;
    }
    // Elapsed wall time, not the timer period: late timer events then do not slow the movie down.
    const double elapsedMs = double(FClock.nsecsElapsed()) / 1e6;
    FClock.restart();
    ApplySoundSwitch();
    int frames = 0;
    QElapsedTimer spent;
    spent.start();
    try {
        frames = FPlayer->tick(elapsedMs * FSpeed);
    } catch (...) {
        FPlayer->stop();
    }
    if (spent.elapsed() >= FSlowTickMs) {
        if (++FSlowTicks >= FSlowTicksInARow) {
            AbandonMovie(tr("The movie stopped responding and was closed."));
            return;
        }
    } else {
        FSlowTicks = 0;
    }
    // Drawing happens on the render thread, and only when the picture changed.
    if (frames > 0)
        RequestFrame(false);
    if (!FPlayer->isPlaying())
        FTimer.stop();
}

void TFlashPlayerControl::SetStallLimits(int slowTickMs, int slowTicksInARow)
{
    FSlowTickMs = std::max(1, slowTickMs);
    FSlowTicksInARow = std::max(1, slowTicksInARow);
    FSlowTicks = 0;
}

void TFlashPlayerControl::AbandonMovie(const QString& reason)
{
    // What a movie that failed to load leaves: no player, no picture, the path kept.
    FTimer.stop();
    FPlayer.reset();
    FMovie.reset();
    FRequested.reset();
    FFrame = QImage();
    FSlowTicks = 0;
    update();
    emit MovieAbandoned(reason);
}

void TFlashPlayerControl::UpdateTimer()
{
    // A hidden control does no work: the clock restarts when it shows again, so no catch-up burst.
    const bool run = FPlayer && FPlayer->isPlaying() && isVisible();
    if (run && !FTimer.isActive()) {
        FClock.restart();
        FTimer.start();
    } else if (!run) {
        FTimer.stop();
    }
}

void TFlashPlayerControl::ApplySoundSwitch()
{
    if (!FPlayer)
        return;
    const bool mute = !SoundEnabled() || FSpeed != 1.0;
    if (mute == FMuted && FPlayer->volume() == (mute ? 0.0 : 1.0))
        return;
    FMuted = mute;
    FPlayer->setVolume(mute ? 0.0 : 1.0);
}
