// The risk lamp, the coloured static and the title strip, rendered over a parent of known
// colours.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <atomic>
#include <cstdlib>
#include <functional>

#include "platform/gdi/gdiplus_graphics.h"
#include "platform/gdi/window_dc.h"
#include "qrx_client/controls/statics/color_static.h"
#include "qrx_client/controls/statics/static_risk.h"
#include "qrx_client/controls/statics/title_bar.h"
#include "tests/controls/painted_parent.h"
#include "tests/platform/kits/ink.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;
using controls_test::painted_parent;
using kits_test::box_of;
using kits_test::picture_of;

// Every colour these statics paint as background sums far above 200, so only dark text passes.
bool dark(QRgb p) { return qRed(p) + qGreen(p) + qBlue(p) < 200; }
using kits_test::rgb_of;

// Counts the paints a widget gets.
class paint_counter : public QObject {
public:
    // The filter stays installed for the counter's lifetime, and the count is atomic because
    // workers' calls run alongside the reads.
    explicit paint_counter(QWidget* widget) { widget->installEventFilter(this); }
    std::atomic<int> paints{0};

protected:
    // Returning false lets the widget still receive and handle the paint.
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

// Lets every queued repaint happen.
void settle() {
    // Several passes, so that events posted while handling earlier ones also run.
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::processEvents();
    }
}

class Statics : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(parent.create(300, 120)); }
    void TearDown() override {
        parent.DestroyWindow();
        ui_test::flush_deferred();
    }

    painted_parent parent;
};

// --- risk lamp ---

int distance(QRgb a, QRgb b) {
    // The sum of per-channel differences, from 0 to 765.
    return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
           std::abs(qBlue(a) - qBlue(b));
}

// A pixel of text in `ink` drawn (smoothly) on `fill`.
std::function<bool(QRgb)> text_on(QRgb fill, QRgb ink) {
    // Far from the fill (over 100) and nearer the ink than the fill, which also takes in blended
    // edge pixels.
    return [=](QRgb p) { return distance(p, fill) > 100 && distance(p, ink) < distance(p, fill); };
}

// centred marks a label drawn in the middle; false marks the level whose label sits at the left,
// and label is what level_text must return.
struct lamp_case {
    int level;
    QRgb fill;
    QRgb ink;
    bool centred;
    const char* label;
};

TEST_F(Statics, RiskLampFillsAndLabelsEachLevel) {
    static_risk lamp;
    ASSERT_TRUE(lamp.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 40), &parent, 1061));
    EXPECT_EQ(lamp.level_text(), "未开通") << "a new lamp shows level 4";

    const lamp_case cases[] = {
        {RISK_NORMAL, qRgb(0, 255, 0), qRgb(0, 0, 0), true, "正常"},
        {RISK_MARGIN_PROMPT, qRgb(255, 165, 0), qRgb(0, 0, 0), true, "补仓提示"},
        {RISK_MARGIN_ALERT, qRgb(255, 0, 0), qRgb(0, 0, 0), true, "补仓警戒"},
        {RISK_FORCED_CLOSE, qRgb(0, 0, 0), qRgb(255, 255, 255), true, "强制平仓"},
        {RISK_NOT_OPEN, qRgb(242, 242, 242), qRgb(0, 0, 0), false, "未开通"},
    };
    for (const lamp_case& c : cases) {
        SCOPED_TRACE(c.level);
        lamp.set_level(c.level);
        EXPECT_EQ(lamp.level_text(), c.label);
        const QImage image = picture_of(lamp.GetQWidget());
        // Corners (1, 1) and (98, 28) of the 100 x 30 lamp both carry the fill, so the fill spans
        // the whole area.
        EXPECT_EQ(rgb_of(image.pixel(1, 1)), rgb_of(c.fill));
        EXPECT_EQ(rgb_of(image.pixel(98, 28)), rgb_of(c.fill));
        const QRect text = box_of(image, text_on(c.fill, c.ink));
        ASSERT_FALSE(text.isNull());
        // The lamp is 30 high, so its middle row is 15.
        EXPECT_NEAR(text.center().y(), 15, 2) << "vertically centred";
        if (c.centred) {
            // The middle column of the 100-wide lamp.
            EXPECT_NEAR(text.center().x(), 50, 2);
        } else {
            EXPECT_LE(text.left(), 2) << "\"--\" at the left";
            EXPECT_LT(text.width(), 20);
        }
    }

    // Level 7 is not in the table: level_text falls back to the not-open label, yet nothing is
    // painted, so the whole picture is the parent's left colour.
    lamp.set_level(7);
    EXPECT_EQ(lamp.level_text(), "未开通");
    const QImage image = picture_of(lamp.GetQWidget());
    EXPECT_TRUE(
        box_of(image, [](QRgb p) { return rgb_of(p) != rgb_of(painted_parent::left_colour); })
            .isNull())
        << "an unknown level paints nothing over the parent";
}

// A repaint follows only a change of level. Setting the level already shown (not open at creation)
// leaves the count alone, a worker's new level brings a red paint, and a worker's repeat of that
// level brings none.
TEST_F(Statics, RiskLampRepaintsOnlyForANewLevelFromAnyThread) {
    static_risk lamp;
    ASSERT_TRUE(lamp.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 40), &parent, 1061));
    paint_counter counter(lamp.GetQWidget());
    // The paints from creation must finish before the count is taken.
    settle();

    const int before = counter.paints;
    lamp.set_level(RISK_NOT_OPEN);
    settle();
    EXPECT_EQ(counter.paints, before) << "the level it already shows";

    ui_test::run_worker([&] { lamp.set_level(RISK_MARGIN_ALERT); });
    // The worker's call has to bring a paint on this thread; serve_until pumps events until the
    // count rises.
    ASSERT_TRUE(ui_test::serve_until([&] { return counter.paints > before; }));
    EXPECT_EQ(rgb_of(picture_of(lamp.GetQWidget()).pixel(1, 1)), rgb_of(qRgb(255, 0, 0)));

    settle();
    const int after = counter.paints;
    ui_test::run_worker([&] { lamp.set_level(RISK_MARGIN_ALERT); });
    settle();
    EXPECT_EQ(counter.paints, after);
}

// --- coloured static ---

TEST_F(Statics, ColourStaticDrawsItsTextInItsColourOverTheParent) {
    CColorStatic debt;
    ASSERT_TRUE(
        debt.CreateEx(0, "88888.00", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 30), &parent, 1164));
    const auto red = [](QRgb p) { return qRed(p) > 200 && qGreen(p) < 80 && qBlue(p) < 80; };

    QImage image = picture_of(debt.GetQWidget());
    EXPECT_TRUE(box_of(image, red).isNull());
    EXPECT_FALSE(box_of(image, dark).isNull()) << "black at first";

    ui_test::run_worker([&] { debt.SetTextColor(RGB(255, 0, 0), true); });
    settle();
    image = picture_of(debt.GetQWidget());
    EXPECT_FALSE(box_of(image, red).isNull());
    // The test takes (95, 2) as background beside the text, so it shows what the control leaves
    // unpainted.
    EXPECT_EQ(rgb_of(image.pixel(95, 2)), rgb_of(painted_parent::left_colour))
        << "transparent: the parent shows around the text";

    // Now the parent's handler returns its grey brush and sets a grey background colour; the text
    // must stay red while the background turns panel grey.
    parent.supplies_brush = true;
    debt.Invalidate();
    settle();
    image = picture_of(debt.GetQWidget());
    EXPECT_FALSE(box_of(image, red).isNull()) << "the colour survives the parent's handler";
    EXPECT_EQ(rgb_of(image.pixel(95, 2)), rgb_of(painted_parent::panel_grey));
}

// --- title strip ---

class TitleBar : public Statics {
protected:
    // The 200 x 32 bar spans x 50 to 250 of a parent split at 150, so bar columns 0 to 99 lie on
    // left_colour and 100 to 199 on right_colour.
    void SetUp() override {
        Statics::SetUp();
        // Across the middle of the parent, so that both of its colours lie under it.
        ASSERT_TRUE(
            bar.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(50, 20, 250, 52), &parent, 1177));
    }
    // A PNG whose left half is red and right half blue.
    std::string picture_file() {
        // 8 x 4 stretched to 200 x 32 widens 25 times and heightens 8 times, so red fills bar
        // columns 0 to 99 and blue fills 100 to 199.
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(qRgb(255, 0, 0));
        for (int y = 0; y < 4; ++y) {
            for (int x = 4; x < 8; ++x) {
                image.setPixel(x, y, qRgb(0, 0, 255));
            }
        }
        const QString path = dir.filePath(QStringLiteral("title.png"));
        EXPECT_TRUE(image.save(path));
        return path.toStdString();
    }
    QImage picture() { return picture_of(bar.GetQWidget()); }

    QTemporaryDir dir;
    CTitleBar bar;
};

// With no picture and no caption, each half of the strip shows the parent colour under it, checked
// near the corners on both sides of column 100.
TEST_F(TitleBar, WithoutPictureOrCaptionShowsTheParentBeneath) {
    const QImage image = picture();
    EXPECT_EQ(rgb_of(image.pixel(5, 5)), rgb_of(painted_parent::left_colour));
    EXPECT_EQ(rgb_of(image.pixel(95, 30)), rgb_of(painted_parent::left_colour));
    EXPECT_EQ(rgb_of(image.pixel(105, 0)), rgb_of(painted_parent::right_colour));
    EXPECT_EQ(rgb_of(image.pixel(199, 31)), rgb_of(painted_parent::right_colour));
}

TEST_F(TitleBar, APictureIsStretchedOverTheWholeStrip) {
    bar.SetBackgroundImage(picture_file().c_str());
    bar.Invalidate();
    const QImage image = picture();
    // Points with x < 100 come from the red half and the others from the blue half, in the top,
    // bottom and middle rows alike.
    for (const QPoint p : {QPoint(0, 0), QPoint(80, 31), QPoint(10, 16)}) {
        EXPECT_TRUE(kits_test::reddish(image.pixel(p))) << p.x() << "," << p.y();
    }
    for (const QPoint p : {QPoint(199, 0), QPoint(120, 31), QPoint(190, 16)}) {
        EXPECT_TRUE(kits_test::bluish(image.pixel(p))) << p.x() << "," << p.y();
    }
    // No pixel of the stretched picture is dark, so any dark pixel would be caption text.
    EXPECT_TRUE(box_of(image, dark).isNull()) << "no caption";
}

// The caption's ink begins at x 10 to 12 and is centred vertically by the height GDI+ measures for
// it in the 15-pixel font.
TEST_F(TitleBar, CaptionStandsAtTenPixelsCentredByItsMeasuredHeight) {
    bar.caption = "账户(人民币)";
    const QImage image = picture();
    const QRect text = box_of(image, dark);
    ASSERT_FALSE(text.isNull());
    EXPECT_GE(text.left(), 10);
    EXPECT_LE(text.left(), 12);

    CClientDC dc(&bar);
    Gdiplus::Graphics graphics(dc.GetSafeHdc());
    const Gdiplus::Font font(u"宋体", 15, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    Gdiplus::RectF box;
    graphics.MeasureString(u"账户(人民币)", -1, &font, Gdiplus::PointF(0, 0), &box);
    // The strip is 32 high; a measured height of 18, for example, gives top = 7, so the ink must
    // lie within rows 6 to 26.
    const double top = (32 - box.Height) / 2;
    EXPECT_GE(text.top(), top - 1);
    EXPECT_LE(text.bottom(), top + box.Height + 1);
    EXPECT_EQ(rgb_of(image.pixel(5, 2)), rgb_of(painted_parent::left_colour))
        << "no picture: the parent around the caption";
}

// A file that fails to load replaces the good picture loaded before it instead of keeping it, and
// a null path does the same.
TEST_F(TitleBar, APictureThatDoesNotLoadLeavesTheStripWithout) {
    bar.SetBackgroundImage(picture_file().c_str());
    const QString broken = dir.filePath(QStringLiteral("broken.png"));
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    bar.SetBackgroundImage(broken.toStdString().c_str());
    EXPECT_EQ(rgb_of(picture().pixel(5, 5)), rgb_of(painted_parent::left_colour));

    bar.SetBackgroundImage(picture_file().c_str());
    bar.SetBackgroundImage(nullptr);
    EXPECT_EQ(rgb_of(picture().pixel(5, 5)), rgb_of(painted_parent::left_colour));
}

}  // namespace
