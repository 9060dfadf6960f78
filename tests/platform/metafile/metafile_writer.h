// Test support: small WMF and EMF files written record by record, and packed bitmaps to
// put in them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace mftest {

inline void Put16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>((v >> 8) & 0xFF);
}
inline void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
inline std::string Words(std::initializer_list<int> v)
{
    std::string out;
    for (int x : v) Put16(out, static_cast<uint32_t>(x));
    return out;
}
inline std::string Longs(std::initializer_list<long long> v)
{
    std::string out;
    for (long long x : v) Put32(out, static_cast<uint32_t>(x));
    return out;
}

// A packed 24-bit bitmap (header and bottom-up rows) of top-down pixels 0xRRGGBB.
inline std::string PackedDib(int w, int h, const std::vector<uint32_t>& pixels)
{
    std::string out = Longs({40, w, h}) + Words({1, 24}) + Longs({0, 0, 0, 0, 0, 0});
    const int pad = (4 - (w * 3) % 4) % 4;
    for (int y = h - 1; y >= 0; --y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y * w + x)];
            out += static_cast<char>(p & 0xFF);
            out += static_cast<char>((p >> 8) & 0xFF);
            out += static_cast<char>((p >> 16) & 0xFF);
        }
        out.append(static_cast<size_t>(pad), '\0');
    }
    return out;
}

// A placeable WMF: records of 16-bit words after the headers, closed by the end record.
class Wmf {
public:
    Wmf(int l, int t, int r, int b, int inch = 96, int objects = 8) : l_(l), t_(t), r_(r), b_(b), inch_(inch), objects_(objects) {}
    Wmf& Rec(int func, const std::string& params)
    {
        std::string r;
        Put32(r, static_cast<uint32_t>((6 + params.size() + 1) / 2));
        Put16(r, static_cast<uint32_t>(func));
        r += params;
        if (r.size() & 1) r += '\0';
        records_ += r;
        return *this;
    }
    Wmf& Rec(int func, std::initializer_list<int> words) { return Rec(func, Words(words)); }
    // Without the placeable header (the first window then gives the frame).
    std::string Plain() const
    {
        std::string body = records_ + Words({3, 0, 0});
        std::string out = Words({1, 9, 0x300});
        Put32(out, static_cast<uint32_t>((18 + body.size()) / 2));
        Put16(out, static_cast<uint32_t>(objects_));
        Put32(out, 0);
        Put16(out, 0);
        return out + body;
    }
    std::string Bytes() const
    {
        std::string out = Longs({0x9AC6CDD7}) + Words({0, l_, t_, r_, b_, inch_}) + Longs({0}) + Words({0});
        return out + Plain();
    }

private:
    int l_, t_, r_, b_, inch_, objects_;
    std::string records_;
};

// An EMF whose reference device has one pixel per millimetre, so the frame (0.01 mm) is
// the picture's pixels times 100.
class Emf {
public:
    Emf(int w, int h, int handles = 8) : w_(w), h_(h), handles_(handles) {}
    Emf& Rec(uint32_t type, const std::string& params)
    {
        Put32(records_, type);
        Put32(records_, static_cast<uint32_t>(8 + params.size()));
        records_ += params;
        ++count_;
        return *this;
    }
    std::string Bytes() const
    {
        const std::string end = Longs({14, 20, 0, 0, 20});
        std::string out = Longs({1, 88, 0, 0, w_ - 1, h_ - 1, 0, 0, w_ * 100, h_ * 100, 0x464D4520, 0x10000});
        Put32(out, static_cast<uint32_t>(88 + records_.size() + end.size()));
        Put32(out, static_cast<uint32_t>(count_ + 2));
        Put16(out, static_cast<uint32_t>(handles_));
        Put16(out, 0);
        out += Longs({0, 0, 0, 1000, 1000, 1000, 1000});
        return out + records_ + end;
    }

private:
    int w_, h_, handles_;
    std::string records_;
    int count_ = 0;
};

// Common record numbers.
enum {
    META_SETWINDOWORG = 0x020B, META_SETWINDOWEXT = 0x020C, META_SELECTOBJECT = 0x012D, META_SAVEDC = 0x001E,
    META_RESTOREDC = 0x0127, META_CREATEPENINDIRECT = 0x02FA, META_CREATEBRUSHINDIRECT = 0x02FC,
    META_CREATEFONTINDIRECT = 0x02FB, META_DELETEOBJECT = 0x01F0, META_RECTANGLE = 0x041B, META_ELLIPSE = 0x0418,
    META_POLYGON = 0x0324, META_POLYLINE = 0x0325, META_POLYPOLYGON = 0x0538, META_PIE = 0x081A,
    META_INTERSECTCLIPRECT = 0x0416, META_TEXTOUT = 0x0521, META_SETTEXTCOLOR = 0x0209, META_SETBKMODE = 0x0102,
    META_STRETCHDIB = 0x0F43, META_DIBSTRETCHBLT = 0x0B41, META_PATBLT = 0x061D, META_MOVETO = 0x0214,
    META_LINETO = 0x0213, META_ROUNDRECT = 0x061C,
};
enum : uint32_t {
    EMR_POLYGON16 = 86, EMR_RECTANGLE = 43, EMR_ELLIPSE = 42, EMR_SELECTOBJECT = 37, EMR_CREATEBRUSHINDIRECT = 39,
    EMR_CREATEPEN = 38, EMR_SAVEDC = 33, EMR_RESTOREDC = 34, EMR_INTERSECTCLIPRECT = 30,
    EMR_SETWORLDTRANSFORM = 35, EMR_MODIFYWORLDTRANSFORM = 36, EMR_BEGINPATH = 59, EMR_ENDPATH = 60,
    EMR_FILLPATH = 62, EMR_EXTSELECTCLIPRGN = 75, EMR_STRETCHDIBITS = 81, EMR_SETMAPMODE = 17,
    EMR_SETWINDOWEXTEX = 9, EMR_SETVIEWPORTEXTEX = 11, EMR_POLYPOLYGON16 = 91, EMR_GDICOMMENT = 70,
};

const uint32_t kNullPenStock = 0x80000008;

// WMF records that select a solid brush of colour (slot 0) and no pen (slot 1).
inline Wmf& SolidNoPen(Wmf& w, uint32_t colorref)
{
    w.Rec(META_CREATEBRUSHINDIRECT, Words({0}) + Longs({colorref}) + Words({0}));
    w.Rec(META_SELECTOBJECT, {0});
    w.Rec(META_CREATEPENINDIRECT, Words({5, 0, 0}) + Longs({0}));
    return w.Rec(META_SELECTOBJECT, {1});
}

// EMF records that make handle 1 a solid brush of colour and select it with no pen.
inline Emf& SolidNoPen(Emf& e, uint32_t colorref)
{
    e.Rec(EMR_CREATEBRUSHINDIRECT, Longs({1, 0, colorref, 0}));
    e.Rec(EMR_SELECTOBJECT, Longs({1}));
    return e.Rec(EMR_SELECTOBJECT, Longs({kNullPenStock}));
}

inline std::string Float(float f)
{
    uint32_t bits;
    static_assert(sizeof bits == sizeof f, "float is 32 bits");
    __builtin_memcpy(&bits, &f, sizeof bits);
    std::string out;
    Put32(out, bits);
    return out;
}

}  // namespace mftest
