// The conversion job end to end on old works and libraries written by the tests: the XML
// work, the new library, the report and the progress; damaged input ends with its result
// line and no output taken for a success.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "converter/DiskPath.h"
#include "converter_fixture.h"
#include "old_objects.h"
#include "old_work_builder.h"
#include "platform/storage/docfile.h"
#include "platform/storage/oleconv.h"
#include "platform/text/codepage.h"
#include "platform/ui/messagebox.h"
#include "platform/win/event.h"
#include "platform/win/handle.h"
#include "platform/xml/xmldom.h"

namespace test_converter_job {

// Two pages with their own library, made so that each field set here can be found again in the new
// files. The label carries a path and a script, the picture a material from the library, the first
// page a background, and the second page is empty. Later tests switch off single parts of this
// work, such as hasLibrary or hasProjectInformation, or cut its streams.
oldwork::Work SampleWork()
{
    oldwork::Work w;
    oldwork::Object label;
    label.name = "标签一";
    // The smallest x of the three points is -5, which the test below expects as the Left of the
    // path object's Location; a negative value also shows that the sign survives.
    label.path = {{10, 40}, {-5, 60}, {30, 20}};
    label.pathTime = 4000;
    label.simpleEventMap = 1;
    label.script = "Goto(\"第二页\")";
    oldwork::Object picture;
    picture.name = "花";
    // The first material lies in the library below; the second names a folder that the library has
    // no item for, and the work must still convert without an error.
    picture.materials = {{2, "Image\\花.bmp"}, {1, "未登记库\\a.bmp"}};
    oldwork::Page first;
    first.name = "页面1";
    first.objects = {label, picture};
    first.bgImage = "Image\\背景.bmp";
    first.bgImageKind = 2;
    first.enterEffect = 3;
    oldwork::Page second;
    second.name = "第二页";
    w.pages = {first, second};
    w.hasLibrary = true;
    // The contents are short on purpose: the new library adds 28 bytes to each, so the 6 bytes of
    // "BMDATA" are listed as 34 and the 8 bytes of "RIFFWAVE" as 36.
    w.library.items = {{"Image", "", "花.bmp", 3, 999, "BMDATA"},
                       {"Image", "sub", "x.gif", 3, 999, "GIF89a"},
                       {"Audio", "", "声音.wav", 1, 0, "RIFFWAVE"}};
    return w;
}

// The command's error output is joined to its output, so a failed check can print the tool's own
// message. The status is what pclose returns, 0 only when the command ran and exited with 0; it is
// -1 when no pipe could be opened.
std::string Shell(const std::string& cmd, int* status)
{
    std::string out;
    FILE* p = popen((cmd + " 2>&1").c_str(), "r");
    char buf[512];
    while (p && fgets(buf, sizeof buf, p)) out += buf;
    *status = p ? pclose(p) : -1;
    return out;
}

// An XPath expression evaluated by xmllint on the file, as UTF-8 text.
std::string XPath(const std::string& file, const std::string& expr)
{
    // The expression and the file name stand between single quotes in the shell command, so
    // neither may hold one; string literals inside an expression use double quotes.
    int status = 0;
    std::string out = Shell("/usr/bin/xmllint --xpath '" + expr + "' '" + file + "'", &status);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    // A failed evaluation comes back in angle brackets, so it cannot equal an expected plain value
    // and the tool's message appears in the failed comparison.
    return status == 0 ? out : "<" + out + ">";
}

// The search goes on one character after each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& haystack, const std::string& needle)
{
    size_t n = 0;
    for (size_t pos = haystack.find(needle); pos != std::string::npos; pos = haystack.find(needle, pos + 1)) ++n;
    return n;
}

// Takes one work through both halves of the job, since Run converts the work and the library
// unless its arguments say otherwise. The XML is read back with xmllint and the library with a
// Python script, so a mistake shared by the project's writer and reader would not stay hidden.
TEST_F(ConverterTest, OldWorkConvertsToXmlWorkAndLibrary)
{
    oldwork::WriteWork(Disk(u8"旧作品.zvn"), SampleWork());
    EXPECT_EQ(Run(u8"旧作品.zvn", u8"新作品.XZV"), 0);
    EXPECT_EQ(done_, 0);
    EXPECT_EQ(doneCount_, 1);

    std::string xzv = Disk(u8"新作品.XZV");
    std::string bytes = ReadFile(xzv);
    // rfind with position 0 can match only at the start, so a result of 0 means that the text
    // begins with these bytes. The same form is used for the reports.
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n<ZaventaProject>\n  <ProjectInfo", 0), 0u)
        << bytes.substr(0, 80);  // indented, one element a line
    int status = 0;
    std::string lint = Shell("/usr/bin/xmllint --noout '" + xzv + "'", &status);
    EXPECT_EQ(status, 0) << lint;

    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ProjectInfo/@ProjectName)"), u8"旧作品");
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ProjectInfo/StartScene)"), u8"页面1");
    // Two pages give three nodes: the tree holds one node more than there are pages.
    EXPECT_EQ(XPath(xzv, "count(/ZaventaProject/ProjectInfo/SceneTreeNodeList/SceneTreeNode)"), "3");
    EXPECT_EQ(XPath(xzv, "count(/ZaventaProject/ZaventaScene)"), "2");
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ZaventaScene[1]/@name)"), u8"页面1");
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ZaventaScene[1]/SceneInfo/BGImage)"), u8"OLEBase://*;Image\\背景.bmp");
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ZaventaScene[1]/SceneInfo/EnterEffectParam/Speed)"), u8"5");
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ZaventaScene[2]/@name)"), u8"第二页");
    // The label, the picture, then the label's path as an object of its own.
    EXPECT_EQ(XPath(xzv, "count(/ZaventaProject/ZaventaScene[1]/ZaventaObj)"), "3");
    // The label no longer holds its path but names it; the object of that name is the third of the
    // scene, checked below. The two names must agree, or the label would lose its animation.
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ZaventaScene[1]/ZaventaObj[1]/AniPathObject)"), u8"路径动画1");
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ZaventaScene[1]/ZaventaObj[1]/AniPathTime)"), u8"4000");
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ZaventaScene[1]/ZaventaObj[1]/SimpleEvent/Script)"), u8"Goto(\"第二页\")");
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ZaventaScene[1]/ZaventaObj[2]/MaterialSource/ELEMENT0)"), u8"OLEBase://*;Image\\花.bmp");
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ZaventaScene[1]/ZaventaObj[3]/@name)"), u8"路径动画1");
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ZaventaScene[1]/ZaventaObj[3]/@Stamp)"), u8"Zaventa.AniPath");
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ZaventaScene[1]/ZaventaObj[3]/Location/@Left)"), u8"-5");
    EXPECT_EQ(XPath(xzv, "count(/ZaventaProject/ZaventaScene[1]/ZaventaObj[3]/VertexList/Vertex)"), "3");

    // The new library holds the old one's items, read by an independent reader.
    std::string lib = Disk(u8"_新作品.zvb");
    std::string dump = Shell("/usr/bin/python3 '" + std::string(getenv("ZV_SOURCE_DIR")) +
                                 "/tests/platform/storage/olefile_dump.py' '" + lib + "'",
                             &status);
    ASSERT_EQ(status, 0) << dump;
    EXPECT_NE(dump.find(u8"f Image/花.bmp 34 "), std::string::npos) << dump;  // 6 bytes and the trailer
    EXPECT_NE(dump.find(u8"f Image/sub/x.gif 34 "), std::string::npos) << dump;
    EXPECT_NE(dump.find(u8"f Audio/声音.wav 36 "), std::string::npos) << dump;  // from the disk file
    EXPECT_NE(dump.find("f BaseInfo "), std::string::npos) << dump;

    std::string report = Report(u8"新作品");
    EXPECT_EQ(report.rfind("Zaventa作品转换报告\r\n\r\n原作品：", 0), 0u);
    const char* lines[] = {
        "转换页面\"页面1\",共2个对象\r\n",  "  转换对象\"标签一\"(成功)\r\n", "  转换对象\"路径动画1\"(成功)\r\n",
        "转换页面\"页面1\"完成(成功)\r\n\r\n", "转换页面\"第二页\",共0个对象\r\n",
        "[完成]转换成功,转换中共发现页面(对象)错误0个\r\n", "原素材库(自身库)：", "  转换 Image\\花.bmp \r\n",
        "转换 Image\\sub \r\n",
    };
    // The report is GBK, as are the plain literals of this file, while u8 literals are UTF-8 and
    // serve for paths and tool output. The report speaks of 2 objects on the first page although
    // the scene holds 3, because the path split off the label is not counted but still gets its
    // own line.
    for (const char* line : lines) EXPECT_NE(report.find(line), std::string::npos) << text::GbkToUtf8(line);
    // The work and the library each end with a success line of their own, hence two.
    EXPECT_EQ(Count(report, "[完成]转换成功"), 2u);

    ASSERT_GE(progress_.size(), 4u);
    EXPECT_EQ(progress_.front().percent, 1);
    EXPECT_EQ(progress_.front().text, "新建XML文档");
    EXPECT_EQ(progress_.back().percent, 100);
    EXPECT_EQ(progress_.back().text, "保存新素材库");
}

// Pins down the whole sequence of progress messages. The pages share the span from 8 to 68, here
// 30 each, and a page's objects share its part: 8 + 15 = 23 after the first object and 38 after
// the second. The second page has no objects and goes from 38 to 68 in one step. The texts begin
// with the work's project name, not with the file name.
TEST_F(ConverterTest, ProgressOfPagesAndObjects)
{
    oldwork::Work w;
    oldwork::Object a, b;
    a.name = "甲";
    b.name = "乙%d";  // a '%' reaches the dialog unchanged
    oldwork::Page one, two;
    one.name = "页一";
    one.objects = {a, b};
    two.name = "页二";
    w.pages = {one, two};
    oldwork::WriteWork(Disk(u8"进度.zvn"), w);
    ASSERT_EQ(Run(u8"进度.zvn", u8"进度.XZV", 1, 0), 0);
    std::vector<std::pair<int, std::string>> want = {
        {1, "新建XML文档"},
        {4, "打开旧文件"},
        {8, "旧作品>>页一"},
        {23, "旧作品>>页一>>甲"},
        {38, "旧作品>>页一>>乙%d"},
        {38, "转换页面\"页一\"完成(成功)\r\n\r\n"},
        {38, "旧作品>>页二"},
        {68, "转换页面\"页二\"完成(成功)\r\n\r\n"},
        {97, "保存新XML文件"},
        {100, "作品转换完成,请查看结果报告"},
    };
    // All messages are gathered into one text first, so that a wrong number of them prints the
    // full sequence. The size check must end the test, because the loop below indexes progress_ by
    // the length of the expected list.
    std::string seen;
    for (const Progress& p : progress_) seen += std::to_string(p.percent) + " " + p.text + "\n";
    ASSERT_EQ(progress_.size(), want.size()) << seen;
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(progress_[i].percent, want[i].first) << i;
        EXPECT_EQ(progress_[i].text, want[i].second) << i;
    }
    // The library half was switched off in this run, yet the work still gets its library file.
    EXPECT_TRUE(Exists(Disk(u8"_进度.zvb")));  // the library of the work, committed
}

TEST_F(ConverterTest, VersionsAndEmptyPages)
{
    // Page streams in the root below version 3; an empty first page keeps the defaults
    // with its own name, a later empty page the previous page's header.
    oldwork::Work w;
    // The version decides where the page streams are looked for, so this value takes the reader
    // down another path than the other tests do.
    w.version = 0x02000000;
    oldwork::Page empty1;
    empty1.name = "空页";
    empty1.emptyStream = true;
    oldwork::Page colored;
    colored.name = "红页";
    // A COLORREF keeps red in its lowest byte, so 0x0000FF is pure red with Blue 0. The third page
    // has no data of its own, and its Blue of 0 is the second page's colour carried over, while
    // its name stays its own.
    colored.bkColor = 0x0000FF;
    oldwork::Page empty2 = empty1;
    empty2.name = "空页二";
    w.pages = {empty1, colored, empty2};
    oldwork::WriteWork(Disk(u8"版本二.zvn"), w);
    ASSERT_EQ(Run(u8"版本二.zvn", u8"版本二.XZV", 1, 0), 0);
    std::string xzv = Disk(u8"版本二.XZV");
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ZaventaScene[1]/SceneInfo/SceneName)"), u8"空页");
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ZaventaScene[1]/SceneInfo/BkColor1/@Red)"), u8"255");
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ZaventaScene[2]/SceneInfo/BkColor1/@Blue)"), u8"0");
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ZaventaScene[3]/SceneInfo/SceneName)"), u8"空页二");
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ZaventaScene[3]/SceneInfo/BkColor1/@Blue)"), u8"0");
}

TEST_F(ConverterTest, ManyPagesKeepTheirOrderAndTheirHeadersTimeZone)
{
    // Pages of every class run to several of the pieces the work is written in; each page's
    // header time carries the zone designator, later pages as the first.
    const char* oldTz = std::getenv("TZ");
    // The value is copied because setenv may invalidate the pointer that getenv returned;
    // afterwards oldTz only tells whether the variable was set at all.
    const std::string keptTz = oldTz ? oldTz : "";
    // POSIX counts zones westward, so CST-8 lies eight hours east of UTC and the times must end in
    // +08:00.
    setenv("TZ", "CST-8", 1);
    oldwork::Work w;
    const std::vector<oldwork::Object> every = oldwork::EveryClassObjects();
    const int kPages = 40;
    for (int p = 1; p <= kPages; ++p) {
        oldwork::Page page;
        page.name = "页面" + std::to_string(p);
        page.objects = every;
        w.pages.push_back(page);
    }
    oldwork::WriteWork(Disk(u8"多页.zvn"), w);
    // The result is kept and checked only after the zone is restored: a failing ASSERT leaves the
    // function at once, and the changed TZ would then reach the tests that follow.
    const int result = Run(u8"多页.zvn", u8"多页.XZV", 1, 0);
    if (oldTz)
        setenv("TZ", keptTz.c_str(), 1);
    else
        unsetenv("TZ");
    ASSERT_EQ(result, 0);
    const std::string xzv = Disk(u8"多页.XZV");
    // The file must pass 512 KiB; a smaller one could be written in too few pieces to show a fault
    // where two of them meet.
    ASSERT_GT(std::filesystem::file_size(xzv), 2u * (256u << 10));
    int status = 0;
    const std::string lint = Shell("/usr/bin/xmllint --noout '" + xzv + "'", &status);
    EXPECT_EQ(status, 0) << lint;
    EXPECT_EQ(XPath(xzv, "count(/ZaventaProject/ZaventaScene)"), std::to_string(kPages));
    const std::string objects = XPath(xzv, "count(/ZaventaProject/ZaventaScene[1]/ZaventaObj)");
    // At least as many as were put in; paths become objects of their own and can raise the number.
    // The first scene's count then serves as the measure for the other scenes.
    EXPECT_GE(std::stoul(objects), every.size());
    const std::string pages = std::to_string(kPages);
    // Each page in its place, whole, with its zone.
    EXPECT_EQ(XPath(xzv, u8"count(/ZaventaProject/ZaventaScene[@name = concat(\"页面\", position())])"), pages);
    EXPECT_EQ(XPath(xzv, "count(/ZaventaProject/ZaventaScene[count(ZaventaObj) = " + objects + "])"), pages);
    // XPath counts characters from 1, so starting at length - 5 takes the last six: in a time of
    // 25 characters these are 20 to 25, the zone designator.
    EXPECT_EQ(XPath(xzv, "count(/ZaventaProject/ZaventaScene[substring(SceneInfo/CreateTime, "
                         "string-length(SceneInfo/CreateTime) - 5) = \"+08:00\"])"),
              pages);
    const std::string last = XPath(xzv, "string(/ZaventaProject/ZaventaScene[" + pages + "]/SceneInfo/CreateTime)");
    EXPECT_EQ(last.size() > 6 ? last.substr(last.size() - 6) : last, "+08:00") << last;
}

// Each case writes a broken file and names the result and the report line it must lead to.
// Whatever the damage, the job returns 3, adds the general line about the old file and leaves no
// new work behind.
TEST_F(ConverterTest, DamagedWorksEndWithTheirResultLine)
{
    struct Case {
        const char* what;
        std::function<void(const std::string&)> make;
        int result;
        const char* line;
    };
    // The work is captured by value, because the returned function runs later, in the loop, when
    // the parameter no longer exists.
    auto work = [](oldwork::Work w) { return [w](const std::string& p) { oldwork::WriteWork(p, w); }; };
    oldwork::Work noInfo = SampleWork();
    noInfo.hasProjectInformation = false;
    Case cases[] = {
        {"missing ProjectInformation", work(noInfo), 3, "[错误] 转换不成功：读文件错，可能是无效工程文件\r\n"},
        {"truncated ProjectInformation",
         [&](const std::string& p) {
             // A whole work is written first and only this one stream is replaced, so the compound
             // file stays valid and the failure must come from reading the stream.
             oldwork::WriteWork(p, SampleWork());
             auto bytes = oldwork::ProjectInformationBytes(SampleWork());
             bytes.resize(bytes.size() - 3);
             oldwork::ReplaceStream(p, "", "ProjectInformation", bytes);
         },
         3, "[错误] 转换不成功：读文件错，可能是无效工程文件\r\n"},
        {"huge page count",
         [&](const std::string& p) {
             oldwork::WriteWork(p, SampleWork());
             oldwork::ReplaceStream(p, "", "ProjectInformation", {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                                                  0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF,
                                                                  0xFF, 0xFF});
         },
         3, "[错误] 转换不成功：读文件错，可能是无效工程文件\r\n"},
        {"not a compound file", [](const std::string& p) { std::ofstream(p) << "plain text"; }, 3,
         "[错误] 转换不成功：所选文件非合法的复合文档\r\n"},
    };
    for (const Case& c : cases) {
        std::string old = Disk(u8"坏作品.zvn");
        // The cases share their file names, so leftovers are removed first; the check for a
        // missing output then speaks of this run alone.
        std::remove(old.c_str());
        std::remove(Disk(u8"坏作品新.XZV").c_str());
        c.make(old);
        EXPECT_EQ(Run(u8"坏作品.zvn", u8"坏作品新.XZV"), c.result) << c.what;
        std::string report = Report(u8"坏作品新");
        EXPECT_NE(report.find(c.line), std::string::npos) << c.what;
        EXPECT_NE(report.find("[错误]打开旧文件出现错误(没有找到指定文件)，转换中止\r\n"), std::string::npos) << c.what;
        // Run asks for the library too, so this also rules out a success line from the library
        // half after the work has failed.
        EXPECT_EQ(report.find("[完成]"), std::string::npos) << c.what;
        EXPECT_FALSE(Exists(Disk(u8"坏作品新.XZV"))) << c.what;
    }
}

TEST_F(ConverterTest, DamagedPagesKeepWhatWasReadAndCountAsErrors)
{
    oldwork::Work w = SampleWork();
    w.hasLibrary = false;
    oldwork::WriteWork(Disk(u8"坏页.zvn"), w);
    // Page 1 cut inside its second object; page 2 an object whose path record names the
    // object itself (a cycle of back references).
    auto page1 = oldwork::PageBytes(w.pages[0]);
    // The cut falls inside the picture, the last object written. The label before it is whole and
    // must still be converted, which gives the "1 object" in the report.
    page1.resize(page1.size() - 40);
    oldwork::ReplaceStream(Disk(u8"坏页.zvn"), "页面1", "页面1", page1);
    oldwork::Page cyclic;
    cyclic.name = "第二页";
    oldwork::Object o;
    o.name = "自指";
    cyclic.objects = {o};
    auto page2 = oldwork::PageBytes(cyclic);
    // The object's null path record (two zero bytes after its PathLinkWord) becomes a
    // reference to map index 2, the object being read.
    std::string body(page2.begin(), page2.end());
    size_t name = body.find("自指");
    ASSERT_NE(name, std::string::npos);
    // The name is two GBK characters, 4 bytes, and five fields of 4 bytes follow it, so the path
    // record begins 24 bytes after the start of the name.
    size_t pathTag = name + 4 + 4 + 4 + 4 + 4 + 4;
    // Guards the offset: if the page layout changes, the test stops here instead of altering some
    // other field and passing or failing for the wrong reason.
    ASSERT_EQ(page2[pathTag], 0);
    page2[pathTag] = 2;
    oldwork::ReplaceStream(Disk(u8"坏页.zvn"), "第二页", "第二页", page2);

    // Damaged pages do not fail the job: it returns 0 and reports the errors as a count, here one
    // for each of the two pages.
    ASSERT_EQ(Run(u8"坏页.zvn", u8"坏页.XZV", 1, 0), 0);
    std::string report = Report(u8"坏页");
    EXPECT_NE(report.find("转换页面\"页面1\",共1个对象\r\n"), std::string::npos);
    EXPECT_NE(report.find("读页面\"页面1\"出错"), std::string::npos);
    EXPECT_NE(report.find("转换页面\"第二页\",共0个对象\r\n"), std::string::npos);
    EXPECT_NE(report.find("错误2个"), std::string::npos);
    std::string xzv = Disk(u8"坏页.XZV");
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ZaventaScene[1]/ZaventaObj[1]/@name)"), u8"标签一");
}

// The ending is compared with its case, so .ZVN is refused although the content is a valid work.
// The user gets a message box, and the report gets its line as well.
TEST_F(ConverterTest, WrongEndingIsRefusedWithAMessage)
{
    oldwork::WriteWork(Disk(u8"大写.ZVN"), SampleWork());
    EXPECT_EQ(Run(u8"大写.ZVN", u8"大写.XZV"), 3);
    EXPECT_NE(Report(u8"大写").find("[错误] 转换不成功：输入错误的文件名\r\n"), std::string::npos);
    auto boxes = zvui::TakeMessageBoxLog();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "请输入正确的原工程文件");
}

TEST_F(ConverterTest, StopBeforeTheFirstPageWritesNoWork)
{
    oldwork::WriteWork(Disk(u8"停止.zvn"), SampleWork());
    // Manual reset and set from the start: the event stays signalled however often the job looks
    // at it, so the stop is seen before any page is converted.
    HANDLE stop = CreateEvent(nullptr, TRUE, TRUE, nullptr);
    EXPECT_EQ(Run(u8"停止.zvn", u8"停止.XZV", 1, 1, stop), 1);
    CloseHandle(stop);
    std::string report = Report(u8"停止");
    // Both halves were asked for, but the stop is reported once, and the job signals its end once.
    EXPECT_EQ(Count(report, "[完成]用户中止了转换进程\r\n"), 1u);
    EXPECT_EQ(report.find("[完成]转换成功"), std::string::npos);
    EXPECT_FALSE(Exists(Disk(u8"停止.XZV")));
    EXPECT_EQ(doneCount_, 1);
}

// The pages are written as they are converted, under a name of their own: what the new
// name held before is replaced only by a whole work (keeping its permissions), a stopped
// job leaves it as it was, a link is written through, and no file of the job's remains.
TEST_F(ConverterTest, TheNewWorkReplacesWhatWasThereOnlyWhenComplete)
{
    oldwork::WriteWork(Disk(u8"课件.zvn"), SampleWork());
    // This run supplies the bytes that a complete work must have. They are compared whole with the
    // later runs, so the output may depend neither on the new file's name nor on whether the
    // library is converted too.
    ASSERT_EQ(Run(u8"课件.zvn", u8"参照.XZV"), 0);
    const std::string whole = ReadFile(Disk(u8"参照.XZV"));
    ASSERT_NE(whole.find("</ZaventaProject>"), std::string::npos);
    const std::string earlier = "<ZaventaProject/>\n";
    auto write = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary) << bytes;
    };
    struct Case {
        const char* what;
        bool stop;
        bool link;
        const std::string& want;  // what the new name reads afterwards
    } cases[] = {
        {"an earlier work, replaced", false, false, whole},
        {"an earlier work, kept by a stopped job", true, false, earlier},
        {"a link to a work elsewhere, written through", false, true, whole},
    };
    ASSERT_EQ(mkdir(Disk(u8"别处").c_str(), 0777), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In the link case the earlier work lies in another folder and the new name is only a
        // symbolic link to it; otherwise the target is the new name itself.
        const std::string name = u8"成品.XZV", target = c.link ? Disk(u8"别处/作品.XZV") : Disk(name);
        // Removing a symbolic link leaves its target alone, so each case starts with the name
        // free.
        std::remove(Disk(name).c_str());
        write(target, earlier);
        // A mode that a newly created file would not have under the usual umask of 022, so finding
        // 0640 afterwards shows that it was carried over.
        ASSERT_EQ(chmod(target.c_str(), 0640), 0);
        if (c.link) {
            ASSERT_EQ(symlink(target.c_str(), Disk(name).c_str()), 0);
        }
        HANDLE stop = CreateEvent(nullptr, TRUE, c.stop, nullptr);
        EXPECT_EQ(Run(u8"课件.zvn", name, 1, 0, stop), c.stop ? 1 : 0);
        CloseHandle(stop);
        EXPECT_EQ(ReadFile(Disk(name)), c.want);
        struct stat st {};
        // lstat looks at the name itself and shows whether it is still a link; stat below follows
        // it to the file whose permissions count. Renaming a finished file over the link would
        // fail the first check.
        ASSERT_EQ(lstat(Disk(name).c_str(), &st), 0);
        EXPECT_EQ(S_ISLNK(st.st_mode), c.link);
        ASSERT_EQ(stat(Disk(name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0640u);
        for (const auto& entry : std::filesystem::directory_iterator(dir_)) {
            // The job's working file has the new name with a dot in front, so no entry may begin
            // that way, neither after a success nor after a stop.
            EXPECT_NE(entry.path().filename().string().rfind("." + name, 0), 0u) << entry.path();
        }
    }
}

// With only the library wanted, the new work's name still decides the names of the report and the
// library, but no work is written and the report has no section for one.
TEST_F(ConverterTest, LibraryOnlyOpensTheWorkForItsLibrary)
{
    oldwork::WriteWork(Disk(u8"只库.zvn"), SampleWork());
    EXPECT_EQ(Run(u8"只库.zvn", u8"只库.XZV", 0, 1), 0);
    EXPECT_FALSE(Exists(Disk(u8"只库.XZV")));
    std::string report = Report(u8"只库");
    EXPECT_EQ(report.find("Zaventa作品转换报告"), std::string::npos);
    EXPECT_NE(report.find("原素材库(自身库)："), std::string::npos);
    EXPECT_TRUE(Exists(Disk(u8"_只库.zvb")));
}

TEST_F(ConverterTest, WorkWithoutOwnLibraryGetsAnEmptyOne)
{
    oldwork::Work w = SampleWork();
    w.hasLibrary = false;
    oldwork::WriteWork(Disk(u8"无库.zvn"), w);
    EXPECT_EQ(Run(u8"无库.zvn", u8"无库.XZV"), 0);
    struct stat st {};
    EXPECT_EQ(stat(Disk(u8"_Material/Image").c_str(), &st), 0);
    EXPECT_TRUE(Exists(Disk(u8"_无库.zvb")));
    // The old work itself is never changed.
    IStorage* root = nullptr;
    std::u16string name = text::Utf8ToUtf16(Disk(u8"无库.zvn"));
    ASSERT_EQ(StgOpenStorage(name.c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &root), S_OK);
    IStorage* lib = nullptr;
    // The old work must not have gained a library storage by being opened. COM wants an inner
    // storage opened with exclusive sharing. The call fails, so lib stays null and only root has
    // to be released.
    EXPECT_EQ(root->OpenStorage(CT2COLE("_MaterialBase"), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, nullptr, 0, &lib),
              STG_E_FILENOTFOUND);
    root->Release();
}

TEST_F(ConverterTest, StandAloneLibraries)
{
    oldwork::Library lib;
    lib.items = {{"Image", "", "图.bmp", 3, 999, "PIXELS"}, {"Audio", "", "a.wav", 1, 0, "WAVE"},
                 {"Audio", "", "missing.wav", 1, 0, ""}};
    oldwork::WriteLibrary(Disk(u8"素材.zvb"), lib);
    // This item's content lies in a file beside the library, and that file is now gone. The
    // conversion must leave the item out of the new library and still succeed.
    std::remove(Disk(u8"_素材.zvb/Audio/missing.wav").c_str());
    // Both switches are off, yet the library is converted: for a .zvb as the old file they do not
    // matter.
    EXPECT_EQ(Run(u8"素材.zvb", u8"素材_new.zvb", 0, 0), 0);
    std::string report = Report(u8"素材_new");
    EXPECT_EQ(report.rfind("Zaventa素材库转换报告\r\n\r\n原素材库：", 0), 0u);
    EXPECT_NE(report.find("[完成]转换成功"), std::string::npos);
    int status = 0;
    std::string dump = Shell("/usr/bin/python3 '" + std::string(getenv("ZV_SOURCE_DIR")) +
                                 "/tests/platform/storage/olefile_dump.py' '" + Disk(u8"素材_new.zvb") + "'",
                             &status);
    EXPECT_NE(dump.find(u8"f Image/图.bmp 34 "), std::string::npos) << dump;
    EXPECT_NE(dump.find(u8"f Audio/a.wav 32 "), std::string::npos) << dump;
    EXPECT_EQ(dump.find(u8"missing.wav"), std::string::npos) << dump;

    // A library that already has the new version is a success with nothing to do: the result is 0,
    // the report says so, and no file is created.
    lib.version = 2;
    oldwork::WriteLibrary(Disk(u8"新版.zvb"), lib);
    EXPECT_EQ(Run(u8"新版.zvb", u8"新版_new.zvb"), 0);
    EXPECT_NE(Report(u8"新版_new").find("素材库为2.0版,无需转换"), std::string::npos);
    EXPECT_FALSE(Exists(Disk(u8"新版_new.zvb")));
}

TEST_F(ConverterTest, FailedSaveEndsTheJobAsAFailureWithoutALibrary)
{
    struct Case {
        const char* what;
        std::string newName;
        std::function<void()> make;
        bool reportWritten;
    } cases[] = {
        {"a folder as the new name", u8"成品.XZV", [&] { mkdir(Disk(u8"成品.XZV").c_str(), 0777); }, true},
        {"a read-only folder", u8"只读/成品.XZV", [&] { mkdir(Disk(u8"只读").c_str(), 0555); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture gathers progress and end signals over all runs of a test, so they are
        // cleared for each case.
        progress_.clear();
        doneCount_ = 0;
        oldwork::WriteWork(Disk(u8"课件.zvn"), SampleWork());
        c.make();
        int result = -1;
        {
            // Permission bits do not bind root, so the run takes place as an ordinary user; the
            // inner scope ends that before the results are read.
            AsOrdinaryUser user(dir_);
            result = Run(u8"课件.zvn", c.newName);
        }
        EXPECT_EQ(result, 2);
        EXPECT_EQ(done_, 2);
        EXPECT_EQ(doneCount_, 1);
        auto boxes = zvui::TakeMessageBoxLog();
        ASSERT_EQ(boxes.size(), 1u);
        // 80070005 is E_ACCESSDENIED; a folder in the way and a folder that refuses writing both
        // end in this code.
        EXPECT_EQ(boxes[0].text, "保存作品失败: 80070005！");
        EXPECT_EQ(boxes[0].type & MB_ICONMASK, MB_ICONERROR);
        // Neither a work, nor its library, nor the old work's converted library.
        const std::string stem = c.newName.substr(0, c.newName.size() - 4);
        const size_t slash = stem.rfind('/');
        // The library's underscore belongs before the file name, not before the path: 只读/成品 gives
        // 只读/_成品.zvb.
        const std::string library = slash == std::string::npos
                                        ? "_" + stem + ".zvb"
                                        : stem.substr(0, slash + 1) + "_" + stem.substr(slash + 1) + ".zvb";
        EXPECT_FALSE(Exists(Disk(library))) << library;
        struct stat st {};
        EXPECT_TRUE(stat(Disk(c.newName).c_str(), &st) != 0 || S_ISDIR(st.st_mode));
        // The last message must not be the library's, which would mean that the job went on after
        // the failed save.
        EXPECT_NE(progress_.back().text, "保存新素材库");
        std::string report = Report(stem);
        if (c.reportWritten) {
            EXPECT_NE(report.find("[错误] 转换不成功：保存新作品文件出错\r\n"), std::string::npos) << report;
            EXPECT_EQ(report.find("[完成]"), std::string::npos) << report;
            EXPECT_EQ(report.find("创建XML文档出错"), std::string::npos) << report;
        } else {
            // The report would lie in the same read-only folder, so in this case there is none to
            // read.
            EXPECT_TRUE(report.empty());
        }
    }
}

TEST_F(ConverterTest, ReadOnlyOldWorksKeepTheirLibrary)
{
    for (bool hasLibrary : {true, false}) {
        SCOPED_TRACE(hasLibrary ? "with a library" : "without a library");
        oldwork::Work w = SampleWork();
        w.hasLibrary = hasLibrary;
        const std::string old = Disk(hasLibrary ? u8"光盘课件.zvn" : u8"光盘无库.zvn");
        oldwork::WriteWork(old, w);
        ASSERT_EQ(chmod(old.c_str(), 0444), 0);  // as copied from a CD-ROM
        const std::string name = hasLibrary ? u8"光盘新" : u8"无库新";
        // Run takes names relative to the test folder, so the folder and the slash after it are
        // cut off the full path.
        EXPECT_EQ(Run(old.substr(dir_.size() + 1), name + ".XZV"), 0);
        std::string report = Report(name);
        EXPECT_EQ(Count(report, "[完成]转换成功"), 2u) << text::GbkToUtf8(report);
        EXPECT_EQ(report.find("[错误]"), std::string::npos) << text::GbkToUtf8(report);
        int status = 0;
        std::string dump = Shell("/usr/bin/python3 '" + std::string(getenv("ZV_SOURCE_DIR")) +
                                     "/tests/platform/storage/olefile_dump.py' '" + Disk("_" + name + ".zvb") + "'",
                                 &status);
        ASSERT_EQ(status, 0) << dump;
        // The comparison works both ways: the items must be there when the old work had a library
        // and must be missing when it had none.
        EXPECT_EQ(dump.find(u8"f Image/花.bmp 34 ") != std::string::npos, hasLibrary) << dump;
        EXPECT_EQ(dump.find(u8"f Image/sub/x.gif 34 ") != std::string::npos, hasLibrary) << dump;
        EXPECT_EQ(dump.find(u8"f Audio/声音.wav 36 ") != std::string::npos, hasLibrary) << dump;
    }
}

// GB2312 has no traditional characters, so they must be written as numeric references, in
// attributes as well as in text, while the declared encoding stays true for the whole file.
TEST_F(ConverterTest, CharactersOutsideGb2312AreCharacterReferences)
{
    oldwork::Work w;
    w.projectName = "繁體們";
    oldwork::Object label;
    label.name = "我們的鏡頭";
    oldwork::Page page;
    page.name = "第一頁";
    page.objects = {label};
    w.pages = {page};
    // Pages enough for a file of megabytes, which is converted and written a piece at a time.
    for (int n = 2; n <= 3000; ++n) {
        // The same page object is reused, so each of the 3000 pages keeps the one label, which the
        // count of 3000 below relies on.
        page.name = "頁" + std::to_string(n);
        w.pages.push_back(page);
    }
    oldwork::WriteWork(Disk(u8"繁體們.zvn"), w);
    ASSERT_EQ(Run(u8"繁體們.zvn", u8"繁體們.XZV", 1, 0), 0);
    const std::string xzv = Disk(u8"繁體們.XZV");
    const std::string bytes = ReadFile(xzv);
    EXPECT_EQ(bytes.rfind("<?xml version=\"1.0\" encoding=\"GB2312\"?>", 0), 0u) << bytes.substr(0, 60);
    // 39636 is 0x9AD4, the code point of 體, which stands in the project name.
    EXPECT_NE(bytes.find("&#39636;"), std::string::npos);  // 鏡

    // libxml2, iconv and our own reader all read the same text.
    int status = 0;
    std::string lint = Shell("/usr/bin/xmllint --noout '" + xzv + "'", &status);
    EXPECT_EQ(status, 0) << lint;
    // iconv stops with an error at the first byte sequence that is not GB2312, so a GBK character
    // written directly would show here.
    Shell("/usr/bin/iconv -f GB2312 -t UTF-8 '" + xzv + "' > /dev/null", &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ProjectInfo/@ProjectName)"), u8"繁體們");
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ZaventaScene[1]/@name)"), u8"第一頁");
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ZaventaScene[1]/ZaventaObj[1]/@name)"), u8"我們的鏡頭");
    EXPECT_GT(bytes.size(), 2u << 20);
    EXPECT_EQ(XPath(xzv, u8"count(/ZaventaProject/ZaventaScene/ZaventaObj[@name=\"我們的鏡頭\"])"), "3000");
    EXPECT_EQ(XPath(xzv, "string(/ZaventaProject/ZaventaScene[3000]/@name)"), u8"頁3000");
    IXMLDOMDocumentPtr doc(CLSID_DOMDocument);
    ASSERT_EQ(doc->load(_variant_t(Gbk(u8"繁體們.XZV").GetString())), VARIANT_TRUE);
    IXMLDOMNodePtr scene = doc->GetdocumentElement()->selectSingleNode("ZaventaScene");
    ASSERT_TRUE(scene);
    IXMLDOMElementPtr obj = scene->selectSingleNode("ZaventaObj");
    ASSERT_TRUE(obj);
    EXPECT_EQ(std::string(static_cast<const char*>(_bstr_t(obj->getAttribute("name")))), "我們的鏡頭");
}

}  // namespace test_converter_job
