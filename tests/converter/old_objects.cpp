#include "old_objects.h"

#include <cstring>

#include "platform/gdi/font.h"
#include "platform/win/charformat.h"

namespace oldwork {

void WriteLogFont(CArchive& ar, LONG height, const char* face)
{
    LOGFONT lf;
    std::memset(&lf, 0, sizeof lf);
    lf.lfHeight = height;
    lf.lfWeight = 700;
    lf.lfCharSet = 134;
    std::strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
    ar.Write(&lf, sizeof lf);
}

void WriteCharFormat(CArchive& ar, LONG height, COLORREF colour)
{
    CHARFORMAT2 cf;
    std::memset(&cf, 0, sizeof cf);
    cf.cbSize = sizeof cf;
    cf.yHeight = height;
    cf.crTextColor = colour;
    cf.bCharSet = 134;
    std::strcpy(cf.szFaceName, "黑体");
    ar.Write(&cf, sizeof cf);
}

namespace {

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
    WriteCharFormat(ar, 300, 0x0000FF);
    ar << CString("选项") << DWORD(0) << CString("x.bmp") << DWORD(0x00FF00);
    ar << DWORD(3) << 1 << DWORD(7) << DWORD(2) << CString("e1") << CString("e2");
}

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
    ar << 1;
    WriteFloats(ar, {1, 1, 1, 1, 0, 0, 0, 0});
    ar << 180.0f;
    WriteFloats(ar, {0, 0, 1, 1, 0, 0, 0, 0, 0, 0, -1, 0, 0, 0, 0, 0, 0.5f, 0.5f, 0.5f, 1});
}

void EditBody(CArchive& ar)
{
    WriteCharFormat(ar, 280, 0x0000FF);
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
    int info[7] = {40, 23, 0, 50, 5, 7, 0};  // a stored cbSize of 40: still 28 bytes
    ar.Write(info, sizeof info);
    ar << 1 << 5 << 2;
}

void ImageBody(CArchive& ar)
{
    ar << 1 << CString("教学库\\花.bmp");
    ar << 0 << 1 << 1 << 3 << -4 << 0 << 2;
    char blank[256 + 100] = {};  // effect name, then the effect's text after its three numbers
    ar.Write(blank, 256);
    ar << 4 << 0 << 2;
    ar.Write(blank, 100);
    ar << 6;
    ar.Write(blank, 256);
    ar << 5 << 0 << 0;
    ar.Write(blank, 100);
}

std::function<void(CArchive&)> CartonBody(BYTE speed, UINT total, UINT stored)
{
    return [=](CArchive& ar) {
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

std::vector<Object> EveryClassObjects()
{
    std::vector<Object> objects = {
        OldObject("CZVDLabel", LabelBody),        OldObject("CZVD3DText", Text3DBody),
        OldObject("CZVDButton", ButtonBody),      OldObject("CZVDButtonCheck", ChoiceBody),
        OldObject("CZVDButtonRadio", ChoiceBody), OldObject("CZVDEdit", EditBody),
        OldObject("CZVDRTFEdit", RichTextBody),   OldObject("CZVDScrollBar", ScrollBarBody),
        OldObject("CZVDTimer", [](CArchive& ar) { ar << DWORD(1000) << DWORD(0); }),
        OldObject("CZVDImage", ImageBody),
        OldObject("CZVDMetaFile", [](CArchive& ar) { ar << 0 << CString("a.wmf"); }),
        OldObject("CZVDCarton", CartonBody(10, 2, 2)),
        OldObject("CZVDFlic", AnimationBody(0, "a.flc", true)),
        OldObject("CZVDGif", AnimationBody(0, "b.gif", true)),
    };
    const char* const names[] = {"标签甲", "立体字", "按钮",   "复选",   "单选",     "编辑框",  "课文",
                                 "滚动条", "时钟",   "图片", "矢量图", "帧动画", "FLIC动画", "GIF动画"};
    // Each object in a place of its own on an 800 by 600 page.
    for (size_t i = 0; i < objects.size(); ++i) {
        objects[i].name = names[i];
        LONG x = 20 + static_cast<LONG>(i % 4) * 190, y = 20 + static_cast<LONG>(i / 4) * 140;
        objects[i].location = {x, y, x + 170, y + 120};
    }
    return objects;
}

}  // namespace oldwork
