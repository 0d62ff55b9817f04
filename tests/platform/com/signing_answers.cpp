/*
 * Answers the signing dialogs from the user-interface thread while a worker runs the code under
 * test, and checks a signature with OpenSSL. run_answering gives the work and a polling callback
 * to ui_test::run_worker_turning with a limit of 20000. Each poll calls answer_shown_dialog, which
 * finds a visible picker or passphrase dialog not yet in answered, adds its handle there so it is
 * answered only once, then fills it in and clicks. What each dialog showed goes into a seen.
 * verifies decodes the DER, loads the CA, and checks the detached content, the SHA-256 digest and
 * the first signer.
 */
#include "tests/platform/com/signing_answers.h"

#include <gtest/gtest.h>
#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <memory>
#include <set>
#include <thread>

#include "platform/com/cert_picker_dlg.h"
#include "platform/com/passphrase_dlg.h"
#include "platform/ui/controls/list_box.h"
#include "platform/ui/core/wnd_widget.h"
#include "tests/platform/ui/ui_test_app.h"
#include "tests/platform/ui/visible_dialog.h"

namespace signing_test {
namespace {

// A Qt mouse click on the control's widget, so the dialog's own button handling runs as it would
// for a user.
void click(ui::CWnd& dialog, int id) {
    QTest::mouseClick(dialog.GetDlgItem(id)->GetQWidget(), Qt::LeftButton);
}

// The rows, the selection and the image are taken before any change, so seen shows the picker as
// it opened.
void answer_picker(platform::com::CCertPickerDlg& picker, const answers& a, seen& out) {
    auto* list =
        static_cast<ui::CListBox*>(picker.GetDlgItem(platform::com::CCertPickerDlg::IDC_SUBJECTS));
    for (int i = 0; i < list->GetCount(); ++i) {
        std::string row;
        list->GetText(i, row);
        out.listed.push_back(row);
    }
    out.preselected = list->GetCurSel();
    out.picker = picker.GetQWidget()->grab().toImage();
    if (!a.pick) {
        click(picker, ui::IDCANCEL);
        return;
    }
    // With -1 the preselected row stays as it is, and OK confirms it.
    if (a.pick_index >= 0) {
        list->SetCurSel(a.pick_index);
    }
    click(picker, ui::IDOK);
}

void answer_prompt(platform::com::CPassphraseDlg& prompt, const answers& a, seen& out) {
    ++out.prompts;
    if (!a.passphrase) {
        click(prompt, ui::IDCANCEL);
        return;
    }
    // The image is grabbed after typing, so it shows the filled field. On the cancel path no image
    // is taken and prompt stays null.
    prompt.GetDlgItem(platform::com::CPassphraseDlg::IDC_PASSPHRASE)->SetWindowText(*a.passphrase);
    out.prompt = prompt.GetQWidget()->grab().toImage();
    click(prompt, ui::IDOK);
}

}  // namespace

// The picker is looked for first. Each call answers at most one dialog, and does nothing when
// neither is showing.
void answer_shown_dialog(const answers& a, seen& out, std::set<ui::HWND>& answered) {
    if (auto* picker = ui_test::visible_dialog<platform::com::CCertPickerDlg>(answered)) {
        // The handle goes into answered before the dialog is answered, so a later poll does not
        // answer it again while it closes.
        answered.insert(picker->GetSafeHwnd());
        answer_picker(*picker, a, out);
    } else if (auto* prompt = ui_test::visible_dialog<platform::com::CPassphraseDlg>(answered)) {
        answered.insert(prompt->GetSafeHwnd());
        answer_prompt(*prompt, a, out);
    }
}

seen run_answering(const std::function<void()>& work, const answers& a) {
    seen out;
    std::set<ui::HWND> answered;
    EXPECT_TRUE(ui_test::run_worker_turning(
        work, [&] { answer_shown_dialog(a, out, answered); }, 20000));
    return out;
}

bool verifies(const std::string& der, const std::string& data, const std::string& ca_pem,
              std::string& signer_subject) {
    using bio_ptr = std::unique_ptr<BIO, decltype(&BIO_free)>;
    const auto* p = reinterpret_cast<const unsigned char*>(der.data());
    std::unique_ptr<CMS_ContentInfo, decltype(&CMS_ContentInfo_free)> cms(
        d2i_CMS_ContentInfo(nullptr, &p, static_cast<long>(der.size())), &CMS_ContentInfo_free);
    bio_ptr ca_in(BIO_new_mem_buf(ca_pem.data(), static_cast<int>(ca_pem.size())), &BIO_free);
    std::unique_ptr<X509, decltype(&X509_free)> ca(
        PEM_read_bio_X509(ca_in.get(), nullptr, nullptr, nullptr), &X509_free);
    std::unique_ptr<X509_STORE, decltype(&X509_STORE_free)> store(X509_STORE_new(),
                                                                  &X509_STORE_free);
    bio_ptr content(BIO_new_mem_buf(data.data(), static_cast<int>(data.size())), &BIO_free);
    // Any failure clears the OpenSSL error queue so it does not carry into later calls. With no
    // extra certificates passed, only those carried in the CMS are used, and CMS_BINARY compares
    // the content bytes without newline translation.
    if (!cms || !ca || !store || X509_STORE_add_cert(store.get(), ca.get()) != 1 ||
        CMS_is_detached(cms.get()) != 1 ||
        CMS_verify(cms.get(), nullptr, store.get(), content.get(), nullptr, CMS_BINARY) != 1) {
        ERR_clear_error();
        return false;
    }
    // Only the first signer is checked, and its digest must be SHA-256.
    CMS_SignerInfo* si = sk_CMS_SignerInfo_value(CMS_get0_SignerInfos(cms.get()), 0);
    X509_ALGOR* digest = nullptr;
    CMS_SignerInfo_get0_algs(si, nullptr, nullptr, &digest, nullptr);
    const ASN1_OBJECT* digest_oid = nullptr;
    X509_ALGOR_get0(&digest_oid, nullptr, nullptr, digest);
    if (OBJ_obj2nid(digest_oid) != NID_sha256) {
        return false;
    }
    STACK_OF(X509)* signers = CMS_get0_signers(cms.get());
    bio_ptr name(BIO_new(BIO_s_mem()), &BIO_free);
    X509_NAME_print_ex(name.get(), X509_get_subject_name(sk_X509_value(signers, 0)), 0,
                       XN_FLAG_RFC2253);
    // The stack from CMS_get0_signers is freed on its own; the certificates in it belong to the
    // CMS.
    sk_X509_free(signers);
    char* text = nullptr;
    // The memory BIO's text is not NUL-terminated, so the subject is copied with its explicit
    // length.
    const long size = BIO_get_mem_data(name.get(), &text);
    signer_subject.assign(text, static_cast<std::size_t>(size));
    return true;
}

}  // namespace signing_test
