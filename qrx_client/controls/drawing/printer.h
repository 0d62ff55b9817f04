#pragma once

// CPrinter: prints a text receipt line by line on a printer device context. It lays the lines
// out from the top margin down at the left margin, starts a new page with its header (the
// picture "pic\printheader.bmp" seven times enlarged and the title "禾悦宝业务") whenever the
// next line would start below the bottom margin, and ends the document when asked or when it
// goes.
//
// Every measure is in the printer's device units (600 dots per inch), which the margins and
// the header's places are chosen for.

#include <string>
#include <string_view>

#include "platform/gdi/dc.h"

class CPrinter {
public:
    // A printer over `pDC`, which it does not own and which must outlive it; no document open.
    explicit CPrinter(ui::CDC* pDC);
    // Ends the document when it is still open; the device context gets its font back.
    virtual ~CPrinter();
    CPrinter(const CPrinter&) = delete;
    CPrinter& operator=(const CPrinter&) = delete;

    // Starts the document and selects the body font. 1 when the document started; 0 when
    // the device context refused it, and then no line prints and EndDoc ends nothing.
    int BeginDoc();
    // One line in the body font at the left margin; the next one goes a body line lower.
    void PrintLine(std::string_view text);
    // One line in `pFont`; the next one goes that font's line lower, in the body font again.
    void PrintLineWithFont(std::string_view text, ui::CFont* pFont);
    // Ends the open page and the document.
    void EndDoc();

    // "宋体", 140 units high, selected into the printer's device context.
    virtual void SelectBodyFont();

    ui::CDC* m_pDC;
    int top_margin = 0;
    int left_margin = 0;
    int page_height = 0;
    int page_width = 0;
    // The top of the next line.
    int y = 0;
    int line_height = 0;
    int line_gap = 0;
    bool page_open = false;
    bool doc_open = false;
    int page_count = 0;

protected:
    // The header picture's file; tests point it elsewhere.
    virtual std::string HeaderPicturePath() const;

private:
    // Before a line: the first page, or the next one when the line would start below the
    // bottom margin.
    void BreakPageIfFull();
    void PrintPageHeader();
    // A line's advance in the font selected now.
    int LineAdvance() const;

    ui::CFont m_bodyFont;
    // The font the caller's device context had: selected again before the body font goes.
    ui::CFont* m_callerFont;
};
