// The SWF player's clips to scripts: their properties, paths, depths, bounds, hit tests,
// colour and matrix, and the clips and fields scripts make.
#include "platform/flash/swfplayer_impl.h"

namespace flash {

// Where a timeline's clip is on the stage: its instance's matrix after its parents'.
SwfMatrix Player::Impl::GlobalMatrix(const TimelineState* tl) const
{
    SwfMatrix m;
    std::vector<const SwfMatrix*> chain;
    for (; tl && tl->instance; tl = tl->parent) chain.push_back(&tl->instance->matrix);
    if (tl && tl->levelPlace) chain.push_back(&tl->levelPlace->matrix);
    // The chain was gathered from the clip outwards and is multiplied from the outermost in, so a
    // point goes through the clip's own matrix first and a level's placement last.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) m = m * **it;
    return m;
}

// False for a matrix that flattens everything, such as one with a scale of 0, and *out is then
// untouched. out must not be m itself, since m is still read after out is partly written. Example:
// a = d = 2 and tx = 100 give a = d = 0.5 and tx = -50.
bool Player::Impl::Invert(const SwfMatrix& m, SwfMatrix* out)
{
    double det = m.a * m.d - m.b * m.c;
    if (det == 0 || !std::isfinite(det)) return false;
    out->a = m.d / det, out->b = -m.b / det, out->c = -m.c / det, out->d = m.a / det;
    out->tx = -(out->a * m.tx + out->c * m.ty);
    out->ty = -(out->b * m.tx + out->d * m.ty);
    return true;
}

// The first rectangle replaces *out, so callers may pass one that holds nothing useful. *any tells
// afterwards whether it was ever filled.
void Player::Impl::Extend(SwfRect* out, const SwfRect& r, bool* any)
{
    if (!*any) *out = r;
    out->xmin = std::min(out->xmin, r.xmin), out->xmax = std::max(out->xmax, r.xmax);
    out->ymin = std::min(out->ymin, r.ymin), out->ymax = std::max(out->ymax, r.ymax);
    *any = true;
}

// Gives the upright box around the four moved corners, since under rotation any corner can become
// an extreme. A box of 0 to 100 by 0 to 40 turned by 90 degrees (b = 1, c = -1) becomes -40 to 0
// by 0 to 100. Values are held within 2e9 so the cast to 32 bits cannot overflow.
SwfRect Player::Impl::Transform(const SwfRect& local, const SwfMatrix& m)
{
    SwfRect r;
    double xs[4] = {double(local.xmin), double(local.xmax), double(local.xmin), double(local.xmax)};
    double ys[4] = {double(local.ymin), double(local.ymin), double(local.ymax), double(local.ymax)};
    for (int i = 0; i < 4; ++i) {
        auto x = static_cast<int32_t>(std::max(-2e9, std::min(2e9, std::round(m.a * xs[i] + m.c * ys[i] + m.tx))));
        auto y = static_cast<int32_t>(std::max(-2e9, std::min(2e9, std::round(m.b * xs[i] + m.d * ys[i] + m.ty))));
        if (i == 0) r = SwfRect{x, x, y, y};
        r.xmin = std::min(r.xmin, x), r.xmax = std::max(r.xmax, x);
        r.ymin = std::min(r.ymin, y), r.ymax = std::max(r.ymax, y);
    }
    return r;
}

// Bounds in twips of what a timeline draws, in the space of m; false when it draws nothing.
bool Player::Impl::Bounds(const TimelineState& tl, const SwfMatrix& m, SwfRect* out, int budget)
{
    // Bounds and InstanceBounds call each other down the nested clips, each box being carried
    // straight into the space of m. *out is written only when something has bounds.
    bool any = false;
    if (tl.drawing && !tl.drawing->edges.empty()) {
        // The drawing's bounds are its edges'; with strokes, half the widest line more.
        SwfRect r = tl.drawing->bounds;
        if (!withoutStrokes) {
            int32_t half = 0;
            for (const auto& l : tl.drawing->lines) half = std::max<int32_t>(half, l.width / 2);
            r.xmin -= half, r.xmax += half, r.ymin -= half, r.ymax += half;
        }
        Extend(out, Transform(r, m), &any);
    }
    for (const auto& [depth, inst] : tl.list) {
        SwfRect r;
        if (InstanceBounds(inst, m, &r, budget)) Extend(out, r, &any);
    }
    return any;
}

// Bounds of one instance placed in the space of m.
// Work the player does for the running script, paid for from its budget.
void Player::Impl::Charge(size_t units)
{
    // Free when no script is running. Units that do not fill a whole step are dropped, so callers
    // gather small amounts into one call where they can.
    if (vm && vm->Running() && units >= kHostUnitsPerStep) vm->Spend(static_cast<long>(units / kHostUnitsPerStep));
}

bool Player::Impl::InstanceBounds(const Instance& inst, const SwfMatrix& m, SwfRect* out, int budget)
{
    // budget is the nesting still allowed, not an amount of work. It falls by one for each level
    // of clips, and whatever lies deeper counts as having no bounds.
    if (!inst.character || budget <= 0) return false;
    // One step for each instance visited, so a script that keeps asking for the bounds of a
    // crowded clip pays for it.
    Charge(kHostUnitsPerStep);
    SwfMatrix im = m * inst.matrix;
    if (inst.sprite) return Bounds(*inst.sprite, im, out, budget - 1);
    if (inst.character->kind == Character::ButtonKind) return ButtonBounds(inst, im, out, budget);
    // A field's own copy of its box comes first, because a script may have resized it without
    // touching the character that other fields share.
    const SwfRect* local = inst.edit ? &inst.edit->bounds : LocalBounds(inst);
    if (!local) return false;
    *out = Transform(*local, im);
    return true;
}

// Bounds of an instance in its own space.
bool Player::Impl::OwnBounds(const Instance& inst, SwfRect* out)
{
    if (!inst.character) return false;
    // An identity matrix is passed, so the instance's own placement is left out; InstanceBounds
    // would multiply it in.
    if (inst.sprite) return Bounds(*inst.sprite, SwfMatrix(), out, kMaxNesting);
    if (inst.character->kind == Character::ButtonKind) return ButtonBounds(inst, SwfMatrix(), out, kMaxNesting);
    const SwfRect* local = LocalBounds(inst);
    if (!local) return false;
    *out = *local;
    return true;
}

// A button's bounds: those of what its up state shows.
bool Player::Impl::ButtonBounds(const Instance& inst, const SwfMatrix& m, SwfRect* out, int budget)
{
    // Record ids count within one movie: the character's home movie if it has one, else that of
    // the timeline the button stands on, else the main one. Looked up in the wrong movie, the same
    // id could name another character.
    const Movie* parts = inst.character->home ? inst.character->home : inst.owner ? inst.owner->movie : movie.get();
    bool any = false;
    for (const auto& r : inst.character->button->records) {
        const Character* c = (r.states & 1) ? Find(parts, r.characterId) : nullptr;
        // Sprites in a button are not played until shown: they have no bounds yet.
        if (!c || c->kind == Character::ButtonKind || c->kind == Character::SpriteKind) continue;
        // A throwaway instance lets the part go through InstanceBounds like anything placed, its
        // record's matrix included.
        Instance part;
        part.character = c;
        part.matrix = r.matrix;
        SwfRect b;
        if (InstanceBounds(part, m, &b, budget - 1)) Extend(out, b, &any);
    }
    return any;
}

// The area a shape's edges cover, curves to their extremes: its bounds without strokes.
SwfRect Player::Impl::EdgeBounds(const Shape& s)
{
    if (s.edges.empty()) return s.bounds;
    double x0 = s.edges[0].x0, x1 = x0, y0 = s.edges[0].y0, y1 = y0;
    auto take = [&](double x, double y) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
    };
    // A quadratic's extreme along one axis, where its derivative is zero within the edge.
    auto extreme = [](double a, double c, double b, double* t) {
        // For a curve from 0 to 0 with its control point at 100, d is -200 and t is 0.5, where the
        // curve reaches 50. Taking the control point itself would make the box twice as high. A d
        // of 0 means even motion along the axis, so the end points are the extremes.
        const double d = a - 2 * c + b;
        if (d == 0) return false;
        *t = (a - c) / d;
        return *t > 0 && *t < 1;
    };
    for (const auto& e : s.edges) {
        take(e.x0, e.y0), take(e.x1, e.y1);
        if (!e.curve) continue;
        double t;
        auto at = [&](double t2, double a, double c, double b) {
            return (1 - t2) * (1 - t2) * a + 2 * (1 - t2) * t2 * c + t2 * t2 * b;
        };
        if (extreme(e.x0, e.cx, e.x1, &t)) take(at(t, e.x0, e.cx, e.x1), at(t, e.y0, e.cy, e.y1));
        if (extreme(e.y0, e.cy, e.y1, &t)) take(at(t, e.x0, e.cx, e.x1), at(t, e.y0, e.cy, e.y1));
    }
    // Rounded outwards, so the whole twips still enclose the curve.
    return SwfRect{static_cast<int32_t>(std::floor(x0)), static_cast<int32_t>(std::ceil(x1)),
                   static_cast<int32_t>(std::floor(y0)), static_cast<int32_t>(std::ceil(y1))};
}

// The result may point at edgeArea, which the next call overwrites, so it must be used or copied
// before another instance is measured. Null means the character has no box of its own.
const SwfRect* Player::Impl::LocalBounds(const Instance& inst)
{
    if (withoutStrokes && (inst.character->kind == Character::ShapeKind || inst.character->kind == Character::MorphKind)) {
        const Shape* shape = ShapeOf(inst);
        if (!shape) return nullptr;
        edgeArea = EdgeBounds(*shape);
        return &edgeArea;
    }
    switch (inst.character->kind) {
    case Character::ShapeKind: return &inst.character->shape->bounds;
    case Character::MorphKind: return &inst.character->morph->start.bounds;
    case Character::TextKind: return &inst.character->text->bounds;
    case Character::EditTextKind: return &inst.character->edit->bounds;
    case Character::BitmapKind:
        // A bitmap's pixels are 20 twips each.
        edgeArea = SwfRect{0, inst.character->bitmap->width * 20, 0, inst.character->bitmap->height * 20};
        return &edgeArea;
    default: return nullptr;
    }
}

// Scale and rotation of an instance as scripts see them: as a script set them, else its
// matrix's.
void Player::Impl::ScriptTransform(const Instance& inst, double* xs, double* ys, double* rot)
{
    if (inst.hasTransform) {
        *xs = inst.xscale, *ys = inst.yscale, *rot = inst.rotation;
        return;
    }
    Decompose(inst.matrix, xs, ys, rot);
}

// A script sets scale and rotation: kept as set, and the matrix made of them.
void Player::Impl::SetTransform(Instance& inst, double xs, double ys, double rot)
{
    // The values are stored because the matrix cannot always give them back: scales of -100 and
    // 100 without rotation make a = -1 and d = 1, which Decompose reads as 100, -100 and 180
    // degrees.
    inst.hasTransform = true;
    inst.xscale = xs, inst.yscale = ys, inst.rotation = rot;
    Compose(&inst.matrix, xs, ys, rot);
    inst.scripted = true;
}

// Scale (per cent) and rotation (degrees) of a matrix, as scripts see them.
void Player::Impl::Decompose(const SwfMatrix& m, double* xs, double* ys, double* rot)
{
    *xs = std::sqrt(m.a * m.a + m.b * m.b) * 100;
    *ys = std::sqrt(m.c * m.c + m.d * m.d) * 100;
    // A negative determinant means the matrix mirrors. The sign is put on the y scale, as the
    // lengths alone cannot tell which axis was flipped.
    if (m.a * m.d - m.b * m.c < 0) *ys = -*ys;
    *rot = std::atan2(m.b, m.a) * 180 / M_PI;
}

void Player::Impl::Compose(SwfMatrix* m, double xs, double ys, double rot)
{
    // Only a to d are written, so the position stays. An x scale of 200 turned by 90 degrees gives
    // a = 0 and b = 2.
    double r = rot * M_PI / 180;
    m->a = xs / 100 * std::cos(r), m->b = xs / 100 * std::sin(r);
    m->c = -ys / 100 * std::sin(r), m->d = ys / 100 * std::cos(r);
}

// Climbs from the clip to the timeline without a parent, stopping early at a clip marked as loaded
// whose _lockroot is true. An object without a timeline gets the main clip, so the result does not
// depend on the clip still being on the stage.
avm::Object* Player::Impl::RootOf(avm::Object* clip)
{
    TimelineState* tl = TimelineOf(clip);
    if (!tl) return root.object;
    for (; tl->parent; tl = tl->parent)
        if (tl->loaded && tl->object && vm->ToBoolean(vm->Peek(tl->object, "_lockroot"))) return tl->object;
    // A top timeline with such a level answers with the clip that holds the level now, or the main
    // clip when the level is empty.
    if (tl->leftLevel >= 0) {
        avm::Object* level = LevelClip(tl->leftLevel);
        return level ? level : root.object;
    }
    return tl->object ? tl->object : root.object;
}

avm::Object* Player::Impl::LevelClip(int level)
{
    // The main timeline is level 0 and is kept apart from the levels map.
    if (level == 0) return root.object;
    auto it = levels.find(level);
    return it == levels.end() ? nullptr : it->second->object;
}

avm::Object* Player::Impl::ParentClip(avm::Object* clip)
{
    TimelineState* tl = TimelineOf(clip);
    return tl && tl->parent ? tl->parent->object : nullptr;
}

avm::Object* Player::Impl::ChildClip(avm::Object* clip, const std::string& key)
{
    TimelineState* tl = TimelineOf(clip);
    if (!tl) return nullptr;
    // The list is ordered by depth, so of several children with the same name the lowest is found.
    // key must already have been through vm->Key, which is applied here to the names it is
    // compared with.
    for (auto& [depth, inst] : tl->list)
        if (!inst.name.empty() && ObjectOf(inst) && vm->Key(inst.name) == key) return ObjectOf(inst);
    return nullptr;
}

void Player::Impl::ChildNames(avm::Object* clip, std::vector<std::string>* names)
{
    TimelineState* tl = TimelineOf(clip);
    if (!tl) return;
    // Names are given from the highest depth down, and a name used twice appears twice.
    for (auto it = tl->list.rbegin(); it != tl->list.rend(); ++it)
        if (ObjectOf(it->second) && !it->second.name.empty()) names->push_back(it->second.name);
}

// True means the key was dealt with here, even when the value is undefined; false leaves it to be
// looked up as an ordinary member. A field's own properties come first, then the effects, then the
// numbered display properties.
bool Player::Impl::GetSpecial(avm::Object* o, const std::string& key, avm::Value* out)
{
    Instance* field = o->kind != avm::Object::Kind::Clip ? InstanceOf(o) : nullptr;
    if (field && field->edit && FieldGet(*field, key, out)) return true;
    if (EffectGet(o, key, out)) return true;
    int index = avm::ClipPropIndex(key);
    if (index < 0) return false;
    TimelineState* tl = TimelineOf(o);
    // The object no longer stands for anything on the stage: its display properties read as
    // undefined.
    if (!tl && !field) {
        *out = avm::Value();
        return true;
    }
    if (field) {
        // A text field has the display properties of a clip, without frames.
        SwfMatrix m = field->matrix;
        double xs, ys, rot;
        ScriptTransform(*field, &xs, &ys, &rot);
        SwfRect r;
        switch (index) {
        case avm::PropX: *out = avm::Value::Num(m.tx / 20); break;
        case avm::PropY: *out = avm::Value::Num(m.ty / 20); break;
        case avm::PropXScale: *out = avm::Value::Num(xs); break;
        case avm::PropYScale: *out = avm::Value::Num(ys); break;
        case avm::PropRotation: *out = avm::Value::Num(rot); break;
        case avm::PropAlpha: *out = avm::Value::Num(field->cxform.am * 100); break;
        case avm::PropVisible: *out = avm::Value::Bool(field->visible); break;
        case avm::PropWidth:
        case avm::PropHeight:
            // A budget of 1 is enough, as a field holds no other instances. The field's matrix is
            // applied, so a scaled or rotated field reports its size in the parent.
            InstanceBounds(*field, SwfMatrix(), &r, 1);
            *out = avm::Value::Num(index == avm::PropWidth ? (r.xmax - r.xmin) / 20.0 : (r.ymax - r.ymin) / 20.0);
            break;
        case avm::PropName: *out = avm::Value::Str(field->name); break;
        case avm::PropFocusRect:
            *out = avm::Value::Bool(field->focusRect >= 0 ? field->focusRect > 0 : focusRect);
            break;
        case avm::PropTarget:
            *out = avm::Value::Str((field->owner && field->owner->instance ? SlashPath(field->owner->object) : "") + "/" +
                                   field->name);
            break;
        default: *out = avm::Value(); break;
        }
        return true;
    }
    Instance* inst = tl->instance;
    // A main timeline has no instance; its placement exists only once a script has set one. Until
    // then the position is 0, the scales are 100 and it is visible.
    const Instance* place = inst ? inst : tl->levelPlace.get();
    SwfMatrix m = place ? place->matrix : SwfMatrix();
    double xs = 100, ys = 100, rot = 0;
    if (place) ScriptTransform(*place, &xs, &ys, &rot);
    using avm::Value;
    switch (index) {
    case avm::PropX: *out = Value::Num(m.tx / 20); break;
    case avm::PropY: *out = Value::Num(m.ty / 20); break;
    case avm::PropXScale: *out = Value::Num(xs); break;
    case avm::PropYScale: *out = Value::Num(ys); break;
    case avm::PropRotation: *out = Value::Num(rot); break;
    // Scripts count frames from 1, the player from 0.
    case avm::PropCurrentFrame: *out = Value::Num(tl->frame + 1); break;
    case avm::PropTotalFrames: *out = Value::Num(static_cast<double>(tl->timeline->frames.size())); break;
    case avm::PropFramesLoaded: *out = Value::Num(ReadyFrames(*tl)); break;
    case avm::PropAlpha: *out = Value::Num(place ? place->cxform.am * 100 : 100); break;
    case avm::PropVisible: *out = Value::Bool(place ? place->visible : true); break;
    case avm::PropWidth:
    case avm::PropHeight: {
        SwfRect r;
        double size = 0;
        // Measured with the clip's own matrix, so the size is that of the upright box in the
        // parent and grows as the clip turns. A clip that draws nothing has size 0.
        if (Bounds(*tl, m, &r, kMaxNesting))
            size = index == avm::PropWidth ? (r.xmax - r.xmin) / 20.0 : (r.ymax - r.ymin) / 20.0;
        *out = Value::Num(size);
        break;
    }
    case avm::PropTarget: *out = Value::Str(SlashPath(o)); break;
    case avm::PropName: *out = Value::Str(inst ? inst->name : ""); break;
    case avm::PropUrl: *out = Value::Str(UrlOf(*tl)); break;
    case avm::PropDropTarget: *out = Value::Str(""); break;
    case avm::PropHighQuality:
        *out = Value::Num(quality == Quality::Low ? 0 : quality == Quality::Best ? 2 : 1);
        break;
    case avm::PropQuality: *out = Value::Str(QualityName(quality)); break;
    case avm::PropFocusRect: *out = Value::Bool(inst && inst->focusRect >= 0 ? inst->focusRect > 0 : focusRect); break;
    case avm::PropSoundBufTime: *out = Value::Num(5); break;
    case avm::PropXMouse:
    case avm::PropYMouse: {
        SwfMatrix inv;
        double x = 0, y = 0;
        // The mouse is carried from the stage into the clip's space and then from twips to pixels.
        // When the clip is flattened by a scale of 0 there is no way back, and both coordinates
        // read as 0.
        if (Invert(GlobalMatrix(tl), &inv)) {
            x = inv.a * mouseX + inv.c * mouseY + inv.tx;
            y = inv.b * mouseX + inv.d * mouseY + inv.ty;
        }
        *out = Value::Num(std::round(index == avm::PropXMouse ? x / 20 : y / 20));
        break;
    }
    default: *out = Value(); break;
    }
    return true;
}

bool Player::Impl::SetSpecial(avm::Object* o, const std::string& key, const avm::Value& value)
{
    // The same order of lookups as in GetSpecial is not needed here, since an effect name is no
    // display property; false again means that the key is an ordinary member.
    if (EffectSet(o, key, value)) return true;
    if (o->kind == avm::Object::Kind::TextField && key == vm->Key("styleSheet")) {
        if (Instance* field = InstanceOf(o); field && field->edit) SetStyleSheet(*field, value);
        return true;
    }
    int index = avm::ClipPropIndex(key);
    // Only a field's own properties and display properties convert the value (a clip's
    // other members take it as it is), each as its kind: text, truth or number. Converted
    // before anything is looked up: a valueOf may change the stage.
    if (index < 0 && o->kind != avm::Object::Kind::TextField) return false;
    const avm::Value v = index == avm::PropName || index == avm::PropQuality ? avm::Value::Str(vm->ToString(value))
                         : index == avm::PropVisible                         ? avm::Value::Bool(vm->ToBoolean(value))
                         : index >= 0                                        ? avm::Value::Num(ToNumber(value))
                                                                             : vm->ToPrimitive(value);
    Instance* field = o->kind != avm::Object::Kind::Clip ? InstanceOf(o) : nullptr;
    if (field && field->edit && FieldSet(*field, key, v)) return true;
    if (index < 0) return false;
    TimelineState* tl = TimelineOf(o);
    // A clip's instance, or the field itself; null for a main timeline and for an object that has
    // left the stage.
    Instance* inst = tl ? tl->instance : field;
    if (index == avm::PropHighQuality) {
        const double n = ToNumber(v);
        // Any number other than 0 and 2 means high, NaN included, so Medium can be reached only by
        // name.
        quality = n == 0 ? Quality::Low : n == 2 ? Quality::Best : Quality::High;
        return true;
    }
    if (index == avm::PropQuality) {
        QualityFromName(vm->ToString(v), &quality);  // an unknown name changes nothing
        return true;
    }
    if (index == avm::PropFocusRect) {
        // The main timeline's is the movie's; a clip's or button's its own.
        if (inst) inst->focusRect = vm->ToBoolean(v) ? 1 : 0;
        else focusRect = vm->ToBoolean(v);
        return true;
    }
    // A main timeline gets its placement the first time a property needs one. GlobalMatrix then
    // multiplies it in, so everything on that level moves with it.
    if (!inst && tl && !tl->parent) {
        if (!tl->levelPlace) tl->levelPlace = std::make_unique<Instance>();
        inst = tl->levelPlace.get();
    }
    // The instance is gone, but the key is still a display property, so it must not become an
    // ordinary member.
    if (!inst) return true;
    double n = ToNumber(v);
    bool finite = std::isfinite(n);
    SwfMatrix& m = inst->matrix;
    double xs, ys, rot;
    // Read first, because SetTransform takes all three values: changing one has to pass the other
    // two back as they were.
    ScriptTransform(*inst, &xs, &ys, &rot);
    switch (index) {
    case avm::PropX:
        if (finite) m.tx = n * 20, inst->scripted = true;
        break;
    case avm::PropY:
        if (finite) m.ty = n * 20, inst->scripted = true;
        break;
    case avm::PropXScale:
        if (finite) SetTransform(*inst, n, ys, rot);
        break;
    case avm::PropYScale:
        if (finite) SetTransform(*inst, xs, n, rot);
        break;
    case avm::PropRotation:
        if (finite) {
            // Brought into -180 to 180: 270 becomes -90, -190 becomes 170 and 540 becomes 180.
            // Infinite values and NaN have been turned away before, so the old rotation stays.
            n = std::fmod(n, 360);
            if (n > 180) n -= 360;
            if (n < -180) n += 360;
            SetTransform(*inst, xs, ys, n);
        }
        break;
    case avm::PropAlpha:
        if (finite) inst->cxform.am = n / 100;
        break;
    case avm::PropVisible:
        inst->visible = vm->ToBoolean(v);
        break;
    case avm::PropWidth:
    case avm::PropHeight: {
        SwfRect r;
        if (finite && n >= 0 && inst->edit) {
            // A text field's box takes the size; its text is not scaled.
            const double scale = (index == avm::PropWidth ? xs : ys) / 100;
            if (scale == 0) break;
            // The size asked for is in the parent, the box in the field's own space: a width of
            // 100 at an x scale of 200 makes 1000 twips. The limit keeps the cast within 32 bits.
            // At a scale of 0 no box gives the size, so nothing changes.
            const double local = std::min(n * 20 / std::fabs(scale), 2e8);
            SwfRect& b = inst->edit->bounds;
            if (index == avm::PropWidth) b.xmax = b.xmin + static_cast<int32_t>(std::lround(local));
            else b.ymax = b.ymin + static_cast<int32_t>(std::lround(local));
            break;
        }
        // A level's own bounds are those of what it shows.
        const bool level = tl && inst == tl->levelPlace.get();
        // A level's placement has no character, so OwnBounds would find nothing for it. Both ways
        // measure without the placement, which the sums below bring in through m.
        if (!finite || n < 0 || !(level ? Bounds(*tl, SwfMatrix(), &r, kMaxNesting) : OwnBounds(*inst, &r))) break;
        // The size in the parent is that of the box around the clip's own bounds as
        // placed: |a|w + |c|h across, |b|w + |d|h down. Setting it scales the clip's own
        // x (or y) axis alone, rotation, skew and the other scale kept.
        const double w = r.xmax - r.xmin, h = r.ymax - r.ymin;
        const bool across = index == avm::PropWidth;
        const double own = across ? std::fabs(m.a) * w : std::fabs(m.d) * h;
        const double other = across ? std::fabs(m.c) * h : std::fabs(m.b) * w;
        // With no extent along its own axis no factor can reach the size, and dividing would give
        // infinity.
        if (!(own > 1e-9)) break;
        // Example: a = 0.5 and w = 2000 give an own part of 1000 twips. For a width of 100 and no
        // skew k is 2000 / 1000 = 2, and with 500 twips from the other axis it is 1.5. When the
        // other axis alone exceeds the size, k stops at 0 rather than mirroring the clip.
        const double k = std::max(0.0, (std::min(n, 1e7) * 20 - other) / own);
        if (across) m.a *= k, m.b *= k, xs *= k;
        else m.c *= k, m.d *= k, ys *= k;
        // Values a script set are kept in step with the matrix, or the next read would give the
        // old scale. Without them ScriptTransform reads the matrix anyway.
        if (inst->hasTransform) inst->xscale = xs, inst->yscale = ys;
        inst->scripted = true;
        break;
    }
    case avm::PropName:
        inst->name = vm->ToString(v);
        break;
    default:
        break;  // read-only
    }
    return true;
}

std::string Player::Impl::TargetPath(avm::Object* clip)
{
    std::vector<std::string> names;
    TimelineState* tl = TimelineOf(clip);
    // A text field or button: its name on the timeline it is on.
    Instance* inst = tl ? nullptr : InstanceOf(clip);
    // The field or button adds its own name, and the climb goes on from the timeline it is on.
    // Clip b in clip a on level 0 gives "_level0.a.b".
    if (inst && inst->owner) names.push_back(inst->name), tl = inst->owner;
    for (; tl && tl->instance; tl = tl->parent) names.push_back(tl->instance->name);
    std::string out = "_level" + std::to_string(tl ? tl->level : 0);
    for (auto it = names.rbegin(); it != names.rend(); ++it) out += "." + *it;
    return out;
}

std::string Player::Impl::SlashPath(avm::Object* clip)
{
    std::vector<std::string> names;
    TimelineState* tl = TimelineOf(clip);
    for (; tl && tl->instance; tl = tl->parent) names.push_back(tl->instance->name);
    // Level 0 is left out: clip b in a gives "/a/b", on level 2 "_level2/a/b", and the main
    // timeline itself "/".
    std::string out = tl && tl->level ? "_level" + std::to_string(tl->level) : "";
    for (auto it = names.rbegin(); it != names.rend(); ++it) out += "/" + *it;
    return out.empty() ? "/" : out;
}

void Player::Impl::Goto(avm::Object* clip, int frame, int play)
{
    TimelineState* tl = TimelineOf(clip);
    if (!tl) return;
    // A frame below 0 goes to the first. play is applied after entering, so it has the last word;
    // a negative play leaves the state as it is.
    EnterFrame(*tl, std::max(0, frame), true);
    if (play >= 0) tl->playing = play > 0;
}

bool Player::Impl::GotoLabel(avm::Object* clip, const std::string& label, int play)
{
    TimelineState* tl = TimelineOf(clip);
    if (!tl) return false;
    int f = tl->timeline->FrameOfLabel(label);
    // An unknown label moves nothing and leaves the play state alone.
    if (f < 0) return false;
    EnterFrame(*tl, f, true);
    if (play >= 0) tl->playing = play > 0;
    return true;
}

void Player::Impl::SetPlaying(avm::Object* clip, bool playing)
{
    if (TimelineState* tl = TimelineOf(clip)) tl->playing = playing;
}

void Player::Impl::Step(avm::Object* clip, int delta)
{
    TimelineState* tl = TimelineOf(clip);
    if (!tl) return;
    int last = static_cast<int>(tl->timeline->frames.size()) - 1;
    int to = tl->frame + delta;
    // A step past either end does not move the clip, but it is stopped all the same.
    if (to >= 0 && to <= last) EnterFrame(*tl, to, true);
    tl->playing = false;
}

int Player::Impl::FrameOfLabel(avm::Object* clip, const std::string& label)
{
    TimelineState* tl = TimelineOf(clip);
    return tl ? tl->timeline->FrameOfLabel(label) : -1;
}

int Player::Impl::TotalFrames(avm::Object* clip)
{
    TimelineState* tl = TimelineOf(clip);
    return tl ? static_cast<int>(tl->timeline->frames.size()) : 0;
}

void Player::Impl::CallFrame(avm::Object* clip, int frame)
{
    TimelineState* tl = TimelineOf(clip);
    if (!tl || frame < 0 || frame >= static_cast<int>(tl->timeline->frames.size())) return;
    // Runs the actions of another frame at once, in the order of its tags, with clip as their
    // target. The playhead stays, and nothing is placed or removed.
    for (const auto& t : tl->timeline->frames[static_cast<size_t>(frame)].tags)
        if (t.kind == ControlTag::Actions && t.code) vm->Run(avm::Code{t.code, 0, t.code->size()}, clip);
}

void Player::Impl::CloneClip(avm::Object* clip, const std::string& name, int depth)
{
    TimelineState* tl = TimelineOf(clip);
    // The main timeline of a level cannot be cloned, having no instance or parent. depth is used
    // as the list's key as it stands, whereas PlaceScripted goes through KeyOf.
    if (!tl || !tl->instance || !tl->parent || depth < 0 || depth > 2 * kScriptDepthBase + 1048575) return;
    TimelineState& parent = *tl->parent;
    // The copy takes the placement, scale, colour, events and visibility, but not the blend mode,
    // filters or mask. It is filled completely before Vacate, because the depth may be the
    // original's own and from would then refer to a removed clip.
    Instance copy;
    const Instance& from = *tl->instance;
    copy.characterId = from.characterId;
    copy.character = from.character;
    copy.matrix = from.matrix;
    copy.hasTransform = from.hasTransform;
    copy.xscale = from.xscale, copy.yscale = from.yscale, copy.rotation = from.rotation;
    copy.cxform = from.cxform;
    copy.events = from.events;
    copy.visible = from.visible;
    copy.name = name;
    copy.scripted = true;
    Vacate(parent, depth);
    // The reference stays good while other entries come and go, as a map does not move its nodes.
    Instance& inst = parent.list[depth] = std::move(copy);
    InitSprite(inst, parent.nesting, true, &parent);
}

// Only what sits at a script depth (0 and above) can be removed.
void Player::Impl::RemoveClip(avm::Object* o)
{
    TimelineState* owner = OwnerOf(o);
    Instance* inst = InstanceOf(o);
    if (!owner || !inst) return;
    auto it = Find(*owner, inst);
    // Keys below kScriptDepthBase belong to what the timeline places; such a clip becomes
    // removable once SwapDepths has moved it higher.
    if (it != owner->list.end() && it->first >= kScriptDepthBase) Remove(*owner, it);
}

// Where an object's instance is in its timeline's list.
std::map<int, Instance>::iterator Player::Impl::Find(TimelineState& owner, const Instance* inst)
{
    // Compared by address, since an instance does not know its key and names may repeat. The whole
    // list may be walked.
    for (auto it = owner.list.begin(); it != owner.list.end(); ++it)
        if (&it->second == inst) return it;
    return owner.list.end();
}

// A new instance of a character at a script depth, replacing what was there.
Instance* Player::Impl::PlaceScripted(TimelineState& tl, const Character* c, uint16_t id, const std::string& name, int depth)
{
    // Null for a depth out of range, with nothing disturbed. The new instance is still bare: the
    // caller has to run InitSprite or InitField on it before a script can see an object.
    if (depth < -kScriptDepthBase || depth > 2130690045 - kScriptDepthBase) return nullptr;
    Instance fresh;
    fresh.characterId = id;
    fresh.character = c;
    fresh.name = name;
    fresh.scripted = true;
    Vacate(tl, KeyOf(depth));
    Instance& inst = tl.list[KeyOf(depth)] = std::move(fresh);
    return &inst;
}

avm::Object* Player::Impl::AttachMovie(avm::Object* clip, const std::string& linkage, const std::string& name, int depth)
{
    TimelineState* tl = TimelineOf(clip);
    if (!tl) return nullptr;
    for (const auto& [exported, id] : tl->movie->exports) {
        // Both names go through vm->Key, so they compare as the scripts' own names do. The first
        // export that matches decides, even when its character is missing or no sprite, which
        // gives null.
        if (vm->Key(exported) != vm->Key(linkage)) continue;
        const Character* c = Find(tl->movie, id);
        if (!c || c->kind != Character::SpriteKind) return nullptr;
        Instance* inst = PlaceScripted(*tl, c, id, name, depth);
        if (!inst) return nullptr;
        InitSprite(*inst, tl->nesting, true, tl);
        if (!inst->sprite) return nullptr;
        // The registered class constructs the clip now, before anything queued for it. The
        // constructor may remove the clip again.
        TimelineState* made = inst->sprite.get();
        // Taken now, because a constructor that removes the clip would leave inst and made
        // pointing at nothing; only object is used after it.
        avm::Object* object = made->object;
        bool queued = false;
        for (auto& p : constructPending)
            if (p.owner == made && p.making != Making::None) {
                // The queued entries are struck out first, or the queue would construct the clip a
                // second time later. The prototype is set before the constructor runs, so the
                // constructor finds its class's methods.
                p.making = Making::None;
                queued = true;
            }
        if (queued) {
            Construct(*made, Making::Prototype);
            Construct(*made, Making::Constructor);
        }
        return object;
    }
    return nullptr;
}

avm::Object* Player::Impl::CreateEmptyClip(avm::Object* clip, const std::string& name, int depth)
{
    TimelineState* tl = TimelineOf(clip);
    if (!tl) return nullptr;
    // Clips made this way share the one empty character; what a script draws into one belongs to
    // its own timeline.
    Instance* inst = PlaceScripted(*tl, &emptySprite, 0, name, depth);
    if (!inst) return nullptr;
    InitSprite(*inst, tl->nesting, true, tl);
    return inst->sprite ? inst->sprite->object : nullptr;
}

avm::Object* Player::Impl::CreateTextField(avm::Object* clip, const std::string& name, int depth, const double* box)
{
    TimelineState* tl = TimelineOf(clip);
    if (!tl) return nullptr;
    Instance* inst = PlaceScripted(*tl, &emptyField, 0, name, depth);
    if (!inst) return nullptr;
    EditText edit;
    edit.readOnly = true;  // "dynamic" until a script makes it an input field
    // box holds x, y, width and height in pixels. Sizes are held to 0 to 100000 before being
    // turned into twips, so a width of 100 makes 2000 and a negative one 0.
    edit.bounds = SwfRect{0, static_cast<int32_t>(std::max(0.0, std::min(box[2], 1e5)) * 20), 0,
                          static_cast<int32_t>(std::max(0.0, std::min(box[3], 1e5)) * 20)};
    InitField(*inst, *tl, edit);
    // The position goes into the matrix and the box itself starts at 0, so moving the field later
    // leaves its bounds alone.
    inst->matrix.tx = std::max(-1e7, std::min(box[0], 1e7)) * 20;
    inst->matrix.ty = std::max(-1e7, std::min(box[1], 1e7)) * 20;
    return inst->ref.object;
}

bool Player::Impl::DepthOf(avm::Object* o, int* depth)
{
    TimelineState* owner = OwnerOf(o);
    Instance* inst = InstanceOf(o);
    if (!owner || !inst) return false;
    auto it = Find(*owner, inst);
    if (it == owner->list.end()) return false;
    *depth = DepthOfKey(it->first);
    return true;
}

int Player::Impl::NextHighestDepth(avm::Object* clip)
{
    TimelineState* tl = TimelineOf(clip);
    if (!tl || tl->list.empty()) return 0;
    // The last entry has the highest depth. What the timeline placed can lie below 0 in script
    // depths, so a clip holding only such instances answers 0.
    return std::max(0, DepthOfKey(tl->list.rbegin()->first) + 1);
}

avm::Object* Player::Impl::InstanceAtDepth(avm::Object* clip, int depth)
{
    TimelineState* tl = TimelineOf(clip);
    if (!tl) return nullptr;
    auto it = tl->list.find(KeyOf(depth));
    return it == tl->list.end() ? nullptr : ObjectOf(it->second);
}

void Player::Impl::SwapDepths(avm::Object* o, int depth, avm::Object* with)
{
    TimelineState* owner = OwnerOf(o);
    Instance* inst = InstanceOf(o);
    // with serves only for this check that both are on one timeline. What o changes places with is
    // whatever lies at depth, so the caller has to pass the depth of with.
    if (!owner || !inst || (with && OwnerOf(with) != owner)) return;
    auto it = Find(*owner, inst);
    if (it == owner->list.end()) return;
    int from = it->first, to = KeyOf(depth);
    if (from == to) return;
    // Nodes keep their addresses: the objects' links to them stay good. A clip its timeline
    // placed is the timeline's no longer; one a script made is the timeline's where it goes.
    auto mine = owner->list.extract(it);
    // Empty when nothing lies there, and the clip then simply moves. Both nodes are out of the map
    // before either goes back, so neither insert meets a taken key.
    auto theirs = owner->list.extract(to);
    mine.key() = to;
    mine.mapped().scripted = true;
    mine.mapped().swapped = mine.mapped().swapped || mine.mapped().placed;
    owner->list.insert(std::move(mine));
    if (!theirs.empty()) {
        theirs.key() = from;
        theirs.mapped().scripted = true;
        theirs.mapped().swapped = theirs.mapped().swapped || theirs.mapped().placed;
        owner->list.insert(std::move(theirs));
    }
}

// Stage twips of an object's space.
bool Player::Impl::SpaceOf(avm::Object* o, SwfMatrix* m)
{
    // No object stands for the stage itself, whose space is the identity.
    if (!o) {
        *m = SwfMatrix();
        return true;
    }
    if (TimelineState* tl = TimelineOf(o)) {
        *m = GlobalMatrix(tl);
        return true;
    }
    Instance* inst = InstanceOf(o);
    // A field or button has no timeline, so its own matrix is added to that of the timeline it is
    // on. Without an owner it has no place, and the call fails.
    if (!inst || !inst->owner) return false;
    *m = GlobalMatrix(inst->owner) * inst->matrix;
    return true;
}

bool Player::Impl::ToStage(avm::Object* clip, double* x, double* y)
{
    SwfMatrix m;
    if (!SpaceOf(clip, &m)) return false;
    // Matrices move in twips while scripts speak in pixels, so the point is scaled by 20 and back.
    // In a clip at twice the size with tx = 2000, x = 10 becomes 200 * 2 + 2000 = 2400 twips, or
    // 120.
    double px = *x * 20, py = *y * 20;
    *x = (m.a * px + m.c * py + m.tx) / 20;
    *y = (m.b * px + m.d * py + m.ty) / 20;
    return true;
}

bool Player::Impl::FromStage(avm::Object* clip, double* x, double* y)
{
    SwfMatrix m, inv;
    // The opposite of ToStage: 120 on the stage gives 10 again in the same clip. A clip flattened
    // by a scale of 0 makes it fail, with *x and *y unchanged.
    if (!SpaceOf(clip, &m) || !Invert(m, &inv)) return false;
    double px = *x * 20, py = *y * 20;
    *x = (inv.a * px + inv.c * py + inv.tx) / 20;
    *y = (inv.b * px + inv.d * py + inv.ty) / 20;
    return true;
}

bool Player::Impl::BoundsIn(avm::Object* o, avm::Object* space, double* box, bool strokes)
{
    // Bounds and LocalBounds read this member instead of taking an argument through every level.
    // It has to fall back on each way out, or later width and height reads would leave out the
    // strokes too.
    withoutStrokes = !strokes;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{withoutStrokes};
    SwfMatrix own, in, inv;
    if (!SpaceOf(o, &own) || !SpaceOf(space, &in) || !Invert(in, &inv)) return false;
    SwfRect r;
    // From the object's space to the stage and from there into the other space. Joined in one
    // matrix, each box is rounded only once.
    SwfMatrix m = inv * own;
    bool any = false;
    if (TimelineState* tl = TimelineOf(o)) {
        any = Bounds(*tl, m, &r, kMaxNesting);
    } else if (Instance* inst = InstanceOf(o)) {
        // own already holds the instance's matrix and InstanceBounds multiplies it in again, so it
        // is taken out here; otherwise the placement would count twice.
        SwfMatrix unplaced = m * Inverse(inst->matrix);
        any = InstanceBounds(*inst, unplaced, &r, kMaxNesting);
    }
    if (!any) return false;
    // The order is xmin, xmax, ymin, ymax, in pixels. On failure box is not written.
    box[0] = r.xmin / 20.0, box[1] = r.xmax / 20.0, box[2] = r.ymin / 20.0, box[3] = r.ymax / 20.0;
    return true;
}

// In another clip's space the player answers 6710886.4 for no bounds while level 0 holds a
// movie of version 8 or later, and for the rest of its life once code of such a movie has
// asked for bounds; 6710886.35 otherwise. In the clip's own space it always answers
// 6710886.35 (such a call still counts as having asked).
double Player::Impl::NoBounds(int askerVersion, bool ownSpace)
{
    if (askerVersion >= 8) noBoundsRounded = true;
    if (ownSpace) return 6710886.35;
    return noBoundsRounded || ClipVersion(root.object) >= 8 ? 6710886.4 : 6710886.35;
}

SwfMatrix Player::Impl::Inverse(const SwfMatrix& m)
{
    // When m cannot be inverted the identity stays in place, so callers that must know of it use
    // Invert.
    SwfMatrix inv;
    Invert(m, &inv);
    return inv;
}

bool Player::Impl::HitsPoint(avm::Object* o, double x, double y, bool shape)
{
    if (!shape) {
        // Points on the border count as inside, and something without bounds is not hit.
        double box[4];
        return BoundsIn(o, nullptr, box) && x >= box[0] && x <= box[1] && y >= box[2] && y <= box[3];
    }
    TimelineState* tl = TimelineOf(o);
    if (!tl || !tl->instance) return false;
    SwfMatrix pixels;
    // The point is in pixels and the outlines in twips, so the matrix ends with a division by 20.
    pixels.a = pixels.d = 1 / 20.0;
    SwfMatrix m = pixels * GlobalMatrix(tl);
    const auto outline = Outline(*tl->instance, m);
    size_t edges = outline.size();
    for (const auto& [part, pm] : outline) edges += part->edges.size();
    // Paid before the test, by the number of edges in all parts, since each part may have to be
    // searched through when the point misses.
    Charge(edges);
    for (const auto& [part, pm] : outline)
        if (Renderer::Contains(*part, pm, x, y)) return true;
    return false;
}

void Player::Impl::SetMask(avm::Object* clip, avm::Object* mask)
{
    TimelineState* tl = TimelineOf(clip);
    if (!tl) return;
    // masks holds the clips that serve as a mask, so the old one leaves before the new one joins.
    // A clip given as its own mask ends up with none, as null does.
    if (tl->mask) masks.erase(tl->mask);
    tl->mask = mask != clip ? mask : nullptr;
    if (tl->mask) masks.insert(tl->mask);
}

bool Player::Impl::EffectGet(avm::Object* o, const std::string& key, avm::Value* out)
{
    // From version 8 on names keep their case: the keys are the names themselves (every name
    // a script reads on a clip comes here).
    if (vm->version() < 8 || o->kind != avm::Object::Kind::Clip ||
        (!avm::Is(key, "blendMode") && !avm::Is(key, "cacheAsBitmap") && !avm::Is(key, "filters") &&
         !avm::Is(key, "opaqueBackground")))
        return false;
    // Null for a main timeline, which then answers with the first blend name, no caching, an empty
    // filter list and no colour.
    Instance* inst = InstanceOf(o);
    if (avm::Is(key, "blendMode")) {
        *out = avm::Value::Str(kBlendNames[inst && inst->blend <= BlendHardlight ? inst->blend : 0]);
    } else if (avm::Is(key, "cacheAsBitmap")) {
        *out = avm::Value::Bool(inst && (inst->cacheAsBitmap || (inst->filters && !inst->filters->empty())));
    } else if (avm::Is(key, "filters")) {
        *out = avm::FiltersToScript(*vm, inst && inst->filters ? *inst->filters : std::vector<Filter>());
    } else if (avm::Is(key, "opaqueBackground")) {
        *out = inst && inst->opaque ? avm::Value::Num(inst->opaqueColour) : avm::Value();
    } else {
        return false;
    }
    return true;
}

bool Player::Impl::EffectSet(avm::Object* o, const std::string& key, const avm::Value& value)
{
    if (vm->version() < 8 || o->kind != avm::Object::Kind::Clip) return false;
    if (avm::Is(key, "blendMode")) {
        // Converted before the clip is looked up: a valueOf may change the stage.
        const avm::Value v = vm->ToPrimitive(value);
        Instance* inst = InstanceOf(o);
        if (!inst) return true;
        if (v.type == avm::Value::String) {
            // A name that is not in the table leaves the blend mode as it was. Numbers work too
            // when in range, cut to whole ones; NaN fails both comparisons and changes nothing.
            for (uint8_t i = BlendNormal; i <= BlendHardlight; ++i)
                if (v.s == kBlendNames[i]) inst->blend = i;
        } else {
            const double n = ToNumber(v);
            if (n >= BlendNormal && n <= BlendHardlight) inst->blend = static_cast<uint8_t>(n);
        }
    } else if (avm::Is(key, "cacheAsBitmap")) {
        if (Instance* inst = InstanceOf(o)) inst->cacheAsBitmap = vm->ToBoolean(value);
    } else if (avm::Is(key, "filters")) {
        // A new list replaces the old one instead of being written into it, so whoever still
        // shares the old list keeps it unchanged.
        auto filters = std::make_shared<std::vector<Filter>>(avm::FiltersFromScript(*vm, value));
        if (Instance* inst = InstanceOf(o)) inst->filters = std::move(filters);  // the conversion may run scripts
    } else if (avm::Is(key, "opaqueBackground")) {
        const avm::Value v = vm->ToPrimitive(value);
        // Undefined and null turn the background off; other values keep their low 24 bits as the
        // colour.
        const uint32_t colour = v.IsNullish() ? 0 : avm::ToUint32(vm->ToNumber(v)) & 0xFFFFFF;
        if (Instance* inst = InstanceOf(o)) inst->opaque = !v.IsNullish(), inst->opaqueColour = colour;
    } else {
        return false;
    }
    return true;
}

bool Player::Impl::GetColor(avm::Object* clip, double* t)
{
    Instance* inst = InstanceOf(clip);
    if (!inst) return false;
    const SwfCxForm& c = inst->cxform;
    // The four multipliers in per cent come first, then the four offsets, each as red, green,
    // blue, alpha. SetColor reads the same order, so 0.5 goes out as 50 and comes back as 0.5.
    double v[8] = {c.rm * 100, c.gm * 100, c.bm * 100, c.am * 100, double(c.ra), double(c.ga), double(c.ba), double(c.aa)};
    std::copy(v, v + 8, t);
    return true;
}

void Player::Impl::SetColor(avm::Object* clip, const double* t)
{
    Instance* inst = InstanceOf(clip);
    if (!inst) return;
    auto offset = [](double v) { return static_cast<int>(std::max(-255.0, std::min(255.0, v))); };
    // The limit applies to the factor, not to the per cent: up to 25600 per cent passes. Offsets
    // are cut to whole numbers within -255 to 255.
    auto mult = [](double v) { return std::max(-256.0, std::min(256.0, v / 100)); };
    SwfCxForm& c = inst->cxform;
    c.rm = mult(t[0]), c.gm = mult(t[1]), c.bm = mult(t[2]), c.am = mult(t[3]);
    c.ra = offset(t[4]), c.ga = offset(t[5]), c.ba = offset(t[6]), c.aa = offset(t[7]);
}

bool Player::Impl::GetMatrix(avm::Object* clip, double* m)
{
    Instance* inst = InstanceOf(clip);
    if (!inst) return false;
    const SwfMatrix& s = inst->matrix;
    // Only the position is in twips and needs converting; a to d are plain factors.
    const double v[6] = {s.a, s.b, s.c, s.d, s.tx / 20, s.ty / 20};
    std::copy(v, v + 6, m);
    return true;
}

void Player::Impl::SetMatrix(avm::Object* clip, const double* m)
{
    Instance* inst = InstanceOf(clip);
    // One value that is not finite rejects the whole matrix, so the clip never ends up with a mix
    // of old and new.
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(m[i])) return;
    if (!inst) return;
    SwfMatrix& s = inst->matrix;
    s.a = m[0], s.b = m[1], s.c = m[2], s.d = m[3], s.tx = m[4] * 20, s.ty = m[5] * 20;
    // Scale and rotation read from the new matrix, not as a script set them before.
    inst->hasTransform = false;
    inst->scripted = true;
}

}  // namespace flash
