#include "platform/gdi/font_face.h"

#include <fontconfig/fontconfig.h>

#include <QFontMetricsF>
#include <QStringList>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <mutex>
#include <string_view>

#include "platform/ui/core/gbk_text.h"

namespace ui {
namespace {

// Face names of Chinese fonts that the client's drawing names.
constexpr std::array<std::u16string_view, 12> chinese_faces = {
    u"宋体",   u"新宋体",  u"黑体",   u"仿宋",     u"楷体",  u"微软雅黑",
    u"SimSun", u"NSimSun", u"SimHei", u"FangSong", u"KaiTi", u"Microsoft YaHei"};

// The Song faces, which have half-width letters.
constexpr std::array<std::u16string_view, 4> song_faces = {u"宋体", u"新宋体", u"SimSun",
                                                           u"NSimSun"};

bool is_one_of(const QString& face, const std::u16string_view* begin,
               const std::u16string_view* end) {
    return std::any_of(begin, end, [&](std::u16string_view f) {
        return face.compare(QString::fromUtf16(f.data(), static_cast<qsizetype>(f.size())),
                            Qt::CaseInsensitive) == 0;
    });
}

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

// The first, by name, of the installed Simplified Chinese families that fontconfig lists as
// monospaced cuts; the Chinese family when there is none.
QString half_width_chinese_family() {
    static QString family;
    static std::once_flag once;
    std::call_once(once, [] {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SPACING, nullptr);
        FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
        QStringList found;
        for (int i = 0; fonts != nullptr && i < fonts->nfont; ++i) {
            int spacing = FC_PROPORTIONAL;
            FcChar8* name = nullptr;
            if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &name) != FcResultMatch) {
                continue;
            }
            const QString candidate = QString::fromUtf8(reinterpret_cast<const char*>(name));
            // CJK fonts often leave their spacing unset; their monospaced cut says so by name.
            const bool mono =
                (FcPatternGetInteger(fonts->fonts[i], FC_SPACING, 0, &spacing) == FcResultMatch &&
                 spacing != FC_PROPORTIONAL) ||
                candidate.endsWith(QStringLiteral(" Mono"));
            if (mono) {
                found.append(candidate);
            }
        }
        if (fonts != nullptr) {
            FcFontSetDestroy(fonts);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        found.sort();
        family = found.isEmpty() ? chinese_family() : found.first();
    });
    return family;
}

}  // namespace

QString installed_family(const QString& face, latin_width latin) {
    QString family;
    if (latin == latin_width::half && is_one_of(face, song_faces.begin(), song_faces.end())) {
        family = half_width_chinese_family();
    } else if (is_one_of(face, chinese_faces.begin(), chinese_faces.end())) {
        family = chinese_family();
    }
    return family.isEmpty() ? face : family;
}

QFont pixel_font(const QString& face, int pixels) {
    QFont font(installed_family(face));
    font.setPixelSize(std::max(1, pixels));
    return font;
}

QFont qfont_from_logfont(const LOGFONT& lf, latin_width latin) {
    const std::size_t len = strnlen(lf.lfFaceName, sizeof lf.lfFaceName);
    QFont font(installed_family(gbk_to_qstring(std::string_view(lf.lfFaceName, len)), latin));
    font.setPixelSize(12);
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
