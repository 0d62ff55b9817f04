#pragma once

// What a header's items are made of in Qt: the horizontal header data of the model under it.
// A standalone header has a model of columns only; a list's header shows the list's model.

#include <QAbstractTableModel>
#include <vector>

#include "platform/ui/controls/list_defs.h"

namespace ui {

// Header data roles besides the text (Qt::DisplayRole) and alignment.
inline constexpr int header_format_role = Qt::UserRole + 1;
inline constexpr int header_param_role = Qt::UserRole + 2;

struct header_item {
    QString text;
    int fmt = HDF_LEFT;
    LPARAM param = 0;
};

// The alignment of a column format (HDF_/LVCFMT_ values share their low bits).
Qt::Alignment header_alignment(int fmt);

// Header data of a list of header items, for both kinds of model.
QVariant header_item_data(const header_item& item, int role);
// Sets one role; false for a role it does not keep.
bool set_header_item_data(header_item& item, const QVariant& value, int role);

class header_model final : public QAbstractTableModel {
public:
    using QAbstractTableModel::QAbstractTableModel;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role) override;
    bool insertColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;

private:
    std::vector<header_item> items_;
};

}  // namespace ui
