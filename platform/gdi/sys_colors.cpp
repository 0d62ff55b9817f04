/*
 * Answers system colour, brush and metric queries from fixed values: a compile-time colour table,
 * brushes made from that table on first use, and a switch of sizes in which only the screen size
 * asks the primary screen. Indices with no table entry hold CLR_INVALID, and known treats them as
 * unknown in every lookup.
 */
#include "platform/gdi/sys_colors.h"

#include <QGuiApplication>
#include <QScreen>
#include <array>
#include <memory>
#include <mutex>

namespace ui {
namespace {

// The table runs to the highest index used, so gap indices such as 1 to 4 exist in it but are
// unknown.
constexpr int color_count = COLOR_3DLIGHT + 1;

constexpr std::array<COLORREF, color_count> colors = [] {
    std::array<COLORREF, color_count> c{};
    // Gaps are filled with CLR_INVALID so that known can tell them from real colours.
    c.fill(CLR_INVALID);
    c[COLOR_SCROLLBAR] = RGB(200, 200, 200);
    c[COLOR_WINDOW] = RGB(255, 255, 255);
    c[COLOR_MENUTEXT] = RGB(0, 0, 0);
    c[COLOR_WINDOWTEXT] = RGB(0, 0, 0);
    c[COLOR_INACTIVEBORDER] = RGB(244, 247, 252);
    c[COLOR_HIGHLIGHT] = RGB(0, 120, 215);
    c[COLOR_HIGHLIGHTTEXT] = RGB(255, 255, 255);
    c[COLOR_BTNFACE] = RGB(240, 240, 240);
    c[COLOR_BTNSHADOW] = RGB(160, 160, 160);
    c[COLOR_GRAYTEXT] = RGB(109, 109, 109);
    c[COLOR_BTNTEXT] = RGB(0, 0, 0);
    c[COLOR_BTNHIGHLIGHT] = RGB(255, 255, 255);
    c[COLOR_3DDKSHADOW] = RGB(105, 105, 105);
    c[COLOR_3DLIGHT] = RGB(227, 227, 227);
    return c;
}();

bool known(int nIndex) {
    return nIndex >= 0 && nIndex < color_count &&
           colors[static_cast<std::size_t>(nIndex)] != CLR_INVALID;
}

}  // namespace

COLORREF GetSysColor(int nIndex) {
    return known(nIndex) ? colors[static_cast<std::size_t>(nIndex)] : RGB(0, 0, 0);
}

CBrush* GetSysColorBrush(int nIndex) {
    // call_once builds a brush for each known index a single time, even when threads race. The
    // brushes live until the program ends, and callers must not delete them.
    static std::array<std::unique_ptr<CBrush>, color_count> brushes;
    static std::once_flag once;
    std::call_once(once, [] {
        for (int i = 0; i < color_count; ++i) {
            if (known(i)) {
                brushes[static_cast<std::size_t>(i)] = std::make_unique<CBrush>(GetSysColor(i));
            }
        }
    });
    return known(nIndex) ? brushes[static_cast<std::size_t>(nIndex)].get() : nullptr;
}

int GetSystemMetrics(int nIndex) {
    switch (nIndex) {
        case SM_CXSCREEN:
        case SM_CYSCREEN: {
            const QScreen* screen = QGuiApplication::primaryScreen();
            // With no primary screen, both sizes are 0.
            if (screen == nullptr) {
                return 0;
            }
            return nIndex == SM_CXSCREEN ? screen->geometry().width() : screen->geometry().height();
        }
        case SM_CXVSCROLL:
        // Scroll bar thickness and edge size are fixed pixel counts that do not depend on the
        // screen.
        case SM_CYHSCROLL: return 17;
        case SM_CXEDGE:
        case SM_CYEDGE: return 2;
        default: return 0;
    }
}

}  // namespace ui
