/*
 * Runs a list box as a QListWidget with one item per string, keeping each item's data in
 * Qt::UserRole as a qulonglong. Changes made by these calls hold a quiet object, which raises
 * m_programmatic for its scope. While it is raised, the currentRowChanged handler sends no
 * LBN_SELCHANGE, so only user changes reach the parent. AddString places text with sorted_position
 * under LBS_SORT, while InsertString takes the index as given. Item heights come from an
 * item_height_delegate installed by SetItemHeight, or else from Qt's own measurement.
 */
#include "platform/ui/controls/list_box.h"

#include <QListWidget>
#include <QStyledItemDelegate>

#include "platform/ui/controls/control_notify.h"
#include "platform/ui/controls/item_strings.h"
#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/wnd_widget.h"

namespace ui {

// Lets the helpers in the anonymous namespace read and change the private counter.
class list_box_access {
public:
    // Positive while any quiet object is alive.
    static bool programmatic(const CListBox& l) { return l.m_programmatic > 0; }
    static void hold(CListBox& l, int delta) { l.m_programmatic += delta; }
};

namespace {

QListWidget* list(const CWnd& w) { return static_cast<QListWidget*>(w.GetQWidget()); }

// Draws the items as the list would, at the height set for all of them.
class item_height_delegate final : public QStyledItemDelegate {
public:
    item_height_delegate(int height, QObject* parent)
        : QStyledItemDelegate(parent), height_(height) {}

    int height() const { return height_; }
    void set_height(int height) { height_ = height; }

    // Keeps the base width and replaces only the height, so every row gets the same height.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        size.setHeight(height_);
        return size;
    }

private:
    int height_;
};

// Selection changes made by the calls here do not notify the parent.
class quiet {
public:
    // A count rather than a flag, so nested holds end only when the last one does; the window must
    // be a CListBox, since it is cast without a check.
    explicit quiet(CWnd& w) : box_(static_cast<CListBox&>(w)) { list_box_access::hold(box_, 1); }
    ~quiet() { list_box_access::hold(box_, -1); }
    quiet(const quiet&) = delete;
    quiet& operator=(const quiet&) = delete;

private:
    CListBox& box_;
};

// Returns the index the string went to.
int insert(CWnd& w, int index, const QString& text) {
    QListWidget* l = list(w);
    // A sorted list ignores the asked index: with "apple" and "pear" present, "Fig" goes to 1.
    if (w.GetStyle() & LBS_SORT) {
        index = sorted_position(
            l->count(), [l](int n) { return l->item(n)->text(); }, text);
    } else if (index < 0 || index > l->count()) {
        index = l->count();
    }
    // Taken before the insertion, which can move the current row; that move must not notify.
    quiet hold(w);
    auto* item = new QListWidgetItem(text);
    // Every item starts with data 0, which GetItemData then reads.
    item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(0));
    l->insertItem(index, item);
    return index;
}

}  // namespace

QWidget* CListBox::CreateWidget(QWidget* parent) {
    auto* l = new wnd_widget<QListWidget>(this, parent);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    // Qt emits this for changes made by code as well as by the user, hence the programmatic check.
    QObject::connect(l, &QListWidget::currentRowChanged, l, [l] {
        auto* self = static_cast<CListBox*>(detail::owner_of(l));
        if (self != nullptr && (self->GetStyle() & LBS_NOTIFY) &&
            !list_box_access::programmatic(*self)) {
            notify_parent_command(*self, LBN_SELCHANGE);
        }
    });
    // Double clicks are not held back by the quiet counter.
    QObject::connect(l, &QListWidget::itemDoubleClicked, l, [l] {
        auto* self = static_cast<CListBox*>(detail::owner_of(l));
        if (self != nullptr && (self->GetStyle() & LBS_NOTIFY)) {
            notify_parent_command(*self, LBN_DBLCLK);
        }
    });
    return l;
}

int CListBox::AddString(const std::string& text) {
    // An index of -1 makes insert append, or place the string by sort under LBS_SORT.
    return OnUiThread([&](CWnd& w) { return insert(w, -1, gbk_to_qstring(text)); }, LB_ERR);
}

int CListBox::InsertString(int nIndex, const std::string& text) {
    return OnUiThread(
        [&](CWnd& w) {
            QListWidget* l = list(w);
            // Too large is an error rather than an append, and LBS_SORT is not applied here.
            if (nIndex > l->count()) {
                return LB_ERR;
            }
            quiet hold(w);
            auto* item = new QListWidgetItem(gbk_to_qstring(text));
            item->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(0));
            // Any negative index appends.
            const int at = nIndex < 0 ? l->count() : nIndex;
            l->insertItem(at, item);
            return at;
        },
        LB_ERR);
}

int CListBox::DeleteString(UINT nIndex) {
    return OnUiThread(
        [nIndex](CWnd& w) {
            QListWidget* l = list(w);
            // Unsigned, so an index passed as -1 becomes the largest UINT and fails the check.
            if (nIndex >= static_cast<UINT>(l->count())) {
                return LB_ERR;
            }
            quiet hold(w);
            // Read before removal, since the item is gone afterwards.
            const bool was_selected = l->item(static_cast<int>(nIndex))->isSelected();
            delete l->takeItem(static_cast<int>(nIndex));
            if (was_selected) {
                // The selection goes with the string, as it always has.
                l->clearSelection();
                l->setCurrentRow(-1);
            }
            return l->count();
        },
        LB_ERR);
}

void CListBox::ResetContent() {
    OnUiThread(
        [](CWnd& w) {
            quiet hold(w);
            list(w)->clear();
            return true;
        },
        false);
}

int CListBox::GetCount() const {
    return OnUiThread([](CWnd& w) { return list(w)->count(); }, LB_ERR);
}

int CListBox::GetCurSel() const {
    return OnUiThread(
        [](CWnd& w) {
            QListWidget* l = list(w);
            const int row = l->currentRow();
            // Qt can keep a current row with nothing selected, as after clearSelection; that row
            // alone does not count.
            return row >= 0 && l->item(row)->isSelected() ? row : LB_ERR;
        },
        LB_ERR);
}

int CListBox::SetCurSel(int nSelect) {
    return OnUiThread(
        [nSelect](CWnd& w) {
            QListWidget* l = list(w);
            // An index past the end changes nothing.
            if (nSelect >= l->count()) {
                return LB_ERR;
            }
            quiet hold(w);
            // Any negative index clears the selection, and the call then returns LB_ERR, as
            // nothing is selected.
            if (nSelect < 0) {
                l->clearSelection();
                l->setCurrentRow(-1);
                return LB_ERR;
            }
            // In single selection mode, making a row current also selects it.
            l->setCurrentRow(nSelect);
            return nSelect;
        },
        LB_ERR);
}

void CListBox::GetText(int nIndex, std::string& text) const {
    text = OnUiThread(
        [nIndex](CWnd& w) {
            QListWidget* l = list(w);
            return nIndex >= 0 && nIndex < l->count() ? qstring_to_gbk(l->item(nIndex)->text())
                                                      : std::string();
        },
        std::string());
}

int CListBox::GetTextLen(int nIndex) const {
    return OnUiThread(
        [nIndex](CWnd& w) {
            QListWidget* l = list(w);
            // The length in GBK bytes, which is what GetText fills, not a count of characters; two
            // Chinese characters give 4.
            return nIndex >= 0 && nIndex < l->count()
                       ? static_cast<int>(qstring_to_gbk(l->item(nIndex)->text()).size())
                       : LB_ERR;
        },
        LB_ERR);
}

int CListBox::FindStringExact(int nIndexStart, const std::string& text) const {
    return OnUiThread(
        [&](CWnd& w) {
            QListWidget* l = list(w);
            return find_exact(
                l->count(), [l](int n) { return l->item(n)->text(); }, nIndexStart,
                gbk_to_qstring(text));
        },
        LB_ERR);
}

DWORD_PTR CListBox::GetItemData(int nIndex) const {
    return OnUiThread(
        [nIndex](CWnd& w) {
            QListWidget* l = list(w);
            // 0 for a bad index, the same as for an item whose data is 0.
            return nIndex >= 0 && nIndex < l->count()
                       ? static_cast<DWORD_PTR>(
                             l->item(nIndex)->data(Qt::UserRole).value<qulonglong>())
                       : DWORD_PTR{0};
        },
        DWORD_PTR{0});
}

int CListBox::SetItemData(int nIndex, DWORD_PTR dwItemData) {
    return OnUiThread(
        [=](CWnd& w) {
            QListWidget* l = list(w);
            if (nIndex < 0 || nIndex >= l->count()) {
                return LB_ERR;
            }
            l->item(nIndex)->setData(Qt::UserRole, QVariant::fromValue<qulonglong>(dwItemData));
            return 0;
        },
        LB_ERR);
}

int CListBox::SetItemHeight(int, UINT cyItemHeight) {
    // Checked before reaching the window, so a bad height fails even when there is a window.
    if (cyItemHeight == 0 || cyItemHeight > 255) {
        return LB_ERR;
    }
    return OnUiThread(
        [cyItemHeight](CWnd& w) {
            QListWidget* l = list(w);
            const int height = static_cast<int>(cyItemHeight);
            // The first call replaces the list's delegate; later calls only change the height on
            // it.
            if (auto* set = dynamic_cast<item_height_delegate*>(l->itemDelegate())) {
                set->set_height(height);
            } else {
                l->setItemDelegate(new item_height_delegate(height, l));
            }
            // Rows are measured again, so the new height shows at once.
            l->doItemsLayout();
            return 0;
        },
        LB_ERR);
}

int CListBox::GetItemHeight(int) const {
    return OnUiThread(
        [](CWnd& w) {
            QListWidget* l = list(w);
            // Without a set height: the first row's measured height, or the font height when the
            // list is empty.
            if (auto* set = dynamic_cast<item_height_delegate*>(l->itemDelegate())) {
                return set->height();
            }
            return l->count() > 0 ? l->sizeHintForRow(0) : l->fontMetrics().height();
        },
        LB_ERR);
}

}  // namespace ui
