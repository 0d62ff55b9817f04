/*
 * Keeps a report-view list's cells, per-row item data and state, and column header items, and
 * tells attached Qt views of each change through the begin/end calls and dataChanged. Check boxes
 * live in row state as a state image in LVIS_STATEIMAGEMASK: insert_row and set_check_boxes give
 * rows the unticked image, setData and set_state change it, and data maps it to Qt::CheckStateRole
 * for column 0. Column inserts and removals widen or narrow every row's cells, so each row keeps
 * one text per column. sort reorders rows and moves persistent indexes with them.
 */
#include "platform/ui/controls/list_model.h"

#include <algorithm>
#include <numeric>

namespace ui {

namespace {
// State images 1 and 2 shifted into LVIS_STATEIMAGEMASK: 1 << 12 is 0x1000 and 2 << 12 is 0x2000.
constexpr UINT unticked = INDEXTOSTATEIMAGEMASK(1);
constexpr UINT ticked = INDEXTOSTATEIMAGEMASK(2);
}  // namespace

// Turning check boxes on gives each row without a state image the unticked one and leaves ticked
// rows as they are; turning them off keeps the state bits, which data and flags then ignore.
void list_model::set_check_boxes(bool on) {
    if (on == check_boxes_) {
        return;
    }
    check_boxes_ = on;
    for (int r = 0; r < rows(); ++r) {
        if (on && (rows_[static_cast<size_t>(r)].state & LVIS_STATEIMAGEMASK) == 0) {
            rows_[static_cast<size_t>(r)].state |= unticked;
        }
    }
    // With no rows, index(0, 0) would not be valid, so an empty list emits nothing.
    if (rows() > 0) {
        emit dataChanged(index(0, 0), index(rows() - 1, 0));
    }
}

int list_model::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows(); }

int list_model::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant list_model::data(const QModelIndex& index, int role) const {
    // Rows and columns past the stored ones give an empty value instead of reading outside rows_
    // or cells.
    if (!index.isValid() || index.row() >= rows() || index.column() >= columnCount()) {
        return {};
    }
    const list_row& r = row(index.row());
    switch (role) {
        case Qt::DisplayRole: return r.cells[static_cast<size_t>(index.column())];
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(
                header_alignment(columns_[static_cast<size_t>(index.column())].fmt));
        case Qt::CheckStateRole:
            if (check_boxes_ && index.column() == 0) {
                // Only state image 2 counts as checked; 1, 0 or any other image reads as
                // unchecked.
                return (r.state & LVIS_STATEIMAGEMASK) == ticked ? Qt::Checked : Qt::Unchecked;
            }
            return {};
        default: return {};
    }
}

bool list_model::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !check_boxes_ || !index.isValid() || index.column() != 0) {
        return false;
    }
    // Any value other than Qt::Checked, Qt::PartiallyChecked included, unticks; set_state reports
    // only if the image actually changed.
    const bool tick = value.toInt() == Qt::Checked;
    set_state(index.row(), tick ? ticked : unticked, LVIS_STATEIMAGEMASK);
    return true;
}

Qt::ItemFlags list_model::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    // The checkable flag goes only on column 0, the one column where data answers CheckStateRole.
    if (check_boxes_ && index.column() == 0) {
        f |= Qt::ItemIsUserCheckable;
    }
    return f;
}

QVariant list_model::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return {};
    }
    return header_item_data(columns_[static_cast<size_t>(section)], role);
}

bool list_model::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                               int role) {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount() ||
        !set_header_item_data(columns_[static_cast<size_t>(section)], value, role)) {
        return false;
    }
    emit headerDataChanged(orientation, section, section);
    // data takes each cell's alignment from its column's fmt, so a format change reports every
    // cell of that column for Qt::TextAlignmentRole.
    if (role == header_format_role && rows() > 0) {
        emit dataChanged(index(0, section), index(rows() - 1, section), {Qt::TextAlignmentRole});
    }
    return true;
}

bool list_model::insertColumns(int column, int count, const QModelIndex& parent) {
    // column may equal columnCount to append; count must be positive.
    if (parent.isValid() || column < 0 || column > columnCount() || count <= 0) {
        return false;
    }
    beginInsertColumns(parent, column, column + count - 1);
    // New columns get an empty header item and every row an empty text at each new place, keeping
    // cells as long as columns_.
    columns_.insert(columns_.begin() + column, static_cast<size_t>(count), header_item{});
    for (list_row& r : rows_) {
        r.cells.insert(r.cells.begin() + column, static_cast<size_t>(count), QString());
    }
    endInsertColumns();
    return true;
}

bool list_model::removeColumns(int column, int count, const QModelIndex& parent) {
    if (parent.isValid() || column < 0 || count <= 0 || column + count > columnCount()) {
        return false;
    }
    beginRemoveColumns(parent, column, column + count - 1);
    columns_.erase(columns_.begin() + column, columns_.begin() + column + count);
    for (list_row& r : rows_) {
        r.cells.erase(r.cells.begin() + column, r.cells.begin() + column + count);
    }
    endRemoveColumns();
    return true;
}

// An out-of-range position is clamped: with 3 rows, at = 7 or -1 inserts at 3 or 0, and the index
// actually used is returned. The text goes to column 0; with no columns the row has no cells and
// the text is dropped.
int list_model::insert_row(int at, const QString& text) {
    at = std::clamp(at, 0, rows());
    list_row r;
    r.cells.resize(columns_.size());
    if (!r.cells.empty()) {
        r.cells[0] = text;
    }
    if (check_boxes_) {
        r.state = unticked;
    }
    beginInsertRows(QModelIndex(), at, at);
    rows_.insert(rows_.begin() + at, std::move(r));
    endInsertRows();
    return at;
}

void list_model::remove_row(int r) {
    // Expects 0 <= r < rows().
    beginRemoveRows(QModelIndex(), r, r);
    rows_.erase(rows_.begin() + r);
    endRemoveRows();
}

// Only rows are dropped; columns and their header items stay.
void list_model::clear() {
    beginResetModel();
    rows_.clear();
    endResetModel();
}

void list_model::set_cell(int r, int c, const QString& text) {
    rows_[static_cast<size_t>(r)].cells[static_cast<size_t>(c)] = text;
    const QModelIndex i = index(r, c);
    emit dataChanged(i, i, {Qt::DisplayRole});
}

// Only the masked bits change: state 0x2000 with mask 0xF000 turns a row at 0x1002 into 0x2002. An
// unchanged state returns with no signal or callback; a state-image change is reported as
// CheckStateRole on column 0, and on_state gets every change.
void list_model::set_state(int r, UINT state, UINT mask) {
    UINT& current = rows_[static_cast<size_t>(r)].state;
    const UINT before = current;
    current = (current & ~mask) | (state & mask);
    if (current == before) {
        return;
    }
    if ((current ^ before) & LVIS_STATEIMAGEMASK) {
        const QModelIndex i = index(r, 0);
        emit dataChanged(i, i, {Qt::CheckStateRole});
    }
    if (on_state) {
        on_state(r, before, current);
    }
}

// Sorts indexes rather than rows so it can record where each old row went. With rows A, B, C and
// order 2, 0, 1, moved_to becomes 1, 2, 0. Persistent indexes held by views are rebased through
// that map between layoutAboutToBeChanged and layoutChanged; stable_sort keeps equal rows in their
// earlier order.
void list_model::sort(const std::function<bool(const list_row&, const list_row&)>& before) {
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> order(rows_.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return before(rows_[static_cast<size_t>(a)], rows_[static_cast<size_t>(b)]);
    });
    std::vector<int> moved_to(order.size());
    std::vector<list_row> sorted;
    sorted.reserve(rows_.size());
    for (size_t i = 0; i < order.size(); ++i) {
        moved_to[static_cast<size_t>(order[i])] = static_cast<int>(i);
        sorted.push_back(std::move(rows_[static_cast<size_t>(order[i])]));
    }
    rows_ = std::move(sorted);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    for (const QModelIndex& i : from) {
        to.append(index(moved_to[static_cast<size_t>(i.row())], i.column()));
    }
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

}  // namespace ui
