/*
 * Keeps the items of a tree as tree_node objects under an invisible root and shows them to Qt as a
 * one-column item model, while live_ maps each issued handle to its node so callers can reach an
 * item by handle. Each insertion or removal is wrapped in the matching Qt begin/end calls so
 * attached views stay in step. Removal drops the handles of the whole subtree from live_ before
 * deleting it, so a stale handle looks up to null. Each index carries its node pointer; parents
 * and rows come from the node's parent link and its position in the parent's children list.
 */
#include "platform/ui/controls/tree_model.h"

#include <atomic>
#include <cstdint>

namespace ui {

namespace {

// Handles count up from 1 across every tree of the process; 64 bits never run out.
HTREEITEM next_handle() {
    // Relaxed ordering is enough because only the uniqueness of each value matters; adding 1 to
    // the old count makes the first handle 1, so no handle is ever null.
    static std::atomic<std::uintptr_t> issued{0};
    return reinterpret_cast<HTREEITEM>(issued.fetch_add(1, std::memory_order_relaxed) + 1);
}

// `n` and everything below it, parents first.
void visit_subtree(tree_node* n, const std::function<void(tree_node*)>& visit) {
    // Recursion depth equals the depth of the subtree.
    visit(n);
    for (tree_node* c : n->children) {
        visit_subtree(c, visit);
    }
}

}  // namespace

tree_model::tree_model(QObject* parent)
    : QAbstractItemModel(parent), root_(std::make_unique<tree_node>()) {}

QModelIndex tree_model::index(int row, int column, const QModelIndex& parent) const {
    const tree_node* p = parent.isValid() ? node_at(parent) : root_.get();
    // Example: a parent with 3 children gives valid indexes for rows 0 to 2 only; row 3, a
    // negative row or any column but 0 yields an invalid index.
    if (p == nullptr || column != 0 || row < 0 || row >= static_cast<int>(p->children.size())) {
        return {};
    }
    return createIndex(row, 0, p->children[row]);
}

QModelIndex tree_model::parent(const QModelIndex& child) const {
    const tree_node* n = node_at(child);
    // Top-level items answer the invalid index, because Qt stands for the invisible root with an
    // invalid index.
    if (n == nullptr || n->parent == nullptr || n->parent == root_.get()) {
        return {};
    }
    return index_of(n->parent);
}

int tree_model::rowCount(const QModelIndex& parent) const {
    // Only column 0 has children.
    if (parent.column() > 0) {
        return 0;
    }
    const tree_node* p = parent.isValid() ? node_at(parent) : root_.get();
    return p != nullptr ? static_cast<int>(p->children.size()) : 0;
}

int tree_model::columnCount(const QModelIndex&) const { return 1; }

QVariant tree_model::data(const QModelIndex& index, int role) const {
    const tree_node* n = node_at(index);
    // Only the display role is answered, so images and item data do not reach Qt through this
    // model.
    if (n == nullptr || role != Qt::DisplayRole) {
        return {};
    }
    return n->text;
}

tree_node* tree_model::node(HTREEITEM item) const {
    // TVI_ROOT stands for the invisible root and null for nothing; every other handle must be in
    // live_, so a handle of a deleted item gives null.
    if (item == TVI_ROOT || item == nullptr) {
        return item == TVI_ROOT ? root_.get() : nullptr;
    }
    const auto found = live_.find(item);
    return found != live_.end() ? found->second : nullptr;
}

tree_node* tree_model::node_at(const QModelIndex& index) const {
    return index.isValid() ? static_cast<tree_node*>(index.internalPointer()) : nullptr;
}

int tree_model::row_of(const tree_node* n) const {
    // Linear search in the parent's list; `n` must have a parent, so it is never the root.
    return static_cast<int>(n->parent->children.indexOf(const_cast<tree_node*>(n)));
}

QModelIndex tree_model::index_of(const tree_node* n) const {
    if (n == nullptr || n == root_.get()) {
        return {};
    }
    return createIndex(row_of(n), 0, const_cast<tree_node*>(n));
}

tree_node* tree_model::insert(tree_node* parent, HTREEITEM after, const QString& text) {
    if (parent == nullptr) {
        return nullptr;
    }
    // The default is the end; an `after` that is not a live child of `parent` also falls back to
    // the end. Example: with two children, `after` naming the one in row 0 gives row 1.
    int row = static_cast<int>(parent->children.size());
    if (after == TVI_FIRST) {
        row = 0;
    } else if (after != TVI_LAST) {
        tree_node* sibling = node(after);
        if (sibling != nullptr && sibling->parent == parent) {
            row = row_of(sibling) + 1;
        }
    }
    auto* n = new tree_node;
    n->handle = next_handle();
    n->text = text;
    n->parent = parent;
    // Qt requires begin before the change and end after it; the handle is put in live_ before
    // endInsertRows so slots reacting to the insertion can already look it up.
    beginInsertRows(index_of(parent), row, row);
    parent->children.insert(row, n);
    live_.emplace(n->handle, n);
    endInsertRows();
    return n;
}

void tree_model::forget(tree_node* n) {
    // Only erases handles through the whole subtree; deleting the nodes is left to the caller.
    live_.erase(n->handle);
    for (tree_node* c : n->children) {
        forget(c);
    }
}

void tree_model::remove(tree_node* n) {
    // The root has no row of its own, so clearing it is a model reset; an empty root returns
    // without signalling anything.
    if (n == root_.get()) {
        if (root_->children.empty()) {
            return;
        }
        beginResetModel();
        for (tree_node* c : root_->children) {
            forget(c);
        }
        // Deleting a node deletes its children through its destructor, so this frees every item.
        qDeleteAll(root_->children);
        root_->children.clear();
        endResetModel();
        return;
    }
    tree_node* parent = n->parent;
    const int row = row_of(n);
    beginRemoveRows(index_of(parent), row, row);
    forget(n);
    delete parent->children.takeAt(row);
    endRemoveRows();
}

void tree_model::remove_children(tree_node* parent,
                                 const std::function<void(tree_node*)>& removing) {
    if (parent->children.empty()) {
        return;
    }
    // The callback runs before beginRemoveRows, while every node is still live and the model
    // unchanged.
    if (removing) {
        for (tree_node* c : parent->children) {
            visit_subtree(c, removing);
        }
    }
    // One contiguous range 0 to size-1, so views see a single removal.
    beginRemoveRows(index_of(parent), 0, static_cast<int>(parent->children.size()) - 1);
    for (tree_node* c : parent->children) {
        forget(c);
    }
    qDeleteAll(parent->children);
    parent->children.clear();
    endRemoveRows();
}

void tree_model::set_text(tree_node* n, const QString& text) {
    n->text = text;
    // Forces the width to be measured again for the new text.
    n->label_width = -1;
    changed(n);
}

void tree_model::changed(tree_node* n) {
    const QModelIndex i = index_of(n);
    emit dataChanged(i, i);
}

}  // namespace ui
