#pragma once

// CLoadingDlg: the wait indicator's window (template 135): a borderless, rounded, 182/255
// opaque grey window with the animated "pic/loading.gif", modal over its owner's window.
// It refuses Enter, Escape, Alt+F4 and every close request; only the wait indicator ends it
// (wait_indicator.h), and it deletes itself when its window is gone.

#include <functional>
#include <memory>

#include "platform/kits/picture_ex.h"
#include "platform/ui/dialogs/dialog.h"

namespace ui::detail {
class owner_disabled;
}

class CLoadingDlg : public ui::CDialog {
public:
    enum { IDD = 135 };
    static constexpr int IDC_PICTURE = 1136;
    static constexpr ui::COLORREF background = ui::RGB(85, 85, 85);
    static constexpr ui::BYTE opacity = 182;

    // `gone` runs on the user-interface thread with the window's handle once the window is
    // gone, just before the object deletes itself.
    CLoadingDlg(ui::CWnd* pParent, std::function<void(ui::HWND)> gone);

    ~CLoadingDlg() override;

    // Makes the window, modal over the owner's window. User-interface thread; false when
    // the window could not be made (the object then belongs to the caller still).
    bool Open();

    ui::BOOL PreTranslateMessage(ui::MSG* pMsg) override;

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    ui::LRESULT DefWindowProc(ui::UINT message, ui::WPARAM wParam, ui::LPARAM lParam) override;
    void OnOK() override {}
    void OnCancel() override {}
    void PostNcDestroy() override;

    ui::LRESULT OnEraseBkgnd(ui::WPARAM, ui::LPARAM);
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    ui::CWnd* m_parent;
    std::function<void(ui::HWND)> m_gone;
    ui::HWND m_window = 0;  // the handle the window had
    ui::CPictureEx m_picture;
    // The owner takes no input while the indicator shows, as under any other modal.
    std::unique_ptr<ui::detail::owner_disabled> m_owner_disabled;
    ui::CSize m_shaped;  // the client size the window's region was made for
};
