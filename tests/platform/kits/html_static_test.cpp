// The HTML static: its markup drawn as lines in its colour, font and alignment, links that
// reach the one link hook only with addresses it may open, and texts from outside escaped.

#include <gtest/gtest.h>
#include <QUrl>
#include <fstream>
#include <filesystem>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <string>
#include <vector>

#include "platform/kits/html_static.h"
#include "tests/platform/kits/ink.h"
#include "tests/platform/ui/ui_test_app.h"

namespace {

using namespace ui;
using namespace kits_test;

class HtmlStatic : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            parent.CreateEx(0, "parent", WS_POPUP | WS_VISIBLE, CRect(0, 0, 400, 300), nullptr, 0));
        ASSERT_TRUE(
            html.CreateEx(0, "", WS_CHILD | WS_VISIBLE, CRect(10, 10, 390, 290), &parent, 1202));
        // The hook records each address instead of opening it. TearDown puts back the hook that
        // was in place before.
        previous =
            set_html_link_hook([this](const QString& address) { opened.push_back(address); });
        CFont font;
        // A 14-pixel font with red text. The tests find text by its red ink and links by their
        // blue ink.
        font.CreateFont(-14, 0, 0, 0, 400, 0, 0, 0, 134, 0, 0, 0, 0x20, "宋体");
        html.SetFont(&font);
        html.SetTextColor(RGB(255, 0, 0));
    }
    void TearDown() override {
        set_html_link_hook(previous);
        parent.DestroyWindow();
        ui_test::flush_deferred();
    }
    QImage picture() { return picture_of(html.GetQWidget()); }
    std::vector<QRect> lines() {
        const QImage image = picture();
        // The bottom-right pixel is taken as the background, so any other colour counts as ink.
        // Each band of inked rows is one drawn line.
        const QRgb background = image.pixel(image.width() - 1, image.height() - 1);
        return bands_of(image, [background](QRgb p) { return inked(p, background); });
    }

    CWnd parent;
    CPPHtmlStatic html;
    std::vector<QString> opened;
    html_link_hook previous;
};

TEST_F(HtmlStatic, MarkupBreaksLinesAndDrawsRules) {
    struct row {
        const char* markup;
        std::size_t lines;
    };
    // Lines are counted as bands of ink. Empty lines from repeated <br> leave no ink and add
    // nothing, while a rule is a band of its own.
    const row rows[] = {
        {"WWWW", 1},
        {"WWWW<p>WWWW", 2},
        {"WWWW<br>WWWW<BR/>WWWW", 3},
        {"WWWW<br><br><hr><br><br>WWWW", 3},         // the rule is a line of its own
        {"&lt;p&gt; &amp; <b>WWWW</b>", 1},          // entities and an unknown tag are text
        {"\xD6\xD0\xCE\xC4<p>\xD6\xD0\xCE\xC4", 2},  // GBK text
    };
    for (const row& r : rows) {
        html.SetWindowText(r.markup);
        // The window text reads back as the markup that was set, not as the text drawn.
        EXPECT_EQ(html.GetWindowText(), r.markup);
        EXPECT_EQ(lines().size(), r.lines) << r.markup;
    }
}

// Markup that Qt's rich text would take as its own (a colour, a style, a picture) is not the
// control's markup, so it shows as the text it is.
TEST_F(HtmlStatic, QtRichTextInTheMarkupShowsAsText) {
    html.SetWindowText("WWWW");
    // The width of plain ink is the baseline. A tag drawn as text must make the ink more than half
    // as wide again.
    const int plain_width = box_of(picture(), reddish).width();
    const char* const foreign[] = {
        "<font color='#00ff00'>WWWW</font>",
        "<span style='color:#00ff00'>WWWW</span>",
        "<b>WWWW</b>",
        "<img src='x.png'>WWWW",
    };
    for (const char* markup : foreign) {
        html.SetWindowText(markup);
        const QImage image = picture();
        EXPECT_TRUE(box_of(image, greenish).isNull()) << markup;
        EXPECT_GT(box_of(image, reddish).width(), plain_width * 3 / 2)
            << markup << ": the tag is drawn";
    }
}

TEST_F(HtmlStatic, TextTakesTheColourAndTheFont) {
    html.SetWindowText("WWWW<p>WWWW");
    QImage image = picture();
    EXPECT_FALSE(box_of(image, reddish).isNull());
    EXPECT_TRUE(box_of(image, greenish).isNull());
    const int small_height = box_of(image, reddish).height();

    html.SetTextColor(RGB(0, 255, 0));
    CFont big;
    big.CreateFont(-28, 0, 0, 0, 700, 0, 0, 0, 134, 0, 0, 0, 0x20, "宋体");
    html.SetFont(&big);
    image = picture();
    EXPECT_TRUE(box_of(image, reddish).isNull());
    ASSERT_FALSE(box_of(image, greenish).isNull());
    // The 28-pixel bold font must draw more than 1.5 times as tall as the 14-pixel one.
    EXPECT_GT(box_of(image, greenish).height(), small_height * 3 / 2);
}

TEST_F(HtmlStatic, AlignsInItsRectangle) {
    html.SetWindowText("WWWW");
    QRect ink = box_of(picture(), reddish);
    // With the default alignment the text starts at the top left.
    EXPECT_LT(ink.left(), 5);
    EXPECT_LT(ink.top(), 10);

    html.SetAlign(DT_CENTER | DT_VCENTER);
    const QImage image = picture();
    ink = box_of(image, reddish);
    // Centred ink has about equal margins: left and right within 3 pixels, top and bottom within
    // 6.
    EXPECT_NEAR(ink.left(), image.width() - 1 - ink.right(), 3);
    EXPECT_NEAR(ink.top(), image.height() - 1 - ink.bottom(), 6);

    html.SetAlign(DT_RIGHT | DT_BOTTOM);
    ink = box_of(picture(), reddish);
    EXPECT_GT(ink.left(), image.width() / 2);
    EXPECT_GT(ink.top(), image.height() / 2);
}

TEST_F(HtmlStatic, OnlyWebAddressesAndFoldersReachTheLinkHook) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The temporary folder with a trailing slash, and the same path with backslashes, which must
    // reach the hook in the slashed form.
    const std::string slashes = folder.path().toStdString() + "/";
    std::string backslashes = slashes;
    std::replace(backslashes.begin(), backslashes.end(), '/', '\\');
    struct row {
        std::string link;
        std::string reaches;  // the address the hook gets; empty: the hook is not called
    };
    // Only http or https addresses and existing folders pass, and &amp; is decoded before the hook
    // sees it. A script, a file URL, a file, a relative path, an address with a space, or one with
    // no host calls nothing.
    const row rows[] = {
        {"<a href='https://h.example/x?a=1&amp;b=2'>", "https://h.example/x?a=1&b=2"},
        {"<a target='_blank' href=\"HTTP://h.example/\">", "HTTP://h.example/"},
        {"<a href='" + slashes + "'>", slashes},
        {"<a href='" + backslashes + "'>", slashes},
        {"<a target='_blank' href='javascript:alert(1)'>", ""},
        {"<a href='file:///etc'>", ""},
        {"<a href='/etc/hostname'>", ""},  // a file, not a folder
        {"<a href='relative/folder'>", ""},
        {"<a href='https://h.example/a b'>", ""},
        {"<a href=https://>", ""},
    };
    for (const row& r : rows) {
        html.SetWindowText("before " + r.link + "WWWWWWWW</a> after");
        // The link is found by its blue ink and clicked at its centre.
        const QRect link = box_of(picture(), bluish);
        ASSERT_FALSE(link.isNull()) << r.link << ": drawn as a link";
        opened.clear();
        QTest::mouseClick(html.GetQWidget(), Qt::LeftButton, {}, link.center());
        std::vector<QString> expected;
        if (!r.reaches.empty()) {
            expected.push_back(QString::fromStdString(r.reaches));
        }
        EXPECT_EQ(opened, expected) << r.link;
    }

    // A click beside the link, or a press that leaves the link before the release, opens nothing.
    html.SetWindowText("<a href='https://h.example/'>WWWWWWWW</a>");
    const QRect link = box_of(picture(), bluish);
    // A point 40 pixels right of the link's end, still on its line.
    const QPoint beside(link.right() + 40, link.center().y());
    opened.clear();
    QTest::mouseClick(html.GetQWidget(), Qt::LeftButton, {}, beside);
    QTest::mousePress(html.GetQWidget(), Qt::LeftButton, {}, link.center());
    // The press is on the link and the release beside it. A click counts only when both press and
    // release fall on the link.
    QTest::mouseRelease(html.GetQWidget(), Qt::LeftButton, {}, beside);
    EXPECT_TRUE(opened.empty());
}

TEST_F(HtmlStatic, ItsLocalLinksReachTheHookAsFileUrlsOfExactlyThosePaths) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The folder name holds a quote, an angle bracket and an ampersand, so the href must be
    // escaped for the markup and still name exactly this path.
    const std::string folder = root.path().toStdString() + "/a'b<c&d/";
    std::filesystem::create_directories(folder);
    const std::string archive = folder + "20130101-120000.zip";
    const std::string other = folder + "other.zip";
    std::ofstream(archive) << "zip";
    std::ofstream(other) << "zip";
    // Only these two paths may open as local links. other.zip lies in the same folder but is not
    // listed.
    html.SetLocalLinks({archive, folder});
    // Local links reach the hook as file URLs made by QUrl::fromLocalFile.
    const auto url = [](const std::string& path) {
        return QUrl::fromLocalFile(QString::fromStdString(path)).toString().toStdString();
    };
    struct row {
        std::string href;
        std::string reaches;  // empty: the hook is not called
    };
    const row rows[] = {
        {html_escape(archive), url(archive)},
        {html_escape(folder), url(folder)},
        {html_escape(other), ""},                                // a file nobody listed
        {html_escape(archive + "x"), ""},                        // not exactly a listed path
        {html_escape("file://" + archive), ""},                  // the listed path as a file URL
    };
    for (const row& r : rows) {
        // The escaped folder after the link is drawn as plain text, so the only blue ink is the
        // link itself.
        html.SetWindowText("before <a href='" + r.href + "'>WWWWWWWW</a> " + html_escape(folder));
        const QRect link = box_of(picture(), bluish);
        ASSERT_FALSE(link.isNull()) << r.href << ": drawn as a link";
        opened.clear();
        QTest::mouseClick(html.GetQWidget(), Qt::LeftButton, {}, link.center());
        std::vector<QString> expected;
        if (!r.reaches.empty()) {
            expected.push_back(QString::fromStdString(r.reaches));
        }
        EXPECT_EQ(opened, expected) << r.href;
    }
}

// A path the client's GBK text cannot hold (a Korean folder name) travels in the markup as
// numeric references and still opens exactly that path.
TEST_F(HtmlStatic, NumericReferencesNameCharactersGbkCannotHold) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const std::string folder = root.path().toStdString() + "/\xEB\xB3\xB4\xEA\xB3\xA0/";  // 보고
    std::filesystem::create_directories(folder);
    const std::string archive = folder + "20130101-120000.zip";
    std::ofstream(archive) << "zip";
    html.SetLocalLinks({archive});
    // The two folder characters are written as a decimal and a hexadecimal numeric reference, and
    // the link must still open the archive created above.
    const std::string href = root.path().toStdString() + "/&#48372;&#xace0;/20130101-120000.zip";
    html.SetWindowText("<a href='" + href + "'>WWWWWWWW</a>");
    const QRect link = box_of(picture(), bluish);
    ASSERT_FALSE(link.isNull());
    QTest::mouseClick(html.GetQWidget(), Qt::LeftButton, {}, link.center());
    EXPECT_EQ(opened, std::vector<QString>{
                          QUrl::fromLocalFile(QString::fromStdString(archive)).toString()});
    // html_entity_length gives the length of a numeric reference at the start of the text: 8 for
    // "&#48372;", with the trailing x not counted, and 10 for "&#x10FFFF;". Zero, a surrogate, a
    // value above 0x10FFFF, bad digits and no digits all give 0.
    EXPECT_EQ(html_entity_length("&#48372;x"), 8u);
    EXPECT_EQ(html_entity_length("&#x10FFFF;"), 10u);
    for (const char* not_a_character : {"&#0;", "&#xD800;", "&#x110000;", "&#12a;", "&#;"})
        EXPECT_EQ(html_entity_length(not_a_character), 0u) << not_a_character;
}

TEST_F(HtmlStatic, EscapedOutsideTextShowsAsTextWithoutLinks) {
    const std::string server = "<a href='https://evil.example/'>\xB5\xE3\xCE\xD2</a> & <p>\"q\"";
    // html_escape turns <, >, &, ' and " into references and leaves the other bytes as they are.
    const std::string escaped = html_escape(server);
    EXPECT_EQ(escaped,
              "&lt;a href=&#39;https://evil.example/&#39;&gt;\xB5\xE3\xCE\xD2&lt;/a&gt; &amp; "
              "&lt;p&gt;&quot;q&quot;");
    // Once escaped, the outside text draws in red on one line with no blue link, and a click on it
    // opens nothing.
    html.SetWindowText("\xB4\xED\xCE\xF3\xA3\xBA" + escaped);
    const QImage image = picture();
    EXPECT_TRUE(box_of(image, bluish).isNull()) << "no link";
    EXPECT_EQ(lines().size(), 1u) << "no line break";
    QTest::mouseClick(html.GetQWidget(), Qt::LeftButton, {}, box_of(image, reddish).center());
    EXPECT_TRUE(opened.empty());
}

}  // namespace
