#pragma once

// The rows and columns of a report-view list (CListCtrl) as a Qt table model: texts per
// cell, item data and state per row, header items per column.

#include <QAbstractTableModel>
#include <functional>
#include <vector>

#include "platform/ui/controls/header_model.h"
#include "platform/ui/controls/list_defs.h"

namespace ui {

struct list_row {
    std::vector<QString> cells;  // as many as the columns
    LPARAM data = 0;
    UINT state = 0;  // LVIS_ bits, the state image in LVIS_STATEIMAGEMASK
};

class list_model final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;

    // Called whenever a row's state changes (old, new).
    std::function<void(int row, UINT old_state, UINT new_state)> on_state;
    // With check boxes, column 0 shows the state image 1 (unticked) or 2 (ticked).
    void set_check_boxes(bool on);
    bool check_boxes() const { return check_boxes_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role) override;
    bool insertColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;

    int rows() const { return static_cast<int>(rows_.size()); }
    const list_row& row(int r) const { return rows_[static_cast<size_t>(r)]; }
    int insert_row(int at, const QString& text);
    void remove_row(int r);
    void clear();
    void set_cell(int r, int c, const QString& text);
    void set_data(int r, LPARAM data) { rows_[static_cast<size_t>(r)].data = data; }
    // Changes the `mask` bits of the state; reports through on_state when they changed.
    void set_state(int r, UINT state, UINT mask);
    // Reorders the rows as `before` says (a strict order); persistent indexes follow their rows.
    void sort(const std::function<bool(const list_row&, const list_row&)>& before);

private:
    std::vector<list_row> rows_;
    std::vector<header_item> columns_;
    bool check_boxes_ = false;
};

}  // namespace ui
