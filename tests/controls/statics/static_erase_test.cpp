// The erase of the verification picture and of the coloured static: reported done with nothing
// drawn, so what the control paints stands on its own (white, a picture, or the parent under
// the coloured text); and a repaint that a worker asks for while the control erases and paints
// leaves it at rest after that paint.

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <memory>

#include "qrx_client/controls/statics/color_static.h"
#include "qrx_client/controls/statics/valid_img_static.h"
#include "tests/controls/painted_parent.h"
#include "tests/controls/picture_bytes.h"
#include "tests/platform/gdi/canvas.h"
#include "tests/platform/kits/ink.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;
using controls_test::painted_parent;
using kits_test::picture_of;

// What a control's erase answered and how often it erased and painted.
struct erase_watch {
    int erases = 0;
    int paints = 0;
    bool every_erase_done = true;
    // Run on the user-interface thread once the control has erased.
    std::function<void()> after_erase;
};

template <class Control>
class watched : public Control, public erase_watch {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        const LRESULT result = Control::WindowProc(message, wParam, lParam);
        if (message == WM_ERASEBKGND) {
            ++erases;
            every_erase_done = every_erase_done && result != 0;
            if (after_erase) {
                after_erase();
            }
        } else if (message == WM_PAINT) {
            ++paints;
        }
        return result;
    }
};

using kits_test::rgb_of;
using ui_test::serve_for;
bool red(QRgb p) { return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80; }

template <class Control>
watched<Control>* make(painted_parent& parent, std::unique_ptr<CWnd>& owner, const char* text,
                       const CRect& rect, UINT id) {
    auto control = std::make_unique<watched<Control>>();
    watched<Control>* made = control.get();
    EXPECT_TRUE(made->CreateEx(0, text, WS_CHILD | WS_VISIBLE, rect, &parent, id));
    owner = std::move(control);
    return made;
}

struct control_case {
    const char* name;
    // Makes the control in `parent`, owned by `owner`.
    std::function<erase_watch*(painted_parent& parent, std::unique_ptr<CWnd>& owner)> create;
    // Asks for a repaint from a worker, as the control's owner does.
    std::function<void(CWnd&)> change;
    // After the change: a pixel beside what the control draws, and its colour there.
    CPoint plain;
    QRgb plain_colour;
    // After the change: what the control drew.
    std::function<bool(const QImage&)> drawn;
};

TEST(StaticErase, NothingIsErasedAndTheControlComesToRestAfterItsPaint) {
    const QByteArray png = controls_test::picture_bytes(controls_test::quartered_picture(20, 10),
                                                        controls_test::picture_format::png);
    const control_case cases[] = {
        {"verification picture",
         [](painted_parent& parent, std::unique_ptr<CWnd>& owner) -> erase_watch* {
             return make<valid_img_static>(parent, owner, "", CRect(10, 10, 70, 40), 1078);
         },
         [&png](CWnd& wnd) {
             auto& picture = static_cast<valid_img_static&>(wnd);
             ui_test::run_worker([&] {
                 EXPECT_TRUE(
                     picture.set_image_data(reinterpret_cast<const Gdiplus::BYTE*>(png.constData()),
                                            static_cast<std::size_t>(png.size())));
             });
         },
         CPoint(40, 20), 0xFFFFFF,
         [](const QImage& image) { return kits_test::reddish(image.pixel(2, 2)); }},
        {"coloured static",
         [](painted_parent& parent, std::unique_ptr<CWnd>& owner) -> erase_watch* {
             return make<CColorStatic>(parent, owner, "88.00", CRect(10, 10, 110, 30), 1164);
         },
         [](CWnd& wnd) {
             ui_test::run_worker(
                 [&] { static_cast<CColorStatic&>(wnd).SetTextColor(RGB(255, 0, 0)); });
         },
         CPoint(85, 2), painted_parent::left_colour,
         [](const QImage& image) { return !kits_test::box_of(image, red).isNull(); }},
    };
    for (const control_case& c : cases) {
        SCOPED_TRACE(c.name);
        painted_parent parent;
        ASSERT_TRUE(parent.create(200, 100));
        std::unique_ptr<CWnd> owner;
        erase_watch& watch = *c.create(parent, owner);
        CWnd& wnd = *owner;
        ASSERT_TRUE(ui_test::serve_until([&] { return watch.paints > 0; }));

        // Sent straight, with a device context holding a picture: answered done, nothing drawn.
        gdi_test::canvas target(60, 30);
        target.dc.FillSolidRect(0, 0, 60, 30, RGB(0, 128, 0));
        EXPECT_NE(wnd.SendMessage(WM_ERASEBKGND, reinterpret_cast<WPARAM>(target.dc.GetSafeHdc())),
                  0);
        EXPECT_TRUE(target.drawn() == QRect(0, 0, 60, 30) &&
                    target.at(0, 0) == gdi_test::rgb(0, 128, 0) &&
                    target.at(59, 29) == gdi_test::rgb(0, 128, 0))
            << "the picture under the erase stays";

        // A worker's repaint, and one more asked for as the control erases: the paint under way
        // covers it, and the control then rests.
        bool asked = false;
        watch.after_erase = [&] {
            if (!asked) {
                asked = true;
                wnd.Invalidate(TRUE);
            }
        };
        serve_for(100);
        watch.erases = watch.paints = 0;
        watch.every_erase_done = true;
        c.change(wnd);
        ASSERT_TRUE(ui_test::serve_until([&] { return watch.paints > 0; }));
        serve_for(500);
        watch.after_erase = nullptr;
        EXPECT_TRUE(asked);
        EXPECT_LE(watch.erases, 2);
        EXPECT_LE(watch.paints, 2);
        EXPECT_TRUE(watch.every_erase_done);

        const QImage image = picture_of(wnd.GetQWidget());
        EXPECT_EQ(rgb_of(image.pixel(c.plain.x, c.plain.y)), rgb_of(c.plain_colour));
        EXPECT_TRUE(c.drawn(image));
        parent.DestroyWindow();
        ui_test::flush_deferred();
    }
}

}  // namespace
