// The sortable list and the link list: header-click sorting with its title marks, compare
// types, column width limits, owner-drawn rows, links and framed cells.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QHeaderView>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/gdi/sys_colors.h"
#include "platform/ui/desktop/cursor.h"
#include "qrx_client/controls/lists/link_list_ctrl.h"
#include "qrx_client/controls/lists/sort_list_ctrl.h"
#include "tests/controls/control_fixture.h"
#include "tests/controls/lists/list_fixture.h"

namespace {

using namespace ui;
using controls_test::CListParent;

constexpr UINT kListId = 1100;
// "  ▲" and "  ▼" in GBK.
const std::string kUp = "  \xA1\xF8";
// The mark is appended to the title after two spaces, so a marked title compares as the title text
// plus kUp or kDown.
const std::string kDown = "  \xA8\x8B";

class SortList : public ::testing::Test {
protected:
    void SetUp() override {
        // A 420x300 visible popup hosts each list; lists are 400x280, so y 250 still falls inside
        // the view.
        ASSERT_TRUE(
            parent.CreateEx(0, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 420, 300), nullptr, 0));
    }
    void TearDown() override {
        parent.DestroyWindow();
        controls_test::settle();
    }
    void make(CSortListCtrl& list, const std::vector<std::vector<std::string>>& rows) {
        ASSERT_TRUE(list.Create("", WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 400, 280),
                                &parent, kListId));
        // Column 2 has an empty title and column 3 is exactly 40 wide; the empty-title and
        // width-limit tests depend on both.
        list.InsertColumn(0, "name", LVCFMT_LEFT, 100);
        list.InsertColumn(1, "count", LVCFMT_RIGHT, 80);
        list.InsertColumn(2, "", LVCFMT_LEFT, 80);
        list.InsertColumn(3, "narrow", LVCFMT_LEFT, 40);
        // The first string of a row becomes the item and the rest fill subitems from 1 on; a
        // shorter row such as {"a"} leaves its other cells empty.
        for (size_t r = 0; r < rows.size(); ++r) {
            const int row = list.InsertItem(static_cast<int>(r), rows[r][0]);
            for (size_t c = 1; c < rows[r].size(); ++c) {
                list.SetItemText(row, static_cast<int>(c), rows[r][c]);
            }
        }
    }
    // Reads the header text through HDI_TEXT into a zeroed 256-byte buffer, so any mark the list
    // appended is part of the returned string.
    static std::string title(CSortListCtrl& list, int column) {
        char text[256] = {};
        HDITEM item;
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = 256;
        list.GetHeaderCtrl()->GetItem(column, &item);
        return text;
    }
    // Texts of column c from the top row down, which is the display order left by any sort.
    static std::vector<std::string> column(CSortListCtrl& list, int c) {
        std::vector<std::string> texts;
        for (int r = 0; r < list.GetItemCount(); ++r) {
            texts.push_back(list.GetItemText(r, c));
        }
        return texts;
    }
    // A click on the title of column `c`, where the user would click it.
    static void click_title(CSortListCtrl& list, int c) {
        auto* header = static_cast<QHeaderView*>(list.GetHeaderCtrl()->GetQWidget());
        // Aims at the middle of the section as the header lays it out now, at y 5, so the click
        // lands on column c whatever the column widths are.
        const int x = header->sectionViewportPosition(c) + header->sectionSize(c) / 2;
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, QPoint(x, 5));
    }

    // Parent of every list; its log gathers the link, header and NM_CLICK entries that the
    // link-list tests inspect.
    CListParent parent;
};

TEST(SortCompare, EachTypeComparesAsItsOwnerDeclares) {
    struct row {
        sort_type type;
        std::string a, b;
        int expected;
    };
    // Each case gives a type, two texts and the expected sign. SORT_TEXT compares raw bytes, so
    // "B" (0x42) precedes "a" (0x61) and "10" precedes "9". SORT_INT reads leading digits, so
    // "7kg" equals "7", text without digits counts as 0, and "" beats "-1". SORT_REAL parses a
    // float, so "1e2" is 100 and beats 99.9.
    const std::vector<row> rows = {
        {SORT_TEXT, "abc", "abd", -1},  {SORT_TEXT, "B", "a", -1},  // byte order: upper case first
        {SORT_TEXT, "a", "A", 1},       {SORT_TEXT, "\xB0\xA1", "z", 1},  // GBK bytes above ASCII
        {SORT_TEXT, "same", "same", 0}, {SORT_TEXT, "10", "9", -1},       // text, not numbers
        {SORT_INT, "10", "9", 1},       {SORT_INT, "-3", "2", -1},
        {SORT_INT, "7kg", "7", 0},  // leading digits only
        {SORT_INT, "abc", "0", 0},  // no number: 0
        {SORT_INT, "", "-1", 1},        {SORT_REAL, "1.5", "1.25", 1},
        {SORT_REAL, "1e2", "99.9", 1},  {SORT_REAL, "x", "0.0", 0},
        {SORT_REAL, "-0.5", "abc", -1},
    };
    for (const row& r : rows) {
        // All cases share this one check, so the streamed type and texts identify which case
        // failed.
        EXPECT_EQ(CSortListCtrl::CompareTexts(r.type, r.a, r.b), r.expected)
            << r.type << " '" << r.a << "' '" << r.b << "'";
    }
}

TEST_F(SortList, TheSameTitleTwiceSortsAscendingThenDescending) {
    CSortListCtrl list;
    // Column 1 reads 10, 9, 100, abc, which as integers are 10, 9, 100 and 0, so ascending order
    // is abc, 9, 10, 100 rather than the text order 10, 100, 9, abc.
    make(list, {{"b", "10"}, {"c", "9"}, {"a", "100"}, {"d", "abc"}});
    list.SetColumnType(1, SORT_INT);
    EXPECT_EQ(list.GetColumnType(1), SORT_INT);
    EXPECT_EQ(list.GetColumnType(0), SORT_TEXT) << "never given a type";

    // The first click on a column sorts it ascending and appends kUp to its title.
    click_title(list, 1);
    EXPECT_EQ(column(list, 1), (std::vector<std::string>{"abc", "9", "10", "100"}));
    EXPECT_EQ(column(list, 0), (std::vector<std::string>{"d", "c", "b", "a"})) << "rows move whole";
    EXPECT_EQ(title(list, 1), "count" + kUp);
    EXPECT_TRUE(list.IsAscending());

    // A second click on the same column reverses the order to descending and replaces kUp with
    // kDown.
    click_title(list, 1);
    EXPECT_EQ(column(list, 1), (std::vector<std::string>{"100", "10", "9", "abc"}));
    EXPECT_EQ(title(list, 1), "count" + kDown);
    EXPECT_FALSE(list.IsAscending());
}

TEST_F(SortList, AnotherColumnTakesTheMarkAndSortsAscending) {
    CSortListCtrl list;
    // After two clicks column 1 is descending; the click on column 0 must then start ascending
    // again rather than keep the descending direction.
    make(list, {{"b", "1"}, {"c", "3"}, {"a", "2"}});
    click_title(list, 1);
    click_title(list, 1);
    click_title(list, 0);
    EXPECT_EQ(title(list, 1), "count") << "the old column loses its mark";
    EXPECT_EQ(title(list, 0), "name" + kUp);
    EXPECT_EQ(list.GetSortColumn(), 0);
    EXPECT_EQ(column(list, 0), (std::vector<std::string>{"a", "b", "c"}));
}

TEST_F(SortList, AnEmptyTitleGetsNoMarkButItsColumnIsSorted) {
    CSortListCtrl list;
    // As reals, 2.5, -1 and 10 sort to -1, 2.5, 10, whereas byte order would give -1, 10, 2.5.
    make(list, {{"x", "", "2.5"}, {"y", "", "-1"}, {"z", "", "10"}});
    list.SetColumnType(2, SORT_REAL);
    click_title(list, 2);
    EXPECT_EQ(title(list, 2), "");
    EXPECT_EQ(column(list, 2), (std::vector<std::string>{"-1", "2.5", "10"}));
}

TEST_F(SortList, OnlyAMarkThatEndsTheTitleIsTakenOff) {
    CSortListCtrl list;
    make(list, {{"a"}, {"b"}});
    HDITEM item;
    item.mask = HDI_TEXT;
    // The title already holds kUp in its middle; only a mark at the very end is taken off before
    // the new one goes on, so the inner mark survives both clicks.
    std::string marked = "up" + kUp + "side";
    item.pszText = marked.data();
    list.GetHeaderCtrl()->SetItem(0, &item);
    click_title(list, 0);
    EXPECT_EQ(title(list, 0), "up" + kUp + "side" + kUp) << "the title's own text is kept";
    click_title(list, 0);
    EXPECT_EQ(title(list, 0), "up" + kUp + "side" + kDown);
}

TEST_F(SortList, ColumnWidthsHaveTheirLimits) {
    CSortListCtrl list;
    make(list, {{"a"}});
    // make created column 3 exactly 40 wide, which puts it among the fixed columns that this
    // request must leave at 40.
    list.SetColumnWidth(3, 120);
    EXPECT_EQ(list.GetColumnWidth(3), 40) << "40 pixels or narrower: fixed";
    // Column 0 starts at 100, wider than 40, so a request for 10 is raised to the minimum instead
    // of being ignored.
    list.SetColumnWidth(0, 10);
    EXPECT_EQ(list.GetColumnWidth(0), 41) << "no narrower than 41";
    list.SetColumnWidth(0, 150);
    EXPECT_EQ(list.GetColumnWidth(0), 150);
    list.SetColumnWidth(1, 40);
    EXPECT_EQ(list.GetColumnWidth(1), 40) << "40 itself is allowed";
}

// ---- the link list ----

class LinkList : public SortList {
protected:
    void make_links(CLinkListCtrl& list) {
        // With LVS_SINGLESEL a new selection replaces the old one, so selected() always reports
        // the row clicked last.
        ASSERT_TRUE(list.Create("", WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL,
                                CRect(0, 0, 400, 280), &parent, kListId));
        // Column 2 (centred) holds the links and column 1 (right-aligned) is framed; rows read
        // "gold r", 100 times (r + 1), and "remove".
        list.InsertColumn(0, "product", LVCFMT_LEFT, 100);
        list.InsertColumn(1, "weight", LVCFMT_RIGHT, 100);
        list.InsertColumn(2, "action", LVCFMT_CENTER, 120);
        for (int r = 0; r < 4; ++r) {
            list.InsertItem(r, "gold " + std::to_string(r));
            list.SetItemText(r, 1, std::to_string(100 * (r + 1)));
            list.SetItemText(r, 2, "remove");
        }
        list.SetLinkColumn(2);
        list.SetFramedColumn(1);
        controls_test::settle();
    }
    static CPoint centre(const CRect& r) {
        // Integer midpoint; for a cell spanning x 100 to 220 it gives x 160.
        return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }
    // GetNextItem from -1 returns the first selected row, or -1 when no row is selected.
    static int selected(CLinkListCtrl& list) { return list.GetNextItem(-1, LVNI_SELECTED); }
    int link_messages() const {
        return static_cast<int>(
            std::count_if(parent.log.begin(), parent.log.end(),
                          [](const std::string& e) { return e.rfind("link", 0) == 0; }));
    }
};

TEST_F(LinkList, RowsAreEighteenPixelsHigh) {
    CLinkListCtrl list;
    make_links(list);
    EXPECT_NE(list.GetStyle() & LVS_OWNERDRAWFIXED, 0u);
    // make_links inserts four rows, so three of them are checked.
    for (int r = 0; r < 3; ++r) {
        CRect row;
        ASSERT_TRUE(list.GetItemRect(r, &row, LVIR_BOUNDS));
        EXPECT_EQ(row.Height(), 18) << r;
    }
}

TEST_F(LinkList, APressOnLinkTextTellsTheParentAndLeavesTheSelection) {
    CLinkListCtrl list;
    make_links(list);
    // The rect is in the view's client coordinates, which is what view_click expects.
    const CRect link = list.LinkTextRect(2, 2);
    ASSERT_FALSE(link.IsRectEmpty());
    controls_test::view_click(list, QPoint(centre(link).x, centre(link).y));
    // The log must hold the link entry and nothing else; an NM_CLICK entry would show that the
    // list handled the press as an ordinary click.
    EXPECT_EQ(parent.log, (std::vector<std::string>{"link 2 2"})) << "and no click notification";
    EXPECT_EQ(selected(list), -1) << "the press does not reach the list";
}

TEST_F(LinkList, APressBesideTheLinkTextSelectsTheRow) {
    CLinkListCtrl list;
    make_links(list);
    CRect cell;
    ASSERT_TRUE(list.GetSubItemRect(1, 2, LVIR_LABEL, cell));
    const CRect link = list.LinkTextRect(1, 2);
    // The link text is centred in a 120-pixel column, so a point 2 pixels in from the cell's left
    // edge is inside the cell but off the text; this assertion guards that gap.
    ASSERT_GT(link.left, cell.left + 3) << "centred text leaves room beside it";
    controls_test::view_click(list, QPoint(cell.left + 2, centre(cell).y));
    EXPECT_EQ(link_messages(), 0);
    EXPECT_EQ(selected(list), 1);
    // A press on another column's text is no link either.
    CRect other;
    // Row 3, column 0 is ordinary text outside the link column, so pressing on it selects row 3
    // and still sends no link message.
    list.GetSubItemRect(3, 0, LVIR_LABEL, other);
    controls_test::view_click(list, QPoint(other.left + 8, centre(other).y));
    EXPECT_EQ(link_messages(), 0);
    EXPECT_EQ(selected(list), 3);
}

TEST_F(LinkList, TheHandShowsOverLinkTextOnly) {
    CLinkListCtrl list;
    make_links(list);
    const CRect link = list.LinkTextRect(0, 2);
    QWidget* port = static_cast<QAbstractScrollArea*>(list.GetQWidget())->viewport();
    struct place {
        const char* what;
        CPoint at;
        int cursor;
    };
    CRect framed;
    list.GetSubItemRect(0, 1, LVIR_LABEL, framed);
    // The points are the link centre, 3 pixels left of the text, the framed cell, a point just
    // inside the link rect's top-left corner, and y 250, below the four 18-pixel rows.
    const std::vector<place> places = {
        {"link text", centre(link), IDC_HAND},
        {"beside the link text", CPoint(link.left - 3, centre(link).y), IDC_ARROW},
        {"another column", centre(framed), IDC_ARROW},
        {"link text again", CPoint(link.left + 1, link.top + 1), IDC_HAND},
        {"below the rows", CPoint(centre(link).x, 250), IDC_ARROW},
    };
    for (const place& p : places) {
        controls_test::view_mouse(list, QEvent::MouseMove, QPoint(p.at.x, p.at.y));
        // Both the platform cursor id and the viewport's Qt cursor are checked, so each move has
        // to update both.
        EXPECT_EQ(cursor_id(GetCursor()), p.cursor) << p.what;
        EXPECT_EQ(port->cursor().shape(),
                  p.cursor == IDC_HAND ? Qt::PointingHandCursor : Qt::ArrowCursor)
            << p.what;
    }
}

TEST_F(LinkList, LinkTextFollowsItsColumnsAlignment) {
    CLinkListCtrl list;
    make_links(list);
    // Column 1 is right-aligned, so its link text ends 4 pixels short of the cell's right edge;
    // the left-aligned column 0 starts its link text 4 pixels in from the left.
    list.SetLinkColumn(1);
    CRect cell;
    list.GetSubItemRect(0, 1, LVIR_LABEL, cell);
    const CRect right = list.LinkTextRect(0, 1);
    EXPECT_EQ(right.right, cell.right - 4) << "right-aligned, 4 pixels in";
    list.SetLinkColumn(0);
    list.GetSubItemRect(0, 0, LVIR_LABEL, cell);
    EXPECT_EQ(list.LinkTextRect(0, 0).left, cell.left + 4);
    // make_links creates only four rows, so row 9 does not exist and yields an empty rect.
    EXPECT_TRUE(list.LinkTextRect(9, 0).IsRectEmpty()) << "no such row";
}

// Pixels of a row: the link is blue and underlined (also on a selected row), the framed
// cell white inside a light-blue frame one pixel in.
TEST_F(LinkList, LinksAndFramesAsDrawn) {
    CLinkListCtrl list;
    make_links(list);
    // Selecting row 1 lets the loop compare link and frame drawing on a selected row with the same
    // drawing on the unselected row 0.
    list.SetItemState(1, LVIS_SELECTED, LVIS_SELECTED);
    const QImage image = controls_test::shot(list);
    const QColor blue(0, 0, 255);
    const QColor frame(102, 199, 250);
    for (int row : {0, 1}) {
        const CRect link = list.LinkTextRect(row, 2);
        int blue_pixels = 0;
        int longest_run = 0;
        // The scan runs two pixel rows past the rect's bottom, so an underline drawn at or just
        // below the text is counted.
        for (int y = link.top; y < link.bottom + 2; ++y) {
            int run = 0;
            for (int x = link.left; x < link.right; ++x) {
                // A tolerance of 40 accepts blue shades near pure blue, such as the edges of
                // glyphs.
                if (controls_test::near(image.pixel(x, y), blue, 40)) {
                    ++blue_pixels;
                    longest_run = std::max(longest_run, ++run);
                } else {
                    run = 0;
                }
            }
        }
        EXPECT_GT(blue_pixels, 10) << "row " << row;
        // Glyphs break into short runs, so only the underline yields a blue run almost as wide as
        // the text.
        EXPECT_GE(longest_run, link.Width() - 2) << "an underline across the text, row " << row;

        CRect cell;
        list.GetSubItemRect(row, 1, LVIR_LABEL, cell);
        // x = cell.left lies outside the frame, x = cell.left + 1 is its left side, y = cell.top +
        // 1 its top, x = cell.right - 2 its right side, and (left + 2, top + 3) is inside and must
        // be white.
        EXPECT_TRUE(controls_test::near(image.pixel(cell.left, cell.top + 5), Qt::white))
            << "outside the frame, row " << row << ": "
            << controls_test::describe(image.pixel(cell.left, cell.top + 5));
        EXPECT_TRUE(controls_test::near(image.pixel(cell.left + 1, cell.top + 5), frame))
            << controls_test::describe(image.pixel(cell.left + 1, cell.top + 5));
        EXPECT_TRUE(controls_test::near(image.pixel(cell.left + 5, cell.top + 1), frame));
        EXPECT_TRUE(controls_test::near(image.pixel(cell.right - 2, cell.top + 5), frame));
        EXPECT_TRUE(controls_test::near(image.pixel(cell.left + 2, cell.top + 3), Qt::white));
    }
    CRect name;
    list.GetSubItemRect(1, 0, LVIR_LABEL, name);
    // The selected row's name cell takes the system highlight colour, while its link and framed
    // cells keep the look checked above.
    EXPECT_TRUE(controls_test::near(image.pixel(name.right - 2, name.top + 1),
                                    qcolor(GetSysColor(COLOR_HIGHLIGHT))))
        << "the selected row's other cells";
}

}  // namespace
