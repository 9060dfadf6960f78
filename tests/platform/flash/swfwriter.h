// Test support: a small SWF writer for fixtures (shapes, gradients, bitmaps, fonts and
// texts, morph shapes, sprites, buttons, frame actions), uncompressed, zlib or LZMA.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <cstdio>

#include <jpeglib.h>
#include <lzma.h>
#include <zlib.h>

namespace swftest {

class Bits {
public:
    std::vector<uint8_t> bytes;
    void Flush()
    {
        if (n_) {
            bytes.push_back(static_cast<uint8_t>(cur_ << (8 - n_)));
            cur_ = 0, n_ = 0;
        }
    }
    void UB(uint32_t v, unsigned count)
    {
        for (int i = int(count) - 1; i >= 0; --i) {
            cur_ = static_cast<uint8_t>((cur_ << 1) | ((v >> i) & 1));
            if (++n_ == 8) {
                bytes.push_back(cur_);
                cur_ = 0, n_ = 0;
            }
        }
    }
    void SB(int32_t v, unsigned count) { UB(static_cast<uint32_t>(v) & (count == 32 ? ~0u : (1u << count) - 1), count); }
    void U8(uint32_t v)
    {
        Flush();
        bytes.push_back(static_cast<uint8_t>(v));
    }
    void U16(uint32_t v) { U8(v & 0xFF), U8((v >> 8) & 0xFF); }
    void U32(uint32_t v) { U16(v & 0xFFFF), U16(v >> 16); }
    void Rgb(uint32_t argb) { U8(argb >> 16), U8(argb >> 8), U8(argb); }
    void Rgba(uint32_t argb) { Rgb(argb), U8(argb >> 24); }
    void Str(const std::string& s)
    {
        Flush();
        bytes.insert(bytes.end(), s.begin(), s.end());
        bytes.push_back(0);
    }
    void Raw(const std::vector<uint8_t>& b)
    {
        Flush();
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
    static unsigned Need(int32_t v)
    {
        unsigned n = 1;
        while (v < -(1 << (n - 1)) || v >= (1 << (n - 1))) ++n;
        return n;
    }
    void Rect(int32_t x0, int32_t x1, int32_t y0, int32_t y1)
    {
        Flush();
        unsigned n = std::max(std::max(Need(x0), Need(x1)), std::max(Need(y0), Need(y1)));
        UB(n, 5), SB(x0, n), SB(x1, n), SB(y0, n), SB(y1, n);
        Flush();
    }
    // Scale and rotate in 16.16, translation in twips.
    void Matrix(double a = 1, double b = 0, double c = 0, double d = 1, int32_t tx = 0, int32_t ty = 0)
    {
        Flush();
        auto fx = [](double v) { return static_cast<int32_t>(v * 65536); };
        if (a != 1 || d != 1) {
            unsigned n = std::max(Need(fx(a)), Need(fx(d)));
            UB(1, 1), UB(n, 5), SB(fx(a), n), SB(fx(d), n);
        } else {
            UB(0, 1);
        }
        if (b != 0 || c != 0) {
            unsigned n = std::max(Need(fx(b)), Need(fx(c)));
            UB(1, 1), UB(n, 5), SB(fx(b), n), SB(fx(c), n);
        } else {
            UB(0, 1);
        }
        unsigned n = (tx || ty) ? std::max(Need(tx), Need(ty)) : 0;
        UB(n, 5), SB(tx, n), SB(ty, n);
        Flush();
    }

private:
    uint8_t cur_ = 0;
    unsigned n_ = 0;
};

// Edges of a shape, in twips, drawn with the style indices set before them (1-based, 0 none).
struct ShapeBuilder {
    Bits b;
    unsigned fillBits = 4, lineBits = 4;
    void Style(uint32_t fill0, uint32_t fill1, uint32_t line, bool move, int32_t x, int32_t y)
    {
        b.UB(0, 1);
        b.UB(0, 1);  // no new styles
        b.UB(1, 1), b.UB(1, 1), b.UB(1, 1);
        b.UB(move ? 1 : 0, 1);
        if (move) {
            unsigned n = std::max(Bits::Need(x), Bits::Need(y));
            b.UB(n, 5), b.SB(x, n), b.SB(y, n);
        }
        b.UB(fill0, fillBits), b.UB(fill1, fillBits), b.UB(line, lineBits);
    }
    void Line(int32_t dx, int32_t dy)
    {
        unsigned n = std::max(std::max(Bits::Need(dx), Bits::Need(dy)), 2u);
        b.UB(1, 1), b.UB(1, 1), b.UB(n - 2, 4), b.UB(1, 1), b.SB(dx, n), b.SB(dy, n);
    }
    void Curve(int32_t cdx, int32_t cdy, int32_t adx, int32_t ady)
    {
        unsigned n = std::max(std::max(Bits::Need(cdx), Bits::Need(cdy)), std::max(Bits::Need(adx), Bits::Need(ady)));
        n = std::max(n, 2u);
        b.UB(1, 1), b.UB(0, 1), b.UB(n - 2, 4), b.SB(cdx, n), b.SB(cdy, n), b.SB(adx, n), b.SB(ady, n);
    }
    // A rectangle filled from the right-hand side when walked clockwise on screen.
    void Rect(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t fill, uint32_t line = 0)
    {
        Style(0, fill, line, true, x, y);
        Line(w, 0), Line(0, h), Line(-w, 0), Line(0, -h);
    }
    void End()
    {
        b.UB(0, 6);
        b.Flush();
    }
};

struct Fill {
    std::vector<uint8_t> bytes;
    static Fill Solid(uint32_t argb, int shapeVersion = 3)
    {
        Bits b;
        b.U8(0);
        if (shapeVersion >= 3) b.Rgba(argb); else b.Rgb(argb);
        return {b.bytes};
    }
    // kind 0x10 linear, 0x12 radial; stops as (ratio, argb); the matrix maps the gradient
    // square (-16384..16384) onto the shape; interpolation 1 mixes in linear RGB.
    static Fill Gradient(uint8_t kind, std::vector<std::pair<uint8_t, uint32_t>> stops, double scale, int32_t tx,
                         int32_t ty, unsigned spread = 0, unsigned interpolation = 0)
    {
        Bits b;
        b.U8(kind);
        b.Matrix(scale, 0, 0, scale, tx, ty);
        b.U8((spread << 6) | (interpolation << 4) | static_cast<unsigned>(stops.size()));
        for (auto& [r, c] : stops) b.U8(r), b.Rgba(c);
        return {b.bytes};
    }
    // kind 0x40 repeating, 0x41 clipped, 0x42 and 0x43 the same unsmoothed.
    static Fill Bitmap(uint16_t id, uint8_t kind, double scale, int32_t tx, int32_t ty)
    {
        Bits b;
        b.U8(kind);
        b.U16(id);
        b.Matrix(scale, 0, 0, scale, tx, ty);
        return {b.bytes};
    }
};

// A filter of PlaceObject3: kind 0 drop shadow, 1 blur, 2 glow, 3 bevel, 4 gradient glow,
// 5 convolution, 6 colour matrix, 7 gradient bevel. Sizes in pixels, the angle in radians.
struct Effect {
    uint8_t kind = 1;
    uint32_t colour = 0xFF000000, highlight = 0xFFFFFFFF;
    double blurX = 0, blurY = 0, angle = 0, distance = 0, strength = 1;
    bool inner = false, knockout = false, hideObject = false, onTop = false;
    int passes = 1;
    std::vector<std::pair<uint8_t, uint32_t>> gradient;  // (ratio, argb)
    int matrixX = 0, matrixY = 0;
    std::vector<float> matrix;  // by rows; 20 values for a colour matrix
    float divisor = 1, bias = 0;
    bool clamp = true, preserveAlpha = true;

    void Write(Bits& b) const
    {
        auto fixed = [&](double v) { b.U32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536)))); };
        auto single = [&](float v) {
            uint32_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            b.U32(bits);
        };
        b.U8(kind);
        if (kind == 6) {
            for (float v : matrix) single(v);
            return;
        }
        if (kind == 5) {
            b.U8(static_cast<uint32_t>(matrixX)), b.U8(static_cast<uint32_t>(matrixY));
            single(divisor), single(bias);
            for (float v : matrix) single(v);
            b.Rgba(colour);
            b.U8((clamp ? 2 : 0) | (preserveAlpha ? 1 : 0));
            return;
        }
        if (kind == 1) {
            fixed(blurX), fixed(blurY);
            b.U8(static_cast<uint32_t>(passes) << 3);
            return;
        }
        if (kind == 4 || kind == 7) {
            b.U8(static_cast<uint32_t>(gradient.size()));
            for (auto& g : gradient) b.Rgba(g.second);
            for (auto& g : gradient) b.U8(g.first);
        } else if (kind == 3) {
            b.Rgba(highlight), b.Rgba(colour);
        } else {
            b.Rgba(colour);
        }
        fixed(blurX), fixed(blurY);
        if (kind != 2) fixed(angle), fixed(distance);
        b.U16(static_cast<uint32_t>(static_cast<int32_t>(std::lround(strength * 256))) & 0xFFFF);
        const bool fourBits = kind == 3 || kind == 4 || kind == 7;
        b.U8((inner ? 0x80 : 0) | (knockout ? 0x40 : 0) | (hideObject ? 0 : 0x20) | (fourBits && onTop ? 0x10 : 0) |
             static_cast<uint32_t>(passes & (fourBits ? 0x0F : 0x1F)));
    }
};

struct Line {
    uint16_t width;
    uint32_t argb;
    uint8_t cap = 0;   // both ends, DefineShape4 only: 0 round, 1 none, 2 square
    uint8_t join = 0;  // 0 round, 1 bevel, 2 miter (limit 3)
    bool noHScale = false, noVScale = false;  // DefineShape4 only
    std::vector<uint8_t> fill{};               // DefineShape4 only: a fill style's bytes, else the colour
};

class Movie {
public:
    int version = 8;
    int32_t width = 200 * 20, height = 100 * 20;
    double rate = 12;
    Bits tags;
    uint16_t frames = 0;

    void Tag(unsigned code, const std::vector<uint8_t>& body)
    {
        if (body.size() < 0x3F && code != 20 && code != 36) {
            tags.U16((code << 6) | static_cast<unsigned>(body.size()));
        } else {
            tags.U16((code << 6) | 0x3F);
            tags.U32(static_cast<uint32_t>(body.size()));
        }
        tags.Raw(body);
    }
    void Background(uint32_t argb)
    {
        Bits b;
        b.Rgb(argb);
        Tag(9, b.bytes);
    }
    void ShowFrame()
    {
        Tag(1, {});
        ++frames;
    }
    void Label(const std::string& name)
    {
        Bits b;
        b.Str(name);
        Tag(43, b.bytes);
    }
    // DefineShape3 (RGBA) or 4 (line styles with caps and joins).
    void Shape(uint16_t id, const std::vector<Fill>& fills, const std::vector<Line>& lines, ShapeBuilder& edges,
               int version = 3)
    {
        Bits b;
        b.U16(id);
        b.Rect(-32000, 32000, -32000, 32000);
        if (version == 4) b.Rect(-32000, 32000, -32000, 32000), b.U8(0);
        b.U8(static_cast<uint32_t>(fills.size()));
        for (auto& f : fills) b.Raw(f.bytes);
        b.U8(static_cast<uint32_t>(lines.size()));
        for (auto& l : lines) {
            b.U16(l.width);
            if (version == 4) {
                b.U8((l.cap << 6) | (l.join << 4) | (l.fill.empty() ? 0 : 8) | (l.noHScale ? 4 : 0) |
                     (l.noVScale ? 2 : 0));
                b.U8(l.cap);
                if (l.join == 2) b.U16(3 * 256);
                if (!l.fill.empty()) {
                    b.Raw(l.fill);
                    continue;
                }
            }
            if (version >= 3) b.Rgba(l.argb); else b.Rgb(l.argb);
        }
        b.UB(edges.fillBits, 4), b.UB(edges.lineBits, 4);
        b.Raw(edges.b.bytes);
        static const unsigned codes[] = {0, 2, 22, 32, 83};
        Tag(codes[version], b.bytes);
    }
    void SolidRect(uint16_t id, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t argb)
    {
        ShapeBuilder s;
        s.Rect(x, y, w, h, 1);
        s.End();
        Shape(id, {Fill::Solid(argb)}, {}, s);
    }
    // Glyph outlines: one fill style (index 1), no lines; a glyph is a ShapeBuilder whose
    // fillBits is 1 and lineBits 0, ended.
    static std::vector<uint8_t> GlyphBytes(const ShapeBuilder& g)
    {
        Bits b;
        b.UB(g.fillBits, 4), b.UB(g.lineBits, 4);
        b.Raw(g.b.bytes);
        return b.bytes;
    }
    // DefineFont with its glyphs; DefineFontInfo (1 or 2) gives their codes and the name.
    void Font1(uint16_t id, const std::vector<ShapeBuilder>& glyphs)
    {
        Bits b;
        b.U16(id);
        std::vector<uint8_t> shapes;
        for (auto& g : glyphs) {
            b.U16(static_cast<uint32_t>(glyphs.size() * 2 + shapes.size()));
            auto gb = GlyphBytes(g);
            shapes.insert(shapes.end(), gb.begin(), gb.end());
        }
        b.Raw(shapes);
        Tag(10, b.bytes);
    }
    void FontInfo(unsigned version, uint16_t id, const std::string& name, const std::vector<uint16_t>& codes)
    {
        Bits b;
        b.U16(id);
        b.U8(static_cast<uint32_t>(name.size()));
        b.Raw(std::vector<uint8_t>(name.begin(), name.end()));
        b.U8(0x01);  // wide codes
        if (version == 2) b.U8(1);
        for (uint16_t c : codes) b.U16(c);
        Tag(version == 2 ? 62 : 13, b.bytes);
    }
    // DefineFont2 or 3 with wide codes, and a layout when advances are given.
    void Font23(unsigned version, uint16_t id, const std::string& name, const std::vector<ShapeBuilder>& glyphs,
                const std::vector<uint16_t>& codes, const std::vector<int16_t>& advances = {}, uint16_t ascent = 0,
                uint16_t descent = 0, bool bold = false, bool italic = false)
    {
        Bits b;
        b.U16(id);
        b.U8((advances.empty() ? 0 : 0x80) | 0x04 | (italic ? 0x02 : 0) | (bold ? 0x01 : 0));
        b.U8(1);
        b.U8(static_cast<uint32_t>(name.size()));
        b.Raw(std::vector<uint8_t>(name.begin(), name.end()));
        b.U16(static_cast<uint32_t>(glyphs.size()));
        std::vector<uint8_t> shapes;
        for (auto& g : glyphs) {
            b.U16(static_cast<uint32_t>(glyphs.size() * 2 + 2 + shapes.size()));
            auto gb = GlyphBytes(g);
            shapes.insert(shapes.end(), gb.begin(), gb.end());
        }
        if (!glyphs.empty()) b.U16(static_cast<uint32_t>(glyphs.size() * 2 + 2 + shapes.size()));
        b.Raw(shapes);
        for (uint16_t c : codes) b.U16(c);
        if (!advances.empty()) {
            b.U16(ascent), b.U16(descent), b.U16(0);
            for (int16_t a : advances) b.U16(static_cast<uint16_t>(a));
            for (size_t i = 0; i < advances.size(); ++i) b.Rect(0, 0, 0, 0);
            b.U16(0);  // no kerning
        }
        Tag(version == 3 ? 75 : 48, b.bytes);
    }
    // DefineText (1, colours RGB) or DefineText2 (RGBA); runs whose x or y below 0x8000
    // are written, others left to follow on.
    struct Run {
        uint16_t font;  // 0: no font or height record
        uint32_t argb;
        int32_t x, y;   // -1: not given
        uint16_t height;
        std::vector<std::pair<uint32_t, int32_t>> glyphs;  // index, advance
    };
    void Text(unsigned version, uint16_t id, const std::vector<Run>& runs, int32_t tx = 0, int32_t ty = 0)
    {
        Bits b;
        b.U16(id);
        b.Rect(0, 4000, 0, 2000);
        b.Matrix(1, 0, 0, 1, tx, ty);
        b.U8(8), b.U8(16);
        for (auto& r : runs) {
            b.U8(0x80 | (r.font ? 0x08 : 0) | 0x04 | (r.y >= 0 ? 0x02 : 0) | (r.x >= 0 ? 0x01 : 0));
            if (r.font) b.U16(r.font);
            if (version == 2) b.Rgba(r.argb); else b.Rgb(r.argb);
            if (r.x >= 0) b.U16(static_cast<uint32_t>(r.x));
            if (r.y >= 0) b.U16(static_cast<uint32_t>(r.y));
            if (r.font) b.U16(r.height);
            b.U8(static_cast<uint32_t>(r.glyphs.size()));
            for (auto& [index, advance] : r.glyphs) b.UB(index, 8), b.SB(advance, 16);
            b.Flush();
        }
        b.U8(0);
        Tag(version == 2 ? 33 : 11, b.bytes);
    }
    // DefineEditText: bounds in twips, a font (0 for none), the two flag bytes as the file
    // has them (text, font, colour and layout flags are set here), alignment.
    void EditText(uint16_t id, int32_t x0, int32_t x1, int32_t y0, int32_t y1, uint16_t font, uint16_t height,
                  uint32_t argb, const std::string& text, unsigned flags1 = 0, unsigned flags2 = 0, uint8_t align = 0,
                  const std::string& variable = "var")
    {
        Bits b;
        b.U16(id);
        b.Rect(x0, x1, y0, y1);
        b.U8(flags1 | 0x80 | 0x04 | (font ? 0x01 : 0));
        b.U8(flags2 | 0x20);
        if (font) b.U16(font), b.U16(height);
        b.Rgba(argb);
        b.U8(align), b.U16(0), b.U16(0), b.U16(0), b.U16(0);
        b.Str(variable);
        b.Str(text);
        Tag(37, b.bytes);
    }
    // ExportAssets of one character under a linkage name.
    void Export(uint16_t id, const std::string& name)
    {
        Bits b;
        b.U16(1);
        b.U16(id);
        b.Str(name);
        Tag(56, b.bytes);
    }
    // DefineMorphShape (1) or DefineMorphShape2: solid fills and plain lines from their start
    // to their end values, the start and end edges (ended ShapeBuilders of the same edges).
    struct MorphLine {
        uint16_t width0, width1;
        uint32_t argb0, argb1;
    };
    void Morph(unsigned version, uint16_t id, const std::vector<std::pair<uint32_t, uint32_t>>& fills,
               const std::vector<MorphLine>& lines, const ShapeBuilder& start, const ShapeBuilder& end)
    {
        Bits styles;
        styles.U8(static_cast<uint32_t>(fills.size()));
        for (auto& [c0, c1] : fills) styles.U8(0), styles.Rgba(c0), styles.Rgba(c1);
        styles.U8(static_cast<uint32_t>(lines.size()));
        for (auto& l : lines) {
            styles.U16(l.width0), styles.U16(l.width1);
            if (version == 2) styles.U8(0), styles.U8(0);  // round caps and joins, no fill
            styles.Rgba(l.argb0), styles.Rgba(l.argb1);
        }
        styles.Raw(GlyphBytes(start));
        Bits b;
        b.U16(id);
        b.Rect(-32000, 32000, -32000, 32000), b.Rect(-32000, 32000, -32000, 32000);
        if (version == 2) b.Rect(-32000, 32000, -32000, 32000), b.Rect(-32000, 32000, -32000, 32000), b.U8(0);
        b.U32(static_cast<uint32_t>(styles.bytes.size()));
        b.Raw(styles.bytes);
        b.Raw(GlyphBytes(end));
        Tag(version == 2 ? 84 : 46, b.bytes);
    }
    // PlaceObject2 with a character (new) or without (move); a ratio when not negative.
    std::vector<uint8_t> PlaceBody(uint16_t depth, int id, int32_t tx, int32_t ty, const std::string& name = "",
                                   bool move = false, int clipDepth = 0, int ratio = -1)
    {
        Bits b;
        unsigned flags = 0x04 | (id >= 0 ? 0x02 : 0) | (move ? 0x01 : 0) | (!name.empty() ? 0x20 : 0) |
                         (clipDepth ? 0x40 : 0) | (ratio >= 0 ? 0x10 : 0);
        b.U8(flags);
        b.U16(depth);
        if (id >= 0) b.U16(static_cast<uint32_t>(id));
        b.Matrix(1, 0, 0, 1, tx, ty);
        if (ratio >= 0) b.U16(static_cast<uint32_t>(ratio));
        if (!name.empty()) b.Str(name);
        if (clipDepth) b.U16(static_cast<uint32_t>(clipDepth));
        return b.bytes;
    }
    void Place(uint16_t depth, int id, int32_t tx = 0, int32_t ty = 0, const std::string& name = "", bool move = false,
               int clipDepth = 0, int ratio = -1)
    {
        Tag(26, PlaceBody(depth, id, tx, ty, name, move, clipDepth, ratio));
    }
    // PlaceObject3 of a new instance (or a move when id is negative) with filters, a blend
    // mode, bitmap caching and an instance name when given (blend and cache not negative).
    // An alpha below 1 multiplies the instance's alpha; clipDepth makes it a mask.
    void Place3(uint16_t depth, int id, int32_t tx, int32_t ty, const std::vector<Effect>& filters, int blend = -1,
                int cache = -1, double alpha = 1, int clipDepth = 0, const std::string& name = "")
    {
        Bits b;
        b.U8(0x04 | (id >= 0 ? 0x02 : 0x01) | (alpha < 1 ? 0x08 : 0) | (name.empty() ? 0 : 0x20) |
             (clipDepth ? 0x40 : 0));
        b.U8((filters.empty() ? 0 : 0x01) | (blend >= 0 ? 0x02 : 0) | (cache >= 0 ? 0x04 : 0));
        b.U16(depth);
        if (id >= 0) b.U16(static_cast<uint32_t>(id));
        b.Matrix(1, 0, 0, 1, tx, ty);
        if (alpha < 1) {
            b.UB(0, 1), b.UB(1, 1), b.UB(10, 4);
            for (int i = 0; i < 3; ++i) b.SB(256, 10);
            b.SB(static_cast<int32_t>(std::lround(alpha * 256)), 10);
            b.Flush();
        }
        if (!name.empty()) b.Str(name);
        if (clipDepth) b.U16(static_cast<uint32_t>(clipDepth));
        if (!filters.empty()) {
            b.U8(static_cast<uint32_t>(filters.size()));
            for (auto& f : filters) f.Write(b);
        }
        if (blend >= 0) b.U8(static_cast<uint32_t>(blend));
        if (cache >= 0) b.U8(static_cast<uint32_t>(cache));
        Tag(70, b.bytes);
    }
    // PlaceObject2 of a new instance scaled by sx and sy.
    void PlaceScaled(uint16_t depth, uint16_t id, double sx, double sy, int32_t tx = 0, int32_t ty = 0)
    {
        Bits b;
        b.U8(0x04 | 0x02);
        b.U16(depth);
        b.U16(id);
        b.Matrix(sx, 0, 0, sy, tx, ty);
        Tag(26, b.bytes);
    }
    void Remove(uint16_t depth)
    {
        Bits b;
        b.U16(depth);
        Tag(28, b.bytes);
    }
    // Action records of the first model.
    static std::vector<uint8_t> Act(uint8_t code) { return {code}; }
    static std::vector<uint8_t> Goto(uint16_t frame) { return {0x81, 2, 0, uint8_t(frame), uint8_t(frame >> 8)}; }
    static std::vector<uint8_t> GotoLabel(const std::string& label)
    {
        std::vector<uint8_t> v{0x8C, uint8_t(label.size() + 1), 0};
        v.insert(v.end(), label.begin(), label.end());
        v.push_back(0);
        return v;
    }
    static std::vector<uint8_t> GetUrl(const std::string& url, const std::string& target)
    {
        std::vector<uint8_t> v{0x83, uint8_t(url.size() + target.size() + 2), 0};
        v.insert(v.end(), url.begin(), url.end());
        v.push_back(0);
        v.insert(v.end(), target.begin(), target.end());
        v.push_back(0);
        return v;
    }
    static std::vector<uint8_t> Actions(const std::vector<std::vector<uint8_t>>& list)
    {
        std::vector<uint8_t> out;
        for (auto& a : list) out.insert(out.end(), a.begin(), a.end());
        out.push_back(0);
        return out;
    }
    void DoAction(const std::vector<std::vector<uint8_t>>& list) { Tag(12, Actions(list)); }
    // DoInitAction of a sprite with an assembled block.
    void InitAction(uint16_t sprite, const std::vector<uint8_t>& code)
    {
        Bits b;
        b.U16(sprite);
        b.Raw(code);
        Tag(59, b.bytes);
    }
    // PlaceObject2 of a new instance with clip actions: (event bits, block) pairs; event
    // bits of 32 bits from version 6 on, 16 before.
    void PlaceWithEvents(uint16_t depth, uint16_t id, int32_t tx, int32_t ty, const std::string& name,
                         const std::vector<std::pair<uint32_t, std::vector<uint8_t>>>& events)
    {
        Bits b;
        b.U8(0x80 | 0x04 | 0x02 | (name.empty() ? 0 : 0x20));
        b.U16(depth);
        b.U16(id);
        b.Matrix(1, 0, 0, 1, tx, ty);
        if (!name.empty()) b.Str(name);
        auto flags = [&](uint32_t v) {
            if (version >= 6) b.U32(v); else b.U16(v);
        };
        b.U16(0);
        uint32_t all = 0;
        for (auto& e : events) all |= e.first;
        flags(all);
        for (auto& e : events) {
            flags(e.first);
            b.U32(static_cast<uint32_t>(e.second.size()));
            b.Raw(e.second);
        }
        flags(0);
        Tag(26, b.bytes);
    }
    // DefineSprite with tags written by fill (on a fresh Movie whose tags are taken).
    void Sprite(uint16_t id, Movie& inner)
    {
        Bits b;
        b.U16(id);
        b.U16(inner.frames);
        b.Raw(inner.tags.bytes);
        b.U16(0);
        Tag(39, b.bytes);
    }
    // DefineButton2: records (states, id, depth, tx, ty) and release actions.
    struct ButtonPart {
        uint8_t states;
        uint16_t id, depth;
    };
    void Button2(uint16_t id, const std::vector<ButtonPart>& parts, uint16_t conditionBits,
                 const std::vector<std::vector<uint8_t>>& actions)
    {
        Bits recs;
        for (auto& p : parts) {
            recs.U8(p.states);
            recs.U16(p.id), recs.U16(p.depth);
            recs.Matrix();
            recs.U8(0);  // colour transform: nothing
        }
        recs.U8(0);
        Bits b;
        b.U16(id);
        b.U8(0);
        b.U16(static_cast<uint32_t>(recs.bytes.size() + 2));
        b.Raw(recs.bytes);
        b.U16(0);  // the last condition
        b.U16(conditionBits);
        b.Raw(Actions(actions));
        Tag(34, b.bytes);
    }
    // DefineBitsLossless2, 32-bit ARGB rows.
    void Lossless2(uint16_t id, int w, int h, const std::vector<uint32_t>& argb)
    {
        std::vector<uint8_t> raw;
        for (uint32_t p : argb) {
            uint32_t a = p >> 24;
            auto pm = [&](uint32_t c) { return static_cast<uint8_t>(c * a / 255); };
            raw.push_back(uint8_t(a)), raw.push_back(pm((p >> 16) & 0xFF)), raw.push_back(pm((p >> 8) & 0xFF)),
                raw.push_back(pm(p & 0xFF));
        }
        Bits b;
        b.U16(id), b.U8(5), b.U16(static_cast<uint32_t>(w)), b.U16(static_cast<uint32_t>(h));
        b.Raw(Deflate(raw));
        Tag(36, b.bytes);
    }

    // A baseline JPEG of opaque pixels.
    static std::vector<uint8_t> EncodeJpeg(int w, int h, const std::vector<uint32_t>& argb)
    {
        jpeg_compress_struct info;
        jpeg_error_mgr err;
        info.err = jpeg_std_error(&err);
        jpeg_create_compress(&info);
        unsigned char* mem = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&info, &mem, &size);
        info.image_width = static_cast<JDIMENSION>(w), info.image_height = static_cast<JDIMENSION>(h);
        info.input_components = 3, info.in_color_space = JCS_RGB;
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 95, TRUE);
        jpeg_start_compress(&info, TRUE);
        std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                uint32_t p = argb[static_cast<size_t>(y) * w + x];
                row[x * 3] = uint8_t(p >> 16), row[x * 3 + 1] = uint8_t(p >> 8), row[x * 3 + 2] = uint8_t(p);
            }
            JSAMPROW rows[1] = {row.data()};
            jpeg_write_scanlines(&info, rows, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        std::vector<uint8_t> out(mem, mem + size);
        free(mem);
        return out;
    }
    // A GIF89a of at most four colours, one transparent when transparent >= 0: every pixel
    // a literal code after a clear code, so that codes stay three bits wide.
    static std::vector<uint8_t> EncodeGif(int w, int h, const std::vector<uint32_t>& palette,
                                          const std::vector<uint8_t>& pixels, int transparent = -1)
    {
        std::vector<uint8_t> out{'G', 'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8),
                                 0x81, 0, 0};  // a global table of four colours
        for (size_t i = 0; i < 4; ++i) {
            uint32_t c = i < palette.size() ? palette[i] : 0;
            out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
        }
        if (transparent >= 0) out.insert(out.end(), {0x21, 0xF9, 4, 1, 0, 0, uint8_t(transparent), 0});
        out.insert(out.end(), {0x2C, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0, 2});
        std::vector<uint8_t> data;
        uint32_t acc = 0;
        unsigned bits = 0;
        auto code = [&](uint32_t c) {
            acc |= c << bits, bits += 3;
            while (bits >= 8) data.push_back(uint8_t(acc)), acc >>= 8, bits -= 8;
        };
        for (uint8_t p : pixels) code(4), code(p);
        code(5);
        if (bits) data.push_back(uint8_t(acc));
        for (size_t i = 0; i < data.size(); i += 255) {
            size_t n = std::min<size_t>(255, data.size() - i);
            out.push_back(uint8_t(n));
            out.insert(out.end(), data.begin() + static_cast<long>(i), data.begin() + static_cast<long>(i + n));
        }
        out.insert(out.end(), {0, 0x3B});
        return out;
    }
    // DefineBits (with the JPEG tables of JPEGTables), DefineBitsJPEG2, and DefineBitsJPEG3
    // with an alpha plane.
    void JpegTables(const std::vector<uint8_t>& tables) { Tag(8, tables); }
    void Jpeg(unsigned code, uint16_t id, const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& alpha = {})
    {
        Bits b;
        b.U16(id);
        if (code == 35) b.U32(static_cast<uint32_t>(jpeg.size()));
        b.Raw(jpeg);
        if (code == 35) b.Raw(Deflate(alpha));
        Tag(code, b.bytes);
    }

    static std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in)
    {
        uLongf n = compressBound(static_cast<uLong>(in.size()));
        std::vector<uint8_t> out(n);
        compress(out.data(), &n, in.data(), static_cast<uLong>(in.size()));
        out.resize(n);
        return out;
    }

    // The whole file; compression 'F', 'C' or 'Z'.
    std::vector<uint8_t> Bytes(char compression = 'F') const
    {
        Bits body;
        body.Rect(0, width, 0, height);
        body.U16(static_cast<uint32_t>(rate * 256));
        body.U16(frames);
        body.Raw(tags.bytes);
        body.U16(0);  // End
        std::vector<uint8_t> out{uint8_t(compression), 'W', 'S', uint8_t(version)};
        uint32_t len = static_cast<uint32_t>(body.bytes.size() + 8);
        for (int i = 0; i < 4; ++i) out.push_back(uint8_t(len >> (8 * i)));
        if (compression == 'F') {
            out.insert(out.end(), body.bytes.begin(), body.bytes.end());
        } else if (compression == 'C') {
            auto z = Deflate(body.bytes);
            out.insert(out.end(), z.begin(), z.end());
        } else {
            // LZMA "alone" output: 5 property bytes, 8 size bytes, data; the file keeps the
            // packed length and the properties, without the size.
            lzma_options_lzma opt;
            lzma_lzma_preset(&opt, 6);
            lzma_stream s = LZMA_STREAM_INIT;
            if (lzma_alone_encoder(&s, &opt) != LZMA_OK) return {};
            std::vector<uint8_t> packed(body.bytes.size() * 2 + 1024);
            s.next_in = body.bytes.data(), s.avail_in = body.bytes.size();
            s.next_out = packed.data(), s.avail_out = packed.size();
            lzma_ret rc = lzma_code(&s, LZMA_FINISH);
            packed.resize(packed.size() - s.avail_out);
            lzma_end(&s);
            if (rc != LZMA_STREAM_END) return {};
            uint32_t data = static_cast<uint32_t>(packed.size() - 13);
            for (int i = 0; i < 4; ++i) out.push_back(uint8_t(data >> (8 * i)));
            out.insert(out.end(), packed.begin(), packed.begin() + 5);
            out.insert(out.end(), packed.begin() + 13, packed.end());
        }
        return out;
    }
};

// Defines four 4096 x 4096 bitmaps (ids 1 to 4, 256 MiB decoded) in a few KB: a palette of
// one colour and one byte a pixel, compressed.
inline void DefineBitmapBombs(Movie& m)
{
    static const std::vector<uint8_t> zipped = [] {
        std::vector<uint8_t> raw(3 + size_t{4096} * 4096, 0);
        raw[0] = 0x20, raw[1] = 0x80, raw[2] = 0x20;
        return Movie::Deflate(raw);
    }();
    for (uint16_t id = 1; id <= 4; ++id) {
        Bits b;
        b.U16(id), b.U8(3), b.U16(4096), b.U16(4096), b.U8(0);
        b.Raw(zipped);
        m.Tag(20, b.bytes);
    }
}

}  // namespace swftest
