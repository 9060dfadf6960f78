// The SWF player's text fields: their text, the variables they show, their properties and
// formats.
#include "platform/flash/swfplayer_impl.h"

namespace flash {

// Carries text, variables, properties and formats between the script machine and a field's
// EditText, whose text is UTF-16 and whose measures are twentieths of a script unit. Strings cross
// through FromScript and ToScript: script bytes are UTF-8 from movie version 6 and GBK before it.
// FieldSet stores new text through SetFieldText, which fills the content and then fits the box,
// and copies it to the bound variable; SyncFields brings a variable's value back along the same
// path. The format calls find the instance from its script object and convert through SpanFormat
// and ScriptFormat. Whatever can run script may remove an instance, so SyncField looks it up again
// afterwards.
std::u16string Player::Impl::FromScript(const std::string& s) const
{
    return avm::Utf8To16(movie->version >= 6 ? s : text::GbkToUtf8(s));
}

// Tests the same version as FromScript, so text a script reads back is in the encoding it writes.
std::string Player::Impl::ToScript(const std::u16string& s) const
{
    std::string utf8 = avm::Utf16To8(s);
    return movie->version >= 6 ? utf8 : text::Utf8ToGbk(utf8);
}

// The content goes in first, because AutoSize measures the text already stored in the field.
void Player::Impl::SetFieldText(Instance& inst, const std::string& text, bool html)
{
    SetFieldContent(inst, text, html);
    AutoSize(inst);
}

// HTML with each run of white space outside its tags made one space.
std::u16string Player::Impl::CondenseWhite(const std::u16string& html)
{
    std::u16string out;
    bool inTag = false, white = false;
    for (char16_t c : html) {
        // White space inside a tag is copied as it stands: "a \n b<i  x>" becomes "a b<i  x>".
        const bool space = !inTag && (c == u' ' || c == u'\t' || c == u'\r' || c == u'\n');
        if (space) {
            if (!white) out.push_back(u' ');
            white = true;
            continue;
        }
        // A tag ends a run too, so "a <b> c" keeps the space on both sides of the tag.
        white = false;
        if (c == u'<') inTag = true;
        if (c == u'>') inTag = false;
        out.push_back(c);
    }
    return out;
}

void Player::Impl::SetFieldContent(Instance& inst, const std::string& text, bool html)
{
    // The new text takes the format kept for it, else the first character's.
    EditText& e = *inst.edit;
    std::u16string t = FromScript(text);
    // A field in HTML mode parses whatever it is given, even text set through the plain "text"
    // property or a variable.
    const bool parse = html || e.html;
    // A plain field with no spans and no kept format is drawn from its own style alone, so no span
    // is built. The old HTML source is dropped here as well, or SetStyleSheet could later read it
    // back over the new text.
    if (!parse && !e.hasTypingFormat && e.spans.empty()) {
        e.text = std::move(t);
        e.htmlSource.clear();
        return;
    }
    unsigned parts = 0;
    // Taken while the old text and spans are still in place, since the first character's format
    // comes from them.
    FieldSpan format = e.hasTypingFormat ? e.typingFormat : CommonFieldFormat(e, MovieOf(inst), 0, 0, &parts);
    if (parse) {
        // The condensed form is also what is kept as the source, so turning condenseWhite off
        // later does not bring the white space back.
        if (e.condenseWhite) t = CondenseWhite(t);
        e.spans = ReadFieldHtml(t, format, &e.text, e.styleSheet.get());
        e.htmlSource = std::move(t);
    } else {
        // One span covers the whole text; its length counts UTF-16 units and must equal the text's
        // size.
        format.length = t.size();
        e.spans.assign(1, format);
        e.text = std::move(t);
        e.htmlSource.clear();
    }
}

// Fields show the variables they are bound to; a variable not yet set takes the text.
// Reading a variable may run a getter, which may change the stage: the fields are
// gathered first and found again through their objects.
void Player::Impl::SyncFields(TimelineState& top)
{
    std::vector<avm::Object*> fields;
    std::function<void(TimelineState&)> gather = [&](TimelineState& tl) {
        for (auto& [depth, inst] : tl.list) {
            // A sprite has its own display list, so fields at any depth below the top are found.
            if (inst.sprite) gather(*inst.sprite);
            if (inst.edit && !inst.edit->variable.empty() && inst.ref.object) fields.push_back(inst.ref.object);
        }
    };
    gather(top);
    for (avm::Object* field : fields) vm->Enter([&] { SyncField(field); });
}

void Player::Impl::SyncField(avm::Object* field)
{
    Instance* inst = InstanceOf(field);
    if (!inst || !inst->owner || !inst->owner->object) return;
    avm::Object* timeline = inst->owner->object;
    // A copy, because the getter run by the next line may change the field or remove it.
    std::string variable = inst->edit->variable;
    avm::Value v = vm->GetVariableAt(timeline, variable);
    // Converting an object to a string may run script too, so it is done before the instance is
    // looked up again.
    if (!v.IsUndefined()) v = avm::Value::Str(vm->ToString(v));
    // The pointer from before the script calls may no longer hold; a field that has gone is left
    // alone.
    inst = InstanceOf(field);
    if (!inst) return;
    if (v.IsUndefined()) {
        // The field's text is offered to an unset variable once per binding: a script that deletes
        // the variable afterwards does not see it come back. The flag is set before SetVariableAt,
        // which may run a setter, and the instance is not touched after that call.
        bool bound = inst->bound;
        inst->bound = true;
        if (!bound) vm->SetVariableAt(timeline, variable, avm::Value::Str(BoundText(*inst->edit)));
    } else if (v.s != BoundText(*inst->edit)) {
        // Reached just when the value differs from what the field shows, which spares unchanged
        // fields a new parse and layout at each sync.
        SetFieldText(*inst, v.s, false);
        inst->bound = true;
    }
}

// Gives false for a name that is no field property and leaves *out as it was. The measured
// properties lay the text out when read, which is charged to a running script.
bool Player::Impl::FieldGet(Instance& inst, const std::string& key, avm::Value* out)
{
    using avm::Value;
    if (key == vm->Key("text")) {
        *out = Value::Str(ToScript(inst.edit->text));
    } else if (key == vm->Key("htmlText")) {
        // The text is filled in together with the spans, and WriteFieldHtml needs the pair to
        // match.
        std::u16string text;
        const auto spans = FieldSpans(*inst.edit, MovieOf(inst), &text);
        *out = Value::Str(ToScript(inst.edit->html ? WriteFieldHtml(text, spans) : inst.edit->text));
    } else if (key == vm->Key("textColor")) {
        *out = Value::Num(inst.edit->argb & 0xFFFFFF);
    } else if (key == vm->Key("variable")) {
        *out = inst.edit->variable.empty() ? Value::NullValue() : Value::Str(inst.edit->variable);
    } else if (key == vm->Key("length")) {
        *out = Value::Num(static_cast<double>(inst.edit->text.size()));
    } else if (key == vm->Key("html")) {
        *out = Value::Bool(inst.edit->html);
    } else if (key == vm->Key("multiline")) {
        *out = Value::Bool(inst.edit->multiline);
    } else if (key == vm->Key("wordWrap")) {
        *out = Value::Bool(inst.edit->wordWrap);
    } else if (key == vm->Key("border")) {
        *out = Value::Bool(inst.edit->border);
    } else if (key == vm->Key("type")) {
        *out = Value::Str(inst.edit->readOnly ? "dynamic" : "input");
    } else if (key == vm->Key("maxChars")) {
        *out = inst.edit->maxLength ? Value::Num(inst.edit->maxLength) : Value::NullValue();
    } else if (key == vm->Key("restrict")) {
        *out = inst.edit->hasRestrict ? Value::Str(ToScript(inst.edit->restrict)) : Value::NullValue();
    } else if (key == vm->Key("password")) {
        *out = Value::Bool(inst.edit->password);
    } else if (key == vm->Key("selectable")) {
        *out = Value::Bool(inst.edit->selectable);
    } else if (key == vm->Key("textWidth") || key == vm->Key("textHeight")) {
        // Layout measures are in twentieths: a text width of 250 gives 12.5, which a script reads
        // as 13.
        const FieldLayout layout = Measure(inst);
        *out = Value::Num(std::round((key == vm->Key("textWidth") ? layout.textWidth : layout.textHeight) / 20));
    } else if (key == vm->Key("scroll")) {
        *out = Value::Num(std::min(std::max(1, inst.edit->scroll), Measure(inst).maxScroll));
    } else if (key == vm->Key("maxscroll")) {
        *out = Value::Num(Measure(inst).maxScroll);
    } else if (key == vm->Key("bottomScroll")) {
        *out = Value::Num(Measure(inst).bottomScroll);
    } else if (key == vm->Key("autoSize")) {
        // The order must follow the modes FieldSet stores and AutoSize acts on: 0 none, 1 left, 2
        // centre, 3 right.
        static const char* const names[] = {"none", "left", "center", "right"};
        *out = Value::Str(names[inst.edit->autoSize & 3]);
    } else if (key == vm->Key("background")) {
        *out = Value::Bool(inst.edit->background);
    } else if (key == vm->Key("backgroundColor")) {
        *out = Value::Num(inst.edit->backgroundColor & 0xFFFFFF);
    } else if (key == vm->Key("borderColor")) {
        *out = Value::Num(inst.edit->borderColor & 0xFFFFFF);
    } else if (key == vm->Key("embedFonts")) {
        *out = Value::Bool(inst.edit->useOutlines);
    } else if (key == vm->Key("condenseWhite")) {
        *out = Value::Bool(inst.edit->condenseWhite);
    } else if (key == vm->Key("styleSheet")) {
        *out = inst.ref.object ? vm->Peek(inst.ref.object, "$styleSheet") : Value();
    } else if (key == vm->Key("hscroll")) {
        *out = Value::Num(std::min(inst.edit->hscroll, MaxHScroll(*inst.edit, Measure(inst))));
    } else if (key == vm->Key("maxhscroll")) {
        *out = Value::Num(MaxHScroll(*inst.edit, Measure(inst)));
    } else if (key == vm->Key("mouseWheelEnabled")) {
        *out = Value::Bool(inst.edit->mouseWheelEnabled);
    } else {
        return false;
    }
    return true;
}

// A style sheet's rules, as they are now, for the field's HTML: read again with them.
void Player::Impl::SetStyleSheet(Instance& inst, const avm::Value& sheet)
{
    EditText& e = *inst.edit;
    // Kept on the script object so that FieldGet can hand back the same sheet; DontEnum hides it
    // from enumeration.
    if (inst.ref.object) inst.ref.object->Put(vm->Key("$styleSheet"), "$styleSheet", sheet, avm::DontEnum);
    std::shared_ptr<FieldStyleSheet> rules;
    // Anything but an object leaves the rules null, which takes the style sheet off the field.
    if (sheet.IsObject()) {
        rules = std::make_shared<FieldStyleSheet>();
        for (const auto& [selector, style] : avm::StyleSheetStyles(*vm, sheet)) {
            FieldStyleRule& rule = rules->rules[FromScript(selector)];
            rule.format = SpanFormat(style.format);
            // Marks which parts of the format the style really gives, as SpanFormat fills in all
            // of them.
            rule.parts = style.format.present;
            rule.display = style.display;
        }
    }
    e.styleSheet = std::move(rules);
    // Styles are already mixed into the spans, so the new rules need the HTML source again.
    // Reading starts from the field's base format, not the first character's, which may carry a
    // style from the old sheet.
    if (e.html && !e.htmlSource.empty()) {
        SpendOnLayout(e.htmlSource.size());
        e.spans = ReadFieldHtml(e.htmlSource, FieldBaseFormat(e, MovieOf(inst)), &e.text, e.styleSheet.get());
    }
    AutoSize(inst);
}

// Laying out text costs a script a step per few characters.
void Player::Impl::SpendOnLayout(size_t characters)
{
    // 160 characters cost 1 + 10 = 11 steps, and fewer than 16 still cost one. Layout done while
    // no script runs is free.
    if (vm->Running()) vm->Spend(1 + static_cast<long>(characters / 16));
}

// The layout of all a field's text, for its measures.
FieldLayout Player::Impl::Measure(const Instance& inst)
{
    SpendOnLayout(inst.edit->text.size());
    return renderer.Layout(*inst.edit, MovieOf(inst), 20);
}

// A field whose box follows its text takes the text's size and the gutter around it,
// anchored at its left, centre or right; a wrapping field keeps its width.
void Player::Impl::AutoSize(Instance& inst)
{
    EditText& e = *inst.edit;
    if (!e.autoSize) return;
    // Measured before the box changes, since a wrapping field's height depends on its present
    // width.
    const FieldLayout layout = Measure(inst);
    SwfRect& b = e.bounds;
    // The 80 is the gutter, 40 twentieths on either side: a text height of 271.2 gives 272 + 80 =
    // 352. The cap at 2e6 keeps the conversion within int32_t.
    const auto height = static_cast<int32_t>(std::ceil(std::min(layout.textHeight, 2e6))) + 80;
    // The top edge stays put, so the box grows or shrinks at its bottom.
    b.ymax = b.ymin + height;
    if (e.wordWrap) return;
    const auto width = static_cast<int32_t>(std::ceil(std::min(layout.textWidth, 2e6))) + 80;
    if (e.autoSize == 1) {
        b.xmax = b.xmin + width;
    } else if (e.autoSize == 3) {
        b.xmin = b.xmax - width;
    } else {
        // A box from 0 to 1000 that needs a width of 401 has its centre at 500 and becomes 300 to
        // 701. Setting xmax from xmin keeps the width exact when it is odd.
        const int32_t centre = b.xmin + (b.xmax - b.xmin) / 2;
        b.xmin = centre - width / 2, b.xmax = b.xmin + width;
    }
}

// Gives true for the read-only names as well, so a write to them is taken and dropped; false means
// the name is no field property.
bool Player::Impl::FieldSet(Instance& inst, const std::string& key, const avm::Value& v)
{
    if (key == vm->Key("text") || key == vm->Key("htmlText")) {
        SetFieldText(inst, vm->ToString(v), key == vm->Key("htmlText"));
        // The variable must follow at once, or the next SyncField would find its old value and put
        // that back over the new text.
        if (!inst.edit->variable.empty() && inst.owner && inst.owner->object)
            vm->SetVariableAt(inst.owner->object, inst.edit->variable, avm::Value::Str(BoundText(*inst.edit)));
    } else if (key == vm->Key("textColor")) {
        // Only the low 24 bits count and the colour is made opaque: 0x1FF0000 is stored as
        // 0xFFFF0000.
        inst.edit->argb = 0xFF000000 | (avm::ToUint32(vm->ToNumber(v)) & 0xFFFFFF);
        FieldSpan colour;
        colour.style.argb = inst.edit->argb;
        // Spans carry their own colour, so the text already there has to be recoloured too;
        // without spans the field's colour is enough.
        if (!inst.edit->spans.empty()) FormatFieldRange(*inst.edit, MovieOf(inst), 0, SIZE_MAX, colour, FormatColor);
    } else if (key == vm->Key("variable")) {
        inst.edit->variable = v.IsNullish() ? "" : vm->ToString(v);
        // A new binding starts afresh, so that SyncField gives the field's text to the new
        // variable if it is unset.
        inst.bound = false;
    } else if (key == vm->Key("html")) {
        // The text already in the field is not parsed again; the mode counts for text set from now
        // on and for how htmlText reads.
        inst.edit->html = vm->ToBoolean(v);
    } else if (key == vm->Key("multiline")) {
        inst.edit->multiline = vm->ToBoolean(v);
    } else if (key == vm->Key("wordWrap")) {
        inst.edit->wordWrap = vm->ToBoolean(v);
    } else if (key == vm->Key("border")) {
        inst.edit->border = vm->ToBoolean(v);
    } else if (key == vm->Key("type")) {
        // Any value other than "input" makes the field read-only.
        inst.edit->readOnly = vm->ToString(v) != "input";
    } else if (key == vm->Key("maxChars")) {
        double n = v.IsNullish() ? 0 : vm->ToNumber(v);
        // 0 stands for no limit, which FieldGet reports as null. The range is that of uint16_t:
        // 70000 becomes 65535, 12.9 becomes 12, and negative or non-finite numbers give 0.
        inst.edit->maxLength = static_cast<uint16_t>(std::isfinite(n) ? std::max(0.0, std::min(n, 65535.0)) : 0);
    } else if (key == vm->Key("restrict")) {
        // The flag tells an empty restrict string from none at all, which the string alone could
        // not.
        inst.edit->hasRestrict = !v.IsNullish();
        inst.edit->restrict = v.IsNullish() ? std::u16string() : FromScript(vm->ToString(v));
    } else if (key == vm->Key("password")) {
        inst.edit->password = vm->ToBoolean(v);
    } else if (key == vm->Key("selectable")) {
        inst.edit->selectable = vm->ToBoolean(v);
    } else if (key == vm->Key("scroll")) {
        const double n = vm->ToInteger(v);
        // Lines count from 1: with a maxScroll of 5, 9 becomes 5 and -2 becomes 1. FieldGet limits
        // the value again, as the text may have become shorter since.
        inst.edit->scroll = static_cast<int>(std::max(1.0, std::min(n, static_cast<double>(Measure(inst).maxScroll))));
    } else if (key == vm->Key("hscroll")) {
        const double n = vm->ToInteger(v);
        // Unlike scroll, this counts from 0.
        inst.edit->hscroll = static_cast<int>(std::max(0.0, std::min(n, double(MaxHScroll(*inst.edit, Measure(inst))))));
    } else if (key == vm->Key("mouseWheelEnabled")) {
        inst.edit->mouseWheelEnabled = vm->ToBoolean(v);
    } else if (key == vm->Key("autoSize")) {
        uint8_t mode = 0;
        // Booleans are taken as well as names: true means left and false none. An unknown name
        // also means none.
        if (v.type == avm::Value::Boolean) {
            mode = v.b ? 1 : 0;
        } else {
            const std::string name = vm->ToString(v);
            mode = name == "left" ? 1 : name == "center" ? 2 : name == "right" ? 3 : 0;
        }
        inst.edit->autoSize = mode;
        AutoSize(inst);
    } else if (key == vm->Key("background")) {
        inst.edit->background = vm->ToBoolean(v);
    } else if (key == vm->Key("embedFonts")) {
        inst.edit->useOutlines = vm->ToBoolean(v);
    } else if (key == vm->Key("condenseWhite")) {
        inst.edit->condenseWhite = vm->ToBoolean(v);
    } else if (key == vm->Key("backgroundColor") || key == vm->Key("borderColor")) {
        const uint32_t rgb = avm::ToUint32(vm->ToNumber(v)) & 0xFFFFFF;
        (key == vm->Key("borderColor") ? inst.edit->borderColor : inst.edit->backgroundColor) = 0xFF000000 | rgb;
    } else if (key == vm->Key("textWidth") || key == vm->Key("textHeight") || key == vm->Key("maxscroll") ||
               key == vm->Key("bottomScroll") || key == vm->Key("maxhscroll")) {
        // read-only
    } else {
        return false;
    }
    // These change how the text is laid out, so a box that follows its text must be fitted again.
    // The text and autoSize branches have already done so themselves.
    if (key == vm->Key("wordWrap") || key == vm->Key("multiline") || key == vm->Key("html") ||
        key == vm->Key("embedFonts"))
        AutoSize(inst);
    return true;
}

// Sizes and margins go from twentieths to script units, so a size of 240 reads as 12. The present
// mask is left to the caller, which knows which parts the range shares.
avm::FieldFormat Player::Impl::ScriptFormat(const FieldSpan& s) const
{
    avm::FieldFormat f;
    // A span without a face reports a concrete name, so a script that sets this format back makes
    // that name explicit.
    f.font = ToScript(s.style.face.empty() ? u"Times New Roman" : s.style.face);
    f.size = s.style.size / 20.0;
    f.color = s.style.argb & 0xFFFFFF;
    f.bold = s.style.bold, f.italic = s.style.italic, f.underline = s.style.underline;
    f.align = s.align & 3;
    f.leftMargin = s.leftMargin / 20.0, f.rightMargin = s.rightMargin / 20.0;
    f.indent = s.indent / 20.0, f.leading = s.leading / 20.0;
    return f;
}

// The reverse of ScriptFormat, rounded to whole twentieths: 12.03 becomes 241 and reads back as
// 12.05. All parts are filled whether given or not, so callers pass f.present along to say which
// ones count.
FieldSpan Player::Impl::SpanFormat(const avm::FieldFormat& f) const
{
    FieldSpan s;
    s.style.face = FromScript(f.font);
    s.style.size = std::round(f.size * 20);
    s.style.argb = 0xFF000000 | (f.color & 0xFFFFFF);
    s.style.bold = f.bold, s.style.italic = f.italic, s.style.underline = f.underline;
    s.align = static_cast<uint8_t>(f.align & 3);
    s.leftMargin = static_cast<uint16_t>(std::lround(f.leftMargin * 20));
    s.rightMargin = static_cast<uint16_t>(std::lround(f.rightMargin * 20));
    s.indent = static_cast<int16_t>(std::lround(f.indent * 20));
    s.leading = static_cast<int16_t>(std::lround(f.leading * 20));
    return s;
}

// The format new text takes: the one kept for it, else the first character's.
FieldSpan Player::Impl::NewTextFormat(const Instance& inst)
{
    const EditText& e = *inst.edit;
    unsigned parts = 0;
    // The parts are thrown away, since new text takes the format whole.
    return e.hasTypingFormat ? e.typingFormat : CommonFieldFormat(e, MovieOf(inst), 0, 0, &parts);
}

// The movie whose characters an instance's fonts come from.
const Movie& Player::Impl::MovieOf(const Instance& inst) const
{
    // The character's own movie comes first, then that of the timeline holding the instance, then
    // the main movie.
    if (inst.character && inst.character->home) return *inst.character->home;
    return inst.owner && inst.owner->movie ? *inst.owner->movie : *movie;
}

bool Player::Impl::GetFieldFormat(avm::Object* field, size_t begin, size_t end, bool forNew, avm::FieldFormat* f)
{
    Instance* inst = InstanceOf(field);
    if (!inst || !inst->edit) return false;
    // The format for new text is complete, so all parts stand; for a range, CommonFieldFormat
    // writes the mask through the pointer.
    unsigned parts = FormatAll;
    *f = ScriptFormat(forNew ? NewTextFormat(*inst) : CommonFieldFormat(*inst->edit, MovieOf(*inst), begin, end, &parts));
    // Set last, because the assignment above replaces the whole format, mask included.
    f->present = parts;
    return true;
}

void Player::Impl::SetFieldFormat(avm::Object* field, size_t begin, size_t end, bool forNew, const avm::FieldFormat& f)
{
    Instance* inst = InstanceOf(field);
    if (!inst || !inst->edit) return;
    EditText& e = *inst->edit;
    if (forNew) {
        FieldSpan kept = NewTextFormat(*inst);
        // Only the parts present in f replace those of the earlier format, so successive calls add
        // up.
        SetFieldFormatParts(kept, SpanFormat(f), f.present);
        // The kept format covers no characters yet; SetFieldContent gives it a length when plain
        // text arrives.
        kept.length = 0;
        e.typingFormat = kept;
        e.hasTypingFormat = true;
    } else {
        FormatFieldRange(e, MovieOf(*inst), begin, end, SpanFormat(f), f.present);
        AutoSize(*inst);
    }
}

void Player::Impl::ReplaceFieldText(avm::Object* field, size_t begin, size_t end, const std::string& text)
{
    Instance* inst = InstanceOf(field);
    if (!inst || !inst->edit) return;
    EditText& e = *inst->edit;
    EnsureFieldSpans(e, MovieOf(*inst));
    // begin is limited first and end is then held at or above it: in a text of 10 characters, 12
    // and 4 become 10 and 10, an empty range at the end.
    begin = std::min(begin, e.text.size());
    end = std::max(begin, std::min(end, e.text.size()));
    unsigned parts = 0;
    // Read before anything is erased. A pure insertion continues the character before it, so 3 to
    // 3 looks at 2 to 3; a replacement, or an insertion at the very start, takes the character at
    // begin.
    const FieldSpan format = CommonFieldFormat(e, MovieOf(*inst), begin > 0 && begin == end ? begin - 1 : begin,
                                               begin > 0 && begin == end ? begin : begin + 1, &parts);
    const std::u16string added = FromScript(text);
    // Tested before the erase, so a text that would grow too long leaves the field whole. The
    // subtraction cannot wrap, as the range was limited to the text above.
    if (e.text.size() - (end - begin) + added.size() > avm::kMaxStringBytes) return;
    EraseFieldText(e, begin, end - begin);
    InsertFieldText(e, begin, added, &format);
    Changed(*inst);
}

// Lays the text out in a temporary field, with the main movie's fonts and no instance, and gives
// width, height, ascent and descent in that order, rounded to whole script units.
void Player::Impl::TextExtent(const avm::FieldFormat& format, const std::string& text, double width, double out[4])
{
    EditText e;
    e.fontName = FromScript(format.font);
    e.height = static_cast<uint16_t>(std::max(0.0, std::min(format.size * 20, 65535.0)));
    e.bold = format.bold, e.italic = format.italic;
    e.multiline = true;
    e.wordWrap = width > 0;
    // A width of 100 gives 100 * 20 + 80 = 2080, the gutter included. Without one, the box is made
    // so wide that it does not bound the text.
    e.bounds = SwfRect{0, static_cast<int32_t>(std::min(width > 0 ? width * 20 + 80 : 2e8, 2e8)), 0, 2000000000};
    e.text = FromScript(text);
    SpendOnLayout(e.text.size());
    const FieldLayout layout = LayoutField(e, *movie, 20, &fieldGlyphs);
    out[0] = std::round(layout.textWidth / 20), out[1] = std::round(layout.textHeight / 20);
    out[2] = std::round(layout.ascent / 20), out[3] = std::round(layout.descent / 20);
}

void Player::Impl::FontNames(std::vector<std::string>* names)
{
    // Names are added after whatever the list already holds.
    for (const std::u16string& name : DeviceFontNames()) names->push_back(ToScript(name));
}

}  // namespace flash
