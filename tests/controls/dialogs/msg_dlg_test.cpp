// The message box: buttons, captions, places and results per style, its picture and beeps,
// the wrapped markup and its links, and boxes that workers run.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <atomic>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/kits/html_static.h"
#include "platform/ui/core/gbk_text.h"
#include "platform/ui/core/ui_thread.h"
#include "platform/ui/desktop/message_beep.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/dialogs/msg_dlg.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "tests/platform/kits/ink.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;
using kits_test::bands_of;
using kits_test::box_of;
using kits_test::inked;
using kits_test::picture_of;

// The box as a test sees it once it shows.
class probe_box : public CMsgDlg {
public:
    using CMsgDlg::CMsgDlg;
    // The control's rectangle in the box's client area.
    CRect place_of(int id) const {
        // GetWindowRect gives screen coordinates; ScreenToClient maps them into the box so they
        // compare with the 0-based client rectangle.
        CRect r;
        GetDlgItem(id)->GetWindowRect(&r);
        ScreenToClient(&r);
        return r;
    }
    bool shown(int id) const { return GetDlgItem(id)->IsWindowVisible() != FALSE; }
    QWidget* widget_of(int id) const { return GetDlgItem(id)->GetQWidget(); }
};

class MessageBox : public ::testing::Test {
protected:
    // Replaces the beep and link hooks with recorders, so tests count beeps by kind and collect
    // opened addresses; the hooks they replace are kept for TearDown.
    void SetUp() override {
        ASSERT_TRUE(owner.CreateEx(0, "owner", WS_POPUP | WS_VISIBLE, CRect(100, 100, 700, 500),
                                   nullptr, 0));
        previous_beep = set_message_beep_hook([this](UINT kind) { ++beeps[kind]; });
        previous_link =
            set_html_link_hook([this](const QString& address) { opened.push_back(address); });
    }
    void TearDown() override {
        set_message_beep_hook(previous_beep);
        set_html_link_hook(previous_link);
        owner.DestroyWindow();
        ui_test::flush_deferred();
    }

    // Runs `box` from a worker; `act` runs here once the box shows. The box's result.
    INT_PTR run(CMsgDlg& box, const std::function<void()>& act) {
        std::atomic<bool> done{false};
        INT_PTR result = 0;
        std::thread worker([&] {
            result = box.DoModal();
            done = true;
        });
        const bool showing = ui_test::serve_until(
            [&] { return box.GetQWidget() != nullptr && box.GetQWidget()->isVisible(); });
        EXPECT_TRUE(showing);
        if (showing) {
            act();
        }
        EXPECT_TRUE(ui_test::serve_until([&] { return done.load(); }));
        worker.join();
        return result;
    }

    CWnd owner;
    std::map<UINT, int> beeps;
    std::vector<QString> opened;
    message_beep_hook previous_beep;
    html_link_hook previous_link;
};

void click(CWnd* control) { QTest::mouseClick(control->GetQWidget(), Qt::LeftButton); }

// The colour the picture of each kind is drawn in, seen beside the sign in its middle.
enum class picture_kind { information, question, error };
// Red is tested before green; any other colour counts as information.
picture_kind kind_of_picture(QWidget* picture) {
    const QRgb p = picture_of(picture).pixel(6, 20);
    if (kits_test::reddish(p)) {
        return picture_kind::error;
    }
    return kits_test::greenish(p) ? picture_kind::question : picture_kind::information;
}

struct style_case {
    int style;
    bool cancel_shown;
    const char* ok_caption;
    const char* cancel_caption;
    picture_kind picture;
    // Expected number of beeps of each kind over one showing of the box.
    int information_beeps, question_beeps, error_beeps;
    INT_PTR ok_result, cancel_result;  // Escape and the close box give cancel_result too
};

// Prints a case as its style in hex, e.g. "style 0x24".
void PrintTo(const style_case& c, std::ostream* os) { *os << "style 0x" << std::hex << c.style; }

class MessageBoxStyle : public MessageBox, public testing::WithParamInterface<style_case> {};

TEST_P(MessageBoxStyle, ButtonsPictureAndBeeps) {
    const style_case& c = GetParam();
    probe_box box(&owner);
    box.SetStyle(c.style);
    box.SetText("message");
    box.SetTitle("\xCC\xE1\xCA\xBE");
    run(box, [&] {
        CRect client;
        box.GetClientRect(&client);
        // The client area is 300 x 180 for every style, so the rectangles below are worked from r
        // = 300, b = 180 and the OK button's own size.
        EXPECT_EQ(client.Width(), 300);
        EXPECT_EQ(client.Height(), 180);
        const int r = client.Width();
        const int b = client.Height();
        const CRect ok = box.place_of(IDOK);
        const int w = ok.Width();
        const int h = ok.Height();
        EXPECT_EQ(box.GetWindowText(), "\xCC\xE1\xCA\xBE");

        EXPECT_TRUE(box.shown(IDOK));
        EXPECT_EQ(box.shown(IDCANCEL), c.cancel_shown);
        EXPECT_EQ(box.GetDlgItem(IDOK)->GetWindowText(), c.ok_caption);
        // Buttons sit 6 pixels above the bottom edge: for a 24-pixel-high button, top = 180 - 24 -
        // 6 = 150.
        EXPECT_EQ(ok.top, b - h - 6);
        EXPECT_EQ(ok.bottom, b - 6);
        if (c.cancel_shown) {
            EXPECT_EQ(box.GetDlgItem(IDCANCEL)->GetWindowText(), c.cancel_caption);
            // Cancel takes the right slot, 10 from the edge, and OK sits one button width plus 10
            // to its left. For w = 75, Cancel spans 215 to 290 and OK starts at 300 - 20 - 150 =
            // 130.
            EXPECT_EQ(box.place_of(IDCANCEL), CRect(r - 10 - w, b - h - 6, r - 10, b - 6));
            EXPECT_EQ(ok.left, r - 20 - 2 * w);
        } else {
            EXPECT_EQ(ok.left, r - 10 - w);
        }
        // A 1-pixel line spans the full width, its top 6 pixels above the buttons' top.
        EXPECT_EQ(box.place_of(CMsgDlg::IDC_LINE), CRect(0, b - h - 12, r, b - h - 11));
        // The 40 x 40 picture is centred in the height above b - 12 - h. With h = 24, top = (180 -
        // 12 - 24 - 40) / 2 = 52.
        const int top = (b - 12 - h - 40) / 2;
        EXPECT_EQ(box.place_of(CMsgDlg::IDC_PICTURE), CRect(10, top, 50, top + 40));
        EXPECT_EQ(box.place_of(CMsgDlg::IDC_MESSAGE), CRect(60, 10, r - 10, b - 12 - h - 10));
        EXPECT_FALSE(box.shown(CMsgDlg::IDC_DETAIL));
        EXPECT_EQ(kind_of_picture(box.widget_of(CMsgDlg::IDC_PICTURE)), c.picture);
        click(box.GetDlgItem(IDOK));
    });
    // map::operator[] inserts 0 for a kind that never beeped, so absent kinds compare as zero.
    EXPECT_EQ(beeps[MB_ICONINFORMATION], c.information_beeps);
    EXPECT_EQ(beeps[MB_ICONQUESTION], c.question_beeps);
    EXPECT_EQ(beeps[MB_ICONERROR], c.error_beeps);
}

TEST_P(MessageBoxStyle, EachWayOutGivesItsResult) {
    const style_case& c = GetParam();
    // A fresh box for each way out keeps each result apart from the previous showing.
    const auto result_of = [&](const std::function<void(probe_box&)>& act) {
        probe_box box(&owner);
        box.SetStyle(c.style);
        box.SetText("message");
        return run(box, [&] { act(box); });
    };
    EXPECT_EQ(result_of([](probe_box& box) { click(box.GetDlgItem(IDOK)); }), c.ok_result);
    if (c.cancel_shown) {
        EXPECT_EQ(result_of([](probe_box& box) { click(box.GetDlgItem(IDCANCEL)); }),
                  c.cancel_result);
    }
    // Escape gives cancel_result even for styles that show no Cancel button.
    EXPECT_EQ(
        result_of([](probe_box& box) { QTest::keyClick(box.widget_of(IDOK), Qt::Key_Escape); }),
        c.cancel_result);
    // The window system's close request, as the close box sends it.
    EXPECT_EQ(result_of([](probe_box& box) { box.GetQWidget()->close(); }), c.cancel_result);
}

// Styles use the Win32 MB_ bit values: the low bits choose the buttons (1 OK and Cancel, 4 Yes and
// No), 0x20, 0x30 and 0x40 the icon. Results are the Win32 IDs: 1 OK, 2 Cancel, 6 Yes, 7 No.
INSTANTIATE_TEST_SUITE_P(
    Table, MessageBoxStyle,
    testing::Values(
        style_case{0x00, false, "\xC8\xB7\xB6\xA8", "", picture_kind::information, 0, 0, 0, 1, 2},
        style_case{0x21, true, "\xC8\xB7\xB6\xA8", "\xC8\xA1\xCF\xFB", picture_kind::question, 0, 1,
                   0, 1, 2},
        style_case{0x24, true, "\xCA\xC7", "\xB7\xF1", picture_kind::question, 0, 1, 0, 6, 7},
        style_case{0x30, false, "\xC8\xB7\xB6\xA8", "", picture_kind::error, 0, 1, 1, 1, 2},
        style_case{0x40, false, "\xC8\xB7\xB6\xA8", "", picture_kind::information, 1, 0, 0, 1, 2}));

TEST_F(MessageBox, DetailTextShowsUnderThePicture) {
    probe_box box(&owner);
    box.SetText("message");
    box.SetDetailText("detail");
    run(box, [&] {
        ASSERT_TRUE(box.shown(CMsgDlg::IDC_DETAIL));
        const CRect picture = box.place_of(CMsgDlg::IDC_PICTURE);
        const CRect message = box.place_of(CMsgDlg::IDC_MESSAGE);
        // The detail spans from 10 below the picture to the message's bottom, and across to x =
        // 290, 10 short of the 300-wide client's right edge.
        EXPECT_EQ(box.place_of(CMsgDlg::IDC_DETAIL),
                  CRect(10, picture.bottom + 10, 290, message.bottom));
        click(box.GetDlgItem(IDOK));
    });
}

// The rows of text drawn in the box's message control.
std::size_t lines_of_message(probe_box& box) {
    const QImage image = picture_of(box.widget_of(CMsgDlg::IDC_MESSAGE));
    // The top-right pixel is taken as background; the number of bands of rows inked against it
    // counts as the number of text lines.
    const QRgb background = image.pixel(image.width() - 1, 0);
    return bands_of(image, [background](QRgb p) { return inked(p, background); }).size();
}

TEST_F(MessageBox, WrappedTextShowsOnTheLinesItsBreaksMake) {
    std::string forty;
    for (int i = 0; i < 40; ++i) {
        forty += "\xD6\xD0";
    }
    struct row {
        std::string text;
        bool wrapped;
        std::size_t lines;
    };
    // Text given to SetText keeps only its own "<p>" breaks, so four pieces make four lines; a
    // short wrapped word gets no break added.
    const row rows[] = {
        {forty, true, 3},  // 16, 16 and 8 characters
        {"one<p>two<p>three<p>four", false, 4},
        {"short", true, 1},
    };
    for (const row& r : rows) {
        probe_box box(&owner);
        if (r.wrapped) {
            box.SetWrappedText(r.text);
        } else {
            box.SetText(r.text);
        }
        std::size_t lines = 0;
        run(box, [&] {
            lines = lines_of_message(box);
            click(box.GetDlgItem(IDOK));
        });
        EXPECT_EQ(lines, r.lines) << r.text;
    }
}

TEST_F(MessageBox, CatalogueLinksOpenAndEscapedServerTextsDoNot) {
    const std::string link = "<a href='https://bank.example/guide'>WWWWWWWW</a>";
    const auto click_text_of = [&](const std::string& text) {
        probe_box box(&owner);
        box.SetWrappedText(text);
        bool linked = false;
        run(box, [&] {
            QWidget* message = box.widget_of(CMsgDlg::IDC_MESSAGE);
            const QImage image = picture_of(message);
            // Blue in the rendered message shows that the text was drawn as a link.
            linked = !box_of(image, kits_test::bluish).isNull();
            const QRgb background = image.pixel(image.width() - 1, 0);
            const QRect ink = box_of(image, [background](QRgb p) { return inked(p, background); });
            // Clicks 3 pixels inside the inked text's left edge at its middle height, on the link
            // text when there is one; then OK closes the box.
            QTest::mouseClick(message, Qt::LeftButton, {},
                              QPoint(ink.left() + 3, ink.center().y()));
            click(box.GetDlgItem(IDOK));
        });
        return linked;
    };
    EXPECT_TRUE(click_text_of(link));
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://bank.example/guide");

    opened.clear();
    // Escaped, the tags show as plain text: no blue appears and the click opens no address.
    EXPECT_FALSE(click_text_of(html_escape(link)));
    EXPECT_TRUE(opened.empty());
}

TEST_F(MessageBox, ShowMessageFromTwoWorkersReturnsEachItsOwnAnswer) {
    CWnd second_owner;
    ASSERT_TRUE(second_owner.CreateEx(0, "second", WS_POPUP | WS_VISIBLE, CRect(150, 150, 650, 450),
                                      nullptr, 0));
    std::atomic<int> first_result{0};
    std::atomic<int> second_result{0};
    // Each show_message blocks its worker until its box is answered. The two styles give
    // differently captioned buttons, by which button_of finds each box.
    std::thread first([&] { first_result = show_message({&owner, "first", 0x21}); });
    std::thread second([&] { second_result = show_message({&second_owner, "second", 0x24}); });

    // Both boxes show, each over its owner, while both workers wait.
    const QString title = gbk_to_qstring("\xCC\xE1\xCA\xBE");
    // Searches visible top-level windows bearing the box title for a visible child whose text
    // property equals `caption`; nullptr until one exists.
    const auto button_of = [&](const char* caption) -> QWidget* {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible() || top->windowTitle() != title) {
                continue;
            }
            for (QWidget* child : top->findChildren<QWidget*>()) {
                if (child->isVisible() &&
                    child->property("text").toString() == gbk_to_qstring(caption)) {
                    return child;
                }
            }
        }
        return nullptr;
    };
    ASSERT_TRUE(ui_test::serve_until([&] {
        return button_of("\xC8\xB7\xB6\xA8") != nullptr && button_of("\xB7\xF1") != nullptr;
    }));
    // The user-interface thread keeps serving while both wait.
    std::atomic<bool> served{false};
    // A task posted to the user-interface thread runs while both workers wait, showing that
    // neither box blocks that thread.
    ASSERT_TRUE(post_to_ui([&] { served = true; }));
    ASSERT_TRUE(ui_test::serve_until([&] { return served.load(); }));
    EXPECT_EQ(first_result.load(), 0);
    EXPECT_EQ(second_result.load(), 0);

    // Closed in the reverse order of opening: the later box answers first.
    QTest::mouseClick(button_of("\xB7\xF1"), Qt::LeftButton);
    // Only the second result changes; the first worker is still blocked in show_message.
    ASSERT_TRUE(ui_test::serve_until([&] { return second_result.load() != 0; }));
    second.join();
    EXPECT_EQ(second_result.load(), IDNO);
    EXPECT_EQ(first_result.load(), 0) << "the first worker still waits";

    QTest::mouseClick(button_of("\xC8\xB7\xB6\xA8"), Qt::LeftButton);
    ASSERT_TRUE(ui_test::serve_until([&] { return first_result.load() != 0; }));
    first.join();
    EXPECT_EQ(first_result.load(), IDOK);
    second_owner.DestroyWindow();
}

TEST_F(MessageBox, ABoxThatCannotBeMadeAnswersMinusOne) {
    { CMsgDlg registers(&owner); }
    const auto good = find_dialog_template(CMsgDlg::IDD);
    ASSERT_NE(good, nullptr);
    // A copy of the template with an item of class NoSuchClass should make building the box fail.
    // Both a worker (show_message) and the user-interface thread (show_message_plain) must then
    // answer -1. The good template is registered again before the checks.
    dialog_template broken = *good;
    broken.items.push_back({"NoSuchClass", 1, "", 0, 0, 10, 10, WS_VISIBLE});
    register_dialog_template(broken);
    int from_worker = 0;
    ui_test::run_worker([&] { from_worker = show_message({&owner, "text", 0x40}); });
    const int from_ui = show_message_plain({&owner, "text", 0x40});
    register_dialog_template(*good);
    EXPECT_EQ(from_worker, -1);
    EXPECT_EQ(from_ui, -1);
}

}  // namespace
