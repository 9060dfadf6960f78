// mkswf: makes the sample works' Flash movie at build time with the tests' SWF writer.
//
//   mkswf OUT
//
// 400 by 300 pixels at 12 frames a second, zlib-compressed: a sky gradient, a sun with a
// radial gradient crossing it in 24 frames, a sprite of a turning square, and a button
// ("from the start") that goes back to the label "start" and plays.
#include <cmath>
#include <cstdio>
#include <fstream>

#include "tests/platform/flash/swfwriter.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: mkswf OUT\n");
        return 2;
    }
    using swftest::Fill;
    using swftest::Movie;
    using swftest::ShapeBuilder;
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
    // 2: the sun, a circle of four curves, yellow in the middle, orange at the rim.
    ShapeBuilder sun;
    const int r = 800;
    // Eight curves, each over 45 degrees, its control point where the two tangents meet.
    const double kPi = 3.14159265358979323846, reach = r / std::cos(kPi / 8);
    int px = r, py = 0;
    sun.Style(0, 1, 1, true, px, py);
    for (int i = 1; i <= 8; ++i) {
        const int cx = static_cast<int>(std::lround(reach * std::cos((2 * i - 1) * kPi / 8)));
        const int cy = static_cast<int>(std::lround(reach * std::sin((2 * i - 1) * kPi / 8)));
        const int ex = i == 8 ? r : static_cast<int>(std::lround(r * std::cos(i * kPi / 4)));
        const int ey = i == 8 ? 0 : static_cast<int>(std::lround(r * std::sin(i * kPi / 4)));
        sun.Curve(cx - px, cy - py, ex - cx, ey - cy);
        px = ex, py = ey;
    }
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
    const auto bytes = m.Bytes('C');
    std::ofstream out(argv[1], std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return out ? 0 : 1;
}
