#pragma once

// CToolTipCtrl: tips for rectangles (tools) of windows. When the mouse rests over a tool's
// rectangle in its window, the tool's text shows beside the mouse (wrapped at the maximum
// width, when one is set); outside every tool, or while the tooltip is deactivated, nothing
// shows. A tool is (window, id); without a rectangle it covers the window's client area.
// Mouse presses relayed with RelayEvent hide a tip that is showing.

#include <string>
#include <vector>

#include "platform/ui/core/control_defs.h"
#include "platform/ui/core/wnd.h"

namespace ui {

class CToolTipCtrl : public CWnd {
public:
    // A hidden window owned by `pParentWnd`; dwStyle takes the TTS_ bits.
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = 0);
    BOOL AddTool(CWnd* pWnd, const std::string& text, const RECT* lpRectTool = nullptr,
                 UINT_PTR nIDTool = 0);
    void DelTool(CWnd* pWnd, UINT_PTR nIDTool = 0);
    void SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, const RECT* lpRect);
    void UpdateTipText(const std::string& text, CWnd* pWnd, UINT_PTR nIDTool = 0);
    int GetToolCount() const;
    void Activate(BOOL bActivate);
    int SetMaxTipWidth(int iWidth);  // the width before; -1 means no limit
    void RelayEvent(MSG* pMsg);

private:
    friend class tip_filter;
    struct tool {
        HWND hwnd = 0;
        UINT_PTR id = 0;
        bool whole_client = true;
        CRect rect;
        QString text;
    };
    // The tip for `hwnd` at `point` (client coordinates); false when no tool is there.
    bool tip_at(HWND hwnd, CPoint point, QString& text, CRect& rect) const;
    tool* find(HWND hwnd, UINT_PTR id);

    std::vector<tool> m_tools;
    bool m_active = true;
    int m_max_width = -1;
};

}  // namespace ui
