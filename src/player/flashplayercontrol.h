#pragma once
// A widget that plays one SWF movie with the built-in engine. The player panel makes a fresh
// control for every movie; the thumbnail worker makes hidden ones to grab a frame.

#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

#include "swf/movie.h"

#include <memory>
#include <optional>

namespace swf {
class Movie;
class Player;
namespace audio {
class AudioOutput;
}
} // namespace swf

class TFrameRenderThread;

class TFlashPlayerControl : public QWidget {
    Q_OBJECT
public:
    enum { ScaleShowAll = 0, ScaleNoScale = 3 };

    explicit TFlashPlayerControl(QWidget* parent = nullptr);
    ~TFlashPlayerControl() override;

    // Loads `path` synchronously; FrameNum and TotalFrames are valid on return. A movie that
    // cannot be loaded leaves the control empty (FrameNum -1) and usable. Playback stays stopped.
    void SetMovie(const QString& path);
    QString Movie() const; // the path last given to SetMovie, empty when none

    int FrameNum() const;        // 0-based; -1 with no movie
    void SetFrameNum(int frame); // clamped into 0..TotalFrames-1
    int TotalFrames() const;     // 0 with no movie
    bool IsPlaying() const;

    void Play();     // runs from the current frame
    void Stop();     // pauses on the current frame
    void Rewind();   // to the first frame
    void StopPlay(); // halts playback
    // Joins the drawing thread and draws no more: for a control on its way out, so no frame is
    // still being drawn when the application goes.
    void StopRendering();

    // Playback speed as a factor of the movie's frame rate, kept within 0.25..4. Sound is silent at
    // any speed but 1: the movie's sound cannot follow its frames faster or slower.
    double Speed() const { return FSpeed; }
    void SetSpeed(double speed);
    // Whether the movie starts over after its last frame (on by default). Play on the last frame of
    // a movie that does not loop starts it from its first frame.
    bool Looping() const;
    void SetLooping(bool looping);
    // Pauses and shows the frame `delta` frames away, within the movie.
    void StepFrame(int delta);
    // The loaded movie (null with none): its facts and definitions.
    std::shared_ptr<const swf::Movie> LoadedMovie() const { return FMovie; }

    int Quality() const;
    void SetQuality(int quality); // 1 = high (smooth rendering); 0 = low
    int ScaleMode() const;
    void SetScaleMode(int mode); // ScaleShowAll or ScaleNoScale; anything else means show all
    bool Menu() const;
    void SetMenu(bool enabled); // false: right clicks reach OnMouseDown

    // A new picture of the control's client size holding the current frame (empty with no movie).
    // Safe to call on a hidden control and from the thread that owns it.
    QImage Snapshot() const;
    // The current frame at the movie's own stage size (empty with no movie).
    QImage StageSnapshot() const;

    // Process-wide sound switch: off silences every control. On at start.
    static bool SoundEnabled();
    static void SetSoundEnabled(bool on);
    // Whether this control's player is silenced by the switch right now.
    bool IsMuted() const;

    // True when the engine can create a player.
    static bool IsAvailable();

    // A movie whose frames keep running far past a frame's time (scripts at their step limit every
    // frame, a runaway decoder) holds the window's thread: after `slowTicksInARow` timer ticks of
    // at least `slowTickMs` each, the control lets the movie go (as if it had failed to load) and
    // emits MovieAbandoned. Defaults: 5 ticks of 250 ms (a frame's logic normally takes a few
    // milliseconds; drawing happens elsewhere).
    void SetStallLimits(int slowTickMs, int slowTicksInARow);

    // Frames drawn by the render thread, and frames dropped because a newer one came first.
    quint64 RenderedFrames() const;
    quint64 DroppedFrames() const;

signals:
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, int x, int y);
    void OnMouseMove(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, int x, int y);
    // The movie was let go because it stopped responding; `reason` is for the user.
    void MovieAbandoned(const QString& reason);

protected:
    void paintEvent(QPaintEvent* event) override;
    // Mouse, keys and focus reach the movie too (buttons, key listeners, text fields); the
    // program's own keys were taken before a key gets here.
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Runs one input call on the movie and shows what it changed; a failing movie is stopped.
    void DeliverInput(const std::function<void(swf::Player&)>& input);
    QPointF StagePosition(QPointF widgetPos) const;
    void Tick();
    void UpdateTimer();
    void ApplySoundSwitch();
    void AbandonMovie(const QString& reason);
    // Asks the render thread for the current frame; unless `exact`, not when the picture is the
    // one last asked for. `exact` also makes the next paint show exactly this frame.
    void RequestFrame(bool exact);
    void FrameDelivered(const QImage& image, quint64 number);
    friend class TSoundSwitchRegistry;

    QString FMoviePath;
    std::shared_ptr<const swf::Movie> FMovie;
    std::unique_ptr<swf::Player> FPlayer;
    std::shared_ptr<swf::audio::AudioOutput> FAudioOutput; // the sound server, once played on screen
    QTimer FTimer;
    QElapsedTimer FClock;
    int FQuality = 1;
    int FScaleMode = ScaleShowAll;
    bool FMenu = true;
    bool FMuted = false;
    double FSpeed = 1.0;
    int FSlowTickMs = 250;
    int FSlowTicksInARow = 5;
    int FSlowTicks = 0; // slow ticks in a row so far
    std::unique_ptr<TFrameRenderThread> FRenderer;
    std::optional<swf::FrameCapture> FRequested; // the picture last asked for
    quint64 FRequestNumber = 0;
    QImage FFrame; // the newest finished picture
    quint64 FFrameNumber = 0;
    quint64 FExactFrom = 0; // paints need a picture at least this new (else draw in place)
};
