/*
 * Turns the kit's markup into Qt rich text, then draws it and finds its links. rich_text_of
 * escapes all the text and replaces each link address with its index in links_, so the
 * QTextDocument holds only the kit's own tags; LinkAt maps an anchor back through links_. Changing
 * the markup, font or alignment rebuilds the document, while the colour is only applied when
 * drawing. Draw and LinkAt lay the document out the same way for the same rectangle, so a point
 * maps to what was drawn there. html_escape and html_entity_length handle the client's GBK byte
 * strings.
 */
#include "platform/kits/html_drawer.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QRegularExpression>
#include <QTextOption>
#include <algorithm>
#include <array>
#include <utility>

namespace ui {

namespace {

// Names are matched without regard to case, so "&LT;" is accepted as well.
constexpr std::array<std::pair<const char*, char16_t>, 7> entities{{{"lt", u'<'},
                                                                    {"gt", u'>'},
                                                                    {"amp", u'&'},
                                                                    {"quot", u'"'},
                                                                    {"#39", u'\''},
                                                                    {"apos", u'\''},
                                                                    {"nbsp", u'\u00A0'}}};

// Longest numeric reference: "&#x10FFFF;".
constexpr qsizetype longest_numeric = 10;

// The character of a numeric reference's name ("#1234" or "#x4E2D"), which stands for any
// character, one that the client's text cannot hold included; none for another name or a
// value that is no character.
std::optional<QString> numeric_character(QStringView name) {
    if (name.size() < 2 || name[0] != u'#') {
        return std::nullopt;
    }
    // "#x4E2D" is read as hex digits "4E2D"; "#1234" is read as decimal digits "1234".
    const bool hex = name[1] == u'x' || name[1] == u'X';
    const QStringView digits = name.mid(hex ? 2 : 1);
    bool ok = false;
    const uint value = digits.toUInt(&ok, hex ? 16 : 10);
    // Only bare digits are accepted, so signs, blanks or a "0x" that toUInt might take are refused
    // here.
    const bool plain_digits =
        !digits.isEmpty() && std::all_of(digits.begin(), digits.end(), [hex](QChar c) {
            return c.isDigit() || (hex && QStringLiteral("abcdefABCDEF").contains(c));
        });
    // Zero, values beyond U+10FFFF and UTF-16 surrogate halves are not characters.
    if (!ok || !plain_digits || value == 0 || value > 0x10FFFF ||
        (value >= 0xD800 && value <= 0xDFFF)) {
        return std::nullopt;
    }
    const char32_t character = value;
    return QString::fromUcs4(&character, 1);
}

// The character of the entity starting at `at` ("&name;", "&#N;" or "&#xH;") and the
// entity's length; none when no known entity starts there.
std::optional<std::pair<QString, qsizetype>> entity_at(const QString& markup, qsizetype at) {
    const qsizetype end = markup.indexOf(u';', at);
    // The first ";" must end the entity. Counting "&" and ";", an entity is at most 10 characters,
    // so a ";" that is further away means no entity starts here.
    if (end < 0 || end - at > longest_numeric - 1) {
        return std::nullopt;
    }
    const QStringView name = QStringView(markup).mid(at + 1, end - at - 1);
    if (const std::optional<QString> numeric = numeric_character(name)) {
        // The length covers "&" through ";". For "&lt;" it is 4.
        return std::pair{*numeric, end - at + 1};
    }
    for (const auto& [known, character] : entities) {
        if (name.compare(QLatin1StringView(known), Qt::CaseInsensitive) == 0) {
            return std::pair{QString(QChar(character)), end - at + 1};
        }
    }
    return std::nullopt;
}

QString decode_entities(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == u'&') {
            if (const auto found = entity_at(text, i)) {
                out += found->first;
                i += found->second;
                continue;
            }
        }
        // A "&" that starts no known entity is copied as it is.
        out += text[i++];
    }
    return out;
}

// The kit's markup as Qt rich text. Every character of the markup that is not one of the
// kit's tags goes through toHtmlEscaped, and a link carries only its number in the list of
// addresses, so nothing in the markup reaches Qt's own interpreter of HTML.
QString rich_text_of(const QString& markup, std::vector<QString>& links) {
    static const QRegularExpression href(
        QString::fromLatin1(R"re(^a\s(?:.*\s)?href\s*=\s*(?:'([^']*)'|"([^"]*)"|([^\s'"]+)))re"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    QString out;
    QString text;
    bool in_link = false;
    const auto flush = [&] {
        // Decoded entities go through here too. "&lt;" becomes "<" and is escaped again, so the
        // user sees "<" and Qt never sees a tag.
        out += text.toHtmlEscaped();
        text.clear();
    };
    for (qsizetype i = 0; i < markup.size();) {
        const QChar c = markup[i];
        if (c == u'&') {
            if (const auto found = entity_at(markup, i)) {
                text += found->first;
                i += found->second;
                continue;
            }
        }
        if (c == u'<') {
            const qsizetype end = markup.indexOf(u'>', i);
            // A "<" with no ">" after it is plain text.
            if (end > i) {
                QString tag = markup.mid(i + 1, end - i - 1).trimmed();
                // "<br/>" and "<br />" are treated like "<br>".
                if (tag.endsWith(u'/')) {
                    tag.chop(1);
                    tag = tag.trimmed();
                }
                const QString name = tag.toLower();
                const QRegularExpressionMatch link = href.match(tag);
                QString piece;
                if (name == u"p" || name == u"br") {
                    piece = QStringLiteral("<br>");
                } else if (name == u"hr") {
                    piece = QStringLiteral("<hr>");
                } else if (name == u"/a") {
                    // A "</a>" with no open link produces nothing.
                    piece = in_link ? QStringLiteral("</a>") : QString();
                    in_link = false;
                } else if (link.hasMatch()) {
                    QString address = link.captured(1) + link.captured(2) + link.captured(3);
                    links.push_back(decode_entities(address));
                    // A new link closes any link still open, so links never nest. The first link
                    // becomes <a href="0">.
                    piece = (in_link ? QStringLiteral("</a>") : QString()) +
                            QStringLiteral("<a href=\"%1\">").arg(links.size() - 1);
                    in_link = true;
                } else {
                    // For an unknown tag only the "<" is consumed, so the rest of the tag is then
                    // read as ordinary text and shown.
                    text += c;
                    ++i;
                    continue;
                }
                flush();
                out += piece;
                i = end + 1;
                continue;
            }
        }
        text += c;
        ++i;
    }
    flush();
    // A link left open at the end is closed so that the rich text stays well formed.
    if (in_link) {
        out += QStringLiteral("</a>");
    }
    // pre-wrap keeps runs of blanks and line feeds while still wrapping at the width.
    return QStringLiteral("<body style=\"white-space: pre-wrap\">") + out +
           QStringLiteral("</body>");
}

}  // namespace

std::string html_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&#39;"; break;
            default: out += c; break;
        }
    }
    return out;
}

std::size_t html_entity_length(std::string_view text) {
    if (text.empty() || text.front() != '&') {
        return 0;
    }
    const std::size_t end = text.find(';');
    // This is the same 10-character limit as entity_at, checked before converting.
    if (end == std::string_view::npos || end > static_cast<std::size_t>(longest_numeric - 1)) {
        return 0;
    }
    // Each byte becomes one Latin-1 character, so GBK bytes match no entity name and the returned
    // length is in bytes.
    const auto found = entity_at(QString::fromLatin1(text.substr(0, end + 1)), 0);
    return found ? static_cast<std::size_t>(found->second) : 0;
}

// A margin of 0 puts the text's corner right at the area's corner, which both Draw and LinkAt rely
// on.
CPPHtmlDrawer::CPPHtmlDrawer() { document_.setDocumentMargin(0); }

void CPPHtmlDrawer::PrepareOutput(const QString& markup) {
    markup_ = markup;
    rebuild();
}

void CPPHtmlDrawer::SetFont(const QFont& font) {
    document_.setDefaultFont(font);
    rebuild();
}

void CPPHtmlDrawer::SetTextColor(QColor color) { color_ = color; }

void CPPHtmlDrawer::SetAlign(UINT align) {
    align_ = align;
    rebuild();
}

void CPPHtmlDrawer::rebuild() {
    QTextOption option = document_.defaultTextOption();
    // DT_CENTER is tested before DT_RIGHT, so it wins when both are set.
    option.setAlignment((align_ & DT_CENTER)  ? Qt::AlignHCenter
                        : (align_ & DT_RIGHT) ? Qt::AlignRight
                                              : Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    document_.setDefaultTextOption(option);
    // The list is cleared so that the indices rich_text_of writes start at 0 again and match
    // positions in links_.
    links_.clear();
    document_.setHtml(rich_text_of(markup_, links_));
}

QPointF CPPHtmlDrawer::layout(const QRect& area) {
    document_.setTextWidth(area.width());
    // Example: a height of 100 with 40 of text leaves 60, giving y 30 with DT_VCENTER and 60 with
    // DT_BOTTOM. When the text is taller, spare is negative and the text starts above the area.
    const double spare = area.height() - document_.size().height();
    const double y = (align_ & DT_VCENTER) ? spare / 2 : (align_ & DT_BOTTOM) ? spare : 0.0;
    return QPointF(area.left(), area.top() + y);
}

void CPPHtmlDrawer::Draw(QPainter& painter, const QRect& area) {
    const QPointF origin = layout(area);
    painter.save();
    // The clip keeps text that overflows the area, above or below it, from being painted outside.
    painter.setClipRect(area, Qt::IntersectClip);
    painter.translate(origin);
    QAbstractTextDocumentLayout::PaintContext context;
    // A default-built QColor is invalid, and then the palette's own text colour is used.
    if (color_.isValid()) {
        context.palette.setColor(QPalette::Text, color_);
    }
    document_.documentLayout()->draw(&painter, context);
    painter.restore();
}

std::optional<QString> CPPHtmlDrawer::LinkAt(QPoint point, const QRect& area) {
    const QPointF origin = layout(area);
    // The anchor is the index string written by rich_text_of. Off a link it is empty, and the
    // parse below fails.
    const QString anchor = document_.documentLayout()->anchorAt(QPointF(point) - origin);
    bool numeric = false;
    const qsizetype index = anchor.toLongLong(&numeric);
    if (!numeric || index < 0 || index >= static_cast<qsizetype>(links_.size())) {
        return std::nullopt;
    }
    return links_[static_cast<std::size_t>(index)];
}

}  // namespace ui
