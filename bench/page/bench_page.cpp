// Cost of the frames of a page as teaching works have them, on an 800 by 600 view driven by
// the manual clock, as CPU time of the whole process: a background picture, five labels,
// three buttons, two pictures, ten figures of the math, physics and chemistry families and
// a frame animation that shows its next picture every frame.
//   BM_PageFrame      a frame while the animation runs: the player composes again what
//                     changed (the animation's rectangle and what overlaps it) and presents it.
//   BM_PageFullFrame  a frame with the whole view to repaint: the background and every
//                     object drawn, the whole view presented.
//   BM_IdleFrame      the idle frame of bench_frame (a page that draws nothing), in the same
//                     run, as the yardstick of the ratios.
//   BM_FullFrameAgainstBare  full frames against the same frame drawn by bare QPainter, in
//                     rounds of ten of each: the background copied into a view, the pictures
//                     at their places, and every outline, picture, text and line our layers
//                     record for the frame drawn by QPainter with its transform, pen and
//                     colour, then the view copied to the window and the window to the
//                     backing store, as the player copies them.
// Goal: a full frame of the page costs at most 5 ms CPU on one core (the figure is the CPU
// time of all the process's threads, so it is no less than what one core would spend). The
// bare QPainter frame is the least any frame drawn through Qt can cost (on this machine
// about 1 ms, its outlines, Qt's anti-aliased rasteriser on long diagonal edges, about
// half of it), so the figure that holds whatever the machine's speed is the ratio of the
// two, which has the drawing benchmarks' goal of at most 1.5. Beside them, two parts of the
// bare frame measured apart: its outlines and the three copies of the whole view.
#include <png.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QPolygonF>
#include <QString>
#include <QTransform>

#include "bench/cputime_reporter.h"
#include "bench/frame_driver.h"
#include "bench/rounds.h"
#include "docmodel/MaterialBase.h"
#include "docmodel/MaterialMoniker.h"
#include "objects/general/frameanim/ZVDPlayMCarton.h"
#include "platform/gdi/dcobj.h"
#include "platform/gdi/gdi.h"
#include "platform/gdiplus/conventions.h"
#include "platform/gdiplus/types.h"
#include "platform/text/codepage.h"
#include "platform/ui/application.h"
#include "platform/win/clock.h"
#include "player/ZVOCXPlayer.h"
#include "player/ZVOCXPlayerCtrl.h"

namespace {

const int kPageWidth = 800;
const int kPageHeight = 600;
const int kAnimationFrames = 4;

std::string g_pageTempPath;  // the work's folder while it exists

// Stops the program with the reason, leaving no work files behind.
[[noreturn]] void Fail(const std::string& why)
{
    std::fprintf(stderr, "bench_page: %s\n", why.c_str());
    std::error_code ignored;
    if (!g_pageTempPath.empty()) std::filesystem::remove_all(g_pageTempPath, ignored);
    std::exit(1);
}

// ---------------------------------------------------------------------------------------
// The materials: PNG pictures made here, in a material library of the work.

typedef std::function<uint32_t(int x, int y)> PagePixelFn;  // 0xRRGGBB

void AppendPngBytes(png_structp png, png_bytep data, size_t n)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), n);
}

std::string EncodePng(int w, int h, const PagePixelFn& pixel)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(static_cast<size_t>(w) * 3);
    if (setjmp(png_jmpbuf(png))) Fail("a picture could not be encoded");
    png_set_write_fn(png, &out, AppendPngBytes, nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixel(x, y);
            row[static_cast<size_t>(x) * 3] = static_cast<png_byte>(p >> 16);
            row[static_cast<size_t>(x) * 3 + 1] = static_cast<png_byte>(p >> 8);
            row[static_cast<size_t>(x) * 3 + 2] = static_cast<png_byte>(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

uint32_t PageRgb(int r, int g, int b)
{
    auto c = [](int v) { return static_cast<uint32_t>(std::min(255, std::max(0, v))); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

// A pale sky over a green ground, with faint squares like exercise paper.
uint32_t BackgroundPixel(int x, int y)
{
    const bool grid = x % 40 == 0 || y % 40 == 0;
    if (y < 420) return PageRgb(225 - y / 12, 238 - y / 20, 255) - (grid ? 0x0C0C0Cu : 0u);
    return PageRgb(200 - (y - 420) / 4, 230 - (y - 420) / 6, 190) - (grid ? 0x0C0C0Cu : 0u);
}

// A chequerboard and a disc; the second picture has other colours.
uint32_t PicturePixel(int x, int y, int kind)
{
    const int dx = x - 100, dy = y - 75;
    if (dx * dx + dy * dy < 50 * 50) return kind ? PageRgb(240, 180, 40) : PageRgb(200, 40, 60);
    return (x / 20 + y / 20) % 2 ? PageRgb(60 + kind * 100, 120, 200 - kind * 80) : PageRgb(230, 230, 230);
}

// A ball rolling right, a quarter of the way further in each frame.
uint32_t AnimationPixel(int x, int y, int frame)
{
    const int cx = 30 + frame * 45, cy = 90, dx = x - cx, dy = y - cy;
    if (y > 110) return PageRgb(120, 90, 60);
    if (dx * dx + dy * dy < 20 * 20) return PageRgb(30, 90, 220);
    return PageRgb(255, 250, 235);
}

// Temporary folder of the work, removed at the end.
class PageTempFolder {
public:
    PageTempFolder()
    {
        char dir[] = "/tmp/zvbenchpageXXXXXX";
        if (!mkdtemp(dir)) Fail("no temporary folder");
        path_ = g_pageTempPath = dir;
    }
    ~PageTempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
        g_pageTempPath.clear();
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// Writes the items ("Image\\背景.png", GBK as the work names them) into a new library at
// the GBK path.
void WritePageLibrary(const std::string& gbkPath, const std::vector<std::pair<std::string, std::string>>& items)
{
    CMaterialBase lib(gbkPath.c_str(), TRUE, 2, 0);
    if (!lib.m_pRootStorage) Fail("the material library could not be created");
    for (const auto& item : items) {
        void* p = nullptr;
        if (lib.OpenMaterialStream(item.first.c_str(), &p, TRUE, 1) != 1 || !p) Fail("a material could not be stored");
        auto* stream = static_cast<IStream*>(p);
        ULONG written = 0;
        const bool ok = stream->Write(item.second.data(), static_cast<ULONG>(item.second.size()), &written) == S_OK &&
                        stream->Commit(STGC_DEFAULT) == S_OK;
        stream->Release();
        if (!ok) Fail("a material could not be written");
    }
    if (lib.m_pRootStorage->Commit(STGC_ONLYIFCURRENT) != S_OK) Fail("the material library could not be committed");
}

// ---------------------------------------------------------------------------------------
// The page.

std::string Box(int left, int top, int right, int bottom)
{
    return "<Location Left=\"" + std::to_string(left) + "\" Top=\"" + std::to_string(top) + "\" Right=\"" +
           std::to_string(right) + "\" Bottom=\"" + std::to_string(bottom) + "\"/>";
}

std::string PageObject(const char* type, const std::string& name, const std::string& location,
                       const std::string& keys)
{
    return "<ZaventaObj Stamp=\"Zaventa." + std::string(type) + "\" name=\"" + name + "\">" + location + keys +
           "</ZaventaObj>";
}

struct PageWork {
    std::string xml;                 // GBK
    std::vector<std::string> names;  // of every object on the page
};

// The work of one page; items name the pictures inside the library at libraryGbk.
PageWork MakePageWork(const std::string& libraryGbk)
{
    const std::string material = "OLEBase://" + libraryGbk + ";";
    PageWork work;
    std::string objects;
    auto add = [&](const char* type, const std::string& name, const std::string& location, const std::string& keys) {
        objects += PageObject(type, name, location, keys);
        work.names.push_back(name);
    };

    // Labels: the title and a caption above each group.
    add("Label", "标题", Box(200, 8, 600, 48), "<Text>斜面上的小车与溶液的配制</Text>");
    add("Label", "图片说明", Box(20, 210, 220, 244), "<Text>实验照片</Text>");
    add("Label", "动画说明", Box(300, 210, 500, 244), "<Text>小球的运动</Text>");
    add("Label", "函数说明", Box(580, 210, 780, 244), "<Text>位移与时间</Text>");
    add("Label", "仪器说明", Box(200, 404, 400, 438), "<Text>化学仪器</Text>");

    // Pictures and the frame animation.
    add("Image", "图片一", Box(20, 56, 220, 206),
        "<MaterialSource><ELEMENT0>" + material + "Image\\图片一.png</ELEMENT0></MaterialSource><SizeStyle>0</SizeStyle>");
    add("Image", "图片二", Box(20, 400, 170, 512),
        "<MaterialSource><ELEMENT0>" + material + "Image\\图片二.png</ELEMENT0></MaterialSource><SizeStyle>1</SizeStyle>");
    std::string frames;
    for (int i = 0; i < kAnimationFrames; ++i)
        frames += "<ELEMENT" + std::to_string(i) + ">" + material + "Frames\\帧" + std::to_string(i + 1) + ".png</ELEMENT" +
                  std::to_string(i) + ">";
    add("Carton", "小球动画", Box(300, 56, 500, 206),
        "<MaterialSource>" + frames + "</MaterialSource><Speed>" + std::to_string(FRAME_INTERVAL) +
            "</Speed><SizeType>1</SizeType>");

    // Ten figures: math, physics, chemistry.
    add("FuncGraphic", "位移图像", Box(580, 56, 780, 206),
        "<XMin>0</XMin><XMax>4</XMax><YMin>-1</YMin><YMax>8</YMax><FuctionList><Function><Color Red=\"200\" "
        "Green=\"0\" Blue=\"0\" Alpha=\"0\"/><Style>0</Style><varMax>4</varMax><varMin>0</varMin>"
        "<funExpress>y=x*x/2</funExpress></Function><Function><Color Red=\"0\" Green=\"0\" Blue=\"200\" "
        "Alpha=\"0\"/><Style>0</Style><varMax>4</varMax><varMin>0</varMin><funExpress>y=2*x</funExpress>"
        "</Function></FuctionList>");
    add("Cube", "长方体", Box(640, 400, 780, 534),
        "<TransValue>255</TransValue><CubeMode>0</CubeMode><CubeLength>80</CubeLength><CubeWidth>50</CubeWidth>"
        "<CubeHeigth>60</CubeHeigth><CengterPoint X=\"702\" Y=\"512\"/><FirstPointX>40</FirstPointX>"
        "<FirstPointY>8</FirstPointY><RakeScale>0.55</RakeScale>");
    add("ZPolygon", "正六边形", Box(640, 250, 774, 384),
        "<TransValue>255</TransValue><FillColor Red=\"160\" Green=\"0\" Blue=\"200\" Alpha=\"0\"/><SideNum>6</SideNum>"
        "<FirstPt X=\"767\" Y=\"317\"/>");
    add("PhyTriABevel", "斜面", Box(20, 240, 360, 390),
        "<Rotate>0.</Rotate><ScaleX>1.</ScaleX><ScaleY>1.</ScaleY><LineWidth>2</LineWidth><LineColor Red=\"0\" "
        "Green=\"0\" Blue=\"0\" Alpha=\"0\"/><FillColor Red=\"200\" Green=\"220\" Blue=\"240\" Alpha=\"0\"/>"
        "<bLeft>1</bLeft>");
    add("PhyLitVehcile", "小车", Box(150, 268, 240, 313),
        "<Rotate>23.8</Rotate><ScaleX>1.</ScaleX><ScaleY>1.</ScaleY><LineWidth>2</LineWidth><LineColor Red=\"0\" "
        "Green=\"0\" Blue=\"0\" Alpha=\"0\"/><FillColor Red=\"255\" Green=\"200\" Blue=\"80\" Alpha=\"0\"/>");
    add("PhyForce", "重力分解", Box(130, 270, 290, 390),
        "<Rotate>0.</Rotate><ScaleX>1.</ScaleX><ScaleY>1.</ScaleY><LineWidth>2</LineWidth><ForceType>0</ForceType>"
        "<OrgPoint X=\"195\" Y=\"290\"/><MainPoint X=\"195\" Y=\"380\"/><Part1Point X=\"231\" Y=\"306\"/>"
        "<Part2Point X=\"159\" Y=\"364\"/><MainColor Red=\"220\" Green=\"0\" Blue=\"0\" Alpha=\"0\"/>"
        "<PartColor Red=\"0\" Green=\"0\" Blue=\"200\" Alpha=\"0\"/>");
    add("AmMeter", "电流表", Box(420, 250, 642, 472), "<ScaleX>0.55</ScaleX><ScaleY>0.55</ScaleY><PointerAngle>20.</PointerAngle>");
    add("Flask", "烧瓶", Box(230, 480, 240, 490),
        "<ReagentColor Red=\"0\" Green=\"0\" Blue=\"255\" Alpha=\"0\"/><ReagentHeight>40</ReagentHeight><Radius>40</Radius>"
        "<NeckWidth>16</NeckWidth><NeckHeight>36</NeckHeight><BottomHeight>10</BottomHeight>");
    add("Breaker", "烧杯", Box(340, 470, 350, 480),
        "<ReagentColor Red=\"0\" Green=\"160\" Blue=\"80\" Alpha=\"0\"/><ReagentHeight>50</ReagentHeight>"
        "<BreakerHeight>90</BreakerHeight><BreakerWidth>90</BreakerWidth>");
    add("AcidicBuret", "滴定管", Box(540, 392, 550, 402),
        "<ReagentColor Red=\"220\" Green=\"40\" Blue=\"40\" Alpha=\"0\"/><ReagentTrans>200</ReagentTrans>"
        "<ReagentHeight>100</ReagentHeight><BuretWidth>14</BuretWidth><BuretHeight>110</BuretHeight>");

    // Buttons along the bottom.
    add("Button", "上一页按钮", Box(440, 556, 540, 590), "<Text>上一页</Text>");
    add("Button", "重做按钮", Box(560, 556, 660, 590), "<Text>重做</Text>");
    add("Button", "下一页按钮", Box(680, 556, 780, 590), "<Text>下一页</Text>");

    const std::string page = "实验";
    work.xml = "<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<ZaventaProject><ProjectInfo ScreenWidth=\"" +
               std::to_string(kPageWidth) + "\" ScreenHeight=\"" + std::to_string(kPageHeight) +
               "\"><SceneTreeNodeList><SceneTreeNode Level=\"0\" SceneName=\"" + page +
               "\"/></SceneTreeNodeList></ProjectInfo><ZaventaScene name=\"" + page + "\"><SceneInfo><SceneName>" +
               page + "</SceneName><BkColor1 Red=\"255\" Green=\"255\" Blue=\"255\" Alpha=\"0\"/>"
               "<ColorFillStyle>5</ColorFillStyle><BGSelected>1</BGSelected><BGImage>" + material +
               "Image\\背景.png</BGImage><BGStyle>0</BGStyle><EnterEffect>0</EnterEffect></SceneInfo>" + objects +
               "</ZaventaScene></ZaventaProject>\n";
    return work;
}

// ---------------------------------------------------------------------------------------
// The controls and the frame step.

class PlayingControl : public CZVOCXPlayerCtrl {
public:
    bool Create()
    {
        RECT rc{0, 0, kPageWidth, kPageHeight};
        return SUCCEEDED(DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, nullptr, 0, nullptr, &rc));
    }
    int PlayState() const { return m_nPlayState; }
};

// What every benchmark shares: the module, the manual clock and the work on disk. Only the
// measured control exists while it is measured: every waiting thread of the process wakes
// when any event is set, so another control's present thread would weigh on the frame.
struct PageSetting {
    std::unique_ptr<zvclock::ScopedManualClock> clock;
    PageTempFolder dir;
    std::string workGbk;
    std::vector<std::string> names;

    PageSetting()
    {
        gdi::PrepareFontMap();
        static zvui::Application* app = new zvui::Application;
        (void)app;
        if (!theApp.InitInstance()) Fail("the module did not start");
        clock = std::make_unique<zvclock::ScopedManualClock>(0);

        // The library and the work under Chinese names: GBK inside, UTF-8 on disk.
        const std::string libraryGbk = dir.Path() + "/" + "页面素材.zvb";
        std::vector<std::pair<std::string, std::string>> items = {
            {"Image\\背景.png", EncodePng(kPageWidth, kPageHeight, BackgroundPixel)},
            {"Image\\图片一.png", EncodePng(200, 150, [](int x, int y) { return PicturePixel(x, y, 0); })},
            {"Image\\图片二.png", EncodePng(200, 150, [](int x, int y) { return PicturePixel(x, y, 1); })},
        };
        for (int i = 0; i < kAnimationFrames; ++i)
            items.emplace_back("Frames\\帧" + std::to_string(i + 1) + ".png",
                               EncodePng(200, 150, [i](int x, int y) { return AnimationPixel(x, y, i); }));
        WritePageLibrary(libraryGbk, items);
        PageWork work = MakePageWork(libraryGbk);
        const std::string workUtf8 = dir.Path() + u8"/教学页面.xzv";
        std::ofstream(workUtf8, std::ios::binary) << work.xml;
        workGbk = text::Utf8ToGbk(workUtf8);
        names = std::move(work.names);
    }
    ~PageSetting() { CloseMaterialLibraries(GetMaterialLibraryList()); }
};

PageSetting* g_pageSetting = nullptr;

PageSetting& Setting()
{
    if (!g_pageSetting) g_pageSetting = new PageSetting;
    return *g_pageSetting;
}

void CloseControl(CZVOCXPlayerCtrl* control)
{
    control->Close(OLECLOSE_NOSAVE);
    control->Release();
    zvui::PumpMessages();
}

// The work's page playing in a control, every object on it and every frame of the
// animation decoded and shown once.
struct PlayingPage {
    PlayingControl* control = new PlayingControl;
    CZVDPlayMCarton* animation = nullptr;

    PlayingPage()
    {
        PageSetting& s = Setting();
        if (!control->Create()) Fail("the page's control could not be created");
        control->SetSRC(s.workGbk.c_str());
        // The work arrives through the message loop; its start page is entered by the
        // first frame ticks.
        for (int i = 0; i < 2000 && control->PlayState() != PLAYSTATE_PLAYING; ++i) {
            zvui::PumpMessages();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        if (control->PlayState() != PLAYSTATE_PLAYING) Fail("the work did not start playing");
        for (int i = 0; i < 100 && !control->GetCurrentSceneDoc(); ++i) bench::FrameStep(s.clock->clock());
        if (!control->GetCurrentSceneDoc()) Fail("the page did not load");
        std::string missing;
        for (const std::string& name : s.names)
            if (!control->FindObject(name.c_str())) missing += " " + text::GbkToUtf8(name);
        if (!missing.empty()) Fail("objects missing from the page:" + missing);
        animation = dynamic_cast<CZVDPlayMCarton*>(control->FindObject("小球动画"));
        if (!animation) Fail("the animation is no frame animation");
        std::set<int> shown;
        for (int i = 0; i < 2000 && shown.size() < static_cast<size_t>(kAnimationFrames); ++i) {
            bench::FrameStep(s.clock->clock());
            zvui::PumpMessages();
            shown.insert(animation->m_nCurFrame);
        }
        if (shown.size() < static_cast<size_t>(kAnimationFrames)) Fail("the animation does not run");
    }
    ~PlayingPage() { CloseControl(control); }
    PlayingPage(const PlayingPage&) = delete;
    PlayingPage& operator=(const PlayingPage&) = delete;
};

// ---------------------------------------------------------------------------------------
// What a full frame cannot do without: the same frame drawn by bare QPainter from the calls
// our layers record, and the copies of the whole view.

// The drawing calls of one frame, as the back buffer's context records them.
class FrameCalls : public gdi::Recorder {
public:
    void Record(const gdi::DrawCall& call) override { calls.push_back(call); }
    std::vector<gdi::DrawCall> calls;
};

QPainterPath OutlineOf(const gdi::DrawCall& call)
{
    QPainterPath path;
    path.setFillRule(call.Value("fillMode") == Gdiplus::FillModeWinding ? Qt::WindingFill : Qt::OddEvenFill);
    for (size_t i = 0; i < call.points.size() && i < call.types.size(); ++i) {
        const int type = call.types[i] & Gdiplus::PathPointTypePathTypeMask;
        if (type == Gdiplus::PathPointTypeStart) {
            path.moveTo(call.points[i]);
        } else if (type == Gdiplus::PathPointTypeBezier && i + 2 < call.points.size()) {
            path.cubicTo(call.points[i], call.points[i + 1], call.points[i + 2]);
            i += 2;
        } else {
            path.lineTo(call.points[i]);
        }
        if (i < call.types.size() && (call.types[i] & Gdiplus::PathPointTypeCloseSubpath)) path.closeSubpath();
    }
    return path;
}

QColor ArgbColour(double argb)
{
    const auto v = static_cast<uint32_t>(argb);
    return QColor(static_cast<int>(v >> 16 & 0xFF), static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v & 0xFF),
                  static_cast<int>(v >> 24));
}

QColor RefColour(double colorref)
{
    const auto v = static_cast<uint32_t>(colorref);
    return QColor(static_cast<int>(v & 0xFF), static_cast<int>(v >> 8 & 0xFF), static_cast<int>(v >> 16 & 0xFF));
}

QImage Picture(int width, int height, QColor colour)
{
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// The frame as a program drawing with bare QPainter would draw it: the background copied
// into the view, the two pictures (the second stretched to its box and filtered, as the
// page stretches it) and the animation's frame at their places, each GDI+ outline stroked
// or filled with its transform, smoothing, pen and colour, each recorded picture and text
// drawn at its place and size, each GDI line drawn aliased; then the view copied to the
// window and the window to the backing store. What the recorder does not see
// (a button's face, a figure drawn pixel by pixel) is left out, so the yardstick errs low.
struct BareFrame {
    enum Kind { kStroke, kFill, kImage, kText, kLine };
    struct Item {
        Kind kind = kFill;
        QPainterPath path;
        QTransform transform;
        bool antialiased = false;
        QPen pen;
        QColor colour;
        QRectF box;
        QImage image;
        QString text;
        QFont font;
    };
    std::vector<Item> items;
    size_t outlines = 0, images = 0, texts = 0, lines = 0;
    QImage background, window, store;
    QImage pictures[3];
    mutable QImage view;

    explicit BareFrame(const std::vector<gdi::DrawCall>& calls)
        : background(Picture(kPageWidth, kPageHeight, QColor(225, 238, 255))),
          window(Picture(kPageWidth, kPageHeight, Qt::white)),
          store(Picture(kPageWidth, kPageHeight, Qt::white)),
          pictures{Picture(200, 150, Qt::red), Picture(200, 150, Qt::blue), Picture(200, 150, Qt::green)},
          view(Picture(kPageWidth, kPageHeight, Qt::white))
    {
        for (const gdi::DrawCall& call : calls) Add(call);
    }

    void Add(const gdi::DrawCall& call)
    {
        Item item;
        const bool gdiplus = call.Has("smoothing");
        item.transform = call.transform;
        if (call.op == "DrawImage" && call.points.size() >= 4) {
            item.kind = kImage;
            item.box = QPolygonF(QVector<QPointF>(call.points.begin(), call.points.end())).boundingRect();
            item.image = Picture(static_cast<int>(call.Value("srcWidth")), static_cast<int>(call.Value("srcHeight")),
                                 QColor(0, 0, 0, 128));
            ++images;
        } else if (call.op == "BitBlt" && call.args.size() >= 4) {
            item.kind = kImage;
            item.box = QRectF(call.args[0], call.args[1], call.args[2], call.args[3]);
            item.image = Picture(static_cast<int>(call.args[2]), static_cast<int>(call.args[3]), Qt::gray);
            ++images;
        } else if (call.op == "DrawString" && !call.text.empty()) {
            item.kind = kText;
            item.box = QRectF(call.Value("x"), call.Value("y"), call.Value("width"), call.Value("height"));
            item.text = QString::fromUtf8(call.text.data(), static_cast<int>(call.text.size()));
            item.font.setPixelSize(std::max(1, static_cast<int>(std::lround(call.Value("em")))));
            item.colour = ArgbColour(call.Value("brush.argb", 0xFF000000u));
            ++texts;
        } else if ((call.op == "TextOut" || call.op == "TextLine") && !call.text.empty() && call.args.size() >= 4) {
            item.kind = kText;
            item.transform = QTransform();
            item.box = QRectF(call.args[0], call.args[1], std::max(1L, call.args[2]), std::max(1L, call.args[3]));
            item.text = QString::fromStdString(text::GbkToUtf8(call.text));
            item.font.setPixelSize(static_cast<int>(std::max(1L, call.args[3])));
            item.colour = Qt::black;
            ++texts;
        } else if (!gdiplus && (call.op == "LineTo" || call.op == "Polyline" || call.op == "PolylineTo") &&
                   call.points.size() >= 2) {
            item.kind = kLine;
            item.transform = QTransform();
            item.path = OutlineOf(call);
            item.pen = QPen(RefColour(call.Value("pen.color")), std::max(1.0, call.Value("pen.width", 1)));
            ++lines;
        } else if (gdiplus && !call.points.empty() &&
                   (call.op.rfind("Draw", 0) == 0 || call.op.rfind("Fill", 0) == 0)) {
            item.path = OutlineOf(call);
            const double smoothing = call.Value("smoothing");
            item.antialiased =
                smoothing == Gdiplus::SmoothingModeAntiAlias || smoothing == Gdiplus::SmoothingModeHighQuality;
            item.transform =
                call.transform * Gdiplus::conv::PixelOffset(Gdiplus::PixelOffsetModeDefault, item.antialiased);
            if (call.op.rfind("Draw", 0) == 0) {
                if (!call.Has("pen.argb")) return;
                item.kind = kStroke;
                item.colour = ArgbColour(call.Value("pen.argb"));
                item.pen = QPen(item.colour, std::max(1.0, call.Value("pen.width", 1)));
                const int join = static_cast<int>(call.Value("pen.join"));
                item.pen.setJoinStyle(join == Gdiplus::LineJoinRound   ? Qt::RoundJoin
                                      : join == Gdiplus::LineJoinBevel ? Qt::BevelJoin
                                                                       : Qt::SvgMiterJoin);
                const int cap = static_cast<int>(call.Value("pen.startCap"));
                item.pen.setCapStyle(cap == Gdiplus::LineCapRound    ? Qt::RoundCap
                                     : cap == Gdiplus::LineCapSquare ? Qt::SquareCap
                                                                     : Qt::FlatCap);
            } else {
                if (!call.Has("brush.argb")) return;
                item.kind = kFill;
                item.colour = ArgbColour(call.Value("brush.argb"));
            }
            ++outlines;
        } else {
            return;
        }
        items.push_back(std::move(item));
    }

    // The outlines alone, into the view as it stands.
    void Outlines() const
    {
        QPainter p(&view);
        for (const Item& item : items) {
            if (item.kind != kStroke && item.kind != kFill) continue;
            p.setTransform(item.transform);
            p.setRenderHint(QPainter::Antialiasing, item.antialiased);
            if (item.kind == kStroke)
                p.strokePath(item.path, item.pen);
            else
                p.fillPath(item.path, item.colour);
        }
    }

    // The whole frame.
    void Draw() const
    {
        const size_t bytes = static_cast<size_t>(kPageWidth) * kPageHeight * 4;
        std::memcpy(view.bits(), background.constBits(), bytes);
        {
            QPainter p(&view);
            p.drawImage(QPointF(20, 56), pictures[0]);
            // The page stretches the second picture to its box with bilinear filtering.
            p.setRenderHint(QPainter::SmoothPixmapTransform, true);
            p.drawImage(QRectF(20, 400, 150, 112), pictures[1]);
            p.setRenderHint(QPainter::SmoothPixmapTransform, false);
            p.drawImage(QPointF(300, 56), pictures[2]);
            for (const Item& item : items) {
                p.setTransform(item.transform);
                p.setRenderHint(QPainter::Antialiasing, item.antialiased);
                switch (item.kind) {
                case kStroke:
                case kLine: p.strokePath(item.path, item.pen); break;
                case kFill: p.fillPath(item.path, item.colour); break;
                case kImage: p.drawImage(item.box, item.image); break;
                case kText:
                    p.setFont(item.font);
                    p.setPen(item.colour);
                    p.drawText(item.box, Qt::AlignLeft | Qt::AlignTop | Qt::TextDontClip, item.text);
                    break;
                }
            }
        }
        std::memcpy(const_cast<QImage&>(window).bits(), view.constBits(), bytes);
        std::memcpy(const_cast<QImage&>(store).bits(), window.constBits(), bytes);
    }
};

// The median over rounds of the CPU time of one run of work, in microseconds.
template <typename Work>
double MedianMicroseconds(int rounds, int runs, Work work)
{
    std::vector<double> times;
    for (int r = 0; r < rounds; ++r) {
        const double start = bench::ProcessSeconds();
        for (int i = 0; i < runs; ++i) work();
        times.push_back((bench::ProcessSeconds() - start) / runs * 1e6);
    }
    return bench::SpreadOf(std::move(times)).median;
}

struct FrameFloor {
    size_t outlines = 0, images = 0, texts = 0, lines = 0;
    double bareMicroseconds = 0;     // the whole frame by bare QPainter, copies included
    double outlineMicroseconds = 0;  // of which the GDI+ outlines
    double copiesMicroseconds = 0;   // and the three copies of the whole view
};
FrameFloor g_floor;

const int kFramesPerRound = 10;

void BM_IdleFrame(benchmark::State& state)
{
    PageSetting& s = Setting();
    auto* idle = new bench::IdleControl;
    if (!idle->Create(kPageWidth, kPageHeight)) Fail("the idle control could not be created");
    zvui::PumpMessages();
    for (auto _ : state) bench::FrameStep(s.clock->clock());
    CloseControl(idle);
}
BENCHMARK(BM_IdleFrame)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PageFrame(benchmark::State& state)
{
    PageSetting& s = Setting();
    PlayingPage page;
    int switches = 0;
    for (auto _ : state) {
        const int before = page.animation->m_nCurFrame;
        bench::FrameStep(s.clock->clock());
        switches += page.animation->m_nCurFrame != before;
    }
    // The animation must have moved on every frame, or the figure is not the one it names.
    if (switches != static_cast<int>(state.iterations())) state.SkipWithError("the animation missed frames");
}
BENCHMARK(BM_PageFrame)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);

void BM_PageFullFrame(benchmark::State& state)
{
    PageSetting& s = Setting();
    PlayingPage page;
    const RECT whole{0, 0, kPageWidth, kPageHeight};
    for (auto _ : state) {
        page.control->AddPendingRect(whole);
        bench::FrameStep(s.clock->clock());
    }
}
BENCHMARK(BM_PageFullFrame)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMicrosecond);

// Full frames of the page against the same frames drawn by bare QPainter, in rounds of ten
// of each (a shared machine's drift weighs on both alike).
void BM_FullFrameAgainstBare(benchmark::State& state)
{
    PageSetting& s = Setting();
    PlayingPage page;
    gdi::DeviceContext* back = gdi::DcOf(page.control->GetBackDC());
    if (!back) {
        state.SkipWithError("the page has no back buffer");
        return;
    }
    const RECT whole{0, 0, kPageWidth, kPageHeight};
    FrameCalls recorded;
    back->SetRecorder(&recorded);
    page.control->AddPendingRect(whole);
    bench::FrameStep(s.clock->clock());
    back->SetRecorder(nullptr);
    const BareFrame bare(recorded.calls);
    if (bare.outlines == 0 || bare.texts == 0 || bare.images == 0) {
        state.SkipWithError("the frame recorded no outlines, texts or pictures");
        return;
    }
    g_floor.outlines = bare.outlines;
    g_floor.images = bare.images;
    g_floor.texts = bare.texts;
    g_floor.lines = bare.lines;
    // The parts measured apart, before the timer starts.
    g_floor.outlineMicroseconds = MedianMicroseconds(9, 20, [&] { bare.Outlines(); });
    const size_t bytes = static_cast<size_t>(kPageWidth) * kPageHeight * 4;
    std::vector<std::vector<uint8_t>> buffers(4, std::vector<uint8_t>(bytes, 0xFF));
    g_floor.copiesMicroseconds = MedianMicroseconds(9, 20, [&] {
        for (size_t i = 0; i < 3; ++i) {
            std::memcpy(buffers[i + 1].data(), buffers[i].data(), bytes);
            benchmark::DoNotOptimize(buffers[i + 1].data());
        }
    });

    auto fullFrames = [&] {
        for (int i = 0; i < kFramesPerRound; ++i) {
            page.control->AddPendingRect(whole);
            bench::FrameStep(s.clock->clock());
        }
    };
    auto bareFrames = [&] {
        for (int i = 0; i < kFramesPerRound; ++i) bare.Draw();
    };
    bench::Rounds rounds(2);
    for (auto _ : state) rounds.Take(bench::ProcessSeconds, {fullFrames, bareFrames});
    g_floor.bareMicroseconds = rounds.Time(1).median / kFramesPerRound * 1e6;
    rounds.Counters(state, "full_over_bare", 0, 1);
}
BENCHMARK(BM_FullFrameAgainstBare)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond)->Iterations(40);

// Keeps each benchmark's CPU time, the median when repetitions are asked for, and prints
// the page's figures at the end.
class PageFiguresReporter : public bench::CpuTimeReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        CpuTimeReporter::ReportRuns(runs);
        for (const Run& r : runs)
            if (r.run_type == Run::RT_Aggregate && r.aggregate_name == "median")
                times_[r.run_name.function_name] = r.GetAdjustedCPUTime();
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const double idle = Time("BM_IdleFrame"), frame = Time("BM_PageFrame"), full = Time("BM_PageFullFrame");
        if (frame > 0) std::printf("page frame with the animation running: %.3f ms CPU\n", frame / 1000);
        if (full > 0) std::printf("full frame of the page: %.3f ms CPU (goal: at most 5 ms on one core)\n", full / 1000);
        if (g_floor.bareMicroseconds > 0) {
            std::printf("the same frame drawn by bare QPainter (the background, the pictures, the %zu GDI+ outlines, "
                        "%zu pictures, %zu texts and %zu lines recorded, three copies of the view): %.3f ms CPU, "
                        "the least any frame drawn through Qt can cost\n",
                        g_floor.outlines, g_floor.images, g_floor.texts, g_floor.lines,
                        g_floor.bareMicroseconds / 1000);
            std::printf("  of which, measured apart: the outlines %.3f ms, the three copies %.3f ms\n",
                        g_floor.outlineMicroseconds / 1000, g_floor.copiesMicroseconds / 1000);
        }
        if (idle > 0 && frame > 0) std::printf("page frame / idle frame (CPU time): %.2f (reported)\n", frame / idle);
        if (idle > 0 && full > 0) std::printf("full frame / idle frame (CPU time): %.2f (reported)\n", full / idle);
    }

private:
    double Time(const char* name) const
    {
        const auto it = times_.find(name);
        return it == times_.end() ? 0 : it->second;  // microseconds
    }
};

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RoundsReporter<PageFiguresReporter> reporter({{"BM_FullFrameAgainstBare", "full_over_bare",
                                                           "full frame / the same frame by bare QPainter (CPU time)",
                                                           "at most 1.5"}});
    benchmark::RunSpecifiedBenchmarks(&reporter);
    delete g_pageSetting;
    benchmark::Shutdown();
    return 0;
}
