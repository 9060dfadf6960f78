// The server directory browser's rows and navigation, against a local FTP server.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

#include <cstring>

#include "platform/ftp/errors.h"
#include "platform/ftp/library.h"
#include "publisher/ServerDirList.h"
#include "tests/publisher/ftp_server.h"

namespace test_publisher_serverdir {

using testftp::MakeDirs;
using testftp::WriteFile;

// Exercises the directory browser's list object against a small tree on a local FTP server. The
// fixture builds the tree, opens one connection and lends it to the list; a test then sets
// m_currentDir, calls RefreshList and reads the outcome from m_rows, m_pathText and m_currentDir.
// Clicks are direct calls with row indices, which RowOf finds by the displayed name. One test
// needs no server: it feeds ServerDirWalkProc hand-made records and checks the rows and
// CompareItems.
std::vector<std::string> Names(const CServerDirList& list)
{
    std::vector<std::string> out;
    for (const auto& row : list.m_rows) out.push_back(row.text[0].str());
    return out;
}

// An absent name gives -1, which OnClickList takes as a click beside the rows, so a misspelt name
// shows up only in the expectations that follow.
int RowOf(const CServerDirList& list, const char* name)
{
    for (size_t i = 0; i < list.m_rows.size(); ++i) {
        if (list.m_rows[i].text[0] == name) return static_cast<int>(i);
    }
    return -1;
}

class ServerDirTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ftp::Startup(); }
    void SetUp() override
    {
        ASSERT_TRUE(server.Start()) << server.error();
        const std::string root = server.root();
        MakeDirs(root + "/pub/img/deep");
        MakeDirs(root + "/pub/Docs");
        MakeDirs(root + "/pub/zeta");
        WriteFile(root + "/pub/b.txt", "bb");
        WriteFile(root + "/pub/A.txt", "aaaa");
        WriteFile(root + "/pub/img/c.png", "c");
        ftp::InitLibrary(lib);
        ftp::InitConnection(lib, conn, 32768);
        conn.host = "127.0.0.1";
        conn.port = static_cast<unsigned>(server.port());
        conn.user = "test";
        conn.pass = "secret";
        ASSERT_EQ(ftp::OpenHost(conn), ftp::kNoErr);
        // The list borrows the connection, so conn has to stay open for every RefreshList and
        // double-click in a test.
        list.m_pConn = &conn;
    }
    void TearDown() override { ftp::CloseHost(conn); }

    testftp::FtpServer server;
    ftp::LibraryInfo lib;
    ftp::ConnectionInfo conn;
    CServerDirList list;
};

TEST_F(ServerDirTest, ParentRowThenDirectoriesThenFiles)
{
    list.m_currentDir = "/pub";
    list.RefreshList();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"上级目录", "Docs", "img", "zeta", "A.txt", "b.txt"}));
    EXPECT_EQ(list.m_rows[0].image, SERVERDIR_IMAGE_PARENT);
    // The parent row carries no item; CompareItems sorts a null item first, which keeps this row
    // on top.
    EXPECT_EQ(list.m_rows[0].item, nullptr);
    EXPECT_EQ(list.m_rows[1].image, SERVERDIR_IMAGE_FOLDER);
    EXPECT_EQ(list.m_rows[4].image, SERVERDIR_IMAGE_FILE);
    EXPECT_EQ(list.m_rows[4].text[1], "4");
    // year.month.day-hour:minute:second in local time
    const CString& when = list.m_rows[4].text[2];
    // Four digits for the year, two for each of the five other fields and five separators make 19.
    // Only the separators are compared, because the time itself differs from run to run.
    ASSERT_EQ(when.GetLength(), 19);
    EXPECT_EQ(when[4], '.');
    EXPECT_EQ(when[7], '.');
    EXPECT_EQ(when[10], '-');
    EXPECT_EQ(when[13], ':');
    EXPECT_EQ(when[16], ':');

    // An empty directory is rewritten to "/", and even the root gets a parent row.
    list.m_currentDir = "";
    list.RefreshList();
    EXPECT_EQ(list.m_currentDir, "/");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"上级目录", "pub"}));

    // A listing that fails must clear the old rows: "pub" from the root listing is gone and the
    // parent row remains.
    list.m_currentDir = "/no/such";
    list.RefreshList();
    EXPECT_EQ(Names(list), (std::vector<std::string>{"上级目录"}));
}

TEST_F(ServerDirTest, ClicksAndDoubleClicks)
{
    // Both spellings must join to "/pub/img", without a doubled slash.
    for (const char* start : {"/pub", "/pub/"}) {
        list.m_currentDir = start;
        list.RefreshList();
        list.OnClickList(RowOf(list, "img"));
        EXPECT_EQ(list.m_pathText, "/pub/img") << start;
        EXPECT_EQ(list.m_currentDir, start);  // OK now would give the listed directory
        // Clicking a file puts the listed directory back into the path text, spelled as it was
        // set, in place of the folder clicked before.
        list.OnClickList(RowOf(list, "A.txt"));
        EXPECT_EQ(list.m_pathText, start);
        list.m_pathText = "kept";
        list.OnClickList(0);   // parent row
        list.OnClickList(-1);  // beside the rows
        EXPECT_EQ(list.m_pathText, "kept");
    }

    list.m_currentDir = "/pub";
    list.RefreshList();
    // The click already puts "/pub/img" into the path text; the double-click after it must not add
    // "img" a second time.
    list.OnClickList(RowOf(list, "img"));
    list.OnDblClickList(RowOf(list, "img"));
    EXPECT_EQ(list.m_currentDir, "/pub/img");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"上级目录", "deep", "c.png"}));
    list.OnDblClickList(RowOf(list, "c.png"));  // files do nothing
    EXPECT_EQ(list.m_currentDir, "/pub/img");
    // Each step up drops the last name: "/pub/img" to "/pub" to "/", where it stays.
    list.OnDblClickList(0);
    EXPECT_EQ(list.m_currentDir, "/pub");
    EXPECT_EQ(list.m_pathText, "/pub");
    list.OnDblClickList(0);
    EXPECT_EQ(list.m_currentDir, "/");
    list.OnDblClickList(0);
    EXPECT_EQ(list.m_currentDir, "/");

    // The trailing slash must not count as a level, or going up would end at "/pub/img".
    list.m_currentDir = "/pub/img/";
    list.RefreshList();
    list.OnDblClickList(0);
    EXPECT_EQ(list.m_currentDir, "/pub");

    // A double-click that arrives without its click still enters the directory.
    list.m_pathText = "";
    list.OnDblClickList(RowOf(list, "Docs"));
    EXPECT_EQ(list.m_currentDir, "/pub/Docs");
}

TEST(ServerDirRows, WalkCallbackAndSortOrder)
{
    CServerDirList list;
    ftp::WalkInfo info;
    info.userData = &list;
    // Depth 0 is accepted without making a row and depth 2 is turned away with -1, so neither
    // leaves anything in m_rows.
    info.depth = 0;
    EXPECT_EQ(ServerDirWalkProc(&info), 0);
    info.depth = 2;
    EXPECT_EQ(ServerDirWalkProc(&info), -1);
    EXPECT_TRUE(list.m_rows.empty());

    info.depth = 1;
    info.type = '-';
    info.name = "unknown-size";
    info.size = -1;
    info.hasTime = false;
    EXPECT_EQ(ServerDirWalkProc(&info), 0);
    EXPECT_EQ(list.m_rows[0].text[1], "0");
    EXPECT_EQ(list.m_rows[0].text[2], "");

    // The newest row is at index 0 although CompareItems puts files before links, so the callback
    // itself does not sort.
    info.type = 'l';
    info.name = "a-link";
    info.size = 5;
    ServerDirWalkProc(&info);
    EXPECT_EQ(list.m_rows[0].item->type, 2);
    EXPECT_EQ(list.m_rows[0].image, SERVERDIR_IMAGE_FILE);

    // Names are cut to 263 bytes, never inside a double-byte character.
    info.type = '-';
    // Two letters and 130 pairs make 262 bytes; byte 263 would be a lead byte without its trail,
    // so the cut falls one byte earlier.
    info.name = "xy" + std::string(300, '\xB0');  // then GBK lead/trail pairs
    ServerDirWalkProc(&info);
    EXPECT_EQ(std::strlen(list.m_rows[0].item->name), 262u);

    // The names are chosen against the types: file "A" sorts after directory "B", and link "0"
    // after file "A", so type decides before name.
    tagServerDirItem dir{0, 0, -1, "B"}, dir2{0, 0, -1, "a"}, file{1, 0, 1, "A"}, link{2, 0, 1, "0"};
    EXPECT_LT(CServerDirList::CompareItems(nullptr, &dir), 0);
    EXPECT_GT(CServerDirList::CompareItems(&dir, nullptr), 0);
    EXPECT_GT(CServerDirList::CompareItems(&dir, &dir2), 0);  // "B" after "a" without regard to case
    EXPECT_LT(CServerDirList::CompareItems(&dir, &file), 0);
    EXPECT_LT(CServerDirList::CompareItems(&file, &link), 0);
}

// Names on the server are UTF-8; the rows show them in the system's GBK, and the folder
// entered through them is the one the server has.
TEST_F(ServerDirTest, ChineseNamesListAndEnter)
{
    const std::string root = server.root();
    MakeDirs(root + u8"/pub/图片/镕堃 一");
    WriteFile(root + u8"/pub/图片/花朵.png", "f");
    list.m_currentDir = "/pub";
    list.RefreshList();  // narrow literals are GBK
    // Stops here if the conversion to GBK failed; otherwise the clicks below would get -1.
    ASSERT_GE(RowOf(list, "图片"), 0);
    list.OnClickList(RowOf(list, "图片"));
    list.OnDblClickList(RowOf(list, "图片"));
    EXPECT_EQ(list.m_currentDir, "/pub/图片");
    EXPECT_EQ(Names(list), (std::vector<std::string>{"上级目录", "镕堃 一", "花朵.png"}));
    list.OnDblClickList(0);
    EXPECT_EQ(list.m_currentDir, "/pub");
}

}  // namespace test_publisher_serverdir
