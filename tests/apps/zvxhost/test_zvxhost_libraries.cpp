// Material libraries on a work's site, played by zvxhost headless from a site of their own:
// a page showing an item of each of several libraries of 100 MiB shows those the work's
// memory holds (two of them), each fetched once, and says once on the error output of each
// other that the work's memory cannot hold it.
#include <gtest/gtest.h>

#include <QImage>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "platform/text/codepage.h"
#include "tests/apps/zvxhost/hostile_works.h"

namespace test_zvxhost_libraries {

// The grey of the picture in the i-th library.
char Shade(int i)
{
    return static_cast<char>(0x30 + 0x0C * i);
}

// Occurrences of text in what.
size_t Count(const std::string& what, const std::string& text)
{
    size_t n = 0;
    for (size_t at = what.find(text); at != std::string::npos; at = what.find(text, at + text.size())) ++n;
    return n;
}

TEST(SiteLibraries, WhatTheWorksMemoryHoldsShowsAndTheRestIsToldOnce)
{
    const char* bin = std::getenv("ZV_BINARY_DIR");
    ASSERT_NE(bin, nullptr) << "ZV_BINARY_DIR is set by the test runner";
    char pattern[] = "/tmp/zvlibrariesXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string scratch = pattern;
    const struct {
        int libraries;
        bool length;  // the site says each library's length
    } cases[] = {{3, true}, {12, true}, {3, false}, {12, false}};
    for (const auto& c : cases) {
        const int libraries = c.libraries;
        const bool length = c.length;
        SCOPED_TRACE(std::to_string(libraries) + " libraries" + (length ? "" : ", sent without their length"));
        const std::string run = "libraries-" + std::to_string(libraries) + (length ? "" : "-no-length");
        const hostile::Row row{run.c_str(), "", 8, 0, 0, [libraries, length] {
                                   hostile::Site s;
                                   std::string objects;
                                   for (int i = 0; i < libraries; ++i) {
                                       const std::string name = "第" + std::to_string(i) + "册素材.zvb";
                                       const std::string library = hostile::SmallLibrary(Shade(i));
                                       s.PutPadded("/课件/" + name, library, (100u << 20) - library.size());
                                       s.files["/课件/" + name].noLength = !length;
                                       objects += hostile::LibraryPicture("图" + std::to_string(i), i, name);
                                   }
                                   s.Put(s.work, hostile::PageWork(objects));
                                   return s;
                               }};
        const hostile::Played p = hostile::Play(row, bin, scratch);
        EXPECT_EQ(p.exitCode, 0) << p.err;
        const std::vector<std::string> files = hostile::FrameFiles(p);
        ASSERT_FALSE(files.empty()) << p.out << p.err;
        const QImage last = QImage(QString::fromStdString(files.back())).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(last.isNull()) << files.back();
        int shown = 0;
        for (int i = 0; i < libraries; ++i) {
            const std::string name = "第" + std::to_string(i) + "册素材.zvb";
            const unsigned grey = static_cast<unsigned char>(Shade(i));
            // The middle of the picture's box.
            const QRgb at = last.pixel(10 + (i % 8) * 90 + 40, 10 + (i / 8) * 70 + 30) & 0xFFFFFFu;
            const bool showing = at == ((grey << 16) | (grey << 8) | grey);
            shown += showing;
            // A library that did not show is told of once, by its name; one that showed is not.
            EXPECT_EQ(Count(p.err, text::GbkToUtf8(name)), showing ? 0u : 1u) << text::GbkToUtf8(name) << "\n" << p.err;
        }
        EXPECT_EQ(shown, 2) << files.back();
        // Each library was asked for once, and never again.
        std::map<std::string, int> asked;
        for (const std::string& path : p.requests) ++asked[path];
        for (const auto& [path, times] : asked) EXPECT_EQ(times, 1) << path;
        EXPECT_EQ(asked.size(), static_cast<size_t>(libraries + 1));
    }
    std::system(("rm -rf '" + scratch + "'").c_str());
}

}  // namespace test_zvxhost_libraries
