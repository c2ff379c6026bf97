/*
 * Runs a movie's display tree: it makes clips from dictionary characters, plays timeline frames
 * into them, runs their scripts through the script machine and copies the result into plain
 * display objects for drawing. Each step changes the tree first and puts frame scripts and events
 * in queue_, which runQueue then empties in order; init actions, unload handlers and registered
 * constructors run on the spot. Removing a clip marks it and clears it from the queue and from the
 * mouse, drag and focus pointers, while other lists may hold it longer, so code that has run a
 * script must test removed before going on. The start step must come first, and advance and seek
 * both call it.
 */
#include "swf/runtime/script_stage.h"

#include "swf/audio/playeraudio.h"
#include "swf/avm1/display_classes.h"
#include "swf/avm1/text_classes.h"
#include "swf/format/limits.h"
#include "swf/runtime/clip_parts.h"
#include "swf/runtime/text_field.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>

namespace swf {

using avm1::Value;

namespace {

// The anti-aliasing a CSMTextSettings tag asks of a placed field, as scripts read it.
void applyTextRenderSettings(TextFieldState& text, const std::map<uint16_t, MovieData::TextRenderSettings>& all,
                             uint16_t characterId)
{
    const auto it = all.find(characterId);
    if (it == all.end())
        return;
    // The gridFit value indexes this table directly, so it has to be 0, 1 or 2; a value of 1 reads
    // as "pixel". A character with no settings has already returned above and keeps the defaults
    // of its TextFieldState.
    static const char* const fits[] = {"none", "pixel", "subpixel"};
    text.antiAliasType = it->second.advanced ? QStringLiteral("advanced") : QStringLiteral("normal");
    text.gridFitType = QLatin1String(fits[it->second.gridFit]);
    text.thickness = it->second.thickness;
    text.sharpness = it->second.sharpness;
}

Clip::Kind kindOf(const Character* c)
{
    if (!c)
        return Clip::Kind::Empty;
    if (std::holds_alternative<std::shared_ptr<const SpriteDef>>(*c))
        return Clip::Kind::Sprite;
    if (std::holds_alternative<std::shared_ptr<const ShapeDef>>(*c))
        return Clip::Kind::Shape;
    if (std::holds_alternative<std::shared_ptr<const MorphShapeDef>>(*c))
        return Clip::Kind::Morph;
    if (std::holds_alternative<std::shared_ptr<const ButtonDef>>(*c))
        return Clip::Kind::Button;
    if (std::holds_alternative<std::shared_ptr<const TextDef>>(*c))
        return Clip::Kind::StaticText;
    if (std::holds_alternative<std::shared_ptr<const EditTextDef>>(*c))
        return Clip::Kind::EditText;
    if (std::holds_alternative<std::shared_ptr<const BitmapDef>>(*c))
        return Clip::Kind::Bitmap;
    // Characters of other types, video streams among them, count as Empty. The instantiate method
    // tests for video itself, because this result cannot tell a video from an id that is not in
    // the dictionary.
    return Clip::Kind::Empty;
}

avm1::Limits scriptLimits()
{
    avm1::Limits l;
    l.maxSeconds = 15;
    return l;
}

} // namespace

ScriptStage::ScriptStage(const MovieData& data) : data_(data)
{
    vm_ = std::make_unique<avm1::Vm>(*this, data.info.version, scriptLimits());
    if (!movieClipProto)
        movieClipProto = vm_->objectProto; // installGlobals did not run (should not happen)
    // The root is built by hand because instantiate needs a character id. It takes movieClipProto,
    // so it has to come after the machine, and it must do its own counting in liveClips_ and its
    // own entry in execList_.
    root_ = vm_->heap().make<Clip>(*this, movieClipProto, Clip::Kind::Sprite);
    root_->timeline = &data.root;
    root_->depth = 0;
    root_->level = 0;
    if (!data.sourcePath.isEmpty())
        rootFileBytes_ = QFileInfo(data.sourcePath).size();
    ++liveClips_;
    // As the first entry, the root comes last in the walk that advance makes, which goes through
    // the list backwards.
    execList_.push_back(root_);
    // A local movie plays in the sandbox its file attributes ask for.
    if (avm1::Object* system = vm_->get(vm_->global(), QStringLiteral("System")).object())
        if (avm1::Object* security = vm_->get(system, QStringLiteral("security")).object())
            security->define(QStringLiteral("sandboxType"),
                             Value(vm_->str(data.useNetwork ? QStringLiteral("localWithNetwork")
                                                            : QStringLiteral("localWithFile"))));
}

ScriptStage::~ScriptStage()
{
    // The heap goes with the machine; nothing of ours outlives it.
    queue_.clear();
}

QString ScriptStage::movieUrl() const
{
    const QString& path = data_.sourcePath;
    return path.isEmpty() ? QString() : QStringLiteral("file://") + path;
}

void ScriptStage::trace(const QString& line)
{
    if (!traceHandler)
        return;
    // The log is UTF-8 text: a surrogate without its partner comes out as the replacement character.
    QString text = line;
    // A proper pair is stepped over as a whole by the extra increment, so its low half is not
    // taken for a stray one. For a high surrogate followed by "a", the surrogate is replaced and
    // the "a" stays.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        if (ch.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (ch.isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    traceHandler(text);
}

void ScriptStage::installGlobals(avm1::Vm& vm, avm1::Object* global)
{
    avm1::installDisplayClasses(*this, vm, global);
    avm1::installSoundClass(vm, global);
    avm1::installColorClass(vm, global);
    avm1::installTransformClass(vm, global);
    avm1::installMovieClipLoaderClass(vm, global);
    // The prototype is passed by its present value, so movieClipProto has to be set before this
    // call; keep it after installDisplayClasses.
    avm1::installTextSnapshotClass(vm, global, movieClipProto);
}

// Keeps alive what the stage holds by raw pointer. Clips that have left the tree can still stand
// in execList_, traversal_, running_ or the waiting list, so marking root_ alone would not reach
// them. A new member that holds a script object or clip needs a mark here too, or the collector
// may free it while the stage still points to it.
void ScriptStage::markRoots(avm1::Tracer& t)
{
    t.mark(root_);
    for (const Queued& q : queue_)
        t.mark(q.clip);
    for (Clip* c : traversal_)
        t.mark(c);
    for (Clip* c : execList_)
        t.mark(c);
    for (Clip* c : running_)
        t.mark(c);
    for (Clip* c : waitingClips_)
        t.mark(c);
    for (const auto& [n, c] : levels_)
        t.mark(c);
    for (Clip* c : variablesAsked_)
        t.mark(c);
    for (const MovieLoad& l : movieLoads_) {
        t.mark(l.target);
        t.mark(l.loader);
    }
    t.mark(hovered_);
    t.mark(pressed_);
    t.mark(dragged);
    t.mark(focus);
    t.mark(movieClipProto);
    t.mark(buttonProto);
    t.mark(textFieldProto);
    t.mark(videoProto);
    t.mark(keyObject);
    t.mark(mouseObject);
    t.mark(stageObject);
    t.mark(selectionObject);
    for (const auto& [cookie, playing] : soundsPlaying)
        t.mark(playing.object);
    for (const auto& [sound, ok] : soundLoadsDone)
        t.mark(sound);
}

// ---- instances --------------------------------------------------------------------------------

Clip* ScriptStage::instantiate(uint16_t characterId, Clip* parent, int depth, int nesting)
{
    if (liveClips_ >= limits::kMaxInstances || nesting > limits::kMaxNesting)
        return nullptr;
    // Ids are only unique within one movie, so a child is looked up in the dictionary of the movie
    // its parent belongs to.
    const MovieData* movie = parent ? parent->movie : &data_;
    const Character* c = movie->dictionary.find(characterId);
    Clip::Kind kind = kindOf(c);
    const bool video = c && std::holds_alternative<std::shared_ptr<const VideoStreamDef>>(*c);
    avm1::Object* proto = kind == Clip::Kind::Button     ? buttonProto
                          : kind == Clip::Kind::EditText ? textFieldProto
                          : video                        ? videoProto
                                                         : movieClipProto;
    Clip* clip = vm_->heap().make<Clip>(*this, proto ? proto : vm_->objectProto, kind);
    ++liveClips_;
    clip->movie = movie;
    clip->characterId = characterId;
    clip->depth = depth;
    if (parent)
        parent->insertChild(clip);
    switch (kind) {
    case Clip::Kind::Sprite:
        clip->timeline = &std::get<std::shared_ptr<const SpriteDef>>(*c)->timeline;
        execList_.push_back(clip);
        break;
    case Clip::Kind::EditText: {
        auto def = std::get<std::shared_ptr<const EditTextDef>>(*c);
        clip->text = std::make_unique<TextFieldState>();
        // Each field gets its own copy of the definition, so a change made to one field's copy
        // reaches neither the dictionary nor other instances of the same character.
        clip->text->def = std::make_shared<EditTextDef>(*def);
        clip->text->html = def->html;
        clip->text->variable = def->variableName;
        clip->text->border = def->border;
        clip->text->background = def->background;
        clip->text->type = def->readOnly ? QStringLiteral("dynamic") : QStringLiteral("input");
        clip->text->selectable = !def->noSelect;
        clip->text->embedFonts = def->useOutlines;
        clip->text->autoSize = def->autoSize ? QStringLiteral("left") : QStringLiteral("none");
        if (clip->movie)
            applyTextRenderSettings(*clip->text, clip->movie->textRenderSettings, characterId);
        avm1::initTextFieldObject(*vm_, clip);
        if (def->hasText || def->html) {
            clip->text->htmlText = def->initialText;
            Value v(vm_->str(def->initialText));
            // HTML goes through textFieldSet as an assignment to htmlText, while plain text is
            // stored as it is. Both need the field object that initTextFieldObject has just
            // prepared.
            if (def->html)
                textFieldSet(*clip, *vm_, QStringLiteral("htmlText"), v);
            else
                clip->text->text = def->initialText;
        }
        break;
    }
    case Clip::Kind::Button:
        // The button fills itself with its up state here, before it has a name, so its children
        // stay unnamed until constructClip numbers them. Passing nesting on is what ends the
        // recursion for a button that holds itself.
        setButtonState(clip, 0, nesting);
        break;
    default:
        break;
    }
    return clip;
}

// Swaps the button's children for those whose records belong to the given state: 0 is up, 1 is
// over and any other value is down. The old children go without unload events.
void ScriptStage::setButtonState(Clip* button, int state, int nesting)
{
    auto def = button->movie->dictionary.get<ButtonDef>(button->characterId);
    if (!def)
        return;
    // The test for children lets a new button build its first state even if buttonState already
    // reads 0. A state whose records give no children is simply built again on each call.
    if (button->buttonState == state && !button->children.empty())
        return;
    button->buttonState = state;
    // Walks a copy, because removeClip takes each child out of the button's own list.
    for (Clip* c : std::vector<Clip*>(button->children))
        removeClip(c, false);
    for (const ButtonRecord& rec : def->records) {
        bool on = state == 0 ? rec.up : state == 1 ? rec.over : rec.down;
        if (!on)
            continue;
        Clip* child = instantiate(rec.characterId, button, rec.depth, nesting + 1);
        if (!child)
            continue;
        child->matrix = rec.matrix;
        child->colorTransform = rec.colorTransform;
        child->blendMode = rec.blendMode;
        child->filters = rec.filters;
        child->createdAt = 0;
        // A button's clips are unnamed instances like any other, numbered after the button
        // (a button being made names them once it has its own name).
        if (child->name.isEmpty() && !button->name.isEmpty()
            && (child->kind == Clip::Kind::Sprite || child->kind == Clip::Kind::Button))
            child->name = QStringLiteral("instance%1").arg(nextInstanceNumber());
        // A sprite inside a button shows its first frame at once without passing through
        // constructClip, so it gets no registered class and no load event here.
        if (child->timeline)
            runFrame(child, 0, true);
    }
}

Clip* ScriptStage::makeEmptyClip(Clip* parent, const QString& name, int depth)
{
    // The limit is tested before the old clip at this depth is removed, so a refused request
    // leaves the display as it was.
    if (liveClips_ >= limits::kMaxInstances)
        return nullptr;
    if (Clip* old = parent->childAtDepth(depth))
        removeClip(old, true);
    Clip* clip = vm_->heap().make<Clip>(*this, movieClipProto, Clip::Kind::Sprite);
    ++liveClips_;
    clip->depth = depth;
    clip->name = name;
    clip->scriptCreated = true;
    parent->insertChild(clip);
    execList_.push_back(clip);
    return clip;
}

Clip* ScriptStage::makeTextField(Clip* parent, const QString& name, int depth, QRectF boundsPx)
{
    if (liveClips_ >= limits::kMaxInstances)
        return nullptr;
    if (Clip* old = parent->childAtDepth(depth))
        removeClip(old, true);
    Clip* clip = vm_->heap().make<Clip>(*this, textFieldProto, Clip::Kind::EditText);
    ++liveClips_;
    clip->depth = depth;
    clip->name = name;
    clip->scriptCreated = true;
    clip->matrix.tx = std::round(boundsPx.x() * kTwipsPerPixel);
    clip->matrix.ty = std::round(boundsPx.y() * kTwipsPerPixel);
    clip->text = std::make_unique<TextFieldState>();
    auto def = std::make_shared<EditTextDef>();
    const auto w = int32_t(std::round(boundsPx.width() * kTwipsPerPixel));
    const auto h = int32_t(std::round(boundsPx.height() * kTwipsPerPixel));
    // The position went into the matrix, so the bounds start at the field's own origin. With 20
    // twips to the pixel, a width of -50 gives w = -1000 and bounds from -1000 to 0, which keeps
    // the lower edge first for negative sizes too.
    def->bounds = TwipsRect{std::min(0, w), std::max(0, w), std::min(0, h), std::max(0, h)};
    def->readOnly = true;
    def->hasText = true;
    clip->text->def = def;
    parent->insertChild(clip);
    avm1::initTextFieldObject(*vm_, clip);
    return clip;
}

void ScriptStage::unloadTree(Clip* clip)
{
    if (clip->unloadDone)
        return;
    clip->unloadDone = true;
    for (Clip* c : clip->children)
        unloadTree(c);
}

// Takes a clip and everything below it off the stage. Only the clip itself gets the unload event;
// its descendants are just marked and detached. The event fires while the clip still has its
// parent, so its handler can still use the tree around it. Calling this with null or with a clip
// already removed does nothing.
void ScriptStage::removeClip(Clip* clip, bool runUnload)
{
    if (!clip || clip->removed)
        return;
    if (runUnload && (clip->kind == Clip::Kind::Sprite || clip->kind == Clip::Kind::Button))
        fireEvent(clip, clipev::Unload, "onUnload");
    if (clip->parent)
        clip->parent->eraseChild(clip);
    // An explicit stack replaces recursion. Every clip in the subtree has to be visited, since
    // each one counts in liveClips_ and may be the hovered, pressed, dragged or focused clip or
    // have scripts waiting in the queue.
    std::vector<Clip*> stack{clip};
    while (!stack.empty()) {
        Clip* c = stack.back();
        stack.pop_back();
        if (c->removed)
            continue;
        c->removed = true;
        c->detach();
        if (audio_ && c->timeline)
            audio_->clipRemoved(c->soundKey);
        dropQueuedFor(c);
        if (liveClips_ > 0)
            --liveClips_;
        if (hovered_ == c)
            hovered_ = nullptr;
        if (pressed_ == c)
            pressed_ = nullptr;
        if (dragged == c)
            dragged = nullptr;
        if (focus == c)
            focus = nullptr;
        for (Clip* child : c->children)
            stack.push_back(child);
    }
}

void ScriptStage::dropQueuedFor(Clip* clip)
{
    queue_.erase(std::remove_if(queue_.begin(), queue_.end(), [clip](const Queued& q) { return q.clip == clip; }),
                 queue_.end());
}

// ---- timelines --------------------------------------------------------------------------------

void ScriptStage::runInitActions(Clip* owner, const Frame& frame)
{
    for (const auto& [spriteId, bytes] : frame.initActions) {
        // The insert fails for a pair that is already there, so the init actions of a sprite run
        // once per movie, however often their frame is passed. The movie is part of the key
        // because two movies may use the same sprite id. The pair is recorded before the actions
        // run, so they cannot start themselves again.
        if (!initDone_.insert({owner->movie, spriteId}).second)
            continue;
        runActions(owner, bytes);
    }
}

QString ScriptStage::exportNameOf(const MovieData& movie, uint16_t id) const
{
    // A linear search from id to name. If one id is exported under several names, the first in the
    // map's order wins, and registered classes are looked up by that name alone.
    for (const auto& [name, cid] : movie.exports)
        if (cid == id)
            return name;
    return {};
}

// Places a character the way a timeline command does. The command must carry a character id, which
// is read without a test. Fields and clip actions are set before constructClip, because that call
// already runs scripts that can see them.
void ScriptStage::placeNew(Clip* parent, const PlaceCommand& p, int frame, int nesting)
{
    Clip* clip = instantiate(*p.characterId, parent, p.depth, nesting + 1);
    if (!clip)
        return;
    clip->createdAt = frame;
    applyPlacedFields(*clip, p);
    if (!p.clipActions.isEmpty())
        clip->clipActions = parseClipActions(p.clipActions, clip->movie->info.version);
    constructClip(clip, nesting);
}

void ScriptStage::applyInitObject(Clip* clip, avm1::Object* init)
{
    if (!init)
        return;
    // The registered class's setters see the init object's values, which go in the opposite
    // order of for..in.
    const std::vector<QString> keys = vm_->enumerate(init);
    for (auto key = keys.rbegin(); key != keys.rend(); ++key)
        vm_->set(clip, *key, vm_->get(init, *key));
}

// Turns a freshly made clip into a running one: it names it, binds its text variable, and for
// sprites runs the early clip actions, the first frame and the registered constructor, then queues
// the load event. Clips that are not sprites return after the binding, so an init object has no
// effect on them.
void ScriptStage::constructClip(Clip* clip, int nesting, avm1::Object* init)
{
    // Shapes, morphs, static texts and bitmaps stay unnamed and use up no instance number.
    if (clip->name.isEmpty() && clip->kind != Clip::Kind::Shape && clip->kind != Clip::Kind::Morph
        && clip->kind != Clip::Kind::StaticText && clip->kind != Clip::Kind::Bitmap)
        clip->name = QStringLiteral("instance%1").arg(nextInstanceNumber());
    if (clip->kind == Clip::Kind::Button)
        for (Clip* child : clip->children)
            if (child->name.isEmpty() && (child->kind == Clip::Kind::Sprite || child->kind == Clip::Kind::Button))
                child->name = QStringLiteral("instance%1").arg(nextInstanceNumber());
    if (clip->text && !clip->text->variable.isEmpty())
        bindTextVariable(clip);
    if (clip->kind != Clip::Kind::Sprite)
        return;
    // A class registered for the symbol gives the clip its prototype; its constructor runs
    // once the first frame placed the clip's children (it may use them) and before that frame's
    // scripts.
    avm1::Object* ctor = nullptr;
    QString symbol = exportNameOf(*clip->movie, clip->characterId);
    if (!symbol.isEmpty())
        ctor = vm_->registeredClass(symbol, clip->swfVersion());
    // Initialize actions run before the class prototype is put in place, and at once rather than
    // from the queue.
    for (const ClipActionRecord& r : clip->clipActions)
        if (r.events & clipev::Initialize)
            runActions(clip, r.actions);
    if (ctor) {
        Value proto = vm_->get(ctor, QStringLiteral("prototype"));
        if (proto.object())
            clip->setProto(proto.object());
        for (const ClipActionRecord& r : clip->clipActions)
            if (r.events & clipev::Construct)
                runActions(clip, r.actions);
    } else {
        // Without a class nothing constructs at once: the construct actions wait their turn
        // ahead of the clip's first frame scripts.
        for (const ClipActionRecord& r : clip->clipActions)
            if (r.events & clipev::Construct)
                queueActions(clip, &r.actions);
    }
    // The actions above may have removed the clip, and a removed clip must not place children.
    if (clip->removed)
        return;
    // The whole tree of the first frame stands before any registered constructor runs; then
    // they run parent first, each before those of the children it holds.
    WaitingConstructor self{clip, {}};
    std::vector<WaitingConstructor>* outer = waitingConstructors_;
    const size_t waitingBefore = waitingClips_.size();
    waitingConstructors_ = &self.children;
    runFrame(clip, 0, true, nesting);
    waitingConstructors_ = outer;
    // An init object's values land once the first frame's children stand (so _width and
    // _height scale them), before the constructor and the frame's scripts.
    if (!clip->removed)
        applyInitObject(clip, init);
    if (outer) {
        waitingClips_.push_back(clip);
        outer->push_back(std::move(self));
    } else {
        runConstructor(self);
        // Once the outermost clip has run its constructors, the entries its descendants added to
        // waitingClips_ are dropped. The minimum keeps the resize from growing the list.
        waitingClips_.resize(std::min(waitingClips_.size(), waitingBefore));
    }
    if (clip->removed)
        return;
    // This goes in behind the scripts that runFrame queued for the first frame, so onLoad runs
    // after them. The children queued theirs while that frame was being built, so their load
    // events come before the parent's.
    queueEvent(clip, clipev::Load, "onLoad");
}

void ScriptStage::runConstructor(WaitingConstructor& w)
{
    Clip* clip = w.clip;
    // A removed clip misses its own constructor, but the loop below still visits its children,
    // each of which is tested in turn. The class is the one registered at this moment, which may
    // differ from the one constructClip saw if scripts have run since.
    if (!clip->removed) {
        const QString symbol = exportNameOf(*clip->movie, clip->characterId);
        avm1::Object* ctor = symbol.isEmpty() ? nullptr : vm_->registeredClass(symbol, clip->swfVersion());
        if (ctor) {
            // As for `new`: the instance knows its class.
            clip->define(QStringLiteral("__constructor__"), Value(ctor), avm1::prop::Hidden);
            if (clip->swfVersion() < 7)
                clip->define(QStringLiteral("constructor"), Value(ctor), avm1::prop::Hidden);
            vm_->call(Value(ctor), Value(static_cast<avm1::Object*>(clip)), {});
        }
    }
    for (WaitingConstructor& child : w.children)
        runConstructor(child);
}

avm1::StageObject* ScriptStage::boundVariable(Clip* field, QString& name)
{
    // "path.name" or "path:name" from the field's timeline; a bare name lives on that timeline.
    Clip* owner = field->parent ? field->parent : root_;
    name = field->text->variable;
    // The last separator of either kind splits the path. "_root.score" gives the path "_root" and
    // the name "score", and "a:b.c" gives "a:b" and "c". The name goes back through the reference,
    // and callers test the returned target for null.
    const int dot = std::max(int(name.lastIndexOf(u'.')), int(name.lastIndexOf(u':')));
    if (dot < 0)
        return owner;
    avm1::StageObject* target = vm_->resolveTarget(name.left(dot), owner);
    name = name.mid(dot + 1);
    return target;
}

void ScriptStage::bindTextVariable(Clip* field)
{
    // A field bound to a variable shows the variable's value when it has one.
    QString var;
    avm1::StageObject* target = boundVariable(field, var);
    if (!target)
        return;
    Value v = vm_->get(target, var);
    // If the variable is still undefined, the field's own text is written to it, so scripts that
    // read the variable find the initial text there.
    if (!v.isUndefined())
        field->text->text = vm_->toString(v);
    else
        vm_->set(target, var, Value(vm_->str(field->text->text)));
}

// Copies from the variable to the field only. Unlike bindTextVariable it does not create the
// variable, and an undefined value or an unresolved path leaves the shown text alone.
void ScriptStage::syncBoundText(Clip* field)
{
    if (!field->text || field->text->variable.isEmpty())
        return;
    QString var;
    if (avm1::StageObject* target = boundVariable(field, var)) {
        Value v = vm_->get(target, var);
        if (!v.isUndefined())
            field->text->text = vm_->toString(v);
    }
}

void ScriptStage::syncTextVariables(Clip* clip)
{
    syncBoundText(clip);
    for (Clip* c : clip->children)
        syncTextVariables(c);
}

// Applies the tags of one frame on top of what the clip already shows, so frames have to be run
// one after another going forward; gotoFrame handles going back. With queueScripts false the
// display changes are made, but the frame's own scripts and sounds are left out.
void ScriptStage::runFrame(Clip* clip, int f, bool queueScripts, int nesting)
{
    const Timeline* tl = clip->timeline;
    if (!tl || f < 0 || f >= tl->frameCount())
        return;
    const Frame& frame = tl->frames[size_t(f)];
    clip->frame = f;
    if ((clip == root_ || clip->movieRoot) && !frame.initActions.empty())
        runInitActions(clip, frame);
    if (queueScripts) // the frame is shown, not passed over on the way to another
        frameSounds(clip, f);
    // Frame scripts are queued where they stand among the frame's tags: a clip placed before a
    // script queues its own first frame's scripts ahead of it.
    size_t nextAction = 0;
    // Queues the scripts that stand after at most commandsDone commands. For a script placed after
    // one of three commands, the call with 0 queues nothing and the call with 1, just before the
    // second command, queues it behind whatever the first clip queued. A script with no recorded
    // position counts as standing after all the commands.
    auto queueUpTo = [&](size_t commandsDone) {
        if (!queueScripts)
            return;
        while (nextAction < frame.actions.size()
               && (nextAction < frame.actionAfterCommands.size() ? frame.actionAfterCommands[nextAction]
                                                                 : frame.commands.size())
                      <= commandsDone)
            queueActions(clip, &frame.actions[nextAction++]);
    };
    size_t commandIndex = 0;
    for (const FrameCommand& cmd : frame.commands) {
        // Placing or removing a child can run scripts, and these may have removed this clip.
        if (clip->removed)
            return;
        queueUpTo(commandIndex++);
        const PlaceCommand& p = cmd.place;
        Clip* existing = clip->childAtDepth(p.depth);
        if (cmd.kind == FrameCommand::Kind::Remove) {
            if (existing)
                removeClip(existing, true);
            continue;
        }
        if (p.move) {
            if (!existing)
                continue;
            // A new character makes a new instance if either the old or the new one is a sprite,
            // since a sprite carries a timeline and script state that cannot be changed in place.
            if (p.characterId && *p.characterId != existing->characterId) {
                if (existing->kind == Clip::Kind::Sprite
                    || kindOf(clip->movie->dictionary.find(*p.characterId)) == Clip::Kind::Sprite) {
                    // A replaced clip is a new instance in the old one's place.
                    PlaceCommand merged = p;
                    // The matrix, colour transform and name carry over when the command leaves
                    // them out, so the new clip stands where the old one did and answers to the
                    // same name. The other fields come from the command alone.
                    if (!merged.matrix)
                        merged.matrix = existing->matrix;
                    if (!merged.colorTransform)
                        merged.colorTransform = existing->colorTransform;
                    if (!merged.name && !existing->name.isEmpty())
                        merged.name = existing->name;
                    removeClip(existing, true);
                    placeNew(clip, merged, f, nesting);
                } else {
                    // Shapes and texts change character in place.
                    existing->characterId = *p.characterId;
                    existing->kind = kindOf(clip->movie->dictionary.find(*p.characterId));
                    if (!existing->scriptTransformed)
                        applyPlacedFields(*existing, p);
                }
            } else if (!existing->scriptTransformed && !existing->scriptCreated) {
                // A clip a script moved to this depth (swapDepths) is no longer the timeline's.
                applyPlacedFields(*existing, p);
                existing->partsValid = false;
            } else {
                // A clip that a script has moved or made keeps its own position and colour; only
                // the ratio and the clip depth still follow the timeline.
                if (p.ratio)
                    existing->ratio = *p.ratio;
                if (p.clipDepth)
                    existing->clipDepth = *p.clipDepth;
            }
            continue;
        }
        if (!p.characterId)
            continue;
        if (existing)
            continue; // the depth is taken: the reference player keeps what is there
        placeNew(clip, p, f, nesting);
    }
    if (!clip->removed)
        queueUpTo(frame.commands.size());
}

// Moves a clip to another frame, counted from 0. The target is clamped, so with 10 frames a target
// of 12 becomes 9. Going to the frame already shown does nothing and does not run its scripts
// again.
void ScriptStage::gotoFrame(Clip* clip, int target)
{
    const Timeline* tl = clip->timeline;
    if (!tl || tl->frameCount() == 0)
        return;
    target = std::clamp(target, 0, tl->frameCount() - 1);
    if (target == clip->frame)
        return;
    // Going forward plays each frame in between for its display changes and queues scripts only
    // for the last. From 2 to 5, frames 3 and 4 are passed over and 5 is shown.
    if (target > clip->frame) {
        for (int f = clip->frame + 1; f <= target && !clip->removed; ++f)
            runFrame(clip, f, f == target);
        return;
    }
    // Backwards: what the timeline places at the target frame; instances already there with the
    // same character stay (keeping their state), timeline instances not there go, script-made
    // ones stay.
    PlacedMap want = tl->placedAt(target);
    for (Clip* child : std::vector<Clip*>(clip->children)) {
        if (child->scriptCreated || child->depth >= kDepthOffset)
            continue;
        auto it = want.find(uint16_t(child->depth));
        // The createdAt test tells apart two placements of the same character. Going back to frame
        // 3, a clip placed at frame 2 stays, but one placed at frame 5 goes, and the loop below
        // makes it anew if the target frame needs one.
        bool keep = it != want.end() && it->second.characterId == child->characterId && child->createdAt <= target;
        if (!keep) {
            removeClip(child, true);
        } else if (!child->scriptTransformed) {
            const PlacedEntry& e = it->second;
            child->matrix = e.matrix;
            child->colorTransform = e.colorTransform;
            child->ratio = e.ratio;
            child->clipDepth = e.clipDepth;
            child->visible = e.visible;
            child->partsValid = false;
        }
    }
    // Set before any scripts run below, so that they see the new frame number.
    clip->frame = target;
    if (clip == root_ || clip->movieRoot)
        for (int f = 0; f <= target; ++f)
            runInitActions(clip, tl->frames[size_t(f)]);
    for (const auto& [depth, e] : want) {
        if (clip->removed)
            return;
        // Whatever holds this depth stays: a clip kept above, or one that a script put there.
        if (clip->childAtDepth(depth))
            continue;
        PlaceCommand p;
        p.depth = depth;
        p.characterId = e.characterId;
        p.matrix = e.matrix;
        p.colorTransform = e.colorTransform;
        if (e.ratio)
            p.ratio = e.ratio;
        if (e.clipDepth)
            p.clipDepth = e.clipDepth;
        if (!e.name.isEmpty())
            p.name = e.name;
        p.visible = e.visible;
        // Clip actions of the placing command.
        if (e.createdAt >= 0 && e.createdAt < tl->frameCount())
            for (const FrameCommand& c : tl->frames[size_t(e.createdAt)].commands)
                if (c.kind == FrameCommand::Kind::Place && c.place.depth == depth && c.place.characterId)
                    p.clipActions = c.place.clipActions;
        placeNew(clip, p, e.createdAt, 0);
    }
    frameSounds(clip, target);
    // Here the target frame's scripts go in behind everything the newly placed clips queued. Where
    // they stood among the frame's tags is not looked at, unlike in runFrame.
    for (const QByteArray& a : tl->frames[size_t(target)].actions)
        queueActions(clip, &a);
}

void ScriptStage::frameSounds(Clip* clip, int frame)
{
    // The player's sounds are those of the first movie: loaded movies stay silent.
    if (audio_ && clip->timeline && clip->movie == &data_)
        audio_->runFrameSounds(*clip->timeline, frame, clip->soundKey, clip->movie->info.version);
}

void ScriptStage::timelineHalted(Clip* clip)
{
    if (audio_ && clip->timeline)
        audio_->timelineHalted(clip->soundKey);
}

void ScriptStage::buttonSound(Clip* button, int transition)
{
    // The range test guards the cast to the enum, so a transition outside 0 to 3 makes no sound.
    // As with frame sounds, only buttons of the first movie are heard.
    if (audio_ && transition >= 0 && transition < 4 && button->movie == &data_)
        audio_->buttonTransition(button->characterId, ButtonSoundsDef::Transition(transition), button->soundKey);
}

void ScriptStage::stopSounds()
{
    if (audio_)
        audio_->stopAllSounds();
}

// ---- the frame loop ---------------------------------------------------------------------------

void ScriptStage::runActions(Clip* clip, const QByteArray& bytes)
{
    // While the script runs, running_ keeps the clip marked for the collector. That matters once
    // the script has removed the clip or runQueue has taken it off the queue.
    running_.push_back(clip);
    vm_->runActions(bytes, clip->movie->info.version, clip);
    running_.pop_back();
}

void ScriptStage::queueActions(Clip* clip, const QByteArray* actions)
{
    Queued q;
    q.clip = clip;
    // Only the pointer is kept, so the bytes have to stay where they are until the queue reaches
    // them. They belong to a timeline frame or to the clip's own clipActions, which must not be
    // replaced while entries are waiting.
    q.actions = actions;
    queue_.push_back(q);
}

void ScriptStage::queueEvent(Clip* clip, uint32_t clipEvent, const char* method)
{
    Queued q;
    q.clip = clip;
    q.event = clipEvent;
    // The name is kept as a bare pointer, so callers must pass a string that outlives the queue,
    // such as a literal.
    q.method = method;
    queue_.push_back(q);
}

void ScriptStage::fireEvent(Clip* clip, uint32_t clipEvent, const char* method)
{
    if (!clip)
        return;
    // Runs the clip actions first and then the method of the same event. The records are copied,
    // so a script that changes the clip's actions cannot disturb the loop.
    for (const ClipActionRecord& r : std::vector<ClipActionRecord>(clip->clipActions))
        if (r.events & clipEvent)
            runActions(clip, r.actions);
    // The clip actions may have taken the clip off the stage, and then its method is not called.
    // Unload is the exception, since it belongs to a clip that is leaving.
    if (method && (clip->onStage() || clipEvent == clipev::Unload)) {
        running_.push_back(clip);
        vm_->callMethod(clip, QString::fromLatin1(method));
        running_.pop_back();
    }
}

void ScriptStage::runQueue()
{
    if (queueDepth_ > 0)
        return; // the outer run empties it
    ++queueDepth_;
    // Scripts may queue more scripts, which join the back and run in this same loop. After a
    // million entries the loop ends and the rest is dropped, so scripts that keep queueing each
    // other cannot hold the frame for good.
    size_t budget = 1'000'000;
    while (!queue_.empty() && budget-- > 0) {
        Queued q = queue_.front();
        queue_.pop_front();
        if (!q.clip || q.clip->removed)
            continue;
        if (q.actions)
            runActions(q.clip, *q.actions);
        else
            fireEvent(q.clip, q.event, q.method);
    }
    queue_.clear();
    --queueDepth_;
}

void ScriptStage::collectClips(Clip* clip, std::vector<Clip*>& out) const
{
    // Children before their parent, the newest (highest) depths first.
    for (auto it = clip->children.rbegin(); it != clip->children.rend(); ++it)
        if ((*it)->kind == Clip::Kind::Sprite || (*it)->kind == Clip::Kind::Button)
            collectClips(*it, out);
    out.push_back(clip);
}

void ScriptStage::start()
{
    // The flag is set before any script runs, so a nested call returns at once. The first frame's
    // scripts run before loads are delivered, and the second runQueue handles what those
    // deliveries queued.
    if (started_)
        return;
    started_ = true;
    vm_->startFrameBudget();
    runFrame(root_, 0, true);
    runQueue();
    // Local files the first frame asked for are there by its end.
    deliverVariables([this] { vm_->deliverLoads(); });
    avm1::deliverSoundLoads(*this, *vm_);
    runQueue();
    syncTextVariables(root_);
    vm_->maybeCollect();
}

// Moves the whole movie on by one frame, however long ms is; the time only feeds clockMs_. The
// walk changes the display and queues scripts, and runQueue runs them after every clip has moved.
// The first call shows the first frame and then goes on to the next as well.
void ScriptStage::advance(double ms)
{
    start(); // a new player shows its first frame before it moves on
    vm_->startFrameBudget();
    // Clips run newest first: the order they were made in, backwards. Clips made while this frame
    // runs have already shown their first frame.
    std::erase_if(execList_, [](Clip* c) { return c->removed; });
    // Movies asked for in earlier frames arrive first; they show their first frame now and move
    // on from the next one, like the clips they make.
    const size_t known = execList_.size();
    runMovieLoads();
    // Skips what runMovieLoads has added at the end of the list. With 5 clips known and 2 added,
    // the walk starts 2 places in from the back and covers the 5 older ones, newest first. It
    // walks a copy because placing clips makes execList_ grow.
    traversal_.assign(execList_.rbegin() + ptrdiff_t(execList_.size() - known), execList_.rend());
    for (Clip* clip : traversal_) {
        if (clip->removed)
            continue;
        if (clip->justLoaded) {
            clip->justLoaded = false;
            continue;
        }
        bool hasEnterFrame = false;
        for (const ClipActionRecord& r : clip->clipActions)
            hasEnterFrame = hasEnterFrame || (r.events & clipev::EnterFrame);
        // This is queued before the frame moves on, so onEnterFrame runs ahead of the new frame's
        // scripts. Stopped clips and clips with a single frame get it too, because the tests that
        // pass them over come later.
        queueEvent(clip, clipev::EnterFrame, "onEnterFrame");
        (void)hasEnterFrame;
        if (clip->kind != Clip::Kind::Sprite || !clip->playing || !clip->timeline)
            continue;
        int count = clip->timeline->frameCount();
        if (count <= 1)
            continue;
        int next = clip->frame + 1;
        // Looping takes the backward path of gotoFrame, so clips placed by the first frame live on
        // with their state and the ones placed later are removed.
        if (next >= count)
            gotoFrame(clip, 0);
        else
            runFrame(clip, next, true);
    }
    traversal_.clear();
    for (Clip* clip : execList_)
        clip->justLoaded = false;
    runQueue();
    // The clock moves on after the frame's scripts have run and before tick is called.
    clockMs_ += ms;
    deliverVariables([this] { vm_->tick(); });
    avm1::deliverSoundEvents(*this, *vm_);
    runQueue();
    syncTextVariables(root_);
    vm_->maybeCollect();
}

// Stops the root at a frame and runs the scripts that this queues. Other clips are not advanced,
// and no enterFrame events are queued here.
void ScriptStage::seek(int frame)
{
    start();
    vm_->startFrameBudget();
    root_->playing = false;
    gotoFrame(root_, frame);
    runQueue();
    syncTextVariables(root_);
    vm_->maybeCollect();
}

// ---- what scripts do to clips -------------------------------------------------------------------

Clip* ScriptStage::duplicate(Clip* source, const QString& name, int depth, avm1::Object* init)
{
    Clip* parent = source->parent;
    // A text field's copy is a new instance of its definition, placed where the field is.
    const bool field = source->kind == Clip::Kind::EditText && source->characterId;
    if (!parent || (source->kind != Clip::Kind::Sprite && !field))
        return nullptr;
    if (Clip* old = parent->childAtDepth(depth))
        removeClip(old, true);
    Clip* clip =
        source->characterId ? instantiate(source->characterId, parent, depth, 0) : makeEmptyClip(parent, name, depth);
    if (!clip)
        return nullptr;
    clip->scriptCreated = true;
    // Being script-made keeps the copy out of the way when gotoFrame clears the timeline's clips.
    // These fields, the name and the clip actions among them, have to be set before constructClip,
    // which would otherwise number the clip and would run none of the source's actions.
    clip->createdAt = -1;
    clip->name = name;
    clip->matrix = source->matrix;
    clip->colorTransform = source->colorTransform;
    clip->visible = source->visible;
    clip->clipActions = source->clipActions;
    // The drawing is copied, so later strokes in one clip do not show up in the other.
    if (source->drawing)
        clip->drawing = std::make_unique<Drawing>(*source->drawing);
    if (clip->characterId)
        constructClip(clip, 0, init);
    else
        applyInitObject(clip, init);
    // The copy's static texts take over the source's part in text snapshots.
    for (Clip* text : clip->children)
        if (text->kind == Clip::Kind::StaticText) {
            Clip* from = source->childAtDepth(text->depth);
            text->ownsTextSnapshot = from && from->kind == Clip::Kind::StaticText && from->ownsTextSnapshot;
            if (from && from->kind == Clip::Kind::StaticText)
                from->ownsTextSnapshot = false;
        }
    return clip;
}

Clip* ScriptStage::attach(Clip* parent, const QString& exportName, const QString& name, int depth, avm1::Object* init)
{
    // Symbols come from the library of the movie the parent belongs to.
    const MovieData& movie = *parent->movie;
    auto it = movie.exports.find(exportName);
    if (it == movie.exports.end()) {
        // An exact match wins. Only without one does this take the first name that matches when
        // case is ignored.
        for (auto i = movie.exports.begin(); i != movie.exports.end(); ++i)
            if (i->first.compare(exportName, Qt::CaseInsensitive) == 0) {
                it = i;
                break;
            }
    }
    if (it == movie.exports.end())
        return nullptr;
    // Sprites and buttons attach; a button takes no registered class.
    const Clip::Kind kind = kindOf(movie.dictionary.find(it->second));
    // Tested before the old clip is removed, so asking for a symbol of the wrong kind leaves the
    // clip at that depth in place.
    if (kind != Clip::Kind::Sprite && kind != Clip::Kind::Button)
        return nullptr;
    if (Clip* old = parent->childAtDepth(depth))
        removeClip(old, true);
    Clip* clip = instantiate(it->second, parent, depth, 0);
    if (!clip)
        return nullptr;
    clip->scriptCreated = true;
    clip->name = name;
    if (init && kind == Clip::Kind::Sprite) {
        // The registered class's setters see the init object's values.
        const QString symbol = exportNameOf(*clip->movie, clip->characterId);
        if (avm1::Object* ctor = symbol.isEmpty() ? nullptr : vm_->registeredClass(symbol, clip->swfVersion()))
            if (avm1::Object* proto = vm_->get(ctor, QStringLiteral("prototype")).object())
                clip->setProto(proto);
    }
    constructClip(clip, 0, init);
    return clip;
}

void ScriptStage::cloneSprite(avm1::StageObject* source, const QString& newName, int depth)
{
    // The depth a script gives counts from the start of the script zone, so the copy lands
    // kDepthOffset higher, above what the timeline places.
    if (auto* clip = dynamic_cast<Clip*>(source))
        duplicate(clip, newName, depth + kDepthOffset, nullptr);
}

void ScriptStage::removeSprite(avm1::StageObject* target)
{
    auto* clip = dynamic_cast<Clip*>(target);
    if (!clip || !clip->parent || clip->removed)
        return;
    // Only clips in the script depth zone can be removed by scripts.
    if (clip->depth < kDepthOffset || clip->depth - kDepthOffset > 2130690031)
        return;
    removeClip(clip, true);
}

void ScriptStage::startDrag(avm1::StageObject* target, bool lockCenter, const double* rect4)
{
    auto* clip = dynamic_cast<Clip*>(target);
    if (!clip || !clip->parent)
        return;
    dragged = clip;
    dragLock = lockCenter;
    dragHasRect = rect4 != nullptr;
    if (rect4)
        std::copy(rect4, rect4 + 4, dragRect);
    QPointF m = mouse_ * kTwipsPerPixel;
    bool ok = false;
    QTransform inv = clip->parent->worldMatrix().toQTransform().inverted(&ok);
    QPointF local = ok ? inv.map(m) : m;
    // The offset keeps the clip from jumping to the mouse. With the clip at x = 200 and the mouse
    // at 250 in the parent's space, it is -50, so moving the mouse to 300 puts the clip at 250.
    // Locking to the centre uses no offset, which brings the clip's origin to the mouse.
    dragOffset = lockCenter ? QPointF() : QPointF(clip->matrix.tx, clip->matrix.ty) - local;
    updateDrag();
}

void ScriptStage::stopDrag() { dragged = nullptr; }

void ScriptStage::updateDrag()
{
    if (!dragged || dragged->removed || !dragged->parent)
        return;
    QPointF m = mouse_ * kTwipsPerPixel;
    bool ok = false;
    // The clip's matrix is relative to its parent, so the mouse goes through the inverse of the
    // parent's world matrix. A parent scaled to nothing has no inverse, and then the stage
    // position is used as it is.
    QTransform inv = dragged->parent->worldMatrix().toQTransform().inverted(&ok);
    QPointF p = (ok ? inv.map(m) : m) + dragOffset;
    if (dragHasRect) {
        // The rectangle is in pixels and limits the clip's origin, not its edges. The upper limit
        // is never below the lower one, which std::clamp requires: with 100 on the left and 50 on
        // the right, x stays at 100.
        p.setX(std::clamp(p.x(), dragRect[0] * kTwipsPerPixel, std::max(dragRect[0], dragRect[2]) * kTwipsPerPixel));
        p.setY(std::clamp(p.y(), dragRect[1] * kTwipsPerPixel, std::max(dragRect[1], dragRect[3]) * kTwipsPerPixel));
    }
    dragged->matrix.tx = std::round(p.x());
    dragged->matrix.ty = std::round(p.y());
    // From now on the timeline's move commands leave the clip's matrix alone, so they do not pull
    // it back.
    dragged->scriptTransformed = true;
}

std::vector<std::pair<QString, QString>> ScriptStage::variablesToSend(avm1::StageObject* source)
{
    // The clip's own variables with simple values, in for..in order, then the player's version.
    std::vector<std::pair<QString, QString>> out;
    if (auto* clip = dynamic_cast<Clip*>(source)) {
        for (const avm1::Property& p : clip->ownProperties()) {
            // Accessors are passed over without calling their getters, and functions are left out
            // because they are objects.
            if (p.isAccessor() || p.value.isObject() || (p.flags & avm1::prop::DontEnum))
                continue;
            out.emplace_back(p.name, vm_->toString(p.value));
        }
        std::reverse(out.begin(), out.end());
    }
    out.emplace_back(QStringLiteral("$version"), QString::fromLatin1(avm1::kPlayerVersion));
    return out;
}

void ScriptStage::requestUrl(const avm1::UrlRequest& r)
{
    HostRequest req;
    if (r.url.startsWith(QLatin1String("FSCommand:"), Qt::CaseInsensitive)) {
        req.kind = HostRequest::Kind::FsCommand;
        // The prefix is 10 characters long, so "FSCommand:quit" gives "quit". The request's target
        // goes along unchanged.
        req.url = r.url.mid(10);
        req.target = r.target;
    } else {
        if (loadRequest(r))
            return; // movies, pictures and variables load from local files only
        req.kind = HostRequest::Kind::OpenUrl;
        req.url = r.url;
        // Any spelling of "blank" opens a new window, as the player reads it.
        req.target = r.target.compare(QLatin1String("blank"), Qt::CaseInsensitive) == 0
                             || r.target.compare(QLatin1String("_blank"), Qt::CaseInsensitive) == 0
                         ? QStringLiteral("_blank")
                         : r.target;
        req.method = r.method == avm1::UrlMethod::Get    ? QStringLiteral("GET")
                     : r.method == avm1::UrlMethod::Post ? QStringLiteral("POST")
                                                         : QString();
        if (r.method != avm1::UrlMethod::None) {
            req.variables = variablesToSend(r.source ? r.source : runningTarget());
            if (r.method == avm1::UrlMethod::Get) {
                QUrlQuery query;
                // Names and values are encoded before they go in, so a "&" or "=" inside a value
                // cannot split the query; "a&b" travels as "a%26b".
                for (const auto& [name, value] : req.variables)
                    query.addQueryItem(QString::fromLatin1(QUrl::toPercentEncoding(name)),
                                       QString::fromLatin1(QUrl::toPercentEncoding(value)));
                // An address that already has a "?" is continued with "&". The variables are then
                // cleared because the address carries them, while for POST they stay in the
                // request for the handler.
                req.url += (req.url.contains(u'?') ? u'&' : u'?') + query.toString(QUrl::FullyEncoded);
                req.variables.clear();
            }
        }
    }
    if (requestHandler)
        requestHandler(req);
}

// ---- drawing ------------------------------------------------------------------------------------

void ScriptStage::snapshotInto(const Clip* clip, DisplayObject& out) const
{
    // The copy has 16 bits for the depth, so negative depths become 0 and large script depths all
    // become 65535. The drawing order is therefore kept by the order of the children, which
    // follows the clip's own list.
    out.depth = uint16_t(std::clamp(clip->depth, 0, 65535));
    out.characterId = clip->kind == Clip::Kind::EditText ? 0 : clip->characterId;
    out.matrix = clip->matrix;
    out.colorTransform = clip->colorTransform;
    out.ratio = clip->ratio;
    out.clipDepth = uint16_t(std::clamp(clip->clipDepth, 0, 65535));
    out.blendMode = clip->blendMode;
    out.filters = clip->filters;
    out.cacheAsBitmap = clip->cacheAsBitmap;
    out.visible = clip->visible;
    out.name = clip->name;
    out.frame = clip->frame;
    // The movie is only noted where it differs from the parent's, or from the first movie for a
    // clip without a parent.
    if (clip->movie != (clip->parent ? clip->parent->movie : &data_))
        out.movie = sharedMovie(clip->movie);
    if (clip->scrollRect) {
        const QRectF& r = *clip->scrollRect;
        out.scrollRect = QRectF(r.x() * kTwipsPerPixel, r.y() * kTwipsPerPixel, r.width() * kTwipsPerPixel,
                                r.height() * kTwipsPerPixel);
    }
    // A clip serving as another's mask is not drawn where it stands; the clip it masks carries it.
    if (clip->maskedBy && !clip->maskedBy->removed && clip->maskedBy->mask == clip)
        out.visible = false;
    // The counter bounds the recursion. If a mask contains the clip it masks, copying the mask
    // copies that clip, which asks for the mask again, until kMaxMaskSnapshots is reached.
    if (clip->mask && !clip->mask->removed && clip->mask->maskedBy == clip && maskSnapshots_ < kMaxMaskSnapshots) {
        auto mask = std::make_shared<DisplayObject>();
        ++maskSnapshots_;
        snapshotInto(clip->mask, *mask);
        --maskSnapshots_;
        Matrix world = clip->mask->matrix;
        // Brings the mask into the root's space, since it may stand in another branch than the
        // clip it masks. For a mask in A, with A in B and B in the root, the result is B * A *
        // mask. The loop stops before the root, whose own matrix is not included.
        for (const Clip* p = clip->mask->parent; p && p->parent; p = p->parent)
            world = p->matrix * world;
        mask->matrix = world;
        // The nested call above marked the mask as hidden, because it is serving as one, so it has
        // to be turned visible again here.
        mask->visible = true;
        mask->colorTransform = ColorTransform{};
        out.dynamicMask = std::move(mask);
    }
    if (clip->opaqueBackground) {
        out.opaqueBackground = clip->opaqueBackground;
        out.opaqueBackground->a = 255; // opaque, whatever alpha the tag gave
        // The background covers what the clip shows: its scroll window, else its content.
        out.backgroundRect = out.scrollRect ? QRectF(QPointF(0, 0), out.scrollRect->size()) : clip->localBounds();
    }
    if (clip->drawing && !clip->drawing->groups.empty() + !clip->drawing->empty)
        out.drawing = clip->drawing->shape();
    if (clip->kind == Clip::Kind::EditText)
        out.editText = textFieldDrawDef(*clip);
    if (clip->videoSource && !clip->videoCleared)
        out.videoFrame = avm1::streamPicture(clip->videoSource);
    out.children.resize(clip->children.size());
    for (size_t i = 0; i < clip->children.size(); ++i)
        snapshotInto(clip->children[i], out.children[i]);
}

DisplayObject ScriptStage::snapshotOf(const Clip* clip) const
{
    DisplayObject out;
    snapshotInto(clip, out);
    return out;
}

DisplayObject ScriptStage::snapshot() const
{
    DisplayObject root;
    snapshotInto(root_, root);
    // Levels above 0 are drawn over it, the highest last.
    for (const auto& [n, clip] : levels_) {
        if (clip->removed)
            continue;
        DisplayObject level;
        snapshotInto(clip, level);
        // This replaces the clip's own depth with the highest one the copy can hold, and pushing
        // each level behind the root's children keeps it on top in the list as well.
        level.depth = 65535;
        level.movie = sharedMovie(clip->movie);
        root.children.push_back(std::move(level));
    }
    return root;
}

} // namespace swf
