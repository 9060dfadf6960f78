// What the XML archive costs over the parser beneath it: a work-like document of 5,000
// label objects (100 pages of 50) is loaded into the DOM and every key of every page
// header and object is read through CXMLArchive, the way the loaders read them; the
// same bytes are parsed by bare libxml2 in the same run. Goal: archive / bare <= 2, taken
// in rounds of one pass of each (BM_WholePassAgainstBare).
#include <benchmark/benchmark.h>

#include <libxml/parser.h>

#include <cstdio>
#include <string>

#include "bench/brief.h"
#include "bench/cputime_reporter.h"
#include "bench/rounds.h"
#include "docmodel/XMLSerializers.h"

namespace {

// Together these give the 5,000 labels that LoadThroughArchive's callers compare its result with,
// so a change here changes the expected count as well as the document.
constexpr int kPages = 100;
constexpr int kObjectsPerPage = 50;

// The attribute makes the compiler check each call's values against the format: argument 2 is the
// format and the values start at argument 3. It stands on a declaration of its own because GCC
// does not take it there on a definition.
void Add(std::string& s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void Add(std::string& s, const char* format, ...)
{
    // One call's formatted text, with its closing zero, has to fit in this buffer: n below is the
    // length of the whole text whether or not it fitted, and that many bytes are appended. A long
    // element is therefore written by several calls, as in AddObject.
    char buf[1024];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(buf, sizeof buf, format, args);
    va_end(args);
    s.append(buf, static_cast<size_t>(n));
}

// Each label gets two of these, one among the common keys and one among its own, and only the
// height tells them apart.
void AddFont(std::string& s, int height)
{
    Add(s,
        "<LogFont><lfFaceName>宋体</lfFaceName><lfCharSet>134</lfCharSet><lfWeight>400</lfWeight>"
        "<lfHeight>%d</lfHeight><lfWidth>0</lfWidth><lfClipPrecision>2</lfClipPrecision>"
        "<lfEscapement>0</lfEscapement><lfItalic>0</lfItalic><lfOrientation>0</lfOrientation>"
        "<lfOutPrecision>3</lfOutPrecision><lfPitchAndFamily>2</lfPitchAndFamily><lfQuality>4</lfQuality>"
        "<lfStrikeOut>0</lfStrikeOut><lfUnderline>0</lfUnderline></LogFont>",
        height);
}

// The element order is that of the writers: common header, then the label's keys.
void AddObject(std::string& s, int page, int i)
{
    // The label's number in the whole work, counted across pages: label 3 of page 2 is 2 * 50 + 3
    // = 103, and the last one is 99 * 50 + 49 = 4999. The names built from it are therefore all
    // different.
    int n = page * kObjectsPerPage + i;
    Add(s,
        "<ZaventaObj name=\"标签%d\" Stamp=\"Zaventa.Label\" CLSID=\"{D627020B-A8C7-11D6-85D4-00AA006CBFCC}\">"
        "<Location Top=\"%d\" Left=\"%d\" Right=\"%d\" Bottom=\"%d\"/><StartTime>%d</StartTime>"
        "<ScrollInfo><Max>200</Max><ScrollName>滚动条1</ScrollName></ScrollInfo><DragEnable>1</DragEnable>"
        "<Text>第%d页的标签</Text>",
        n, 10 + i, 20 + i, 220 + i, 60 + i, i * 100, page);
    AddFont(s, -12);
    // The values follow the order of the placeholders: library, picture, sound, the label named in
    // the script, and the rotation. Label 103, with i = 3, gets lib5.zvb (103 % 7), pic103.png,
    // sound103.wav and a rotation of 3.5. The remainder keeps the library names to seven, lib0 to
    // lib6.
    Add(s,
        "<TextColor Red=\"0\" Green=\"0\" Blue=\"255\" Alpha=\"0\"/><AniPathTime>3000</AniPathTime>"
        "<TargetRect Top=\"1\" Left=\"2\" Right=\"300\" Bottom=\"400\"/>"
        "<MaterialSource><ELEMENT0>OLEBase://lib%d.zvb;图片\\pic%d.png</ELEMENT0>"
        "<ELEMENT1>sound%d.wav</ELEMENT1></MaterialSource>"
        "<SimpleEvent Seq=\"0\"><Description>单击</Description><Script>ExecSysMethod(\"RelSceneSkip\", 1)</Script>"
        "<VisualControl/></SimpleEvent>"
        "<KeyEvent><VisualKey>13</VisualKey><Defined>1</Defined><Enable>1</Enable><Description>回车</Description>"
        "<Action><Description/><Script>ExecObjMethod(\"标签%d\", \"Hide\")</Script><VisualControl/></Action>"
        "</KeyEvent><Rotate>%d.5</Rotate><ScaleX>1.</ScaleX><ScaleY>0.333333333333333</ScaleY>",
        n % 7, n, n, n, i);
    // From here on come the label's own keys. LogFont, Text and TextColor thus stand twice in one
    // object, and ReadCommonHeader and ReadLabel both ask for them.
    AddFont(s, -29);
    Add(s,
        "<Text>第%d页的标签</Text><TextColor Red=\"0\" Green=\"0\" Blue=\"255\" Alpha=\"0\"/>"
        "<TextBkColor Red=\"255\" Green=\"255\" Blue=\"255\" Alpha=\"0\"/><Align>0</Align><BackMode>1</BackMode>"
        "<Format>32</Format><DrawMode>0</DrawMode><HighLightColor Red=\"255\" Green=\"255\" Blue=\"255\" "
        "Alpha=\"0\"/><EnterEffect>1</EnterEffect><EnterEffectParam><MainType>1</MainType><SubType>2</SubType>"
        "<Speed>10</Speed></EnterEffectParam><ExitEffect>0</ExitEffect><ExitEffectParam><MainType>0</MainType>"
        "<SubType>0</SubType><Speed>1</Speed></ExitEffectParam></ZaventaObj>",
        page);
}

// Builds the document as one string: the project header with its list of pages, then the pages,
// each a closed SceneInfo followed by its labels as siblings. ReadEveryKey relies on that shape
// when it selects the labels from the page and not from its header.
std::string MakeWork()
{
    std::string s = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<ZaventaProject><ProjectInfo VERSION=\"3\" "
                    "ProjectName=\"基准作品\" ScreenHeight=\"600\" ScreenWidth=\"800\">"
                    "<CreateTime>2003-05-17T08:30:00+08:00</CreateTime><BackGroundSound/>"
                    "<StartScene>页面0</StartScene><Description/><SceneTreeNodeList>";
    // The levels alternate 0, 1, 0, 1, and the names match those the pages get below.
    for (int p = 0; p < kPages; ++p) Add(s, "<SceneTreeNode Level=\"%d\" SceneName=\"页面%d\"/>", p % 2, p);
    s += "</SceneTreeNodeList></ProjectInfo>";
    for (int p = 0; p < kPages; ++p) {
        Add(s,
            "<ZaventaScene name=\"页面%d\" VERSION=\"3\"><SceneInfo><SceneName>页面%d</SceneName><VERSION>3</VERSION>"
            "<CreateTime>2003-05-17T08:30:00+08:00</CreateTime>"
            "<BkColor1 Red=\"255\" Green=\"255\" Blue=\"255\" Alpha=\"0\"/>"
            "<BkColor2 Red=\"0\" Green=\"128\" Blue=\"255\" Alpha=\"0\"/><BGSelected>0</BGSelected><BGImage/>"
            "<BGStyle>0</BGStyle><EnterEffect>3</EnterEffect><EnterEffectParam><MainType>3</MainType>"
            "<SubType>1</SubType><Speed>5</Speed></EnterEffectParam><ColorFillStyle>4</ColorFillStyle>"
            "<Description/><SimpleEventMap>64</SimpleEventMap><SimpleEvent Seq=\"6\"><Description/>"
            "<Script>PlayBkSound()</Script><VisualControl/></SimpleEvent></SceneInfo>",
            p, p);
        for (int i = 0; i < kObjectsPerPage; ++i) AddObject(s, p, i);
        s += "</ZaventaScene>";
    }
    s += "</ZaventaProject>\n";
    return s;
}

// The text is built at the first call and shared afterwards. The benchmarks call this ahead of
// their timed loops, so making the text is not measured and they all work on the same bytes.
const std::string& Work()
{
    static const std::string work = MakeWork();
    return work;
}

// Everything a loaded object holds; the reads land here.
struct Object {
    // The reader functions fill these in place. ReadEveryKey makes a new Object for each label, so
    // the initial values here apply afresh and nothing is left over from the label before.
    CString name, text, scrollName, aniPathObject;
    RECT location = {};
    UINT startTime = 0, stayTime = 0, aniPathTime = 5000, aniPathStyle = 0, aniPathMode = 0;
    int initActive = 1, scrollable = 0, autoInit = 1, scrollMin = 0, scrollMax = 100, page = 10, line = 1, pos = 0;
    int dragEnable = 0, snap = 0, group = 0, locked = 0, visible = 1, aniPathLoop = 0, beginAtEnter = 1;
    int startPathAt = 0, defaultMt = 0;
    LOGFONT font = {};
    COLORREF textColor = 0, bkColor = 0xFFFFFF, highLight = 0xFFFFFF;
    CStringArray materials;
    // One slot for each Seq from 0 to 31; bit Seq of simpleMask is set when ReadCommonHeader fills
    // the slot.
    tagScriptInfo simpleEvents[32];
    ULONG simpleMask = 0;
    int keyEvents = 0;
    double rotate = 0, scaleX = 1, scaleY = 1;
    UINT align = 0, format = 32, drawMode = 0;
    int backMode = 1, enterEffect = 0, exitEffect = 0;
    tagEffectParam enter, exit;
};

// Hands the element straight on to SerializeScript. The Seq attribute is not read here:
// ReadCommonHeader takes it from the element that ReadNextElement returns.
void SerializeSimpleEventSeq(CXMLArchive& ar, IXMLDOMElement* element, void* data)
{
    SerializeScript(ar, element, data);
}

// The common object header, in the order its loader reads it.
void ReadCommonHeader(IXMLDOMElement* element, Object& o)
{
    CXMLArchive ar;
    ar.SetLoadingNode(element);
    ar.ReadString("name", o.name);
    // The two values read with TRUE, this name and Seq further down, are attributes in the text
    // AddObject writes. The object has no child element called name for the call above to find.
    ar.ReadString("name", o.name, TRUE);
    // AddObject writes no InitActive, and the same goes for StayTime, Scrollable, ObjectGroup,
    // AniPathLoop and several more. Asking for keys that are absent is part of the measured work.
    ar.ReadInt("InitActive", o.initActive);
    ar.ReadRect("Location", o.location);
    // The same rectangle a second time, through the general call with a callback, so both ways of
    // reading it are in the measured time.
    ar.SerializeElement("Location", &o.location, SerializeRect);
    ar.ReadUInt("StartTime", o.startTime);
    ar.ReadUInt("StayTime", o.stayTime);
    CString ignored;
    // The call is made for the element it returns, not for the text. When there is one, a second
    // archive is set on it, so that short keys such as Min, Max and Pos are looked up in
    // ScrollInfo and not in the object.
    IXMLDOMElementPtr scroll = ar.ReadString("ScrollInfo", ignored);
    if (scroll) {
        CXMLArchive sa;
        sa.SetLoadingNode(scroll);
        sa.ReadInt("Scrollable", o.scrollable);
        sa.ReadInt("AutoInit", o.autoInit);
        sa.ReadInt("Min", o.scrollMin);
        sa.ReadInt("Max", o.scrollMax);
        sa.ReadInt("Page", o.page);
        sa.ReadInt("Line", o.line);
        sa.ReadInt("Pos", o.pos);
        sa.ReadString("ScrollName", o.scrollName);
    }
    ar.ReadInt("DragEnable", o.dragEnable);
    ar.ReadInt("SnapToTarget", o.snap);
    ar.ReadInt("ObjectGroup", o.group);
    ar.ReadInt("LockedInEditor", o.locked);
    ar.ReadInt("VisibleInEditor", o.visible);
    ar.ReadString("Text", o.text);
    ar.SerializeElement("LogFont", &o.font, SerializeLogFont);
    ar.SerializeElement("TextColor", &o.textColor, SerializeColor);
    ar.ReadString("AniPathObject", o.aniPathObject);
    ar.ReadInt("AniPathLoop", o.aniPathLoop);
    ar.ReadUInt("AniPathTime", o.aniPathTime);
    ar.ReadUInt("AniPathStyle", o.aniPathStyle);
    ar.ReadUInt("AniPathMode", o.aniPathMode);
    ar.ReadInt("AniPathBeginAtEnter", o.beginAtEnter);
    ar.ReadInt("StartPathAt", o.startPathAt);
    ar.ReadInt("DefaultMtNum", o.defaultMt);
    ar.ReadStringArray("MaterialSource", o.materials);
    // The pattern for repeated elements: SelectElements gives their number, then each
    // ReadNextElement takes the next one. Each selection is read through before the same archive
    // starts another. The rectangle itself is dropped, as only the cost of reading it matters.
    int n = ar.SelectElements("TargetRect");
    for (int i = 0; i < n; ++i) {
        RECT rc = {};
        ar.ReadNextElement(&rc, SerializeRect);
    }
    n = ar.SelectElements("SimpleEvent");
    for (int i = 0; i < n; ++i) {
        tagScriptInfo script;
        IXMLDOMElementPtr e = ar.ReadNextElement(&script, SerializeSimpleEventSeq);
        CXMLArchive seq;
        seq.SetLoadingNode(e);
        // Starts outside the valid range, so an event whose Seq does not set it is left out below.
        int index = -1;
        seq.ReadInt("Seq", index, TRUE);
        // Keeps both the array index and the shift within 32. For AddObject's Seq of 0 the script
        // goes to slot 0 and the mask becomes 1; a Seq of 32 would be passed over.
        if (index >= 0 && index < 32) {
            o.simpleEvents[index] = script;
            o.simpleMask |= 1u << index;
        }
    }
    n = ar.SelectElements("KeyEvent");
    for (int i = 0; i < n; ++i) {
        tagKeyEventInfo key;
        if (ar.ReadNextElement(&key, SerializeKeyEvent)) ++o.keyEvents;
    }
    // The document has no CustomEvent elements, so what this adds to the time is the search for
    // them.
    n = ar.SelectElements("CustomEvent");
    for (int i = 0; i < n; ++i) {
        tagCustomEventInfo custom;
        ar.ReadNextElement(&custom, SerializeCustomEvent);
    }
    ar.ReadDouble("Rotate", o.rotate);
    ar.ReadDouble("ScaleX", o.scaleX);
    ar.ReadDouble("ScaleY", o.scaleY);
}

void ReadLabel(IXMLDOMElement* element, Object& o)
{
    // The common keys come first and the label's own after them. LogFont, Text and TextColor go
    // into the same fields both times. The archive below is a new one on the same element and
    // shares no selection with the one used inside this call.
    ReadCommonHeader(element, o);
    CXMLArchive ar;
    ar.SetLoadingNode(element);
    ar.SerializeElement("LogFont", &o.font, SerializeLogFont);
    ar.ReadString("Text", o.text);
    ar.SerializeElement("TextColor", &o.textColor, SerializeColor);
    ar.SerializeElement("TextBkColor", &o.bkColor, SerializeColor);
    ar.ReadUInt("Align", o.align);
    ar.ReadInt("BackMode", o.backMode);
    ar.ReadUInt("Format", o.format);
    ar.ReadUInt("DrawMode", o.drawMode);
    ar.SerializeElement("HighLightColor", &o.highLight, SerializeColor);
    ar.ReadInt("EnterEffect", o.enterEffect);
    ar.SerializeElement("EnterEffectParam", &o.enter, SerializeTransition);
    ar.ReadInt("ExitEffect", o.exitEffect);
    ar.SerializeElement("ExitEffectParam", &o.exit, SerializeTransition);
}

// The page header keys, in the order their loader reads them.
void ReadSceneInfo(IXMLDOMElement* element)
{
    CXMLArchive ar;
    ar.SetLoadingNode(element);
    // All of these are locals dropped at the return, since only the cost of the reads counts. The
    // grid keys and StayTime are not in the pages MakeWork writes, so those reads are searches
    // without a find.
    int showGrid = 1;
    UINT gridInterval = 20, gridUnit = 0, version = 3, bgStyle = 0, fillStyle = 4, stay = 0;
    COLORREF gridColor = 0xC0C0C0, bk1 = 0xFFFFFF, bk2 = 0xFFFFFF;
    CString name, image, description;
    CTime created;
    int bgSelected = 0, enterEffect = 0;
    tagEffectParam enter;
    ULONG eventMap = 0;
    ar.ReadInt("ShowGrid", showGrid);
    ar.ReadUInt("GridInterval", gridInterval);
    ar.ReadUInt("GridUnit", gridUnit);
    ar.SerializeElement("GridColor", &gridColor, SerializeColor);
    ar.ReadString("SceneName", name);
    ar.ReadUInt("VERSION", version);
    ar.ReadTime("CreateTime", created);
    ar.SerializeElement("BkColor1", &bk1, SerializeColor);
    ar.SerializeElement("BkColor2", &bk2, SerializeColor);
    ar.ReadInt("BGSelected", bgSelected);
    ar.ReadString("BGImage", image);
    ar.ReadUInt("BGStyle", bgStyle);
    ar.ReadInt("EnterEffect", enterEffect);
    ar.SerializeElement("EnterEffectParam", &enter, SerializeTransition);
    ar.ReadUInt("ColorFillStyle", fillStyle);
    ar.ReadString("Description", description);
    // MakeWork writes 64 here, which is 1 << 6, and gives the page one SimpleEvent with Seq 6. The
    // two are not checked against each other.
    ar.ReadULong("SimpleEventMap", eventMap);
    ar.ReadUInt("StayTime", stay);
    int n = ar.SelectElements("SimpleEvent");
    for (int i = 0; i < n; ++i) {
        tagScriptInfo script;
        ar.ReadNextElement(&script, SerializeScript);
    }
}

// Reads every page and object of a loaded work; the objects read.
int ReadEveryKey(IXMLDOMDocument* doc)
{
    IXMLDOMElementPtr root = doc->GetdocumentElement();
    CXMLArchive ar;
    ar.SetLoadingNode(root);
    int objects = 0;
    int pages = ar.SelectElements("ZaventaScene");
    for (int p = 0; p < pages; ++p) {
        // The callback captures nothing, so the counter's address travels to it through the
        // untyped data argument.
        struct Walk {
            int* objects;
        } walk = {&objects};
        ar.ReadNextElement(&walk, [](CXMLArchive& page, IXMLDOMElement*, void* data) {
            CString ignored;
            IXMLDOMElementPtr info = page.ReadString("SceneInfo", ignored);
            // A page without SceneInfo loses only its header reads; its labels are still read and
            // counted.
            if (info) ReadSceneInfo(info);
            int n = page.SelectElements("ZaventaObj");
            for (int i = 0; i < n; ++i) {
                Object o;
                page.ReadNextElement(&o, [](CXMLArchive&, IXMLDOMElement* e, void* d) {
                    ReadLabel(e, *static_cast<Object*>(d));
                });
                // Counts each label selected, whatever became of reading it. The total shows that
                // the document held the expected labels, not that their values were right.
                ++*static_cast<Walk*>(data)->objects;
            }
        });
    }
    return objects;
}

// Loads the work into the DOM and reads every page and object.
__attribute__((noinline)) int LoadThroughArchive(const std::string& bytes)
{
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    // -1 can equal no count of labels, so a caller's one comparison with 5,000 catches a failed
    // load as well as a short one. The smart pointer releases the document on return, which puts
    // its teardown inside the measured pass, just as the bare parse includes xmlFreeDoc.
    if (doc->loadFromBuffer(bytes.data(), bytes.size()) != VARIANT_TRUE) return -1;
    return ReadEveryKey(doc);
}

void BM_ArchiveLoadAndReadEveryKey(benchmark::State& state)
{
    const std::string& bytes = Work();
    // Once untimed: the first pass also grows the heap, which no later load pays.
    LoadThroughArchive(bytes);
    for (auto _ : state) {
        int n = LoadThroughArchive(bytes);
        if (n != kPages * kObjectsPerPage) state.SkipWithError("the work did not load");
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
// RatioReporter finds this result by the benchmark's name written as a string, as it does for the
// three that follow, so a renamed function must be renamed there too.
BENCHMARK(BM_ArchiveLoadAndReadEveryKey)->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(3.0));

// The reads alone, on a work loaded once.
void BM_ArchiveReadEveryKeyOnly(benchmark::State& state)
{
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    // After an error reported ahead of the loop the library runs no iteration, so ReadEveryKey is
    // not called on a document that did not load.
    if (doc->loadFromBuffer(Work().data(), Work().size()) != VARIANT_TRUE) state.SkipWithError("no work");
    for (auto _ : state) {
        int n = ReadEveryKey(doc);
        benchmark::DoNotOptimize(n);
    }
}
BENCHMARK(BM_ArchiveReadEveryKeyOnly)->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(3.0));

void BM_DomLoadOnly(benchmark::State& state)
{
    const std::string& bytes = Work();
    for (auto _ : state) {
        // Made inside the loop, so every iteration pays for creating and releasing the document as
        // the whole pass does. This lets the time stand beside that of the reads alone as the
        // other part of the pass.
        IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
        VARIANT_BOOL ok = doc->loadFromBuffer(bytes.data(), bytes.size());
        if (ok != VARIANT_TRUE) state.SkipWithError("the work did not load");
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_DomLoadOnly)->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(3.0));

void BM_BareLibxml2Parse(benchmark::State& state)
{
    const std::string& bytes = Work();
    for (auto _ : state) {
        // NONET keeps the parser off the network and NOBLANKS drops text nodes that are only white
        // space. The null encoding leaves the choice to the document's own declaration. Freeing
        // the tree belongs to the timed work, and xmlFreeDoc accepts null.
        xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "work.xzv", nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOBLANKS);
        if (!doc) state.SkipWithError("libxml2 did not parse the work");
        xmlFreeDoc(doc);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_BareLibxml2Parse)->Unit(benchmark::kMillisecond)->MinTime(bench::Seconds(3.0));

// The whole pass against the bare parse in rounds of one of each (the thread's CPU time):
// one benchmark after the other, their ratio read 1.50 and 2.39 in full runs an hour apart.
void BM_WholePassAgainstBare(benchmark::State& state)
{
    const std::string& bytes = Work();
    LoadThroughArchive(bytes);
    bool loaded = true;
    // The call stands before && loaded on purpose: the other way round, one failure would stop all
    // later passes from running and their rounds would time almost nothing. Once false, the flag
    // stays false.
    auto whole = [&] { loaded = LoadThroughArchive(bytes) == kPages * kObjectsPerPage && loaded; };
    auto bare = [&] {
        xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "work.xzv", nullptr,
                                      XML_PARSE_NONET | XML_PARSE_NOBLANKS);
        loaded = doc && loaded;
        xmlFreeDoc(doc);
    };
    bench::Rounds rounds(2);
    // The place in the list is the side's number, so whole is 0 and bare is 1 in the call to
    // Counters below. Swapping them here would turn the ratio upside down.
    for (auto _ : state) rounds.Take(bench::ThreadSeconds, {whole, bare});
    if (!loaded) state.SkipWithError("the work did not load");
    rounds.Counters(state, "whole_over_bare", 0, 1);
}
BENCHMARK(BM_WholePassAgainstBare)->Unit(benchmark::kMillisecond)->Iterations(bench::Times(12));

// One element with n attributes loaded into the DOM: up to the limit of attributes an
// element may have it loads and its last attribute is read; beyond it the load is refused.
// Time grows with n, not n^2, either way (libxml2 2.9's own check for repeated names is
// quadratic, and the refusal comes before it).
void BM_DomLoadManyAttributes(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    // The limit itself still loads. This flag picks the expected outcome, so one body covers both
    // the accepted and the refused sizes.
    const bool loads = n <= kXmlMaxAttributes;
    std::string bytes = "<m";
    // For n = 3 the element is <m a0="0" a1="1" a2="2"/> and the attribute read back is a2. The
    // names have to differ, because XML does not allow an attribute twice in one element.
    for (int i = 0; i < n; ++i) Add(bytes, " a%d=\"%d\"", i, i);
    bytes += "/>";
    const _bstr_t last(("a" + std::to_string(n - 1)).c_str());
    for (auto _ : state) {
        IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
        // Fails in both directions: a refusal within the limit and a load beyond it each end the
        // benchmark with a message of their own.
        if ((doc->loadFromBuffer(bytes.data(), bytes.size()) == VARIANT_TRUE) != loads) {
            state.SkipWithError(loads ? "did not load" : "loaded beyond the attribute limit");
            break;
        }
        if (loads) benchmark::DoNotOptimize(IXMLDOMElementPtr(doc->GetdocumentElement())->getAttribute(last));
    }
}
// The sizes are for comparing times: from a quarter of the limit to the limit, linear growth takes
// about 4 times as long and quadratic about 16. From 10000 to 100000 the factors would be 10 and
// 100.
BENCHMARK(BM_DomLoadManyAttributes)
    ->Arg(kXmlMaxAttributes / 4)
    ->Arg(kXmlMaxAttributes)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMicrosecond);

// Adds to the usual console output a ratio taken from separately run benchmarks. It is information
// only: the goal is set on the ratio from the rounds, in the table in main.
class RatioReporter : public bench::CpuTimeReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const auto whole = times_.find("BM_ArchiveLoadAndReadEveryKey"), bare = times_.find("BM_BareLibxml2Parse"),
                   load = times_.find("BM_DomLoadOnly"), read = times_.find("BM_ArchiveReadEveryKeyOnly");
        // A run filtered to other benchmarks lacks one of the two times and prints no ratio; the
        // last test keeps the division from a zero time. The two parts are likewise printed only
        // when both were run.
        if (whole == times_.end() || bare == times_.end() || bare->second <= 0) return;
        std::printf("CPU time of the whole pass: %.1f ms, bare libxml2 parse %.1f ms", whole->second, bare->second);
        if (load != times_.end() && read != times_.end())
            std::printf(" (its parts: DOM load %.1f ms, reads %.1f ms)", load->second, read->second);
        // With 30 ms for the whole pass and 20 ms for the bare parse this prints 1.500.
        std::printf("\nwhole pass / bare libxml2 parse, one benchmark after the other: %.3f (reported)\n",
                    whole->second / bare->second);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    // Takes the library's own flags, such as the filter, out of the arguments, so it has to come
    // before the run.
    benchmark::Initialize(&argc, argv);
    // The first two strings must match the benchmark's function name and the counter name it
    // passes to Counters. RatioReporter is the reporter underneath, so its closing lines are
    // printed as well.
    bench::RoundsReporter<RatioReporter> reporter(
        {{"BM_WholePassAgainstBare", "whole_over_bare", "whole pass / bare libxml2 parse (CPU time)", "at most 2"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
