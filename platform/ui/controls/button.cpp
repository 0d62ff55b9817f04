/*
 * Maps each BS_ type onto a QGroupBox, QCheckBox, QRadioButton or QPushButton, chosen once in
 * CreateWidget from the style. button_widget applies the auto check rules before Qt emits clicked,
 * and hands owner-drawn painting to DrawItem. A click reaches the private clicked through
 * button_access, which clears the radio group and then sends BN_CLICKED. Check state lives in the
 * widget itself and is read and written through OnUiThread.
 */
#include "platform/ui/controls/button.h"

#include <algorithm>
#include <vector>

#include <QCheckBox>
#include <QGroupBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "platform/ui/controls/control_notify.h"
#include "platform/ui/controls/owner_draw.h"
#include "platform/ui/core/wnd_widget.h"

namespace ui {

// Lets the click lambda in CreateWidget call the private clicked, as CButton names this class a
// friend.
class button_access {
public:
    static void clicked(CButton& b) { b.clicked(); }
};

namespace {

UINT type_of(DWORD style) { return style & BS_TYPEMASK; }

bool is_check_type(UINT type) {
    return type == BS_CHECKBOX || type == BS_AUTOCHECKBOX || type == BS_3STATE ||
           type == BS_AUTO3STATE;
}

bool is_radio_type(UINT type) { return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON; }

// A Qt button that keeps the check rules of its window's style and lets an owner-drawn
// window draw it.
template <class Base>
class button_widget : public wnd_widget<Base> {
public:
    using wnd_widget<Base>::wnd_widget;

protected:
    // Qt calls this on a click of a checkable widget before emitting clicked, so the state has
    // already changed when the parent hears. BS_AUTO3STATE goes round 0, 1, 2 and back to 0:
    // unchecked, checked, indeterminate.
    void nextCheckState() override {
        auto* self = static_cast<CButton*>(this->owner());
        if (self == nullptr) {
            return;
        }
        switch (type_of(self->GetStyle())) {
            case BS_AUTOCHECKBOX: this->setChecked(!this->isChecked()); break;
            case BS_AUTO3STATE: self->SetCheck((self->GetCheck() + 1) % 3); break;
            case BS_AUTORADIOBUTTON: this->setChecked(true); break;
            default: break;  // the window's code changes the state itself
        }
    }

    void paintEvent(QPaintEvent* e) override {
        auto* self = static_cast<CButton*>(this->owner());
        // The style is read at each paint, so BS_OWNERDRAW set after creation takes effect without
        // a new widget.
        if (self == nullptr || type_of(self->GetStyle()) != BS_OWNERDRAW) {
            Base::paintEvent(e);
            return;
        }
        DRAWITEMSTRUCT dis;
        dis.CtlType = ODT_BUTTON;
        dis.CtlID = static_cast<UINT>(self->GetDlgCtrlID());
        dis.itemID = 0;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = (this->isDown() ? ODS_SELECTED : 0u) |
                        (this->isEnabled() ? 0u : ODS_DISABLED) |
                        (this->hasFocus() ? ODS_FOCUS : 0u);
        dis.hwndItem = self->GetSafeHwnd();
        dis.rcItem = RECT{0, 0, this->width(), this->height()};
        QPainter painter(this);
        paint_with_dc(this, painter, QPoint(0, 0), [&](dc_device* dc) {
            dis.hDC = dc;
            self->DrawItem(&dis);
        });
    }
};

}  // namespace

QWidget* CButton::CreateWidget(QWidget* parent) {
    const UINT type = type_of(GetStyle());
    QAbstractButton* button = nullptr;
    // Group boxes get no click connection, and GetCheck reads them as unchecked.
    if (type == BS_GROUPBOX) {
        return new wnd_widget<QGroupBox>(this, parent);
    }
    if (is_check_type(type)) {
        auto* box = new button_widget<QCheckBox>(this, parent);
        box->setTristate(type == BS_3STATE || type == BS_AUTO3STATE);
        button = box;
    } else if (is_radio_type(type)) {
        auto* radio = new button_widget<QRadioButton>(this, parent);
        // Groups follow WS_GROUP, not Qt's parent-wide exclusivity.
        radio->setAutoExclusive(false);
        button = radio;
    } else {
        // Every other type, default and owner-drawn buttons included, becomes a push button.
        auto* push = new button_widget<QPushButton>(this, parent);
        // Enter is the dialog's business, not the button's.
        push->setAutoDefault(false);
        button = push;
    }
    // The owner is looked up at each click, so a widget whose window has gone sends nothing.
    QObject::connect(button, &QAbstractButton::clicked, button, [button] {
        if (auto* self = static_cast<CButton*>(detail::owner_of(button))) {
            button_access::clicked(*self);
        }
    });
    return button;
}

void CButton::clicked() {
    // nextCheckState has already checked this button; clearing here means the group's other auto
    // radio buttons are unchecked before the parent is told.
    if (type_of(GetStyle()) == BS_AUTORADIOBUTTON) {
        uncheck_group_siblings();
    }
    notify_parent_command(*this, BN_CLICKED);
}

void CButton::uncheck_group_siblings() {
    QWidget* parent = GetQWidget()->parentWidget();
    if (parent == nullptr) {
        return;
    }
    // Siblings are the parent widget's children that belong to a window, in the parent's child
    // order.
    std::vector<CWnd*> siblings;
    for (QObject* child : parent->children()) {
        if (auto* cw = qobject_cast<QWidget*>(child)) {
            if (CWnd* w = detail::owner_of(cw)) {
                siblings.push_back(w);
            }
        }
    }
    const auto self = std::find(siblings.begin(), siblings.end(), this);
    if (self == siblings.end()) {
        return;
    }
    // The group runs from the nearest window at or before this one with WS_GROUP up to, but not
    // including, the next one after it with WS_GROUP. With A(WS_GROUP), B, C, D(WS_GROUP) and this
    // button C, A, B and C are looked at; without an earlier WS_GROUP the group starts at the
    // first sibling.
    auto first = self;
    while (first != siblings.begin() && !((*first)->GetStyle() & WS_GROUP)) {
        --first;
    }
    auto last = self + 1;
    while (last != siblings.end() && !((*last)->GetStyle() & WS_GROUP)) {
        ++last;
    }
    for (auto it = first; it != last; ++it) {
        // Other kinds, and radio buttons that are not auto, are left alone. setChecked emits no
        // clicked, so the cleared buttons send no BN_CLICKED.
        auto* other = dynamic_cast<CButton*>(*it);
        if (other != nullptr && other != this && type_of(other->GetStyle()) == BS_AUTORADIOBUTTON) {
            static_cast<QAbstractButton*>(other->GetQWidget())->setChecked(false);
        }
    }
}

QString CButton::WidgetText() const {
    if (auto* box = qobject_cast<QGroupBox*>(GetQWidget())) {
        return box->title();
    }
    return static_cast<QAbstractButton*>(GetQWidget())->text();
}

void CButton::SetWidgetText(const QString& text) {
    if (auto* box = qobject_cast<QGroupBox*>(GetQWidget())) {
        box->setTitle(text);
        return;
    }
    static_cast<QAbstractButton*>(GetQWidget())->setText(text);
}

int CButton::GetCheck() const {
    return OnUiThread(
        [](CWnd& w) {
            auto* check = qobject_cast<QCheckBox*>(w.GetQWidget());
            if (check != nullptr) {
                switch (check->checkState()) {
                    case Qt::Checked: return BST_CHECKED;
                    case Qt::PartiallyChecked: return BST_INDETERMINATE;
                    default: return BST_UNCHECKED;
                }
            }
            auto* radio = qobject_cast<QRadioButton*>(w.GetQWidget());
            // Push buttons and group boxes are neither kind and read as BST_UNCHECKED.
            return radio != nullptr && radio->isChecked() ? BST_CHECKED : BST_UNCHECKED;
        },
        BST_UNCHECKED);
}

void CButton::SetCheck(int nCheck) {
    OnUiThread(
        [nCheck](CWnd& w) {
            if (auto* check = qobject_cast<QCheckBox*>(w.GetQWidget())) {
                // BST_INDETERMINATE holds only on a three-state box; on a two-state one it
                // unchecks, like any value other than BST_CHECKED.
                check->setCheckState(nCheck == BST_CHECKED ? Qt::Checked
                                     : nCheck == BST_INDETERMINATE && check->isTristate()
                                         ? Qt::PartiallyChecked
                                         : Qt::Unchecked);
            } else if (auto* radio = qobject_cast<QRadioButton*>(w.GetQWidget())) {
                radio->setChecked(nCheck == BST_CHECKED);
            }
            return true;
        },
        false);
}

UINT CButton::GetState() const {
    // Read in its own OnUiThread call before the pushed and focus flags are added.
    const int check = GetCheck();
    return OnUiThread(
        [check](CWnd& w) {
            UINT state = static_cast<UINT>(check);
            if (auto* button = qobject_cast<QAbstractButton*>(w.GetQWidget());
                button != nullptr && button->isDown()) {
                state |= BST_PUSHED;
            }
            if (w.GetQWidget()->hasFocus()) {
                state |= BST_FOCUS;
            }
            return state;
        },
        0u);
}

// The BS_ bits live in the low word of the window style.
UINT CButton::GetButtonStyle() const { return GetStyle() & 0xFFFFu; }

void CButton::SetButtonStyle(UINT nStyle, BOOL bRedraw) {
    // Only the low word is replaced, so WS_ bits in the high word stay. Invalidate makes a switch
    // to or from BS_OWNERDRAW show at once.
    ModifyStyle(0xFFFFu, nStyle & 0xFFFFu);
    if (bRedraw) {
        Invalidate();
    }
}

void CButton::DrawItem(LPDRAWITEMSTRUCT) {}

LRESULT CButton::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_GETDLGCODE) {
        // The base handler runs, but its answer is built from the type: DLGC_DEFPUSHBUTTON for
        // default push buttons, DLGC_UNDEFPUSHBUTTON for push and owner-drawn buttons and
        // DLGC_RADIOBUTTON for radio buttons, each with DLGC_BUTTON.
        CWnd::DefWindowProc(message, wParam, lParam);
        const UINT type = type_of(GetStyle());
        if (type == BS_DEFPUSHBUTTON) {
            return DLGC_DEFPUSHBUTTON | DLGC_BUTTON;
        }
        if (type == BS_PUSHBUTTON || type == BS_OWNERDRAW) {
            return DLGC_UNDEFPUSHBUTTON | DLGC_BUTTON;
        }
        return is_radio_type(type) ? DLGC_RADIOBUTTON | DLGC_BUTTON : DLGC_BUTTON;
    }
    return CWnd::DefWindowProc(message, wParam, lParam);
}

}  // namespace ui
