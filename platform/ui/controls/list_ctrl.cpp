/*
 * Runs a list of rows and columns as a QTreeView (list_view) over a list_model whose rows carry
 * cell texts, data and state. Columns live in a CHeaderCtrl that ensure_header creates on first
 * need and installs as the view's header, with the list's model in place of its own, so width
 * changes pass through its notifications. Selection lives in the view's selection model; its
 * signal pushes LVIS_SELECTED into the model, whose on_state callback raises LVN_ITEMCHANGED
 * through state_changed. Each paint builds a paint_pass that drawRow and list_delegate consult for
 * NM_CUSTOMDRAW answers, or hands rows to DrawItem under LVS_OWNERDRAWFIXED.
 */
#include "platform/ui/controls/list_ctrl.h"

#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QTreeView>
#include <algorithm>

#include "platform/gdi/dc.h"
#include "platform/gdi/dc_device.h"
#include "platform/gdi/sys_colors.h"
#include "platform/ui/controls/control_notify.h"
#include "platform/ui/controls/list_model.h"
#include "platform/ui/controls/owner_draw.h"
#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/view_widget.h"

namespace ui {

// Gives the view and the delegate in the anonymous namespace the private members they read.
class list_access {
public:
    static list_model& model(const CListCtrl& l) { return l.model(); }
    static DWORD ex_style(const CListCtrl& l) { return l.m_ex_style; }
    static int hot_row(const CListCtrl& l) { return l.m_hot_row; }
    static int row_height(CListCtrl& l) { return l.row_height(); }
    static void state_changed(CListCtrl& l, int row, UINT old_state, UINT new_state) {
        l.state_changed(row, old_state, new_state);
    }
};

namespace {

RECT list_rect_of(const QRect& r) {
    // A QRect's right() is its last pixel, while a RECT's right is one past it: QRect(10, 5, 20,
    // 8) gives {10, 5, 30, 13}.
    return RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

bool list_owner_drawn(const CWnd& w) { return (w.GetStyle() & LVS_OWNERDRAWFIXED) != 0; }

// The header item fields that a column's LVCF_ fields stand for.
UINT header_mask(UINT column_mask) {
    // Other LVCF_ bits have no header field here and are dropped.
    return ((column_mask & LVCF_TEXT) ? HDI_TEXT : 0u) |
           ((column_mask & LVCF_WIDTH) ? HDI_WIDTH : 0u) |
           ((column_mask & LVCF_FMT) ? HDI_FORMAT : 0u);
}

// What one paint of the list asked its owner: the answers of the custom-draw stages.
struct paint_pass {
    // A memory device context made for this paint; custom-draw records hand it to the parent as
    // hdc.
    std::unique_ptr<CDC> dc;
    // The CDDS_PREPAINT answer, which decides whether rows are asked about at all.
    LRESULT prepaint = CDRF_DODEFAULT;
    // The row drawRow is drawing, so the delegate knows which row's answer `item` holds.
    int row = -1;
    // That row's CDDS_ITEMPREPAINT answer, which decides whether its cells are asked about.
    LRESULT item = CDRF_DODEFAULT;
};

class list_view;

// Reaches the list through its view's window object, which the window's end takes away: the
// view may paint and lay out after the list object has gone, and then draws as a plain view.
class list_delegate final : public QStyledItemDelegate {
public:
    // The view also becomes the delegate's QObject parent.
    explicit list_delegate(list_view* view);
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    // Null once the view's window object no longer has an owner.
    CListCtrl* list() const;

    list_view* view_;
};

class list_view final : public wnd_item_view<QTreeView> {
public:
    list_view(CListCtrl* owner, QWidget* parent) : wnd_item_view<QTreeView>(owner, parent) {
        // Single-shot: each start waits one hover time and fires once.
        hover_.setSingleShot(true);
    }

    paint_pass* pass() { return pass_.get(); }
    QTimer& hover_timer() { return hover_; }

    // Client rectangle of a row or a cell.
    QRect client_rect(const QRect& viewport_rect) const {
        // Shifts from viewport coordinates by client_offset into the list's client coordinates,
        // the ones that notifications and DrawItem use.
        return viewport_rect.translated(-client_offset());
    }
    // The union of the row's cells across every column; an empty rectangle when there are no
    // columns.
    QRect row_rect(int row) const {
        const QAbstractItemModel* m = model();
        if (m->columnCount() == 0) {
            return {};
        }
        QRect r = visualRect(m->index(row, 0));
        for (int c = 1; c < m->columnCount(); ++c) {
            r = r.united(visualRect(m->index(row, c)));
        }
        return r;
    }

    // The custom-draw record for a stage, the device context set to the list's font.
    LRESULT custom_draw(DWORD stage, int row, int column, const QRect& rect, UINT item_state,
                        COLORREF* text, COLORREF* back) {
        // Outside a paint pass, or with no owner, nothing is sent and the answer is
        // CDRF_DODEFAULT.
        auto* self = static_cast<CListCtrl*>(owner());
        if (self == nullptr || !pass_) {
            return CDRF_DODEFAULT;
        }
        dc_device* hdc = pass_->dc->GetSafeHdc();
        // Reset before every stage, so a font one cell's handler chose does not carry into the
        // next.
        hdc->font = font();
        NMLVCUSTOMDRAW nm;
        nm.nmcd.dwDrawStage = stage;
        nm.nmcd.hdc = hdc;
        nm.nmcd.rc = list_rect_of(client_rect(rect));
        // The prepaint stage uses row -1, which goes out as item 0 with lItemlParam 0.
        nm.nmcd.dwItemSpec = static_cast<UINT_PTR>(row < 0 ? 0 : row);
        nm.nmcd.uItemState = item_state;
        nm.nmcd.lItemlParam = row >= 0 ? list_access::model(*self).row(row).data : 0;
        nm.iSubItem = column;
        // The text colour goes in as given, or else the window text colour; the background goes in
        // as CLR_DEFAULT, meaning no fill unless the parent sets one.
        nm.clrText = text != nullptr ? *text : GetSysColor(COLOR_WINDOWTEXT);
        nm.clrTextBk = CLR_DEFAULT;
        const LRESULT answer = notify_parent(*self, nm.nmcd.hdr, NM_CUSTOMDRAW);
        // The parent's colours are copied back for the delegate to paint with.
        if (text != nullptr) {
            *text = nm.clrText;
        }
        if (back != nullptr) {
            *back = nm.clrTextBk;
        }
        return answer;
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        // Made before the base paint so that drawRow and the delegate find the pass while it
        // draws, and dropped after it so that custom_draw outside a paint returns the default.
        pass_ = std::make_unique<paint_pass>();
        pass_->dc = std::make_unique<CDC>();
        pass_->dc->CreateCompatibleDC(nullptr);
        pass_->prepaint =
            custom_draw(CDDS_PREPAINT, -1, 0, viewport()->rect(), 0, nullptr, nullptr);
        QTreeView::paintEvent(e);
        auto* self = static_cast<CListCtrl*>(owner());
        // Owner-drawn rows are painted after the base paint, over the background it left, since
        // drawRow drew nothing for them.
        if (self != nullptr && list_owner_drawn(*self)) {
            paint_owner_rows(*self);
        }
        pass_.reset();
    }

    void drawRow(QPainter* painter, const QStyleOptionViewItem& option,
                 const QModelIndex& index) const override {
        auto* self = static_cast<CListCtrl*>(owner());
        if (self == nullptr || list_owner_drawn(*self)) {
            return;  // the owner draws the rows over the background
        }
        // `index` refers into the view's own list of items, which a layout may rebuild while
        // the row is drawn: the row number is taken first, and the grid lines are placed from
        // the columns' positions, which lay nothing out.
        const int row = index.row();
        auto* me = const_cast<list_view*>(this);
        if (me->pass_) {
            me->pass_->row = row;
            // Reset for every row, so an earlier row's answer does not ask for this row's cells.
            me->pass_->item = CDRF_DODEFAULT;
            // Rows are asked about only when the prepaint answer had CDRF_NOTIFYITEMDRAW.
            if (me->pass_->prepaint & CDRF_NOTIFYITEMDRAW) {
                me->pass_->item = me->custom_draw(CDDS_ITEMPREPAINT, row, 0, row_rect(row),
                                                  item_state(row), nullptr, nullptr);
            }
        }
        QTreeView::drawRow(painter, option, index);
        // Grid lines use COLOR_BTNFACE: one along the row's bottom and one at each column's right
        // edge, position + width - 1, e.g. 0 + 100 - 1 = 99 for a first column 100 wide.
        if (list_access::ex_style(*self) & LVS_EX_GRIDLINES) {
            const QRect r = row_rect(row);
            painter->save();
            painter->setPen(qcolor(GetSysColor(COLOR_BTNFACE)));
            painter->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
            for (int c = 0; c < model()->columnCount(); ++c) {
                const int right = columnViewportPosition(c) + columnWidth(c) - 1;
                painter->drawLine(right, r.top(), right, r.bottom());
            }
            painter->restore();
        }
    }

public:
    UINT item_state(int row) const {
        UINT state = 0;
        // Reads the view's selection, not the model's state.
        if (selectionModel() != nullptr && selectionModel()->isRowSelected(row, QModelIndex())) {
            state |= CDIS_SELECTED;
        }
        // Focus shows only while the view itself has keyboard focus.
        if (currentIndex().row() == row && hasFocus()) {
            state |= CDIS_FOCUS;
        }
        return state;
    }

private:
    void paint_owner_rows(CListCtrl& self) {
        QWidget* port = viewport();
        QPainter painter(port);
        paint_with_dc(port, painter, client_offset(), [&](dc_device* dc) {
            // Rows start from the one under viewport point (1, 1), the first visible; an empty
            // view draws nothing.
            const int first = indexAt(QPoint(1, 1)).row();
            if (first < 0) {
                return;
            }
            for (int row = first; row < model()->rowCount(); ++row) {
                const QRect r = row_rect(row);
                // Stops at the first row whose top lies below the viewport.
                if (r.top() > port->height()) {
                    break;
                }
                DRAWITEMSTRUCT dis;
                dis.CtlType = ODT_LISTVIEW;
                dis.CtlID = static_cast<UINT>(self.GetDlgCtrlID());
                dis.itemID = static_cast<UINT>(row);
                // item_state's custom-draw bits become ODS_ bits.
                dis.itemState = ((item_state(row) & CDIS_SELECTED) ? ODS_SELECTED : 0u) |
                                ((item_state(row) & CDIS_FOCUS) ? ODS_FOCUS : 0u);
                dis.hwndItem = self.GetSafeHwnd();
                dis.hDC = dc;
                // The rectangle spans at least the viewport's width even when the columns are
                // narrower, and is given in client coordinates.
                dis.rcItem = list_rect_of(client_rect(
                    QRect(0, r.top(), std::max(r.right() + 1, port->width()), r.height())));
                dis.itemData = static_cast<UINT_PTR>(list_access::model(self).row(row).data);
                self.DrawItem(&dis);
                // DrawItem may destroy the list; the saved handle is checked so that no later row
                // touches it.
                if (!IsWindow(dis.hwndItem)) {
                    return;
                }
            }
        });
    }

    // Alive only inside paintEvent.
    std::unique_ptr<paint_pass> pass_;
    // Fires after the mouse rests on a row under LVS_EX_TRACKSELECT.
    QTimer hover_;
};

list_delegate::list_delegate(list_view* view) : QStyledItemDelegate(view), view_(view) {}

CListCtrl* list_delegate::list() const { return static_cast<CListCtrl*>(view_->owner()); }

void list_delegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
    CListCtrl* list = this->list();
    if (list == nullptr) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    QStyleOptionViewItem opt(option);
    const DWORD ex = list_access::ex_style(*list);
    // Without LVS_EX_FULLROWSELECT, only the first column shows as selected.
    if (!(ex & LVS_EX_FULLROWSELECT) && index.column() > 0) {
        opt.state &= ~QStyle::State_Selected;
    }
    // The hot row is the row last under the mouse, as DefWindowProc keeps it.
    if ((ex & LVS_EX_UNDERLINEHOT) && index.row() == list_access::hot_row(*list)) {
        opt.font.setUnderline(true);
    }
    paint_pass* pass = view_->pass();
    // Cells are asked about only for the row in the pass, and only when its item answer had
    // CDRF_NOTIFYSUBITEMDRAW.
    if (pass != nullptr && pass->row == index.row() && (pass->item & CDRF_NOTIFYSUBITEMDRAW)) {
        COLORREF text = GetSysColor(COLOR_WINDOWTEXT);
        COLORREF back = CLR_DEFAULT;
        const LRESULT answer =
            view_->custom_draw(CDDS_ITEMPREPAINT | CDDS_SUBITEM, index.row(), index.column(),
                               option.rect, view_->item_state(index.row()), &text, &back);
        // CDRF_SKIPDEFAULT means the parent drew the cell itself; nothing more is painted.
        if (answer & CDRF_SKIPDEFAULT) {
            return;
        }
        if (answer & CDRF_NEWFONT) {
            // The font the parent put into the device context.
            opt.font = pass->dc->GetSafeHdc()->font;
        }
        // A background the parent set fills the cell before the text is drawn.
        if (back != CLR_DEFAULT) {
            painter->fillRect(option.rect, qcolor(back));
        }
        opt.palette.setColor(QPalette::Text, qcolor(text));
    }
    QStyledItemDelegate::paint(painter, opt, index);
}

QSize list_delegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    CListCtrl* list = this->list();
    // Owner-drawn rows all get the height MeasureItem gave; other rows keep Qt's measure.
    if (list != nullptr && list_owner_drawn(*list)) {
        size.setHeight(list_access::row_height(*list));
    }
    return size;
}

// Valid only for CListCtrl windows, whose widget is a list_view.
list_view* list_view_of(const CWnd& w) { return static_cast<list_view*>(w.GetQWidget()); }

}  // namespace

CListCtrl::CListCtrl() = default;
// The window ends while the whole list is here: its view asks the list for row heights while
// it is torn down, and the header member goes only after the view that shows it.
CListCtrl::~CListCtrl() { DestroyInDestructor(); }

QWidget* CListCtrl::CreateWidget(QWidget* parent) {
    auto* v = new list_view(this, parent);
    auto* m = new list_model(v);
    // The model reports row state changes; the owner is looked up each time, and a change is
    // dropped when the view has none.
    m->on_state = [v](int row, UINT old_state, UINT new_state) {
        if (auto* self = static_cast<CListCtrl*>(detail::owner_of(v))) {
            list_access::state_changed(*self, row, old_state, new_state);
        }
    };
    v->setModel(m);
    v->setRootIsDecorated(false);
    v->setItemsExpandable(false);
    // All rows share one height, which suits the fixed owner-drawn height and spares Qt measuring
    // every row.
    v->setUniformRowHeights(true);
    v->setAllColumnsShowFocus(true);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    // LVS_SINGLESEL allows one row; otherwise shift and control extend the selection.
    v->setSelectionMode((GetStyle() & LVS_SINGLESEL) ? QAbstractItemView::SingleSelection
                                                     : QAbstractItemView::ExtendedSelection);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setItemDelegate(new list_delegate(v));
    // Tracking sends mouse moves without a button held, which the hot-row code in DefWindowProc
    // needs.
    v->viewport()->setMouseTracking(true);
    v->header()->setStretchLastSection(false);
    QObject::connect(v->selectionModel(), &QItemSelectionModel::selectionChanged, v,
                     [m](const QItemSelection& selected, const QItemSelection& deselected) {
                         // With whole-row selection each row comes once per column, so only column
                         // 0 changes state; deselections are applied before selections.
                         for (const QModelIndex& i : deselected.indexes()) {
                             if (i.column() == 0) {
                                 m->set_state(i.row(), 0, LVIS_SELECTED);
                             }
                         }
                         for (const QModelIndex& i : selected.indexes()) {
                             if (i.column() == 0) {
                                 m->set_state(i.row(), LVIS_SELECTED, LVIS_SELECTED);
                             }
                         }
                     });
    // When the hover time passes, the hot row becomes the current row.
    QObject::connect(&v->hover_timer(), &QTimer::timeout, v, [v] {
        auto* self = static_cast<CListCtrl*>(detail::owner_of(v));
        if (self != nullptr && list_access::hot_row(*self) >= 0) {
            v->setCurrentIndex(v->model()->index(list_access::hot_row(*self), 0));
        }
    });
    return v;
}

list_model& CListCtrl::model() const {
    // Holds only for the list_model set in CreateWidget; the header shares this same model.
    return *static_cast<list_model*>(list_view_of(*this)->model());
}

void CListCtrl::ensure_header() {
    // Nothing to do while the header exists with a live window; a header whose window has gone is
    // replaced.
    if (m_header && m_header->GetSafeHwnd() != 0) {
        return;
    }
    // The list's own header: a window of its own, child of the list, id 0, showing the
    // list's columns.
    m_header = std::make_unique<CHeaderCtrl>();
    // LVS_NOSORTHEADER makes the titles plain, without clicks.
    const DWORD buttons = (GetStyle() & LVS_NOSORTHEADER) ? 0 : HDS_BUTTONS;
    if (!m_header->CreateEx(0, std::string(), WS_CHILD | WS_VISIBLE | HDS_FULLDRAG | buttons,
                            RECT{0, 0, 0, 0}, this, 0)) {
        // On failure m_header stays set but without a window, and the next call tries again.
        return;
    }
    auto* h = static_cast<QHeaderView*>(m_header->GetQWidget());
    list_view* v = list_view_of(*this);
    QAbstractItemModel* standalone = h->model();
    // The view now shows this header; its standalone model is deleted only after the header has
    // the list's model, so the header is never left without one.
    v->setHeader(h);
    // The header shows the list's columns, not a model of its own.
    h->setModel(v->model());
    delete standalone;
    h->setSectionsClickable(buttons != 0);
    h->setStretchLastSection(false);
    h->setSectionsMovable((m_ex_style & LVS_EX_HEADERDRAGDROP) != 0);
    // Column clicks reach the list's parent as LVN_COLUMNCLICK, with iItem -1 and the column in
    // iSubItem.
    QObject::connect(h, &QHeaderView::sectionClicked, v, [v](int logical) {
        if (CWnd* self = detail::owner_of(v)) {
            NMLISTVIEW nm;
            nm.iItem = -1;
            nm.iSubItem = logical;
            notify_parent(*self, nm.hdr, LVN_COLUMNCLICK);
        }
    });
}

CHeaderCtrl* CListCtrl::GetHeaderCtrl() {
    return OnUiThread(
        [](CWnd& w) {
            auto& self = static_cast<CListCtrl&>(w);
            self.ensure_header();
            // The list keeps ownership; the pointer holds while the list lives, until
            // ensure_header replaces the header.
            return self.m_header.get();
        },
        static_cast<CHeaderCtrl*>(nullptr));
}

void CListCtrl::state_changed(int row, UINT old_state, UINT new_state) {
    NMLISTVIEW nm;
    nm.iItem = row;
    nm.iSubItem = 0;
    nm.uOldState = old_state;
    nm.uNewState = new_state;
    nm.uChanged = LVIF_STATE;
    // lParam carries the row's data.
    nm.lParam = model().row(row).data;
    notify_parent(*this, nm.hdr, LVN_ITEMCHANGED);
}

int CListCtrl::row_height() {
    // 0 means not yet measured: the first owner-draw size hint measures, and WM_WINDOWPOSCHANGED
    // sets it back to 0.
    if (m_row_height == 0) {
        MEASUREITEMSTRUCT mis;
        mis.CtlType = ODT_LISTVIEW;
        mis.CtlID = static_cast<UINT>(GetDlgCtrlID());
        // The starting height is the font height + 2, e.g. 15 for a 13-pixel font; MeasureItem may
        // change it.
        mis.itemHeight = static_cast<UINT>(QFontMetrics(GetQWidget()->font()).height() + 2);
        MeasureItem(&mis);
        // A 0 answer still gives rows 1 pixel.
        m_row_height = static_cast<int>(std::max(1u, mis.itemHeight));
    }
    return m_row_height;
}

// Defaults that draw nothing and keep the measured height; an owner-drawn list overrides them.
void CListCtrl::DrawItem(LPDRAWITEMSTRUCT) {}
void CListCtrl::MeasureItem(LPMEASUREITEMSTRUCT) {}

// ---- columns ----

int CListCtrl::InsertColumn(int nCol, const std::string& heading, int nFormat, int nWidth, int) {
    // The last argument is not used.
    return OnUiThread(
        [&](CWnd& w) {
            auto& self = static_cast<CListCtrl&>(w);
            self.ensure_header();
            // Copied because pszText is not const.
            std::string text = heading;
            HDITEM item;
            // A negative width leaves HDI_WIDTH out, so the column gets the header's default
            // width.
            item.mask = HDI_TEXT | HDI_FORMAT | (nWidth >= 0 ? HDI_WIDTH : 0u);
            item.pszText = text.data();
            // Only the justify bits carry over.
            item.fmt = nFormat & LVCFMT_JUSTIFYMASK;
            item.cxy = nWidth;
            // Goes through the header's InsertItem, so adding a column sends no width
            // notifications.
            return self.m_header ? self.m_header->InsertItem(nCol, &item) : -1;
        },
        -1);
}

BOOL CListCtrl::DeleteColumn(int nCol) {
    return OnUiThread(
        [nCol](CWnd& w) {
            auto& self = static_cast<CListCtrl&>(w);
            self.ensure_header();
            return self.m_header ? self.m_header->DeleteItem(nCol) : FALSE;
        },
        FALSE);
}

int CListCtrl::GetColumnWidth(int nCol) const {
    return OnUiThread(
        [nCol](CWnd& w) {
            // Reads the view's header directly and creates none; 0 for a bad column.
            QHeaderView* h = list_view_of(w)->header();
            return nCol >= 0 && nCol < h->count() ? h->sectionSize(nCol) : 0;
        },
        0);
}

BOOL CListCtrl::SetColumnWidth(int nCol, int cx) {
    return OnUiThread(
        [nCol, cx](CWnd& w) {
            auto& self = static_cast<CListCtrl&>(w);
            self.ensure_header();
            HDITEM item;
            item.mask = HDI_WIDTH;
            item.cxy = cx;
            // Goes through SetItem, so the width is offered with HDN_ITEMCHANGING, and FALSE comes
            // back when the resulting width differs from cx.
            return self.m_header ? self.m_header->SetItem(nCol, &item) : FALSE;
        },
        FALSE);
}

BOOL CListCtrl::GetColumn(int nCol, LVCOLUMN* pColumn) const {
    if (pColumn == nullptr) {
        return FALSE;
    }
    return OnUiThread(
        [nCol, pColumn](CWnd& w) {
            auto& self = static_cast<CListCtrl&>(w);
            self.ensure_header();
            HDITEM item;
            // Only the text, width and format fields are asked of the header.
            item.mask = header_mask(pColumn->mask);
            item.pszText = pColumn->pszText;
            item.cchTextMax = pColumn->cchTextMax;
            if (!self.m_header || !self.m_header->GetItem(nCol, &item)) {
                return FALSE;
            }
            // cx and fmt are copied from the header record once GetItem succeeds.
            pColumn->cx = item.cxy;
            pColumn->fmt = item.fmt;
            return TRUE;
        },
        FALSE);
}

BOOL CListCtrl::SetColumn(int nCol, const LVCOLUMN* pColumn) {
    if (pColumn == nullptr) {
        return FALSE;
    }
    return OnUiThread(
        [nCol, pColumn](CWnd& w) {
            auto& self = static_cast<CListCtrl&>(w);
            self.ensure_header();
            HDITEM item;
            item.mask = header_mask(pColumn->mask);
            item.pszText = pColumn->pszText;
            item.cxy = pColumn->cx;
            item.fmt = pColumn->fmt & LVCFMT_JUSTIFYMASK;
            return self.m_header ? self.m_header->SetItem(nCol, &item) : FALSE;
        },
        FALSE);
}

// ---- rows ----

int CListCtrl::InsertItem(int nItem, const std::string& text) {
    return OnUiThread(
        [&](CWnd& w) {
            list_model& m = static_cast<CListCtrl&>(w).model();
            // A row needs at least one column; nItem goes to insert_row, whose result is returned.
            if (nItem < 0 || m.columnCount() == 0) {
                return -1;
            }
            return m.insert_row(nItem, gbk_to_qstring(text));
        },
        -1);
}

BOOL CListCtrl::DeleteItem(int nItem) {
    return OnUiThread(
        [nItem](CWnd& w) {
            list_model& m = static_cast<CListCtrl&>(w).model();
            if (nItem < 0 || nItem >= m.rows()) {
                return FALSE;
            }
            m.remove_row(nItem);
            return TRUE;
        },
        FALSE);
}

BOOL CListCtrl::DeleteAllItems() {
    return OnUiThread(
        [](CWnd& w) {
            static_cast<CListCtrl&>(w).model().clear();
            return TRUE;
        },
        FALSE);
}

int CListCtrl::GetItemCount() const {
    return OnUiThread([](CWnd& w) { return static_cast<CListCtrl&>(w).model().rows(); }, 0);
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, const std::string& text) {
    return OnUiThread(
        [&](CWnd& w) {
            list_model& m = static_cast<CListCtrl&>(w).model();
            if (nItem < 0 || nItem >= m.rows() || nSubItem < 0 || nSubItem >= m.columnCount()) {
                return FALSE;
            }
            m.set_cell(nItem, nSubItem, gbk_to_qstring(text));
            return TRUE;
        },
        FALSE);
}

std::string CListCtrl::GetItemText(int nItem, int nSubItem) const {
    return OnUiThread(
        [=](CWnd& w) {
            const list_model& m = static_cast<CListCtrl&>(w).model();
            if (nItem < 0 || nItem >= m.rows() || nSubItem < 0 || nSubItem >= m.columnCount()) {
                return std::string();
            }
            // One cell per column, indexed by the subitem.
            return qstring_to_gbk(m.row(nItem).cells[static_cast<size_t>(nSubItem)]);
        },
        std::string());
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData) {
    return OnUiThread(
        [=](CWnd& w) {
            list_model& m = static_cast<CListCtrl&>(w).model();
            if (nItem < 0 || nItem >= m.rows()) {
                return FALSE;
            }
            m.set_data(nItem, static_cast<LPARAM>(dwData));
            return TRUE;
        },
        FALSE);
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const {
    return OnUiThread(
        [nItem](CWnd& w) {
            const list_model& m = static_cast<CListCtrl&>(w).model();
            return nItem >= 0 && nItem < m.rows() ? static_cast<DWORD_PTR>(m.row(nItem).data)
                                                  : DWORD_PTR{0};
        },
        DWORD_PTR{0});
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask) {
    return OnUiThread(
        [=](CWnd& w) {
            auto& self = static_cast<CListCtrl&>(w);
            list_model& m = self.model();
            list_view* v = list_view_of(w);
            // Only too-large indexes are refused; any negative one means every row.
            if (nItem >= m.rows()) {
                return FALSE;
            }
            // Example: with 5 rows, -1 covers rows 0 to 4, while 2 covers row 2 only.
            const int first = nItem < 0 ? 0 : nItem;
            const int last = nItem < 0 ? m.rows() - 1 : nItem;
            for (int r = first; r <= last; ++r) {
                if (nMask & LVIS_STATEIMAGEMASK) {
                    // State image bits go into the model directly.
                    m.set_state(r, nState, LVIS_STATEIMAGEMASK);
                }
                // Selection and focus live in the view; its signals bring them to the rows.
                const QModelIndex index = m.index(r, 0);
                if (nMask & LVIS_SELECTED) {
                    // The selectionChanged handler from CreateWidget then sets LVIS_SELECTED in
                    // the model, and LVN_ITEMCHANGED follows.
                    v->selectionModel()->select(
                        index, ((nState & LVIS_SELECTED) ? QItemSelectionModel::Select
                                                         : QItemSelectionModel::Deselect) |
                                   QItemSelectionModel::Rows);
                }
                // Only a set LVIS_FOCUSED acts: it makes the row current without touching the
                // selection.
                if ((nMask & LVIS_FOCUSED) && (nState & LVIS_FOCUSED)) {
                    v->selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
                }
            }
            return TRUE;
        },
        FALSE);
}

UINT CListCtrl::GetItemState(int nItem, UINT nMask) const {
    return OnUiThread(
        [=](CWnd& w) {
            const list_model& m = static_cast<CListCtrl&>(w).model();
            if (nItem < 0 || nItem >= m.rows()) {
                return 0u;
            }
            UINT state = m.row(nItem).state;
            // LVIS_FOCUSED is not stored; it comes from the view's current row.
            if (list_view_of(w)->currentIndex().row() == nItem) {
                state |= LVIS_FOCUSED;
            }
            return state & nMask;
        },
        0u);
}

BOOL CListCtrl::SetCheck(int nItem, BOOL fCheck) {
    // State image 2 is checked and 1 unchecked, kept in the LVIS_STATEIMAGEMASK bits.
    return SetItemState(nItem, INDEXTOSTATEIMAGEMASK(fCheck ? 2u : 1u), LVIS_STATEIMAGEMASK);
}

BOOL CListCtrl::GetCheck(int nItem) const {
    // Shifting by 12 gives the state image index, and subtracting 1 gives 1 only for image 2.
    // Unchecked image 1 gives 0, and a row with no image gives 0 - 1 in unsigned arithmetic, not
    // 1, so both are FALSE.
    return ((GetItemState(nItem, LVIS_STATEIMAGEMASK) >> 12) - 1) == 1 ? TRUE : FALSE;
}

int CListCtrl::GetNextItem(int nItem, int nFlags) const {
    return OnUiThread(
        [=](CWnd& w) {
            const list_model& m = static_cast<CListCtrl&>(w).model();
            // Only the current row can be focused, and it counts only after nItem: with nItem -1
            // and row 3 current, the answer is 3.
            if (nFlags & LVNI_FOCUSED) {
                const int current = list_view_of(w)->currentIndex().row();
                return current > nItem ? current : -1;
            }
            // Starts after nItem, so -1 searches from row 0; without LVNI_SELECTED the next row is
            // returned.
            for (int r = nItem + 1; r < m.rows(); ++r) {
                if (!(nFlags & LVNI_SELECTED) || (m.row(r).state & LVIS_SELECTED)) {
                    return r;
                }
            }
            return -1;
        },
        -1);
}

UINT CListCtrl::GetSelectedCount() const {
    return OnUiThread(
        [](CWnd& w) {
            // Counts rows selected across all their columns, which whole-row selection gives.
            return static_cast<UINT>(list_view_of(w)->selectionModel()->selectedRows().size());
        },
        0u);
}

int CListCtrl::GetSelectionMark() const {
    return OnUiThread([](CWnd& w) { return list_view_of(w)->currentIndex().row(); }, -1);
}

BOOL CListCtrl::EnsureVisible(int nItem, BOOL) {
    // The second argument is not used; scrollTo shows the row with Qt's default hint.
    return OnUiThread(
        [nItem](CWnd& w) {
            list_view* v = list_view_of(w);
            if (nItem < 0 || nItem >= v->model()->rowCount()) {
                return FALSE;
            }
            v->scrollTo(v->model()->index(nItem, 0));
            return TRUE;
        },
        FALSE);
}

int CListCtrl::GetTopIndex() const {
    // The first visible row, and 0 for an empty view as well, since indexAt then gives -1.
    return OnUiThread(
        [](CWnd& w) { return std::max(0, list_view_of(w)->indexAt(QPoint(1, 1)).row()); }, 0);
}

int CListCtrl::GetCountPerPage() const {
    return OnUiThread(
        [](CWnd& w) {
            list_view* v = list_view_of(w);
            // Rows that fit entirely: a viewport 200 high with 18-pixel rows gives 11; with no
            // rows, the font height + 2 is used.
            const int row = v->model()->rowCount() > 0 ? v->sizeHintForRow(0) : 0;
            const int height = row > 0 ? row : QFontMetrics(v->font()).height() + 2;
            return v->viewport()->height() / std::max(1, height);
        },
        0);
}

BOOL CListCtrl::SortItems(PFNLVCOMPARE pfnCompare, DWORD_PTR dwData) {
    if (pfnCompare == nullptr) {
        return FALSE;
    }
    return OnUiThread(
        [=](CWnd& w) {
            static_cast<CListCtrl&>(w).model().sort([=](const list_row& a, const list_row& b) {
                // The comparator sees only row data; a negative answer puts a before b.
                return pfnCompare(a.data, b.data, static_cast<LPARAM>(dwData)) < 0;
            });
            return TRUE;
        },
        FALSE);
}

// ---- geometry ----

int CListCtrl::SubItemHitTest(LVHITTESTINFO* pInfo) const {
    if (pInfo == nullptr) {
        return -1;
    }
    return OnUiThread(
        [pInfo](CWnd& w) {
            const auto& self = static_cast<CListCtrl&>(w);
            list_view* v = list_view_of(w);
            // pt is in client coordinates, and adding client_offset moves it into the viewport; a
            // point above the viewport, such as one over the header, is nowhere.
            const QPoint at = QPoint(pInfo->pt.x, pInfo->pt.y) + v->client_offset();
            const QModelIndex index = at.y() >= 0 ? v->indexAt(at) : QModelIndex();
            if (!index.isValid()) {
                pInfo->flags = LVHT_NOWHERE;
                pInfo->iItem = -1;
                pInfo->iSubItem = 0;
                return -1;
            }
            pInfo->iItem = index.row();
            pInfo->iSubItem = index.column();
            pInfo->flags = LVHT_ONITEMLABEL;
            if (index.column() == 0 && self.model().check_boxes()) {
                // In column 0 with check boxes, the first indicator width + 4 pixels from the
                // cell's left count as the state icon.
                const int box = v->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4;
                if (at.x() < v->visualRect(index).left() + box) {
                    pInfo->flags = LVHT_ONITEMSTATEICON;
                }
            }
            return index.row();
        },
        -1);
}

int CListCtrl::HitTest(LVHITTESTINFO* pHitTestInfo) const {
    const int row = SubItemHitTest(pHitTestInfo);
    if (pHitTestInfo != nullptr) {
        // The row alone: the column is reported as 0.
        pHitTestInfo->iSubItem = 0;
    }
    return row;
}

int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const {
    LVHITTESTINFO info;
    info.pt = pt;
    const int row = HitTest(&info);
    if (pFlags != nullptr) {
        *pFlags = info.flags;
    }
    return row;
}

BOOL CListCtrl::GetItemRect(int nItem, RECT* lpRect, UINT nCode) const {
    if (lpRect == nullptr) {
        return FALSE;
    }
    // Any code other than LVIR_BOUNDS is treated as LVIR_LABEL.
    return GetSubItemRect(nItem, 0, nCode == LVIR_BOUNDS ? LVIR_BOUNDS : LVIR_LABEL, *lpRect);
}

BOOL CListCtrl::GetSubItemRect(int iItem, int iSubItem, int nArea, RECT& ref) const {
    return OnUiThread(
        [&](CWnd& w) {
            const auto& self = static_cast<CListCtrl&>(w);
            list_view* v = list_view_of(w);
            const list_model& m = self.model();
            if (iItem < 0 || iItem >= m.rows() || iSubItem < 0 || iSubItem >= m.columnCount()) {
                return FALSE;
            }
            QRect r;
            // The bounds of item 0 cover the whole row; other cases take the one cell.
            if (iSubItem == 0 && nArea == LVIR_BOUNDS) {
                r = v->row_rect(iItem);
            } else {
                r = v->visualRect(m.index(iItem, iSubItem));
                // A label leaves out the check box area, the same width SubItemHitTest uses.
                if (iSubItem == 0 && nArea == LVIR_LABEL && m.check_boxes()) {
                    r.setLeft(r.left() + v->style()->pixelMetric(QStyle::PM_IndicatorWidth) + 4);
                }
            }
            ref = list_rect_of(v->client_rect(r));
            return TRUE;
        },
        FALSE);
}

// ---- styles ----

DWORD CListCtrl::SetExtendedStyle(DWORD dwNewStyle) {
    return OnUiThread(
        [dwNewStyle](CWnd& w) {
            auto& self = static_cast<CListCtrl&>(w);
            const DWORD before = self.m_ex_style;
            self.m_ex_style = dwNewStyle;
            // Check boxes and header dragging follow the new style at once; the other bits are
            // read when painting or on mouse moves.
            self.model().set_check_boxes((dwNewStyle & LVS_EX_CHECKBOXES) != 0);
            list_view_of(w)->header()->setSectionsMovable((dwNewStyle & LVS_EX_HEADERDRAGDROP) !=
                                                          0);
            list_view_of(w)->viewport()->update();
            return before;
        },
        DWORD{0});
}

DWORD CListCtrl::GetExtendedStyle() const {
    return OnUiThread([](CWnd& w) { return static_cast<CListCtrl&>(w).m_ex_style; }, DWORD{0});
}

DWORD CListCtrl::SetHoverTime(DWORD dwHoverTime) {
    return OnUiThread(
        [dwHoverTime](CWnd& w) {
            auto& self = static_cast<CListCtrl&>(w);
            // The effective value, which is 400 when none was set.
            const DWORD before = self.GetHoverTime();
            // -1 and 0 both mean the default, which GetHoverTime reports as 400.
            self.m_hover_time = dwHoverTime == static_cast<DWORD>(-1) ? 0 : dwHoverTime;
            return before;
        },
        DWORD{0});
}

DWORD CListCtrl::GetHoverTime() const {
    return OnUiThread(
        [](CWnd& w) {
            const DWORD t = static_cast<CListCtrl&>(w).m_hover_time;
            // The system's hover time is 400 ms.
            return t == 0 ? DWORD{400} : t;
        },
        DWORD{0});
}

BOOL CListCtrl::SetBkColor(COLORREF cr) {
    return OnUiThread(
        [cr](CWnd& w) {
            QWidget* port = list_view_of(w)->viewport();
            QPalette p = port->palette();
            // The viewport's Base colour is what Qt fills behind the rows.
            p.setColor(QPalette::Base, qcolor(cr));
            port->setPalette(p);
            return TRUE;
        },
        FALSE);
}

COLORREF CListCtrl::GetBkColor() const {
    return OnUiThread(
        [](CWnd& w) {
            return colorref(list_view_of(w)->viewport()->palette().color(QPalette::Base).rgb());
        },
        COLORREF{0});
}

// ---- input ----

void CListCtrl::click_notify(UINT code, CPoint at) {
    LVHITTESTINFO info;
    info.pt = at;
    // Fills iItem and iSubItem, which are -1 and 0 off the rows.
    SubItemHitTest(&info);
    NMITEMACTIVATE nm;
    nm.iItem = info.iItem;
    nm.iSubItem = info.iSubItem;
    nm.ptAction = at;
    // lParam is the row's data, or 0 off the rows.
    nm.lParam = info.iItem >= 0 ? model().row(info.iItem).data : 0;
    notify_parent(*this, nm.hdr, code);
}

LRESULT CListCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    // Decoded for every message but used only for mouse ones.
    const CPoint at(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message) {
        // A release counts as a click only after a press on this list, and only once.
        case WM_LBUTTONDOWN: m_click_armed = true; break;
        case WM_LBUTTONUP:
            if (std::exchange(m_click_armed, false)) {
                click_notify(NM_CLICK, at);
            }
            break;
        case WM_LBUTTONDBLCLK: click_notify(NM_DBLCLK, at); break;
        case WM_MOUSEMOVE:
            // Hot tracking runs only with LVS_EX_TRACKSELECT or LVS_EX_UNDERLINEHOT.
            if (m_ex_style & (LVS_EX_TRACKSELECT | LVS_EX_UNDERLINEHOT)) {
                LVHITTESTINFO info;
                info.pt = at;
                const int row = SubItemHitTest(&info);
                // Work is done only when the hot row changes; the row is -1 off the rows.
                if (row != m_hot_row) {
                    m_hot_row = row;
                    // Repaints for the hot-row underline.
                    list_view_of(*this)->viewport()->update();
                    if ((m_ex_style & LVS_EX_TRACKSELECT) && row >= 0) {
                        // The single-shot timer restarts on each change, so only a row rested on
                        // for the whole hover time becomes current.
                        list_view_of(*this)->hover_timer().start(static_cast<int>(GetHoverTime()));
                    }
                }
            }
            break;
        case WM_WINDOWPOSCHANGED:
            // Owner-drawn rows are measured again.
            m_row_height = 0;
            // The relayout asks the delegate for sizes again, which measures a fresh row height.
            list_view_of(*this)->doItemsLayout();
            break;
        default: break;
    }
    // Every message still reaches the base handler after this bookkeeping.
    return CWnd::DefWindowProc(message, wParam, lParam);
}

}  // namespace ui
