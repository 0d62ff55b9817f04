#pragma once

// CPPHtmlDrawer: the HTML static's markup laid out and drawn in a rectangle, and the links
// found again under the mouse.
//
// The markup is the client's own small dialect: "<p>" and "<br>" break the line, "<hr>" draws
// a rule, <a href='...'> ... </a> is a link (the address in single or double quotes, or bare;
// other attributes are ignored), the entities &lt; &gt; &amp; &quot; &#39; &apos; and
// &nbsp; stand for their characters, and a numeric reference (&#N; or &#xH;) for any
// character, one the client's GBK text cannot hold included. Anything else, a tag of another name
// included, is shown as the text it is. Runs of blanks and line feeds are kept; lines wrap at the
// rectangle's width.

#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QTextDocument>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gdi/gdi_types.h"

class QPainter;

namespace ui {

// `text` (GBK) with "&", "<", ">", '"' and "'" written as entities, so that a text from
// outside (a server's message) shows as it is inside the markup and can open neither a tag
// nor a link. GBK's second bytes are never one of these characters.
std::string html_escape(std::string_view text);

// The length of the entity of the markup ("&lt;", "&#39;", ...) that `text` (GBK) starts
// with; 0 when it starts with none, so that the "&" shows as itself.
std::size_t html_entity_length(std::string_view text);

class CPPHtmlDrawer {
public:
    CPPHtmlDrawer();

    void PrepareOutput(const QString& markup);
    // The face, height and weight of `font` are the style of the whole text.
    void SetFont(const QFont& font);
    void SetTextColor(QColor color);
    // DT_LEFT, DT_CENTER or DT_RIGHT with DT_TOP, DT_VCENTER or DT_BOTTOM.
    void SetAlign(UINT align);

    void Draw(QPainter& painter, const QRect& area);
    // The address of the link drawn at `point` in `area`; none where no link is.
    std::optional<QString> LinkAt(QPoint point, const QRect& area);

private:
    void rebuild();
    // Lays the text out for `area` and returns where its top left corner goes.
    QPointF layout(const QRect& area);

    QTextDocument document_;
    QString markup_;
    std::vector<QString> links_;
    QColor color_;
    UINT align_ = DT_LEFT | DT_TOP;
};

}  // namespace ui
