// Mouse and key input of the scripted stage: buttons and clips with button handlers, clip events,
// and the Key and Mouse listeners.

#include "swf/runtime/script_stage.h"

#include "swf/avm1/text_classes.h"

#include "swf/format/bitreader.h"
#include "swf/runtime/clip_parts.h"
#include "swf/runtime/text_field.h"

namespace swf {

using avm1::Value;

namespace {

// Button condition bits (BUTTONCONDACTION flags, first byte low).
constexpr uint32_t IdleToOverUp = 1u << 0, OverUpToIdle = 1u << 1, OverUpToOverDown = 1u << 2,
                   OverDownToOverUp = 1u << 3, OverDownToOutDown = 1u << 4, OutDownToOverDown = 1u << 5,
                   OutDownToIdle = 1u << 6, IdleToOverDown = 1u << 7, OverDownToIdle = 1u << 8;

// Key codes of the button key conditions for the special keys.
int buttonKeyFor(int code, char32_t ch)
{
    // The code is looked at before the character, so code 13 gives 13 whatever character comes
    // with it. Other keys count by their printable ASCII character, 'a' giving 97; the rest give
    // 0, which key() takes as no button key at all.
    switch (code) {
    case 37:
        return 1;
    case 39:
        return 2;
    case 36:
        return 3;
    case 35:
        return 4;
    case 45:
        return 5;
    case 46:
        return 6;
    case 8:
        return 8;
    case 13:
        return 13;
    case 38:
        return 14;
    case 40:
        return 15;
    case 33:
        return 16;
    case 34:
        return 17;
    case 9:
        return 18;
    case 27:
        return 19;
    default:
        return ch >= 32 && ch < 127 ? int(ch) : 0;
    }
}

// The property has to hold a function; a plain value stored under a handler's name does not make
// the clip interactive.
bool hasHandler(avm1::Vm& vm, Clip* clip, const char* name)
{
    Value v = vm.get(clip, QString::fromLatin1(name));
    return v.object() && v.object()->isFunction();
}

// A press on a menu item lets whatever the pointer then passes over take the press over.
bool tracksAsMenu(avm1::Vm& vm, Clip* clip)
{
    // A value set by script wins over the button's definition, even when it is false. Without one,
    // clips other than buttons do not track as menus.
    Value v = vm.get(clip, QStringLiteral("trackAsMenu"));
    if (!v.isUndefined())
        return vm.toBoolean(v);
    if (clip->kind != Clip::Kind::Button)
        return false;
    auto def = clip->movie->dictionary.get<ButtonDef>(clip->characterId);
    return def && def->trackAsMenu;
}

constexpr int kMouseKey = 1; // the main mouse button as Key sees it

} // namespace

// Queues the actions of a button's definition that match a pointer transition or a key, and
// returns whether there were some. With a nonzero key the mask is ignored; with key 0 only the
// mask counts. The actions are queued for the button's parent, or the root when it has none, not
// for the button itself.
bool ScriptStage::buttonActions(Clip* button, uint32_t mask, int key)
{
    auto def = button->movie->dictionary.get<ButtonDef>(button->characterId);
    if (!def || !def->hasActions)
        return false;
    Clip* target = button->parent ? button->parent : root_;
    // A version 1 definition has a single action list without conditions: it runs on release over
    // the button and does not answer to keys.
    if (def->version == 1) {
        if (!key && (mask & OverDownToOverUp)) {
            queueActions(target, &def->actions);
            return true;
        }
        return false;
    }
    bool fired = false;
    // BUTTONCONDACTION records: size (0 for the last), conditions, actions.
    const QByteArray& all = def->actions;
    size_t offset = 0;
    // A record needs its four header bytes to be read, and the guard bounds the walk at 4096
    // records.
    for (int guard = 0; guard < 4096 && offset + 4 <= size_t(all.size()); ++guard) {
        const auto* d = reinterpret_cast<const uint8_t*>(all.constData()) + offset;
        uint16_t size = uint16_t(d[0] | (d[1] << 8));
        uint16_t flags = uint16_t(d[2] | (d[3] << 8));
        // The size counts from the start of the record, header included; 0 marks the last record,
        // which runs to the end of the data.
        size_t end = size ? offset + size : size_t(all.size());
        // A record that reaches past the data or is shorter than its own header ends the walk;
        // those queued before it stay queued.
        if (end > size_t(all.size()) || end < offset + 4)
            break;
        // The low byte and bit 8 are transitions and the seven bits above are the key. Flags
        // 0x0101 mean IdleToOverUp and OverDownToIdle with no key; flags 0x1A00 mean no transition
        // and key 13.
        uint32_t conditions = (flags & 0xff) | ((flags >> 8 & 1u) << 8);
        int condKey = (flags >> 9) & 0x7f;
        bool fire = key ? condKey == key : (conditions & mask) != 0;
        if (fire) {
            queueActionsOwned(target, all.mid(qsizetype(offset + 4), qsizetype(end - offset - 4)));
            fired = true;
        }
        if (!size)
            break;
        offset = end;
    }
    return fired;
}

// The queue is given a pointer, so the bytes cut out of a record need an owner that outlives this
// call. Each array is allocated on its own, so its address holds when the list of owners grows.
void ScriptStage::queueActionsOwned(Clip* target, QByteArray bytes)
{
    ownedActions_.push_back(std::make_unique<QByteArray>(std::move(bytes)));
    queueActions(target, ownedActions_.back().get());
}

// Finds the button or clip that gets the pointer at p, which is in stage twips. Shapes and texts
// are passed over, so they do not shield a button beneath them. A clip with handlers answers for
// all of its content, and its children are then not asked.
Clip* ScriptStage::interactiveAt(Clip* clip, QPointF p) const
{
    // Topmost first.
    for (auto it = clip->children.rbegin(); it != clip->children.rend(); ++it) {
        Clip* c = *it;
        if (!c->visible)
            continue;
        if (c->kind == Clip::Kind::Button) {
            // A disabled button lets the pointer through to what lies under it.
            if (!c->enabled)
                continue;
            if (buttonHit(c, p))
                return c;
            continue;
        }
        if (c->kind != Clip::Kind::Sprite)
            continue;
        bool handlers = hasHandler(*vm_, c, "onPress") || hasHandler(*vm_, c, "onRelease")
                        || hasHandler(*vm_, c, "onRollOver") || hasHandler(*vm_, c, "onRollOut")
                        || hasHandler(*vm_, c, "onReleaseOutside") || hasHandler(*vm_, c, "onDragOver")
                        || hasHandler(*vm_, c, "onDragOut");
        // A clip with handlers that is disabled falls through to the search of its children, so a
        // button inside it still works.
        if (handlers && c->enabled) {
            if (c->hitTestPoint(p, true))
                return c;
            continue;
        }
        if (Clip* inner = interactiveAt(c, p))
            return inner;
    }
    return nullptr;
}

// The same front-to-back walk for text fields. The whole box of a field counts, not just its
// letters. Clicks ask for selectable fields only; the wheel takes the others too.
Clip* ScriptStage::selectableFieldAt(Clip* clip, QPointF p, bool selectableOnly) const
{
    for (auto it = clip->children.rbegin(); it != clip->children.rend(); ++it) {
        Clip* c = *it;
        if (!c->visible)
            continue;
        if (c->kind == Clip::Kind::EditText && c->text && (c->text->selectable || !selectableOnly)) {
            bool ok = false;
            // A matrix squashed to nothing, such as a scale of 0, has no inverse, and the field
            // cannot be hit.
            const QTransform toLocal = c->worldMatrix().toQTransform().inverted(&ok);
            if (ok && c->localBounds().contains(toLocal.map(p)))
                return c;
        } else if (c->kind == Clip::Kind::Sprite) {
            if (Clip* inner = selectableFieldAt(c, p, selectableOnly))
                return inner;
        }
    }
    return nullptr;
}

// Tests the records marked for hit testing, whatever state the button is showing, so the sensitive
// area can differ from the visible one.
bool ScriptStage::buttonHit(Clip* button, QPointF p) const
{
    auto def = button->movie->dictionary.get<ButtonDef>(button->characterId);
    if (!def)
        return false;
    QTransform world = button->worldMatrix().toQTransform();
    for (const ButtonRecord& rec : def->records) {
        if (!rec.hitTest)
            continue;
        // Qt applies the left matrix first: from the record's space to the button's, then to the
        // stage. The inverse takes the point the other way.
        QTransform t = rec.matrix.toQTransform() * world;
        bool ok = false;
        QTransform inv = t.inverted(&ok);
        if (!ok)
            continue;
        QPointF local = inv.map(p);
        if (auto shape = button->movie->dictionary.get<ShapeDef>(rec.characterId)) {
            // Only fills count; a hit shape that has groups but just lines in them cannot be hit.
            for (const StyleGroup& g : shape->groups)
                for (const QPainterPath& path : g.fillPaths)
                    if (path.contains(local))
                        return true;
            if (shape->groups.empty() && !shape->bounds.isEmpty() && shape->bounds.toQRectF().contains(local))
                return true;
        } else if (auto sprite = button->movie->dictionary.get<SpriteDef>(rec.characterId)) {
            (void)sprite;
            return false;
        }
    }
    return false;
}

// Reports one transition in its two forms: the button definition's own actions and sound, then the
// clip event and handler. Scripts are only queued here, so the caller has to run the queue.
void ScriptStage::pointerEvent(Clip* target, uint32_t clipEvent, uint32_t buttonMask, const char* method)
{
    if (!target)
        return;
    if (target->kind == Clip::Kind::Button) {
        buttonActions(target, buttonMask, 0);
        // Four transitions can have a sound; the drag and release-outside ones give -1.
        const int transition = buttonMask == OverUpToIdle       ? ButtonSoundsDef::OverUpToIdle
                               : buttonMask == IdleToOverUp     ? ButtonSoundsDef::IdleToOverUp
                               : buttonMask == OverUpToOverDown ? ButtonSoundsDef::OverUpToOverDown
                               : buttonMask == OverDownToOverUp ? ButtonSoundsDef::OverDownToOverUp
                                                                : -1;
        buttonSound(target, transition);
    }
    queueEvent(target, clipEvent, method);
}

// Compares what is under the pointer with hovered_ and pressed_ and reports the difference. While
// something is pressed it alone hears of the pointer, as drags in and out; otherwise leaving and
// entering are roll-outs and roll-overs. Buttons are put in state 0 with the pointer away, 1 when
// it is over them or was dragged off while pressed, and 2 when pressed with the pointer inside.
void ScriptStage::updatePointer()
{
    QPointF p = mouse_ * kTwipsPerPixel;
    Clip* over = interactiveAt(root_, p);
    if (pressed_ && over && over != pressed_ && tracksAsMenu(*vm_, pressed_)) {
        // If the pointer had already left the pressed item, its drag-out was reported then and is
        // not repeated.
        if (hovered_ == pressed_) {
            if (pressed_->kind == Clip::Kind::Button)
                setButtonState(pressed_, 0);
            pointerEvent(pressed_, clipev::DragOut, OverDownToIdle, "onDragOut");
        }
        pressed_ = over;
        hovered_ = over;
        if (over->kind == Clip::Kind::Button)
            setButtonState(over, 2);
        pointerEvent(over, clipev::DragOver, IdleToOverDown, "onDragOver");
        return;
    }
    if (pressed_) {
        bool inside = over == pressed_;
        bool wasInside = hovered_ == pressed_;
        if (inside != wasInside) {
            if (pressed_->kind == Clip::Kind::Button)
                setButtonState(pressed_, inside ? 2 : 1);
            pointerEvent(pressed_, inside ? clipev::DragOver : clipev::DragOut,
                         inside ? OutDownToOverDown : OverDownToOutDown, inside ? "onDragOver" : "onDragOut");
        }
        // Follows the pointer without reporting a roll-over of the other object, since the press
        // still holds the events; equality with pressed_ is what tells inside from outside next
        // time.
        hovered_ = inside ? pressed_ : over;
        return;
    }
    if (over != hovered_) {
        // A clip removed while hovered gets no roll-out, but it is still replaced below.
        if (hovered_ && !hovered_->removed) {
            if (hovered_->kind == Clip::Kind::Button)
                setButtonState(hovered_, 0);
            pointerEvent(hovered_, clipev::RollOut, OverUpToIdle, "onRollOut");
        }
        hovered_ = over;
        if (over) {
            if (over->kind == Clip::Kind::Button)
                setButtonState(over, 1);
            pointerEvent(over, clipev::RollOver, IdleToOverUp, "onRollOver");
        }
    }
}

// The target must not be null. It lands in the same hovered_ the pointer uses, so the pointer's
// next update rolls it out if something else is found there.
void ScriptStage::hoverByKeyboard(Clip* target)
{
    if (hovered_ && !hovered_->removed) {
        if (hovered_->kind == Clip::Kind::Button)
            setButtonState(hovered_, 0);
        pointerEvent(hovered_, clipev::RollOut, OverUpToIdle, "onRollOut");
    }
    hovered_ = target;
    if (target->kind == Clip::Kind::Button)
        setButtonState(target, 1);
    pointerEvent(target, clipev::RollOver, IdleToOverUp, "onRollOver");
}

// Children come before the clip that holds them, front ones first, and the starting clip is queued
// last. Only sprites are entered, so buttons and text fields do not get these events here.
void ScriptStage::clipEventEverywhere(Clip* clip, uint32_t clipEvent, const char* method)
{
    // Every clip on stage hears mouse and key events: its clip events and its handler.
    for (auto it = clip->children.rbegin(); it != clip->children.rend(); ++it)
        if ((*it)->kind == Clip::Kind::Sprite)
            clipEventEverywhere(*it, clipEvent, method);
    // A clip with neither a matching record nor a handler is not queued at all.
    bool has = false;
    for (const ClipActionRecord& r : clip->clipActions)
        has = has || (r.events & clipEvent);
    if (has || hasHandler(*vm_, clip, method))
        queueEvent(clip, clipEvent, method);
}

// Calls the listeners at once instead of queueing, with the event name as the first argument. That
// is why callers run the queue first when clips should hear of an event before the listeners do.
void ScriptStage::broadcast(avm1::Object* broadcaster, const char* event, std::span<const Value> args)
{
    if (!broadcaster)
        return;
    std::vector<Value> all;
    all.push_back(Value(vm_->str(QString::fromLatin1(event))));
    all.insert(all.end(), args.begin(), args.end());
    vm_->callMethod(broadcaster, QStringLiteral("broadcastMessage"), all);
}

// Dragging in the focused field moves the caret end of its selection, scrolling as typing does.
void ScriptStage::selectTo(QPointF pos)
{
    // Applies only while the button is held after a click that placed the caret in a field, and
    // only if that field still has the focus and is on stage.
    if (!selectingText_ || !mouseDown_ || !focus || focus->kind != Clip::Kind::EditText || !focus->text
        || focus->removed)
        return;
    bool ok = false;
    const QTransform toLocal = focus->worldMatrix().toQTransform().inverted(&ok);
    if (!ok)
        return;
    const int at = caretIndexAt(*focus, toLocal.map(pos * kTwipsPerPixel));
    // The anchor stays where the click put it, so the selection spans from there to the pointer,
    // in either direction.
    focus->text->selCaret = std::min(at, int(focus->text->text.size()));
    revealCaret(*focus);
}

void ScriptStage::mouseMove(QPointF pos)
{
    start();
    vm_->startFrameBudget();
    // Any report of the pointer hides the keyboard focus, but one where the pointer already was
    // leaves what Tab shows as under it.
    const bool moved = pos != mouse_;
    focusShown = false;
    mouse_ = pos;
    selectTo(pos);
    updateDrag();
    clipEventEverywhere(root_, clipev::MouseMove, "onMouseMove");
    // Clip handlers finish before the Mouse listeners hear of the move, and roll-overs come after
    // both.
    runQueue();
    broadcast(mouseObject, "onMouseMove");
    if (moved)
        updatePointer();
    runQueue();
}

// Returns whether the movie made use of the wheel, either by a field that can scroll or by a
// registered Mouse listener.
bool ScriptStage::mouseWheel(int lines)
{
    start();
    vm_->startFrameBudget();
    if (lines == 0)
        return false;
    bool taken = false;
    const QPointF at = mouse_ * kTwipsPerPixel;
    // The field under the pointer scrolls, unless it turned the wheel off.
    Clip* field = selectableFieldAt(root_, at, false);
    if (field && field->text->mouseWheelEnabled) {
        const ScrollView view = scrollViewOf(*field);
        const int scroll = std::clamp(view.scroll - lines, 1, view.maxScroll);
        // A field that can scroll takes the wheel even when it is already at its end and does not
        // move.
        taken = view.maxScroll > 1;
        field->text->scroll = scroll;
    }
    // Mouse listeners hear the lines and what is under the pointer.
    Clip* target = field ? field : interactiveAt(root_, at);
    if (mouseObject) {
        const Value listeners = vm_->get(mouseObject, QStringLiteral("_listeners"));
        // Only the count of listeners decides the result; the broadcast below is made even when
        // there are none.
        if (avm1::Object* list = listeners.object())
            taken = taken || vm_->toNumber(vm_->get(list, QStringLiteral("length"))) > 0;
        const Value args[] = {Value(double(lines)), target ? Value(static_cast<avm1::Object*>(target)) : Value()};
        broadcast(mouseObject, "onMouseWheel", args);
    }
    runQueue();
    return taken;
}

void ScriptStage::mouseButton(QPointF pos, bool down)
{
    start();
    vm_->startFrameBudget();
    mouse_ = pos;
    focusShown = false;
    updateDrag();
    // Brings hovered_ up to date for this position first, since the press below goes to hovered_
    // and no move need have come before the click.
    updatePointer();
    runQueue();
    if (down) {
        mouseDown_ = true;
        // The main button is also kept among the held keys; releasing it takes it out again.
        pressKey(kMouseKey);
        clipEventEverywhere(root_, clipev::MouseDown, "onMouseDown");
        runQueue();
        broadcast(mouseObject, "onMouseDown");
        // A click gives the keyboard to the selectable text field under it, and takes it from
        // whatever had it otherwise.
        Clip* field = selectableFieldAt(root_, mouse_ * kTwipsPerPixel);
        // With no field under the pointer this clears the focus, so a click on a button also takes
        // the keyboard from a text field.
        if (field != focus) {
            avm1::setFocus(*vm_, field);
            focusShown = false;
            runQueue();
        }
        // The caret goes where the field was clicked (giving the focus selected all of it).
        if (field && field == focus && field->text && !field->removed) {
            bool ok = false;
            const QTransform toLocal = field->worldMatrix().toQTransform().inverted(&ok);
            if (ok) {
                const int at = caretIndexAt(*field, toLocal.map(mouse_ * kTwipsPerPixel));
                // Anchor and caret at the same place make an empty selection, which selectTo()
                // stretches as long as the button is held.
                field->text->selAnchor = field->text->selCaret = std::min(at, int(field->text->text.size()));
                field->text->selectionShown = true;
                selectingText_ = true;
            }
        }
        // The press goes to what is hovered after the mouse-down handlers, listeners and focus
        // change have run, not to a fresh hit test.
        if (hovered_) {
            pressed_ = hovered_;
            if (pressed_->kind == Clip::Kind::Button)
                setButtonState(pressed_, 2);
            pointerEvent(pressed_, clipev::Press, OverUpToOverDown, "onPress");
        }
    } else {
        mouseDown_ = false;
        selectingText_ = false;
        keysDown_.erase(kMouseKey);
        clipEventEverywhere(root_, clipev::MouseUp, "onMouseUp");
        runQueue();
        broadcast(mouseObject, "onMouseUp");
        if (pressed_) {
            Clip* p = pressed_;
            // Cleared before the final updatePointer(), which would otherwise still treat the
            // pointer as dragging.
            pressed_ = nullptr;
            QPointF tw = mouse_ * kTwipsPerPixel;
            // Tested again here because the mouse-up handlers and listeners have just run and may
            // have moved or hidden things.
            bool inside = interactiveAt(root_, tw) == p;
            if (p->kind == Clip::Kind::Button)
                setButtonState(p, inside ? 1 : 0);
            if (inside)
                pointerEvent(p, clipev::Release, OverDownToOverUp, "onRelease");
            else
                pointerEvent(p, clipev::ReleaseOutside, OutDownToIdle, "onReleaseOutside");
            // After a release outside nothing counts as hovered, so the update that follows gives
            // whatever is under the pointer its roll-over.
            hovered_ = inside ? p : nullptr;
        }
        updatePointer();
    }
    runQueue();
}

// Offers a key first to clip events, then to the focused object's handler and the listeners. A key
// going down then looks for a taker: a button or clip that asked for it, or else the movement and
// use of the focus. A key coming up ends after the listeners.
void ScriptStage::key(int code, char32_t ch, bool down)
{
    start();
    vm_->startFrameBudget();
    if (down)
        pressKey(code);
    else
        keysDown_.erase(code);
    lastKey_ = code;
    lastChar_ = ch;
    const uint32_t event = down ? clipev::KeyDown : clipev::KeyUp;
    const char* method = down ? "onKeyDown" : "onKeyUp";
    // Every clip's key clip events; the handler only on what has the focus (a text field has
    // none of its own), then Key's listeners.
    clipEventEverywhere(root_, event, nullptr);
    runQueue();
    // Taken once the clip events have run, and empty unless the focus is shown; a field that
    // merely holds the keyboard does not count.
    Clip* focused = focusShown && focus && focus->onStage() && focus->kind != Clip::Kind::EditText ? focus : nullptr;
    if (focused) {
        // The event mask is 0 because the clip events were already queued for the whole stage
        // above; this adds just the handler.
        queueEvent(focused, 0, method);
        runQueue();
    }
    broadcast(keyObject, method);
    runQueue();
    if (!down)
        return;
    // A key a button or clip asks for by on(keyPress) is theirs; otherwise Tab moves the focus,
    // and Enter or Space press and release what has it while the focus is shown.
    const int bk = buttonKeyFor(code, ch);
    // A key that maps to 0 skips the search, since buttonActions() reads 0 as having no key to
    // match.
    if (bk && keyPressEverywhere(root_, bk)) {
        runQueue();
        return;
    }
    if (code == 9) {
        if (Clip* next = avm1::nextTabStop(*vm_, root_, keysDown_.count(16) > 0)) {
            // A button or clip that Tab reaches is shown as if the pointer were over it: what
            // the pointer or the last Tab showed rolls out, even when it is the same object.
            if (next->kind != Clip::Kind::EditText) {
                hoverByKeyboard(next);
                runQueue();
            }
            // The roll-over has been carried out by now, so its scripts run before the focus
            // changes.
            avm1::setFocus(*vm_, next);
        }
        runQueue();
    } else if ((code == 13 || code == 32) && focused && focusRect) {
        // Press and release both happen on the way down, so holding the key does not hold the
        // object pressed.
        pointerEvent(focused, clipev::Press, OverUpToOverDown, "onPress");
        runQueue();
        // The press handler may have taken the object off the stage, and then there is no release.
        if (focused->onStage())
            pointerEvent(focused, clipev::Release, OverDownToOverUp, "onRelease");
        runQueue();
    }
}

// Keeps the held keys and, for each, an on/off state that flips with every new press: the first
// press adds the key to keysToggled_, the next one after a release removes it. Releasing changes
// only keysDown_.
void ScriptStage::pressKey(int code)
{
    // Auto-repeat of a held key flips nothing.
    if (keysDown_.insert(code).second && !keysToggled_.erase(code))
        keysToggled_.insert(code);
}

void ScriptStage::windowFocusLost()
{
    start();
    vm_->startFrameBudget();
    // An object being pressed is left alone, so the release can still be reported to it when it
    // comes.
    if (hovered_ && !pressed_) {
        Clip* out = hovered_;
        // Cleared before the scripts run, so they already find nothing hovered.
        hovered_ = nullptr;
        if (!out->removed) {
            if (out->kind == Clip::Kind::Button)
                setButtonState(out, 0);
            pointerEvent(out, clipev::RollOut, OverUpToIdle, "onRollOut");
            runQueue();
        }
    }
    avm1::setFocus(*vm_, nullptr);
    runQueue();
}

// Searches depth first in list order, children before the clip that holds them, and stops at the
// first taker. An invisible clip hides everything inside it from the search.
bool ScriptStage::keyPressEverywhere(Clip* clip, int bk)
{
    // One key press goes to the first visible button or clip that asks for it.
    if (!clip->visible)
        return false;
    // Walks a copy, so the loop does not depend on the live list staying unchanged.
    for (Clip* c : std::vector<Clip*>(clip->children)) {
        if (c->kind == Clip::Kind::Button && c->visible && buttonActions(c, 0, bk))
            return true;
        if (c->kind == Clip::Kind::Sprite && keyPressEverywhere(c, bk))
            return true;
    }
    for (const ClipActionRecord& r : clip->clipActions)
        if ((r.events & clipev::KeyPress) && r.keyCode == bk) {
            // Only the first matching record of a clip is queued, whereas a button queues every
            // record with this key.
            queueActions(clip, &r.actions);
            return true;
        }
    return false;
}

} // namespace swf
