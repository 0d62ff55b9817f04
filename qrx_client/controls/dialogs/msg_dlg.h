#pragma once

// CMsgDlg: the client's message box (template 133): a picture, a text in the markup of the
// HTML static (line breaks "<p>" and links) and OK, OK and Cancel, or Yes and No. The style
// takes the MB_* bits: MB_OKCANCEL and MB_YESNO choose the buttons, MB_ICONERROR,
// MB_ICONQUESTION and MB_ICONINFORMATION the picture and the beep.
//
// Built on the caller's thread, given its texts and style, then run with DoModal: on the
// user-interface thread as a modal loop, from a worker on the user-interface thread while
// the worker waits for the result.

#include <string>

#include "platform/gdi/gdi_objects.h"
#include "platform/kits/html_static.h"
#include "platform/ui/dialogs/dialog.h"
#include "qrx_client/controls/statics/pic_static.h"

class CMsgDlg : public ui::CDialog {
public:
    enum { IDD = 133 };
    static constexpr int IDC_LINE = 1200;
    static constexpr int IDC_PICTURE = 1201;
    static constexpr int IDC_MESSAGE = 1202;
    static constexpr int IDC_DETAIL = 1031;

    explicit CMsgDlg(ui::CWnd* pParent = nullptr);
    ~CMsgDlg() override = default;

    // The text broken into lines for the markup control (wrap_message_text).
    void SetWrappedText(const std::string& text);
    // The text as it is, for texts that carry their own line breaks.
    void SetText(const std::string& text);
    void SetTitle(const std::string& title);
    void SetStyle(int style);
    // Shown under the picture, in bold, when not empty.
    void SetDetailText(const std::string& text);

    // IDOK or IDCANCEL, which with MB_YESNO are IDYES and IDNO; Escape and the close box
    // are IDCANCEL. -1 when the dialog could not be made.
    ui::INT_PTR DoModal() override;

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;

private:
    void place_controls();
    void choose_picture_and_beep();

    int m_style = 0;
    std::string m_text;
    std::string m_title;
    std::string m_detail;
    bool m_hasDetail = false;
    CPicStatic m_picture;
    ui::CPPHtmlStatic m_message;
    ui::CPPHtmlStatic m_detailText;
    ui::CFont m_messageFont;
    ui::CFont m_detailFont;
};
