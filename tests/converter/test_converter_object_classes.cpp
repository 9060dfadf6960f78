// Old objects of the media, Flash and OLE, shape, hot spot, drawing board and function
// graph classes converted end to end: each old record is written by the tests, converted
// by the job, and its element loaded and saved again by the player's class of that type.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "converter/MaterialBase.h"
#include "converter/objects/MediaObjects.h"
#include "converter/objects/ShapeObjects.h"
#include "converter_fixture.h"
#include "docmodel/ObjTypeRegistry.h"
#include "docmodel/ZVDObjData.h"
#include "objects/general/drawboard/ZVDDrawPanel.h"
#include "objects/general/flash/ZVDFlash.h"
#include "objects/general/hotspot/ZVDHotspot.h"
#include "objects/general/movie/ZVDMovie.h"
#include "objects/general/ole/ZVDOleItem.h"
#include "objects/general/ole/ZVDOleObj.h"
#include "objects/general/sound/ZVDSound.h"
#include "objects/math/funcgraph/FuncGraphType.h"
#include "objects/math/shapes/MathShapeTypes.h"
#include "old_work_builder.h"
#include "platform/text/codepage.h"
#include "platform/xml/xmldom.h"

namespace test_converter_object_classes {

// ClassKeys leaves these child elements out, since they belong to the header that objects share
// and not to one class. A header key missing from this list would turn up in the class keys and
// break the exact comparisons below. MaterialSource and DefaultMtNum are looked at on their own.
const char* const kHeaderKeys[] = {"InitActive",     "Location",      "StayTime",        "ScrollInfo",  "DragEnable",
                                   "SnapToTarget",   "ObjectGroup",   "LockedInEditor",  "VisibleInEditor",
                                   "AniPathObject",  "AniPathLoop",   "AniPathTime",     "AniPathStyle",
                                   "AniPathMode",    "AniPathBeginAtEnter", "StartPathAt", "TargetRect",
                                   "DefaultMtNum",   "MaterialSource", "SimpleEvent",    "KeyEvent",    "CustomEvent"};

// A missing attribute gives "-", which keeps it apart from one that is present but empty. The
// expected "Zaventa.RectHotspot|-|" relies on this for an object without a CLSID.
std::string Attr(IXMLDOMElement* element, const char* name)
{
    _variant_t v = element->getAttribute(_bstr_t(name));
    return v.vt == VT_NULL ? "-" : std::string(static_cast<const char*>(_bstr_t(v)));
}

std::string Name(IXMLDOMNode* node) { return static_cast<const char*>(node->GetnodeName()); }

// "Stamp|CLSID|" and the class's own keys as XML (UTF-8), header keys left out.
std::string ClassKeys(IXMLDOMElement* element)
{
    // The two attributes come first, then each remaining child as its own XML text, so a
    // comparison covers order, nesting and number format as well as values.
    std::string out = Attr(element, "Stamp") + "|" + Attr(element, "CLSID") + "|";
    const std::set<std::string> header(std::begin(kHeaderKeys), std::end(kHeaderKeys));
    for (IXMLDOMNodePtr child = element->GetfirstChild(); child; child = child->GetnextSibling()) {
        if (child->GetnodeType() != NODE_ELEMENT || header.count(Name(child))) continue;
        out += static_cast<const char*>(child->Getxml());
    }
    return text::GbkToUtf8(out);
}

// Every attribute and text of the element by its path ("Vertex#2/@X"), element names in
// order of first appearance.
void Flatten(IXMLDOMNode* node, const std::string& path, std::map<std::string, std::string>& values,
             std::vector<std::string>* order)
{
    // Attribute names are cut out of the opening tag's text, up to its first '>'. The values are
    // then read through Attr and not from that text, so escapes in them are resolved.
    const std::string xml = static_cast<const char*>(node->Getxml());
    const std::string tag = xml.substr(0, xml.find('>'));
    // Each =" marks an attribute, and its name is the run of letters before it. For a vertex with
    // X="10" Y="-5" the search stops twice and finds X and Y.
    for (size_t at = tag.find("=\""); at != std::string::npos; at = tag.find("=\"", at + 2)) {
        size_t start = at;
        while (start > 0 && std::isalpha(static_cast<unsigned char>(tag[start - 1]))) --start;
        if (start == at) continue;
        const std::string name = tag.substr(start, at - start);
        values[path + "@" + name] = Attr(IXMLDOMElementPtr(node), name.c_str());
    }
    // Children of the same name are numbered from 1 in document order, so the second vertex of a
    // list has its X under "VertexList#1/Vertex#2/@X".
    std::map<std::string, int> seen;
    bool hasChild = false;
    for (IXMLDOMNodePtr child = node->GetfirstChild(); child; child = child->GetnextSibling()) {
        if (child->GetnodeType() != NODE_ELEMENT) continue;
        hasChild = true;
        const std::string name = Name(child);
        // The count is still 0 the first time a name is met, so each name enters the order once.
        // The nested call passes null, which limits the order to the top-level keys.
        if (order && seen[name] == 0) order->push_back(name);
        Flatten(child, path + name + "#" + std::to_string(++seen[name]) + "/", values, nullptr);
    }
    if (!hasChild) values[path] = static_cast<const char*>(node->Gettext());
}

// The player's class of the element's stamp loads it and saves it into a new element:
// every value the converter wrote comes back, and the keys keep the player's order.
void ExpectPlayerRoundTrip(IXMLDOMElement* element, const std::set<std::string>& notCarried = {})
{
    // The stamp chooses the class, so the type must have been registered first, which
    // SetUpTestSuite does. A failed ASSERT leaves only this helper; the caller goes on with the
    // next element.
    const std::string stamp = Attr(element, "Stamp");
    std::unique_ptr<CZVDObjData> obj(CreateObjectByStamp(stamp.c_str()));
    ASSERT_TRUE(obj) << stamp;
    ASSERT_TRUE(obj->LoadXML(element)) << stamp;
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    IXMLDOMElementPtr saved = doc->createElement("ZaventaObj");
    doc->appendChild(saved);
    ASSERT_TRUE(obj->SaveXML(saved)) << stamp;

    std::map<std::string, std::string> before, after;
    std::vector<std::string> convOrder, playerOrder;
    Flatten(element, "", before, &convOrder);
    Flatten(saved, "", after, &playerOrder);
    // The comparison runs one way: a value of the converter must come back, while values the
    // player adds are accepted. Paths are cut at the first '#', so notCarried names a whole
    // top-level key such as "TextColor", or an attribute of the element itself such as "@Stamp".
    for (const auto& [path, value] : before) {
        const std::string key = path.substr(0, path.find('#'));
        if (notCarried.count(key)) continue;
        auto it = after.find(path);
        EXPECT_TRUE(it != after.end() && it->second == value)
            << stamp << " " << path << " = " << value << " came back as " << (it == after.end() ? "nothing" : it->second);
    }
    size_t at = 0;
    // The player writes the text keys with its common header.
    const std::set<std::string> headerText = {"Text", "TextColor", "LogFont"};
    // The converter's keys must form a subsequence of the player's: each search starts where the
    // last key was found. A key not found from there on is reported and leaves the position alone,
    // so it does not by itself make the following keys fail.
    for (const std::string& name : convOrder) {
        if (notCarried.count(name) || headerText.count(name)) continue;
        size_t found = std::find(playerOrder.begin() + static_cast<long>(at), playerOrder.end(), name) - playerOrder.begin();
        EXPECT_LT(found, playerOrder.size()) << stamp << ": " << name << " out of the player's order";
        if (found < playerOrder.size()) at = found;
    }
}

// Convert writes an old work, runs the job on it and hands back the object elements of the result.
// Material and Key read single values from those elements, with "-" for an absent one. The types
// are registered once for the whole suite, because the round trip creates its objects by stamp.
class ObjectClassesTest : public ConverterTest {
protected:
    static void SetUpTestSuite()
    {
        ZVDRegisterSoundTypes();
        ZVDRegisterMovieTypes();
        ZVDRegisterFlashTypes();
        ZVDRegisterOleTypes();
        ZVDRegisterMathShapeTypes();
        ZVDRegisterHotspotTypes();
        ZVDRegisterDrawBoardTypes();
        ZVDRegisterFuncGraphType();
    }

    // Converts a work of one page with these objects; the page's object elements.
    std::vector<IXMLDOMElementPtr> Convert(const std::vector<oldwork::Object>& objects,
                                           std::vector<const CObject*> oleItems = {}, bool whole = true)
    {
        // The objects go onto one page in the order given, so callers match results by index.
        // oleItems becomes the page's own list of OLE items, apart from the references inside the
        // objects.
        oldwork::Work w;
        oldwork::Page page;
        page.name = "页面一";
        page.objects = objects;
        page.oleItems = oleItems;
        w.pages = {page};
        oldwork::WriteWork(Disk(u8"旧作品.zvn"), w);
        const int result = Run(u8"旧作品.zvn", u8"新作品.XZV");
        // With whole set to false the job's result is not checked: a damaged record cuts the page
        // short, and the caller judges the elements that remain.
        if (whole) {
            EXPECT_EQ(result, 0);
        }
        doc_ = IXMLDOMDocumentPtr(CLSID_DOMDocument);
        const std::string bytes = ReadFile(Disk(u8"新作品.XZV"));
        EXPECT_EQ(doc_->loadFromBuffer(bytes.data(), bytes.size()), VARIANT_TRUE);
        std::vector<IXMLDOMElementPtr> out;
        // The first scene is taken, which is enough for a work of one page. Without a scene the
        // list is null and the result empty, so callers assert the count before they index.
        IXMLDOMNodePtr scene = doc_->GetdocumentElement()->selectSingleNode(_bstr_t("ZaventaScene"));
        IXMLDOMNodeListPtr list = scene ? scene->selectNodes(_bstr_t("ZaventaObj")) : nullptr;
        for (long i = 0; list && i < list->Getlength(); ++i) out.push_back(IXMLDOMElementPtr(list->Getitem(i)));
        return out;
    }

    std::string Material(IXMLDOMElement* element, int index)
    {
        // An absent index gives "-" and an empty reference gives an empty string. The loop over an
        // object's references relies on the difference: it stops at "-" and still counts an empty
        // entry.
        IXMLDOMNodePtr list = element->selectSingleNode(_bstr_t("MaterialSource"));
        IXMLDOMNodePtr n = list ? list->selectSingleNode(_bstr_t(("ELEMENT" + std::to_string(index)).c_str())) : nullptr;
        return n ? text::GbkToUtf8(static_cast<const char*>(n->Gettext())) : "-";
    }

    std::string Key(IXMLDOMElement* element, const char* key)
    {
        IXMLDOMNodePtr n = element->selectSingleNode(_bstr_t(key));
        return n ? text::GbkToUtf8(static_cast<const char*>(n->Gettext())) : "-";
    }

    IXMLDOMDocumentPtr doc_;
};

oldwork::Object Old(const char* className, WORD schema, std::function<void(CArchive&)> fields)
{
    // The name is built from the class name, so objects of one class on a page share it. The tests
    // rebuild it to check the element's name and the line in the report.
    oldwork::Object o;
    o.name = std::string("对象") + className;
    o.className = className;
    o.schema = schema;
    o.fields = std::move(fields);
    return o;
}

void WriteFont(CArchive& ar, const char* face)
{
    // Five 32-bit numbers, eight single bytes and the 32-byte face make the 60 bytes of a LOGFONT
    // with single-byte text. The bytes are italic, underline, strike-out, character set, output
    // precision, clip precision, quality and pitch, in that order.
    ar << -20 << 0 << 0 << 0 << 700 << BYTE(1) << BYTE(0) << BYTE(0) << BYTE(134) << BYTE(3) << BYTE(2) << BYTE(1)
       << BYTE(2);
    // The array starts as zeros and the copy stops one byte short, so the face ends in a zero and
    // is written at full length whatever its size.
    char name[32] = {};
    std::strncpy(name, face, sizeof name - 1);
    ar.Write(name, sizeof name);
}

// The XML of the font that WriteFont stores with the face 黑体. It is compared as text, so a value
// changed there must be changed here too; the order of the keys is the converter's, not the
// record's.
const char kFont[] = "<LogFont><lfFaceName>黑体</lfFaceName><lfCharSet>134</lfCharSet><lfWeight>700</lfWeight>"
                     "<lfHeight>-20</lfHeight><lfWidth>0</lfWidth><lfClipPrecision>2</lfClipPrecision>"
                     "<lfEscapement>0</lfEscapement><lfItalic>1</lfItalic><lfOrientation>0</lfOrientation>"
                     "<lfOutPrecision>3</lfOutPrecision><lfPitchAndFamily>2</lfPitchAndFamily>"
                     "<lfQuality>1</lfQuality><lfStrikeOut>0</lfStrikeOut><lfUnderline>0</lfUnderline></LogFont>";

// One old object, what its class keys become, its material references and the keys the
// player's class of its type does not carry.
struct Case {
    // The defaults let a case stop after its keys: no references are expected then, and every
    // value the converter wrote must come back from the player.
    Case(oldwork::Object o, std::string k, std::vector<std::string> m = {}, std::set<std::string> n = {})
        : old(std::move(o)), keys(std::move(k)), materials(std::move(m)), notCarried(std::move(n))
    {
    }
    oldwork::Object old;
    std::string keys;
    std::vector<std::string> materials;
    std::set<std::string> notCarried;
};

// Every stream of a compound file whose name starts with the prefix: its path and bytes,
// read by an independent reader.
std::map<std::string, std::string> Streams(const std::string& file, const std::string& prefix)
{
    // The script prints one line per stream: the path joined with slashes, a tab and the content
    // in hex, which keeps line ends in the data from splitting a line. The prefix is compared with
    // the last part of the path. File and prefix stand in single quotes, so neither may hold one.
    const std::string cmd = "/usr/bin/python3 -c \"import olefile,sys\n"
                            "o=olefile.OleFileIO(sys.argv[1])\n"
                            "for e in o.listdir():\n"
                            "  if e[-1].startswith(sys.argv[2]): print('/'.join(e)+'\\t'+o.openstream(e).read().hex())\" '" +
                            file + "' '" + prefix + "'";
    std::string text;
    FILE* p = popen(cmd.c_str(), "r");
    char buffer[4096];
    size_t n = 0;
    while (p && (n = fread(buffer, 1, sizeof buffer, p)) > 0) text.append(buffer, n);
    if (p) pclose(p);
    // If the reader cannot run, no line comes back and the map stays empty, so callers check the
    // count first.
    std::map<std::string, std::string> out;
    std::istringstream lines(text);
    for (std::string l; std::getline(lines, l);) {
        const size_t tab = l.find('\t');
        if (tab == std::string::npos) continue;
        std::string hex = l.substr(tab + 1), bytes;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        out[l.substr(0, tab)] = bytes;
    }
    return out;
}

// An OLE object's own fields: its size and its item (or a null reference).
std::function<void(CArchive&)> OleFields(int cx, int cy, const CObject* item)
{
    // The writer holds just the pointer and runs later, when the work is written, so the item has
    // to live until then. A null item is written as a null reference.
    return [cx, cy, item](CArchive& ar) {
        ar << cx << cy;
        ar.WriteObject(item);
    };
}

// An item whose storage length runs past the end of the page.
class LongItem : public CObject {
public:
    // The item passes itself off as CZVDOleItem, so the archive names that class and the converter
    // reads the record as a real item. The length then promises 0x7FFFFFFF bytes while the item
    // writes four more.
    CRuntimeClass* GetRuntimeClass() const override { return &conv::CZVDOleItem::classCZVDOleItem; }
    void Serialize(CArchive& ar) override { ar << DWORD(1) << WORD(1) << DWORD(0x7FFFFFFF) << DWORD(0); }
};

TEST_F(ObjectClassesTest, EveryClassConvertsAndThePlayerReadsItBack)
{
    const std::string wide = std::string("F(x)=") + "\xA1\xB0" + "x" + "\xA1\xB1";  // “x”
    // All cases are converted as one page and compared by index. Each gives the old record, the
    // exact text of its class keys, the references expected in MaterialSource and the keys left
    // out of the round trip. A record is a bare run of fields, so the order and type of the values
    // written must fit its schema.
    std::vector<Case> cases = {
        {Old("CZVDLine", 0x103,
             [](CArchive& ar) { ar << 1 << 2 << 30 << 40 << DWORD(0x0000FF) << 3u << 1u << 1u << 2u; }),
         "Zaventa.Line|{D6270216-A8C7-11D6-85D4-00AA006CBFCC}|<BeginPoint X=\"1\" Y=\"2\"/><EndPoint X=\"30\" "
         "Y=\"40\"/><LineColor Red=\"255\" Green=\"0\" Blue=\"0\" Alpha=\"0\"/><LineMode>1</LineMode>"
         "<LineWidth>3</LineWidth><BegineMode>1</BegineMode><EndMode>2</EndMode>"},
        // Every key is written, defaults too.
        {Old("CZVDLine", 0x103, [](CArchive& ar) { ar << 0 << 0 << 0 << 0 << DWORD(0) << 1u << 0u << 0u << 0u; }),
         "Zaventa.Line|{D6270216-A8C7-11D6-85D4-00AA006CBFCC}|<BeginPoint X=\"0\" Y=\"0\"/><EndPoint X=\"0\" "
         "Y=\"0\"/><LineColor Red=\"0\" Green=\"0\" Blue=\"0\" Alpha=\"0\"/><LineMode>0</LineMode>"
         "<LineWidth>1</LineWidth><BegineMode>0</BegineMode><EndMode>0</EndMode>"},
        {Old("CZVDRect", 0x103,
             [](CArchive& ar) {
                 // Colours are stored as 0x00BBGGRR, so 0x00FF00 is green and 0xFF0000 is blue.
                 // The fields run fill, line width 2, line mode 1, line colour, shape 2, roundness
                 // 8 and 6, text and text colour. Shape 2 picks the ellipse stamp.
                 ar << DWORD(0x00FF00) << 2u << 1u << DWORD(0xFF0000) << 2u << 8 << 6 << CString("椭圆里的字")
                    << DWORD(0x0000FF);
                 WriteFont(ar, "黑体");
                 // The transparency flag comes after the font in the record but before the text in
                 // the XML.
                 ar << 1;
             }),
         std::string("Zaventa.Ellipse|{D627021B-A8C7-11D6-85D4-00AA006CBFCC}|<FillColor Red=\"0\" Green=\"255\" "
                     "Blue=\"0\" Alpha=\"0\"/><LineWidth>2</LineWidth><LineMode>1</LineMode><LineColor Red=\"0\" "
                     "Green=\"0\" Blue=\"255\" Alpha=\"0\"/><Shape>2</Shape><Transparent>1</Transparent>"
                     "<Text>椭圆里的字</Text><TextColor Red=\"255\" Green=\"0\" Blue=\"0\" Alpha=\"0\"/>"
                     "<Roundness X=\"8\" Y=\"6\"/>") +
             kFont,
         {},
         {"@Stamp"}},  // the player's stamp of the ellipse is its own
        // An unknown shape is a rectangle and keeps its number; an empty text leaves the key empty.
        {Old("CZVDRect", 0x103,
             [](CArchive& ar) {
                 ar << DWORD(0xFFFFFF) << 1u << 0u << DWORD(0) << 7u << 16 << 16 << CString() << DWORD(0);
                 WriteFont(ar, "黑体");
                 ar << 0;
             }),
         std::string("Zaventa.Rect|{D6270218-A8C7-11D6-85D4-00AA006CBFCC}|<FillColor Red=\"255\" Green=\"255\" "
                     "Blue=\"255\" Alpha=\"0\"/><LineWidth>1</LineWidth><LineMode>0</LineMode><LineColor Red=\"0\" "
                     "Green=\"0\" Blue=\"0\" Alpha=\"0\"/><Shape>7</Shape><Transparent>0</Transparent><Text/>"
                     "<TextColor Red=\"0\" Green=\"0\" Blue=\"0\" Alpha=\"0\"/><Roundness X=\"16\" Y=\"16\"/>") +
             kFont,
         {},
         {"Shape", "@Stamp"}},
        {Old("CZVDPolygon", 0x103,
             [](CArchive& ar) {
                 // 0x123456 splits into red 0x56 = 86, green 0x34 = 52 and blue 0x12 = 18. The 99
                 // reaches no key; the line colour is the value after it. Then come the close
                 // flag, the mode and the transparency flag, all 1 here, and mode 1 picks the
                 // curve stamp.
                 ar << DWORD(0x123456) << 2u << 1u << DWORD(99) << DWORD(0) << 1 << 1u << 1 << CString("曲线文字")
                    << DWORD(0);
                 WriteFont(ar, "黑体");
                 ar.WriteCount(3);
                 ar << 0 << 0 << 10 << -5 << 20 << 30;
             }),
         std::string("Zaventa.Curve|{D627021D-A8C7-11D6-85D4-00AA006CBFCC}|<FillColor Red=\"86\" Green=\"52\" "
                     "Blue=\"18\" Alpha=\"0\"/><LineColor Red=\"0\" Green=\"0\" Blue=\"0\" Alpha=\"0\"/>"
                     "<LineMode>1</LineMode><LineWidth>2</LineWidth><Close>1</Close><PolyMode>1</PolyMode>"
                     "<Transparent>1</Transparent><Text>曲线文字</Text><TranValue>255</TranValue>") +
             kFont +
             "<TextColor Red=\"0\" Green=\"0\" Blue=\"0\" Alpha=\"0\"/><VertexList><Vertex X=\"0\" Y=\"0\"/>"
             "<Vertex X=\"10\" Y=\"-5\"/><Vertex X=\"20\" Y=\"30\"/></VertexList>",
         {},
         {"TextColor"}},  // the player leaves out a default text colour
        {Old("CZVDPolygon", 0x103,
             [](CArchive& ar) {
                 // Mode 3 gives the polygon stamp, where the case before had mode 1. TranValue is
                 // 255 in both though neither record stores it, and the count of 0 leaves an empty
                 // VertexList.
                 ar << DWORD(0) << 1u << 0u << DWORD(0) << DWORD(0) << 0 << 3u << 0 << CString() << DWORD(0);
                 WriteFont(ar, "黑体");
                 ar.WriteCount(0);
             }),
         std::string("Zaventa.Polygon|{D6270217-A8C7-11D6-85D4-00AA006CBFCC}|<FillColor Red=\"0\" Green=\"0\" "
                     "Blue=\"0\" Alpha=\"0\"/><LineColor Red=\"0\" Green=\"0\" Blue=\"0\" Alpha=\"0\"/>"
                     "<LineMode>0</LineMode><LineWidth>1</LineWidth><Close>0</Close><PolyMode>3</PolyMode>"
                     "<Transparent>0</Transparent><Text/><TranValue>255</TranValue>") +
             kFont + "<TextColor Red=\"0\" Green=\"0\" Blue=\"0\" Alpha=\"0\"/><VertexList/>",
         {},
         {"PolyMode", "@Stamp", "@CLSID", "Text", "TextColor"}},
        // The three pictures become the first three references, whatever the header held.
        {[] {
             // Each picture is a kind and a path. Kind 0 keeps the path, kind 1 looks up a library
             // that is not registered and so leaves an empty reference, and kind 2 gives the form
             // with the star.
             oldwork::Object o = Old("CZVDPolyHotspot", 0x103, [](CArchive& ar) {
                 ar << 0 << CString("Image\\常态.bmp") << 1 << CString("未登记库\\a.bmp") << 2
                    << CString("Image\\按下.bmp");
                 ar.WriteCount(2);
                 ar << 5 << 6 << 70 << 80;
             });
             // Four references go in and the pictures take the places of the first three, so the
             // fourth, 旧\3.bmp, is the one that comes through.
             o.materials = {{0, "旧\\0.bmp"}, {0, "旧\\1.bmp"}, {0, "旧\\2.bmp"}, {0, "旧\\3.bmp"}};
             return o;
         }(),
         "Zaventa.PolyHotspot|{D6270210-A8C7-11D6-85D4-00AA006CBFCC}|<VertexList><Vertex X=\"5\" Y=\"6\"/>"
         "<Vertex X=\"70\" Y=\"80\"/></VertexList>",
         {"Image\\常态.bmp", "", "OLEBase://*;Image\\按下.bmp", "旧\\3.bmp"}},
        // Before schema 3 there are no kinds: the paths are kept as stored.
        {Old("CZVDRectHotspot", 2,
             [](CArchive& ar) {
                 // Three bare paths stand here, without kind numbers. The vertex after them is not
                 // written out: the element is expected to have neither a CLSID nor class keys.
                 ar << CString("Image\\甲.bmp") << CString() << CString("Image\\丙.bmp");
                 ar.WriteCount(1);
                 ar << 1 << 1;
             }),
         "Zaventa.RectHotspot|-|",
         {"Image\\甲.bmp", "", "Image\\丙.bmp"}},
        {Old("CZVDDrawPanel", 0x103, [](CArchive& ar) { ar << 0 << 1 << DWORD(0xFFFFFF); }),
         "Zaventa.DrawPanel|{D6270206-A8C7-11D6-85D4-00AA006CBFCC}|<MouseDraw>0</MouseDraw>"
         "<Transparent>1</Transparent><BkColor Red=\"255\" Green=\"255\" Blue=\"255\" Alpha=\"0\"/>"},
        {Old("CZVDDrawPanel", 0x103, [](CArchive& ar) { ar << 1 << 0 << DWORD(0x0000FF); }),
         "Zaventa.DrawPanel|{D6270206-A8C7-11D6-85D4-00AA006CBFCC}|<MouseDraw>1</MouseDraw>"
         "<Transparent>0</Transparent><BkColor Red=\"255\" Green=\"0\" Blue=\"0\" Alpha=\"0\"/>"},
        {Old("CZVDFuncGraphic", 0x103,
             [](CArchive& ar) {
                 // The expression becomes a function entry with "y=" put before it, and the 77
                 // reaches no key. The y range of -5 to 5, the logical origin and the function's
                 // limits of 3.14 are not in the record; the y range is the same in the next case,
                 // although the x range differs.
                 ar << CString("x*x") << DWORD(0xEEEEEE) << DWORD(77) << 1 << 0 << DWORD(0x00FF00) << 100 << 120
                    << 2 << 1 << -10.0 << 0.5 << 1 << 0 << 1000;
             }),
         "Zaventa.FuncGraphic|{D627021E-A8C7-11D6-85D4-00AA006CBFCC}|<BackGroundColor Red=\"238\" Green=\"238\" "
         "Blue=\"238\" Alpha=\"0\"/><Coordinate>1</Coordinate><ShowUnit>0</ShowUnit><CoordinateColor Red=\"0\" "
         "Green=\"255\" Blue=\"0\" Alpha=\"0\"/><Origin X=\"100\" Y=\"120\"/><XUint>2</XUint><YUint>1</YUint>"
         "<XMin>-10.</XMin><XMax>0.5</XMax><Transparent>1</Transparent><HaveNote>0</HaveNote>"
         "<DrawTime>1000</DrawTime><YMin>-5.</YMin><YMax>5.</YMax><LogicalOrigin X=\"0\" Y=\"0\"/>"
         "<FuctionList><Function><Color Red=\"0\" Green=\"0\" Blue=\"0\" Alpha=\"0\"/><Style>0</Style>"
         "<varMax>3.14</varMax><varMin>-3.14</varMin><funExpress>y=x*x</funExpress></Function></FuctionList>",
         {},
         {"@CLSID"}},
        {Old("CZVDFuncGraphic", 0x103,
             [](CArchive& ar) {
                 // An empty expression gives an empty function list and not an entry with a bare
                 // "y=".
                 ar << CString() << DWORD(0xFFFFFF) << DWORD(0) << 1 << 1 << DWORD(0xFF0000) << 0 << 0 << 1 << 1
                    << -5.0 << 5.0 << 0 << 1 << 1000;
             }),
         "Zaventa.FuncGraphic|{D627021E-A8C7-11D6-85D4-00AA006CBFCC}|<BackGroundColor Red=\"255\" Green=\"255\" "
         "Blue=\"255\" Alpha=\"0\"/><Coordinate>1</Coordinate><ShowUnit>1</ShowUnit><CoordinateColor Red=\"0\" "
         "Green=\"0\" Blue=\"255\" Alpha=\"0\"/><Origin X=\"0\" Y=\"0\"/><XUint>1</XUint><YUint>1</YUint>"
         "<XMin>-5.</XMin><XMax>5.</XMax><Transparent>0</Transparent><HaveNote>1</HaveNote>"
         "<DrawTime>1000</DrawTime><YMin>-5.</YMin><YMax>5.</YMax><LogicalOrigin X=\"0\" Y=\"0\"/>"
         "<FuctionList/>",
         {},
         {"@CLSID"}},
        // Before the header held materials, a sound's file becomes its only reference.
        {Old("CZVDSound", 0x102, [](CArchive& ar) { ar << 2u << 0 << CString("Audio\\铃声.wav") << 0; }),
         "Zaventa.Sound|{D6270214-A8C7-11D6-85D4-00AA006CBFCC}|<Loop>2</Loop>",
         {"Audio\\铃声.wav"}},
        {Old("CZVDSound", 0x102, [](CArchive& ar) { ar << 1u << 0 << CString() << 0; }),
         "Zaventa.Sound|{D6270214-A8C7-11D6-85D4-00AA006CBFCC}|<Loop>1</Loop>"},
        {[] {
             // At 0x103 the header holds the materials: the one reference comes from there, and
             // the record's own "x" appears nowhere in the result.
             oldwork::Object o = Old("CZVDSound", 0x103, [](CArchive& ar) { ar << 0u << 2 << CString("x") << 0; });
             o.materials = {{2, "Audio\\钟.wav"}};
             return o;
         }(),
         "Zaventa.Sound|{D6270214-A8C7-11D6-85D4-00AA006CBFCC}|<Loop>0</Loop>",
         {"OLEBase://*;Audio\\钟.wav"}},
        {Old("CZVDMp3", 0x102, [](CArchive& ar) { ar << 3u << 2 << CString("mp3\\歌.mp3"); }),
         "Zaventa.Mp3|{D627020E-A8C7-11D6-85D4-00AA006CBFCC}|<CycAll>0</CycAll><Loop>3</Loop>",
         {"OLEBase://*;mp3\\歌.mp3"},
         {"CycAll", "@Stamp", "@CLSID"}},  // the player plays MP3 objects as sounds
        {Old("CZVDMp3", 0x103, [](CArchive& ar) { ar << 0u << 0 << CString("mp3\\歌.mp3") << 1; }),
         "Zaventa.Mp3|{D627020E-A8C7-11D6-85D4-00AA006CBFCC}|<CycAll>1</CycAll><Loop>0</Loop>",
         {},
         {"CycAll", "@Stamp", "@CLSID"}},
        {Old("CZVDAudioCD", 0x103, [](CArchive& ar) { ar << 1u << 2u << 5u; }),
         "Zaventa.AudioCD|{D6270201-A8C7-11D6-85D4-00AA006CBFCC}|<Loop>1</Loop><PlayMode>2</PlayMode>"
         "<PlayList>5</PlayList>"},
        // "StartTime" is written twice; the start flag stays.
        {Old("CZVDMovie", 0x102,
             [](CArchive& ar) { ar << 0 << CString("Video\\片.avi") << 500u << 9000u << 2u << 1; }),
         "Zaventa.Movie|{D627020D-A8C7-11D6-85D4-00AA006CBFCC}|<StartTime>1</StartTime><EndTime>9000</EndTime>"
         "<Loop>2</Loop><CycAll>1</CycAll><EndThenExit>1</EndThenExit>",
         {"Video\\片.avi"},
         {"StartTime", "EndTime", "CycAll"}},
        {[] {
             // At 0x103 the record ends in three flags, where the 0x102 movie above has one. The
             // path stands both in the record and in the header, yet a single reference is
             // expected.
             oldwork::Object o = Old("CZVDMovie", 0x103, [](CArchive& ar) {
                 ar << 2 << CString("Video\\片.avi") << 0u << 0u << 1u << 0 << 0 << 0;
             });
             o.materials = {{2, "Video\\片.avi"}};
             return o;
         }(),
         "Zaventa.Movie|{D627020D-A8C7-11D6-85D4-00AA006CBFCC}|<StartTime>0</StartTime><EndTime>0</EndTime>"
         "<Loop>1</Loop><CycAll>0</CycAll><EndThenExit>0</EndThenExit>",
         {"OLEBase://*;Video\\片.avi"},
         {"StartTime", "EndTime", "CycAll"}},
        // The Flash file replaces the header's first reference.
        {[] {
             // The 0x103 record stops at the size style, so Transparent comes out as 0. The 0x104
             // record in the next case adds the flag.
             oldwork::Object o = Old("CZVDFlash", 0x103,
                                     [](CArchive& ar) { ar << 1u << 2 << CString("Flash\\新.swf") << 2u; });
             o.materials = {{0, "Flash\\旧.swf"}, {0, "Flash\\二.swf"}};
             return o;
         }(),
         "Zaventa.Flash|{D6270207-A8C7-11D6-85D4-00AA006CBFCC}|<Loop>1</Loop><SizeStyle>2</SizeStyle>"
         "<Transparent>0</Transparent>",
         {"OLEBase://*;Flash\\新.swf", "Flash\\二.swf"}},
        {Old("CZVDFlash", 0x104, [](CArchive& ar) { ar << 0u << 0 << CString("Flash\\动画.swf") << 0u << 1; }),
         "Zaventa.Flash|{D6270207-A8C7-11D6-85D4-00AA006CBFCC}|<Loop>0</Loop><SizeStyle>0</SizeStyle>"
         "<Transparent>1</Transparent>",
         {"Flash\\动画.swf"}},
    };
    std::vector<oldwork::Object> objects;
    for (const Case& c : cases) objects.push_back(c.old);
    // One job converts everything, so a record read to the wrong length could also upset the
    // objects after it. The count is asserted before the elements are indexed.
    const std::vector<IXMLDOMElementPtr> elements = Convert(objects);
    ASSERT_EQ(elements.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].old.className + " #" + std::to_string(i));
        IXMLDOMElementPtr e = elements[i];
        EXPECT_EQ(Attr(e, "name"), text::Utf8ToGbk(std::string(u8"对象") + cases[i].old.className));
        EXPECT_EQ(ClassKeys(e), text::GbkToUtf8(cases[i].keys));
        std::vector<std::string> materials;
        for (int m = 0; Material(e, m) != "-"; ++m) materials.push_back(text::Utf8ToGbk(Material(e, m)));
        EXPECT_EQ(materials, cases[i].materials);
        // The music CD is left out because no player class answers to its stamp, as the last check
        // confirms.
        if (Attr(e, "Stamp") != "Zaventa.AudioCD") ExpectPlayerRoundTrip(e, cases[i].notCarried);
    }
    // Old-list materials count as the object's default material.
    EXPECT_EQ(Key(elements[12], "DefaultMtNum"), "1");
    // Indexes 12 and 13 are the two 0x102 sounds, with and without a file, so a case added before
    // them shifts both. The one with a file gets 1; the other has no such key at all.
    EXPECT_EQ(Key(elements[13], "DefaultMtNum"), "-");
    // The player's registry has no music CD.
    EXPECT_EQ(CreateObjectByStamp("Zaventa.AudioCD"), nullptr);
}

TEST_F(ObjectClassesTest, OleItemsGoToTheNewLibraryAsItemsThePlayerLoads)
{
    conv::CZVDOleItem chart, formula;
    chart.ItemNumber = 1;
    chart.Storage = {'C', 'H', 'A', 'R', 'T'};
    formula.ItemNumber = 2;
    // A compound file keeps streams under 4096 bytes in its mini stream and larger ones in
    // ordinary sectors, so the short item and this one are stored in different ways.
    formula.Storage.assign(5000, 'F');
    oldwork::Object first = Old("CZVDOleObj", 0x103, OleFields(2540, 1270, &chart));
    // The first object has a header reference that its item replaces, and the second has none. The
    // third has a reference but a null item, so its reference must survive.
    first.materials = {{0, "旧\\图表.ole"}};
    oldwork::Object second = Old("CZVDOleObj", 0x103, OleFields(100, 200, &formula));
    oldwork::Object empty = Old("CZVDOleObj", 0x103, OleFields(0, 0, nullptr));
    empty.materials = {{0, "旧\\空.ole"}};
    // The page's OLE list names the items again, one of them twice, and one item no object holds.
    conv::CZVDOleItem loose;
    // Five list entries name three items, but just the two held by objects may reach the library:
    // the list alone stores nothing, and a repeated entry adds no copy.
    const std::vector<IXMLDOMElementPtr> elements =
        Convert({first, second, empty}, {&chart, &formula, &loose, &loose, &chart});
    ASSERT_EQ(elements.size(), 3u);

    const std::map<std::string, std::string> items = Streams(Disk(u8"_新作品.zvb"), "OLEITEM");
    ASSERT_EQ(items.size(), 2u);
    std::set<std::string> names;
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        IXMLDOMElementPtr e = elements[i];
        EXPECT_EQ(ClassKeys(e), i == 0 ? "Zaventa.OLE|{D627020F-A8C7-11D6-85D4-00AA006CBFCC}|<Size Cx=\"2540\" Cy=\"1270\"/>"
                                       : "Zaventa.OLE|{D627020F-A8C7-11D6-85D4-00AA006CBFCC}|<Size Cx=\"100\" Cy=\"200\"/>");
        const std::string ref = Material(e, 0);
        ASSERT_EQ(ref.rfind("OLEBase://*;OLEITEM", 0), 0u) << ref;
        const std::string name = ref.substr(std::string("OLEBase://*;").size());
        names.insert(name);
        // The reader's key is the full path inside the file while the reference holds a name, so
        // the match is on the end of the key.
        auto item = std::find_if(items.begin(), items.end(), [&](const auto& kv) {
            return kv.first.size() >= name.size() && kv.first.compare(kv.first.size() - name.size(), name.size(), name) == 0;
        });
        ASSERT_NE(item, items.end()) << name;
        // The item's archive and the library's trailer; the player reads the item back.
        const std::string& bytes = item->second;
        ASSERT_GT(bytes.size(), 28u);
        const std::string archive = bytes.substr(0, bytes.size() - 28);
        const std::string storage = i == 0 ? "CHART" : std::string(5000, 'F');
        // The storage bytes close the archive, after the item's own fields, so they are compared
        // from the end.
        EXPECT_EQ(archive.substr(archive.size() - storage.size()), storage);
        std::unique_ptr<CZVDOleItem> loaded =
            CZVDOleItem::Load(reinterpret_cast<const uint8_t*>(archive.data()), archive.size());
        EXPECT_TRUE(loaded);
        // The player's OLE object writes only its header back: what it loaded is checked.
        CZVDOleObj player;
        ASSERT_TRUE(player.LoadXML(e));
        EXPECT_EQ(player.Size.cx, i == 0 ? 2540 : 100);
        EXPECT_EQ(player.Size.cy, i == 0 ? 1270 : 200);
        CString source;
        player.GetMaterialSource(source, 0);
        EXPECT_EQ(text::GbkToUtf8(source.GetString()), ref);
    }
    EXPECT_EQ(names.size(), 2u);
    // Without an item nothing is stored, the header's reference stays and the report says so.
    EXPECT_EQ(Material(elements[2], 0), u8"旧\\空.ole");
    // The report holds GBK text with CR LF line ends and is searched as stored; it is converted
    // only for the failure message.
    const std::string report = Report(u8"新作品");
    EXPECT_NE(report.find("  对象 对象CZVDOleObj 内部素材保存不成功!!! \r\n"), std::string::npos) << text::GbkToUtf8(report);
}

// Two OLE objects that draw the same name (a second conversion into the library, or names
// repeating within a large work) each keep their own item.
TEST_F(ObjectClassesTest, OleItemsPassOverNamesTheLibraryHolds)
{
    const std::string libPath = Disk(u8"重名库.zvb");
    std::string refs[2];
    const char* const data[2] = {"FIRST", "SECOND"};
    for (int i = 0; i < 2; ++i) {
        // The same seed in both rounds makes the second object draw the name that the first has
        // stored. Without it the names would differ by chance and the clash would not arise.
        std::srand(7);
        conv::CZVDOleObj object;
        object.OleItem = new conv::CZVDOleItem;
        object.OleItem->Owner = &object;
        object.OleItem->Storage.assign(data[i], data[i] + std::strlen(data[i]));
        // The library is opened afresh in each round, so the second object meets the first one's
        // item as content of the file. That depends on the Commit further down in the round
        // before.
        conv::CMaterialBase lib(CString(text::Utf8ToGbk(libPath).c_str()), 2, 0);
        ASSERT_TRUE(object.SaveEmbeddedMaterial(&lib));
        lib.Commit();
        CString source = object.MaterialSource.GetSize() > 0 ? object.MaterialSource[0] : CString();
        refs[i] = source.GetString();
    }
    ASSERT_NE(refs[0], refs[1]);
    const std::map<std::string, std::string> items = Streams(libPath, "OLEITEM");
    ASSERT_EQ(items.size(), 2u);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(refs[i]);
        ASSERT_EQ(refs[i].rfind("OLEBase://*;", 0), 0u);
        auto item = items.find(refs[i].substr(std::string("OLEBase://*;").size()));
        ASSERT_NE(item, items.end());
        ASSERT_GT(item->second.size(), 28u);
        const std::string archive = item->second.substr(0, item->second.size() - 28);
        // Each item still ends in its own text, so the second store took a new name and did not
        // write over FIRST.
        EXPECT_EQ(archive.substr(archive.size() - std::strlen(data[i])), data[i]);
    }
}

TEST_F(ObjectClassesTest, DamagedRecordsEndThePageWithTheObjectsBeforeThem)
{
    // Each record goes wrong in its own way: a count or length that promises more than follows,
    // fields that run out, or an object of another class. In each case the page must end at the
    // damaged object and the job must still write a work that loads.
    struct Damage {
        const char* what;
        oldwork::Object old;
    } damages[] = {
        {"vertex count past the end", Old("CZVDPolygon", 0x103,
                                          [](CArchive& ar) {
                                              ar << DWORD(0) << 1u << 0u << DWORD(0) << DWORD(0) << 0 << 0u << 0
                                                 << CString() << DWORD(0);
                                              WriteFont(ar, "黑体");
                                              // The count announces 268435456 vertices and none is
                                              // written after it.
                                              ar.WriteCount(0x10000000);
                                          })},
        {"item storage past the end", Old("CZVDOleObj", 0x103,
                                          [](CArchive& ar) {
                                              LongItem item;
                                              ar << 1 << 1;
                                              ar.WriteObject(&item);
                                          })},
        {"short function graph", Old("CZVDFuncGraphic", 0x103, [](CArchive& ar) { ar << CString("x") << 1; })},
        {"other class where the item stands", Old("CZVDOleObj", 0x103,
                                                  [](CArchive& ar) {
                                                      // The line object is valid in itself and just its
                                                      // class is wrong for the place, so the class has to
                                                      // be checked before the object is used as an item.
                                                      conv::CZVDLine line;
                                                      ar << 1 << 1;
                                                      ar.WriteObject(&line);
                                                  })},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.what);
        // An intact drawing board goes first: its element must survive, while the damaged object
        // must leave none, not even a half-filled one.
        oldwork::Object before = Old("CZVDDrawPanel", 0x103, [](CArchive& ar) { ar << 0 << 1 << DWORD(0xFFFFFF); });
        const std::vector<IXMLDOMElementPtr> elements = Convert({before, d.old}, {}, false);
        ASSERT_EQ(elements.size(), 1u);
        EXPECT_EQ(Attr(elements[0], "Stamp"), "Zaventa.DrawPanel");
    }
}

}  // namespace test_converter_object_classes
