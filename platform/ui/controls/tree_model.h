#pragma once

// The items of a tree view (CTreeCtrl) as a Qt item model. Each node gets a handle of its own
// from a count kept for the process, never its address (which a later node may reuse): a
// handle of an item that was deleted is refused, whatever was inserted since.

#include <QAbstractItemModel>
#include <QList>
#include <functional>
#include <memory>
#include <unordered_map>

#include "platform/ui/controls/list_defs.h"

namespace ui {

struct tree_node {
    HTREEITEM handle = nullptr;
    QString text;
    // The text's width in the font it was measured with (label_font: the view's count of font
    // changes then); -1 until measured, and again whenever the text changes.
    int label_width = -1;
    unsigned label_font = 0;
    LPARAM data = 0;
    int image = 0;
    int selected_image = 0;
    tree_node* parent = nullptr;
    // Owned. A list with room kept at both ends: a log inserts its newest row first, thousands
    // of times, and an empty one costs nothing.
    QList<tree_node*> children;

    tree_node() = default;
    tree_node(const tree_node&) = delete;
    tree_node& operator=(const tree_node&) = delete;
    ~tree_node() { qDeleteAll(children); }
};

class tree_model final : public QAbstractItemModel {
public:
    tree_model(QObject* parent);

    QModelIndex index(int row, int column,
                      const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    // Null for a handle that is not a live item (TVI_ROOT is the invisible root).
    tree_node* node(HTREEITEM item) const;
    tree_node* root() const { return root_.get(); }
    // Every live item below the invisible root.
    std::size_t item_count() const { return live_.size(); }
    QModelIndex index_of(const tree_node* n) const;
    tree_node* node_at(const QModelIndex& index) const;
    int row_of(const tree_node* n) const;

    // After `after` (TVI_FIRST, TVI_LAST or a child of `parent`); null when `parent` is not live.
    tree_node* insert(tree_node* parent, HTREEITEM after, const QString& text);
    void remove(tree_node* n);
    // Every child of `parent` (the root: every item) as one removal; `removing` sees each
    // item that goes, the children's own children included, before any goes.
    void remove_children(tree_node* parent, const std::function<void(tree_node*)>& removing);
    void set_text(tree_node* n, const QString& text);
    void changed(tree_node* n);

private:
    void forget(tree_node* n);

    std::unique_ptr<tree_node> root_;
    std::unordered_map<HTREEITEM, tree_node*> live_;
};

}  // namespace ui
