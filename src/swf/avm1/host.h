#pragma once
// The seam between the script machine and the player that embeds it.
//
// The machine (Vm) knows nothing of display lists, frames or input. It reaches them through two
// interfaces the runtime implements:
//  - StageObject: a script object that IS a display object (movie clip, button, text field).
//    Property reads and writes go through Object's getSpecial/setSpecial hooks, so `_x`,
//    children by instance name and text field properties map onto the display object.
//  - Host: everything player-wide: trace output, the clock, levels, cloning, dragging, URLs,
//    local file loads, the SharedObject folder, and the roots the collector must keep.
//
// Memory: every script object, display objects' included, lives on the machine's heap
// (Vm::heap()). The runtime allocates its StageObjects there (vm.heap().make<MyClip>(...)),
// keeps raw pointers to them while the display object exists, and reports them in
// Host::markRoots. When a display object leaves the stage the runtime calls detach() on its
// StageObject; scripts may still hold it. A detached StageObject is resolved again by its target
// path on each use (Vm::resolveClip), so a reference to a clip that was removed and re-created
// under the same name finds the new clip, as the original player does.
//
// Running scripts: the runtime calls Vm::runActions for DoAction/DoInitAction/clip and button
// action bytes, Vm::callMethod for event handlers (onEnterFrame, onPress, listeners), and
// Vm::tick for timers and completed loads. The machine never calls back into the runtime from a
// collector pass; collection happens only at safe points (between runs, or at backward jumps in
// script-only stacks), so raw Object* held by the runtime across a run must be rooted.

#include "swf/avm1/object.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

namespace swf::avm1 {

class Vm;

class StageObject : public Object {
public:
    explicit StageObject(Object* proto) : Object(proto, ObjectClass::Host) {}
    bool isStageObject() const override { return true; }
    const char* typeOfName() const override { return "movieclip"; }

    // --- Identity ------------------------------------------------------------------------------
    // False once the display object left the stage (see detach()).
    bool onStage() const { return !detached_; }
    // Called by the runtime when the display object is removed; the path stays for re-resolution.
    void detach() { detached_ = true; }
    // Dot form with level: "_level0.a.b"; _target uses slashPath(): "/a/b" ("/" for a root).
    virtual QString targetPath() const = 0;
    virtual QString slashPath() const = 0;
    virtual QString instanceName() const = 0;
    // Level number of the movie this object belongs to.
    virtual int levelNumber() const = 0;
    // Version of the movie that defined this object (case rules, conversions of its scripts).
    virtual int swfVersion() const = 0;
    // Hierarchy for path resolution. Null when there is none.
    virtual StageObject* parentObject() = 0;
    virtual StageObject* rootObject() = 0; // `_root` as seen from here (honours _lockroot)
    virtual StageObject* childByName(const QString& name, bool caseSensitive) = 0;
    virtual bool isSprite() const { return true; } // timelines: movie clips and roots
    virtual bool isButton() const { return false; }
    virtual bool isTextField() const { return false; }

    // --- Timeline control (no-ops for objects without a timeline) -----------------------------
    // Frames are 0-based here. gotoFrame clamps; a label that does not exist returns false.
    // `after` says whether the jump also stops or starts playback (the SWF 3 GotoFrame action
    // keeps the state; gotoAndStop/gotoAndPlay and GotoFrame2 set it).
    enum class AfterGoto { Keep, Stop, Play };
    virtual void gotoFrame(int /*frame*/, AfterGoto /*after*/) {}
    virtual bool gotoLabel(const QString& /*label*/, AfterGoto /*after*/) { return false; }
    // Frame of a label, or -1 (for call() and string frames of GotoFrame2).
    virtual int frameOfLabel(const QString& /*label*/) const { return -1; }
    // Runs the actions of one frame without going there (the Call action). The runtime calls
    // Vm::runActions for each DoAction of that frame with this object as target.
    virtual void callFrame(int /*frame*/) {}
    virtual void play() {}
    virtual void stop() {}
    virtual void nextFrame() {}
    virtual void prevFrame() {}
    virtual int currentFrame() const { return 0; } // 0-based
    virtual int totalFrames() const { return 1; }
    virtual int framesLoaded() const { return totalFrames(); }

    // --- Properties by index (GetProperty/SetProperty actions) ------------------------------
    // The machine maps indices to names ("_x", "_y", ...) and goes through getSpecial/
    // setSpecial, so subclasses only handle names.

private:
    bool detached_ = false;
};

// What GetURL2's flags ask for.
enum class UrlMethod { None, Get, Post };
// The version the player reports to movies (System.capabilities.version, $version): the last of
// the desktop runtime's line, so that movies checking for a recent player run.
inline constexpr const char* kPlayerVersion = "LNX 32,0,0,0";

struct UrlRequest {
    QString url;
    QString target; // window name, "_levelN", or a clip path for loads
    UrlMethod method = UrlMethod::None;
    bool loadTarget = false;       // loadMovie into a clip (target is a path)
    bool loadVariables = false;    // loadVariables into the target
    StageObject* source = nullptr; // the clip whose script asked (variables to send)
};

// The other end of a socket a movie opens (XMLSocket). The player never reaches the network
// itself: the host answers through one of these, or refuses the connection.
class SocketPeer {
public:
    virtual ~SocketPeer() = default;
    // What the other end sent since the last call; `hungUp` is set once it closed the connection.
    virtual QByteArray receive(bool& hungUp) = 0;
    virtual void send(const QByteArray& bytes) = 0;
    // The movie closed its end.
    virtual void close() = 0;
};

class Host {
public:
    virtual ~Host() = default;

    // One trace() call; the line as the player prints it.
    virtual void trace(const QString& line) = 0;
    // Milliseconds since the movie started on the player clock (getTimer, GetTime).
    virtual double timerMs() = 0;

    // `_levelN`; null when that level is empty.
    virtual StageObject* level(int n) = 0;
    // Installs the display classes (MovieClip, Button, TextField, Key, Mouse, Stage, Color,
    // Sound, Selection, ...) into _global after the machine installed its own built-ins.
    virtual void installGlobals(Vm&, Object* /*global*/) {}
    // Marks every object the runtime keeps (display objects' script objects, listeners it holds).
    virtual void markRoots(Tracer&) = 0;

    // Sprite operations of the SWF 4 actions and their MovieClip counterparts.
    virtual void cloneSprite(StageObject* /*source*/, const QString& /*newName*/, int /*depth*/) {}
    virtual void removeSprite(StageObject* /*clip*/) {}
    virtual void startDrag(StageObject* /*clip*/, bool /*lockCenter*/, const double* /*rect4*/) {}
    virtual void stopDrag() {}
    virtual void toggleQuality() {}
    virtual void stopSounds() {}

    // getURL/loadMovie/loadVariables/fscommand ("FSCommand:" urls). The host decides; by
    // default nothing is opened.
    virtual void requestUrl(const UrlRequest&) {}
    // Reads a local file named relative to the movie (LoadVars, XML.load, loadVariables).
    // Empty when it may not or cannot be read. The machine delivers the result asynchronously.
    virtual std::optional<QByteArray> loadLocalFile(const QString& /*url*/) { return std::nullopt; }
    // A socket connection to `host`:`port`; null refuses it (by default every connection fails).
    virtual std::unique_ptr<SocketPeer> openSocket(const QString& /*host*/, int /*port*/) { return nullptr; }
    // Folder where SharedObject.getLocal stores this movie's objects; empty disables storage.
    virtual QString sharedObjectFolder() { return {}; }
};

} // namespace swf::avm1
