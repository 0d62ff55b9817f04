#pragma once

// CStatusBar: the bar at the bottom of a frame window (id AFX_IDW_STATUS_BAR, placed by the
// frame's layout). It shows a row of panes, each a sunken box with one line of text: the
// first pane with SBPS_STRETCH takes the width the others leave, every other pane keeps its
// width. The panes are known by their indicator ids; an indicator's text starts as the
// string of its id (string_table.h), and its width is that text's.
//
// The keyboard lock indicators (Caps Lock, Num Lock, Scroll Lock) are as wide as "CAP",
// "NUM" and "SCRL" and show that text while their lock is on, nothing while it is off. The
// bar reads the locks (lock_keys.h) when its panes are set and each time the X server reports
// that a keyboard light changed; where they cannot be read the panes stay empty.
//
// The public operations may be called from any thread (they run on the user-interface
// thread); handlers run on the user-interface thread.

#include <string>
#include <vector>

#include "platform/ui/core/wnd.h"

namespace ui {

inline constexpr UINT ID_SEPARATOR = 0;
inline constexpr UINT ID_INDICATOR_CAPS = 0xE112;
inline constexpr UINT ID_INDICATOR_NUM = 0xE113;
inline constexpr UINT ID_INDICATOR_SCRL = 0xE114;

// Pane styles.
inline constexpr UINT SBPS_NORMAL = 0x0000;
inline constexpr UINT SBPS_NOBORDERS = 0x0100;
inline constexpr UINT SBPS_STRETCH = 0x0800;

// The bar's place in its frame.
inline constexpr DWORD CBRS_BOTTOM = 0x8000;

class CStatusBar : public CWnd {
public:
    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM,
                UINT nID = AFX_IDW_STATUS_BAR);
    // One pane per id; ID_SEPARATOR makes an empty pane, and the first one stretches.
    BOOL SetIndicators(const UINT* lpIDArray, int nIDCount);

    // The index of the pane with indicator id `nIDFind`; -1 for none.
    int CommandToIndex(UINT nIDFind) const;
    // `cxWidth` is the width of the pane's text area, without its border.
    void SetPaneInfo(int nIndex, UINT nID, UINT nStyle, int cxWidth);
    void GetPaneInfo(int nIndex, UINT& nID, UINT& nStyle, int& cxWidth) const;
    BOOL SetPaneText(int nIndex, const std::string& text, BOOL bUpdate = TRUE);
    std::string GetPaneText(int nIndex) const;
    // The pane's box in the bar's client coordinates; empty for a bad index.
    void GetItemRect(int nIndex, RECT* lpRect) const;

    // Places of the boxes: the bar's margin, the gap between panes, the text's inset.
    static constexpr int margin = 2;
    static constexpr int gap = 2;
    static constexpr int inset = 2;

protected:
    QWidget* CreateWidget(QWidget* parent) override;

private:
    class bar_widget;
    struct pane {
        UINT id = ID_SEPARATOR;
        UINT style = SBPS_NORMAL;
        int width = 0;
        std::string text;  // GBK
    };
    // The boxes for a bar of `bar_width` x `bar_height` pixels.
    std::vector<CRect> boxes(int bar_width, int bar_height) const;
    int text_width(const std::string& text) const;
    void paint(QWidget* widget) const;
    // Gives the lock indicators the state of their keys; repaints what changed. Runs when the
    // panes are set and each time a keyboard light changes.
    void update_lock_indicators();

    std::vector<pane> m_panes;  // user-interface thread
};

}  // namespace ui
