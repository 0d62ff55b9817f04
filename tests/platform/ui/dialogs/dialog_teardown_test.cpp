#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <QTest>
#include <QWidget>
#include <cstddef>
#include <memory>
#include <new>
#include <utility>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combo_box.h"
#include "platform/ui/controls/list_ctrl.h"
#include "platform/ui/controls/tree_ctrl.h"
#include "platform/ui/dialogs/dialog.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;

constexpr UINT IDD_PICKER_OWNER = 9201;
constexpr UINT IDD_PICKER = 9202;
constexpr int IDC_CLOSE_PICKER = 100;
constexpr int IDC_PICKER_LIST = 101;
constexpr int IDC_PICKER_TREE = 102;
constexpr int IDC_PICKER_COMBO = 103;

void register_picker_templates() {
    static const bool done = [] {
        register_dialog_template(
            {IDD_PICKER_OWNER,
             "owner",
             WS_POPUP | WS_CAPTION | WS_VISIBLE,
             0,
             0,
             0,
             300,
             200,
             "\xCB\xCE\xCC\xE5",
             9,
             {{"Button", IDC_CLOSE_PICKER, "close", 10, 10, 50, 14, WS_VISIBLE | WS_TABSTOP}}});
        register_dialog_template({IDD_PICKER,
                                  "picker",
                                  WS_POPUP | WS_CAPTION,
                                  0,
                                  0,
                                  0,
                                  260,
                                  180,
                                  "\xCB\xCE\xCC\xE5",
                                  9,
                                  {
                                      {"SysListView32", IDC_PICKER_LIST, "", 5, 5, 120, 80,
                                       WS_VISIBLE | LVS_REPORT | LVS_OWNERDRAWFIXED},
                                      {"SysTreeView32", IDC_PICKER_TREE, "", 130, 5, 120, 80,
                                       WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT},
                                      {"ComboBox", IDC_PICKER_COMBO, "", 5, 95, 120, 60,
                                       WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED},
                                  }});
        return true;
    }();
    (void)done;
}

// A dialog whose controls Qt asks about their items while it lays them out and paints: an
// owner-drawn list (row height), a tree with an item height, an owner-drawn combo box.
class CPickerDlg : public CDialog {
public:
    CPickerDlg() : CDialog(IDD_PICKER) {}
    ~CPickerDlg() override { DestroyInDestructor(); }

    CListCtrl m_list;
    CTreeCtrl m_tree;
    CComboBox m_combo;

    // Fills the empty controls; their views lay the items out when next asked.
    void fill() {
        for (int i = 0; i < 5; ++i) {
            m_list.InsertItem(i, "row");
            m_list.SetItemText(i, 1, "1000");
            const HTREEITEM parent = m_tree.InsertItem("parent");
            m_tree.InsertItem("child", parent);
            m_tree.Expand(parent, TVE_EXPAND);
            m_combo.AddString("choice");
        }
    }

protected:
    void DoDataExchange(CDataExchange* pDX) override {
        DDX_Control(pDX, IDC_PICKER_LIST, m_list);
        DDX_Control(pDX, IDC_PICKER_TREE, m_tree);
        DDX_Control(pDX, IDC_PICKER_COMBO, m_combo);
    }
    BOOL OnInitDialog() override {
        CDialog::OnInitDialog();
        m_list.InsertColumn(0, "product", LVCFMT_LEFT, 60);
        m_list.InsertColumn(1, "weight", LVCFMT_LEFT, 50);
        m_tree.SetItemHeight(20);
        return TRUE;
    }
};

// Memory of its own for one object, given back to the system once the object is gone, as a
// worker's stack is when the worker ends: a later touch of the object faults in every build.
class own_pages {
public:
    explicit own_pages(std::size_t size)
        : size_((size / page() + 1) * page()),
          at_(mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
    ~own_pages() { munmap(at_, size_); }
    own_pages(const own_pages&) = delete;
    own_pages& operator=(const own_pages&) = delete;
    void* get() const { return at_ != MAP_FAILED ? at_ : nullptr; }

private:
    static std::size_t page() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }
    std::size_t size_;
    void* at_;
};

// Holds a modeless picker that its button's click closes: the picker's window ends while the
// click is handled, so its widget waits for a deferred delete, and its object (with its
// memory) is gone when the click returns.
class COwnerDlg : public CDialog {
public:
    COwnerDlg() : CDialog(IDD_PICKER_OWNER) { register_picker_templates(); }
    ~COwnerDlg() override { DestroyInDestructor(); }

    CPickerDlg* open_picker() {
        memory_ = std::make_unique<own_pages>(sizeof(CPickerDlg));
        if (memory_->get() == nullptr) {
            return nullptr;
        }
        picker_ = new (memory_->get()) CPickerDlg();
        if (!picker_->Create(IDD_PICKER, this)) {
            return nullptr;
        }
        picker_->ShowWindow(SW_SHOW);
        return picker_;
    }
    bool picker_gone() const { return picker_ == nullptr; }

protected:
    void OnClosePicker() {
        // The first page came in just before: the views lay their items out when next asked.
        picker_->fill();
        picker_->DestroyWindow();
        std::exchange(picker_, nullptr)->~CPickerDlg();
        memory_.reset();
    }
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<own_pages> memory_;
    CPickerDlg* picker_ = nullptr;
};

BEGIN_MESSAGE_MAP(COwnerDlg, CDialog)
ON_BN_CLICKED(IDC_CLOSE_PICKER, &COwnerDlg::OnClosePicker)
END_MESSAGE_MAP()

// Once a window is gone, nothing its widget still does (the views' layout as it hides, its
// teardown with its owner's, a deferred delete) reaches its object: the picker's window ends
// inside a click with its views' layouts owed, its object goes, and the owner ends in the
// same step, before the picker's widget was deleted.
TEST(DialogTeardown, WidgetLeftForLaterOutlivesItsObjectAndGoesWithItsOwner) {
    COwnerDlg owner;
    ASSERT_TRUE(owner.Create(IDD_PICKER_OWNER));
    CPickerDlg* picker = owner.open_picker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(ui_test::serve_until([&] { return picker->GetQWidget()->isVisible(); }));
    picker->GetQWidget()->grab();  // painted as the user sees it
    QTest::mouseClick(owner.GetDlgItem(IDC_CLOSE_PICKER)->GetQWidget(), Qt::LeftButton);
    EXPECT_TRUE(owner.picker_gone());
    owner.DestroyWindow();
    ui_test::flush_deferred();
    EXPECT_EQ(owner.GetSafeHwnd(), 0u);
}

}  // namespace
