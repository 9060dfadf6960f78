// The path resolver: a GBK path in, the UTF-8 path on the disk out (never a guess from the
// bytes: 图片 in GBK is valid UTF-8 too), both separators, components found without regard
// to case, a GBK trail byte '\' never splitting a name, drive letters through ZV_DRIVES,
// "*" for the CD-ROM drive, and the rest of a path that does not exist kept as given.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/text/codepage.h"
#include "platform/win/path.h"

namespace test_platform_win_path {

class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : name_(name)
    {
        const char* old = getenv(name);
        hadOld_ = old != nullptr;
        if (old) old_ = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (hadOld_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    bool hadOld_;
    std::string old_;
};

class PathResolver : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = getenv("TMPDIR");
        std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/zvpath-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(&tmpl[0]));
        root_ = tmpl;
        MakeDir("Works");
        MakeFile("Works/Demo.XZV");
        MakeDir("Works/Material");
        MakeFile("Works/Material/Pic.BMP");
        MakeDir(u8"中文目录");  // UTF-8 on disk
        MakeFile(std::string(u8"中文目录") + "/a.txt");
        MakeDir(u8"誠x");  // in GBK D5 5C: the second byte is '\'
        MakeFile(std::string(u8"誠x") + "/File.txt");
        MakeFile("Same.txt");
        MakeFile("same.txt");
        MakeDir("cd");
        MakeFile("cd/Setup.EXE");
    }
    void TearDown() override
    {
        std::string cmd = "rm -rf '" + root_ + "'";
        ASSERT_EQ(0, system(cmd.c_str()));
    }
    void MakeDir(const std::string& rel) { ASSERT_EQ(0, mkdir((root_ + "/" + rel).c_str(), 0755)); }
    void MakeFile(const std::string& rel)
    {
        FILE* f = fopen((root_ + "/" + rel).c_str(), "w");
        ASSERT_NE(nullptr, f);
        fclose(f);
    }

    std::string root_;
};

TEST_F(PathResolver, ResolvesDrivePathsWithoutRegardToCase)
{
    ScopedEnv drives("ZV_DRIVES", " C = " + root_ + "/ ;D=" + root_ + "/cd;*=D");
    struct Case {
        std::string in;
        std::string out;  // relative to root_, "" meaning unresolvable
    } cases[] = {
        {"C:\\works\\demo.xzv", "/Works/Demo.XZV"},
        {"c:/WORKS/material/PIC.bmp", "/Works/Material/Pic.BMP"},
        {"C:\\Works/Material\\\\pic.bmp", "/Works/Material/Pic.BMP"},
        {"C:\\Works\\.\\Material\\..\\DEMO.xzv", "/Works/Demo.XZV"},
        {"C:\\..\\..\\works", "/Works"},  // never above the drive
        {"C:works", "/Works"},
        {"C:\\Works\\Missing\\New.TXT", "/Works/Missing/New.TXT"},  // the rest kept as given
        {"C:\\works\\missing\\..\\material", "/Works/Material"},
        {"C:\\WORKS\\", "/Works/"},
        {"C:", ""},
        {"C:\\", "/"},
        {"C:\\\xD6\xD0\xCE\xC4\xC4\xBF\xC2\xBC\\A.TXT", std::string("/") + u8"中文目录" + "/a.txt"},
        {"C:\\\xD5\x5CX\\file.TXT", std::string("/") + u8"誠x/File.txt"},
        {"C:\\\xD5\x5Cx\\missing", std::string("/") + u8"誠x/missing"},
        {"C:\\\xD6\xD0\xCE\xC4\\\xD0\xC2.txt", std::string("/") + u8"中文/新.txt"},  // missing: in UTF-8 too
        {"C:\\SAME.TXT", "/Same.txt"},  // the first in byte order
        {"C:\\same.txt", "/same.txt"},  // the exact name first
        {"d:\\setup.exe", "/cd/Setup.EXE"},
        {"*:\\SETUP.exe", "/cd/Setup.EXE"},
    };
    for (const Case& c : cases) EXPECT_EQ(root_ + c.out, zvpath::Resolve(c.in)) << c.in;

    // "C:" alone is the drive's directory itself.
    EXPECT_EQ(root_, zvpath::Resolve("C:"));
    // Unmapped drives and network shares resolve to nothing.
    EXPECT_EQ("", zvpath::Resolve("E:\\x"));
    EXPECT_EQ("", zvpath::Resolve("\\\\server\\share\\x"));
    EXPECT_EQ("", zvpath::Resolve(""));
}

TEST_F(PathResolver, ResolvesRootedAndRelativePaths)
{
    // A Linux path with other letter cases below an exact prefix.
    EXPECT_EQ(root_ + "/Works/Demo.XZV", zvpath::Resolve(root_ + "/WORKS\\demo.xzv"));
    EXPECT_EQ(root_ + "/Works/Demo.XZV", zvpath::Resolve(root_ + "/Works/Material/../Demo.xzv"));

    char cwd[4096];
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    ASSERT_EQ(0, chdir(root_.c_str()));
    EXPECT_EQ("Works/Material/Pic.BMP", zvpath::Resolve("works\\material\\pic.bmp"));
    EXPECT_EQ("Works/Material/Pic.BMP", zvpath::Resolve(".\\works\\material\\pic.bmp"));
    EXPECT_EQ("../" + root_.substr(root_.rfind('/') + 1) + "/Works",
              zvpath::Resolve("..\\" + root_.substr(root_.rfind('/') + 1) + "\\WORKS"));
    EXPECT_EQ("nothing/Here", zvpath::Resolve("nothing\\Here"));
    EXPECT_EQ(".", zvpath::Resolve("."));
    ASSERT_EQ(0, chdir(cwd));
}

// The names people give their folders and materials, each found on the disk from its GBK
// spelling, in any letter case.
TEST_F(PathResolver, ChineseNamesFoundFromTheirGbkSpelling)
{
    ScopedEnv drives("ZV_DRIVES", "C=" + root_);
    const std::string folder = u8"作品 一";
    MakeDir(folder);
    MakeDir(folder + u8"/图片");
    const char* names[] = {u8"plain.png", u8"镕堃.gif", u8"图片.bmp", u8"花朵.png", u8"with space.jpg", u8"MiXed 图.PNG"};
    for (const char* name : names) {
        MakeFile(folder + u8"/图片/" + name);
        const std::string want = root_ + "/" + folder + u8"/图片/" + name;
        std::string gbk = text::Utf8ToGbk("C:\\" + folder + u8"\\图片\\" + name);
        EXPECT_EQ(want, zvpath::Resolve(gbk)) << name;
        text::MakeUpper(gbk);
        EXPECT_EQ(want, zvpath::Resolve(gbk)) << name;
        text::MakeLower(gbk);
        EXPECT_EQ(want, zvpath::Resolve(gbk)) << name;
    }
    // The GBK bytes of 图片 read as UTF-8 name another folder, which is never taken for it.
    MakeDir("\xCD\xBC\xC6\xAC");
    MakeFile("\xCD\xBC\xC6\xAC/x.txt");
    EXPECT_EQ(root_ + u8"/图片/x.txt", zvpath::Resolve(text::Utf8ToGbk(u8"C:\\图片\\x.txt")));
}

TEST_F(PathResolver, CdromDriveFromTheTable)
{
    {
        ScopedEnv drives("ZV_DRIVES", "C=" + root_ + ";*=" + root_ + "/cd");
        EXPECT_EQ(root_ + "/cd", zvpath::CdromRoot());
        EXPECT_EQ('D', zvpath::CdromLetter());  // the first free letter from D
        EXPECT_EQ(root_ + "/cd/Setup.EXE", zvpath::Resolve("*:\\setup.exe"));
        EXPECT_EQ(root_ + "/cd/Setup.EXE", zvpath::Resolve("D:\\setup.exe"));
    }
    {
        ScopedEnv drives("ZV_DRIVES", "C=" + root_ + ";D=/elsewhere;E=" + root_ + "/cd/;*=" + root_ + "/cd");
        EXPECT_EQ('E', zvpath::CdromLetter());  // the table letter of the same directory

        char buffer[64];
        DWORD n = GetLogicalDriveStrings(sizeof buffer, buffer);
        ASSERT_EQ(12u, n);
        EXPECT_EQ(0, memcmp("C:\\\0D:\\\0E:\\\0\0", buffer, 13));
        EXPECT_EQ(13u, GetLogicalDriveStrings(12, buffer));  // too small: the size needed
        EXPECT_EQ(DRIVE_CDROM, GetDriveType("E:\\"));
        EXPECT_EQ(DRIVE_CDROM, GetDriveType("e:"));
        EXPECT_EQ(DRIVE_FIXED, GetDriveType("C:\\"));
        EXPECT_EQ(DRIVE_NO_ROOT_DIR, GetDriveType("Q:\\"));
    }
    {
        ScopedEnv drives("ZV_DRIVES", "C=" + root_ + ";*=Q");  // names a drive the table lacks
        EXPECT_EQ("", zvpath::CdromRoot());
        EXPECT_EQ(0, zvpath::CdromLetter());
        EXPECT_EQ("", zvpath::Resolve("*:\\setup.exe"));
    }
}

TEST(CdromMount, FirstIso9660OrUdfMountPoint)
{
    EXPECT_EQ("/media/cd rom",
              zvpath::FirstCdromMount("proc /proc proc rw 0 0\n"
                                      "/dev/sda1 / ext4 rw 0 0\n"
                                      "/dev/sr0 /media/cd\\040rom iso9660 ro 0 0\n"
                                      "/dev/sr1 /media/dvd udf ro 0 0\n"));
    EXPECT_EQ("/mnt/dvd", zvpath::FirstCdromMount("/dev/sr1 /mnt/dvd udf ro 0 0\n"));
    EXPECT_EQ("", zvpath::FirstCdromMount("/dev/sda1 / ext4 rw 0 0\nbroken line\n"));
    EXPECT_EQ("", zvpath::FirstCdromMount(""));
}

}  // namespace test_platform_win_path
