// List views in report mode: columns, rows placed by a sorted list's text or by index,
// item data, images, sorting by a callback, selection, and the clicks of the user on the
// Qt list coming back as NM_CLICK and NM_DBLCLK with the row.
#include <QTest>
#include <QTreeWidget>

#include "platform/ui/CListCtrl.h"
#include "platform/ui/moduleres.h"
#include "platform/ui/widget.h"
#include "testwindow.h"

namespace test_platform_ui_listview {

::testing::Environment* const g_qt = ::testing::AddGlobalTestEnvironment(new uitest::QtEnvironment);

class CListParent : public CWnd {
public:
    std::vector<std::pair<UINT, int>> notes;  // code, row

protected:
    void OnClick(NMHDR* hdr, LRESULT*) { notes.emplace_back(NM_CLICK, reinterpret_cast<NMITEMACTIVATE*>(hdr)->iItem); }
    void OnDblClick(NMHDR* hdr, LRESULT*) { notes.emplace_back(NM_DBLCLK, reinterpret_cast<NMITEMACTIVATE*>(hdr)->iItem); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CListParent, CWnd)
    ON_NOTIFY(NM_CLICK, 7, &CListParent::OnClick)
    ON_NOTIFY(NM_DBLCLK, 7, &CListParent::OnDblClick)
END_MESSAGE_MAP()

int ByData(LPARAM a, LPARAM b, LPARAM descending)
{
    int order = static_cast<int>(a) - static_cast<int>(b);
    return descending ? -order : order;
}

class ListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateEx(0, nullptr, "p", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
        RECT rc = {0, 0, 380, 280};
        ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SORTASCENDING, rc, &parent, 7));
        list.InsertColumn(0, "文件名", LVCFMT_CENTER, 150);
        list.InsertColumn(1, "文件长度", LVCFMT_RIGHT, 100);
    }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (int i = 0; i < list.GetItemCount(); ++i) names.push_back(list.GetItemText(i, 0).str());
        return names;
    }
    CListParent parent;
    CListCtrl list;
};

TEST_F(ListTest, SortedInsertionItemDataAndCallbackSort)
{
    // A sorted list places rows by their text without regard to case, whatever the index.
    const char* names[] = {"img", "上级目录", "Docs", "a.txt"};
    for (int i = 0; i < 4; ++i) {
        int at = list.InsertItem(LVIF_TEXT | LVIF_PARAM, 0, names[i], 0, 0, 0, 10 + i);
        list.SetItemText(at, 1, std::to_string(i).c_str());
    }
    EXPECT_EQ((std::vector<std::string>{"a.txt", "Docs", "img", "上级目录"}), Names());
    EXPECT_STREQ("2", list.GetItemText(1, 1));
    EXPECT_EQ(12u, list.GetItemData(1));
    ASSERT_TRUE(list.SortItems(&ByData, 1));
    EXPECT_EQ((std::vector<std::string>{"a.txt", "Docs", "上级目录", "img"}), Names());
    // The Qt list shows the rows in that order, with the column's alignment.
    auto* tree = qobject_cast<QTreeWidget*>(zvui::GetWindowWidget(list.m_hWnd));
    ASSERT_NE(nullptr, tree);
    ASSERT_EQ(4, tree->topLevelItemCount());
    EXPECT_EQ(QString::fromUtf8(u8"上级目录"), tree->topLevelItem(2)->text(0));
    EXPECT_EQ(QString::fromUtf8(u8"文件长度"), tree->headerItem()->text(1));
    EXPECT_TRUE(tree->topLevelItem(0)->textAlignment(1) & Qt::AlignRight);
    EXPECT_TRUE(list.DeleteItem(0));
    EXPECT_EQ(3, list.GetItemCount());
    EXPECT_TRUE(list.DeleteAllItems());
    EXPECT_EQ(0, tree->topLevelItemCount());
}

TEST_F(ListTest, UserClicksBecomeNotificationsWithTheirRow)
{
    for (const char* name : {"a", "b", "c"}) list.InsertItem(0, name);
    uitest::Drain();
    auto* tree = qobject_cast<QTreeWidget*>(zvui::GetWindowWidget(list.m_hWnd));
    ASSERT_NE(nullptr, tree);
    tree->resize(380, 280);
    QRect row = tree->visualItemRect(tree->topLevelItem(1));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, row.center());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, row.center());
    uitest::Drain();
    ASSERT_FALSE(parent.notes.empty());
    EXPECT_EQ(std::make_pair(static_cast<UINT>(NM_CLICK), 1), parent.notes.front());
    EXPECT_EQ(std::make_pair(static_cast<UINT>(NM_DBLCLK), 1), parent.notes.back());
    // The click selected the row.
    EXPECT_EQ(1, list.GetNextItem(-1, LVNI_SELECTED));
    POSITION pos = list.GetFirstSelectedItemPosition();
    EXPECT_EQ(1, list.GetNextSelectedItem(pos));
    EXPECT_EQ(nullptr, pos);
}

TEST_F(ListTest, ImageListOfResourceIcons)
{
    const char* rows[] = {"kk", "kk"};
    zvui::RegisterIconResource(900, 2, 2, rows, {{'k', RGB(255, 0, 0)}});
    CImageList images;
    ASSERT_TRUE(images.Create(16, 16, ILC_MASK | ILC_COLORDDB, 0, 0));
    HICON icon = static_cast<HICON>(LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(900), IMAGE_ICON, 16, 16, 0));
    ASSERT_NE(nullptr, icon);
    EXPECT_EQ(0, images.Add(icon));
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_EQ(1, images.GetImageCount());
    EXPECT_EQ(nullptr, list.SetImageList(&images, LVSIL_SMALL));
    list.InsertItem(0, "x", 0);
    auto* tree = qobject_cast<QTreeWidget*>(zvui::GetWindowWidget(list.m_hWnd));
    ASSERT_NE(nullptr, tree);
    QImage shown = tree->topLevelItem(0)->icon(0).pixmap(16, 16).toImage();
    EXPECT_EQ(qRgb(255, 0, 0), shown.pixel(8, 8) | 0xFF000000u);
    // No icon of that name: nothing.
    EXPECT_EQ(nullptr, LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(901), IMAGE_ICON, 16, 16, 0));
    list.SetImageList(nullptr, LVSIL_SMALL);
}

}  // namespace test_platform_ui_listview
