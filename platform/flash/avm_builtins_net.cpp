// Loading for the scripts: loadVariables, loadMovie and unloadMovie (as actions and as
// clip methods), the LoadVars class and the XML and XMLNode classes with their parser.
// Every fetch goes through the host, which answers on a later frame.
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "platform/flash/avm_vm.h"
#include "platform/text/codepage.h"

namespace flash::avm {

namespace {

// XML nodes nest at most this deep; deeper elements end the parse as malformed.
constexpr int kMaxXmlDepth = 256;
// Steps a node costs as it is made: its object, its attributes and child list and its ten
// properties, in fresh memory, and their freeing once it goes (about 2 us).
constexpr long kStepsPerNode = 400;
// Steps an attribute costs as it is set, as a member set by a script.
constexpr long kStepsPerAttribute = 48;
// Steps a character reference costs as its number is read.
constexpr long kStepsPerReference = 8;

// ------------------------------------------------------------------ form encoding

std::string FormEscape(const std::string& s)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // The bytes are taken as unsigned so that they index the table correctly: 0xE9 splits into 14
    // and 9 and becomes "%E9", where a signed char would give a negative index. A space becomes
    // "%20", not "+".
    for (unsigned char c : s) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || std::strchr("-_.*", c)) {
            out.push_back(static_cast<char>(c));
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Returns -1 for a character that is no hex digit; the callers test for that before they combine
// two digits.
int HexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
}

// The bytes a form-encoded text takes once its escapes are decoded.
size_t UnescapedSize(std::string_view s)
{
    size_t n = s.size();
    // Counts by the same rule as FormUnescape: a '%' is an escape only with two hex digits after
    // it. "a%20b" goes from 5 to 3, and a lone "%" or "%4" at the end keeps its length. The two
    // must stay in step, since DecodeVariables checks the heap with this figure before it decodes.
    for (size_t i = s.find('%'); i != std::string_view::npos; i = s.find('%', i + 1)) {
        if (i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
            n -= 2;
            i += 2;
        }
    }
    return n;
}

std::string FormUnescape(std::string_view s)
{
    std::string out;
    // The size is exact, as "+" and the space it becomes are both one byte, so the appends below
    // need no further allocation.
    out.reserve(UnescapedSize(s));
    // The runs between escapes are copied whole.
    size_t run = 0;
    // run marks the first byte not yet copied. In "a+b%21" the plus copies "a" and adds a space,
    // the escape copies "b" and adds "!", and run ends at the length, leaving an empty tail. A
    // broken escape is simply left in its run.
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '+') {
            out.append(s.data() + run, i - run);
            out += ' ';
            run = i + 1;
        } else if (c == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
            out.append(s.data() + run, i - run);
            out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
            i += 2;
            run = i + 1;
        }
    }
    out.append(s.data() + run, s.size() - run);
    return out;
}

// A value as text: a string's own, without a copy; others converted into converted.
const std::string& TextOf(Vm& vm, const Value& v, std::string* converted)
{
    // The reference returned points into v or into converted, so the caller has to keep both alive
    // for as long as it uses the text.
    if (v.type == Value::String) return v.s;
    *converted = vm.ToString(v);
    return *converted;
}

// The enumerable variables of an object that are no functions and no clips, form-encoded.
std::string EncodeVariables(Vm& vm, Object* from)
{
    std::string out;
    if (!from) return out;
    for (const std::string& name : vm.EnumerableNames(from)) {
        // Variables x = 1 and n = "a b" come out as "x=1&n=a%20b" when they are listed in that
        // order. Objects other than functions and clips are sent as whatever ToString makes of
        // them.
        Value v = vm.Get(from, name);
        if (v.IsObject() && (v.o->IsCallable() || v.o->OnStage())) continue;
        if (!out.empty()) out += '&';
        out += FormEscape(name) + "=" + FormEscape(vm.ToString(v));
        // Tested after each pair, so the text can pass the limit by one pair at most before the
        // script is stopped.
        if (out.size() > kMaxStringBytes) throw Abort{"a string grew too long"};
    }
    return out;
}

// A URL with a query added (after "?" or "&").
std::string WithQuery(const std::string& url, const std::string& query)
{
    // Without this test an object with no variables would leave a bare "?" at the end of the
    // address.
    if (query.empty()) return url;
    return url + (url.find('?') == std::string::npos ? "?" : "&") + query;
}

// "GET" 1, "POST" 2, anything else 0 (without regard to case).
int MethodOf(Vm& vm, const Value& v)
{
    std::string m = vm.ToString(v);
    for (auto& c : m)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return m == "GET" ? 1 : m == "POST" ? 2 : 0;
}

// Starts a load of an object's text, its data sent by GET or POST (method 0: none).
void LoadTextFor(Vm& vm, Object* target, const std::string& url, int method, const std::string& data)
{
    // POST carries the data as the body and GET in the address; with method 0 the data argument is
    // ignored. A null target, as the send methods pass, means that no object receives the answer.
    if (method == 2)
        vm.host().Load(Host::LoadText, target, url, true, data);
    else
        vm.host().Load(Host::LoadText, target, method == 1 ? WithQuery(url, data) : url, false, "");
}

// ------------------------------------------------------------------ clip loads

// The clip of a target given to loadMovie or loadVariables: a clip, a path, or "_levelN".
Object* LoadTarget(Vm& vm, Object* from, const Value& target)
{
    if (target.IsObject()) return vm.ClipOf(target);
    if (target.type == Value::Number) return vm.host().LevelClip(static_cast<int>(vm.ToInteger(target)));
    // A relative path is resolved from the clip that asked, so the same text can name different
    // clips; without such a clip the search starts at the root.
    return vm.ResolveTarget(from ? from : vm.host().RootClip(), vm.ToString(target));
}

Object* SelfClip(const Value& self)
{
    // A script can call a clip method on some other object. The result is then null, and the three
    // methods below do nothing.
    return self.IsObject() && self.o->kind == Object::Kind::Clip ? self.o : nullptr;
}

Value ClipLoadMovie(Vm& vm, const Value& self, std::vector<Value>& args)
{
    // The clip is passed twice: as the source of the variables to send and, by its path, as the
    // target. The first true says that the target is a clip path, so the text is not tested for a
    // level name.
    if (Object* c = SelfClip(self))
        LoadFromGetUrl(vm, c, vm.ToString(Arg(args, 0)), vm.host().TargetPath(c), MethodOf(vm, Arg(args, 1)), true,
                       false);
    return Value();
}

Value ClipLoadVariables(Vm& vm, const Value& self, std::vector<Value>& args)
{
    // Differs from ClipLoadMovie in the last flag alone. With it set, an empty address is not
    // taken as a request to unload.
    if (Object* c = SelfClip(self))
        LoadFromGetUrl(vm, c, vm.ToString(Arg(args, 0)), vm.host().TargetPath(c), MethodOf(vm, Arg(args, 1)), true,
                       true);
    return Value();
}

Value ClipUnloadMovie(Vm& vm, const Value& self, std::vector<Value>&)
{
    if (Object* c = SelfClip(self)) vm.host().UnloadMovie(c);
    return Value();
}

// ------------------------------------------------------------------ LoadVars

Value LoadVarsConstruct(Vm&, const Value& self, std::vector<Value>&)
{
    return self;
}

Value LoadVarsLoad(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject() || args.empty()) return Value::Bool(false);
    // Cleared before the request starts, so a script that polls "loaded" does not see the result
    // of an earlier load; onData sets it again.
    vm.Set(self.o, "loaded", Value::Bool(false));
    LoadTextFor(vm, self.o, vm.ToString(args[0]), 0, "");
    return Value::Bool(true);
}

// send(url, window, method): the answer goes to no window; POST unless GET is asked for.
Value LoadVarsSend(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject() || args.empty()) return Value::Bool(false);
    // MethodOf gives 0 for a missing or unknown method, and the call below turns that into 2, so
    // POST is the default.
    int method = MethodOf(vm, Arg(args, 2));
    LoadTextFor(vm, nullptr, vm.ToString(args[0]), method == 1 ? 1 : 2, EncodeVariables(vm, self.o));
    return Value::Bool(true);
}

// sendAndLoad(url, target, method): the target's onData hears the answer.
Value LoadVarsSendAndLoad(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject() || args.size() < 2 || !args[1].IsObject()) return Value::Bool(false);
    Object* target = args[1].o;
    // The flag belongs to the target, as its onData will set it, while the variables sent are
    // those of self. The two may be the same object.
    vm.Set(target, "loaded", Value::Bool(false));
    int method = MethodOf(vm, Arg(args, 2));
    LoadTextFor(vm, target, vm.ToString(args[0]), method == 1 ? 1 : 2, EncodeVariables(vm, self.o));
    return Value::Bool(true);
}

Value LoadVarsDecode(Vm& vm, const Value& self, std::vector<Value>& args)
{
    // A named const value lets the conditional below refer to args[0] directly; with a temporary
    // in its place the whole string would be copied.
    const Value none;
    std::string converted;
    if (self.IsObject()) DecodeVariables(vm, self.o, TextOf(vm, args.empty() ? none : args[0], &converted));
    return Value();
}

Value LoadVarsToString(Vm& vm, const Value& self, std::vector<Value>&)
{
    return self.IsObject() ? vm.MakeString(EncodeVariables(vm, self.o)) : Value();
}

// getBytesLoaded and getBytesTotal of a LoadVars or XML object: the bytes come so far of
// the load on its way (the total 0 until the server says), else what its last load
// brought, undefined before any came.
template <bool Total>
Value TextBytes(Vm& vm, const Value& self, std::vector<Value>&)
{
    if (!self.IsObject()) return Value();
    double loaded = 0, total = 0;
    // The host answers true only while a load is under way. After that both instances of the
    // template read the same stored number, so the bytes loaded and the total agree.
    if (vm.host().TextLoadBytes(self.o, &loaded, &total)) return Value::Num(Total ? total : loaded);
    return vm.Peek(self.o, "$bytes");
}

// The default onData: the text decoded, then onLoad with whether it came.
Value LoadVarsOnData(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject()) return Value();
    // A failed load arrives as undefined or as no argument. An empty string is a load that came,
    // and it decodes to no variables with ok still true.
    bool ok = !args.empty() && !args[0].IsUndefined();
    // Variables the heap has no room for fail the load; those decoded before them stay.
    std::string converted;
    if (ok) ok = DecodeVariables(vm, self.o, TextOf(vm, args[0], &converted));
    // Set before onLoad is called, so the handler already finds the new state on the object.
    vm.Set(self.o, "loaded", Value::Bool(ok));
    vm.CallMethod(self.o, "onLoad", {Value::Bool(ok)});
    return Value();
}

// ------------------------------------------------------------------ XML nodes

enum NodeType { ElementNode = 1, TextNode = 3 };

Object* NodeProto(Vm& vm)
{
    // Read from the global object at each call and not kept, so a replaced XMLNode class takes
    // effect for the nodes made next. The result is null if the class or its prototype is no
    // object.
    Value node = vm.Peek(vm.global, "XMLNode");
    Value proto = node.IsObject() ? vm.Peek(node.o, "prototype") : Value();
    return proto.IsObject() ? proto.o : nullptr;
}

void Hidden(Vm& vm, Object* o, const char* name, Value v)
{
    // DontEnum keeps these properties out of listings by name, so the node links do not turn up
    // among an object's own variables.
    o->Put(vm.Key(name), name, std::move(v), DontEnum);
}

// Makes o a node: its type, name or value, no attributes and no children.
void InitNode(Vm& vm, Object* o, int type, const Value& nameOrValue)
{
    // Charged before the node's two inner objects are made, so that the cost counts ahead of the
    // memory it stands for.
    vm.Spend(kStepsPerNode);
    Hidden(vm, o, "nodeType", Value::Num(type));
    // An element given a null name is how a document is marked: XmlConstruct passes one, and Write
    // then prints the children with no tag around them. A text node has a null name too, but its
    // type sets it apart.
    Hidden(vm, o, "nodeName", type == ElementNode && !nameOrValue.IsNullish() ? nameOrValue : Value::NullValue());
    Hidden(vm, o, "nodeValue", type == TextNode ? nameOrValue : Value::NullValue());
    Hidden(vm, o, "attributes", Value::Obj(vm.NewObject()));
    Hidden(vm, o, "childNodes", Value::Obj(vm.NewArray()));
    for (const char* link : {"parentNode", "firstChild", "lastChild", "previousSibling", "nextSibling"})
        Hidden(vm, o, link, Value::NullValue());
}

Object* NewNode(Vm& vm, int type, const Value& nameOrValue, Object* proto)
{
    // Takes the prototype from the caller, so that XmlParser can look it up once for a whole
    // document instead of once for each node.
    Object* o = vm.NewObject(proto);
    InitNode(vm, o, type, nameOrValue);
    return o;
}

Object* NewNode(Vm& vm, int type, const Value& nameOrValue)
{
    return NewNode(vm, type, nameOrValue, NodeProto(vm));
}

Object* ChildrenOf(Vm& vm, Object* node)
{
    Value kids = node ? vm.Peek(node, "childNodes") : Value();
    // A script can overwrite childNodes with something else. The result is then null, IsNode turns
    // false, and the tree methods leave the object alone.
    return kids.IsObject() && kids.o->kind == Object::Kind::Array ? kids.o : nullptr;
}

// Sets the links around position i of a node's children (the child there and its
// neighbours) and the node's first and last child.
void RelinkAt(Vm& vm, Object* node, size_t i)
{
    // Works on at most three children, so adding or removing one does not cost a pass over the
    // list. The positions that changed must lie within one of i; a change that shifts the list
    // further needs no more, as links name nodes and not positions.
    Object* kids = ChildrenOf(vm, node);
    if (!kids) return;
    const auto& e = kids->elems;
    Hidden(vm, node, "firstChild", e.empty() ? Value::NullValue() : e.front());
    Hidden(vm, node, "lastChild", e.empty() ? Value::NullValue() : e.back());
    // For i = 2 in a list of five this visits 1, 2 and 3; for i = 0 it visits 0 and 1. In an empty
    // list it visits nothing, and both ends have been set to null above.
    for (size_t k = i > 0 ? i - 1 : 0; k < e.size() && k <= i + 1; ++k) {
        if (!e[k].IsObject()) continue;
        Hidden(vm, e[k].o, "parentNode", Value::Obj(node));
        Hidden(vm, e[k].o, "previousSibling", k > 0 ? e[k - 1] : Value::NullValue());
        Hidden(vm, e[k].o, "nextSibling", k + 1 < e.size() ? e[k + 1] : Value::NullValue());
    }
}

// Takes a node out of its parent's children.
void Detach(Vm& vm, Object* node)
{
    // A node without a parent is left untouched, so a new node can be passed here at no cost. The
    // node keeps its own children, and the subtree moves with it.
    Value parent = vm.Peek(node, "parentNode");
    if (!parent.IsObject()) return;
    size_t at = 0;
    if (Object* kids = ChildrenOf(vm, parent.o)) {
        auto& e = kids->elems;
        for (; at < e.size(); ++at)
            if (e[at].IsObject() && e[at].o == node) {
                e.erase(e.begin() + static_cast<long>(at));
                break;
            }
        // Pays for the search, which grows with the position of the node in the list.
        vm.Spend(static_cast<long>(at));
    }
    for (const char* link : {"parentNode", "previousSibling", "nextSibling"})
        Hidden(vm, node, link, Value::NullValue());
    // The gap closes at position at, so the pair to join is at - 1 and at. After removing index 2
    // of five, a relink around 1 covers 0, 1 and 2, and the new child at 2 is the former 3.
    RelinkAt(vm, parent.o, at > 0 ? at - 1 : 0);
}

bool IsNode(Vm& vm, const Value& v)
{
    return v.IsObject() && ChildrenOf(vm, v.o) != nullptr;
}

// Whether a is b or one of b's ancestors (a node cannot become its own descendant).
bool IsAncestor(Vm& vm, Object* a, Object* b)
{
    // Stops after 1024 hops (256 * 4), so the walk ends even where a script has made the
    // parentNode links a ring. As a is compared with b first, a node counts as its own ancestor.
    for (int hops = 0; b && hops < kMaxXmlDepth * 4; ++hops) {
        if (a == b) return true;
        Value p = vm.Peek(b, "parentNode");
        b = p.IsObject() ? p.o : nullptr;
    }
    return false;
}

void InsertChild(Vm& vm, Object* parent, Object* child, Object* before)
{
    Object* kids = ChildrenOf(vm, parent);
    // Refuses to put a node into itself or into its own subtree, and leaves both nodes as they
    // were.
    if (!kids || IsAncestor(vm, child, parent)) return;
    // Must come before the position is worked out: if the child already sits under this parent,
    // taking it out shifts the others. Moving C before A in A, B, C first leaves A, B, then finds
    // A at 0 and ends as C, A, B.
    Detach(vm, child);
    auto& e = kids->elems;
    // The end of the list is the default, used for appending and also when before is not among
    // this parent's children.
    size_t at = e.size();
    for (size_t i = 0; before && i < e.size(); ++i)
        if (e[i].IsObject() && e[i].o == before) at = i;
    vm.Spend(before ? static_cast<long>(e.size()) : 0);
    // The list is grown first and then shifted from the back, so that nothing is overwritten
    // before it is moved. For A, B with at = 0, B goes to 2, A to 1, and the child into 0. The
    // reference e stays valid, as it names the vector and not its elements.
    vm.SetLength(kids, e.size() + 1);
    for (size_t i = e.size() - 1; i > at; --i) e[i] = e[i - 1];
    e[at] = Value::Obj(child);
    vm.Spend(static_cast<long>(e.size() - at));
    RelinkAt(vm, parent, at);
}

Value NodeConstruct(Vm& vm, const Value& self, std::vector<Value>& args)
{
    // Type 1 takes the second argument as its name and type 3 takes it as its value. For other
    // types it is dropped, and both properties are null.
    if (self.IsObject()) InitNode(vm, self.o, static_cast<int>(vm.ToInteger(Arg(args, 0))), Arg(args, 1));
    return self;
}

Value AppendChild(Vm& vm, const Value& self, std::vector<Value>& args)
{
    // The test goes through Arg because the argument may be missing; args[0] is indexed only once
    // the test has shown that a node is there.
    if (IsNode(vm, self) && IsNode(vm, Arg(args, 0))) InsertChild(vm, self.o, args[0].o, nullptr);
    return Value();
}

Value InsertBefore(Vm& vm, const Value& self, std::vector<Value>& args)
{
    // Both arguments must be nodes, or nothing is moved. A reference node that belongs to another
    // parent makes InsertChild append at the end.
    if (IsNode(vm, self) && IsNode(vm, Arg(args, 0)) && IsNode(vm, Arg(args, 1)))
        InsertChild(vm, self.o, args[0].o, args[1].o);
    return Value();
}

Value RemoveNode(Vm& vm, const Value& self, std::vector<Value>&)
{
    if (IsNode(vm, self)) Detach(vm, self.o);
    return Value();
}

Value HasChildNodes(Vm& vm, const Value& self, std::vector<Value>&)
{
    Object* kids = self.IsObject() ? ChildrenOf(vm, self.o) : nullptr;
    return Value::Bool(kids && !kids->elems.empty());
}

Object* Clone(Vm& vm, Object* node, bool deep, int depth)
{
    // Bounds the recursion, as a script can nest nodes by hand far deeper than the parser would.
    // The node the call starts from has depth 0, so its descendants may reach depth 256.
    if (depth > kMaxXmlDepth) throw Abort{"nodes nested too deep"};
    int type = static_cast<int>(vm.ToInteger(vm.Peek(node, "nodeType")));
    Object* copy = NewNode(vm, type, vm.Peek(node, type == TextNode ? "nodeValue" : "nodeName"));
    // Keeps the class of the original: the copy of an XML document still has the document methods,
    // which the prototype NewNode gives would lack.
    copy->proto = node->proto;
    Value from = vm.Peek(node, "attributes"), to = vm.Peek(copy, "attributes");
    if (from.IsObject() && to.IsObject())
        for (const std::string& name : vm.EnumerableNames(from.o)) vm.Set(to.o, name, vm.Get(from.o, name));
    Object* kids = ChildrenOf(vm, node);
    // With deep false the copy has its attributes but no children. Each child copy is new and has
    // no parent, so InsertChild detaches nothing. The list is iterated as a copy, so a change to
    // it during the loop cannot upset the iteration.
    if (deep && kids)
        for (const Value& k : std::vector<Value>(kids->elems))
            if (IsNode(vm, k)) InsertChild(vm, copy, Clone(vm, k.o, true, depth + 1), nullptr);
    return copy;
}

Value CloneNode(Vm& vm, const Value& self, std::vector<Value>& args)
{
    return IsNode(vm, self) ? Value::Obj(Clone(vm, self.o, vm.ToBoolean(Arg(args, 0)), 0)) : Value();
}

// ------------------------------------------------------------------ XML text

std::string XmlEscape(const std::string& s)
{
    // Working byte by byte, it escapes each '&' of the input once and does not touch those it
    // adds: "a&lt;" becomes "a&amp;lt;". XmlParser::Decode turns all five entities back.
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&apos;"; break;
        default: out += c;
        }
    }
    return out;
}

void Write(Vm& vm, Object* node, std::string* out, int depth)
{
    if (depth > kMaxXmlDepth) throw Abort{"nodes nested too deep"};
    // One step for each node, so writing a large tree counts against the script as well.
    vm.Spend(1);
    int type = static_cast<int>(vm.ToInteger(vm.Peek(node, "nodeType")));
    if (type == TextNode) {
        *out += XmlEscape(vm.ToString(vm.Peek(node, "nodeValue")));
        return;
    }
    Value name = vm.Peek(node, "nodeName");
    Object* kids = ChildrenOf(vm, node);
    // A null name stands for a document, which adds no text of its own and only passes on to its
    // children.
    bool element = !name.IsNullish();
    if (element) {
        *out += "<" + vm.ToString(name);
        Value attrs = vm.Peek(node, "attributes");
        if (attrs.IsObject()) {
            std::vector<std::string> names = vm.EnumerableNames(attrs.o);
            // Goes through the names backwards, so the attributes appear in the reverse of the
            // order that EnumerableNames gives.
            for (auto it = names.rbegin(); it != names.rend(); ++it)
                *out += " " + *it + "=\"" + XmlEscape(vm.ToString(vm.Get(attrs.o, *it))) + "\"";
        }
        // An element with no children is written in the short form with a space, as in "<a />",
        // and needs no end tag.
        if (!kids || kids->elems.empty()) {
            *out += " />";
            return;
        }
        *out += ">";
    }
    if (kids)
        for (const Value& k : std::vector<Value>(kids->elems))
            if (IsNode(vm, k)) Write(vm, k.o, out, depth + 1);
    if (element) *out += "</" + vm.ToString(name) + ">";
    // Text nodes and empty elements return earlier, so their length is first counted here when the
    // node around them is finished.
    if (out->size() > kMaxStringBytes) throw Abort{"a string grew too long"};
}

Value NodeToString(Vm& vm, const Value& self, std::vector<Value>&)
{
    if (!IsNode(vm, self)) return Value::Str("");
    std::string out;
    // The two declarations come out in this fixed order, whatever their order in the source was.
    // They are kept with their brackets, so they are written as they stand and not escaped.
    for (const char* decl : {"xmlDecl", "docTypeDecl"}) {
        Value d = vm.Get(self.o, decl);
        if (!d.IsNullish()) out += vm.ToString(d);
    }
    Write(vm, self.o, &out, 0);
    return vm.MakeString(out);
}

// Status codes of parseXML.
enum XmlStatus {
    // Scripts read these numbers from the "status" property, so the values are part of the
    // interface. Parse returns 0 or the code of the first error, at which it stops.
    XmlOk = 0, XmlCdataOpen = -2, XmlDeclOpen = -3, XmlDoctypeOpen = -4, XmlCommentOpen = -5, XmlMalformed = -6,
    XmlAttributeOpen = -8, XmlEndMissing = -9, XmlStartMissing = -10
};

// Reads the source once from front to back with i_ as the only position. Parse handles the
// structure, Attributes and Name read inside a tag, and Flush and Append build the tree. An
// instance serves a single Parse call, as i_ is not set back.
class XmlParser {
public:
    XmlParser(Vm& vm, const std::string& src, bool ignoreWhite)
        : vm_(vm), s_(src), ignoreWhite_(ignoreWhite), proto_(NodeProto(vm))
    {
    }

    // Parses into doc (its children replaced); the status, with what came before an error kept.
    // Nodes are linked to their parent and siblings as they are added.
    int Parse(Object* doc)
    {
        // The innermost open element is at the back and doc is at the bottom. doc is never popped,
        // since an end tag needs at least two entries, so open.back() is valid throughout.
        std::vector<Object*> open{doc};
        std::string text;
        while (i_ < s_.size()) {
            if (s_[i_] != '<') {
                // Text up to the next tag, a step a byte.
                const size_t end = std::min(s_.find('<', i_), s_.size());
                vm_.Spend(static_cast<long>(end - i_));
                text.append(s_, i_, end - i_);
                i_ = end;
                continue;
            }
            vm_.Spend(1);
            // Done before the kind of tag is known, so any tag splits the text around it:
            // "a<!--x-->b" gives two text nodes, "a" and "b".
            Flush(open.back(), &text);
            const size_t tag = i_;
            // The order of the tests matters: comments and CDATA also begin with "<!", so the
            // doctype branch has to come after them.
            if (At("<!--")) {
                if (!Skip("-->")) return XmlCommentOpen;
            } else if (At("<![CDATA[")) {
                // 9 is the length of "<![CDATA[". The content becomes a text node of its own
                // without decoding, so "&lt;" stays four characters, and it is kept under
                // ignoreWhite even when blank.
                size_t start = i_ + 9, end = s_.find("]]>", start);
                if (end == std::string::npos) return XmlCdataOpen;
                Append(open.back(), NewNode(vm_, TextNode, vm_.MakeString(s_.substr(start, end - start)), proto_));
                i_ = end + 3;
            } else if (At("<?")) {
                size_t start = i_;
                if (!Skip("?>")) return XmlDeclOpen;
                Declare(doc, "xmlDecl", s_.substr(start, i_ - start));
            } else if (At("<!")) {
                size_t start = i_;
                if (!Skip(">")) return XmlDoctypeOpen;
                Declare(doc, "docTypeDecl", s_.substr(start, i_ - start));
            } else if (At("</")) {
                i_ += 2;
                std::string name = Name();
                SkipSpace();
                if (i_ >= s_.size() || s_[i_] != '>') return XmlMalformed;
                ++i_;
                // The end tag has to match the innermost open element exactly, in upper and lower
                // case too. With only doc on the stack there is no element to close.
                if (open.size() < 2 || vm_.ToString(vm_.Peek(open.back(), "nodeName")) != name) return XmlStartMissing;
                open.pop_back();
            } else {
                ++i_;
                std::string name = Name();
                if (name.empty()) return XmlMalformed;
                Object* e = NewNode(vm_, ElementNode, vm_.MakeString(std::move(name)), proto_);
                // Attributes are read before the element is added, so one with a broken attribute
                // never enters the tree.
                int status = Attributes(e);
                if (status != XmlOk) return status;
                Append(open.back(), e);
                if (At("/>")) {
                    i_ += 2;
                } else if (i_ < s_.size() && s_[i_] == '>') {
                    ++i_;
                    // doc takes one place in the stack, so 256 elements can be open at once and
                    // the 257th ends the parse. That one has already been added and stays in the
                    // tree. An element closed by "/>" does not get here and is not counted.
                    if (open.size() > kMaxXmlDepth) return XmlMalformed;
                    open.push_back(e);
                } else {
                    return XmlMalformed;
                }
            }
            // What a tag holds is read a byte at a time: names, attributes, skipped text.
            vm_.Spend(static_cast<long>((i_ - tag) / kUnitsPerStep));
        }
        // Text after the last tag goes to the innermost element still open, or to doc. The tree is
        // kept in either case, and unclosed elements show only in the status.
        Flush(open.back(), &text);
        return open.size() > 1 ? XmlEndMissing : XmlOk;
    }

private:
    // Near the end of the source compare sees a shorter piece, which does not match. i_ may equal
    // the length but must not pass it, or compare throws.
    bool At(const char* prefix) const { return s_.compare(i_, std::strlen(prefix), prefix) == 0; }

    bool Skip(const char* end)
    {
        // On failure i_ stays where it was. On success it points just past the closing mark, so
        // the caller can cut out the whole declaration from its saved start.
        size_t at = s_.find(end, i_);
        if (at == std::string::npos) return false;
        i_ = at + std::strlen(end);
        return true;
    }

    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

    void SkipSpace()
    {
        while (i_ < s_.size() && IsSpace(s_[i_])) ++i_;
    }

    // A name ends at a space, one of />="'< or a NUL.
    std::string Name()
    {
        static const auto ends = [] {
            std::array<bool, 256> table{};
            // The length 11 is given because the list ends in a NUL, which a view made from the
            // plain literal would leave out. The table is built once and shared by all parsers.
            for (unsigned char c : std::string_view(" \t\r\n/>=\"'<\0", 11)) table[c] = true;
            return table;
        }();
        const size_t start = i_, size = s_.size();
        const char* s = s_.data();
        size_t i = start;
        while (i < size && !ends[static_cast<unsigned char>(s[i])]) ++i;
        i_ = i;
        // The result is empty when the first character already ends a name; for elements and
        // attributes the callers treat that as malformed.
        return s_.substr(start, i - start);
    }

    void Declare(Object* doc, const char* which, const std::string& text)
    {
        // A further declaration of the same kind is added to the earlier text and does not replace
        // it. ParseXml clears both properties first, so nothing is carried over from the previous
        // source.
        Value old = vm_.Get(doc, which);
        vm_.Set(doc, which, vm_.MakeString(old.IsNullish() ? text : vm_.ToString(old) + text));
    }

    int Attributes(Object* e)
    {
        // The object can be used without a test because e has just come from NewNode, which puts a
        // new one there.
        Object* attrs = vm_.Peek(e, "attributes").o;
        for (;;) {
            SkipSpace();
            if (i_ >= s_.size()) return XmlMalformed;
            // Stops in front of the closing mark without consuming it, as Parse has to see whether
            // it is ">" or "/>".
            if (s_[i_] == '>' || At("/>")) return XmlOk;
            std::string name = Name();
            SkipSpace();
            // An attribute must have a value: "<a b>" ends here as malformed. So does a "/" that
            // no ">" follows, since the name is then empty.
            if (name.empty() || i_ >= s_.size() || s_[i_] != '=') return XmlMalformed;
            ++i_;
            SkipSpace();
            if (i_ >= s_.size() || (s_[i_] != '"' && s_[i_] != '\'')) return XmlMalformed;
            char quote = s_[i_++];
            // Only the quote character that opened the value closes it, so "it's" can stand in
            // double quotes. The search runs on the raw text, so an encoded quote does not end the
            // value; decoding follows afterwards.
            size_t end = s_.find(quote, i_);
            if (end == std::string::npos) return XmlAttributeOpen;
            vm_.Spend(kStepsPerAttribute);
            vm_.Set(attrs, name, vm_.MakeString(Decode(std::string_view(s_).substr(i_, end - i_))));
            i_ = end + 1;
        }
    }

    // Text before a tag becomes a text node (white space alone is dropped under ignoreWhite).
    void Flush(Object* parent, std::string* text)
    {
        if (text->empty()) return;
        // Judged before decoding, so a space written as "&#32;" counts as content and is kept.
        // Text with other characters in it keeps its surrounding white space.
        bool white = text->find_first_not_of(" \t\r\n") == std::string::npos;
        if (!(ignoreWhite_ && white)) Append(parent, NewNode(vm_, TextNode, vm_.MakeString(Decode(*text)), proto_));
        text->clear();
    }

    // Adds a child after the parent's last one, and sets the links that change: the child's,
    // its previous sibling's next, the parent's first and last child.
    void Append(Object* parent, Object* child)
    {
        // The child is always new here, so the ancestor test and the Detach of InsertChild are not
        // needed. The parent is either doc, which ParseXml has checked, or an element made by
        // NewNode, so it has a child list.
        Object* kids = ChildrenOf(vm_, parent);
        const bool first = kids->elems.empty();
        // Held as a value and not as a reference, because adding an element may move the list in
        // memory.
        const Value previous = first ? Value::NullValue() : kids->elems.back();
        vm_.AddElement(kids, Value::Obj(child));
        Hidden(vm_, child, "parentNode", Value::Obj(parent));
        Hidden(vm_, child, "previousSibling", previous);
        if (previous.IsObject()) Hidden(vm_, previous.o, "nextSibling", Value::Obj(child));
        if (first) Hidden(vm_, parent, "firstChild", Value::Obj(child));
        Hidden(vm_, parent, "lastChild", Value::Obj(child));
    }

    // The five entities and character references; others stay as written. The runs between
    // references are copied whole; each '&' costs a step.
    std::string Decode(std::string_view t) const
    {
        std::string out;
        // Enough for the whole result, since a decoded reference is shorter than its source:
        // "&#x80;" has six bytes and gives at most two.
        out.reserve(t.size());
        size_t run = 0;
        // The loop has no step of its own: k moves on by one after a plain '&' and by the length
        // of a reference otherwise. Decoded text is not scanned again, so "&amp;lt;" gives "&lt;".
        for (size_t k = t.find('&'); k != std::string_view::npos; k = t.find('&', k)) {
            vm_.Spend(1);
            std::string decoded;
            size_t length = 0;  // of the reference at k; 0: none stands there
            const auto named = [&](std::string_view entity, char c) {
                if (t.compare(k, entity.size(), entity) != 0) return false;
                decoded = c;
                length = entity.size();
                return true;
            };
            // The character after the '&' picks the candidates, so a plain '&' costs no
            // comparisons. At the end of the text a NUL stands in for it and matches none.
            switch (k + 1 < t.size() ? t[k + 1] : '\0') {
            case 'l': named("&lt;", '<'); break;
            case 'g': named("&gt;", '>'); break;
            case 'a': named("&amp;", '&') || named("&apos;", '\''); break;
            case 'q': named("&quot;", '"'); break;
            case '#':
                if (k + 2 < t.size()) {
                    // A character reference ends at a ';' at most 10 bytes on.
                    const void* at = std::memchr(t.data() + k, ';', std::min<size_t>(t.size() - k, 11));
                    if (!at) break;
                    vm_.Spend(kStepsPerReference);
                    const size_t semi = static_cast<size_t>(static_cast<const char*>(at) - t.data());
                    bool hex = t[k + 2] == 'x' || t[k + 2] == 'X';
                    char* end = nullptr;
                    // Copied into a string because strtoul needs a terminator, which a view does
                    // not have. For "&#65;" at 0 the ';' is at 4 and the digits are "65"; for
                    // "&#x41;" it is at 5 and they are "41".
                    std::string digits(t.substr(k + (hex ? 3 : 2), semi - k - (hex ? 3 : 2)));
                    unsigned long code = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
                    // *end is the terminator only if the number used up all the digits, so
                    // "&#12z;" is left as written. Zero and values above 0x10FFFF are refused as
                    // well.
                    if (!digits.empty() && end && *end == '\0' && code > 0 && code < 0x110000) {
                        decoded = Character(static_cast<uint32_t>(code));
                        length = semi + 1 - k;
                    }
                }
                break;
            default:
                break;
            }
            // The '&' stays in the current run and is copied with it later, and the search
            // continues at the next character.
            if (!length) {
                ++k;
                continue;
            }
            out.append(t.data() + run, k - run);
            out += decoded;
            k += length;
            run = k;
        }
        out.append(t.data() + run, t.size() - run);
        return out;
    }

    std::string Character(uint32_t code) const
    {
        std::u16string u;
        // Codes past 0xFFFF need a surrogate pair: 0x1F600 less 0x10000 is 0xF600, whose upper
        // bits 0x3D give 0xD83D and whose lower ten bits 0x200 give 0xDE00.
        if (code >= 0x10000) {
            code -= 0x10000;
            u += static_cast<char16_t>(0xD800 + (code >> 10));
            u += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
        } else {
            u += static_cast<char16_t>(code);
        }
        // Has to give the encoding that the movie's strings use: UTF-8 from version 6 on and GBK
        // before. Otherwise the decoded character would not fit the text around it.
        return vm_.version() >= 6 ? Utf16To8(u) : text::Utf16ToGbk(u);
    }

    Vm& vm_;
    // A reference, not a copy, so the source string has to outlive the parser.
    const std::string& s_;
    bool ignoreWhite_;
    Object* proto_;  // of the nodes made
    // The next byte to read; it never exceeds the length of s_.
    size_t i_ = 0;
};

Value ParseXml(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!IsNode(vm, self)) return Value();
    Object* doc = self.o;
    // Has to live as long as src, which may refer to it or to args[0] for the whole parse.
    const Value none;
    std::string converted;
    const std::string& src = TextOf(vm, args.empty() ? none : args[0], &converted);
    ChildrenOf(vm, doc)->elems.clear();
    // Cleared because Declare adds to whatever it finds; a second parse would otherwise keep the
    // declarations of the first.
    vm.Set(doc, "xmlDecl", Value());
    vm.Set(doc, "docTypeDecl", Value());
    XmlParser parser(vm, src, vm.ToBoolean(vm.Get(doc, "ignoreWhite")));
    // Append sets firstChild only when it adds the first child, so without this an empty source
    // would leave the old links in place.
    Hidden(vm, doc, "firstChild", Value::NullValue());
    Hidden(vm, doc, "lastChild", Value::NullValue());
    int status = parser.Parse(doc);
    // Set after a failed parse too. The tree then holds what was read before the error, so a
    // script has to look here to know whether it is complete.
    vm.Set(doc, "status", Value::Num(status));
    return Value();
}

Value XmlConstruct(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject()) return self;
    InitNode(vm, self.o, ElementNode, Value::NullValue());
    // Without a source the document stays empty and nothing is parsed; "status" then comes from
    // the default on the prototype.
    if (!Arg(args, 0).IsNullish()) {
        std::vector<Value> src{args[0]};
        // Called directly and not looked up on the object, so a parseXML that a script has defined
        // does not run during construction. XmlOnData does look it up.
        ParseXml(vm, self, src);
    }
    return self;
}

Value CreateElement(Vm& vm, const Value&, std::vector<Value>& args)
{
    // The new node has no parent and is not tied to the document it was made through; appendChild
    // or insertBefore puts it in a tree.
    return Value::Obj(NewNode(vm, ElementNode, Value::Str(vm.ToString(Arg(args, 0)))));
}

Value CreateTextNode(Vm& vm, const Value&, std::vector<Value>& args)
{
    return Value::Obj(NewNode(vm, TextNode, Value::Str(vm.ToString(Arg(args, 0)))));
}

Value XmlLoad(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject() || args.empty()) return Value::Bool(false);
    vm.Set(self.o, "loaded", Value::Bool(false));
    LoadTextFor(vm, self.o, vm.ToString(args[0]), 0, "");
    return Value::Bool(true);
}

std::string XmlText(Vm& vm, const Value& self)
{
    std::vector<Value> none;
    // Goes through the object's own toString, so a script that replaces it decides what is sent.
    // The callers have already made sure that self is an object.
    return vm.ToString(vm.Call(vm.Get(self.o, "toString"), self, none));
}

// send(url, window): the document posted; the answer goes to no window.
Value XmlSend(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject() || args.empty()) return Value::Bool(false);
    LoadTextFor(vm, nullptr, vm.ToString(args[0]), 2, XmlText(vm, self));
    return Value::Bool(true);
}

Value XmlSendAndLoad(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject() || args.size() < 2 || !args[1].IsObject()) return Value::Bool(false);
    // The target's onData gets the answer, so the flag is cleared there and not on the document
    // being sent.
    vm.Set(args[1].o, "loaded", Value::Bool(false));
    LoadTextFor(vm, args[1].o, vm.ToString(args[0]), 2, XmlText(vm, self));
    return Value::Bool(true);
}

Value XmlOnData(Vm& vm, const Value& self, std::vector<Value>& args)
{
    if (!self.IsObject()) return Value();
    bool ok = !args.empty() && !args[0].IsUndefined();
    // Without text the parse is skipped, and the old tree and status remain. ok says only that
    // text came: malformed XML still gives onLoad(true), with the error in "status".
    if (ok) {
        std::vector<Value> text(args.begin(), args.begin() + 1);
        vm.Call(vm.Get(self.o, "parseXML"), self, text);
    }
    vm.Set(self.o, "loaded", Value::Bool(ok));
    vm.CallMethod(self.o, "onLoad", {Value::Bool(ok)});
    return Value();
}

Object* MakeClass(Vm& vm, const char* name, NativeFn ctor, Object* proto)
{
    Object* c = vm.NewFunction(ctor, name);
    // Constructor and prototype refer to each other, and the class goes into the global object
    // under its name; DontEnum hides all three entries from listings.
    c->Put(vm.Key("prototype"), "prototype", Value::Obj(proto), DontEnum);
    proto->Put(vm.Key("constructor"), "constructor", Value::Obj(c), DontEnum);
    vm.global->Put(vm.Key(name), name, Value::Obj(c), DontEnum);
    return c;
}

}  // namespace

void LoadFromGetUrl(Vm& vm, Object* from, const std::string& url, const std::string& target, int method,
                    bool loadTarget, bool loadVariables)
{
    Object* clip = nullptr;
    std::string key = vm.Key(target);
    // A name such as "_level5" is read as a level only when the caller has not said that the
    // target is a clip. One to three digits may follow, so the number runs from 0 to 999.
    const bool level = !loadTarget && key.compare(0, 6, vm.Key("_level")) == 0 && key.size() > 6 &&
                       key.size() <= 9 && key.find_first_not_of("0123456789", 6) == std::string::npos;
    if (level)
        clip = vm.host().LevelClip(std::atoi(target.c_str() + 6));
    else
        clip = LoadTarget(vm, from, Value::Str(target));
    // A level that has no clip yet can take a movie, but variables need an existing clip to go
    // into and an empty address has nothing to load.
    const bool newLevel = !clip && level && !loadVariables && !url.empty();
    if (!clip && !newLevel) return;
    // An empty address unloads the movie. The clip is not null here, as a new level requires an
    // address.
    if (url.empty() && !loadVariables) {
        vm.host().UnloadMovie(clip);
        return;
    }
    // The variables sent are those of the clip that asked, not of the target. With method 0 they
    // are not gathered at all.
    std::string data = method ? EncodeVariables(vm, from) : std::string();
    Host::LoadKind kind = loadVariables ? Host::LoadVariables : Host::LoadMovie;
    const std::string address = method == 1 ? WithQuery(url, data) : url;
    // An empty level has no clip to hand to Load, so the host gets its number instead.
    if (newLevel)
        vm.host().LoadLevel(std::atoi(target.c_str() + 6), address, method == 2, method == 2 ? data : "");
    else if (method == 2)
        vm.host().Load(kind, clip, url, true, data);
    else
        vm.host().Load(kind, clip, address, false, "");
}

bool DecodeVariables(Vm& vm, Object* into, const std::string& text)
{
    const bool gbk = UsesCodepage(vm);
    auto decode = [gbk](std::string_view s) { return gbk ? UnescapeCodepage(std::string(s), true) : FormUnescape(s); };
    const std::string_view all(text);
    // Each turn takes one pair: "a=1&&b&c=x=y" sets a to "1", skips the empty pair, sets b to an
    // empty string and c to "x=y", since only the first "=" splits. The last pair leaves i one
    // past the end, which stops the loop.
    for (size_t i = 0; i < all.size();) {
        size_t amp = all.find('&', i);
        if (amp == std::string_view::npos) amp = all.size();
        const std::string_view pair = all.substr(i, amp - i);
        i = amp + 1;
        const size_t eq = pair.find('=');
        const std::string_view rawName = pair.substr(0, eq);
        if (rawName.empty()) continue;
        const std::string_view rawValue = eq == std::string_view::npos ? std::string_view() : pair.substr(eq + 1);
        // A new variable keeps its name twice (as set and as its key); one the heap has no
        // room for ends the decoding before it is made (decoding from the code page only
        // lengthens the text).
        if (!vm.heap().Fits(1, 2 * UnescapedSize(rawName) + UnescapedSize(rawValue))) return false;
        // Decoding reads the text a character at a time.
        vm.Spend(1 + static_cast<long>(pair.size() / kUnitsPerStep));
        std::string name = decode(rawName);
        // Tested again after decoding, as a name that was not empty in the raw text must not be
        // set if it decodes to nothing.
        if (name.empty()) continue;
        Value value = vm.MakeString(decode(rawValue));
        // The check above used sizes from before the code page conversion; this one uses the real
        // sizes. Variables set in earlier turns stay when it fails.
        if (!vm.heap().Fits(1, 2 * name.size() + value.s.size())) return false;
        vm.Set(into, name, std::move(value));
    }
    return true;
}

std::string LoadedText(Vm& vm, const std::vector<uint8_t>& bytes)
{
    const std::string_view s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    // Before version 6 strings hold bytes in the code page, so the text is passed on unchanged and
    // a byte order mark is not looked for.
    if (vm.version() < 6) return std::string(s);
    if (s.substr(0, 3) == "\xEF\xBB\xBF") return std::string(s.substr(3));
    bool le = s.substr(0, 2) == "\xFF\xFE", be = s.substr(0, 2) == "\xFE\xFF";
    // Without a mark the text is taken as UTF-8 unless the movie uses the code page, in which case
    // it is converted from GBK.
    if (!le && !be) return UsesCodepage(vm) ? text::GbkToUtf8(s.data(), s.size()) : std::string(s);
    std::u16string u;
    u.reserve(s.size() / 2);
    // Starts past the two-byte mark and takes pairs, so an odd byte at the end is dropped. Little
    // endian 41 00 and big endian 00 41 both give 0x0041.
    for (size_t k = 2; k + 1 < s.size(); k += 2) {
        auto lo = static_cast<uint8_t>(s[le ? k : k + 1]), hi = static_cast<uint8_t>(s[le ? k + 1 : k]);
        u += static_cast<char16_t>(lo | (hi << 8));
    }
    return Utf16To8(u);
}

void FillClipNet(Vm& vm, Object* clipProto)
{
    // These go on the prototype that the caller passes in. Each of them checks through SelfClip
    // that it was really called on a clip.
    vm.Method(clipProto, "loadMovie", ClipLoadMovie);
    vm.Method(clipProto, "loadVariables", ClipLoadVariables);
    vm.Method(clipProto, "unloadMovie", ClipUnloadMovie);
}

void InstallNetBuiltins(Vm& vm)
{
    Object* lv = vm.NewObject();
    MakeClass(vm, "LoadVars", LoadVarsConstruct, lv);
    vm.Defer(lv, [](Vm& vm, Object* o) {
        const std::pair<const char*, NativeFn> lvMethods[] = {
            {"load", LoadVarsLoad}, {"send", LoadVarsSend}, {"sendAndLoad", LoadVarsSendAndLoad},
            {"decode", LoadVarsDecode}, {"toString", LoadVarsToString}, {"onData", LoadVarsOnData},
            {"getBytesLoaded", TextBytes<false>}, {"getBytesTotal", TextBytes<true>}};
        for (auto& [name, fn] : lvMethods) vm.Method(o, name, fn);
        Hidden(vm, o, "contentType", Value::Str("application/x-www-form-urlencoded"));
    });

    Object* node = vm.NewObject();
    MakeClass(vm, "XMLNode", NodeConstruct, node);
    vm.Defer(node, [](Vm& vm, Object* o) {
        const std::pair<const char*, NativeFn> nodeMethods[] = {
            {"appendChild", AppendChild}, {"insertBefore", InsertBefore}, {"removeNode", RemoveNode},
            {"hasChildNodes", HasChildNodes}, {"cloneNode", CloneNode}, {"toString", NodeToString}};
        for (auto& [name, fn] : nodeMethods) vm.Method(o, name, fn);
    });

    // Made from the node prototype, so documents inherit appendChild, cloneNode, toString and the
    // rest. That is why the node prototype has to exist first.
    Object* doc = vm.NewObject(node);
    MakeClass(vm, "XML", XmlConstruct, doc);
    vm.Defer(doc, [](Vm& vm, Object* o) {
        const std::pair<const char*, NativeFn> docMethods[] = {
            {"parseXML", ParseXml}, {"createElement", CreateElement}, {"createTextNode", CreateTextNode},
            {"load", XmlLoad}, {"send", XmlSend}, {"sendAndLoad", XmlSendAndLoad}, {"onData", XmlOnData},
            {"getBytesLoaded", TextBytes<false>}, {"getBytesTotal", TextBytes<true>}};
        for (auto& [name, fn] : docMethods) vm.Method(o, name, fn);
        // Defaults shared through the prototype: a document that sets its own ignoreWhite
        // overrides this one, and ParseXml reads whichever applies.
        Hidden(vm, o, "ignoreWhite", Value::Bool(false));
        Hidden(vm, o, "status", Value::Num(0));
        Hidden(vm, o, "contentType", Value::Str("application/x-www-form-urlencoded"));
    });
    InstallLoaderBuiltins(vm);
}

}  // namespace flash::avm
