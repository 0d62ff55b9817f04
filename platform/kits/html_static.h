#pragma once

// CPPHtmlStatic: a static control that shows its window text as the markup of CPPHtmlDrawer
// (line breaks, rules, links), in one font and one text colour, aligned in its rectangle.
// The background is not painted: the parent shows through.
//
// A click on a link hands the link's address to the one link hook of the process, and only
// when the address is an http or https address or an absolute path of an existing local
// folder ("\" or "/" between folders; the hook gets it with "/"), or exactly one of the local
// paths the control was given (SetLocalLinks; the hook gets its file URL). Any other link
// (javascript:, file:, another file, a relative path) does nothing. The default hook opens
// the address in the user's programs (platform::open_address, and platform::open_local_path
// for a file URL); a failure to start them is written to the program's warning output.
//
// A text from outside (a server's message) must pass through html_escape (html_drawer.h)
// before it becomes part of the markup.
//
// The setters may be called from any thread (they run on the user-interface thread); on a
// control without a window they do nothing.

#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "platform/gdi/gdi_objects.h"
#include "platform/kits/html_drawer.h"
#include "platform/ui/controls/static_ctrl.h"

namespace ui {

class CPPHtmlStatic : public CStatic {
public:
    // The face, height and weight of `pFont` become the style of the whole text; the font
    // object may go away afterwards.
    void SetFont(const CFont* pFont, BOOL bRedraw = TRUE);
    void SetTextColor(COLORREF color);
    // DT_LEFT, DT_CENTER or DT_RIGHT with DT_TOP, DT_VCENTER or DT_BOTTOM; DT_LEFT | DT_TOP
    // at first.
    void SetAlign(UINT nAlign);
    // The local paths (the file system's bytes, "/" between folders) this control's links may
    // open, each matched exactly; none at first.
    void SetLocalLinks(const std::vector<std::string>& paths);

protected:
    QWidget* CreateWidget(QWidget* parent) override;
    QString WidgetText() const override;
    void SetWidgetText(const QString& text) override;
};

using html_link_hook = std::function<void(const QString& address)>;

// Makes `hook` the one link hook (an empty one restores the default) and returns the one
// before. User-interface thread.
html_link_hook set_html_link_hook(html_link_hook hook);

}  // namespace ui
