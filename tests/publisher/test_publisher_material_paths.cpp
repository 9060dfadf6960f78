// Where a material named by the work goes: its remote directory and the local file sent,
// and the paths that lead outside the work's folder and are refused.
#include <gtest/gtest.h>

#include "publisher/PubrelaySession.h"
#include "tests/publisher/ftp_server.h"

namespace test_publisher_material_paths {

TEST(PubrelayMaterialPaths, WorkDirectory)
{
    testftp::TempDir dir;
    testftp::MakeDirs(dir.path() + "/lesson");
    EXPECT_EQ(CPubrelaySession::WorkDirectory((dir.path() + "/lesson").c_str()), (dir.path() + "/lesson").c_str());
    EXPECT_EQ(CPubrelaySession::WorkDirectory((dir.path() + "/lesson/").c_str()), (dir.path() + "/lesson").c_str());
    EXPECT_EQ(CPubrelaySession::WorkDirectory("/w/a.XZV"), "/w");
    EXPECT_EQ(CPubrelaySession::WorkDirectory("C:\\works\\a.XZV"), "C:\\works");
    // Named without a folder, the work lies in the current directory, and so do its materials.
    EXPECT_EQ(CPubrelaySession::WorkDirectory("a.XZV"), ".");
    EXPECT_EQ(CPubrelaySession::WorkDirectory("/a.XZV"), "/");
}

TEST(PubrelayMaterialPaths, Mapping)
{
    CPubrelaySession s;
    s.m_uploadLfile = "/w/lesson/a.XZV";
    s.m_uploadRdir = "/pub";
    struct {
        const char* rdir;
        const char* path;
        bool sent;
        const char* remote;  // R, or D when refused
        const char* local;
    } cases[] = {
        {"/pub", "./img/b.png", true, "/pub/img/", "/w/lesson/./img/b.png"},
        {"/pub", ".\\img\\b.png", true, "/pub/img/", "/w/lesson/./img/b.png"},
        {"/pub", "img/b.png", true, "/pub/img/", "/w/lesson/img/b.png"},
        {"/pub", "img\\sub\\b.png", true, "/pub/img/sub/", "/w/lesson/img/sub/b.png"},
        {"/pub", "b.png", true, "/pub/", "/w/lesson/b.png"},
        {"/pub/", "b.png", true, "/pub/", "/w/lesson/b.png"},
        {"/pub", "./b.png", true, "/pub/", "/w/lesson/./b.png"},
        {"/pub", ".hidden/b.png", true, "/pub/.hidden/", "/w/lesson/.hidden/b.png"},
        {"/pub", "/w/lesson/img/b.png", true, "/pub/img/", "/w/lesson/img/b.png"},
        {"/pub", "/w/lesson/b.png", true, "/pub/", "/w/lesson/b.png"},
        {"/", "./img/b.png", true, "//img/", "/w/lesson/./img/b.png"},
        // Leading outside the work's folder: refused, the directory part reported.
        {"/pub", "../secret/x.png", false, "../secret/", ""},
        {"/pub", "./../../etc/hostname", false, "./../../etc/", ""},
        {"/pub", "img/../../x.png", false, "img/../../", ""},
        {"/pub", "..\\..\\x.png", false, "../../", ""},
        {"/pub", ".../x.png", false, ".../", ""},
        {"/pub", "/etc/passwd", false, "/etc/", ""},
        {"/pub", "/w/lessons/b.png", false, "/w/lessons/", ""},
        {"/pub", "/w/lesson/../x/b.png", false, "/w/lesson/../x/", ""},
        {"/pub", "D:\\other\\b.png", false, "D:/other/", ""},
        {"/pub", "C:\\works\\img\\b.png", false, "C:/works/img/", ""},
        // Separators mixed: the directory part runs to the last of either.
        {"/pub", ".\\img/b.png", true, "/pub/img/", "/w/lesson/./img/b.png"},
        {"/pub", "图片\\动画/花.gif", true, "/pub/图片/动画/", "/w/lesson/图片/动画/花.gif"},
        {"/pub", ".\\../../../../etc/host*", false, "./../../../../etc/", ""},
        {"/pub", ".\\../../秘密/*", false, "./../../秘密/", ""},
    };
    for (const auto& c : cases) {
        s.m_uploadRdir = c.rdir;
        CString r, l, d;
        BOOL sent = s.MapMaterialPath(c.path, r, l, d);
        EXPECT_EQ(sent != FALSE, c.sent) << c.path;
        if (c.sent) {
            EXPECT_EQ(r, c.remote) << c.path;
            EXPECT_EQ(l, c.local) << c.path;
        } else {
            EXPECT_EQ(d, c.remote) << c.path;
        }
    }
}

TEST(PubrelayMaterialPaths, DrivePathsInsideADriveWork)
{
    // The comparison of a drive path with the work's folder is textual, with "/" as the
    // separator and with regard to case.
    CPubrelaySession s;
    s.m_uploadLfile = "C:\\works\\a.XZV";
    s.m_uploadRdir = "/pub";
    CString r, l, d;
    EXPECT_TRUE(s.MapMaterialPath("C:\\works\\img\\b.png", r, l, d));
    EXPECT_EQ(r, "/pub/img/");
    EXPECT_EQ(l, "C:/works/img/b.png");
    EXPECT_FALSE(s.MapMaterialPath("c:\\works\\img\\b.png", r, l, d));
    EXPECT_FALSE(s.MapMaterialPath("D:\\other\\b.png", r, l, d));
    EXPECT_EQ(d, "D:/other/");
}

TEST(PubrelayMaterialPaths, DrivePathsThroughTheDriveTable)
{
    testftp::TempDir disk;
    testftp::MakeDirs(disk.path() + "/works/img");
    testftp::MakeDirs(disk.path() + "/other");
    setenv("ZV_DRIVES", ("C=" + disk.path()).c_str(), 1);
    CPubrelaySession s;
    s.m_uploadLfile = (disk.path() + "/works/a.XZV").c_str();
    s.m_uploadRdir = "/pub";
    CString r, l, d;
    EXPECT_TRUE(s.MapMaterialPath("C:\\works\\img\\b.png", r, l, d));
    EXPECT_EQ(r, "/pub/img/");
    EXPECT_EQ(l, "C:/works/img/b.png");
    EXPECT_TRUE(s.MapMaterialPath("c:\\WORKS\\Img\\b.png", r, l, d));  // letter case as on the disk
    EXPECT_EQ(r, "/pub/img/");
    EXPECT_FALSE(s.MapMaterialPath("C:\\other\\b.png", r, l, d));
    EXPECT_FALSE(s.MapMaterialPath("C:\\works\\..\\other\\b.png", r, l, d));
    EXPECT_FALSE(s.MapMaterialPath("E:\\works\\img\\b.png", r, l, d));  // a drive without a mapping
    unsetenv("ZV_DRIVES");
}

}  // namespace test_publisher_material_paths
