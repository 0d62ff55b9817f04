// The dialogs that carry a runtime class answer their own class's record, named as the class
// and derived from CDialog's, and are found by that name.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/core/runtime_class.h"
#include "qrx_client/orders/close_order_dlg.h"
#include "qrx_client/orders/close_order_update_dlg.h"
#include "qrx_client/orders/combo_order_update_dlg.h"
#include "qrx_client/queries/delivery/barter_apply_dlg.h"
#include "qrx_client/queries/delivery/barter_apply_ret_dlg.h"
#include "qrx_client/queries/delivery/barter_detail_dlg.h"
#include "qrx_client/queries/pages/hold_list_dlg.h"

namespace {

using ui::CRuntimeClass;

// Wraps each dialog type's construction in a factory that returns it as a CDialog, so the rows for
// different dialog types share one table type and each dialog is built only when the loop calls
// its row's make.
template <class Dialog>
std::function<std::unique_ptr<ui::CDialog>()> maker() {
    return [] { return std::make_unique<Dialog>(); };
}

// Each row pairs the expected class name with the record from RUNTIME_CLASS and a factory; the
// name is checked both as the record's own name and as the key CRuntimeClass::FromName finds it
// by.
TEST(DialogClasses, EachDialogAnswersItsOwnClass) {
    const struct {
        const char* name;
        const CRuntimeClass* record;
        std::function<std::unique_ptr<ui::CDialog>()> make;
    } rows[] = {
        {"CCloseOrderDlg", RUNTIME_CLASS(CCloseOrderDlg), maker<CCloseOrderDlg>()},
        {"CCloseOrederUpdateDlg", RUNTIME_CLASS(CCloseOrederUpdateDlg),
         maker<CCloseOrederUpdateDlg>()},
        {"CComboOrderUpdateDlg", RUNTIME_CLASS(CComboOrderUpdateDlg),
         maker<CComboOrderUpdateDlg>()},
        {"CHoldListDlg", RUNTIME_CLASS(CHoldListDlg), maker<CHoldListDlg>()},
        {"CBarterDetailDlg", RUNTIME_CLASS(CBarterDetailDlg), maker<CBarterDetailDlg>()},
        {"CBarterApplyDlg", RUNTIME_CLASS(CBarterApplyDlg), maker<CBarterApplyDlg>()},
        {"CBarterApplyRetDlg", RUNTIME_CLASS(CBarterApplyRetDlg), maker<CBarterApplyRetDlg>()},
    };
    // SCOPED_TRACE tags every failure below with the row's name, so a failing check shows which
    // dialog broke it.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::unique_ptr<ui::CDialog> dialog = row.make();
        EXPECT_EQ(dialog->GetRuntimeClass(), row.record);
        EXPECT_EQ(std::string(row.record->m_lpszClassName), row.name);
        // The record's base must be CDialog's record itself, while IsKindOf with CWnd checks that
        // the chain of bases reaches CWnd.
        EXPECT_EQ(row.record->m_pBaseClass, RUNTIME_CLASS(ui::CDialog));
        EXPECT_TRUE(dialog->IsKindOf(RUNTIME_CLASS(ui::CWnd)));
        EXPECT_EQ(CRuntimeClass::FromName(row.name), row.record);
        // The name lookup finds the record, yet creating through it yields null for every row
        // here.
        EXPECT_EQ(CRuntimeClass::CreateObject(row.name), nullptr)
            << "made by their owners, not through the record";
    }
}

}  // namespace
