#include "platform/gdi/font_face.h"

#include <fontconfig/fontconfig.h>

#include <QFontMetricsF>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/ui/gbk_text.h"

namespace ui {
namespace {

// Face names of Chinese fonts that the client's drawing names.
constexpr std::array<std::u16string_view, 12> chinese_faces = {
    u"宋体",   u"新宋体",  u"黑体",   u"仿宋",     u"楷体",  u"微软雅黑",
    u"SimSun", u"NSimSun", u"SimHei", u"FangSong", u"KaiTi", u"Microsoft YaHei"};

QString chinese_family() {
    static QString family;
    static std::once_flag once;
    std::call_once(once, [] {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        FcChar8* name = nullptr;
        if (match != nullptr && FcPatternGetString(match, FC_FAMILY, 0, &name) == FcResultMatch) {
            family = QString::fromUtf8(reinterpret_cast<const char*>(name));
        }
        if (match != nullptr) {
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    });
    return family;
}

}  // namespace

QString installed_family(const QString& face) {
    const bool chinese =
        std::any_of(chinese_faces.begin(), chinese_faces.end(), [&](std::u16string_view f) {
            return face.compare(QString::fromUtf16(f.data(), static_cast<qsizetype>(f.size())),
                                Qt::CaseInsensitive) == 0;
        });
    const QString family = chinese ? chinese_family() : QString();
    return family.isEmpty() ? face : family;
}

QFont pixel_font(const QString& face, int pixels) {
    QFont font(installed_family(face));
    font.setPixelSize(std::max(1, pixels));
    return font;
}

QFont qfont_from_logfont(const LOGFONT& lf) {
    const std::size_t len = strnlen(lf.lfFaceName, sizeof lf.lfFaceName);
    QFont font = pixel_font(gbk_to_qstring(std::string_view(lf.lfFaceName, len)), 12);
    if (lf.lfHeight < 0) {
        font.setPixelSize(static_cast<int>(-static_cast<std::int64_t>(lf.lfHeight)));
    } else if (lf.lfHeight > 0) {
        // A cell height: the em that gives that ascent plus descent.
        font.setPixelSize(lf.lfHeight);
        const QFontMetricsF probe(font);
        const double cell = probe.ascent() + probe.descent();
        if (cell > 0) {
            font.setPixelSize(
                std::max(1, static_cast<int>(std::lround(lf.lfHeight * lf.lfHeight / cell))));
        }
    }
    // The client's faces come in a regular and a bold cut only; the thin weight it asks for
    // draws the regular one, so no lighter installed cut is chosen in its place.
    font.setWeight(lf.lfWeight >= 600 ? static_cast<QFont::Weight>(std::min<LONG>(lf.lfWeight, 900))
                                      : QFont::Normal);
    font.setItalic(lf.lfItalic != 0);
    font.setUnderline(lf.lfUnderline != 0);
    font.setStrikeOut(lf.lfStrikeOut != 0);
    return font;
}

}  // namespace ui
