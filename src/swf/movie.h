#pragma once
// Public face of the SWF engine: load a movie once, then play it in any number of players.
//
// A loaded `Movie` is immutable and may be shared between threads; each `Player` belongs to one
// thread at a time. Nothing here depends on widgets: players paint into any QPainter, or hand their
// frames to any RenderBackend.

#include "swf/format/movieinfo.h"
#include "swf/render/devicefonts.h"
#include "swf/runtime/hostrequest.h"

#include <QByteArray>
#include <QImage>
#include <QPainter>
#include <QPointF>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

namespace swf {

namespace audio {
class AudioOutput;
class PlayerAudio;
} // namespace audio

enum class ScaleMode { ShowAll, NoScale }; // fit with aspect kept; original size, centred

class RenderBackend; // what a frame is drawn with (swf/render/renderbackend.h)

// Text fields that ask for device fonts get them from the provider the host installs with
// setDeviceFontProvider() (swf/render/devicefonts.h): a host running a QGuiApplication installs
// SystemDeviceFonts at start-up; without one such text is not drawn.

class MovieData; // the parsed dictionary and timelines, private to the engine

// What a movie defines, by kind: the facts a user asks about a file beyond its header.
struct MovieContents {
    int shapes = 0; // shapes and morph shapes
    int sprites = 0;
    int buttons = 0;
    int bitmaps = 0;
    int texts = 0; // static and editable text
    int fonts = 0;
    int sounds = 0;       // event sounds (DefineSound)
    int soundStreams = 0; // timelines (the root or sprites) that stream sound
    int videos = 0;       // embedded video streams
    int frames = 0;       // frames the root timeline really holds
};

class Movie {
public:
    // Loads from a file or from bytes. On failure returns null and sets `error` to a one-line
    // message; a truncated file that still holds a header loads with what it has.
    static std::shared_ptr<const Movie> loadFile(const QString& path, QString* error = nullptr);
    static std::shared_ptr<const Movie> loadBytes(const QByteArray& bytes, QString* error = nullptr);

    const MovieInfo& info() const;
    const MovieData& data() const { return *data_; }
    // The file the movie came from (absolute), empty for a movie loaded from bytes. Movies load
    // further local files only from this file's folder.
    const QString& sourcePath() const;
    // Frames the root timeline really holds (ShowFrame tags), at least 1 for a loaded movie.
    int frameCount() const;
    // Counted on each call from the parsed definitions.
    MovieContents contents() const;

    explicit Movie(std::shared_ptr<const MovieData> data);

private:
    std::shared_ptr<const MovieData> data_;
};

class PlayerState; // display lists and playback state, private to the engine
class DrawList;

// What a player shows at one moment, kept as drawing calls so that it can be drawn on another
// thread, at any size, while the player goes on. Captures of the same picture compare equal.
class FrameCapture {
public:
    FrameCapture(std::shared_ptr<const Movie> movie, std::shared_ptr<const DrawList> list);
    bool samePicture(const FrameCapture& other) const;
    // As Player::render; safe on any thread.
    void render(QPainter& painter, const QRect& viewport, ScaleMode mode = ScaleMode::ShowAll) const;

private:
    std::shared_ptr<const Movie> movie_;
    std::shared_ptr<const DrawList> list_;
};

enum class MouseButton { Left, Middle, Right };

class Player {
public:
    explicit Player(std::shared_ptr<const Movie> movie);
    ~Player();
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    const Movie& movie() const { return *movie_; }

    int currentFrame() const; // 0-based
    int totalFrames() const;
    bool isPlaying() const;

    void gotoFrame(int frame); // clamps into range; shows that frame
    void play();
    void stop();   // pause on the current frame
    void rewind(); // to the first frame, stopped
    // Runs one frame of the root timeline (looping at the end) and of every sprite on stage.
    void advance();
    // Whether the root timeline starts over after its last frame (the default). Without looping,
    // a movie of several frames that plays into its last frame stops there once that frame had its
    // time; jumps made by scripts still go where they say. One-frame movies always run on, since
    // their clips animate inside that frame.
    void setLooping(bool looping);
    bool looping() const;
    // Host clock: adds elapsed milliseconds and runs the frames due while playing (bounded per call).
    // Returns the number of frames run.
    int tick(double elapsedMs);

    // A copy of what the stage shows now (see FrameCapture).
    FrameCapture capture() const;
    // Paints the stage (background included) into `viewport` of `painter`.
    void render(QPainter& painter, const QRect& viewport, ScaleMode mode = ScaleMode::ShowAll) const;
    // Hands the frame to any backend; `device` is the target's own transform on top of the viewport.
    void render(RenderBackend& backend, const QRect& viewport, ScaleMode mode = ScaleMode::ShowAll,
                const QTransform& device = QTransform()) const;
    // A new ARGB32 picture of the given size (stage size when empty) holding the current frame.
    QImage snapshot(QSize size = QSize(), ScaleMode mode = ScaleMode::ShowAll) const;

    // Sound output level of this player: 0 mutes it (zero-filled buffers), 1 is full.
    void setVolume(double volume);
    double volume() const;
    // Where the sound goes: a real-time device (audio::makeSystemOutput), an offline collector,
    // or null for none (sounds then run their course silently).
    void setAudioOutput(std::shared_ptr<audio::AudioOutput> output);
    // Lets `ms` of sound time pass for outputs the player feeds (offline, none); tick() does it
    // itself. Tools stepping frames with advance() call it once per frame.
    void advanceAudio(double ms);
    // The player's sound: the interface the runtime and scripts use.
    audio::PlayerAudio& audio();

    // Input from the host, delivered to buttons, clip events and listeners at once. Positions are
    // in stage pixels (see stagePosition); key codes are the movie's key codes (keyCodeFromQt).
    void mouseMove(QPointF stagePos);
    void mouseDown(QPointF stagePos, MouseButton button = MouseButton::Left);
    void mouseUp(QPointF stagePos, MouseButton button = MouseButton::Left);
    void keyDown(int keyCode, char32_t character = 0);
    void keyUp(int keyCode, char32_t character = 0);
    void textInput(char32_t codepoint);
    // The mouse wheel turned by `lines` (positive: away from the user) at the pointer: the text
    // field under it scrolls and Mouse listeners hear onMouseWheel. True when the movie took it.
    bool mouseWheel(int lines);
    // An editing command for the focused text field (see ScriptStage::textControl).
    void textControl(const QString& command);
    // Text an input method is still composing, shown in the focused input field in place of the
    // selection until the next report replaces it; `cursor` is the caret in it (-1: at its end).
    // Whatever is composed when the field loses the focus stays in it.
    void imePreedit(const QString& text, int cursor = -1);
    // The text the movie's fields paste, and what they copied last.
    void setClipboardText(const QString& text);
    QString clipboardText() const;
    void setFocused(bool focused);
    // The stage pixel under `viewportPos` of a stage painted by render() into `viewport`.
    QPointF stagePosition(QPointF viewportPos, const QRect& viewport, ScaleMode mode = ScaleMode::ShowAll) const;
    // The movie's key code (Key.LEFT is 37, letters are their upper-case codes) for a Qt::Key
    // value; 0 for keys a movie cannot see.
    static int keyCodeFromQt(int qtKey);
    // Whether the movie hid the mouse pointer (Mouse.hide()).
    bool pointerHidden() const;

    // Where trace() output goes, one call per line; dropped when no handler is set.
    void setTraceHandler(std::function<void(const QString&)> handler);
    // Where URL, FSCommand and out-of-folder load requests go; without a handler every request is
    // refused and nothing opens.
    void setHostRequestHandler(HostRequestHandler handler);
    // Bounds the script work of one frame (or one input event) to `steps` actions, each single
    // script too; 0 lifts the bound (scripts are then ended after 15 s each). Hosts that must stay
    // responsive whatever a movie does (thumbnails, the player window, fuzzing) set one.
    void setScriptStepBudget(uint64_t steps);
    // Whether the movie may read further local files: movies and pictures it loads into clips and
    // levels, variables and XML. On by default; hosts that must not open other files (thumbnails)
    // switch it off, and the movie then sees every such load fail. Nothing is ever fetched from
    // the network, whatever this says.
    void setLocalLoads(bool enabled);
    // The screen the movie plays on, in pixels, as System.capabilities reports it.
    void setScreenResolution(int width, int height);
    // The folder that relative names of those loads resolve in; empty (the default) is the folder
    // of the movie's own file. A movie loaded from bytes loads nothing without one.
    void setLoadFolder(const QString& folder);

private:
    std::shared_ptr<const Movie> movie_;
    std::unique_ptr<PlayerState> state_;
};

} // namespace swf
