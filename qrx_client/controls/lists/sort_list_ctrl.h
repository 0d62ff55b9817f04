#pragma once

// CSortListCtrl: a report-view list that sorts its rows when a column title is clicked,
// ascending first and the other way round on the next click of the same column, and marks
// the sorted column's title with "  ▲" or "  ▼". Each column compares as text (byte order),
// as integers or as real numbers, as its owner declares. A column 40 pixels wide or
// narrower keeps its width; a wider one cannot be made narrower than 41 pixels.

#include <map>
#include <string>
#include <vector>

#include "platform/base/critical_section.h"
#include "platform/ui/controls/list_ctrl.h"

enum sort_type { SORT_TEXT = 0, SORT_INT = 1, SORT_REAL = 2 };

class CSortListCtrl : public ui::CListCtrl {
public:
    CSortListCtrl();
    ~CSortListCtrl() override;

    // Any thread.
    void SetColumnType(int column, sort_type type);
    // SORT_TEXT for a column never given a type.
    sort_type GetColumnType(int column) const;

    // The column last sorted, -1 before the first sort; whether it is sorted ascending.
    int GetSortColumn() const { return m_sort_column; }
    bool IsAscending() const { return m_ascending != 0; }

    // The order of two texts of one column: -1, 0 or 1, ascending.
    static int CompareTexts(sort_type type, const std::string& a, const std::string& b);

protected:
    void OnColumnClick(ui::NMHDR* pNMHDR, ui::LRESULT* pResult);
    void OnHeaderItemChanging(ui::NMHDR* pNMHDR, ui::LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

private:
    // The sort callback: two rows by their item data, which the sort made their indexes.
    static int CompareItems(ui::LPARAM row1, ui::LPARAM row2, ui::LPARAM self);
    std::string column_title(int column);
    void set_column_title(int column, const std::string& title);

    ui::BYTE m_ascending = 1;
    int m_sort_column = -1;
    std::map<int, sort_type> m_column_types;
    mutable CCriticalSection m_type_lock;
    // While a sort runs: the sorted column's text of every row, by the row's item data.
    std::vector<std::string> m_sort_texts;
    sort_type m_sort_type = SORT_TEXT;
};
