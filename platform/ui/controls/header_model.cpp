/*
 * Keeps a header's items as a table model with columns only: each column is a header_item holding
 * text, format and lParam, and Qt reads them as horizontal header data. Two custom roles carry the
 * format and lParam beside the display text. The alignment is derived from the format and cannot
 * be set. The free functions map between roles and a header_item on their own, so another model
 * holding header_items can answer with the same rules.
 */
#include "platform/ui/controls/header_model.h"

namespace ui {

Qt::Alignment header_alignment(int fmt) {
    // Only the justify bits choose; any value other than right or center, HDF_LEFT included,
    // aligns left, and text is always vertically centred.
    switch (fmt & HDF_JUSTIFYMASK) {
        case HDF_RIGHT: return Qt::AlignRight | Qt::AlignVCenter;
        case HDF_CENTER: return Qt::AlignHCenter | Qt::AlignVCenter;
        default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QVariant header_item_data(const header_item& item, int role) {
    switch (role) {
        case Qt::DisplayRole: return item.text;
        case Qt::TextAlignmentRole: return QVariant::fromValue(header_alignment(item.fmt));
        case header_format_role: return item.fmt;
        case header_param_role: return QVariant::fromValue<qlonglong>(item.param);
        default: return {};
    }
}

bool set_header_item_data(header_item& item, const QVariant& value, int role) {
    switch (role) {
        case Qt::DisplayRole:
        // DisplayRole and EditRole both write the one text.
        case Qt::EditRole: item.text = value.toString(); return true;
        case header_format_role: item.fmt = value.toInt(); return true;
        case header_param_role: item.param = static_cast<LPARAM>(value.toLongLong()); return true;
        default: return false;
    }
}

// No rows: the model exists only for its horizontal header.
int header_model::rowCount(const QModelIndex&) const { return 0; }

int header_model::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(items_.size());
}

QVariant header_model::data(const QModelIndex&, int) const { return {}; }

QVariant header_model::headerData(int section, Qt::Orientation orientation, int role) const {
    // Vertical headers and out-of-range sections read as an empty QVariant.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount()) {
        return {};
    }
    return header_item_data(items_[static_cast<size_t>(section)], role);
}

bool header_model::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                                 int role) {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount() ||
        !set_header_item_data(items_[static_cast<size_t>(section)], value, role)) {
        return false;
    }
    // Emitted only after a stored change, so the view repaints just that section.
    emit headerDataChanged(orientation, section, section);
    return true;
}

bool header_model::insertColumns(int column, int count, const QModelIndex& parent) {
    // column may equal columnCount, which appends; count must be positive.
    if (parent.isValid() || column < 0 || column > columnCount() || count <= 0) {
        return false;
    }
    beginInsertColumns(parent, column, column + count - 1);
    items_.insert(items_.begin() + column, static_cast<size_t>(count), header_item{});
    endInsertColumns();
    return true;
}

bool header_model::removeColumns(int column, int count, const QModelIndex& parent) {
    // Example: with 3 columns, removing 2 from column 2 fails, since 2 + 2 > 3.
    if (parent.isValid() || column < 0 || count <= 0 || column + count > columnCount()) {
        return false;
    }
    beginRemoveColumns(parent, column, column + count - 1);
    items_.erase(items_.begin() + column, items_.begin() + column + count);
    endRemoveColumns();
    return true;
}

}  // namespace ui
