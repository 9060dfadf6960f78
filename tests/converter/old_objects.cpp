/*
 * Builds test records in the field layouts of the converter's old object classes. A body streams
 * its values to a CArchive without tags, so the order and the C++ type of each value make up the
 * format: an int or DWORD takes four bytes, a BYTE one, a double eight. OldObject pairs a body
 * with a class name, and the body runs later, when the page builder serialises the object after
 * its common header. EveryClassObjects gathers one page of them, matching names and positions by
 * index.
 */
#include "old_objects.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "converter/objects/MediaObjects.h"
#include "platform/gdi/font.h"
#include "platform/richedit/richedit.h"
#include "platform/win/charformat.h"

namespace oldwork {

const char kSoundFile[] = "素材\\提示音.wav";
const char kMusicFile[] = "素材\\乐曲.wav";
const char kMovieFile[] = "素材\\测试图案.avi";
const char kFlashFile[] = "素材\\动画.swf";
const char kPictureFile[] = "素材\\花朵.png";

void WriteLogFont(CArchive& ar, LONG height, const char* face)
{
    LOGFONT lf;
    // Zeroed first because the whole structure goes out as raw bytes: the unset fields and the
    // rest of the face name would otherwise differ from run to run.
    std::memset(&lf, 0, sizeof lf);
    lf.lfHeight = height;
    lf.lfWeight = 700;
    lf.lfCharSet = 134;
    std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
    ar.Write(&lf, sizeof lf);
}

void WriteCharFormat(CArchive& ar, DWORD mask, COLORREF back, LONG height, COLORREF colour)
{
    CHARFORMAT2 cf;
    std::memset(&cf, 0, sizeof cf);
    cf.cbSize = sizeof cf;
    // The mask says which members count, but the full structure is written whatever it holds.
    // Heights are in twips, twenty to a point, so 300 is 15 points and 280 is 14.
    cf.dwMask = mask;
    cf.dwEffects = CFE_AUTOBACKCOLOR;
    cf.crBackColor = back;
    cf.yHeight = height;
    cf.crTextColor = colour;
    cf.bCharSet = 134;
    std::strcpy(cf.szFaceName, "黑体");
    ar.Write(&cf, sizeof cf);
}

namespace {

// Taking a list of float turns whole numbers such as 1 into four-byte floats; streamed directly, 1
// would be stored as an int.
void WriteFloats(CArchive& ar, std::initializer_list<float> values)
{
    for (float f : values) ar << f;
}

}  // namespace

void LabelBody(CArchive& ar)
{
    ar << CString("  第一课 ");
    WriteLogFont(ar, -16, "楷体");
    ar << DWORD(0x0000FF) << DWORD(0x102030) << DWORD(0) << CString("Image\\底图.bmp");
    ar << DWORD(1) << 0 << DWORD(37) << DWORD(2) << DWORD(0xABCDEF) << 3 << 4;
    DWORD enter[3] = {5, 6, 7}, exit[3] = {8, 9, 10};
    ar.Write(enter, sizeof enter);
    ar.Write(exit, sizeof exit);
}

void ButtonBody(CArchive& ar)
{
    WriteLogFont(ar, -14, "Arial");
    ar << CString("下一页") << DWORD(2) << CString("Image\\按钮.bmp") << DWORD(0x112233);
}

void ChoiceBody(CArchive& ar)
{
    WriteCharFormat(ar, kChoiceCharMask, 0, 300, 0x0000FF);
    ar << CString("选项") << DWORD(0) << CString("x.bmp") << DWORD(0x00FF00);
    ar << DWORD(3) << 1 << DWORD(7) << DWORD(2) << CString("e1") << CString("e2");
}

// The float groups hold 8, 12, 4, 8, 16, 8 and 20 values in turn. No length is stored with them,
// so one value more or less shifts every field after it.
void Text3DBody(CArchive& ar)
{
    ar << DWORD(0);
    WriteLogFont(ar, -80, "宋体");
    ar << CString("立体字") << 0.5f;
    WriteFloats(ar, {1, 2, 3, 1, 0, 0, 0, 0});
    WriteFloats(ar, {2, 2, 2, 0, 0, 0, 10, 20, 30, 0, 0, 0});
    ar << 0;
    WriteFloats(ar, {1, 0, 0.5f, 1});
    ar << DWORD(0) << CString("") << 1;
    WriteFloats(ar, {0, 0, 0, 1, 0, 0, 0, 0});
    ar << 40.0f;
    WriteFloats(ar, {0.25f, 0.5f, 0.75f, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0});
    // Must stay an int: 1.0f would store the bits 0x3F800000 instead of 1.
    ar << 1;
    WriteFloats(ar, {1, 1, 1, 1, 0, 0, 0, 0});
    ar << 180.0f;
    WriteFloats(ar, {0, 0, 1, 1, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 1});
}

void EditBody(CArchive& ar)
{
    // This mask has one bit more than the choice buttons' mask, 0x04000000 (CFM_BACKCOLOR), so the
    // white passed here counts; ChoiceBody passes 0 for that member.
    WriteCharFormat(ar, kEditCharMask, 0xFFFFFF, 280, 0x0000FF);
    ar << CString("请输入") << DWORD(4) << 0 << 1;
}

void RichTextBody(CArchive& ar)
{
    ar << DWORD(0x00FF00) << DWORD(1) << 0 << 1 << 1 << 0 << 1 << 0 << 1 << DWORD(9000);
    std::string doc = "{\\rtf1 正文}";
    ar << DWORD(doc.size());
    ar.Write(doc.data(), static_cast<UINT>(doc.size()));
}

void ScrollBarBody(CArchive& ar)
{
    // The layout is that of a Win32 SCROLLINFO: size, mask (23 is SIF_ALL, 1 + 2 + 4 + 16), range
    // 0 to 50, page 5, position 7, track position 0.
    int info[7] = {40, 23, 0, 50, 5, 7, 0};  // a stored cbSize of 40: still 28 bytes
    ar.Write(info, sizeof info);
    ar << 1 << 5 << 2;
}

void ImageBody(CArchive& ar) { ImageBodyOf(1, "教学库\\花.bmp")(ar); }

// The callable keeps the path as a bare pointer, so the string must outlive it, as a literal does.
std::function<void(CArchive&)> ImageBodyOf(int kind, const char* path)
{
    return [kind, path](CArchive& ar) {
        ar << kind << CString(path);
        ar << 0 << 1 << 1 << 3 << -4 << 0 << 2;
        // Each of the two effects takes 256 + 12 + 100 = 368 bytes, the size of the effect block
        // in the page header. The one zeroed buffer serves all four blank parts.
        char blank[256 + 100] = {};  // effect name, then the effect's text after its three numbers
        ar.Write(blank, 256);
        ar << 4 << 0 << 2;
        ar.Write(blank, 100);
        ar << 6;
        ar.Write(blank, 256);
        ar << 5 << 0 << 0;
        ar.Write(blank, 100);
    };
}

std::function<void(CArchive&)> CartonBody(BYTE speed, UINT total, UINT stored)
{
    return [=](CArchive& ar) {
        // total fills a field of its own while stored sets the length of the frame list, so a
        // record can claim more frames than it carries. speed must stay a BYTE; an int would shift
        // the rest by three bytes.
        ar << DWORD(total) << speed << DWORD(2) << DWORD(1) << 0 << 0 << 1 << CString();
        ar.WriteCount(stored);
        for (UINT i = 0; i < stored; ++i) ar << CString(("帧" + std::to_string(i) + ".bmp").c_str());
        ar << DWORD(1) << 0 << 1;
    };
}

std::function<void(CArchive&)> AnimationBody(int kind, const char* file, bool withKind)
{
    return [=](CArchive& ar) {
        ar << DWORD(3);
        if (withKind) ar << kind;
        ar << CString(file) << DWORD(1);
    };
}

Object OldObject(const char* className, std::function<void(CArchive&)> body, WORD schema)
{
    Object o;
    o.name = "对象";
    o.className = className;
    o.schema = schema;
    o.body = std::move(body);
    return o;
}

namespace {

std::string LittleEndian(std::initializer_list<uint32_t> values)
{
    std::string out;
    for (uint32_t v : values)
        for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    return out;
}

// A client item whose storage caches a picture: a device-independent bitmap of w by h,
// its top half yellow and its bottom half blue.
std::shared_ptr<conv::CZVDOleItem> PictureItem(int w, int h)
{
    std::string dib = LittleEndian({40, static_cast<uint32_t>(w), static_cast<uint32_t>(h)});
    // One plane and 24 bits per pixel as two 16-bit words; the length is given because the bytes
    // contain zeros. The header adds up to 12 + 4 + 24 = 40 bytes, as its first field says.
    dib += std::string("\x01\x00\x18\x00", 4) + LittleEndian({0, 0, 0, 0, 0, 0});
    // Bitmap rows end on a four-byte boundary: 5 pixels take 15 bytes and need 1 more, 8 pixels
    // take 24 and need none. The outer remainder turns 4 into 0.
    const int pad = (4 - (w * 3) % 4) % 4;
    for (int row = 0; row < h; ++row) {  // bottom row first
        const char* bgr = row < h / 2 ? "\xC0\x40\x00" : "\x00\xFF\xFF";
        // The explicit 3 is needed because yellow starts with a zero byte, which would end a C
        // string.
        for (int x = 0; x < w; ++x) dib.append(bgr, 3);
        dib.append(static_cast<size_t>(pad), '\0');
    }
    // A presentation: standard clipboard format (a bitmap), no target device, content aspect.
    const std::string presentation =
        LittleEndian({0xFFFFFFFF, 8, 4, 1, 0xFFFFFFFF, 0, 0, 2000, 1000, static_cast<uint32_t>(dib.size())}) + dib;
    auto item = std::make_shared<conv::CZVDOleItem>();
    item->ItemNumber = 1;
    // The item's storage is a complete compound file of its own, with the picture in a stream
    // whose name begins with the byte 2.
    const std::string storage = CompoundFileBytes({{"\x02OlePres000", presentation}});
    item->Storage.assign(storage.begin(), storage.end());
    return item;
}

// An object whose materials are files beside the work.
Object WithFiles(Object o, std::initializer_list<const char*> files)
{
    for (const char* file : files) o.materials.push_back({0, file});
    return o;
}

// A hot spot showing the picture in each of its three states.
std::function<void(CArchive&)> HotspotBody(std::vector<POINT> vertices)
{
    return [vertices](CArchive& ar) {
        for (int state = 0; state < 3; ++state) ar << 0 << CString(kPictureFile);
        // An empty list still writes its count of zero, which lets the rectangular hot spot share
        // this body.
        ar.WriteCount(vertices.size());
        for (const POINT& p : vertices) ar << p.x << p.y;
    };
}

}  // namespace

std::vector<Object> EveryClassObjects()
{
    // The lambda below holds a share of the item, keeping it alive until the page is written; the
    // archive gets a raw pointer.
    const std::shared_ptr<conv::CZVDOleItem> oleItem = PictureItem(8, 8);
    std::vector<Object> objects = {
        OldObject("CZVDLabel", LabelBody),        OldObject("CZVD3DText", Text3DBody),
        OldObject("CZVDButton", ButtonBody),      OldObject("CZVDButtonCheck", ChoiceBody),
        OldObject("CZVDButtonRadio", ChoiceBody), OldObject("CZVDEdit", EditBody),
        OldObject("CZVDRTFEdit", RichTextBody),   OldObject("CZVDScrollBar", ScrollBarBody),
        OldObject("CZVDTimer", [](CArchive& ar) { ar << DWORD(1000) << DWORD(0); }),
        OldObject("CZVDImage", ImageBodyOf(0, kPictureFile)),
        OldObject("CZVDMetaFile", [](CArchive& ar) { ar << 0 << CString("a.wmf"); }),
        WithFiles(OldObject("CZVDCarton", CartonBody(10, 2, 2)), {kPictureFile, kPictureFile}),
        OldObject("CZVDFlic", AnimationBody(0, "a.flc", true)),
        OldObject("CZVDGif", AnimationBody(0, "b.gif", true)),
        WithFiles(OldObject("CZVDSound", [](CArchive& ar) { ar << 1u << 0 << CString(kSoundFile) << 0; }),
                  {kSoundFile}),
        WithFiles(OldObject("CZVDMp3", [](CArchive& ar) { ar << 1u << 0 << CString(kMusicFile) << 0; }), {kMusicFile}),
        OldObject("CZVDAudioCD", [](CArchive& ar) { ar << 1u << 0u << 1u; }),
        WithFiles(OldObject("CZVDMovie",
                            [](CArchive& ar) { ar << 0 << CString(kMovieFile) << 0u << 0u << 1u << 0 << 1 << 0; }),
                  {kMovieFile}),
        OldObject("CZVDFlash", [](CArchive& ar) { ar << 0u << 0 << CString(kFlashFile) << 0u << 0; }, 0x104),
        OldObject("CZVDOleObj",
                  [oleItem](CArchive& ar) {
                      ar << 2540 << 2540;
                      ar.WriteObject(oleItem.get());
                  }),
        OldObject("CZVDLine",
                  [](CArchive& ar) { ar << 277 << 367 << 387 << 457 << DWORD(0x0000FF) << 4u << 0u << 0u << 2u; }),
        OldObject("CZVDRect",
                  [](CArchive& ar) {
                      ar << DWORD(0xFF8000) << 2u << 0u << DWORD(0x000000) << 1u << 16 << 16 << CString("圆角矩形")
                         << DWORD(0xFFFFFF);
                      WriteLogFont(ar, -14, "黑体");
                      ar << 0;
                  }),
        OldObject("CZVDPolygon",
                  [](CArchive& ar) {
                      ar << DWORD(0x00C000) << 2u << 0u << DWORD(0) << DWORD(0x000000) << 1 << 0u << 0 << CString()
                         << DWORD(0);
                      WriteLogFont(ar, -14, "黑体");
                      ar.WriteCount(3);
                      ar << 596 << 367 << 651 << 462 << 541 << 462;
                  }),
        OldObject("CZVDPolyHotspot", HotspotBody({{668, 362}, {792, 362}, {730, 472}})),
        OldObject("CZVDRectHotspot", HotspotBody({})),
        OldObject("CZVDDrawPanel", [](CArchive& ar) { ar << 1 << 0 << DWORD(0xE0FFE0); }),
        OldObject("CZVDFuncGraphic",
                  [](CArchive& ar) {
                      ar << CString("x*x") << DWORD(0xFFF0F0) << DWORD(0) << 1 << 1 << DWORD(0x800000) << 0 << 20
                         << 20 << 20 << -3.0 << 3.0 << 0 << 0 << 0;
                  }),
    };
    // Names pair with the objects above by index, so both lists must grow together and keep the
    // same order.
    const char* const names[] = {"标签甲", "立体字",    "按钮",    "复选",     "单选",       "编辑框",
                                 "课文",   "滚动条",    "时钟",    "图片",     "矢量图",     "帧动画",
                                 "FLIC动画", "GIF动画", "提示音",  "乐曲",     "音乐CD",     "视频",
                                 "Flash动画", "OLE对象", "直线",   "圆角矩形", "三角形",     "多边形热区",
                                 "矩形热区", "画板",     "函数图"};
    static_assert(sizeof names / sizeof names[0] == 27, "one name per object");
    // Each object in a cell of its own on an 800 by 600 page, six to a row (the points of
    // the line, the polygon and the hot spot are page points inside their cells).
    for (size_t i = 0; i < objects.size(); ++i) {
        objects[i].name = names[i];
        // Object 22, the triangle, lies in column 4 of row 3: x = 8 + 4 * 132 = 536 and y = 8 + 3
        // * 118 = 362, so its corners, x 541 to 651 and y 367 to 462, fall inside its cell.
        LONG x = 8 + static_cast<LONG>(i % 6) * 132, y = 8 + static_cast<LONG>(i / 6) * 118;
        objects[i].location = {x, y, x + 124, y + 110};
    }
    return objects;
}

}  // namespace oldwork
