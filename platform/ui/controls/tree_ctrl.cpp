/*
 * Maps a tree control onto a QTreeView over a tree_model whose nodes hold each item's handle,
 * text, images and data. Public item calls turn an HTREEITEM into a node through the model and do
 * their work inside OnUiThread, refusing TVI_ROOT wherever an item's own text, data, images or
 * state are meant. tree_view and tree_delegate paint the rows, sending NM_CUSTOMDRAW to the parent
 * at prepaint, item prepaint and item postpaint and drawing images from the tree's image list.
 * Qt's expand, collapse and current-index signals become TVN_ITEMEXPANDING, TVN_ITEMEXPANDED and
 * TVN_SELCHANGED, and m_quiet keeps the tree's own expansion changes from being reported.
 */
#include "platform/ui/controls/tree_ctrl.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <algorithm>
#include <memory>
#include <optional>
#include <utility>

#include "platform/gdi/dc.h"
#include "platform/gdi/image_list.h"
#include "platform/gdi/sys_colors.h"
#include "platform/ui/controls/control_notify.h"
#include "platform/ui/controls/owner_draw.h"
#include "platform/ui/controls/tree_model.h"
#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/view_widget.h"

namespace ui {

// Lets the view, delegate and signal lambdas in this file reach CTreeCtrl's private expansion
// handler, image list and item height.
class tree_access {
public:
    static void expansion(CTreeCtrl& t, const QModelIndex& index, bool expanded) {
        t.expansion(index, expanded);
    }
    static CImageList* images(const CTreeCtrl& t) { return t.m_images; }
    static int item_height(const CTreeCtrl& t) { return t.m_item_height; }
};

namespace {

// QRect's right() and bottom() are inclusive, so the exclusive RECT edges are built from width and
// height: a 10-wide rect at x=5 gives left 5, right 15.
RECT tree_rect_of(const QRect& r) {
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

class tree_view final : public wnd_item_view<QTreeView> {
public:
    tree_view(CTreeCtrl* owner, QWidget* parent) : wnd_item_view<QTreeView>(owner, parent) {}

    // The model is the tree_model that CreateWidget sets, which is what makes the static_cast
    // hold.
    tree_model& items() const { return *static_cast<tree_model*>(model()); }

    // The square an item's image takes; 0 without an image list.
    int image_width(const QModelIndex& index) const {
        // The image square is as wide as the row is high, so with an image list and 18-pixel rows
        // the text starts 18 pixels further right.
        auto* self = static_cast<CTreeCtrl*>(owner());
        return self != nullptr && tree_access::images(*self) != nullptr ? visualRect(index).height()
                                                                        : 0;
    }
    int text_margin() const {
        // One pixel more than the style's focus-frame margin, used on each side of the text.
        return style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    }
    // Starts after the image square and spans the text plus both margins: a 40-pixel text with a
    // 3-pixel margin gives a 46-pixel label. It is in viewport coordinates, like visualRect.
    QRect label_rect(const QModelIndex& index) const {
        const QRect row = visualRect(index);
        const int left = row.left() + image_width(index);
        const int width = text_width(index) + 2 * text_margin();
        return QRect(left, row.top(), width, row.height());
    }

    UINT item_state(const QModelIndex& index) const {
        UINT state = 0;
        if (selectionModel() != nullptr && selectionModel()->isSelected(index)) {
            state |= CDIS_SELECTED;
        }
        // Focus needs both that the item is current and that the view has keyboard focus; only
        // these two states and selection are reported.
        if (currentIndex() == index && hasFocus()) {
            state |= CDIS_FOCUS;
        }
        return state;
    }

    // Fills NMTVCUSTOMDRAW and sends NM_CUSTOMDRAW; colours the parent writes back are copied out
    // through `text` and `back` when these are given. `rect` is in client coordinates. The level
    // counts ancestors below the model's root: a top-level item is 0, its child 1.
    LRESULT custom_draw(DWORD stage, const QModelIndex& index, const QRect& rect, dc_device* hdc,
                        COLORREF* text, COLORREF* back) {
        auto* self = static_cast<CTreeCtrl*>(owner());
        if (self == nullptr) {
            return CDRF_DODEFAULT;
        }
        NMTVCUSTOMDRAW nm;
        nm.nmcd.dwDrawStage = stage;
        nm.nmcd.hdc = hdc;
        nm.nmcd.rc = tree_rect_of(rect);
        tree_node* n = items().node_at(index);
        nm.nmcd.dwItemSpec = reinterpret_cast<UINT_PTR>(n != nullptr ? n->handle : nullptr);
        nm.nmcd.uItemState = index.isValid() ? item_state(index) : 0;
        nm.nmcd.lItemlParam = n != nullptr ? n->data : 0;
        int level = 0;
        for (QModelIndex p = index.parent(); p.isValid(); p = p.parent()) {
            ++level;
        }
        nm.iLevel = level;
        nm.clrText = text != nullptr ? *text : GetSysColor(COLOR_WINDOWTEXT);
        nm.clrTextBk = back != nullptr ? *back : CLR_DEFAULT;
        const LRESULT answer = notify_parent(*self, nm.nmcd.hdr, NM_CUSTOMDRAW);
        if (text != nullptr)
            *text = nm.clrText;
        if (back != nullptr)
            *back = nm.clrTextBk;
        return answer;
    }

protected:
    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::FontChange) {
            // Counting font changes lets every node's cached label width go stale at once without
            // walking the tree; text_width compares each node's stamp with this count.
            ++font_changes_;
        }
        wnd_item_view<QTreeView>::changeEvent(e);
    }

    void paintEvent(QPaintEvent* e) override {
        // The prepaint answer is kept for the whole paint, and drawRow sends item notifications
        // only when it asked for them with CDRF_NOTIFYITEMDRAW.
        prepaint_ =
            custom_draw(CDDS_PREPAINT, QModelIndex(),
                        viewport()->rect().translated(-client_offset()), nullptr, nullptr, nullptr);
        QTreeView::paintEvent(e);
    }

    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override {
        auto* me = const_cast<tree_view*>(this);
        // The row across the tree, in client coordinates.
        const QRect row = QRect(0, option.rect.top(), viewport()->width(), option.rect.height())
                              .translated(-client_offset());
        LRESULT item = CDRF_DODEFAULT;
        QStyleOptionViewItem opt(option);
        if (prepaint_ & CDRF_NOTIFYITEMDRAW) {
            COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
            COLORREF back = CLR_DEFAULT;
            item = me->custom_draw(CDDS_ITEMPREPAINT, index, row, nullptr, &text, &back);
            // The parent's text colour goes into the row's palette; a background other than
            // CLR_DEFAULT fills the whole row before the default drawing, converted back to
            // viewport coordinates.
            opt.palette.setColor(QPalette::Text, qcolor(text));
            if (back != CLR_DEFAULT) {
                painter->fillRect(row.translated(client_offset()), qcolor(back));
            }
        }
        // CDRF_SKIPDEFAULT leaves the row to what the parent drew; a postpaint request is still
        // honoured.
        if (!(item & CDRF_SKIPDEFAULT)) {
            QTreeView::drawRow(painter, opt, index);
        }
        if (item & CDRF_NOTIFYPOSTPAINT) {
            // The postpaint device context is laid over the painter, so the parent draws on top of
            // the finished row.
            paint_with_dc(viewport(), *painter, client_offset(), [&](dc_device* dc) {
                me->custom_draw(CDDS_ITEMPOSTPAINT, index, row, dc, nullptr, nullptr);
            });
        }
    }

private:
    // Hit tests and label rectangles ask for an item's text width many times a paint; the
    // text is shaped once per text and font.
    int text_width(const QModelIndex& index) const {
        tree_node* n = items().node_at(index);
        if (n == nullptr) {
            // An index without a node is measured on every call from its display text.
            return fontMetrics().horizontalAdvance(index.data().toString());
        }
        // A negative width marks a node not yet measured; a width measured under an older font
        // stamp is measured again.
        if (n->label_width < 0 || n->label_font != font_changes_) {
            n->label_width = fontMetrics().horizontalAdvance(n->text);
            n->label_font = font_changes_;
        }
        return n->label_width;
    }

    LRESULT prepaint_ = CDRF_DODEFAULT;
    unsigned font_changes_ = 0;
};

// Rows as high as the tree's item height; images from the tree's image list in front of the text.
// The tree is reached through its view's window object, which the window's end takes away: the
// view may paint and lay out after the tree object has gone, and then draws as a plain view.
class tree_delegate final : public QStyledItemDelegate {
public:
    // Parented to the view, so the delegate goes with it.
    explicit tree_delegate(tree_view* view) : QStyledItemDelegate(view), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const int image = view_->image_width(index);
        QStyleOptionViewItem opt(option);
        // The text is drawn in a rectangle whose left edge is moved past the image square, and the
        // image is drawn afterwards at the row's original left, into the space left free.
        opt.rect.setLeft(option.rect.left() + image);
        QStyledItemDelegate::paint(painter, opt, index);
        const CTreeCtrl* tree = this->tree();
        CImageList* list = tree != nullptr ? tree_access::images(*tree) : nullptr;
        tree_node* n = view_->items().node_at(index);
        if (list == nullptr || n == nullptr) {
            return;
        }
        // A selected row shows the node's selected image, any other its normal image.
        const int picture = (option.state & QStyle::State_Selected) ? n->selected_image : n->image;
        // No offset is given: the delegate's option.rect is already in viewport coordinates.
        paint_with_dc(view_->viewport(), *painter, QPoint(0, 0), [&](dc_device* hdc) {
            CDC dc;
            // Attach and Detach bracket the Draw, so the CDC holds the device only for this call.
            dc.Attach(hdc);
            list->Draw(&dc, picture, POINT{option.rect.left(), option.rect.top()}, ILD_TRANSPARENT);
            dc.Detach();
        });
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        const CTreeCtrl* tree = this->tree();
        // A positive item height set on the tree overrides the font-based height; the width grows
        // by the image square so scrolling reaches the end of the text.
        if (tree != nullptr && tree_access::item_height(*tree) > 0) {
            size.setHeight(tree_access::item_height(*tree));
        }
        size.setWidth(size.width() + view_->image_width(index));
        return size;
    }

private:
    // The owner can be null once the window has gone, so each caller checks the result.
    const CTreeCtrl* tree() const { return static_cast<const CTreeCtrl*>(view_->owner()); }

    tree_view* view_;
};

tree_view* tree_view_of(const CWnd& w) { return static_cast<tree_view*>(w.GetQWidget()); }

void apply_tree_style(tree_view* v, DWORD style) {
    // Only TVS_LINESATROOT decorates top-level items, while either it or TVS_HASBUTTONS lets items
    // expand. This runs at creation and again on WM_STYLECHANGED.
    v->setRootIsDecorated((style & TVS_LINESATROOT) != 0);
    v->setItemsExpandable((style & TVS_HASBUTTONS) != 0 || (style & TVS_LINESATROOT) != 0);
    v->setAllColumnsShowFocus((style & TVS_FULLROWSELECT) != 0);
    v->setHorizontalScrollBarPolicy((style & TVS_NOHSCROLL) ? Qt::ScrollBarAlwaysOff
                                                            : Qt::ScrollBarAsNeeded);
}

HTREEITEM handle(const tree_node* n, const tree_model& m) {
    // Both null and the model's root map to a null HTREEITEM, so a top-level item's parent reads
    // the same as no item.
    return n == nullptr || n == m.root() ? nullptr : n->handle;
}

}  // namespace

CTreeCtrl::~CTreeCtrl() { DestroyInDestructor(); }

QWidget* CTreeCtrl::CreateWidget(QWidget* parent) {
    // The model is parented to the view. Uniform row heights match the tree's single item height;
    // editing is off and at most one item is selected.
    auto* v = new tree_view(this, parent);
    v->setModel(new tree_model(v));
    v->setHeaderHidden(true);
    v->setUniformRowHeights(true);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->setExpandsOnDoubleClick(true);
    v->setItemDelegate(new tree_delegate(v));
    v->viewport()->setMouseTracking(true);
    apply_tree_style(v, GetStyle());
    // The lambdas look the owner up on every signal rather than capturing this, so after the
    // window has gone they send nothing.
    QObject::connect(v, &QTreeView::expanded, v, [v](const QModelIndex& index) {
        if (auto* self = static_cast<CTreeCtrl*>(detail::owner_of(v))) {
            tree_access::expansion(*self, index, true);
        }
    });
    QObject::connect(v, &QTreeView::collapsed, v, [v](const QModelIndex& index) {
        if (auto* self = static_cast<CTreeCtrl*>(detail::owner_of(v))) {
            tree_access::expansion(*self, index, false);
        }
    });
    // TVN_SELCHANGED follows the current index, not the selection model's selection; itemOld and
    // itemNew carry only handles, null where there is no item.
    QObject::connect(v->selectionModel(), &QItemSelectionModel::currentChanged, v,
                     [v](const QModelIndex& now, const QModelIndex& before) {
                         CWnd* self = detail::owner_of(v);
                         if (self == nullptr) {
                             return;
                         }
                         NMTREEVIEW nm;
                         nm.itemOld.hItem = handle(v->items().node_at(before), v->items());
                         nm.itemNew.hItem = handle(v->items().node_at(now), v->items());
                         notify_parent(*self, nm.hdr, TVN_SELCHANGED);
                     });
    return v;
}

// Qt has already changed the state when this runs, so TVN_ITEMEXPANDING reports the state before
// it in itemNew.state. A nonzero answer refuses: the state is set back with m_quiet raised, so the
// signal that this causes is ignored here. Example: the user expands an item and the parent
// answers 1; setExpanded(index, false) sends collapsed, which returns at the m_quiet check.
void CTreeCtrl::expansion(const QModelIndex& index, bool expanded) {
    if (m_quiet > 0) {
        return;
    }
    tree_view* v = tree_view_of(*this);
    // The handle is taken before notifying because the parent's handler may destroy the window;
    // IsWindow on it then stops all further work.
    const HWND self = GetSafeHwnd();
    NMTREEVIEW asking;
    asking.action = expanded ? TVE_EXPAND : TVE_COLLAPSE;
    asking.itemNew.hItem = handle(v->items().node_at(index), v->items());
    asking.itemNew.state = expanded ? 0u : TVIS_EXPANDED;
    if (notify_parent(*this, asking.hdr, TVN_ITEMEXPANDING) != 0) {
        if (IsWindow(self)) {
            ++m_quiet;
            v->setExpanded(index, !expanded);
            --m_quiet;
        }
        return;
    }
    if (!IsWindow(self)) {
        return;
    }
    NMTREEVIEW done;
    done.action = asking.action;
    done.itemNew.hItem = asking.itemNew.hItem;
    done.itemNew.state = expanded ? TVIS_EXPANDED : 0u;
    notify_parent(*this, done.hdr, TVN_ITEMEXPANDED);
}

// ---- items ----

HTREEITEM CTreeCtrl::InsertItem(const std::string& text, HTREEITEM hParent,
                                HTREEITEM hInsertAfter) {
    // Items inserted this way get image 0 for both the normal and the selected state.
    return InsertItem(text, 0, 0, hParent, hInsertAfter);
}

HTREEITEM CTreeCtrl::InsertItem(const std::string& text, int nImage, int nSelectedImage,
                                HTREEITEM hParent, HTREEITEM hInsertAfter) {
    return OnUiThread(
        [&](CWnd& w) -> HTREEITEM {
            tree_model& m = tree_view_of(w)->items();
            // The parent handle is resolved through the model; insert returns null when it cannot
            // place the item, and handle() passes that on as a null HTREEITEM.
            tree_node* n = m.insert(m.node(hParent), hInsertAfter, gbk_to_qstring(text));
            if (n != nullptr) {
                n->image = nImage;
                n->selected_image = nSelectedImage;
            }
            return handle(n, m);
        },
        static_cast<HTREEITEM>(nullptr));
}

BOOL CTreeCtrl::DeleteItem(HTREEITEM hItem) {
    return OnUiThread(
        [hItem](CWnd& w) {
            tree_model& m = tree_view_of(w)->items();
            tree_node* n = m.node(hItem);
            if (n == nullptr) {
                return FALSE;
            }
            m.remove(n);
            return TRUE;
        },
        FALSE);
}

BOOL CTreeCtrl::DeleteChildItems(HTREEITEM hItem, const std::function<void(HTREEITEM)>& deleting) {
    return OnUiThread(
        [&](CWnd& w) {
            tree_model& m = tree_view_of(w)->items();
            tree_node* n = m.node(hItem);
            if (n == nullptr) {
                return FALSE;
            }
            // The caller's handle callback is wrapped into the model's node callback only when one
            // is given; otherwise remove_children gets an empty function.
            std::function<void(tree_node*)> removing;
            if (deleting) {
                removing = [&deleting](tree_node* gone) { deleting(gone->handle); };
            }
            m.remove_children(n, removing);
            return TRUE;
        },
        FALSE);
}

// Clearing the tree goes through DeleteItem with TVI_ROOT.
BOOL CTreeCtrl::DeleteAllItems() { return DeleteItem(TVI_ROOT); }

UINT CTreeCtrl::GetCount() const {
    return OnUiThread(
        [](CWnd& w) { return static_cast<UINT>(tree_view_of(w)->items().item_count()); }, 0u);
}

std::string CTreeCtrl::GetItemText(HTREEITEM hItem) const {
    return OnUiThread(
        [hItem](CWnd& w) {
            tree_node* n = tree_view_of(w)->items().node(hItem);
            // TVI_ROOT has no text of its own and reads as empty, the same as an unknown handle.
            return n != nullptr && hItem != TVI_ROOT ? qstring_to_gbk(n->text) : std::string();
        },
        std::string());
}

BOOL CTreeCtrl::SetItemText(HTREEITEM hItem, const std::string& text) {
    return OnUiThread(
        [&](CWnd& w) {
            tree_model& m = tree_view_of(w)->items();
            tree_node* n = m.node(hItem);
            if (n == nullptr || hItem == TVI_ROOT) {
                return FALSE;
            }
            m.set_text(n, gbk_to_qstring(text));
            return TRUE;
        },
        FALSE);
}

DWORD_PTR CTreeCtrl::GetItemData(HTREEITEM hItem) const {
    return OnUiThread(
        [hItem](CWnd& w) {
            tree_node* n = tree_view_of(w)->items().node(hItem);
            return n != nullptr ? static_cast<DWORD_PTR>(n->data) : DWORD_PTR{0};
        },
        DWORD_PTR{0});
}

BOOL CTreeCtrl::SetItemData(HTREEITEM hItem, DWORD_PTR dwData) {
    return OnUiThread(
        [=](CWnd& w) {
            tree_node* n = tree_view_of(w)->items().node(hItem);
            if (n == nullptr || hItem == TVI_ROOT) {
                return FALSE;
            }
            n->data = static_cast<LPARAM>(dwData);
            return TRUE;
        },
        FALSE);
}

BOOL CTreeCtrl::GetItemImage(HTREEITEM hItem, int& nImage, int& nSelectedImage) const {
    // The pair comes back in an optional so an unknown item returns FALSE and leaves nImage and
    // nSelectedImage untouched.
    const auto images = OnUiThread(
        [hItem](CWnd& w) {
            tree_node* n = tree_view_of(w)->items().node(hItem);
            return n != nullptr && hItem != TVI_ROOT
                       ? std::optional(std::pair{n->image, n->selected_image})
                       : std::optional<std::pair<int, int>>();
        },
        std::optional<std::pair<int, int>>());
    if (!images) {
        return FALSE;
    }
    nImage = images->first;
    nSelectedImage = images->second;
    return TRUE;
}

BOOL CTreeCtrl::SetItemImage(HTREEITEM hItem, int nImage, int nSelectedImage) {
    return OnUiThread(
        [=](CWnd& w) {
            tree_model& m = tree_view_of(w)->items();
            tree_node* n = m.node(hItem);
            if (n == nullptr || hItem == TVI_ROOT) {
                return FALSE;
            }
            n->image = nImage;
            n->selected_image = nSelectedImage;
            // The model is told the node changed so the view repaints it; the image indexes are
            // not checked against the image list.
            m.changed(n);
            return TRUE;
        },
        FALSE);
}

UINT CTreeCtrl::GetItemState(HTREEITEM hItem, UINT nStateMask) const {
    return OnUiThread(
        [=](CWnd& w) {
            tree_view* v = tree_view_of(w);
            tree_node* n = v->items().node(hItem);
            if (n == nullptr || hItem == TVI_ROOT) {
                return 0u;
            }
            const QModelIndex index = v->items().index_of(n);
            UINT state = 0;
            if (v->selectionModel()->isSelected(index))
                state |= TVIS_SELECTED;
            if (v->isExpanded(index))
                state |= TVIS_EXPANDED;
            // Only the selected and expanded bits are produced, then masked: asking with
            // TVIS_EXPANDED about a selected, expanded item gives TVIS_EXPANDED alone.
            return state & nStateMask;
        },
        0u);
}

BOOL CTreeCtrl::ItemHasChildren(HTREEITEM hItem) const {
    return OnUiThread(
        [hItem](CWnd& w) {
            tree_node* n = tree_view_of(w)->items().node(hItem);
            return n != nullptr && !n->children.empty() ? TRUE : FALSE;
        },
        FALSE);
}

// ---- walks ----

HTREEITEM CTreeCtrl::GetNextItem(HTREEITEM hItem, UINT nCode) const {
    return OnUiThread(
        [=](CWnd& w) -> HTREEITEM {
            tree_view* v = tree_view_of(w);
            tree_model& m = v->items();
            if (nCode == TVGN_ROOT) {
                // TVGN_ROOT gives the first top-level item, not the model's root; for this code,
                // TVGN_CARET and TVGN_FIRSTVISIBLE hItem is not used.
                return m.root()->children.empty() ? nullptr : m.root()->children.front()->handle;
            }
            if (nCode == TVGN_CARET) {
                return handle(m.node_at(v->currentIndex()), m);
            }
            if (nCode == TVGN_FIRSTVISIBLE) {
                // The first visible item is the row under viewport point (1,1), just inside the
                // top-left corner; an empty area there gives null.
                return handle(m.node_at(v->indexAt(QPoint(1, 1))), m);
            }
            tree_node* n = m.node(hItem);
            if (n == nullptr) {
                return nullptr;
            }
            switch (nCode) {
                case TVGN_CHILD: return n->children.empty() ? nullptr : n->children.front()->handle;
                case TVGN_PARENT: return handle(n->parent, m);
                case TVGN_NEXT:
                case TVGN_PREVIOUS: {
                    if (n->parent == nullptr) {
                        return nullptr;
                    }
                    // Siblings come from the row in the parent's children, one up or down;
                    // stepping past either end gives null, so a first child has no previous
                    // sibling.
                    const int row = m.row_of(n) + (nCode == TVGN_NEXT ? 1 : -1);
                    const auto& siblings = n->parent->children;
                    return row >= 0 && row < siblings.size() ? siblings[row]->handle : nullptr;
                }
                // Visible order follows Qt's indexAbove and indexBelow, which skip the children of
                // collapsed items.
                case TVGN_NEXTVISIBLE: return handle(m.node_at(v->indexBelow(m.index_of(n))), m);
                case TVGN_PREVIOUSVISIBLE:
                    return handle(m.node_at(v->indexAbove(m.index_of(n))), m);
                default: return nullptr;
            }
        },
        static_cast<HTREEITEM>(nullptr));
}

HTREEITEM CTreeCtrl::GetRootItem() const { return GetNextItem(nullptr, TVGN_ROOT); }
HTREEITEM CTreeCtrl::GetChildItem(HTREEITEM hItem) const { return GetNextItem(hItem, TVGN_CHILD); }
HTREEITEM CTreeCtrl::GetNextSiblingItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_NEXT);
}
HTREEITEM CTreeCtrl::GetPrevSiblingItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_PREVIOUS);
}
HTREEITEM CTreeCtrl::GetParentItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_PARENT);
}
HTREEITEM CTreeCtrl::GetFirstVisibleItem() const { return GetNextItem(nullptr, TVGN_FIRSTVISIBLE); }
HTREEITEM CTreeCtrl::GetNextVisibleItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_NEXTVISIBLE);
}
HTREEITEM CTreeCtrl::GetPrevVisibleItem(HTREEITEM hItem) const {
    return GetNextItem(hItem, TVGN_PREVIOUSVISIBLE);
}
HTREEITEM CTreeCtrl::GetSelectedItem() const { return GetNextItem(nullptr, TVGN_CARET); }

UINT CTreeCtrl::GetVisibleCount() const {
    return OnUiThread(
        [](CWnd& w) {
            tree_view* v = tree_view_of(w);
            const QModelIndex first = v->indexAt(QPoint(1, 1));
            const int row = first.isValid() ? v->visualRect(first).height() : 0;
            // The viewport height divided by the first visible row's height, rounded down: 200
            // pixels with 18-pixel rows gives 11. An empty tree gives 0.
            return row > 0 ? static_cast<UINT>(v->viewport()->height() / row) : 0u;
        },
        0u);
}

BOOL CTreeCtrl::SelectItem(HTREEITEM hItem) {
    return OnUiThread(
        [hItem](CWnd& w) {
            tree_view* v = tree_view_of(w);
            if (hItem == nullptr) {
                // Clearing the current index emits currentChanged, so the parent gets
                // TVN_SELCHANGED with a null new item.
                v->selectionModel()->clearCurrentIndex();
                v->clearSelection();
                return TRUE;
            }
            tree_node* n = v->items().node(hItem);
            if (n == nullptr || hItem == TVI_ROOT) {
                return FALSE;
            }
            // Making the item current selects it in single selection mode and sends TVN_SELCHANGED
            // through the currentChanged connection.
            v->setCurrentIndex(v->items().index_of(n));
            return TRUE;
        },
        FALSE);
}

BOOL CTreeCtrl::Expand(HTREEITEM hItem, UINT nCode) {
    return OnUiThread(
        [=](CWnd& w) {
            auto& self = static_cast<CTreeCtrl&>(w);
            tree_view* v = tree_view_of(w);
            tree_node* n = v->items().node(hItem);
            if (n == nullptr || hItem == TVI_ROOT) {
                return FALSE;
            }
            const QModelIndex index = v->items().index_of(n);
            // TVE_TOGGLE flips the state and any code other than TVE_EXPAND collapses; m_quiet is
            // raised around the change, so Expand sends neither TVN_ITEMEXPANDING nor
            // TVN_ITEMEXPANDED.
            const bool open = nCode == TVE_TOGGLE ? !v->isExpanded(index) : nCode == TVE_EXPAND;
            ++self.m_quiet;
            v->setExpanded(index, open);
            --self.m_quiet;
            return TRUE;
        },
        FALSE);
}

BOOL CTreeCtrl::EnsureVisible(HTREEITEM hItem) {
    return OnUiThread(
        [hItem](CWnd& w) {
            tree_view* v = tree_view_of(w);
            tree_node* n = v->items().node(hItem);
            if (n == nullptr || hItem == TVI_ROOT) {
                return FALSE;
            }
            v->scrollTo(v->items().index_of(n));
            return TRUE;
        },
        FALSE);
}

// ---- geometry ----

BOOL CTreeCtrl::GetItemRect(HTREEITEM hItem, RECT* lpRect, BOOL bTextOnly) const {
    if (lpRect == nullptr) {
        return FALSE;
    }
    return OnUiThread(
        [=](CWnd& w) {
            tree_view* v = tree_view_of(w);
            tree_node* n = v->items().node(hItem);
            if (n == nullptr || hItem == TVI_ROOT) {
                return FALSE;
            }
            const QModelIndex index = v->items().index_of(n);
            const QRect row = v->visualRect(index);
            // An item under a collapsed ancestor has no rectangle on screen, so Qt gives an
            // invalid one.
            if (!row.isValid()) {
                return FALSE;  // inside a collapsed item
            }
            // The full rectangle spans the viewport from its left edge, the text rectangle is
            // label_rect; both are turned into client coordinates by subtracting the client
            // offset.
            const QRect r = bTextOnly ? v->label_rect(index)
                                      : QRect(0, row.top(), v->viewport()->width(), row.height());
            *lpRect = tree_rect_of(r.translated(-v->client_offset()));
            return TRUE;
        },
        FALSE);
}

HTREEITEM CTreeCtrl::HitTest(TVHITTESTINFO* pHitTestInfo) const {
    if (pHitTestInfo == nullptr) {
        return nullptr;
    }
    return OnUiThread(
        [pHitTestInfo](CWnd& w) -> HTREEITEM {
            tree_view* v = tree_view_of(w);
            // The point arrives in client coordinates and is moved into viewport coordinates. x is
            // clamped to 0 for the lookup only, so a point left of the viewport still finds its
            // row but is reported as TVHT_NOWHERE.
            const QPoint at = QPoint(pHitTestInfo->pt.x, pHitTestInfo->pt.y) + v->client_offset();
            const QModelIndex index = v->indexAt(QPoint(std::max(at.x(), 0), at.y()));
            tree_node* n = v->items().node_at(index);
            pHitTestInfo->hItem = handle(n, v->items());
            if (n == nullptr || at.x() < 0) {
                pHitTestInfo->flags = TVHT_NOWHERE;
                pHitTestInfo->hItem = nullptr;
                return nullptr;
            }
            const QRect row = v->visualRect(index);
            const QRect label = v->label_rect(index);
            // The x position picks the part: left of the row is indent or button, then the image
            // square, then the label, then the space right of it. Example: row left 40,
            // indentation 20, image 16, label 56 to 100: x 25 on an item with children and
            // TVS_HASBUTTONS is the button, x 10 the indent, x 50 the icon, x 70 the label, x 120
            // the right side.
            if (at.x() < row.left()) {
                const bool button = (w.GetStyle() & TVS_HASBUTTONS) && !n->children.empty() &&
                                    at.x() >= row.left() - v->indentation();
                pHitTestInfo->flags = button ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
            } else if (at.x() < label.left()) {
                pHitTestInfo->flags = TVHT_ONITEMICON;
            } else if (at.x() <= label.right()) {
                pHitTestInfo->flags = TVHT_ONITEMLABEL;
            } else {
                pHitTestInfo->flags = TVHT_ONITEMRIGHT;
            }
            return pHitTestInfo->hItem;
        },
        static_cast<HTREEITEM>(nullptr));
}

HTREEITEM CTreeCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    TVHITTESTINFO info;
    info.pt = pt;
    HTREEITEM item = HitTest(&info);
    // The flags are copied whether or not an item was hit, so a miss reports TVHT_NOWHERE.
    if (pFlags != nullptr) {
        *pFlags = info.flags;
    }
    return item;
}

int CTreeCtrl::SetItemHeight(int cyHeight) {
    return OnUiThread(
        [cyHeight](CWnd& w) {
            auto& self = static_cast<CTreeCtrl&>(w);
            const int before = self.GetItemHeight();
            // A negative height goes back to the font-based default and any other value is at
            // least 1; relaying out makes the delegate's sizeHint measure rows again.
            self.m_item_height = cyHeight < 0 ? -1 : std::max(1, cyHeight);
            tree_view_of(w)->doItemsLayout();
            return before;
        },
        -1);
}

int CTreeCtrl::GetItemHeight() const {
    return OnUiThread(
        [](CWnd& w) {
            const int h = static_cast<CTreeCtrl&>(w).m_item_height;
            // Without a set height rows are the font height plus 2, so a 16-pixel font gives 18.
            return h > 0 ? h : tree_view_of(w)->fontMetrics().height() + 2;
        },
        -1);
}

UINT CTreeCtrl::GetIndent() const {
    return OnUiThread([](CWnd& w) { return static_cast<UINT>(tree_view_of(w)->indentation()); },
                      0u);
}

BOOL CTreeCtrl::SetIndent(UINT nIndent) {
    return OnUiThread(
        [nIndent](CWnd& w) {
            tree_view_of(w)->setIndentation(static_cast<int>(nIndent));
            return TRUE;
        },
        FALSE);
}

CImageList* CTreeCtrl::SetImageList(CImageList* pImageList, int nImageListType) {
    // Only the normal image list is kept; a request for any other type gets null and changes
    // nothing.
    if (nImageListType != TVSIL_NORMAL) {
        return nullptr;
    }
    return OnUiThread(
        [pImageList](CWnd& w) {
            auto& self = static_cast<CTreeCtrl&>(w);
            // The tree keeps only the pointer and hands back the previous one; relaying out
            // matters because the image square moves the text and changes row widths.
            CImageList* before = std::exchange(self.m_images, pImageList);
            tree_view_of(w)->doItemsLayout();
            return before;
        },
        static_cast<CImageList*>(nullptr));
}

CImageList* CTreeCtrl::GetImageList(int nImageListType) const {
    if (nImageListType != TVSIL_NORMAL) {
        return nullptr;
    }
    return OnUiThread([](CWnd& w) { return static_cast<CTreeCtrl&>(w).m_images; },
                      static_cast<CImageList*>(nullptr));
}

// ---- input ----

void CTreeCtrl::notify_click(UINT code) {
    NMHDR header;
    notify_parent(*this, header, code);
}

LRESULT CTreeCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        // NM_CLICK goes out on release only after a press armed it. A double click sends NM_DBLCLK
        // without arming, so the release that follows it sends no NM_CLICK.
        case WM_LBUTTONDOWN: m_click_armed = true; break;
        case WM_LBUTTONUP:
            if (std::exchange(m_click_armed, false)) {
                notify_click(NM_CLICK);
            }
            break;
        case WM_LBUTTONDBLCLK: notify_click(NM_DBLCLK); break;
        case WM_STYLECHANGED: apply_tree_style(tree_view_of(*this), GetStyle()); break;
        default: break;
    }
    // Every message still goes on to CWnd::DefWindowProc after the notifications.
    return CWnd::DefWindowProc(message, wParam, lParam);
}

}  // namespace ui
