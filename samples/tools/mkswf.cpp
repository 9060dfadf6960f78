// mkswf: makes the sample works' Flash movies at build time with the tests' SWF writer and
// action assembler.
//
//   mkswf OUT            the sun movie
//   mkswf --scripts OUT  the movie with scripts
//
// The sun movie: 400 by 300 pixels at 12 frames a second, zlib-compressed: a sky gradient,
// a sun with a radial gradient crossing it in 24 frames, a sprite of a turning square, and
// a button ("from the start") that goes back to the label "start" and plays.
//
// The movie with scripts (version 8 for its filter, its texts in UTF-8): 360 by 270 pixels
// at 24 frames a second: a green button that clicks when pressed, counts its clicks into a
// text field and adds a dot for each of the first 20, an orange ball going to and fro on
// its enter-frame method, and a blue square with a drop shadow the user drags (kept on the
// stage).
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/platform/flash/avmasm.h"
#include "tests/platform/flash/swfwriter.h"

namespace {

using swftest::ActionAssembler;
using swftest::Fill;
using swftest::Movie;
using swftest::ShapeBuilder;

constexpr double kPi = 3.14159265358979323846;

// A circle of radius r twips around the origin: eight curves, each over 45 degrees, its
// control point where the two tangents meet.
void Circle(ShapeBuilder* s, int r, uint32_t line = 0)
{
    const double reach = r / std::cos(kPi / 8);
    int px = r, py = 0;
    s->Style(0, 1, line, true, px, py);
    for (int i = 1; i <= 8; ++i) {
        const int cx = static_cast<int>(std::lround(reach * std::cos((2 * i - 1) * kPi / 8)));
        const int cy = static_cast<int>(std::lround(reach * std::sin((2 * i - 1) * kPi / 8)));
        const int ex = i == 8 ? r : static_cast<int>(std::lround(r * std::cos(i * kPi / 4)));
        const int ey = i == 8 ? 0 : static_cast<int>(std::lround(r * std::sin(i * kPi / 4)));
        s->Curve(cx - px, cy - py, ex - cx, ey - cy);
        px = ex, py = ey;
    }
}

Movie SunMovie()
{
    Movie m;
    m.width = 400 * 20, m.height = 300 * 20, m.rate = 12;
    m.Background(0xFFFFFFFF);
    // 1: the sky, light blue at the top to white at the bottom.
    ShapeBuilder sky;
    sky.Rect(0, 0, 8000, 6000, 1);
    sky.End();
    // The gradient square turned upright and stretched over the stage's height.
    swftest::Bits g;
    g.U8(0x10);
    g.Matrix(0, 6000.0 / 32768, -6000.0 / 32768, 0, 4000, 3000);
    g.U8(2), g.U8(0), g.Rgba(0xFF6FA8DC), g.U8(255), g.Rgba(0xFFFFFFFF);
    m.Shape(1, {Fill{g.bytes}}, {}, sky);
    // 2: the sun, yellow in the middle, orange at the rim.
    ShapeBuilder sun;
    const int r = 800;
    Circle(&sun, r, 1);
    sun.End();
    m.Shape(2, {Fill::Gradient(0x12, {{0, 0xFFFFF59D}, {255, 0xFFFF9800}}, r / 16384.0, 0, 0)}, {{40, 0xFFE65100}}, sun);
    // 3 and 4: a green square turning in a sprite of four frames.
    m.SolidRect(3, -600, -600, 1200, 1200, 0xFF43A047);
    Movie turn;
    const double c[] = {1, 0.7071, 0, -0.7071}, s[] = {0, 0.7071, 1, 0.7071};
    for (int f = 0; f < 4; ++f) {
        swftest::Bits b;
        b.U8(f == 0 ? 0x06 : 0x05);
        b.U16(1);
        if (f == 0) b.U16(3);
        b.Matrix(c[f], s[f], -s[f], c[f], 0, 0);
        turn.Tag(26, b.bytes);
        turn.ShowFrame();
    }
    m.Sprite(4, turn);
    // 5 and 6: the button, red when up, darker when pressed.
    m.SolidRect(5, 0, 0, 2400, 800, 0xFFE53935);
    m.SolidRect(6, 0, 0, 2400, 800, 0xFFB71C1C);
    m.Button2(7, {{0x0B, 5, 1}, {0x04, 6, 1}}, 0x0008, {Movie::GotoLabel("start"), Movie::Act(0x06)});
    m.Place(1, 1);
    m.Place(5, 4, 6400, 4400);
    m.Place(6, 7, 400, 5000);
    for (int f = 0; f < 24; ++f) {
        m.Place(3, f == 0 ? 2 : -1, 1000 + f * 260, 2600 - (f < 12 ? f : 24 - f) * 150, "", f != 0);
        if (f == 0) m.Label("start");
        m.ShowFrame();
    }
    return m;
}

// Defines sound id: a click, 30 ms of a 1500 Hz tone dying away, 16-bit mono at 22 kHz.
void Click(Movie* m, uint16_t id)
{
    const int rate = 22050, count = rate * 30 / 1000;
    swftest::Bits b;
    b.U16(id);
    b.U8(3 << 4 | 2 << 2 | 2);  // uncompressed little-endian, 22 kHz, 16-bit, mono
    b.U32(static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / rate;
        const auto v = static_cast<int16_t>(std::lround(12000 * std::exp(-t * 150) * std::sin(2 * kPi * 1500 * t)));
        b.U16(static_cast<uint16_t>(v));
    }
    m->Tag(14, b.bytes);
}

// A sprite of one shape, placed at its origin.
void SpriteOf(Movie* m, uint16_t id, uint16_t shape)
{
    Movie inner;
    inner.Place(1, shape);
    inner.ShowFrame();
    m->Sprite(id, inner);
}

// A read-only text field in the device's sans face: its size and text height in pixels.
void Field(Movie* m, uint16_t id, int w, int h, int size, uint32_t argb, const std::string& text, uint8_t align,
           const std::string& variable)
{
    const unsigned readOnly = 0x08, noSelect = 0x10;
    m->EditText(id, 0, w * 20, 0, h * 20, 0, static_cast<uint16_t>(size * 20), argb, text, readOnly, noSelect, align,
                variable);
}

Movie ScriptMovie()
{
    Movie m;
    m.version = 8;
    m.width = 360 * 20, m.height = 270 * 20, m.rate = 24;
    m.Background(0xFFF3F6FA);
    // The button: green, lighter under the mouse, darker pressed; its label on it.
    m.SolidRect(1, 0, 0, 2400, 800, 0xFF43A047);
    m.SolidRect(2, 0, 0, 2400, 800, 0xFF66BB6A);
    m.SolidRect(3, 0, 0, 2400, 800, 0xFF1B5E20);
    // Each release: count on, write the count into the field's variable, and for the
    // first 20 clicks duplicate the dot into the row below.
    const char* const onRelease = u8R"(
        push "count", "count"
        getvariable
        increment
        setvariable
        push "msg", "已单击 ", "count"
        getvariable
        add2
        push " 次"
        add2
        setvariable
        push "count"
        getvariable
        push 20
        greater
        if done
        push "d", "count"
        getvariable
        add2
        storeregister 0
        pop
        push "count"
        getvariable
        push r:0, 2, "dot"
        getvariable
        push "duplicateMovieClip"
        callmethod
        pop
        push r:0
        getvariable
        push "_x", "count"
        getvariable
        push 16
        multiply
        push 4
        add2
        setmember
        done:
    )";
    m.Button2(4, {{0x09, 1, 1}, {0x02, 2, 1}, {0x04, 3, 1}}, 0x0008, {ActionAssembler::Assemble(onRelease, false)});
    // Its sound when pressed (none on the other transitions).
    Click(&m, 15);
    swftest::Bits sounds;
    sounds.U16(4);
    sounds.U16(0), sounds.U16(0), sounds.U16(15), sounds.U8(0), sounds.U16(0);
    m.Tag(17, sounds.bytes);
    Field(&m, 5, 120, 40, 18, 0xFFFFFFFF, u8"单击计数", 2, "");
    Field(&m, 6, 200, 32, 20, 0xFF1A237E, u8"已单击 0 次", 0, "msg");
    // The dot of the tally, a sprite to duplicate.
    ShapeBuilder dot;
    Circle(&dot, 120);
    dot.End();
    m.Shape(7, {Fill::Solid(0xFF43A047)}, {}, dot);
    SpriteOf(&m, 8, 7);
    // The ball, to and fro.
    ShapeBuilder ball;
    Circle(&ball, 300);
    ball.End();
    m.Shape(9, {Fill::Solid(0xFFFB8C00)}, {}, ball);
    SpriteOf(&m, 10, 9);
    // The square to drag, centred on its origin.
    m.SolidRect(11, -500, -500, 1000, 1000, 0xFF1E88E5);
    SpriteOf(&m, 12, 11);
    Field(&m, 13, 200, 28, 16, 0xFF37474F, u8"拖动蓝色方块", 0, "");
    // The ball's lane.
    m.SolidRect(14, 0, 0, 6800, 40, 0xFFB0BEC5);

    m.Place(1, 4, 400, 300);
    m.Place(2, 5, 400, 460);
    m.Place(3, 6, 3000, 420, "field");
    m.Place(4, 8, -2000, 1400, "dot");
    m.Place(5, 14, 400, 2800);
    m.Place(6, 10, 600, 2500, "ball");
    swftest::Effect shadow;
    shadow.kind = 0;
    shadow.colour = 0x66000000;
    shadow.blurX = shadow.blurY = 6;
    shadow.angle = kPi / 4;
    shadow.distance = 5;
    m.Place3(7, 12, 1200, 4300, {shadow}, -1, -1, 1, 0, "box");
    m.Place(8, 13, 2200, 4020);
    const char* const frame = R"(
        push "count", 0
        setvariable
        push "ball"
        getvariable
        push "dx", 6
        setmember
        push "ball"
        getvariable
        push "onEnterFrame"
        function2 - 2 0x01
          push r:1, "_x", r:1, "_x"
          getmember
          push r:1, "dx"
          getmember
          add2
          setmember
          push r:1, "_x"
          getmember
          push 330
          greater
          push r:1, "_x"
          getmember
          push 30
          less2
          or
          not
          if keep
          push r:1, "dx", 0, r:1, "dx"
          getmember
          subtract
          setmember
          keep:
        end
        setmember
        push "box"
        getvariable
        push "onPress"
        function2 - 2 0x01
          push 245, 335, 25, 25, false, 5, r:1, "startDrag"
          callmethod
          pop
        end
        setmember
        push "box"
        getvariable
        push "onRelease"
        function2 - 2 0x01
          push 0, r:1, "stopDrag"
          callmethod
          pop
        end
        setmember
        push "box"
        getvariable
        push "onReleaseOutside"
        push "box"
        getvariable
        push "onRelease"
        getmember
        setmember
        stop
    )";
    m.Tag(12, ActionAssembler::Assemble(frame));
    m.ShowFrame();
    return m;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool scripts = argc == 3 && std::strcmp(argv[1], "--scripts") == 0;
    if (argc != 2 && !scripts) {
        std::fprintf(stderr, "usage: mkswf [--scripts] OUT\n");
        return 2;
    }
    const Movie m = scripts ? ScriptMovie() : SunMovie();
    const auto bytes = m.Bytes('C');
    std::ofstream out(argv[argc - 1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
