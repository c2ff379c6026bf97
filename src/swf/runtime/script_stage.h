#pragma once
// The player of a movie that carries ActionScript 1/2: persistent display objects (clips) with
// their own playheads, the script machine, the per-frame order of timeline work, frame scripts
// and clip events, and input delivered to buttons, clip events and listeners.
//
// Movies without scripts keep the plain timeline player (Stage), which seeks quickly through
// saved states; this one can only play forwards and rebuild on backward jumps, as scripts need.

#include "swf/avm1/vm.h"
#include "swf/runtime/clip.h"
#include "swf/runtime/displaylist.h"
#include "swf/runtime/hostrequest.h"

#include <QElapsedTimer>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

namespace swf {

namespace audio {
class PlayerAudio;
}

// Volume, pan and routing of one Sound target, in the percents scripts set.
struct ScriptSoundLevels {
    int32_t volume = 100;
    int32_t ll = 100, lr = 0, rl = 0, rr = 100;
    bool operator==(const ScriptSoundLevels&) const = default;
};

class ScriptStage final : public avm1::Host {
public:
    explicit ScriptStage(const MovieData& data);
    ~ScriptStage() override;

    const MovieData& movie() const { return data_; }
    avm1::Vm& vm() { return *vm_; }
    Clip* root() const { return root_; }

    // Shows the first frame (runs its scripts) unless already started.
    void start();
    bool started() const { return started_; }
    // One frame of every clip, its scripts and events; the player clock moves by `ms`.
    void advance(double ms);
    // The host's seek: a gotoAndStop on the root.
    void seek(int frame);

    // A value tree of what is on stage now, for the renderer.
    DisplayObject snapshot() const;
    // One clip and what it holds, as drawn (BitmapData.draw paints a clip this way).
    DisplayObject snapshotOf(const Clip* clip) const;

    // Input (stage pixels).
    void mouseMove(QPointF pos);
    void mouseButton(QPointF pos, bool down);
    // The wheel at the pointer: see Player::mouseWheel.
    bool mouseWheel(int lines);
    void key(int code, char32_t ch, bool down);
    // The player's window lost the keyboard: what is shown as under the pointer rolls out and
    // the focus goes.
    void windowFocusLost();
    // Typing into the focused input field: a character, or an editing command ("Backspace",
    // "Delete", "Enter", "MoveLeft", "MoveRight", "SelectAll", "Copy", "Cut", "Paste").
    void textInput(char32_t codepoint);
    void textControl(const QString& command);
    void imePreedit(const QString& text, int cursor);
    QString clipboardText; // what Paste inserts and Copy/Cut fill
    bool pointerHidden = false;
    // Once set, a clip without bounds reports its corners one twip further out.
    bool boundsOfNothingRounded = false;
    // _focusrect: whether the keyboard focus is shown, and Enter and Space press what has it.
    bool focusRect = true;
    // Whether the focus is in keyboard use: set by each focus change, cleared by the mouse. Only
    // then do clips and buttons that have it hear keys.
    bool focusShown = false;

    // The player's sound: frames shown, stopped and removed timelines and button transitions
    // reach it. The root's key is 1, as the plain player's.
    void setAudio(audio::PlayerAudio* audio) { audio_ = audio; }
    audio::PlayerAudio* audio() const { return audio_; }
    uint64_t nextSoundKey() { return ++lastSoundKey_; }
    void timelineHalted(Clip* clip);
    // `transition` is a ButtonSoundsDef::Transition.
    void buttonSound(Clip* button, int transition);

    std::function<void(const QString&)> traceHandler;
    HostRequestHandler requestHandler;

    // --- Host ----------------------------------------------------------------------------------
    void trace(const QString& line) override;
    double timerMs() override { return clockMs_; }
    avm1::StageObject* level(int n) override;
    void installGlobals(avm1::Vm&, avm1::Object* global) override;
    void markRoots(avm1::Tracer&) override;
    void cloneSprite(avm1::StageObject* source, const QString& newName, int depth) override;
    void removeSprite(avm1::StageObject* clip) override;
    void startDrag(avm1::StageObject* clip, bool lockCenter, const double* rect4) override;
    void stopDrag() override;
    void stopSounds() override;
    void requestUrl(const avm1::UrlRequest&) override;
    std::vector<std::pair<QString, QString>> variablesToSend(avm1::StageObject* source);
    std::optional<QByteArray> loadLocalFile(const QString& url) override;
    // Connections are answered by a script beside the movie, socket.json (scripted_socket.cpp).
    std::unique_ptr<avm1::SocketPeer> openSocket(const QString& host, int port) override;

    // --- Movies and images loaded into clips and levels -----------------------------------------
    // Whether movies may read further local files at all (movies, images, variables, XML), and
    // the folder relative names resolve in (empty: the folder of the movie's own file).
    bool localLoads = true;
    QString loadFolder;
    // Asks for `url` to be loaded into `target`, or into level `level` when `target` is null; an
    // empty url unloads. `loader` is the MovieClipLoader that asked (its listeners hear of it).
    // The work is done at the start of the next frame, in the order asked. False when nothing
    // can come of it (no target, loads switched off).
    bool requestMovieLoad(Clip* target, int level, const QString& url, avm1::Object* loader);
    // Carries out GetURL requests that load into a clip or a level (loadMovie, loadMovieNum,
    // unloadMovie, loadVariables); false for those meant for a browser window.
    bool loadRequest(const avm1::UrlRequest& r);
    Clip* levelClip(int n) const;
    // Bytes of a clip's movie as getBytesLoaded/getBytesTotal and getProgress report them.
    double bytesTotalOf(const Clip* clip) const;
    // Bytes of the file a clip's movie came from, as a MovieClipLoader reports its progress.
    double bytesLoadedOf(const Clip* clip) const;
    // Whether a movie is a picture loaded in a clip's place.
    bool isPicture(const MovieData* movie) const { return pictures_.count(movie) != 0; }
    // The loaded movie behind a clip's pointer, kept alive for drawings made of it; null for the
    // stage's own movie.
    std::shared_ptr<const MovieData> sharedMovie(const MovieData* movie) const;

    // --- For clips and the display classes ------------------------------------------------------
    // Makes a clip for a character (children of sprites and buttons follow). Null past the limits.
    Clip* instantiate(uint16_t characterId, Clip* parent, int depth, int nesting);
    Clip* makeEmptyClip(Clip* parent, const QString& name, int depth);
    Clip* makeTextField(Clip* parent, const QString& name, int depth, QRectF boundsPx);
    // Removes a child from its parent (unload events, detaching).
    void removeClip(Clip* clip, bool runUnload);
    // The frame commands and scripts of one frame of a clip's timeline.
    void runFrame(Clip* clip, int frame, bool queueScripts, int nesting = 0);
    void setButtonState(Clip* button, int state, int nesting = 0);
    // Names, bound variables, registered class, initialize/construct events and the first
    // frame of a clip just placed.
    void constructClip(Clip* clip, int nesting, avm1::Object* init = nullptr);
    // Runs the registered constructor of a clip, then those its first frame's children left
    // waiting for it.
    struct WaitingConstructor {
        Clip* clip;
        std::vector<WaitingConstructor> children;
    };
    void runConstructor(WaitingConstructor& w);
    void applyInitObject(Clip* clip, avm1::Object* init);
    QString exportNameOf(const MovieData& movie, uint16_t id) const;
    void updateDrag();
    void gotoFrame(Clip* clip, int frame);
    // Runs the action queue until it is empty.
    void runQueue();
    void queueActions(Clip* clip, const QByteArray* actions);
    void queueEvent(Clip* clip, uint32_t clipEvent, const char* method);
    // Calls a clip's clip-event actions and its method of that event now.
    void fireEvent(Clip* clip, uint32_t clipEvent, const char* method);
    Clip* duplicate(Clip* source, const QString& name, int depth, avm1::Object* init);
    Clip* attach(Clip* parent, const QString& exportName, const QString& name, int depth, avm1::Object* init);
    void broadcast(avm1::Object* broadcaster, const char* event, std::span<const avm1::Value> args = {});
    QPointF mouseStage() const { return mouse_; } // pixels
    bool mouseDown() const { return mouseDown_; }
    bool keyIsDown(int code) const { return keysDown_.count(code) != 0; }
    // Every fresh press of a key (or of the main mouse button, code 1) flips its toggle.
    bool keyIsToggled(int code) const { return keysToggled_.count(code) != 0; }
    int lastKey() const { return lastKey_; }
    char32_t lastChar() const { return lastChar_; }
    int nextInstanceNumber() { return ++instanceCounter_; }
    size_t liveClips() const { return liveClips_; }
    QString movieUrl() const;
    // Runs an action block on a clip, remembering it as the running timeline.
    void runActions(Clip* clip, const QByteArray& bytes);
    Clip* runningTarget() const { return running_.empty() ? root_ : running_.back(); }

    avm1::Object* movieClipProto = nullptr;
    avm1::Object* buttonProto = nullptr;
    avm1::Object* videoProto = nullptr;
    avm1::Object* textFieldProto = nullptr;
    avm1::Object* keyObject = nullptr;
    avm1::Object* mouseObject = nullptr;
    avm1::Object* stageObject = nullptr;
    avm1::Object* selectionObject = nullptr;
    Clip* dragged = nullptr;
    QPointF dragOffset;
    bool dragLock = false;
    bool dragHasRect = false;
    double dragRect[4] = {0, 0, 0, 0};
    Clip* focus = nullptr;
    // Sound objects: levels by target (0: the whole player), sounds playing by completion cookie,
    // loads to report.
    struct PlayingSound {
        avm1::Object* object = nullptr;
        uint64_t channel = 0;
    };
    std::unordered_map<uint64_t, ScriptSoundLevels> soundLevels;
    std::map<uint64_t, PlayingSound> soundsPlaying;
    std::vector<std::pair<avm1::Object*, bool>> soundLoadsDone;

    // A field bound to a variable takes the variable's current value (scripts read the field
    // right after they set the variable).
    void syncBoundText(Clip* field);

private:
    struct Queued {
        Clip* clip = nullptr;
        const QByteArray* actions = nullptr; // frame or init actions
        uint32_t event = 0;                  // or a clip event with its method
        const char* method = nullptr;
    };

    void placeNew(Clip* parent, const PlaceCommand& p, int frame, int nesting);
    void bindTextVariable(Clip* field);
    // The object and name a field's variable names (null when the path leads nowhere).
    avm1::StageObject* boundVariable(Clip* field, QString& name);
    void syncTextVariables(Clip* clip);
    void collectClips(Clip* clip, std::vector<Clip*>& out) const;
    void snapshotInto(const Clip* clip, DisplayObject& out) const;
    void runInitActions(Clip* owner, const Frame& frame);
    bool buttonActions(Clip* button, uint32_t transitionMask, int key);
    void queueActionsOwned(Clip* target, QByteArray bytes);
    Clip* interactiveAt(Clip* clip, QPointF stageTwips) const;
    bool buttonHit(Clip* button, QPointF stageTwips) const;
    void pointerEvent(Clip* target, uint32_t clipEvent, uint32_t buttonMask, const char* method);
    void updatePointer();
    // The topmost selectable text field under `p` (stage twips), among `clip`'s descendants.
    Clip* selectableFieldAt(Clip* clip, QPointF p, bool selectableOnly = true) const;
    void selectTo(QPointF pos);
    // Tab reached `target`: it rolls over as if the pointer had come to it.
    void hoverByKeyboard(Clip* target);
    void clipEventEverywhere(Clip* clip, uint32_t clipEvent, const char* method);
    bool keyPressEverywhere(Clip* clip, int buttonKey);
    void pressKey(int code);
    // Tells a field's listeners (the field among them) that typing changed its text.
    void fieldChanged(Clip* field);
    void dropQueuedFor(Clip* clip);
    void unloadTree(Clip* clip);
    void frameSounds(Clip* clip, int frame);
    // Movie loads (movie_loads.cpp).
    struct MovieLoad {
        Clip* target = nullptr; // null: a level
        int level = -1;
        QString url; // empty: unload
        avm1::Object* loader = nullptr;
    };
    void runMovieLoads();
    // Runs `deliver` (which hands the machine's finished loads over), then tells the clips that
    // asked for variables before it that they have them (onClipEvent(data), onData).
    template <class Deliver>
    void deliverVariables(Deliver&& deliver)
    {
        std::vector<Clip*> asked;
        asked.swap(variablesAsked_);
        deliver();
        for (Clip* clip : asked)
            if (!clip->removed)
                fireEvent(clip, clipev::Data, "onData");
    }
    void runMovieLoad(const MovieLoad& load);
    // Empties a clip of what it showed (its unload event first) and of its script properties.
    void clearContent(Clip* clip, bool runUnload);
    void unloadLevel(int level);
    // Reads a local file as the loads may: the path, or empty when it may not or cannot be read.
    QString localPath(const QString& url);
    std::shared_ptr<const MovieData> movieFromFile(const QString& path, qint64* bytes);
    int movieDepth(const Clip* clip) const;

    const MovieData& data_;
    std::unique_ptr<avm1::Vm> vm_;
    Clip* root_ = nullptr;
    std::deque<Queued> queue_;
    std::vector<std::unique_ptr<QByteArray>> ownedActions_; // button action slices (kept: cached by address)
    std::set<std::pair<const MovieData*, uint16_t>> initDone_;
    std::vector<Clip*> execList_;  // sprites in the order they were made (removed ones purged)
    std::vector<Clip*> traversal_; // the clips of the frame being run (kept for the collector)
    bool started_ = false;
    double clockMs_ = 0;
    int instanceCounter_ = 0;
    size_t liveClips_ = 0;
    QPointF mouse_;
    bool mouseDown_ = false;
    bool selectingText_ = false; // the button went down in the focused field: moves select
    Clip* hovered_ = nullptr;
    Clip* pressed_ = nullptr;
    std::set<int> keysDown_;
    std::set<int> keysToggled_;
    int lastKey_ = 0;
    char32_t lastChar_ = 0;
    int queueDepth_ = 0;
    audio::PlayerAudio* audio_ = nullptr;
    // Masks inside masks are snapshotted this deep at most (a mask may contain its own maskee).
    static constexpr int kMaxMaskSnapshots = 4;
    mutable int maskSnapshots_ = 0;
    uint64_t lastSoundKey_ = 0;
    std::vector<Clip*> running_;
    // While a clip's first frame places its children: their constructors wait for the clip's.
    std::vector<WaitingConstructor>* waitingConstructors_ = nullptr;
    std::vector<Clip*> waitingClips_; // the clips of those lists (kept for the collector)
    std::map<int, Clip*> levels_;     // levels above 0 (level 0 is root_)
    std::vector<MovieLoad> movieLoads_;
    std::vector<Clip*> variablesAsked_; // clips waiting for loadVariables
    // Movies read for loads, by path: kept for the stage's life (clips point into them), read
    // once however often they are loaded.
    std::map<QString, std::pair<std::shared_ptr<const MovieData>, qint64>> loadedMovies_;
    size_t loadedBytes_ = 0;
    qint64 rootFileBytes_ = 0;
    std::set<const MovieData*> pictures_;
    std::map<const MovieData*, std::shared_ptr<const MovieData>> movieOwners_;
};

} // namespace swf
