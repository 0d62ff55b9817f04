/*
 * Builds a Win32-style combo box on QComboBox. CreateWidget picks an editable or fixed field from
 * the style and installs a list view and delegate; these hand owner-drawn items to DrawItem at the
 * height from list_item_height. Item text is kept as Qt strings converted from and to GBK, and
 * item data as a qulonglong under Qt::UserRole. The calls that change items or the selection raise
 * m_programmatic around the Qt call, so the currentIndexChanged handler sends no CBN_SELCHANGE for
 * them. Showing and hiding the popup keep m_dropped in step and send CBN_DROPDOWN and CBN_CLOSEUP.
 */
#include "platform/ui/controls/combo_box.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QListView>
#include <QStyledItemDelegate>
#include <QStylePainter>

#include "platform/ui/controls/control_notify.h"
#include "platform/ui/controls/item_strings.h"
#include "platform/ui/controls/owner_draw.h"
#include "platform/ui/core/dispatch.h"
#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/wnd_widget.h"

namespace ui {

// Gives the widget classes in the unnamed namespace access to CComboBox's private members.
class combo_access {
public:
    static int item_height(CComboBox& c) { return c.list_item_height(); }
    static void set_dropped(CComboBox& c, bool dropped) {
        // The flag changes before the parent hears, so a CBN_DROPDOWN or CBN_CLOSEUP handler
        // already sees the new GetDroppedState.
        c.m_dropped = dropped;
        notify_parent_command(c, dropped ? CBN_DROPDOWN : CBN_CLOSEUP);
    }
    static bool programmatic(const CComboBox& c) { return c.m_programmatic > 0; }
};

namespace {

bool combo_owner_drawn(const CWnd& w) { return (w.GetStyle() & CBS_OWNERDRAWFIXED) != 0; }

// The combo box of a part of its widget: the window object of `combo`, its widget, which the
// window's end takes away. The drop-down list may paint and lay out after the object has gone,
// and then draws as a plain list.
CComboBox* combo_of(const QWidget* combo) {
    return static_cast<CComboBox*>(detail::owner_of(combo));
}

// The list items of an owner-drawn combo box go to its DrawItem; every list item is as high
// as the combo box's item height.
class combo_delegate final : public QStyledItemDelegate {
public:
    combo_delegate(const QWidget* combo, QObject* parent)
        : QStyledItemDelegate(parent), combo_(combo) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const CComboBox* self = combo_of(combo_);
        // Owner-drawn items are left unpainted here; combo_list_view draws them through DrawItem
        // after the list's own paint.
        if (self == nullptr || !combo_owner_drawn(*self)) {
            QStyledItemDelegate::paint(painter, option, index);
        }
    }

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (CComboBox* self = combo_of(combo_)) {
            // Every row gets the one item height, so SetItemHeight or MeasureItem changes all rows
            // alike; the width stays Qt's.
            size.setHeight(combo_access::item_height(*self));
        }
        return size;
    }

private:
    const QWidget* combo_;
};

// The drop-down list: owner-drawn items are drawn by the owner over the list's background.
class combo_list_view final : public QListView {
public:
    explicit combo_list_view(QWidget* combo) : QListView(combo), combo_(combo) {}

protected:
    void paintEvent(QPaintEvent* e) override {
        // The base paint lays down the list's background, with the delegate painting nothing for
        // owner-drawn items.
        QListView::paintEvent(e);
        CComboBox* self = combo_of(combo_);
        if (self == nullptr || !combo_owner_drawn(*self) || model() == nullptr) {
            return;
        }
        QWidget* port = viewport();
        QPainter painter(port);
        paint_with_dc(port, painter, QPoint(0, 0), [&](dc_device* dc) {
            for (int row = 0; row < model()->rowCount(); ++row) {
                const QModelIndex index = model()->index(row, 0);
                const QRect r = visualRect(index);
                // Rows outside the viewport are skipped, so DrawItem is called only for visible
                // items.
                if (!r.intersects(port->rect())) {
                    continue;
                }
                DRAWITEMSTRUCT dis;
                dis.CtlType = ODT_COMBOBOX;
                dis.CtlID = static_cast<UINT>(self->GetDlgCtrlID());
                dis.itemID = static_cast<UINT>(row);
                dis.itemState = selectionModel() != nullptr && selectionModel()->isSelected(index)
                                    ? ODS_SELECTED
                                    : 0u;
                dis.hwndItem = self->GetSafeHwnd();
                dis.hDC = dc;
                // QRect's right() and bottom() are inclusive, so the edges come from left plus
                // width and top plus height. A row at 0,20 sized 100 x 18 gives RECT {0, 20, 100,
                // 38}.
                dis.rcItem = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
                // Read from Qt::UserRole, where SetItemData stores it.
                dis.itemData = index.data(Qt::UserRole).value<qulonglong>();
                self->DrawItem(&dis);
            }
        });
    }

private:
    const QWidget* combo_;
};

class combo_widget final : public wnd_widget<QComboBox> {
public:
    combo_widget(CComboBox* owner, QWidget* parent) : wnd_widget<QComboBox>(owner, parent) {}

    void showPopup() override {
        // Base first, so the popup is already open when CBN_DROPDOWN is sent.
        QComboBox::showPopup();
        if (auto* c = static_cast<CComboBox*>(owner())) {
            combo_access::set_dropped(*c, true);
        }
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        if (auto* c = static_cast<CComboBox*>(owner())) {
            combo_access::set_dropped(*c, false);
        }
    }

protected:
    void paintEvent(QPaintEvent* e) override {
        auto* self = static_cast<CComboBox*>(owner());
        if (self == nullptr || !combo_owner_drawn(*self)) {
            QComboBox::paintEvent(e);
            return;
        }
        // The frame and the arrow as usual; the selection field through the owner.
        QStyleOptionComboBox option;
        initStyleOption(&option);
        // With no text in the option, no text of the current item is drawn into the field that
        // DrawItem paints.
        option.currentText.clear();
        QStylePainter painter(this);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option,
                                                    QStyle::SC_ComboBoxEditField, this);
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_COMBOBOX;
        dis.CtlID = static_cast<UINT>(self->GetDlgCtrlID());
        // With no selection currentIndex is -1, which becomes the all-ones UINT, and itemData is
        // 0.
        dis.itemID = static_cast<UINT>(currentIndex());
        dis.itemState =
            ODS_COMBOBOXEDIT | (hasFocus() ? ODS_FOCUS : 0u) | (isEnabled() ? 0u : ODS_DISABLED);
        dis.hwndItem = self->GetSafeHwnd();
        dis.rcItem = RECT{field.left(), field.top(), field.left() + field.width(),
                          field.top() + field.height()};
        dis.itemData =
            currentIndex() >= 0 ? itemData(currentIndex(), Qt::UserRole).value<qulonglong>() : 0;
        paint_with_dc(this, painter, QPoint(0, 0), [&](dc_device* dc) {
            dis.hDC = dc;
            self->DrawItem(&dis);
        });
    }
};

QComboBox* box(const CWnd& w) { return static_cast<QComboBox*>(w.GetQWidget()); }

}  // namespace

CComboBox::~CComboBox() { DestroyInDestructor(); }

QWidget* CComboBox::CreateWidget(QWidget* parent) {
    auto* combo = new combo_widget(this, parent);
    // The low two style bits give the kind; only CBS_DROPDOWN gets an editable field, and the
    // other kinds get a fixed one.
    const DWORD kind = GetStyle() & 0x3u;
    combo->setEditable(kind == CBS_DROPDOWN);
    // NoInsert keeps Enter in the edit field from adding its text as an item.
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setView(new combo_list_view(combo));
    // The delegate is parented to the view, so it is deleted with it.
    combo->setItemDelegate(new combo_delegate(combo, combo->view()));
    QObject::connect(combo, &QComboBox::currentIndexChanged, combo, [combo] {
        auto* self = static_cast<CComboBox*>(detail::owner_of(combo));
        if (self != nullptr && !combo_access::programmatic(*self)) {
            notify_parent_command(*self, CBN_SELCHANGE);
        }
    });
    if (combo->isEditable()) {
        // textEdited fires for typing only, not for setEditText, so SetWindowText sends no
        // EN_CHANGE.
        QObject::connect(combo->lineEdit(), &QLineEdit::textEdited, combo, [combo] {
            if (CWnd* self = detail::owner_of(combo)) {
                notify_parent_command(*self, EN_CHANGE);
            }
        });
    }
    return combo;
}

QString CComboBox::WidgetText() const { return box(*this)->currentText(); }

void CComboBox::SetWidgetText(const QString& text) {
    QComboBox* c = box(*this);
    ++m_programmatic;
    if (c->isEditable()) {
        c->setEditText(text);
    } else {
        // A fixed field can only show an item, so the index find_exact returns for the text is
        // selected; on a negative result the selection stays.
        const int i = find_exact(
            c->count(), [c](int n) { return c->itemText(n); }, -1, text);
        if (i >= 0) {
            c->setCurrentIndex(i);
        }
    }
    --m_programmatic;
}

int CComboBox::insert_at(int index, const QString& text) {
    QComboBox* c = box(*this);
    // A sorted box ignores the asked index and uses sorted_position. Otherwise an index out of
    // range appends: with 3 items, an index of 7 or -1 becomes 3.
    if (GetStyle() & CBS_SORT) {
        index = sorted_position(
            c->count(), [c](int n) { return c->itemText(n); }, text);
    } else if (index < 0 || index > c->count()) {
        index = c->count();
    }
    ++m_programmatic;
    // Each new item starts with item data 0.
    c->insertItem(index, text, QVariant::fromValue<qulonglong>(0));
    --m_programmatic;
    return index;
}

int CComboBox::AddString(const std::string& text) {
    return OnUiThread(
        [&](CWnd& w) { return static_cast<CComboBox&>(w).insert_at(-1, gbk_to_qstring(text)); },
        CB_ERR);
}

int CComboBox::InsertString(int nIndex, const std::string& text) {
    return OnUiThread(
        [&](CWnd& w) {
            // An index past the end fails. With 3 items, 3 and -1 both insert at 3, while 4 gives
            // CB_ERR.
            if (nIndex > box(w)->count()) {
                return CB_ERR;
            }
            auto& self = static_cast<CComboBox&>(w);
            QComboBox* c = box(w);
            const int at = nIndex < 0 ? c->count() : nIndex;
            ++self.m_programmatic;
            c->insertItem(at, gbk_to_qstring(text), QVariant::fromValue<qulonglong>(0));
            --self.m_programmatic;
            return at;
        },
        CB_ERR);
}

int CComboBox::DeleteString(UINT nIndex) {
    return OnUiThread(
        [nIndex](CWnd& w) {
            auto& self = static_cast<CComboBox&>(w);
            QComboBox* c = box(w);
            // As a UINT, an index that was negative in the caller is huge and fails here.
            if (nIndex >= static_cast<UINT>(c->count())) {
                return CB_ERR;
            }
            ++self.m_programmatic;
            c->removeItem(static_cast<int>(nIndex));
            --self.m_programmatic;
            // Returns how many items remain.
            return c->count();
        },
        CB_ERR);
}

void CComboBox::ResetContent() {
    OnUiThread(
        [](CWnd& w) {
            auto& self = static_cast<CComboBox&>(w);
            ++self.m_programmatic;
            // Guarded, so emptying the list sends no CBN_SELCHANGE.
            box(w)->clear();
            --self.m_programmatic;
            return true;
        },
        false);
}

int CComboBox::GetCount() const {
    return OnUiThread([](CWnd& w) { return box(w)->count(); }, CB_ERR);
}

int CComboBox::GetCurSel() const {
    return OnUiThread([](CWnd& w) { return box(w)->currentIndex(); }, CB_ERR);
}

int CComboBox::SetCurSel(int nSelect) {
    return OnUiThread(
        [nSelect](CWnd& w) {
            auto& self = static_cast<CComboBox&>(w);
            QComboBox* c = box(w);
            // Too large an index fails and leaves the selection as it was. A negative one clears
            // the selection and also returns CB_ERR.
            if (nSelect >= c->count()) {
                return CB_ERR;
            }
            ++self.m_programmatic;
            c->setCurrentIndex(nSelect < 0 ? -1 : nSelect);
            --self.m_programmatic;
            return nSelect < 0 ? CB_ERR : nSelect;
        },
        CB_ERR);
}

void CComboBox::GetLBText(int nIndex, std::string& text) const {
    text = OnUiThread(
        [nIndex](CWnd& w) {
            QComboBox* c = box(w);
            // An index out of range gives an empty string.
            return nIndex >= 0 && nIndex < c->count() ? qstring_to_gbk(c->itemText(nIndex))
                                                      : std::string();
        },
        std::string());
}

int CComboBox::GetLBTextLen(int nIndex) const {
    return OnUiThread(
        [nIndex](CWnd& w) {
            QComboBox* c = box(w);
            // The length is in GBK bytes, not characters, so two Chinese characters count as 4.
            return nIndex >= 0 && nIndex < c->count()
                       ? static_cast<int>(qstring_to_gbk(c->itemText(nIndex)).size())
                       : CB_ERR;
        },
        CB_ERR);
}

int CComboBox::FindStringExact(int nIndexStart, const std::string& text) const {
    return OnUiThread(
        [&](CWnd& w) {
            QComboBox* c = box(w);
            return find_exact(
                c->count(), [c](int n) { return c->itemText(n); }, nIndexStart,
                gbk_to_qstring(text));
        },
        CB_ERR);
}

int CComboBox::SelectString(int nStartAfter, const std::string& text) {
    return OnUiThread(
        [&](CWnd& w) {
            auto& self = static_cast<CComboBox&>(w);
            QComboBox* c = box(w);
            const QString prefix = gbk_to_qstring(text);
            const int count = c->count();
            // Searching starts after nStartAfter and wraps around: with 5 items and nStartAfter 3
            // the order is 4, 0, 1, 2, 3. A negative or too large nStartAfter starts at 0, and an
            // empty list never enters the loop, so no modulo by zero happens.
            const int first = nStartAfter < 0 || nStartAfter >= count ? 0 : nStartAfter + 1;
            for (int n = 0; n < count; ++n) {
                const int i = (first + n) % count;
                // The match is a case-insensitive prefix, so an empty prefix matches the first
                // item looked at.
                if (c->itemText(i).startsWith(prefix, Qt::CaseInsensitive)) {
                    ++self.m_programmatic;
                    c->setCurrentIndex(i);
                    --self.m_programmatic;
                    return i;
                }
            }
            return CB_ERR;
        },
        CB_ERR);
}

DWORD_PTR CComboBox::GetItemData(int nIndex) const {
    return OnUiThread(
        [nIndex](CWnd& w) {
            // An index out of range gives an invalid QVariant, which reads as 0.
            return static_cast<DWORD_PTR>(
                box(w)->itemData(nIndex, Qt::UserRole).value<qulonglong>());
        },
        DWORD_PTR{0});
}

int CComboBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return OnUiThread(
        [=](CWnd& w) {
            QComboBox* c = box(w);
            if (nIndex < 0 || nIndex >= c->count()) {
                return CB_ERR;
            }
            // Stored under Qt::UserRole as a 64-bit value; the owner-drawn paths read DrawItem's
            // itemData from there.
            c->setItemData(nIndex, QVariant::fromValue<qulonglong>(dwItemData), Qt::UserRole);
            return 0;
        },
        CB_ERR);
}

int CComboBox::list_item_height() {
    // 0 means not measured yet. The first call measures, and the result is kept until
    // SetItemHeight replaces it, so later font changes do not alter it.
    if (m_item_height == 0) {
        MEASUREITEMSTRUCT mis;
        mis.CtlType = ODT_COMBOBOX;
        mis.CtlID = static_cast<UINT>(GetDlgCtrlID());
        mis.itemID = 0;
        // The default is the font's line height plus 2; MeasureItem may change it, and only an
        // owner-drawn box calls MeasureItem.
        mis.itemHeight = static_cast<UINT>(QFontMetrics(box(*this)->font()).height() + 2);
        if (combo_owner_drawn(*this)) {
            MeasureItem(&mis);
        }
        m_item_height = static_cast<int>(mis.itemHeight);
    }
    return m_item_height;
}

int CComboBox::SetItemHeight(int nIndex, UINT cyItemHeight) {
    return OnUiThread(
        [=](CWnd& w) {
            auto& self = static_cast<CComboBox&>(w);
            // Heights from 1 to 255 are accepted.
            if (cyItemHeight == 0 || cyItemHeight > 255) {
                return CB_ERR;
            }
            QComboBox* c = box(w);
            // -1 means the selection field; every other index sets the one height all list items
            // share.
            if (nIndex == -1) {
                // The field plus the three-pixel frame above and below it.
                c->setFixedHeight(static_cast<int>(cyItemHeight) + 6);
            } else {
                self.m_item_height = static_cast<int>(cyItemHeight);
                // Lays the list out again so the delegate's sizeHint picks up the new height.
                c->view()->doItemsLayout();
            }
            return 0;
        },
        CB_ERR);
}

int CComboBox::GetItemHeight(int nIndex) const {
    return OnUiThread(
        [nIndex](CWnd& w) {
            auto& self = static_cast<CComboBox&>(w);
            // -1 takes off SetItemHeight's 6-pixel frame, so a field set to 18 reads back 18 from
            // a widget 24 high.
            return nIndex == -1 ? box(w)->height() - 6 : self.list_item_height();
        },
        CB_ERR);
}

BOOL CComboBox::GetDroppedState() const {
    return OnUiThread([](CWnd& w) { return static_cast<CComboBox&>(w).m_dropped ? TRUE : FALSE; },
                      FALSE);
}

LRESULT CComboBox::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    const detail::dispatch_frame* frame = detail::current_frame();
    // Synthesized means the frame being dispatched belongs to this window and its from_input is
    // false.
    const bool synthesized = frame != nullptr && frame->wnd == this && !frame->from_input;
    // Only a drop-down list handles such a WM_LBUTTONDOWN itself, taking the focus and toggling
    // the list; everything else goes to the base handler.
    if (message == WM_LBUTTONDOWN && synthesized && (GetStyle() & 0x3u) == CBS_DROPDOWNLIST) {
        SetFocus();
        ShowDropDown(m_dropped ? FALSE : TRUE);
        return 0;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

void CComboBox::ShowDropDown(BOOL bShowIt) {
    OnUiThread(
        [bShowIt](CWnd& w) {
            auto& self = static_cast<CComboBox&>(w);
            // Acts only on a change of state, so repeated calls send no extra CBN_DROPDOWN or
            // CBN_CLOSEUP.
            if (bShowIt && !self.m_dropped) {
                box(w)->showPopup();
            } else if (!bShowIt && self.m_dropped) {
                box(w)->hidePopup();
            }
            return true;
        },
        false);
}

// The default for owner-drawn boxes draws nothing, so items stay blank unless a subclass overrides
// it.
void CComboBox::DrawItem(LPDRAWITEMSTRUCT) {}
// The default leaves the font-based height from list_item_height in place.
void CComboBox::MeasureItem(LPMEASUREITEMSTRUCT) {}

}  // namespace ui
