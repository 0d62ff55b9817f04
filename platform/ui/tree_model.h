#pragma once

// The items of a tree view (CTreeCtrl) as a Qt item model. An HTREEITEM is the item's node;
// a handle of an item that was deleted is recognised and refused.

#include <QAbstractItemModel>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/ui/list_defs.h"

namespace ui {

struct tree_node {
    QString text;
    LPARAM data = 0;
    int image = 0;
    int selected_image = 0;
    tree_node* parent = nullptr;
    std::vector<std::unique_ptr<tree_node>> children;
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
    QModelIndex index_of(const tree_node* n) const;
    tree_node* node_at(const QModelIndex& index) const;
    int row_of(const tree_node* n) const;

    // After `after` (TVI_FIRST, TVI_LAST or a child of `parent`); null when `parent` is not live.
    tree_node* insert(tree_node* parent, HTREEITEM after, const QString& text);
    void remove(tree_node* n);
    void set_text(tree_node* n, const QString& text);
    void changed(tree_node* n);

private:
    void forget(tree_node* n);

    std::unique_ptr<tree_node> root_;
    std::unordered_set<const tree_node*> live_;
};

}  // namespace ui
