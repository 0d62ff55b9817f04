// The text calls of CDC.

#include <QCache>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QStaticText>
#include <QThread>
#include <algorithm>
#include <climits>

#include "platform/gdi/dc.h"
#include "platform/gdi/dc_device.h"
#include "platform/ui/core/gbk_text.h"

namespace ui {
namespace {

QString from_wide(std::u16string_view text) {
    return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QFontMetrics metrics(const dc_device& dc) { return QFontMetrics(dc.font, dc.metrics_device()); }

// The text as shown when "&" marks a mnemonic: "&&" is one "&", any other "&" disappears.
QString without_prefixes(const QString& text) {
    // Example: "A&&B&c" gives "A&Bc": the doubled "&" becomes one and the single "&" before "c" is
    // dropped, as is a trailing "&".
    QString shown;
    shown.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
                shown += QLatin1Char('&');
                ++i;
            }
            continue;
        }
        shown += text[i];
    }
    return shown;
}

// In transparent mode the cell is left untouched.
void fill_background(const dc_device& dc, QPainter& p, const QRect& cell) {
    if (dc.bk_mode == OPAQUE) {
        p.fillRect(cell, qcolor(dc.bk_color));
    }
}

// A single-line text in a font on a surface of some resolution.
struct shaped_key {
    QString text;
    QFont font;
    int dpi_x = 0;
    int dpi_y = 0;
    bool operator==(const shaped_key& other) const {
        return dpi_x == other.dpi_x && dpi_y == other.dpi_y && text == other.text &&
               font == other.font;
    }
};

// Hashes the same four fields that operator== compares, as QCache requires.
size_t qHash(const shaped_key& k, size_t seed = 0) {
    return qHashMulti(seed, k.text, k.font, k.dpi_x, k.dpi_y);
}

// Single-line texts drawn on the user-interface thread, shaped once: lists repaint the same
// cells over and over (every quote repaints the rows it changed), and shaping each text anew
// on every paint, once to measure it and once to draw it, cost most of a repaint. A text is
// kept with its width; the least used go first.
struct shaped_line {
    int width = 0;
    QStaticText text;
};

// Null where the cache does not apply: other threads, printers (whose resolution the shaping
// would not follow), and texts that a single-line layout treats specially.
shaped_line* shaped(const dc_device& dc, const QString& text) {
    // Widgets and images are the only device types that take the cache; any other, a null device
    // or a thread other than the application's gives null.
    const QPaintDevice* device = dc.metrics_device();
    QCoreApplication* app = QCoreApplication::instance();
    if (app == nullptr || QThread::currentThread() != app->thread() || device == nullptr ||
        (device->devType() != QInternal::Widget && device->devType() != QInternal::Image)) {
        return nullptr;
    }
    for (const QChar c : text) {
        if (c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r') ||
            c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            return nullptr;
        }
    }
    shaped_key k{text, dc.font, device->logicalDpiX(), device->logicalDpiY()};
    // Made once and never destroyed: the texts hold fonts, which must go while the
    // application still stands, so the application's end empties it.
    static auto* cache = new QCache<shaped_key, shaped_line>(4096);
    if (shaped_line* found = cache->object(k)) {
        return found;
    }
    // Registers the clear on the first insertion, so it runs when the application shuts down.
    if (cache->isEmpty()) {
        qAddPostRoutine([] { cache->clear(); });
    }
    // The cache owns the entry; the returned pointer stays valid only until a later insert evicts
    // it, so callers use it before shaping another text.
    auto* made = new shaped_line;
    made->width = QFontMetrics(dc.font, device).horizontalAdvance(text);
    made->text.setTextFormat(Qt::PlainText);
    made->text.setText(text);
    cache->insert(std::move(k), made);
    return made;
}

// y is the top of the cell, so the baseline is y + ascent, and the opaque background is one line
// high and as wide as the text's advance. FALSE for a null handle or when there is nothing to draw
// on.
BOOL text_out(HDC dc, int x, int y, const QString& text) {
    if (dc == nullptr) {
        return FALSE;
    }
    const QFontMetrics fm = metrics(*dc);
    return paint_on(dc, [&](QPainter& p) {
        fill_background(*dc, p, QRect(x, y, fm.horizontalAdvance(text), fm.height()));
        p.setFont(dc->font);
        p.setPen(qcolor(dc->text_color));
        p.drawText(QPoint(x, y + fm.ascent()), text);
    });
}

int draw_text(HDC dc, const QString& text, RECT* rect, UINT format) {
    if (dc == nullptr || rect == nullptr) {
        return 0;
    }
    const QFontMetrics fm = metrics(*dc);
    // Either 0 or Qt::TextShowMnemonic, so it can be ORed straight into layout flags.
    const int mnemonic = (format & DT_NOPREFIX) != 0 ? 0 : static_cast<int>(Qt::TextShowMnemonic);
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    const bool single = (format & DT_SINGLELINE) != 0;
    const int wrap = (format & DT_WORDBREAK) != 0 ? static_cast<int>(Qt::TextWordWrap) : 0;
    const auto shown_width = [&](const QString& s) {
        return fm.horizontalAdvance(mnemonic != 0 ? without_prefixes(s) : s);
    };

    QString shown = text;
    int text_width = 0;
    int text_height = 0;
    // Without a mnemonic mark the text shows as it is.
    const auto shaped_as_shown = [&](const QString& s) {
        // A static text would draw "&" literally, so mnemonic-marked texts skip the cache.
        return mnemonic == 0 || !s.contains(QLatin1Char('&')) ? shaped(*dc, s) : nullptr;
    };
    shaped_line* line = nullptr;
    if (single) {
        line = shaped_as_shown(shown);
        text_width = line != nullptr ? line->width : shown_width(shown);
        // Elides only when the text is too wide; a negative rect width clamps to 0, leaving just
        // the ellipsis.
        if ((format & DT_END_ELLIPSIS) != 0 && text_width > width) {
            shown = fm.elidedText(shown, Qt::ElideRight, std::max(0, width), mnemonic);
            line = shaped_as_shown(shown);
            text_width = line != nullptr ? line->width : shown_width(shown);
        }
        text_height = fm.height();
    } else {
        // Without DT_WORDBREAK the layout width is a bound large enough that no line wraps.
        const int layout_width = wrap != 0 ? std::max(1, width) : INT_MAX / 4;
        const QRect box = fm.boundingRect(QRect(0, 0, layout_width, INT_MAX / 4),
                                          Qt::AlignLeft | Qt::AlignTop | wrap | mnemonic, text);
        text_width = box.width();
        text_height = box.height();
    }
    // Measures without drawing: right and bottom move to fit the text and the text height is
    // returned.
    if ((format & DT_CALCRECT) != 0) {
        rect->right = rect->left + text_width;
        rect->bottom = rect->top + text_height;
        return text_height;
    }

    int x = rect->left;
    if ((format & DT_CENTER) != 0) {
        // Example: width 100, text 60 gives x = left + 20; a text wider than the rect starts left
        // of it.
        x += (width - text_width) / 2;
    } else if ((format & DT_RIGHT) != 0) {
        x = rect->right - text_width;
    }
    int y = rect->top;
    // Vertical alignment applies only to single-line text; multi-line text always starts at the
    // top.
    if (single && (format & DT_VCENTER) != 0) {
        y += (height - text_height) / 2;
    } else if (single && (format & DT_BOTTOM) != 0) {
        y = rect->bottom - text_height;
    }
    paint_on(dc, [&](QPainter& p) {
        if ((format & DT_NOCLIP) == 0) {
            // Intersects with the device clip inside paint_on's save, so the clip is undone after
            // this draw.
            p.setClipRect(QRect(rect->left, rect->top, width, height), Qt::IntersectClip);
        }
        fill_background(*dc, p, QRect(x, y, text_width, text_height));
        p.setFont(dc->font);
        p.setPen(qcolor(dc->text_color));
        // drawStaticText places the cached text by its top-left corner, matching the cell at (x,
        // y).
        if (line != nullptr) {
            p.drawStaticText(QPoint(x, y), line->text);
            return;
        }
        const int halign = (format & DT_CENTER) != 0  ? Qt::AlignHCenter
                           : (format & DT_RIGHT) != 0 ? Qt::AlignRight
                                                      : Qt::AlignLeft;
        // x already aligns the box, so a single line sits left in it; multi-line text aligns each
        // line within the block of width text_width.
        const int flags = Qt::AlignTop | Qt::TextDontClip | mnemonic |
                          (single ? Qt::AlignLeft | Qt::TextSingleLine : halign | wrap);
        p.drawText(QRect(x, y, text_width, text_height), flags, shown);
    });
    // Example: DT_VCENTER, height 30, text 14 gives y offset 8 and returns 22; the value is
    // returned even when painting could not happen.
    return y - rect->top + text_height;
}

// Single-line advance and line height; "&" is measured as a character.
CSize text_extent(HDC dc, const QString& text) {
    if (dc == nullptr) {
        return CSize();
    }
    const QFontMetrics fm = metrics(*dc);
    return CSize(fm.horizontalAdvance(text), fm.height());
}

}  // namespace

BOOL CDC::TextOut(int x, int y, std::string_view text) {
    return text_out(m_hDC, x, y, gbk_to_qstring(text));
}

// A negative count gives FALSE here, whereas DrawText treats it as NUL-terminated.
BOOL CDC::TextOut(int x, int y, const char* lpszString, int nCount) {
    return lpszString != nullptr && nCount >= 0
               ? TextOut(x, y, std::string_view(lpszString, static_cast<std::size_t>(nCount)))
               : FALSE;
}

BOOL CDC::TextOut(int x, int y, std::u16string_view text) {
    return text_out(m_hDC, x, y, from_wide(text));
}

int CDC::DrawText(std::string_view text, RECT* lpRect, UINT nFormat) {
    return draw_text(m_hDC, gbk_to_qstring(text), lpRect, nFormat);
}

int CDC::DrawText(const char* lpszString, int nCount, RECT* lpRect, UINT nFormat) {
    if (lpszString == nullptr) {
        return 0;
    }
    // A negative count reads up to the terminating NUL.
    const std::string_view text =
        nCount < 0 ? std::string_view(lpszString)
                   : std::string_view(lpszString, static_cast<std::size_t>(nCount));
    return DrawText(text, lpRect, nFormat);
}

int CDC::DrawText(std::u16string_view text, RECT* lpRect, UINT nFormat) {
    return draw_text(m_hDC, from_wide(text), lpRect, nFormat);
}

CSize CDC::GetTextExtent(std::string_view text) const {
    return text_extent(m_hDC, gbk_to_qstring(text));
}

CSize CDC::GetTextExtent(const char* lpszString, int nCount) const {
    return lpszString != nullptr && nCount >= 0
               ? GetTextExtent(std::string_view(lpszString, static_cast<std::size_t>(nCount)))
               : CSize();
}

CSize CDC::GetTextExtent(std::u16string_view text) const {
    return text_extent(m_hDC, from_wide(text));
}

// Fills only the listed fields; others keep what the caller had. tmWeight is Qt's weight on the
// 100 to 900 scale that qfont_from_logfont maps into.
BOOL CDC::GetTextMetrics(TEXTMETRIC* lpMetrics) const {
    if (m_hDC == nullptr || lpMetrics == nullptr) {
        return FALSE;
    }
    const QFontMetrics fm = metrics(*m_hDC);
    const QFont& font = m_hDC->font;
    lpMetrics->tmHeight = fm.height();
    lpMetrics->tmAscent = fm.ascent();
    lpMetrics->tmDescent = fm.descent();
    lpMetrics->tmInternalLeading = std::max(0, fm.height() - font.pixelSize());
    lpMetrics->tmExternalLeading = std::max(0, fm.leading());
    lpMetrics->tmAveCharWidth = fm.averageCharWidth();
    lpMetrics->tmMaxCharWidth = fm.maxWidth();
    lpMetrics->tmWeight = font.weight();
    return TRUE;
}

}  // namespace ui
