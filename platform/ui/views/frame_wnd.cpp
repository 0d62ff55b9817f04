#include "platform/ui/views/frame_wnd.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QWidget>
#include <algorithm>

#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/string_table.h"
#include "platform/ui/core/win_app.h"
#include "platform/ui/views/menu.h"

namespace ui {
namespace {

// The size a top-level frame first has, before its owner shows it as it wants.
constexpr CRect default_top_level_rect(0, 0, 1024, 768);
// No limit on the largest size a frame may take.
constexpr int unlimited_size = QWIDGETSIZE_MAX;

// A docking area: a child of the frame along one side, holding the bars docked there.
class docking_area : public CWnd {
protected:
    void PostNcDestroy() override { delete this; }
};

struct docking_side {
    DWORD align;
    UINT id;
};

constexpr docking_side docking_sides[] = {{CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP},
                                          {CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM},
                                          {CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT},
                                          {CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT}};

// The room the visible bars of `area` need across its side: their extent from the area's
// edge, height for the top and bottom areas, width for the others.
int docking_thickness(const CWnd& area, bool across_width) {
    int thickness = 0;
    for (const QWidget* bar :
         area.GetQWidget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!bar->isHidden()) {
            const QRect place = bar->geometry();
            thickness = std::max(thickness, across_width ? place.bottom() + 1 : place.right() + 1);
        }
    }
    return thickness;
}

// Places a new top-level frame as the system places a new overlapped window: its frame, title
// bar included, on the primary screen's work area, centred where it fits and else from the
// area's top left corner. The window manager restores a maximised frame there, so its title
// bar stays in reach.
void place_top_level(QWidget& frame) {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) {
        return;
    }
    const QRect area = screen->availableGeometry();
    const QSize size = frame.size();
    // Before the window is shown, a top-level window's position is its frame's.
    frame.move(area.left() + std::max(0, (area.width() - size.width()) / 2),
               area.top() + std::max(0, (area.height() - size.height()) / 2));
}

void add_items(QMenu* menu, const std::vector<menu_item>& items, HWND frame) {
    for (const menu_item& item : items) {
        if (!item.popup.empty()) {
            add_items(menu->addMenu(gbk_to_qstring(item.text)), item.popup, frame);
        } else if (item.text.empty()) {
            menu->addSeparator();
        } else {
            const UINT id = item.id;
            QAction* action = menu->addAction(gbk_to_qstring(item.text));
            // Posted: the command runs once the menu has closed, like any command.
            QObject::connect(action, &QAction::triggered,
                             [frame, id] { PostMessage(frame, WM_COMMAND, MAKEWPARAM(id, 0), 0); });
        }
    }
}

}  // namespace

BEGIN_MESSAGE_MAP(CFrameWnd, CWnd)
ON_WM_CREATE()
ON_WM_SIZE()
ON_WM_CLOSE()
ON_MESSAGE(WM_STYLECHANGED, &CFrameWnd::OnStyleChanged)
END_MESSAGE_MAP()

BOOL CFrameWnd::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd,
                          CCreateContext* pContext) {
    if (!is_ui_thread()) {
        return call_on_ui(
            [&] { return LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext); }, FALSE);
    }
    CRect rect = default_top_level_rect;
    if ((dwDefaultStyle & WS_CHILD) && pParentWnd != nullptr) {
        pParentWnd->GetClientRect(&rect);
    }
    m_create_context = pContext;
    m_title = load_string(nIDResource);
    if (!CreateEx(0, m_title, dwDefaultStyle, rect, pParentWnd, 0)) {
        // A frame that ends its window deletes itself (PostNcDestroy): this object may be gone.
        return FALSE;
    }
    m_create_context = nullptr;
    if (GetQWidget()->isWindow()) {
        place_top_level(*GetQWidget());
    }
    apply_min_max_info();
    RecalcLayout();
    OnUpdateFrameTitle();
    return TRUE;
}

void CFrameWnd::SetTitle(const std::string& title) {
    m_title = title;
    OnUpdateFrameTitle();
}

void CFrameWnd::OnUpdateFrameTitle() { UpdateFrameTitleForDocument({}); }

void CFrameWnd::UpdateFrameTitleForDocument(const std::string& added) {
    const DWORD style = GetStyle();
    if ((style & FWS_ADDTOTITLE) == 0 || GetSafeHwnd() == 0) {
        return;
    }
    if (added.empty()) {
        SetWindowText(m_title);
    } else {
        SetWindowText((style & FWS_PREFIXTITLE) ? added + " - " + m_title
                                                : m_title + " - " + added);
    }
}

LRESULT CFrameWnd::OnStyleChanged(WPARAM, LPARAM) {
    OnUpdateFrameTitle();
    return 0;
}

void CFrameWnd::EnableDocking(DWORD dwDockStyle) {
    for (const docking_side& side : docking_sides) {
        if ((dwDockStyle & side.align) == 0 || GetDlgItem(static_cast<int>(side.id)) != nullptr) {
            continue;
        }
        auto* area = new docking_area;
        if (!area->Create("", WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, side.id)) {
            // The frame works on without the area; bars meant for that side cannot dock.
            qWarning("The frame's docking area %u could not be created", side.id);
            delete area;
        }
    }
    RecalcLayout();
}

CRect CFrameWnd::place_docking_areas(CRect area) {
    // In the order of docking_sides: the top and bottom areas across the whole width, the
    // left and right ones between them.
    for (const docking_side& side : docking_sides) {
        CWnd* docked = GetDlgItem(static_cast<int>(side.id));
        if (docked == nullptr) {
            continue;
        }
        const bool across = side.align == CBRS_ALIGN_TOP || side.align == CBRS_ALIGN_BOTTOM;
        const int room =
            std::min(docking_thickness(*docked, across), across ? area.Height() : area.Width());
        CRect place = area;
        switch (side.align) {
            case CBRS_ALIGN_TOP: place.bottom = area.top += room; break;
            case CBRS_ALIGN_BOTTOM: place.top = area.bottom -= room; break;
            case CBRS_ALIGN_LEFT: place.right = area.left += room; break;
            default: place.left = area.right -= room; break;
        }
        docked->MoveWindow(place);
    }
    return area;
}

void CFrameWnd::apply_min_max_info() {
    MINMAXINFO info;
    info.ptMaxTrackSize = POINT{unlimited_size, unlimited_size};
    SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    QWidget* w = GetQWidget();
    if (w == nullptr || (info.ptMinTrackSize.x <= 0 && info.ptMinTrackSize.y <= 0)) {
        return;
    }
    // The track sizes count the window's frame; Qt's minimum is the inner size.
    const int frame_w = w->isWindow() ? w->frameGeometry().width() - w->geometry().width() : 0;
    const int frame_h = w->isWindow() ? w->frameGeometry().height() - w->geometry().height() : 0;
    w->setMinimumSize(std::max(0, info.ptMinTrackSize.x - frame_w),
                      std::max(0, info.ptMinTrackSize.y - frame_h));
}

int CFrameWnd::OnCreate(CREATESTRUCT* lpcs) {
    return OnCreateClient(lpcs, m_create_context) ? 0 : -1;
}

BOOL CFrameWnd::OnCreateClient(CREATESTRUCT*, CCreateContext*) { return TRUE; }

void CFrameWnd::OnSize(UINT, int, int) { RecalcLayout(); }

void CFrameWnd::OnClose() { DestroyWindow(); }

BOOL CFrameWnd::SetMenu(CMenu* pMenu) {
    QWidget* w = GetQWidget();
    if (w == nullptr) {
        return FALSE;
    }
    m_menu = pMenu;
    build_menu_bar();
    RecalcLayout();
    return TRUE;
}

void CFrameWnd::build_menu_bar() {
    delete m_menu_bar.data();
    const menu_template* content = m_menu != nullptr ? m_menu->content() : nullptr;
    if (content == nullptr) {
        return;
    }
    auto* bar = new QMenuBar(GetQWidget());
    // A window's menu bar belongs to the window, not to a global menu of the desktop.
    bar->setNativeMenuBar(false);
    const HWND frame = GetSafeHwnd();
    for (const menu_item& item : content->items) {
        if (item.popup.empty()) {
            continue;
        }
        add_items(bar->addMenu(gbk_to_qstring(item.text)), item.popup, frame);
    }
    bar->show();
    m_menu_bar = bar;
}

void CFrameWnd::SetActiveView(CWnd* pView) {
    m_active_view = pView != nullptr ? pView->GetSafeHwnd() : 0;
}

CWnd* CFrameWnd::GetActiveView() const { return FromHandle(m_active_view); }

void CFrameWnd::RecalcLayout() {
    QWidget* w = GetQWidget();
    if (w == nullptr) {
        return;
    }
    CRect client;
    GetClientRect(&client);
    int top = 0;
    int bottom = client.bottom;
    if (m_menu_bar != nullptr) {
        const int h = m_menu_bar->sizeHint().height();
        m_menu_bar->setGeometry(0, 0, client.Width(), h);
        top = h;
    }
    CWnd* status = GetDlgItem(AFX_IDW_STATUS_BAR);
    if (status != nullptr && (status->GetStyle() & WS_VISIBLE)) {
        const int h = status->GetQWidget()->sizeHint().height();
        bottom = std::max(top, bottom - h);
        status->MoveWindow(0, bottom, client.Width(), client.bottom - bottom);
    }
    const CRect rest = place_docking_areas(CRect(0, top, client.Width(), bottom));
    if (CWnd* pane = GetDlgItem(AFX_IDW_PANE_FIRST)) {
        pane->MoveWindow(rest);
    }
}

BOOL CFrameWnd::RouteCommand(WPARAM wParam) {
    CWnd* view = GetActiveView();
    if (view != nullptr && view->SendMessage(WM_COMMAND, wParam, 0) != 0) {
        return TRUE;
    }
    return CWnd::OnCommand(wParam, 0);
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam) {
    if (lParam != 0) {
        return CWnd::OnCommand(wParam, lParam);
    }
    if (RouteCommand(wParam)) {
        return TRUE;
    }
    CWinApp* app = AfxGetApp();
    if ((GetStyle() & WS_CHILD) == 0 && app != nullptr) {
        return app->OnCommand(LOWORD(wParam));
    }
    return FALSE;
}

}  // namespace ui
