// Runtime classes: a class made by its name through its record, each object answering its own
// class's record, the line of records up to CObject, and names that make nothing.

#include "platform/ui/core/runtime_class.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/ui/controls/static_ctrl.h"
#include "platform/ui/core/wnd.h"
#include "platform/ui/dialogs/dialog.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

// DECLARE_DYNCREATE gives the class a record that can also make objects, so CreateObject by name
// returns a new CMadePane.
class CMadePane : public CWnd {
    DECLARE_DYNCREATE(CMadePane)

public:
    // Set only by the member initializer, so reading 41 on a made object shows its constructor ran
    // rather than bare memory being handed back.
    int marker = 41;
};
// The record names CWnd as its base, which gives the line CMadePane CWnd CObject walked in the
// second test.
IMPLEMENT_DYNCREATE(CMadePane, CWnd)

// Has a record, but is not made through it.
class CNamedSheet : public CDialog {
    // DECLARE_DYNAMIC gives a record without a way to make objects; the last test expects
    // CreateObject through it to return null.
    DECLARE_DYNAMIC(CNamedSheet)

public:
    // A default constructor is needed because the second test builds this class on the stack.
    CNamedSheet() : CDialog(0) {}
};
IMPLEMENT_DYNAMIC(CNamedSheet, CDialog)

// Declares no class of its own: it answers its base's.
class CPlainPane : public CMadePane {};

TEST(RuntimeClass, AClassIsMadeByItsNameThroughItsRecord) {
    const CRuntimeClass* record = CRuntimeClass::FromName("CMadePane");
    ASSERT_EQ(record, RUNTIME_CLASS(CMadePane));
    EXPECT_STREQ(record->m_lpszClassName, "CMadePane");

    // CreateObject hands back a CObject pointer that the caller owns; the unique_ptr frees it at
    // the end of the test.
    std::unique_ptr<CObject> made(CRuntimeClass::CreateObject("CMadePane"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(CMadePane));
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CWnd)));
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(made->IsKindOf(RUNTIME_CLASS(CDialog)));
    // The cast rests on the record check above, which proved the object is a CMadePane.
    auto* pane = static_cast<CMadePane*>(made.get());
    EXPECT_EQ(pane->marker, 41) << "constructed as its class";
    // The made object works as a full window: once created, its handle maps back to this same
    // object.
    ASSERT_TRUE(pane->CreateEx(0, "made", WS_POPUP | WS_VISIBLE, CRect(0, 0, 80, 40), nullptr, 0));
    EXPECT_EQ(CWnd::FromHandle(pane->GetSafeHwnd()), pane);
    pane->DestroyWindow();
    // Deferred work is flushed while the object still lives; `made` is freed only when the test
    // ends.
    ui_test::flush_deferred();

    const std::unique_ptr<CMadePane> typed = create_object<CMadePane>();
    ASSERT_NE(typed, nullptr);
    EXPECT_EQ(typed->GetRuntimeClass(), RUNTIME_CLASS(CMadePane));
    // `made` is still alive here, so two live objects are compared and the addresses must differ.
    EXPECT_NE(typed.get(), pane) << "a new object each time";
}

TEST(RuntimeClass, EachObjectAnswersItsOwnClassAndItsLine) {
    CNamedSheet sheet;
    CDialog dialog(0);
    CStatic label;
    CWnd window;
    // Its class declares no record, so it answers CMadePane's record, as the last row expects.
    CPlainPane plain;
    const struct {
        const CObject* object;
        const CRuntimeClass* record;
        const char* line;
    } rows[] = {
        {&sheet, RUNTIME_CLASS(CNamedSheet), "CNamedSheet CDialog CWnd CObject"},
        {&dialog, RUNTIME_CLASS(CDialog), "CDialog CWnd CObject"},
        {&label, RUNTIME_CLASS(CStatic), "CStatic CWnd CObject"},
        {&window, RUNTIME_CLASS(CWnd), "CWnd CObject"},
        {&plain, RUNTIME_CLASS(CMadePane), "CMadePane CWnd CObject"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        EXPECT_EQ(row.object->GetRuntimeClass(), row.record);
        std::string line;
        // Walks base records until m_pBaseClass is null; for the sheet this visits CNamedSheet,
        // CDialog, CWnd, CObject and then stops.
        for (const CRuntimeClass* r = row.object->GetRuntimeClass(); r != nullptr;
             r = r->m_pBaseClass) {
            // A space goes in only before the second and later names, so the built line has no
            // leading space.
            line += (line.empty() ? "" : " ") + std::string(r->m_lpszClassName);
            EXPECT_TRUE(row.object->IsKindOf(r));
            // Each record on the line must be found again by its own name, whether or not it can
            // make objects.
            EXPECT_EQ(CRuntimeClass::FromName(r->m_lpszClassName), r);
        }
        EXPECT_EQ(line, row.line);
    }
    EXPECT_FALSE(sheet.IsKindOf(RUNTIME_CLASS(CStatic)));
    EXPECT_FALSE(window.IsKindOf(RUNTIME_CLASS(CDialog)));
}

TEST(RuntimeClass, NamesThatMakeNothing) {
    // Unknown, wrong-case and empty names, and also registered names that are expected not to make
    // objects by name.
    const char* names[] = {"CNoSuchClass", "cmadepane", "", "CNamedSheet", "CDialog", "CObject"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(CRuntimeClass::CreateObject(name), nullptr);
    }
    EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName("cmadepane"), nullptr) << "names compare with case";
    // A null name returns null instead of being looked up.
    EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
    EXPECT_EQ(RUNTIME_CLASS(CNamedSheet)->CreateObject(), nullptr) << "not declared creatable";
}

}  // namespace
