/*
 * Keeps two process-wide registries under one mutex: dialog templates by id and control factories
 * by window class. It also turns a template into real windows. A dialog looks up its template,
 * derives base units from the template's font, maps dialog units to pixels with those units, then
 * creates each item's control as a child through the factory registered for its class. Templates
 * are stored as shared immutable copies, so a template already looked up stays valid after a later
 * registration replaces its id.
 */
#include "platform/ui/dialogs/dialog_template.h"

#include <QFontMetrics>
#include <cmath>
#include <map>
#include <mutex>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/date_time_ctrl.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/controls/header_ctrl.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/controls/list_ctrl.h"
#include "platform/ui/controls/range_controls.h"
#include "platform/ui/controls/static_ctrl.h"
#include "platform/ui/controls/tree_ctrl.h"
#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/wnd.h"

namespace ui {
namespace {

// One mutex guards both maps; the built-in control classes are present before any registration,
// and register_control_class can replace them by name.
struct tables {
    std::mutex lock;
    std::map<UINT, std::shared_ptr<const dialog_template>> templates;
    std::map<std::string, control_factory> classes{
        {"Button", [](DWORD) -> std::unique_ptr<CWnd> { return std::make_unique<CButton>(); }},
        {"Edit", [](DWORD) -> std::unique_ptr<CWnd> { return std::make_unique<CEdit>(); }},
        {"Static", [](DWORD) -> std::unique_ptr<CWnd> { return std::make_unique<CStatic>(); }},
        {"ComboBox", [](DWORD) -> std::unique_ptr<CWnd> { return std::make_unique<CComboBox>(); }},
        {"ListBox", [](DWORD) -> std::unique_ptr<CWnd> { return std::make_unique<CListBox>(); }},
        {"ScrollBar",
         [](DWORD) -> std::unique_ptr<CWnd> { return std::make_unique<CScrollBar>(); }},
        {"msctls_progress32",
         [](DWORD) -> std::unique_ptr<CWnd> { return std::make_unique<CProgressCtrl>(); }},
        {"msctls_updown32",
         [](DWORD) -> std::unique_ptr<CWnd> { return std::make_unique<CSpinButtonCtrl>(); }},
        {"SysListView32",
         [](DWORD) -> std::unique_ptr<CWnd> { return std::make_unique<CListCtrl>(); }},
        {"SysHeader32",
         [](DWORD) -> std::unique_ptr<CWnd> { return std::make_unique<CHeaderCtrl>(); }},
        {"SysTreeView32",
         [](DWORD) -> std::unique_ptr<CWnd> { return std::make_unique<CTreeCtrl>(); }},
        {"SysDateTimePick32",
         [](DWORD) -> std::unique_ptr<CWnd> { return std::make_unique<CDateTimeCtrl>(); }},
    };
};

// A function-local static, built on first use, so registrations made from other files' static
// initialisers find the tables ready.
tables& template_tables() {
    static tables t;
    return t;
}

// a * b / c rounded to the nearest integer, halves away from zero.
int mul_div(int a, int b, int c) {
    // The product is taken in 64 bits so that it cannot overflow int. Example: 5 * 7 / 4 is (35 +
    // 2) / 4 = 9, which is 8.75 rounded; -35 gives (-35 - 2) / 4 = -9, as division truncates
    // toward zero.
    const long long p = static_cast<long long>(a) * b;
    const long long half = c / 2;
    return static_cast<int>(p >= 0 ? (p + half) / c : (p - half) / c);
}

}  // namespace

void register_dialog_template(const dialog_template& t) {
    tables& r = template_tables();
    std::lock_guard guard(r.lock);
    r.templates[t.id] = std::make_shared<const dialog_template>(t);
}

std::shared_ptr<const dialog_template> find_dialog_template(UINT id) {
    tables& r = template_tables();
    std::lock_guard guard(r.lock);
    const auto it = r.templates.find(id);
    return it == r.templates.end() ? nullptr : it->second;
}

void register_control_class(const std::string& kind, control_factory make) {
    tables& r = template_tables();
    std::lock_guard guard(r.lock);
    r.classes[kind] = make;
}

std::unique_ptr<CWnd> make_control(const std::string& kind, DWORD style) {
    control_factory make = nullptr;
    {
        tables& r = template_tables();
        std::lock_guard guard(r.lock);
        const auto it = r.classes.find(kind);
        if (it != r.classes.end()) {
            make = it->second;
        }
    }
    // The factory is copied out and called after the lock is released, so a factory may itself
    // register classes or look up templates without deadlocking on the non-recursive mutex.
    return make != nullptr ? make(style) : nullptr;
}

QFont dialog_font(const dialog_template& t) {
    QFont font(gbk_to_qstring(t.font_face));
    font.setPointSize(t.font_points);
    return font;
}

dialog_base_units base_units_of(const QFont& font) {
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
    // width / 26 is twice the average width of the 52 letters; adding 1 and halving rounds it.
    // Example: width 338 gives 13, then (13 + 1) / 2 = 7 pixels; y is the font's full line height.
    return {(width / 26 + 1) / 2, metrics.height()};
}

CRect map_dialog_rect(const RECT& dialog_units, dialog_base_units units) {
    // Horizontal edges scale by x / 4 and vertical ones by y / 8, each rounded on its own. Example
    // with units {7, 16}: left 10 gives 70 / 4 = 17.5, rounded to 18; top 10 gives 160 / 8 = 20.
    return {mul_div(dialog_units.left, units.x, 4), mul_div(dialog_units.top, units.y, 8),
            mul_div(dialog_units.right, units.x, 4), mul_div(dialog_units.bottom, units.y, 8)};
}

bool create_template_controls(const dialog_template& t, dialog_base_units units, CWnd& parent,
                              std::vector<std::unique_ptr<CWnd>>& made) {
    for (const dialog_item& item : t.items) {
        std::unique_ptr<CWnd> control = make_control(item.kind, item.style);
        // An unregistered class stops the loop at once; controls made so far stay in `made`.
        if (control == nullptr) {
            return false;
        }
        const CRect r =
            map_dialog_rect(RECT{item.x, item.y, item.x + item.cx, item.y + item.cy}, units);
        if (!control->CreateEx(0, item.text, item.style | WS_CHILD, r, &parent,
                               static_cast<UINT>(item.id))) {
            return false;
        }
        made.push_back(std::move(control));
    }
    return true;
}

}  // namespace ui
