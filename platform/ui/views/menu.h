#pragma once

// Menus: menu resources written as C++ tables and registered once by the program, loaded by
// id into a CMenu that a frame window shows as its menu bar. Choosing an item sends its
// command id to the frame as WM_COMMAND (posted, so that the command runs after the menu has
// closed), where the frame routes it (frame_wnd.h).

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/core/win_types.h"

namespace ui {

struct menu_item {
    std::string text;  // GBK; "&" marks the mnemonic. Empty text and no popup: a separator.
    UINT id = 0;       // the command of a plain item
    std::vector<menu_item> popup;  // the items of a drop-down
};

struct menu_template {
    UINT id = 0;
    std::vector<menu_item> items;  // the menu bar's drop-downs
};

// Copies `t`; a later template with the same id replaces an earlier one.
void register_menu_template(const menu_template& t);
// Null when no template has this id.
std::shared_ptr<const menu_template> find_menu_template(UINT id);

class CMenu {
public:
    // FALSE when no menu template has this id.
    BOOL LoadMenu(UINT nIDResource);
    // Null until a menu was loaded.
    const menu_template* content() const { return m_template.get(); }

private:
    std::shared_ptr<const menu_template> m_template;
};

}  // namespace ui
