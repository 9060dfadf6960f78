// The SWF player's input: the mouse over buttons and clips, dragging, keys, typing, the
// focus and the tab order.
#include "platform/flash/swfplayer_impl.h"

namespace flash {

// Turns mouse, wheel and key input into hit tests, focus changes and script events. OnMouse finds
// the field, button or clip under the pointer by recursive searches of the display lists, then
// moves the button and clip states on; OnKey and OnChar feed the focused field, or press a focused
// button or clip. Button and key actions are mostly collected in pending and run by RunPending
// near the end of a handler, so the walks over the lists come first. Focus handlers are the
// exception: SetFocused calls them at once. The caret, the focus, the pressed clip and the drag
// are kept between calls and checked again before use, since scripts may have removed what they
// point to.
bool Player::Impl::HitsShape(const Movie* in, const Character* c, const SwfMatrix& m, double x, double y, int budget)
{
    // The budget bounds the recursion, so a sprite that contains itself cannot loop. With 4, as
    // FindButton passes, a shape is still reached under three nested sprites; one level deeper the
    // budget is 0 and nothing is hit.
    if (!c || budget <= 0) return false;
    // Character ids mean something only within one movie, so a character with a home of its own
    // has its parts looked up there.
    if (c->home) in = c->home;
    if (c->kind == Character::ShapeKind) return Renderer::Contains(*c->shape, m, x, y);
    if (c->kind == Character::SpriteKind) {
        // Only the first frame's placements count, whatever frame a playing copy would show. Tags
        // that place no character are skipped.
        for (const auto& f : c->sprite->frames.front().tags)
            if (f.kind == ControlTag::Place && f.hasCharacter &&
                HitsShape(in, Find(in, f.characterId), m * f.matrix, x, y, budget - 1))
                return true;
    }
    return false;
}

// The topmost button under the view point; hidden ones and those in hidden clips take
// no part.
void Player::Impl::FindButton(TimelineState& tl, const SwfMatrix& m, double x, double y, Hit* hit)
{
    // A later hit overwrites an earlier one, so the last match in list order wins. A clip's
    // contents are searched at the clip's own place in that order.
    for (auto& [depth, inst] : tl.list) {
        if (!inst.visible) continue;
        SwfMatrix im = m * inst.matrix;
        if (inst.sprite) FindButton(*inst.sprite, im, x, y, hit);
        if (!inst.character || inst.character->kind != Character::ButtonKind) continue;
        const Movie* parts = inst.character->home ? inst.character->home : tl.movie;
        // Only the records with state bit 8 make up the area that reacts, whatever the button
        // shows at the moment. One matching record is enough.
        for (const auto& r : inst.character->button->records)
            if ((r.states & 8) && HitsShape(parts, Find(parts, r.characterId), im * r.matrix, x, y, 4)) {
                hit->button = &inst;
                hit->owner = &tl;
                break;
            }
    }
}

// The topmost text field under the view point.
void Player::Impl::FindField(TimelineState& tl, const SwfMatrix& m, double x, double y, avm::Object** hit, double* local)
{
    for (auto& [depth, inst] : tl.list) {
        if (!inst.visible) continue;
        SwfMatrix im = m * inst.matrix, inv;
        if (inst.sprite) FindField(*inst.sprite, im, x, y, hit, local);
        // A matrix without an inverse, such as one scaled to zero, leaves no area to hit, so the
        // field is passed over.
        if (!inst.edit || !inst.ref.object || !Invert(im, &inv)) continue;
        double lx = inv.a * x + inv.c * y + inv.tx, ly = inv.b * x + inv.d * y + inv.ty;
        const SwfRect& b = inst.edit->bounds;
        if (lx >= b.xmin && lx <= b.xmax && ly >= b.ymin && ly <= b.ymax) {
            *hit = inst.ref.object;
            // The point in the field's own space goes with the hit, so a later field that wins
            // replaces both together. OnMouse needs it to place the caret.
            if (local) local[0] = lx, local[1] = ly;
        }
    }
}

// Hidden buttons are visited too, unlike in FindButton. A button hidden while the mouse was over
// it can thus still leave its Over or Down state.
void Player::Impl::ForEachButton(TimelineState& tl, const std::function<void(Instance&, TimelineState&)>& fn)
{
    for (auto& [depth, inst] : tl.list) {
        if (inst.sprite) ForEachButton(*inst.sprite, fn);
        if (inst.character && inst.character->kind == Character::ButtonKind) fn(inst, tl);
    }
}

void Player::Impl::Fire(Instance& b, TimelineState& owner, uint16_t condition)
{
    ButtonSound(b, owner, condition);
    // The condition is a mask and may hold several bits; an action that matches more than one of
    // them is still queued once. These actions come before the object's methods.
    for (const auto& ca : b.character->button->actions)
        if (ca.conditions & condition) pending.push_back({&owner, ca.code});
    // The button object's event methods.
    static const std::pair<uint16_t, const char*> methods[] = {
        {CondIdleToOverUp, "onRollOver"}, {CondOverUpToIdle, "onRollOut"}, {CondOverUpToOverDown, "onPress"},
        {CondOverDownToOverUp, "onRelease"}, {CondOverDownToOutDown, "onDragOut"},
        {CondOutDownToOverDown, "onDragOver"}, {CondOutDownToIdle, "onReleaseOutside"},
        {CondOverDownToIdle, "onReleaseOutside"}};
    avm::Object* self = b.ref.object;
    if (!self) return;
    // Testing for the method first keeps pending empty when nobody listens, and OnMouse and OnKey
    // report from pending whether anything happened. The table's order is the order of the calls:
    // onRollOver comes before onPress when both bits are set.
    for (const auto& [bit, method] : methods)
        if ((condition & bit) && vm->HasProperty(self, method)) pending.push_back({&owner, nullptr, method, self});
}

// Enter-frame events of every clip on the stage, before the frames move on.
void Player::Impl::EnterFrameEvents(TimelineState& tl)
{
    // A clip is queued before its children here, the reverse of MouseEvents.
    if (tl.object) QueueEvent(tl, EventEnterFrame, "onEnterFrame");
    for (auto& [depth, inst] : tl.list)
        if (inst.sprite) EnterFrameEvents(*inst.sprite);
}

// Clip events of the mouse and keys, to every clip that has them, children first.
void Player::Impl::MouseEvents(TimelineState& tl, uint32_t event, const char* method)
{
    for (auto& [depth, inst] : tl.list)
        if (inst.sprite) MouseEvents(*inst.sprite, event, method);
    if (tl.object) QueueEvent(tl, event, method);
}

// Takes the pointer in view pixels. The result is true when a button changed state or anything was
// queued, so a move over an empty stage with no listeners gives false.
bool Player::Impl::OnMouse(Mouse kind, int x, int y)
{
    if (viewW <= 0 || viewH <= 0) return false;
    SwfMatrix view = StageToView(viewW, viewH);
    // The inverse of the view's scale and offset gives the stage position. With a zero scale the
    // last known position stays, as there is nothing to divide by.
    if (view.a != 0 && view.d != 0) {
        mouseX = (x - view.tx) / view.a;
        mouseY = (y - view.ty) / view.d;
    }
    // The dragged clip moves before the hit tests, so they see it at its new place.
    if (kind == Mouse::Move) Drag();
    // The levels from the bottom up, each where a script put it.
    std::vector<std::pair<TimelineState*, SwfMatrix>> tops{{&root, view}};
    // The root is first and the levels follow. The searches below share one result and overwrite
    // it, so a hit in a later level beats one in the root.
    for (auto& [n, level] : levels) tops.emplace_back(level.get(), view);
    for (auto& [top, m] : tops)
        if (top->levelPlace) m = m * top->levelPlace->matrix;
    // A hidden level takes no part in the hit tests.
    const auto shown = [](const TimelineState* top) { return !top->levelPlace || top->levelPlace->visible; };
    const char* message = kind == Mouse::Down ? "onMouseDown" : kind == Mouse::Up ? "onMouseUp" : "onMouseMove";
    // Every level gets these, hidden ones too; only the hit tests leave the hidden out.
    for (auto& [top, m] : tops)
        MouseEvents(*top, kind == Mouse::Down ? EventMouseDown : kind == Mouse::Up ? EventMouseUp : EventMouseMove, message);
    avm::Value listeners = vm->Peek(vm->mouse, "_listeners");
    if (listeners.IsObject() && !listeners.o->elems.empty())
        pending.push_back({&root, nullptr, nullptr, vm->mouse, message});
    if (kind == Mouse::Down) {
        // A click in a field that takes typing gives it the focus (one that is not
        // selectable takes it only from scripts); elsewhere, a button or clip too, takes
        // it away.
        avm::Object* field = nullptr;
        double local[2] = {0, 0};
        for (auto& [top, m] : tops)
            if (shown(top)) FindField(*top, m, x, y, &field, local);
        Instance* inst = InstanceOf(field);
        if (inst && !inst->edit->readOnly && inst->edit->selectable) {
            SetFocusedField(field);
            // The caret where the click was.
            const FieldLayout layout = Measure(*inst);
            // This has to follow SetFocusedField, which selects the whole text; here that
            // selection shrinks to a single caret. The index is held to the text's length.
            caret.begin = caret.end = static_cast<int>(std::min(FieldIndexAt(layout, local[0], local[1]), inst->edit->text.size()));
        } else if (!inst) {
            SetFocusedField(nullptr);
        }
    }
    Hit hit;
    for (auto& [top, m] : tops)
        if (shown(top)) FindButton(*top, m, x, y, &hit);
    avm::Object* overClip = nullptr;
    // Clips are searched only when no button was hit, so a button under the pointer keeps the
    // clips from reacting.
    if (!hit.button)
        for (auto& [top, m] : tops)
            if (shown(top)) FindClip(*top, m, x, y, &overClip);
    // This runs before mouseDown is updated and so still sees the state before this event. A press
    // on a clip the mouse had not yet entered therefore gives onRollOver and then onPress.
    ClipButtons(kind, overClip);
    if (kind == Mouse::Down) mouseDown = true;
    if (kind == Mouse::Up) mouseDown = false;
    bool changed = false;
    const auto eachButton = [&](const std::function<void(Instance&, TimelineState&)>& fn) {
        for (auto& [top, m] : tops) ForEachButton(*top, fn);
    };
    // At most one button is the hit one; all the others run through the same states with over
    // false, which is how the button just left gets its roll-out.
    eachButton([&](Instance& b, TimelineState& owner) {
        bool over = &b == hit.button;
        Instance::ButtonState s = b.buttonState, next = s;
        uint16_t cond = 0;
        switch (s) {
        case Instance::Up:
            // A press can arrive with no move before it, so both steps are taken at once. A button
            // entered while the mouse is held down elsewhere stays Up until the release, when
            // mouseDown is already false and it turns Over.
            if (over && kind == Mouse::Down) next = Instance::Down, cond = CondIdleToOverUp | CondOverUpToOverDown;
            else if (over && !mouseDown) next = Instance::Over, cond = CondIdleToOverUp;
            break;
        case Instance::Over:
            if (!over) next = Instance::Up, cond = CondOverUpToIdle;
            else if (kind == Mouse::Down) next = Instance::Down, cond = CondOverUpToOverDown;
            break;
        case Instance::Down:
            // The release may come at a point outside the button with no move reported in between.
            // It then goes straight from Down to Up, without passing through OutDown.
            if (kind == Mouse::Up) next = over ? Instance::Over : Instance::Up,
                                   cond = over ? CondOverDownToOverUp : CondOverDownToIdle;
            else if (!over) next = Instance::OutDown, cond = CondOverDownToOutDown;
            break;
        case Instance::OutDown:
            if (kind == Mouse::Up) next = Instance::Up, cond = CondOutDownToIdle;
            else if (over) next = Instance::Down, cond = CondOutDownToOverDown;
            break;
        }
        if (next != s) {
            b.buttonState = next;
            changed = true;
            Fire(b, owner, cond);
        }
    });
    if (!pending.empty()) changed = true;
    // The queued scripts run only after the walks above, because they may change the display
    // lists.
    RunPending();
    return changed;
}

// A clip without a live instance leaves any drag already under way as it was. The box, when given,
// must hold four values: two corners as x, y, x, y.
void Player::Impl::StartDrag(avm::Object* clip, bool lockCenter, const double* box)
{
    TimelineState* tl = TimelineOf(clip);
    if (!tl || !tl->instance) return;
    dragged = clip;
    dragLock = lockCenter;
    dragBounded = box != nullptr;
    if (box) std::copy(box, box + 4, dragBox);
    // The offset between the mouse and the clip's origin, in the parent's space.
    double px, py;
    ParentPoint(*tl, &px, &py);
    // Keeping the offset stops the clip from jumping to the pointer. With the origin at 500 and
    // the mouse at 300 the offset is 200, so a move to 340 puts the origin at 540. With lockCenter
    // the origin lands on the mouse itself.
    dragDX = lockCenter ? 0 : tl->instance->matrix.tx - px;
    dragDY = lockCenter ? 0 : tl->instance->matrix.ty - py;
    Drag();
}

// The mouse in the space of a timeline's parent, twips.
void Player::Impl::ParentPoint(const TimelineState& tl, double* x, double* y)
{
    SwfMatrix inv;
    *x = mouseX, *y = mouseY;
    // Without a parent, or with a parent matrix that has no inverse, the stage position is used as
    // it is.
    if (tl.parent && Invert(GlobalMatrix(tl.parent), &inv)) {
        *x = inv.a * mouseX + inv.c * mouseY + inv.tx;
        *y = inv.b * mouseX + inv.d * mouseY + inv.ty;
    }
}

void Player::Impl::Drag()
{
    TimelineState* tl = TimelineOf(dragged);
    // The clip may have gone since the drag began; the drag then ends here.
    if (!tl || !tl->instance) {
        dragged = nullptr;
        return;
    }
    double x, y;
    ParentPoint(*tl, &x, &y);
    x += dragDX, y += dragDY;
    if (dragBounded) {
        // The box is in pixels and the position in twips, hence the 20. The corners may come in
        // either order: with x values 100 and 0, x is held between 0 and 2000.
        x = std::max(std::min(dragBox[0], dragBox[2]) * 20, std::min(x, std::max(dragBox[0], dragBox[2]) * 20));
        y = std::max(std::min(dragBox[1], dragBox[3]) * 20, std::min(y, std::max(dragBox[1], dragBox[3]) * 20));
    }
    tl->instance->matrix.tx = x;
    tl->instance->matrix.ty = y;
    tl->instance->scripted = true;
}

avm::Object* Player::Impl::FocusedField()
{
    Instance* inst = InstanceOf(focus);
    return inst && inst->edit ? focus : nullptr;
}

// Null takes the focus away. An object that is not a text field is ignored and the focus stays
// where it is.
void Player::Impl::SetFocusedField(avm::Object* field)
{
    Instance* inst = InstanceOf(field);
    if (field && (!inst || !inst->edit)) return;
    SetFocused(field);
}

// The stored focus can outlive its place on the stage, so it counts only while its timeline can be
// reached. A field or button is checked through the timeline that owns it. The stored pointer
// itself is left alone.
avm::Object* Player::Impl::Focused()
{
    if (!focus) return nullptr;
    if (TimelineState* tl = TimelineOf(focus)) return Reachable(tl) && tl->instance ? focus : nullptr;
    Instance* inst = InstanceOf(focus);
    return inst && inst->owner && Reachable(inst->owner) ? focus : nullptr;
}

// Moves the focus (a field's whole text selected); the one that loses it, the one that
// gets it and the Selection's listeners hear of it.
bool Player::Impl::SetFocused(avm::Object* o)
{
    Instance* inst = InstanceOf(o);
    // Null is accepted, as are fields, clips and buttons that have an instance. Anything else is
    // refused before any state changes.
    if (o && (!inst || (!inst->edit && !TimelineOf(o) && o->kind != avm::Object::Kind::Button))) return false;
    avm::Object* old = Focused();
    focus = o;
    focusShown = false;
    caret.begin = 0;
    caret.end = inst && inst->edit ? static_cast<int>(inst->edit->text.size()) : 0;
    // Giving the focus to its present holder calls no handlers, but the lines above have already
    // selected the field's text again and hidden the focus rectangle.
    if (old == o) return true;
    const avm::Value was = old ? avm::Value::Obj(old) : avm::Value::NullValue();
    const avm::Value now = o ? avm::Value::Obj(o) : avm::Value::NullValue();
    // These calls run at once, not through pending, and the focus has already moved: a script in
    // onKillFocus finds the new holder in place.
    if (old) vm->CallMethod(old, "onKillFocus", {now});
    if (o) vm->CallMethod(o, "onSetFocus", {was});
    avm::Value selection = vm->Peek(vm->global, "Selection");
    if (selection.IsObject())
        vm->CallMethod(selection.o, "broadcastMessage", {avm::Value::Str("onSetFocus"), was, now});
    return true;
}

// What Tab moves through, in the order it goes: input fields, buttons and clips that
// act as buttons, unless their tabEnabled is false (and clips whose tabEnabled is true),
// not inside a clip whose tabChildren is false; by tabIndex when any has one, else by
// where they are on the stage, top to bottom, then left to right.
std::vector<avm::Object*> Player::Impl::TabOrder()
{
    struct Stop {
        avm::Object* object;
        double index, y, x;
    };
    std::vector<Stop> stops;
    bool indexed = false;
    std::function<void(TimelineState&)> walk = [&](TimelineState& tl) {
        for (auto& [depth, inst] : tl.list) {
            // Skipping a hidden clip also skips everything inside it.
            if (!inst.visible) continue;
            avm::Object* o = ObjectOf(inst);
            if (!o) continue;
            const avm::Value enabled = vm->Peek(o, "tabEnabled");
            bool stop = false;
            if (inst.edit) stop = !inst.edit->readOnly;
            else if (inst.character && inst.character->kind == Character::ButtonKind) stop = true;
            else if (inst.sprite) stop = HasButtonEvents(*inst.sprite) || (enabled.type == avm::Value::Boolean && enabled.b);
            if (enabled.type == avm::Value::Boolean && !enabled.b) stop = false;
            if (stop) {
                const avm::Value index = vm->Peek(o, "tabIndex");
                double box[4] = {0, 0, 0, 0};
                BoundsIn(o, nullptr, box);
                // A missing, non-numeric, NaN or infinite tabIndex counts as none. A negative
                // number does count and switches the order to indexes, though its own stop is then
                // dropped.
                const bool has = index.type == avm::Value::Number && std::isfinite(index.n);
                indexed = indexed || has;
                stops.push_back({o, has ? index.n : -1, box[2], box[0]});
            }
            const avm::Value children = inst.sprite ? vm->Peek(o, "tabChildren") : avm::Value();
            if (inst.sprite && !(children.type == avm::Value::Boolean && !children.b)) walk(*inst.sprite);
        }
    };
    walk(root);
    if (indexed) {
        // Once one stop has an index, those without are left out: indexes 3, none and 1 give the
        // order 1, 3. Equal indexes keep the order of the walk.
        stops.erase(std::remove_if(stops.begin(), stops.end(), [](const Stop& s) { return s.index < 0; }), stops.end());
        std::stable_sort(stops.begin(), stops.end(), [](const Stop& a, const Stop& b) { return a.index < b.index; });
    } else {
        std::stable_sort(stops.begin(), stops.end(),
                         [](const Stop& a, const Stop& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    }
    std::vector<avm::Object*> out;
    for (const auto& s : stops) out.push_back(s.object);
    return out;
}

// Tab (backwards with Shift) gives the focus to the next in the tab order.
void Player::Impl::TabFocus(bool back)
{
    const std::vector<avm::Object*> order = TabOrder();
    if (order.empty()) return;
    auto at = std::find(order.begin(), order.end(), Focused());
    size_t next;
    // When nothing in the order has the focus, Tab starts at the first stop and Shift+Tab at the
    // last. Otherwise it wraps: with four stops, back from 0 gives (0 + 3) % 4 = 3, and forward
    // from 3 gives 4 % 4 = 0.
    if (at == order.end()) next = back ? order.size() - 1 : 0;
    else next = (static_cast<size_t>(at - order.begin()) + (back ? order.size() - 1 : 1)) % order.size();
    SetFocused(order[next]);
    // SetFocused clears this flag, so it is set afterwards. Focus given by a click or a script
    // shows no rectangle.
    focusShown = true;
}

// Enter or Space on a focused button or clip presses and releases it.
void Player::Impl::PressFocused()
{
    avm::Object* o = Focused();
    if (!o || InstanceOf(o)->edit) return;
    if (TimelineState* tl = TimelineOf(o)) {
        QueueEvent(*tl, EventPress, "onPress");
        QueueEvent(*tl, EventRelease, "onRelease");
        return;
    }
    Instance* b = InstanceOf(o);
    if (b && b->owner && b->character && b->character->kind == Character::ButtonKind) {
        // Only the events are fired; buttonState is left alone, since it follows the mouse.
        Fire(*b, *b->owner, CondOverUpToOverDown);
        Fire(*b, *b->owner, CondOverDownToOverUp);
    }
}

// The focus rectangle around a button or clip the keyboard gave the focus: yellow, a
// pixel wide, unless its own _focusrect, or else the movie's, says not.
void Player::Impl::DrawFocus(const SwfMatrix& view)
{
    avm::Object* o = focusShown ? Focused() : nullptr;
    Instance* inst = InstanceOf(o);
    if (!inst || inst->edit) return;
    // A negative value on the instance means it has no setting of its own, and the movie's
    // decides.
    if (inst->focusRect >= 0 ? inst->focusRect == 0 : !focusRect) return;
    double box[4];
    if (!BoundsIn(o, nullptr, box)) return;
    focusFrame = Shape();
    LineStyle line;
    // The width is in twips and the view's scale in pixels per twip, so the inverse is one view
    // pixel: a scale of 0.05 gives 20. The bounds guard against a zero scale and keep the value
    // within 16 bits.
    line.width = static_cast<uint16_t>(std::max(1.0, std::min(1 / std::max(std::fabs(view.a), 1e-6), 2000.0)));
    line.argb = 0xFFFFFF00;
    line.startCap = line.endCap = 1;
    line.join = 2;
    focusFrame.lines.push_back(line);
    // Just outside the bounds.
    const double half = line.width / 2.0;
    // Half the line's width is added on each side, so its inner edge lies on the bounds. Bounds
    // from 10 to 50 pixels with a width of 20 give 190 and 1010 twips.
    const auto x0 = static_cast<int32_t>(box[0] * 20 - half), x1 = static_cast<int32_t>(box[1] * 20 + half);
    const auto y0 = static_cast<int32_t>(box[2] * 20 - half), y1 = static_cast<int32_t>(box[3] * 20 + half);
    const int32_t corners[5][2] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}, {x0, y0}};
    for (int i = 0; i < 4; ++i)
        focusFrame.edges.push_back({corners[i][0], corners[i][1], corners[i + 1][0], corners[i + 1][1],
                                    corners[i + 1][0], corners[i + 1][1], false, -1, -1, 0});
    focusFrame.bounds = SwfRect{x0, x1, y0, y1};
    renderer.DrawShape(focusFrame, view, SwfCxForm(), *movie);
}

// Without a focused field the three results are not written, so the caller has to set them
// beforehand.
void Player::Impl::GetSelection(int* begin, int* end, int* at)
{
    Instance* inst = InstanceOf(FocusedField());
    if (!inst) return;
    int size = static_cast<int>(inst->edit->text.size());
    // The text may have become shorter since the caret was set. A selection made backwards, from 5
    // to 2, is reported as begin 2, end 5 and caret 2.
    caret.begin = std::min(caret.begin, size), caret.end = std::min(caret.end, size);
    *begin = std::min(caret.begin, caret.end), *end = std::max(caret.begin, caret.end), *at = caret.end;
}

// The order of the two ends is kept, as the second is where the caret stands; GetSelection sorts
// them when asked.
void Player::Impl::SetSelection(int begin, int end)
{
    Instance* inst = InstanceOf(FocusedField());
    if (!inst) return;
    int size = static_cast<int>(inst->edit->text.size());
    caret.begin = std::min(begin, size), caret.end = std::min(end, size);
}

// The focused field when it takes typing: an input field without a style sheet.
Instance* Player::Impl::InputField()
{
    Instance* inst = InstanceOf(FocusedField());
    return inst && !inst->edit->readOnly && !inst->edit->styleSheet ? inst : nullptr;
}

// Typing changed a field: what any change does, and its onChanged.
void Player::Impl::Typed(Instance& inst)
{
    // The box, HTML and variable are brought up to date before onChanged is queued, so the handler
    // finds them matching the text.
    Changed(inst);
    if (inst.owner && inst.ref.object && vm->HasProperty(inst.ref.object, "onChanged"))
        pending.push_back({inst.owner, nullptr, "onChanged", inst.ref.object});
}

// A field's text changed in place: its box, an HTML field's HTML and its variable follow.
void Player::Impl::Changed(Instance& inst)
{
    AutoSize(inst);
    if (inst.edit->html) {
        std::u16string text;
        const auto spans = FieldSpans(*inst.edit, MovieOf(inst), &text);
        inst.edit->htmlSource = WriteFieldHtml(text, spans);
    }
    if (!inst.edit->variable.empty() && inst.owner && inst.owner->object)
        vm->SetVariableAt(inst.owner->object, inst.edit->variable, avm::Value::Str(BoundText(*inst.edit)));
}

bool Player::Impl::OnChar(char16_t c)
{
    Instance* inst = InputField();
    // The spans have to be there before the character goes in, while they can still be built from
    // the text as it was.
    if (inst && (inst->edit->hasTypingFormat || inst->edit->html)) EnsureFieldSpans(*inst->edit, MovieOf(*inst));
    if (!inst || !TypeChar(*inst->edit, caret, c)) return false;
    Typed(*inst);
    KeepCaretShown(*inst);
    RunPending();
    return true;
}

// A single-line field moves its text sideways to keep the caret inside the box.
void Player::Impl::KeepCaretShown(Instance& inst)
{
    EditText& e = *inst.edit;
    if (e.wordWrap || e.multiline) return;
    EditText before = e;
    // A copy cut off at the caret is laid out, and its text width is the caret's distance from the
    // start of the line. The field's own scroll is cleared in the copy to keep it out of the
    // measurement.
    EraseFieldText(before, static_cast<size_t>(std::max(0, caret.end)), SIZE_MAX);
    before.hscroll = 0;
    SpendOnLayout(before.text.size());
    const double x = LayoutField(before, MovieOf(inst), 20, &fieldGlyphs).textWidth / 20;
    const double box = (e.bounds.xmax - e.bounds.xmin - 80) / 20.0;
    // Scrolls just far enough, in pixels. With bounds 2080 twips wide the box is (2080 - 80) / 20
    // = 100; a caret at 130 with no scroll gives 30, and moving it back to 20 then gives 20. In
    // between nothing moves.
    if (x - e.hscroll > box) e.hscroll = static_cast<int>(std::ceil(x - box));
    else if (x < e.hscroll) e.hscroll = static_cast<int>(std::floor(x));
    e.hscroll = std::max(0, std::min(e.hscroll, MaxHScroll(e, Measure(inst))));
}

// The wheel over a multiline field whose mouseWheelEnabled holds scrolls it three lines
// a notch.
bool Player::Impl::OnWheel(int x, int y, int delta)
{
    if (viewW <= 0 || viewH <= 0 || delta == 0) return false;
    avm::Object* field = nullptr;
    FindField(root, StageToView(viewW, viewH), x, y, &field);
    Instance* inst = InstanceOf(field);
    if (!inst || !inst->edit->multiline || !inst->edit->mouseWheelEnabled) return false;
    // A delta of 120 gives three lines. A small one such as 30 comes to 90 / 120 = 0, and the sign
    // alone then moves it by one line.
    const int lines = std::max(-1000, std::min(delta * 3 / 120, 1000));
    const int maxScroll = Measure(*inst).maxScroll;
    const int now = std::min(std::max(1, inst->edit->scroll), maxScroll);
    const int next = std::max(1, std::min(now - (lines ? lines : delta > 0 ? 1 : -1), maxScroll));
    inst->edit->scroll = next;
    return next != now;
}

bool Player::Impl::HasButtonEvents(TimelineState& tl)
{
    if (!tl.object) return false;
    // Handlers come in two forms, those placed with the instance and methods on the clip's object;
    // either makes the clip act as a button.
    if (tl.instance && tl.instance->events)
        for (const auto& a : *tl.instance->events)
            if (a.events & kButtonEvents) return true;
    for (const char* m : {"onPress", "onRelease", "onReleaseOutside", "onRollOver", "onRollOut", "onDragOver", "onDragOut"})
        if (vm->HasProperty(tl.object, m)) return true;
    return false;
}

// The topmost clip with button events whose shapes are under the view point.
void Player::Impl::FindClip(TimelineState& tl, const SwfMatrix& m, double x, double y, avm::Object** hit)
{
    for (auto& [depth, inst] : tl.list) {
        if (!inst.sprite || !inst.visible) continue;
        SwfMatrix im = m * inst.matrix;
        avm::Object* before = *hit;
        FindClip(*inst.sprite, im, x, y, hit);
        // A changed hit means a clip inside took it, and the clip around it must not take it over.
        // Clips later in the list may still do so.
        if (*hit != before) continue;
        if (!HasButtonEvents(*inst.sprite)) continue;
        for (const auto& [part, pm] : Outline(inst, im))
            if (Renderer::Contains(*part, pm, x, y)) {
                *hit = inst.sprite->object;
                break;
            }
    }
}

void Player::Impl::ClipEvent(avm::Object* clip, uint32_t event, const char* method)
{
    // The hovered or pressed clip is remembered between events and may have left the stage since;
    // it then gets nothing.
    TimelineState* tl = TimelineOf(clip);
    if (tl && Alive(tl, root)) QueueEvent(*tl, event, method);
}

// Two clips are tracked: the one under the mouse and the one the press began on. Pressing a clip,
// sliding off and releasing gives it onPress, onDragOut and onReleaseOutside.
void Player::Impl::ClipButtons(Mouse kind, avm::Object* over)
{
    if (over != hoverClip) {
        if (hoverClip) {
            bool drag = pressedClip == hoverClip;
            ClipEvent(hoverClip, drag ? EventDragOut : EventRollOut, drag ? "onDragOut" : "onRollOut");
        }
        // While the mouse is held down, only the clip that was pressed hears of the pointer coming
        // in, as onDragOver. Other clips get no onRollOver during that time.
        if (over && (!mouseDown || pressedClip == over)) {
            bool drag = pressedClip == over;
            ClipEvent(over, drag ? EventDragOver : EventRollOver, drag ? "onDragOver" : "onRollOver");
        }
        hoverClip = over;
    }
    if (kind == Mouse::Down && over) {
        pressedClip = over;
        ClipEvent(over, EventPress, "onPress");
    }
    if (kind == Mouse::Up && pressedClip) {
        bool inside = pressedClip == over;
        ClipEvent(pressedClip, inside ? EventRelease : EventReleaseOutside, inside ? "onRelease" : "onReleaseOutside");
        pressedClip = nullptr;
    }
}

// The code a key press condition names a key by: its own for the keys that type
// nothing, the character for the rest.
int Player::Impl::PressCode(int code, int ascii)
{
    // The table is searched first, so these keys keep their own code whatever character comes with
    // them. Otherwise the character counts: ascii 97 gives 97, while a key with ascii 0 gives 0,
    // which OnKey takes as no key press condition.
    static const std::pair<int, int> special[] = {{37, 1}, {39, 2}, {36, 3}, {35, 4}, {45, 5}, {46, 6}, {8, 8},
                                                  {13, 13}, {38, 14}, {40, 15}, {33, 16}, {34, 17}, {9, 18}, {27, 19}};
    for (auto [vk, press] : special)
        if (vk == code) return press;
    return ascii >= 32 && ascii < 256 ? ascii : 0;
}

void Player::Impl::KeyPressActions(TimelineState& tl, int press)
{
    for (auto& [depth, inst] : tl.list) {
        if (inst.sprite) KeyPressActions(*inst.sprite, press);
        if (inst.sprite && inst.events)
            for (const auto& a : *inst.events)
                if ((a.events & EventKeyPress) && a.key == press) pending.push_back({inst.sprite.get(), a.code});
        // A button's code runs in the timeline that holds the button, a clip's code in the clip
        // itself. A key of 0 marks an action that is not bound to a key.
        if (inst.character && inst.character->kind == Character::ButtonKind)
            for (const auto& ca : inst.character->button->actions)
                if (ca.key && ca.key == press) pending.push_back({&tl, ca.code});
    }
}

bool Player::Impl::OnKey(bool down, int code, int ascii)
{
    bool typed = false;
    // Tab is taken here before any field sees it, so it moves the focus and is never typed. Enter
    // and Space reach a field only when one has the focus; on a button or clip they press it.
    if (down && code == 9) {
        TabFocus(keysDown.count(16) > 0);
        typed = true;
    } else if (down && (code == 13 || code == 32) && Focused() && !FocusedField()) {
        PressFocused();
    } else if (Instance* inst = down ? InputField() : nullptr) {
        bool changed = false;
        if (inst->edit->html) EnsureFieldSpans(*inst->edit, MovieOf(*inst));
        typed = TypeKey(*inst->edit, caret, code, &changed);
        // A key can be used without changing the text, so onChanged depends on changed, while the
        // caret is kept in view for any key the field used.
        if (changed) Typed(*inst);
        if (typed) KeepCaretShown(*inst);
    }
    // The key state is updated before RunPending, so the queued handlers see this key as already
    // down or up.
    if (down) {
        keysDown.insert(code);
        lastKey = code, lastAscii = ascii;
    } else {
        keysDown.erase(code);
    }
    MouseEvents(root, down ? EventKeyDown : EventKeyUp, nullptr);
    avm::Value listeners = vm->Peek(vm->key, "_listeners");
    if (listeners.IsObject() && !listeners.o->elems.empty())
        pending.push_back({&root, nullptr, nullptr, vm->key, down ? "onKeyDown" : "onKeyUp"});
    if (int press = down ? PressCode(code, ascii) : 0) KeyPressActions(root, press);
    bool ran = !pending.empty();
    RunPending();
    return ran || typed;
}

}  // namespace flash
