/*
 * Runs a header control as a Qt QHeaderView whose sections are the items: widths are section
 * sizes, and texts, formats and lParams are the model's horizontal header data. Each resize of a
 * section arrives as a sectionResized signal and goes through section_resized. That method puts
 * the old width back, offers the new one to the parent with HDN_ITEMCHANGING, applies the answer
 * and reports it with HDN_ITEMCHANGED. Resizes made by this code raise m_quiet around the Qt call
 * so that section_resized ignores them. The header's height comes from HDM_LAYOUT: the view's
 * sizeHint sends it, and DefWindowProc answers it when no handler does.
 */
#include "platform/ui/controls/header_ctrl.h"

#include <QHeaderView>
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/ui/controls/control_notify.h"
#include "platform/ui/controls/header_model.h"
#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/view_widget.h"

namespace ui {

// Lets the view's signal handler in the anonymous namespace reach the private section_resized.
class header_access {
public:
    static void resized(CHeaderCtrl& h, int logical, int old_size, int new_size) {
        h.section_resized(logical, old_size, new_size);
    }
};

namespace {

class header_view final : public wnd_view_widget<QHeaderView> {
public:
    // The view is tied to its CHeaderCtrl through wnd_view_widget, which the signal handlers query
    // with detail::owner_of.
    header_view(CHeaderCtrl* owner, QWidget* parent)
        : wnd_view_widget<QHeaderView>(owner, Qt::Horizontal, parent) {}

    // The base class hint, bypassing the override below; the default HDM_LAYOUT answer calls this,
    // and calling the override there would send HDM_LAYOUT again.
    int natural_height() const { return QHeaderView::sizeHint().height(); }

    // The height is whatever HDM_LAYOUT answers for an area as wide as the widget and unbounded
    // below; the width stays Qt's. Without an owner the base hint is used as is.
    QSize sizeHint() const override {
        QSize size = QHeaderView::sizeHint();
        if (CWnd* self = owner()) {
            RECT area{0, 0, width(), QWIDGETSIZE_MAX};
            WINDOWPOS place;
            HDLAYOUT layout{&area, &place};
            deliver_message(*self, HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(&layout));
            size.setHeight(place.cy);
        }
        return size;
    }
};

// Valid only for windows whose widget is a QHeaderView, as a CHeaderCtrl's is.
QHeaderView* view(const CWnd& w) { return static_cast<QHeaderView*>(w.GetQWidget()); }

}  // namespace

QWidget* CHeaderCtrl::CreateWidget(QWidget* parent) {
    auto* h = new header_view(this, parent);
    h->setModel(new header_model(h));
    // Sections take clicks only under HDS_BUTTONS, so without it no sectionClicked and no
    // HDN_ITEMCLICK come.
    h->setSectionsClickable((GetStyle() & HDS_BUTTONS) != 0);
    h->setHighlightSections(false);
    h->setStretchLastSection(false);
    h->setSectionResizeMode(QHeaderView::Interactive);
    // A minimum of 0 lets a width of 0 from InsertItem, SetItem or a parent's answer stand instead
    // of being raised to Qt's default minimum.
    h->setMinimumSectionSize(0);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The owner is looked up on each signal rather than captured, and the handler does nothing
    // when the view no longer has one.
    QObject::connect(h, &QHeaderView::sectionResized, h,
                     [h](int logical, int old_size, int new_size) {
                         if (auto* self = static_cast<CHeaderCtrl*>(detail::owner_of(h))) {
                             header_access::resized(*self, logical, old_size, new_size);
                         }
                     });
    // Only the column index is filled in; iButton is always 0.
    QObject::connect(h, &QHeaderView::sectionClicked, h, [h](int logical) {
        if (CWnd* self = detail::owner_of(h)) {
            NMHEADER nm;
            nm.iItem = logical;
            nm.iButton = 0;
            notify_parent(*self, nm.hdr, HDN_ITEMCLICK);
        }
    });
    return h;
}

void CHeaderCtrl::set_width_quietly(int logical, int width) {
    // A counter, not a flag, so a quiet resize made inside another quiet call (InsertItem holds
    // m_quiet too) does not end the outer call's silence.
    ++m_quiet;
    view(*this)->resizeSection(logical, width);
    --m_quiet;
}

// Example: a drag from 100 to 150 pixels puts the column back at 100 and sends HDN_ITEMCHANGING
// with cxy 150. If the parent writes 120 into cxy and answers 0, the column becomes 120 and
// HDN_ITEMCHANGED reports 120.
void CHeaderCtrl::section_resized(int logical, int old_size, int new_size) {
    // Resizes made by this control's own code, including the width restores below, land here too
    // and must not be offered again.
    if (m_quiet > 0) {
        return;
    }
    // Taken before any notification: the parent may destroy the header while handling one, and
    // afterwards only the handle is checked, not the object.
    const HWND self = GetSafeHwnd();
    // While the parent decides, the column keeps its width: what it reads of the header is
    // the state before the change.
    set_width_quietly(logical, old_size);
    HDITEM asked;
    asked.mask = HDI_WIDTH;
    asked.cxy = new_size;
    NMHEADER changing;
    changing.iItem = logical;
    changing.pitem = &asked;
    // A nonzero answer, or a header destroyed during the notification, leaves the column at the
    // old width restored above.
    if (notify_parent(*this, changing.hdr, HDN_ITEMCHANGING) != 0 || !IsWindow(self)) {
        return;
    }
    // Applies the parent's cxy, which it may have changed, not new_size.
    set_width_quietly(logical, asked.cxy);
    HDITEM done;
    done.mask = HDI_WIDTH;
    // Read back from the view so the report carries the width the section really got.
    done.cxy = view(*this)->sectionSize(logical);
    NMHEADER changed;
    changed.iItem = logical;
    changed.pitem = &done;
    notify_parent(*this, changed.hdr, HDN_ITEMCHANGED);
}

int CHeaderCtrl::GetItemCount() const {
    return OnUiThread([](CWnd& w) { return view(w)->count(); }, -1);
}

int CHeaderCtrl::InsertItem(int nPos, HDITEM* phdi) {
    if (phdi == nullptr) {
        return -1;
    }
    return OnUiThread(
        [nPos, phdi](CWnd& w) {
            auto& self = static_cast<CHeaderCtrl&>(w);
            QHeaderView* h = view(w);
            QAbstractItemModel* model = h->model();
            // Any position below 0 or past the end appends: with 3 items, nPos 7 gives 3.
            const int at = nPos < 0 || nPos > h->count() ? h->count() : nPos;
            // Held over the insert and the resize so neither reaches section_resized; that is why
            // an insertion sends no HDN_ notifications.
            ++self.m_quiet;
            const bool inserted = model->insertColumns(at, 1);
            if (inserted) {
                if (phdi->mask & HDI_TEXT) {
                    // A null pszText with HDI_TEXT sets an empty title.
                    model->setHeaderData(at, Qt::Horizontal,
                                         gbk_to_qstring(phdi->pszText ? phdi->pszText : ""));
                }
                if (phdi->mask & HDI_FORMAT) {
                    model->setHeaderData(at, Qt::Horizontal, phdi->fmt, header_format_role);
                }
                if (phdi->mask & HDI_LPARAM) {
                    model->setHeaderData(at, Qt::Horizontal,
                                         QVariant::fromValue<qlonglong>(phdi->lParam),
                                         header_param_role);
                }
                // Without HDI_WIDTH the section gets the view's default section size.
                h->resizeSection(at,
                                 (phdi->mask & HDI_WIDTH) ? phdi->cxy : h->defaultSectionSize());
            }
            --self.m_quiet;
            // The index actually used, which differs from nPos after clamping.
            return inserted ? at : -1;
        },
        -1);
}

BOOL CHeaderCtrl::DeleteItem(int nPos) {
    return OnUiThread(
        [nPos](CWnd& w) {
            auto& self = static_cast<CHeaderCtrl&>(w);
            ++self.m_quiet;
            // The model decides on the range; header_model refuses an index outside its columns,
            // so a bad nPos gives FALSE.
            const bool removed = view(w)->model()->removeColumns(nPos, 1);
            --self.m_quiet;
            return removed ? TRUE : FALSE;
        },
        FALSE);
}

BOOL CHeaderCtrl::GetItem(int nPos, HDITEM* pHeaderItem) const {
    if (pHeaderItem == nullptr) {
        return FALSE;
    }
    return OnUiThread(
        [nPos, pHeaderItem](CWnd& w) {
            QHeaderView* h = view(w);
            // Checked before any field is written, so a bad index leaves the record untouched.
            if (nPos < 0 || nPos >= h->count()) {
                return FALSE;
            }
            const QAbstractItemModel* model = h->model();
            if (pHeaderItem->mask & HDI_WIDTH) {
                pHeaderItem->cxy = h->sectionSize(nPos);
            }
            if (pHeaderItem->mask & HDI_FORMAT) {
                pHeaderItem->fmt =
                    model->headerData(nPos, Qt::Horizontal, header_format_role).toInt();
            }
            if (pHeaderItem->mask & HDI_LPARAM) {
                pHeaderItem->lParam = static_cast<LPARAM>(
                    model->headerData(nPos, Qt::Horizontal, header_param_role).toLongLong());
            }
            // Text is copied only into a caller buffer that has room for at least the terminator.
            if ((pHeaderItem->mask & HDI_TEXT) && pHeaderItem->pszText != nullptr &&
                pHeaderItem->cchTextMax > 0) {
                const std::string text =
                    qstring_to_gbk(model->headerData(nPos, Qt::Horizontal).toString());
                // At most cchTextMax - 1 bytes, then a terminator: with cchTextMax 4 and the GBK
                // text "Name", "Nam" is written.
                const size_t n =
                    std::min(text.size(), static_cast<size_t>(pHeaderItem->cchTextMax - 1));
                std::memcpy(pHeaderItem->pszText, text.data(), n);
                pHeaderItem->pszText[n] = '\0';
            }
            return TRUE;
        },
        FALSE);
}

BOOL CHeaderCtrl::SetItem(int nPos, HDITEM* pHeaderItem) {
    if (pHeaderItem == nullptr) {
        return FALSE;
    }
    return OnUiThread(
        [nPos, pHeaderItem](CWnd& w) {
            QHeaderView* h = view(w);
            if (nPos < 0 || nPos >= h->count()) {
                return FALSE;
            }
            QAbstractItemModel* model = h->model();
            if (pHeaderItem->mask & HDI_TEXT) {
                model->setHeaderData(
                    nPos, Qt::Horizontal,
                    gbk_to_qstring(pHeaderItem->pszText ? pHeaderItem->pszText : ""));
            }
            if (pHeaderItem->mask & HDI_FORMAT) {
                model->setHeaderData(nPos, Qt::Horizontal, pHeaderItem->fmt, header_format_role);
            }
            if (pHeaderItem->mask & HDI_LPARAM) {
                model->setHeaderData(nPos, Qt::Horizontal,
                                     QVariant::fromValue<qlonglong>(pHeaderItem->lParam),
                                     header_param_role);
            }
            if (pHeaderItem->mask & HDI_WIDTH) {
                // Offered to the parent like a drag; FALSE when it was refused or changed.
                h->resizeSection(nPos, pHeaderItem->cxy);
                // The text, format and lParam set above stay set even when the width part returns
                // FALSE.
                return h->sectionSize(nPos) == pHeaderItem->cxy ? TRUE : FALSE;
            }
            return TRUE;
        },
        FALSE);
}

BOOL CHeaderCtrl::GetItemRect(int nIndex, RECT* lpRect) const {
    if (lpRect == nullptr) {
        return FALSE;
    }
    return OnUiThread(
        [nIndex, lpRect](CWnd& w) {
            QHeaderView* h = view(w);
            if (nIndex < 0 || nIndex >= h->count()) {
                return FALSE;
            }
            // The viewport position follows horizontal scrolling and moved sections, so the
            // rectangle is in the header's own coordinates; it spans the header's full height.
            const int left = h->sectionViewportPosition(nIndex);
            *lpRect = RECT{left, 0, left + h->sectionSize(nIndex), h->height()};
            return TRUE;
        },
        FALSE);
}

BOOL CHeaderCtrl::Layout(HDLAYOUT* pHeaderLayout) {
    // Goes through SendMessage rather than straight to DefWindowProc, so a subclass that handles
    // HDM_LAYOUT answers it.
    return SendMessage(HDM_LAYOUT, 0, reinterpret_cast<LPARAM>(pHeaderLayout)) != 0 ? TRUE : FALSE;
}

LRESULT CHeaderCtrl::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == HDM_LAYOUT) {
        auto* layout = reinterpret_cast<HDLAYOUT*>(lParam);
        // A record missing either pointer is refused with FALSE, and nothing is written.
        if (layout == nullptr || layout->prc == nullptr || layout->pwpos == nullptr) {
            return FALSE;
        }
        // HDS_HIDDEN gives the header zero height, so it takes no room from the area.
        const int height = (GetStyle() & HDS_HIDDEN)
                               ? 0
                               : static_cast<header_view*>(GetQWidget())->natural_height();
        RECT& area = *layout->prc;
        *layout->pwpos =
            WINDOWPOS{GetSafeHwnd(), area.left, area.top, area.right - area.left, height, 0};
        area.top += height;
        return TRUE;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

}  // namespace ui
