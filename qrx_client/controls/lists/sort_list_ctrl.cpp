/*
 * Sorts the list's rows when a column title is clicked and keeps the sort mark on that column's
 * title. OnColumnClick sets each row's item data to its current index, flips or resets the
 * direction and moves the mark. It then copies the clicked column's texts into m_sort_texts and
 * hands CompareItems to the list's sort; CompareItems finds each row's text through its item data,
 * so the copy exists only for one sort. Column types live in a map under m_type_lock, while the
 * sort state is not locked. OnHeaderItemChanging holds columns of 40 pixels or less at their
 * width.
 */
#include "qrx_client/controls/lists/sort_list_ctrl.h"

#include <cstdlib>

using namespace ui;

namespace {

// "  ▲" and "  ▼" in GBK.
const std::string kAscendingMark = "  \xA1\xF8";
const std::string kDescendingMark = "  \xA8\x8B";
constexpr int kTitleMax = 256;
constexpr int kFixedWidth = 40;

// Strictly longer: a title that equals a mark is not counted as ending with it, so it is left
// whole.
bool ends_with(const std::string& text, const std::string& tail) {
    return text.size() > tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The title without its sort mark. Only a mark that ends the title is one: cutting a fixed
// number of bytes would eat into a title whose mark stands elsewhere.
std::string without_mark(const std::string& title) {
    // At most one mark is cut, the first of the two that ends the title.
    for (const std::string* mark : {&kAscendingMark, &kDescendingMark}) {
        if (ends_with(title, *mark)) {
            return title.substr(0, title.size() - mark->size());
        }
    }
    return title;
}

template <class T>
int order(T a, T b) {
    // Needs only operator<, so the same three-way result serves int, double and the int from
    // string::compare.
    return a < b ? -1 : (b < a ? 1 : 0);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSortListCtrl, CListCtrl)
ON_NOTIFY_REFLECT(LVN_COLUMNCLICK, &CSortListCtrl::OnColumnClick)
ON_NOTIFY(HDN_ITEMCHANGING, 0, &CSortListCtrl::OnHeaderItemChanging)
END_MESSAGE_MAP()

CSortListCtrl::CSortListCtrl() = default;
CSortListCtrl::~CSortListCtrl() { DestroyInDestructor(); }

void CSortListCtrl::SetColumnType(int column, sort_type type) {
    // The lock lets another thread set a type while a click on the user-interface thread reads the
    // map.
    CSingleLock hold(&m_type_lock, true);
    m_column_types[column] = type;
}

sort_type CSortListCtrl::GetColumnType(int column) const {
    CSingleLock hold(&m_type_lock, true);
    const auto found = m_column_types.find(column);
    return found != m_column_types.end() ? found->second : SORT_TEXT;
}

int CSortListCtrl::CompareTexts(sort_type type, const std::string& a, const std::string& b) {
    switch (type) {
        // atoi reads leading digits only: "12abc" sorts as 12, and text without a number sorts as
        // 0.
        case SORT_INT: return order(std::atoi(a.c_str()), std::atoi(b.c_str()));
        case SORT_REAL:
            // Likewise the leading number only, 0.0 when there is none.
            return order(std::strtod(a.c_str(), nullptr), std::strtod(b.c_str(), nullptr));
        case SORT_TEXT:
        // string::compare may return any negative or positive value; order folds it, so -5 becomes
        // -1.
        default: return order(a.compare(b), 0);
    }
}

std::string CSortListCtrl::column_title(int column) {
    // Zeroed so a header that writes nothing still yields an empty string; the header copies at
    // most kTitleMax - 1 bytes.
    char text[kTitleMax] = {};
    HDITEM item;
    item.mask = HDI_TEXT;
    item.pszText = text;
    item.cchTextMax = kTitleMax;
    CHeaderCtrl* header = GetHeaderCtrl();
    // An empty result tells the callers to leave the title as it is.
    if (header == nullptr || !header->GetItem(column, &item)) {
        return std::string();
    }
    return text;
}

void CSortListCtrl::set_column_title(int column, const std::string& title) {
    // A copy, because pszText takes a non-const pointer.
    std::string text = title;
    HDITEM item;
    item.mask = HDI_TEXT;
    item.pszText = text.data();
    if (CHeaderCtrl* header = GetHeaderCtrl()) {
        header->SetItem(column, &item);
    }
}

void CSortListCtrl::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult) {
    const int column = reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem;
    const int rows = GetItemCount();
    // Renumbered before every sort: the previous sort moved rows together with their data, so
    // after it row 0 may carry 3; after this loop m_sort_texts[0] is row 0's text.
    for (int row = 0; row < rows; ++row) {
        SetItemData(row, static_cast<DWORD_PTR>(row));
    }
    // A second click on the same column reverses the order; a new column starts ascending once the
    // old column has lost its mark.
    if (column == m_sort_column) {
        m_ascending = m_ascending ? 0 : 1;
    } else {
        m_ascending = 1;
        if (m_sort_column >= 0) {
            const std::string old_title = column_title(m_sort_column);
            if (!old_title.empty()) {
                set_column_title(m_sort_column, without_mark(old_title));
            }
        }
        m_sort_column = column;
    }
    // The mark is cut before the new one is added, so repeated clicks change the mark instead of
    // stacking marks.
    const std::string title = column_title(column);
    if (!title.empty()) {
        set_column_title(column,
                         without_mark(title) + (m_ascending ? kAscendingMark : kDescendingMark));
    }

    // The rows stay where they are until the sort ends, so a row's text is found by its item
    // data (its index) once, before the comparisons.
    m_sort_type = GetColumnType(column);
    m_sort_texts.clear();
    m_sort_texts.reserve(static_cast<size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        m_sort_texts.push_back(GetItemText(row, column));
    }
    // The sort passes each row's item data as row1 and row2, and `this` as self.
    SortItems(&CSortListCtrl::CompareItems, reinterpret_cast<DWORD_PTR>(this));
    // Emptied so that CompareItems finds no texts outside a sort.
    m_sort_texts.clear();
    *pResult = 0;
}

int CSortListCtrl::CompareItems(LPARAM row1, LPARAM row2, LPARAM self) {
    const auto* list = reinterpret_cast<const CSortListCtrl*>(self);
    const auto count = static_cast<LPARAM>(list->m_sort_texts.size());
    // Item data outside the copied range ties with every row instead of indexing past the vector.
    if (row1 < 0 || row2 < 0 || row1 >= count || row2 >= count) {
        return 0;
    }
    const int result =
        CompareTexts(list->m_sort_type, list->m_sort_texts[static_cast<size_t>(row1)],
                     list->m_sort_texts[static_cast<size_t>(row2)]);
    // Example: SORT_INT texts "9" and "10" give -1, so "9" comes first ascending; descending
    // returns 1.
    return list->m_ascending ? result : -result;
}

void CSortListCtrl::OnHeaderItemChanging(NMHDR* pNMHDR, LRESULT* pResult) {
    auto* nm = reinterpret_cast<NMHEADER*>(pNMHDR);
    *pResult = 0;
    // Only width changes are checked; anything else is allowed by the 0 result.
    if (nm->pitem == nullptr || !(nm->pitem->mask & HDI_WIDTH)) {
        return;
    }
    // A nonzero result refuses the change, so a column of 40 pixels or less keeps its width.
    if (GetColumnWidth(nm->iItem) <= kFixedWidth) {
        *pResult = 1;
        return;
    }
    // A drag to 39 ends at 41; a drag to exactly 40 passes unchanged, and the column then counts
    // as one of 40 or less.
    if (nm->pitem->cxy < kFixedWidth) {
        nm->pitem->cxy = kFixedWidth + 1;
    }
}
