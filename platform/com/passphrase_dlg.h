#pragma once

// The signing control's passphrase prompt: the certificate's subject and a masked field. OK
// keeps the typed passphrase in a buffer that wipes it and empties the field; Cancel, Escape
// and the close box keep nothing. A worker may run it: it shows on the user-interface thread.

#include <string>

#include "platform/base/zeroing_buffer.h"
#include "platform/ui/controls/edit.h"
#include "platform/ui/dialogs/dialog.h"

namespace platform::com {

class CPassphraseDlg : public ui::CDialog {
public:
    enum { IDD = 20002 };
    static constexpr int IDC_SUBJECT = 1001;
    static constexpr int IDC_PASSPHRASE = 1002;

    explicit CPassphraseDlg(std::string subject, ui::CWnd* pParent = nullptr);

    // What OK took; empty otherwise.
    const zeroing_buffer& passphrase() const { return m_passphrase; }

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    void OnOK() override;

private:
    std::string m_subject;
    zeroing_buffer m_passphrase;
    ui::CEdit m_field;
};

}  // namespace platform::com
