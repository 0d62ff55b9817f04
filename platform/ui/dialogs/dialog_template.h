#pragma once

// Dialog templates: a dialog's caption, style, size and controls, written as C++ tables and
// registered once by the program; sizes are in dialog units of the template's font.

#include <QFont>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/core/win_types.h"

namespace ui {

class CWnd;

struct dialog_item {
    std::string kind;  // window class: "Button", "Edit", ...
    int id = 0;
    std::string text;                  // GBK
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units
    DWORD style = 0;                   // WS_CHILD is implied
};

struct dialog_template {
    UINT id = 0;
    std::string caption;  // GBK
    DWORD style = 0;
    DWORD ex_style = 0;
    int x = 0, y = 0, cx = 0, cy = 0;  // dialog units; cx and cy are the client area
    std::string font_face;             // GBK
    int font_points = 9;
    std::vector<dialog_item> items;
};

// Copies `t`; a later template with the same id replaces an earlier one.
void register_dialog_template(const dialog_template& t);
// Null when no template has this id.
std::shared_ptr<const dialog_template> find_dialog_template(UINT id);

// Makes the window object of a template item of one window class; its style may choose
// among kinds (check box or push button). The standard controls are built in under their
// system class names: "Button", "Edit", "Static", "ComboBox", "ListBox", "ScrollBar",
// "msctls_progress32", "msctls_updown32", "SysDateTimePick32", "SysListView32",
// "SysHeader32" and "SysTreeView32".
using control_factory = std::unique_ptr<CWnd> (*)(DWORD style);
void register_control_class(const std::string& kind, control_factory make);
// Null for a window class nobody registered.
std::unique_ptr<CWnd> make_control(const std::string& kind, DWORD style);

// Horizontal and vertical base units of a dialog font: one horizontal dialog unit is x/4
// pixels, one vertical unit y/8.
struct dialog_base_units {
    int x = 0;
    int y = 0;
};
QFont dialog_font(const dialog_template& t);
dialog_base_units base_units_of(const QFont& font);
CRect map_dialog_rect(const RECT& dialog_units, dialog_base_units units);

// Makes the controls of `t` as children of `parent` (sizes in `units`) and appends them to
// `made`, the parent's list of template children; false as soon as one cannot be made.
bool create_template_controls(const dialog_template& t, dialog_base_units units, CWnd& parent,
                              std::vector<std::unique_ptr<CWnd>>& made);

}  // namespace ui
