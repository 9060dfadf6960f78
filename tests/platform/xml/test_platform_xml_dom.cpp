// The DOM operations the archive, the page loader, the converter and the publisher use:
// selection of child elements by plain tag name (never XPath), whole text content,
// replacing content, attributes as variants, creating and moving nodes, node lifetimes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/text/codepage.h"
#include "platform/xml/xmldom.h"

namespace test_platform_xml_dom {

// The parser's reason is streamed into the failure message. EXPECT is used because ASSERT cannot
// stand in a function that returns a value, so after a failed load the caller still gets the
// document and goes on with it.
IXMLDOMDocumentPtr Load(const char16_t* xml)
{
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    EXPECT_EQ(doc->loadXML(_bstr_t(xml)), VARIANT_TRUE) << static_cast<const char*>(doc->GetparseError()->Getreason());
    return doc;
}

// The narrow form of a _bstr_t is GBK here, so expectations with Chinese text are converted with
// Utf16ToGbk or Utf8ToGbk before they are compared. The temporary _bstr_t lives until the
// std::string has copied its characters.
std::string Xml(IXMLDOMNode* n) { return static_cast<const char*>(n->Getxml()); }
std::string Text(IXMLDOMNode* n) { return static_cast<const char*>(n->Gettext()); }
std::string Name(IXMLDOMNode* n) { return static_cast<const char*>(n->GetnodeName()); }
// The text goes to UTF-8 by way of GBK, so names and values passed here should stay within the
// characters GBK can hold.
std::string ToUtf8ForTest(const char16_t* s)
{
    std::string gbk = text::Utf16ToGbk(std::u16string(s));
    return text::GbkToUtf8(gbk);
}

TEST(Dom, DocumentsComeFromTheRegisteredClass)
{
    IXMLDOMDocument* raw = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                               reinterpret_cast<void**>(&raw)),
              S_OK);
    // The false takes over the reference CoCreateInstance already counted. With true the count
    // would be one too high and the document would never be freed.
    IXMLDOMDocumentPtr doc(raw, false);
    doc->Putasync(VARIANT_FALSE);
    EXPECT_EQ(doc->GetdocumentElement(), nullptr);
    EXPECT_EQ(doc->GetnodeType(), NODE_DOCUMENT);
    // Changing the pointer type asks the object for the other interface. A document has no element
    // interface, and the result is an empty pointer, not an exception. Other tests lean on this to
    // tell node kinds apart.
    IXMLDOMElementPtr notElement = doc;
    EXPECT_FALSE(notElement);
}

TEST(Dom, SelectionTakesChildElementsByPlainName)
{
    IXMLDOMDocumentPtr doc = Load(u"<ZaventaProject><ProjectInfo/><ZaventaScene name='a'><ZaventaObj n='1'>"
                                  u"<ZaventaObj n='nested'/></ZaventaObj><!--c--><ZaventaObj n='2'/></ZaventaScene>"
                                  u"<ZaventaScene name='b'/></ZaventaProject>");
    IXMLDOMNodePtr root = doc->selectSingleNode("ZaventaProject");
    ASSERT_TRUE(root);
    EXPECT_EQ(Name(root), "ZaventaProject");
    EXPECT_EQ(doc->selectSingleNode("ProjectInfo"), nullptr);  // not a child of the document

    // Only the two scenes match. Indexes 0 and 1 are valid, and 2 and -1 below give null without
    // throwing.
    IXMLDOMNodeListPtr scenes = root->selectNodes("ZaventaScene");
    ASSERT_EQ(scenes->Getlength(), 2);
    IXMLDOMElementPtr first = scenes->Getitem(0);
    EXPECT_STREQ(static_cast<const char*>(_bstr_t(first->getAttribute("name"))), "a");
    EXPECT_EQ(scenes->Getitem(2), nullptr);
    EXPECT_EQ(scenes->Getitem(-1), nullptr);

    // Children only, in document order; the nested object is not among them.
    IXMLDOMNodeListPtr objs = first->selectNodes("ZaventaObj");
    ASSERT_EQ(objs->Getlength(), 2);
    // A fresh list stands before its first item, and each nextNode moves it on by one. Past the
    // end it gives null until reset puts it back at the start.
    EXPECT_STREQ(static_cast<const char*>(_bstr_t(IXMLDOMElementPtr(objs->nextNode())->getAttribute("n"))), "1");
    EXPECT_STREQ(static_cast<const char*>(_bstr_t(IXMLDOMElementPtr(objs->nextNode())->getAttribute("n"))), "2");
    EXPECT_EQ(objs->nextNode(), nullptr);
    objs->reset();
    EXPECT_TRUE(objs->nextNode());

    EXPECT_EQ(root->selectSingleNode("Missing"), nullptr);
    EXPECT_EQ(root->selectNodes("Missing")->Getlength(), 0);
    // The star takes elements of any name: ProjectInfo and the two scenes, three in all. The
    // objects inside the scenes are not counted.
    EXPECT_EQ(root->selectNodes("*")->Getlength(), 3);

    // The same node is always the same object.
    EXPECT_EQ(IXMLDOMNodePtr(root->selectSingleNode("ZaventaScene")), IXMLDOMNodePtr(first));
}

// Several of these strings would find something if they were read as XPath, such as "a/b" or
// "//b". They must be refused with an error, because a null result would look the same as a name
// that is merely absent.
TEST(Dom, SelectionNeverEvaluatesExpressions)
{
    IXMLDOMDocumentPtr doc = Load(u"<r><a><b/></a><c x='1'/></r>");
    IXMLDOMElementPtr root = doc->GetdocumentElement();
    const char* expressions[] = {"a/b", "//b", "c[1]", "@x", "", "..", "r | c", "count(a)", "a b", "*/b"};
    for (const char* e : expressions) {
        SCOPED_TRACE(e);
        try {
            root->selectNodes(e);
            // Reached only when the call did not throw. The failure is not fatal, so the raw form
            // is still tried with the same string.
            ADD_FAILURE() << "selectNodes accepted it";
        } catch (const _com_error& err) {
            EXPECT_EQ(err.Error(), E_INVALIDARG);
        }
        IXMLDOMNode* out = nullptr;
        // The raw form reports through its return value where the wrapper throws. The out pointer
        // must stay null on refusal, or a caller might release something it was never given.
        EXPECT_EQ(root->raw_selectSingleNode(_bstr_t(e).GetBSTR(), &out), E_INVALIDARG);
        EXPECT_EQ(out, nullptr);
    }
}

// The child elements of that name ("*" any), found by walking the children.
std::vector<IXMLDOMNodePtr> AllByWalk(IXMLDOMNode* parent, const _bstr_t& name)
{
    // This is the yardstick for the lookups, so it uses only first child and next sibling and
    // calls no selection method.
    std::vector<IXMLDOMNodePtr> all;
    // The node type is tested before the name because "*" would otherwise take text and comment
    // nodes as well.
    for (IXMLDOMNodePtr c = parent->GetfirstChild(); c; c = c->GetnextSibling())
        if (c->GetnodeType() == NODE_ELEMENT && (name == "*" || c->GetnodeName() == name)) all.push_back(c);
    return all;
}

// Every way of selecting children by name agrees with the walk, for each name, asked in
// the order given (out of document order, repeated, missing).
void ExpectLookupsAgree(IXMLDOMElement* parent, const std::vector<const char16_t*>& names)
{
    for (const char16_t* n : names) {
        _bstr_t name(n);
        // raw_selectChildElement takes bytes and a length instead of a BSTR, so the same name is
        // needed in UTF-8.
        std::string utf8 = ToUtf8ForTest(n);
        SCOPED_TRACE(utf8);
        std::vector<IXMLDOMNodePtr> all = AllByWalk(parent, name);
        IXMLDOMNodePtr expected = all.empty() ? nullptr : all[0];
        EXPECT_EQ(parent->selectSingleNode(name), expected);
        IXMLDOMElement* raw = nullptr;
        // A name that is absent is not an error: the raw call returns S_FALSE and leaves the
        // pointer null. E_INVALIDARG is kept for strings that are not names.
        EXPECT_EQ(parent->raw_selectChildElement(utf8.data(), utf8.size(), &raw), expected ? S_OK : S_FALSE);
        // The returned element carries a reference, which the pointer built with false takes over
        // and releases. Comparing as node pointers checks that it is the same object, not just an
        // equal one.
        EXPECT_EQ(IXMLDOMNodePtr(IXMLDOMElementPtr(raw, false)), expected);
        IXMLDOMNodeListPtr list = parent->selectNodes(name);
        // A wrong length leaves this helper before the loop, so the items are compared only when
        // both lists have the same size. The calling test still goes on.
        ASSERT_EQ(list->Getlength(), static_cast<long>(all.size()));
        for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(list->Getitem(static_cast<long>(i)), all[i]);
    }
}

TEST(Dom, LookupsOnManyChildrenFollowEveryEdit)
{
    IXMLDOMDocumentPtr doc = Load(u"<r xmlns:p='urn:p'><a i='0'/><b i='1'/>text<!--c--><c i='2'/><a i='3'/>"
                                  u"<d i='4'/><p:e i='5'/><e i='6'/><名称 i='7'/><c i='8'/><f i='9'/><g i='10'/>"
                                  u"<h i='11'/></r><!--after-->");
    IXMLDOMElementPtr r = doc->GetdocumentElement();
    // The order jumps about: "h" stands last among the children but is asked for first. "名" is
    // only the beginning of "名称", "E" differs from "e" by case, and "p:x" shares just a prefix
    // with "p:e", so these three must find nothing.
    const std::vector<const char16_t*> names = {u"h", u"a", u"missing", u"c", u"名称", u"p:e", u"e",
                                                u"b", u"a", u"名", u"*",       u"g", u"p:x", u"E"};
    ExpectLookupsAgree(r, names);
    ExpectLookupsAgree(r, names);  // now with what the first round learnt

    IXMLDOMElementPtr newB = doc->createElement("b");
    // The reference child travels as an IUnknown inside a variant. The new "b" goes in front of
    // all the children, so the first match for "b" changes from the one with i='1' to this one.
    r->insertBefore(newB, _variant_t(static_cast<IUnknown*>(r->GetfirstChild().GetInterfacePtr())));
    ExpectLookupsAgree(r, names);
    EXPECT_EQ(IXMLDOMNodePtr(r->selectSingleNode("b")), IXMLDOMNodePtr(newB));

    // Taking out the "c" with i='2' makes the one with i='8' the first match. A lookup that still
    // remembered the old element would return a node that is no longer a child.
    IXMLDOMNodePtr removed = r->removeChild(r->selectSingleNode("c"));  // held, so not freed
    ExpectLookupsAgree(r, names);

    // A child moved under another element leaves this one.
    IXMLDOMElementPtr g = r->selectSingleNode("g");
    // The "a" with i='0' becomes a child of g, so r must now answer with the one with i='3', while
    // g must find the newcomer. Both parents are checked because one move changes both.
    g->appendChild(r->selectSingleNode("a"));
    ExpectLookupsAgree(r, names);
    ExpectLookupsAgree(g, names);

    // One edit changes two answers: "missing" is found for the first time and "名称" no longer is.
    r->replaceChild(doc->createElement("missing"), r->selectSingleNode(u"名称"));
    ExpectLookupsAgree(r, names);

    // Only a text node remains, so each name, "*" included, must now find nothing.
    r->Puttext("gone");
    ExpectLookupsAgree(r, names);
    // The child list is built again from nothing, with "x" at the start, in the middle and at the
    // end. The first "x" must win, and selectNodes must give all three in order.
    for (const char* n : {"x", "y", "x", "z", "w", "v", "u", "t", "s", "r", "x"})
        r->appendChild(doc->createElement(n));
    ExpectLookupsAgree(r, {u"x", u"s", u"t", u"missing", u"x"});

    // The names a selection refuses are refused the same way with UTF-8 bytes.
    IXMLDOMElement* raw = nullptr;
    EXPECT_EQ(r->raw_selectChildElement("a/b", 3, &raw), E_INVALIDARG);
    EXPECT_EQ(r->raw_selectChildElement("", 0, &raw), E_INVALIDARG);
    EXPECT_EQ(raw, nullptr);
}

TEST(Dom, TextIsTheWholeContentAsItStands)
{
    IXMLDOMDocumentPtr doc = Load(u"<r><a>x<b>y<![CDATA[<z>]]></b>w<!--not text--></a><s>  padded  </s><e/></r>");
    IXMLDOMElementPtr root = doc->GetdocumentElement();
    // The pieces come in document order: x, then y and the CDATA content <z> from inside b, then
    // w. The comment adds nothing, and CDATA gives its characters without the wrapper.
    EXPECT_EQ(Text(root->selectSingleNode("a")), "xy<z>w");
    EXPECT_EQ(Text(root->selectSingleNode("s")), "  padded  ");
    EXPECT_EQ(Text(root->selectSingleNode("e")), "");
    EXPECT_EQ(Text(doc), "xy<z>w  padded  ");

    // Blank values survive even though blanks between elements are dropped on load.
    IXMLDOMDocumentPtr blanks = Load(u"<r>\n  <a> </a>\n  <b>\n\t</b>\n</r>");
    EXPECT_EQ(Text(blanks->GetdocumentElement()->selectSingleNode("a")), " ");
    EXPECT_EQ(Text(blanks->GetdocumentElement()->selectSingleNode("b")), "\n\t");
    // The three runs of blanks around a and b are gone, so only the two elements count. The blanks
    // inside a and b were kept because they are the whole content of their element.
    EXPECT_EQ(blanks->GetdocumentElement()->GetchildNodes()->Getlength(), 2);
}

TEST(Dom, XmlAppendedAsUtf8IsTheXmlOfTheNode)
{
    IXMLDOMDocumentPtr doc = Load(u"<r><a 名=\"标&amp;签\" q='\"'>文字 &lt;&#x9555;&gt;<![CDATA[<z>]]><!--注--><b/>\r\n</a><c/></r>");
    IXMLDOMElementPtr a = doc->GetdocumentElement()->selectSingleNode("a");
    IXMLDOMNodePtr text = a->GetfirstChild();
    // An element, the whole document and a single text node are tried, so that the two ways of
    // writing XML are compared for different kinds of node.
    for (IXMLDOMNode* node : {static_cast<IXMLDOMNode*>(a), static_cast<IXMLDOMNode*>(doc),
                              static_cast<IXMLDOMNode*>(text)}) {
        const _bstr_t wide = node->Getxml();
        // The string starts with content of its own, which must still be there afterwards: the
        // call appends and does not overwrite.
        std::string appended = "ahead ";
        ASSERT_EQ(node->raw_appendXmlUtf8(&appended), S_OK);
        EXPECT_EQ(appended, "ahead " + text::Utf16ToUtf8(wide.GetBSTR(), wide.length()));
    }
    std::string ofA;
    a->raw_appendXmlUtf8(&ofA);
    // Inside an attribute value a character beyond ASCII is written as a numeric reference, so 标
    // becomes &#x6807;. The attribute name and the element text keep such characters as they are.
    EXPECT_NE(ofA.find(u8"名=\"&#x6807;&amp;&#x7B7E;\" q=\"&quot;\""), std::string::npos) << ofA;
    // The character came in as the reference &#x9555; and goes out as itself, since references are
    // resolved on load and element text does not write them back.
    EXPECT_NE(ofA.find(u8"文字 &lt;镕&gt;"), std::string::npos) << ofA;
    EXPECT_EQ(a->raw_appendXmlUtf8(nullptr), E_POINTER);
}

TEST(Dom, PutTextReplacesAllContent)
{
    IXMLDOMDocumentPtr doc = Load(u"<r><k>old<c><d/></c>tail</k></r>");
    IXMLDOMElementPtr k = doc->GetdocumentElement()->selectSingleNode("k");
    // This pointer is taken before the content is replaced, so that the cut child still has a
    // holder when its parent lets go of it.
    IXMLDOMNodePtr heldChild = k->selectSingleNode("c");
    k->Puttext("a<b>&c");
    EXPECT_EQ(Xml(k), "<k>a&lt;b&gt;&amp;c</k>");
    EXPECT_EQ(Text(k), "a<b>&c");
    // The child that was cut out stays usable by its holder, outside the tree.
    EXPECT_EQ(Name(heldChild), "c");
    EXPECT_EQ(heldChild->GetparentNode(), nullptr);
    EXPECT_TRUE(heldChild->selectSingleNode("d"));
    // Empty text leaves no text node at all, which is why the element is written as <k/> and
    // reports no children.
    k->Puttext("");
    EXPECT_EQ(Xml(k), "<k/>");
    EXPECT_EQ(k->hasChildNodes(), VARIANT_FALSE);
}

// Texts of every length around the size a text node keeps inside itself, written,
// rewritten, edited, copied, saved and freed (run under the sanitizers, a wrong free shows).
TEST(Dom, ShortAndLongTextsAlikeThroughEveryEdit)
{
    // The Latin strings step through 14 to 17 characters. The Chinese ones have 6, 5 and 2
    // characters, which is 18, 15 and 6 bytes in UTF-8 and 12, 10 and 4 in GBK, so a string can be
    // short in one encoding and long in another.
    const std::string texts[] = {"", "1", u8"七个字的中文", std::string(14, 'a'), std::string(15, 'b'), std::string(16, 'c'),
                                 std::string(17, 'd'), u8"一二三四五", u8"中文"};
    // The nine texts in both roles give 81 ordered pairs, so a value is seen to grow, to shrink,
    // to become empty and to be overwritten with itself.
    for (const std::string& first : texts)
        for (const std::string& second : texts) {
            SCOPED_TRACE(first + " / " + second);
            IXMLDOMDocumentPtr doc = Load(u"<r/>");
            IXMLDOMElementPtr r = doc->GetdocumentElement();
            IXMLDOMElementPtr k = r->appendChild(doc->createElement("k"));
            const std::string gbk1 = text::Utf8ToGbk(first), gbk2 = text::Utf8ToGbk(second);
            r->setAttribute("A", _variant_t(gbk1.c_str()));
            k->Puttext(gbk1.c_str());
            EXPECT_EQ(static_cast<const char*>(_bstr_t(r->getAttribute("A"))), gbk1);
            EXPECT_EQ(Text(k), gbk1);
            // The deep copy is made between the two writes. It must go on showing the first text
            // after the original is rewritten, so it cannot share storage that a rewrite changes.
            IXMLDOMNodePtr copy = r->cloneNode(VARIANT_TRUE);
            r->setAttribute("A", _variant_t(gbk2.c_str()));
            k->Puttext(gbk2.c_str());
            EXPECT_EQ(static_cast<const char*>(_bstr_t(r->getAttribute("A"))), gbk2);
            EXPECT_EQ(Text(k), gbk2);
            EXPECT_EQ(Text(copy), gbk1);
            // The text node itself edited.
            IXMLDOMNodePtr t = k->GetfirstChild();
            // The pointer is null when the second text is empty, since writing empty text leaves k
            // without a text node.
            if (t) {
                // From here k holds the first text again while the attribute still holds the
                // second, unless there was no text node to edit. That is why the reread element
                // text is compared with Text(k) and not with a fixed string.
                t->PutnodeValue(_variant_t(gbk1.c_str()));
                EXPECT_EQ(Text(k), gbk1);
            }
            // Saved and read again, the same texts.
            IXMLDOMDocumentPtr again(CLSID_DOMDocument);
            ASSERT_EQ(again->loadXML(_bstr_t(Xml(r).c_str())), VARIANT_TRUE);
            IXMLDOMElementPtr read = again->GetdocumentElement();
            EXPECT_EQ(static_cast<const char*>(_bstr_t(read->getAttribute("A"))), gbk2);
            EXPECT_EQ(Text(read), Text(k));
            // k is still held by its pointer here, so it leaves the tree first and is let go later
            // as a detached node.
            r->removeChild(k);
        }
}

// A subtree cut out lives on while a node inside it is held, whether few or many nodes
// are held elsewhere in the document, and goes with its last holder.
TEST(Dom, ACutSubtreeLivesWhileANodeInsideIsHeld)
{
    for (int others : {0, 3, 40}) {
        SCOPED_TRACE(others);
        IXMLDOMDocumentPtr doc = Load(u"<r><页><a><b><c>深</c></b></a><d/></页><x/></r>");
        IXMLDOMElementPtr r = doc->GetdocumentElement();
        // These pointers keep the extra elements held for the whole round, while the cut page
        // below is held only through c and d.
        std::vector<IXMLDOMNodePtr> elsewhere;
        for (int i = 0; i < others; ++i) elsewhere.push_back(r->appendChild(doc->createElement("o")));
        // The nodes passed on the way down are held only by temporaries, which are gone at the end
        // of the statement. Only c itself stays held.
        IXMLDOMNodePtr c = r->selectSingleNode(_bstr_t(u"页"))->selectSingleNode("a")->selectSingleNode("b")->selectSingleNode("c");
        IXMLDOMNodePtr d = r->selectSingleNode(_bstr_t(u"页"))->selectSingleNode("d");
        // The returned pointer to the page is dropped at once, so nothing holds the page directly.
        // It lives on through the nodes held inside it.
        r->removeChild(r->selectSingleNode(_bstr_t(u"页")));
        d = nullptr;  // the last holder but one inside the cut page
        EXPECT_EQ(Text(c), text::Utf8ToGbk(u8"深"));
        // No pointer to b, a or the page was kept, yet all three can be reached upward from c.
        // Holding one node therefore keeps its ancestors within the cut subtree as well.
        IXMLDOMNodePtr b = c->GetparentNode();
        ASSERT_TRUE(b);
        EXPECT_EQ(Name(b->GetparentNode()->GetparentNode()), text::Utf8ToGbk(u8"页"));
        EXPECT_EQ(Xml(b), "<b><c>" + text::Utf8ToGbk(u8"深") + "</c></b>");
        b = nullptr;
        c = nullptr;  // the page goes now
        // After the page is freed, its former sibling must still be whole and the page must no
        // longer be found.
        EXPECT_EQ(Xml(r->selectSingleNode("x")), "<x/>");
        EXPECT_EQ(r->selectSingleNode(_bstr_t(u"页")), nullptr);
    }
}

TEST(Dom, AttributesAreVariants)
{
    IXMLDOMDocumentPtr doc = Load(u"<r Top='2' Left='1'/>");
    IXMLDOMElementPtr r = doc->GetdocumentElement();
    // An absent attribute reads as VT_NULL, which sets it apart from one that is present but
    // empty.
    _variant_t missing = r->getAttribute("Nothing");
    EXPECT_EQ(missing.vt, VT_NULL);
    _variant_t top = r->getAttribute("Top");
    EXPECT_EQ(top.vt, VT_BSTR);
    // The document stores only text. The number comes from the variant's own conversion of the
    // string "2".
    EXPECT_EQ(static_cast<int>(top), 2);

    r->setAttribute("Int", _variant_t(-3));
    // This is the largest unsigned 32-bit value. Written as a signed number it would become -1, so
    // the variant's type must decide how the text is formed.
    r->setAttribute("UInt", _variant_t(4294967295u, VT_UI4));
    r->setAttribute("I8", _variant_t(-9000000000LL));
    r->setAttribute("Real", _variant_t(0.5));
    r->setAttribute("Str", _variant_t("a\"b<"));
    r->setAttribute("Top", _variant_t(20));  // rewritten in place
    // Top was written last but keeps its first place, because setting an existing attribute
    // changes its value and not its position. New attributes go to the end, and the quote and <
    // inside a value are escaped.
    EXPECT_EQ(Xml(r), "<r Top=\"20\" Left=\"1\" Int=\"-3\" UInt=\"4294967295\" I8=\"-9000000000\" "
                      "Real=\"0.5\" Str=\"a&quot;b&lt;\"/>");
    EXPECT_EQ(static_cast<unsigned int>(r->getAttribute("UInt")), 4294967295u);

    EXPECT_EQ(r->removeAttribute("Left"), S_OK);
    // Removing an attribute that is not there returns S_FALSE and does not throw.
    EXPECT_EQ(r->removeAttribute("Left"), S_FALSE);
    EXPECT_EQ(r->getAttribute("Left").vt, VT_NULL);

    _variant_t null;
    null.vt = VT_NULL;
    // VT_NULL is what reading an absent attribute gives, so passing such a result straight back to
    // setAttribute throws.
    EXPECT_THROW(r->setAttribute("x", null), _com_error);
    EXPECT_THROW(r->setAttribute("bad name", _variant_t(1)), _com_error);
}

TEST(Dom, Utf8WritesAreTheBstrWrites)
{
    // Each name and text given once as UTF-8 bytes and once as a BSTR gives the same tree.
    struct Case {
        // The name serves twice in each round, as an attribute name and as the name of a new child
        // element.
        const char16_t* name;
        const char16_t* value;
    } cases[] = {{u"Top", u"20"}, {u"Str", u"a\"b<&>\t\n\r"}, {u"empty", u""},
                 {u"名称", u"图片一 镕堃"}, {u"p:c", u"prefixed"}, {u"Top", u"rewritten"}};
    IXMLDOMDocumentPtr utf8Doc = Load(u"<r Left='1'/>");
    IXMLDOMDocumentPtr bstrDoc = Load(u"<r Left='1'/>");
    IXMLDOMElementPtr u = utf8Doc->GetdocumentElement();
    IXMLDOMElementPtr b = bstrDoc->GetdocumentElement();
    for (const Case& c : cases) {
        const std::string name = ToUtf8ForTest(c.name), value = ToUtf8ForTest(c.value);
        SCOPED_TRACE(name);
        EXPECT_EQ(u->raw_setAttributeUtf8(name.data(), name.size(), value.data(), value.size()), S_OK);
        b->setAttribute(_bstr_t(c.name), _variant_t(_bstr_t(c.value)));

        IXMLDOMElement* raw = nullptr;
        // The call creates, appends and returns the element in one step, with a reference that the
        // pointer on the next line takes over.
        ASSERT_EQ(u->raw_appendChildElement(name.data(), name.size(), &raw), S_OK);
        IXMLDOMElementPtr child(raw, false);
        EXPECT_EQ(IXMLDOMNodePtr(child->GetparentNode()), IXMLDOMNodePtr(u));
        EXPECT_EQ(child->put_textUtf8(value.data(), value.size()), S_OK);
        // The BSTR side needs three calls for the same result: create, append, then set the text.
        IXMLDOMElementPtr other = bstrDoc->createElement(_bstr_t(c.name));
        b->appendChild(other);
        other->Puttext(_bstr_t(c.value));
        // The whole documents are compared in each round, so damage to something written earlier
        // shows too. The second "Top" rewrites the attribute but adds another child element,
        // leaving two children of that name.
        EXPECT_EQ(Xml(utf8Doc), Xml(bstrDoc));
    }
    // put_textUtf8 replaces all content, as put_text does.
    IXMLDOMElementPtr first = u->selectSingleNode("Top");
    // An element child is added beside the text "20", so the next call has content of more than
    // one kind to remove.
    first->appendChild(utf8Doc->createElement("inner"));
    EXPECT_EQ(first->put_textUtf8("x", 1), S_OK);
    EXPECT_EQ(Xml(first), "<Top>x</Top>");
    EXPECT_EQ(first->put_textUtf8("", 0), S_OK);
    EXPECT_EQ(Xml(first), "<Top/>");

    // What the BSTR forms refuse, these refuse too.
    IXMLDOMElement* raw = nullptr;
    // The four names are empty, contain a space, begin with a digit and contain a slash. The
    // shared pointer must stay null through all the rounds.
    for (const char* bad : {"", "bad name", "1st", "a/b"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(u->raw_setAttributeUtf8(bad, std::strlen(bad), "v", 1), E_INVALIDARG);
        EXPECT_EQ(u->raw_appendChildElement(bad, std::strlen(bad), &raw), E_INVALIDARG);
        EXPECT_EQ(raw, nullptr);
    }
    EXPECT_EQ(IXMLDOMElementPtr(utf8Doc->GetdocumentElement())->raw_appendChildElement("x", 1, nullptr), E_POINTER);
}

TEST(Dom, LookupsFollowElementsAppendedAndTextsReplaced)
{
    // A long list grown one element at a time, with texts put between lookups, as the
    // archive writes keys: every lookup agrees with a walk of the children.
    IXMLDOMDocumentPtr doc = Load(u"<r><k0/></r>");
    IXMLDOMElementPtr r = doc->GetdocumentElement();
    std::vector<std::u16string> names;
    for (int i = 0; i < 40; ++i) {
        // The names run from k0 to k12 and then repeat, so later rounds add elements whose name is
        // already present and the first one must still be returned.
        const std::string key = "k" + std::to_string(i % 13);
        names.push_back(std::u16string(key.begin(), key.end()));
        // The newest name is asked for before its element exists. In round 5, for example, "k5" is
        // missing before the append and must be found after it. The vector is rebuilt each round
        // because growing names can move its strings and leave older pointers dangling.
        std::vector<const char16_t*> asked = {u"k0", u"missing", names.back().c_str(), u"名称"};
        ExpectLookupsAgree(r, asked);
        IXMLDOMElement* raw = nullptr;
        ASSERT_EQ(r->raw_appendChildElement(key.data(), key.size(), &raw), S_OK);
        IXMLDOMElementPtr added(raw, false);
        added->put_textUtf8("v", 1);
        // Elements added through the BSTR calls and bare text nodes are mixed in, so lookups must
        // stay right whichever way a child was added and whether or not it is an element.
        if (i % 5 == 0) r->appendChild(doc->createElement(_bstr_t(u"名称")));
        if (i % 7 == 0) r->appendChild(doc->createTextNode("between"));
        ExpectLookupsAgree(r, asked);
    }
    // Texts that replace elements take them out of the lookups.
    IXMLDOMElementPtr k1 = r->selectSingleNode("k1");
    k1->appendChild(doc->createElement("deep"));
    // This lookup finds "deep" first, so the same lookup after the text is replaced would expose
    // an answer that was only remembered.
    ExpectLookupsAgree(k1, {u"deep"});
    k1->put_textUtf8("gone", 4);
    ExpectLookupsAgree(k1, {u"deep"});
    r->put_textUtf8("all gone", 8);
    ExpectLookupsAgree(r, {u"k0", u"k1", u"名称"});
}

TEST(Dom, AttributesAreReadInOrderWithTheirReferencesAndNamespaces)
{
    // The prefix q is never declared, and the attribute is still accepted and found by its full
    // name "q:d".
    IXMLDOMDocumentPtr doc = Load(u"<r xmlns:p='urn:p' b='1' a='x &amp; &#x4E2D;&lt;' p:c='2' q:d='3' e='' "
                                  u"名称='图片一' xml:id='r1'/>");
    IXMLDOMElementPtr r = doc->GetdocumentElement();
    const std::string gbk = text::Utf16ToGbk(u"名称");
    // The namespace declaration and the attributes keep their source order. The name "名称" is in
    // GBK in this narrow string, while characters beyond ASCII in the values appear as references,
    // whichever way they were written in the source.
    EXPECT_EQ(Xml(r), "<r xmlns:p=\"urn:p\" b=\"1\" a=\"x &amp; &#x4E2D;&lt;\" p:c=\"2\" q:d=\"3\" e=\"\" " + gbk +
                          "=\"&#x56FE;&#x7247;&#x4E00;\" xml:id=\"r1\"/>");
    // The text is copied into a std::string because the _bstr_t that owns it is gone when the
    // lambda returns.
    auto value = [&](const _bstr_t& name) { return std::string(static_cast<const char*>(_bstr_t(r->getAttribute(name)))); };
    EXPECT_EQ(value("a"), "x & " + text::Utf16ToGbk(u"中") + "<");
    EXPECT_EQ(value("e"), "");
    EXPECT_EQ(value("q:d"), "3");
    EXPECT_EQ(value(_bstr_t(u"名称")), text::Utf16ToGbk(u"图片一"));

    // As many attributes as one element may have: each is there, in order, with its own value.
    std::u16string many = u"<m";
    const int n = kXmlMaxAttributes;
    for (int i = 0; i < n; ++i) {
        // The value is seven times the index, so a3 holds 21. A value that slipped to a
        // neighbouring attribute would therefore show.
        const std::string a = " a" + std::to_string(i) + "='" + std::to_string(i * 7) + "'";
        many += std::u16string(a.begin(), a.end());
    }
    many += u"/>";
    IXMLDOMDocumentPtr big = Load(many.c_str());
    IXMLDOMElementPtr m = big->GetdocumentElement();
    for (int i : {0, 1, n / 2, n - 1})
        EXPECT_EQ(static_cast<int>(m->getAttribute(_bstr_t(("a" + std::to_string(i)).c_str()))), i * 7) << i;
    const std::string xml = Xml(m);
    // The search strings include the leading space and the equals sign, so " a1=" cannot match
    // inside " a10=".
    EXPECT_LT(xml.find(" a0="), xml.find(" a1="));
    EXPECT_LT(xml.find(" a1="), xml.find(" a" + std::to_string(n - 1) + "="));
}

TEST(Dom, CreatesAppendsRemovesAndReplaces)
{
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    IXMLDOMElementPtr root = doc->createElement("Root");
    doc->appendChild(root);
    EXPECT_EQ(IXMLDOMNodePtr(doc->GetdocumentElement()), IXMLDOMNodePtr(root));
    EXPECT_EQ(IXMLDOMNodePtr(root->GetownerDocument()), IXMLDOMNodePtr(doc));

    IXMLDOMElementPtr a = doc->createElement("A");
    IXMLDOMElementPtr b = doc->createElement("B");
    IXMLDOMElementPtr c = doc->createElement("C");
    // A created element belongs to the document but has no parent until it is placed.
    EXPECT_EQ(a->GetparentNode(), nullptr);
    root->appendChild(a);
    root->appendChild(c);
    root->insertBefore(b, _variant_t(static_cast<IUnknown*>(c.GetInterfacePtr())));
    EXPECT_EQ(Xml(root), "<Root><A/><B/><C/></Root>");

    IXMLDOMNodePtr removed = root->removeChild(b);
    EXPECT_EQ(removed, IXMLDOMNodePtr(b));
    EXPECT_EQ(b->GetparentNode(), nullptr);
    EXPECT_EQ(Xml(root), "<Root><A/><C/></Root>");

    // The new node comes first and the one it replaces second. b, removed just above, returns in
    // the place of a, and a is handed back.
    IXMLDOMNodePtr old = root->replaceChild(b, a);
    EXPECT_EQ(old, IXMLDOMNodePtr(a));
    EXPECT_EQ(Xml(root), "<Root><B/><C/></Root>");

    // Appending a node that is already placed moves it.
    c->appendChild(b);
    EXPECT_EQ(Xml(root), "<Root><C><B/></C></Root>");
    IXMLDOMTextPtr t = doc->createTextNode("t1");
    root->appendChild(t);
    root->appendChild(doc->createTextNode("t2"));  // text nodes stay separate nodes
    // C and the two text nodes make three children. Neighbouring text nodes are not merged when
    // they are appended by hand.
    EXPECT_EQ(root->GetchildNodes()->Getlength(), 3);
    EXPECT_EQ(Text(root), "t1t2");
    EXPECT_EQ(Name(t), "#text");
    EXPECT_EQ(Name(root->GetfirstChild()), "C");
    EXPECT_EQ(root->GetlastChild()->GetpreviousSibling(), IXMLDOMNodePtr(t));
}

TEST(Dom, RefusesImpossibleEdits)
{
    IXMLDOMDocumentPtr doc = Load(u"<r><a><b/></a><c/></r>");
    IXMLDOMDocumentPtr other = Load(u"<o/>");
    IXMLDOMElementPtr r = doc->GetdocumentElement();
    IXMLDOMElementPtr a = r->selectSingleNode("a");
    IXMLDOMElementPtr b = a->selectSingleNode("b");
    IXMLDOMElementPtr c = r->selectSingleNode("c");

    // This turns the outcome of an edit into a code. An edit that is wrongly accepted gives S_OK
    // and so fails the comparison.
    auto code = [](auto f) {
        try {
            f();
        } catch (const _com_error& e) {
            return e.Error();
        }
        return S_OK;
    };
    EXPECT_EQ(code([&] { b->appendChild(a); }), E_INVALIDARG);        // an ancestor
    EXPECT_EQ(code([&] { a->appendChild(a); }), E_INVALIDARG);        // itself
    EXPECT_EQ(code([&] { r->removeChild(b); }), E_INVALIDARG);        // not a child
    // A node belongs to the document that made it, and placing it in another one is refused, not
    // handled as an import.
    EXPECT_EQ(code([&] { r->appendChild(other->GetdocumentElement()); }), E_INVALIDARG);
    // A document takes only one root element and no text directly under it. These give E_FAIL,
    // unlike the E_INVALIDARG given for a bad node or name.
    EXPECT_EQ(code([&] { doc->appendChild(doc->createElement("second")); }), E_FAIL);
    EXPECT_EQ(code([&] { doc->appendChild(doc->createTextNode("x")); }), E_FAIL);
    EXPECT_EQ(code([&] { r->appendChild(doc); }), E_INVALIDARG);
    EXPECT_EQ(code([&] { doc->createElement("1a"); }), E_INVALIDARG);
    EXPECT_EQ(code([&] { doc->createElement(""); }), E_INVALIDARG);
    EXPECT_EQ(code([&] { doc->createElement("a b"); }), E_INVALIDARG);
    EXPECT_EQ(code([&] { doc->Puttext("x"); }), E_FAIL);
    EXPECT_EQ(Xml(doc->GetdocumentElement()), "<r><a><b/></a><c/></r>");  // nothing changed
    (void)c;
}

TEST(Dom, NodesOutliveTheirDocumentPointerAndTheirTree)
{
    // Both pointers are declared outside the block so that they live longer than doc and all the
    // other pointers made inside it.
    IXMLDOMElementPtr kept;
    IXMLDOMNodeListPtr list;
    {
        IXMLDOMDocumentPtr doc = Load(u"<r><a><b>text</b></a><c/></r>");
        IXMLDOMElementPtr root = doc->GetdocumentElement();
        // The list is taken while a and c are still children, and both are removed afterwards.
        list = root->selectNodes("*");
        IXMLDOMNodePtr a = root->selectSingleNode("a");
        kept = a->selectSingleNode("b");
        root->removeChild(a);  // kept's subtree leaves the tree
        root->removeChild(root->selectSingleNode("c"));
    }
    EXPECT_EQ(Text(kept), "text");
    EXPECT_EQ(Name(kept->GetparentNode()), "a");
    EXPECT_EQ(list->Getlength(), 2);  // a snapshot
    EXPECT_EQ(Name(list->Getitem(1)), "c");
    // The document can be reached again from a detached node, although the last pointer the test
    // had to it is gone. Its root is empty by now, since a and c were both taken out.
    IXMLDOMDocumentPtr owner = kept->GetownerDocument();
    ASSERT_TRUE(owner);
    EXPECT_EQ(Xml(owner->GetdocumentElement()), "<r/>");
    // The detached subtree can go back in.
    owner->GetdocumentElement()->appendChild(kept->GetparentNode());
    EXPECT_EQ(Xml(owner->GetdocumentElement()), "<r><a><b>text</b></a></r>");
}

TEST(Dom, ReloadingKeepsOldNodesApart)
{
    IXMLDOMDocumentPtr doc = Load(u"<first><x/></first>");
    IXMLDOMElementPtr old = doc->GetdocumentElement();
    // The same document object is loaded a second time while a node of the first content is held.
    ASSERT_EQ(doc->loadXML(_bstr_t(u"<second/>")), VARIANT_TRUE);
    EXPECT_EQ(Name(old), "first");
    EXPECT_EQ(Name(doc->GetdocumentElement()), "second");
    EXPECT_EQ(old->GetparentNode(), nullptr);
    // The old root is refused even though it came from this same document object. After a reload
    // its nodes no longer count as belonging to the document.
    EXPECT_THROW(doc->GetdocumentElement()->appendChild(old), _com_error);
}

TEST(Dom, GetElementsByTagNameTakesPlainPatterns)
{
    IXMLDOMDocumentPtr doc = Load(
        u"<ZaventaProject><ZaventaScene><ZaventaObj><MaterialSource><ELEMENT0>a.bmp</ELEMENT0>"
        u"<ELEMENT1>b.wav</ELEMENT1></MaterialSource><Other><ELEMENT0>not me</ELEMENT0></Other></ZaventaObj>"
        u"<ZaventaObj><MaterialSource><ELEMENT0>c.avi</ELEMENT0></MaterialSource></ZaventaObj>"
        u"</ZaventaScene></ZaventaProject>");
    // The double slash takes elements at any depth below a MaterialSource. The ELEMENT0 under
    // Other is left out because no MaterialSource stands above it, and the results come in
    // document order.
    IXMLDOMNodeListPtr materials = doc->getElementsByTagName("MaterialSource//*");
    ASSERT_EQ(materials->Getlength(), 3);
    EXPECT_EQ(Text(materials->Getitem(0)), "a.bmp");
    EXPECT_EQ(Text(materials->Getitem(1)), "b.wav");
    EXPECT_EQ(Text(materials->Getitem(2)), "c.avi");
    EXPECT_EQ(doc->getElementsByTagName("ELEMENT0")->Getlength(), 3);
    // The root counts as well: one project, one scene, two objects, two MaterialSource, one Other,
    // three ELEMENT0 and one ELEMENT1 make eleven.
    EXPECT_EQ(doc->getElementsByTagName("*")->Getlength(), 11);
    IXMLDOMElementPtr scene = doc->GetdocumentElement()->selectSingleNode("ZaventaScene");
    // All three match here, the one under Other too, because each lies somewhere below a
    // ZaventaObj.
    EXPECT_EQ(scene->getElementsByTagName("ZaventaObj//ELEMENT0")->Getlength(), 3);
    // A single slash is refused, and so is a pattern that starts with the double slash without a
    // name before it.
    EXPECT_THROW(doc->getElementsByTagName("a/b"), _com_error);
    EXPECT_THROW(doc->getElementsByTagName("//a"), _com_error);
}

TEST(Dom, NodeKindsAndValues)
{
    IXMLDOMDocumentPtr doc = Load(u"<r><?pi data?><!--note-->t</r>");
    IXMLDOMNodePtr r = doc->GetdocumentElement();
    IXMLDOMNodePtr pi = r->GetfirstChild();
    EXPECT_EQ(pi->GetnodeType(), NODE_PROCESSING_INSTRUCTION);
    EXPECT_EQ(Name(pi), "pi");
    EXPECT_STREQ(static_cast<const char*>(_bstr_t(pi->GetnodeValue())), "data");
    IXMLDOMNodePtr comment = pi->GetnextSibling();
    EXPECT_EQ(comment->GetnodeType(), NODE_COMMENT);
    // The conversion to a text interface gives null for any other kind of node, so the check that
    // follows also proves the kind.
    IXMLDOMTextPtr text = comment->GetnextSibling();
    ASSERT_TRUE(text);
    text->Putdata("changed");
    // The processing instruction and the comment are children too, but they add nothing to the
    // element's text.
    EXPECT_EQ(Text(r), "changed");
    EXPECT_EQ(r->GetnodeValue().vt, VT_NULL);
    IXMLDOMNodePtr copy = r->cloneNode(VARIANT_TRUE);
    EXPECT_EQ(Xml(copy), Xml(r));
    EXPECT_EQ(copy->GetparentNode(), nullptr);
}

// Records each element it is given, takes those named "取", and keeps the one whose
// "留" attribute is set.
class TakingSink final : public IXMLElementSink {
public:
    // The loader calls this when an element closes, with the root at depth 1. Returning true has
    // the element taken out of the tree, and false leaves it in place.
    BOOL ElementClosed(IXMLDOMElement* element, long depth) override
    {
        // The parent is read while the element is still in its place. The expected record shows
        // "-" for the root, so its parent reads as null at that moment.
        IXMLDOMNodePtr parent = element->GetparentNode();
        seen += Name(element) + "@" + std::to_string(depth) + "<" + (parent ? Name(parent) : "-") + " ";
        // Any value will do, since only the presence of the attribute is tested. The stored
        // pointer is what keeps the element alive after it is taken out.
        if (element->getAttribute("留").vt == VT_BSTR) kept.push_back(element);
        return Name(element) == text::Utf16ToGbk(u"取");
    }
    // One entry for each call, in the form name@depth<parent, in GBK. Nothing clears it, so a
    // fresh sink is needed for each load that is checked.
    std::string seen;
    std::vector<IXMLDOMElementPtr> kept;
};

TEST(Dom, ASinkTakesElementsOutAsTheyCloseAndKeepsWhatItHolds)
{
    const char16_t* body = u"<根><页 名=\"一\"><取 号=\"1\"><深>字</深></取><取 号=\"2\" 留=\"是\"/><留下/></页><尾/></根>";
    auto gbk = [](const char16_t* xml) {
        return "<?xml version=\"1.0\" encoding=\"GB2312\"?>" + text::Utf16ToGbk(std::u16string(xml));
    };
    struct Case {
        const char* what;
        // Both ways of loading share this signature, so the same checks run on wide text and on
        // encoded bytes.
        std::function<VARIANT_BOOL(IXMLDOMDocument*, const char16_t*)> load;
    };
    const Case cases[] = {
        {"text", [](IXMLDOMDocument* d, const char16_t* xml) { return d->loadXML(_bstr_t(xml)); }},
        {"GB2312 bytes",
         [&](IXMLDOMDocument* d, const char16_t* xml) {
             // The bytes are kept in a local so that they last through the call, which is given a
             // pointer and a length.
             const std::string bytes = gbk(xml);
             return d->loadFromBuffer(bytes.data(), bytes.size());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
        TakingSink sink;
        // With depth 3, 深 at depth 4 goes unreported although its parent 取 is. The sink is a stack
        // object passed by plain pointer, so it must live through any load that uses it.
        doc->putref_elementSink(&sink, 3);
        ASSERT_EQ(c.load(doc, body), VARIANT_TRUE);
        // Deeper elements are not told of; each is told of while still in its parent.
        EXPECT_EQ(sink.seen, text::Utf16ToGbk(u"取@3<页 取@3<页 留下@3<页 页@2<根 尾@2<根 根@1<- "));
        // The expected XML is loaded by the same route but without a sink, and then written out,
        // so both sides of the comparison are formed alike.
        auto as = [&](const char16_t* xml) {
            IXMLDOMDocumentPtr expected(CLSID_DOMDocument);
            EXPECT_EQ(c.load(expected, xml), VARIANT_TRUE);
            return Xml(expected->GetdocumentElement());
        };
        EXPECT_EQ(Xml(doc->GetdocumentElement()), as(u"<根><页 名=\"一\"><留下/></页><尾/></根>"));
        ASSERT_EQ(sink.kept.size(), 1u);
        EXPECT_EQ(Xml(sink.kept[0]), as(u"<取 号=\"2\" 留=\"是\"/>"));
        // The kept element has left the tree but still names the document as its owner.
        EXPECT_EQ(sink.kept[0]->GetparentNode(), nullptr);
        EXPECT_EQ(sink.kept[0]->GetownerDocument(), doc);

        // Without the sink the next load keeps every element.
        doc->putref_elementSink(nullptr, 0);
        ASSERT_EQ(c.load(doc, body), VARIANT_TRUE);
        EXPECT_EQ(doc->GetdocumentElement()->getElementsByTagName(_bstr_t(u"取"))->Getlength(), 2);
    }
}

TEST(Dom, TextAroundATakenElementIsJoined)
{
    // Text long and short on both sides: the text after a taken element joins the text
    // before it.
    const std::u16string longText(300, u'长');
    // Three stretches of text stand around the taken elements: 301 characters, then 1, then 301.
    // Joined they make 603, and the 中 inside the last 取 goes away with its element.
    const std::u16string xml = u"<根>前" + longText + u"<取/>后<取/>" + longText + u"尾<取>中</取></根>";
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    TakingSink sink;
    doc->putref_elementSink(&sink, 2);
    ASSERT_EQ(doc->loadXML(_bstr_t(xml.c_str())), VARIANT_TRUE);
    IXMLDOMElementPtr root = doc->GetdocumentElement();
    EXPECT_EQ(Text(root), text::Utf16ToGbk(u"前" + longText + u"后" + longText + u"尾"));
    // Joining means one text node, not three side by side, unlike text nodes appended by hand.
    EXPECT_EQ(root->GetchildNodes()->Getlength(), 1);
}

TEST(Dom, ASinkKeepsWhatItHeldOfADocumentThatThenFails)
{
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    TakingSink sink;
    doc->putref_elementSink(&sink, 2);
    // The text breaks off inside a start tag, after two elements have already closed and been
    // handed to the sink. Only the first has the attribute that makes the sink keep it.
    EXPECT_EQ(doc->loadXML(_bstr_t(u"<根><取 留=\"1\"><深>字</深></取><取/><坏")), VARIANT_FALSE);
    EXPECT_NE(doc->GetparseError()->GeterrorCode(), 0);
    // A failed load leaves no partial tree behind, but the element the sink holds survives with
    // its content.
    EXPECT_EQ(doc->GetdocumentElement(), nullptr);
    ASSERT_EQ(sink.kept.size(), 1u);
    EXPECT_EQ(Text(sink.kept[0]), text::Utf16ToGbk(u"字"));
    EXPECT_EQ(sink.kept[0]->GetparentNode(), nullptr);
    // A sink needs a depth of at least 1, since the root is at depth 1. Zero is used only together
    // with a null sink, to switch it off.
    EXPECT_EQ(doc->putref_elementSink(&sink, 0), E_INVALIDARG);
}

}  // namespace test_platform_xml_dom
