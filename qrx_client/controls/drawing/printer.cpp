/*
 * Lays out a printed receipt on a printer device context. BeginDoc opens the document and sets the
 * metrics from the body font and the device. Each PrintLine or PrintLineWithFont first calls
 * BreakPageIfFull, which opens the first page, or ends the full page and opens the next, and draws
 * the header each time. It then writes at y and moves y down by one line advance. EndDoc or the
 * destructor closes the open page and the document.
 */
#include "qrx_client/controls/drawing/printer.h"

#include "qrx_client/controls/drawing/skin_pictures.h"

namespace {

// The application's title, the name the print queue shows for the document.
constexpr const char* document_name = "禾悦宝交易系统";
constexpr const char* header_title = "禾悦宝业务";

// The header picture is enlarged this many times, its top this far below the printable
// area's top; the title goes at a fixed place right of it.
constexpr int header_scale = 7;
constexpr int header_top = 40;
constexpr int title_x = 2300;
constexpr int title_y = 200;

// The bottom margin equals the top one.
constexpr int page_top_margin = 470;
constexpr int gap_between_lines = 30;

}  // namespace

// Keeps the font that was selected when the printer was created, so the destructor can put it
// back.
CPrinter::CPrinter(ui::CDC* pDC) : m_pDC(pDC), m_callerFont(pDC->GetCurrentFont()) {}

CPrinter::~CPrinter() {
    if (doc_open) {
        EndDoc();
    }
    // The device context outlives the body font: it must not keep it selected.
    if (m_callerFont != nullptr && m_pDC->GetCurrentFont() == &m_bodyFont) {
        m_pDC->SelectObject(m_callerFont);
    }
}

int CPrinter::BeginDoc() {
    ui::DOCINFO info;
    info.cbSize = sizeof info;
    info.lpszDocName = document_name;
    // The body font is selected before the metrics are read below, so line_height is measured in
    // the body font.
    SelectBodyFont();
    if (m_pDC->StartDoc(&info) <= 0) {
        return 0;
    }
    doc_open = true;
    // LineAdvance adds line_gap, so line_gap has to be set before line_height is computed.
    line_gap = gap_between_lines;
    line_height = LineAdvance();
    top_margin = page_top_margin;
    // Half an inch of left margin: at 600 dots per inch that is 300 units.
    left_margin = m_pDC->GetDeviceCaps(ui::LOGPIXELSX) / 2;
    page_height = m_pDC->GetDeviceCaps(ui::VERTRES);
    page_width = m_pDC->GetDeviceCaps(ui::HORZRES);
    y = top_margin;
    return 1;
}

void CPrinter::PrintLine(std::string_view text) {
    if (!doc_open) {
        return;
    }
    // On the first line no page is open yet, so this call starts page one and its header.
    BreakPageIfFull();
    m_pDC->TextOut(left_margin, y, text);
    y += line_height;
}

void CPrinter::PrintLineWithFont(std::string_view text, ui::CFont* pFont) {
    if (!doc_open) {
        return;
    }
    BreakPageIfFull();
    ui::CFont* previous = m_pDC->SelectObject(pFont);
    m_pDC->TextOut(left_margin, y, text);
    // The advance is measured while pFont is still selected, so the next line moves down by that
    // font's height, not the body font's.
    const int advance = LineAdvance();
    m_pDC->SelectObject(previous);
    // Whatever font was selected before, the body font is selected again for the lines that
    // follow.
    SelectBodyFont();
    y += advance;
}

void CPrinter::EndDoc() {
    if (!doc_open) {
        return;
    }
    if (page_open) {
        m_pDC->EndPage();
        page_open = false;
    }
    m_pDC->EndDoc();
    doc_open = false;
}

void CPrinter::SelectBodyFont() {
    if (!m_bodyFont.is_created()) {
        m_bodyFont.CreateFont(140, 0, 0, 0, ui::FW_NORMAL, 0, 0, 0, ui::GB2312_CHARSET,
                              ui::OUT_DEFAULT_PRECIS, ui::CLIP_DEFAULT_PRECIS, ui::DRAFT_QUALITY,
                              ui::FF_SWISS, "宋体");
    }
    m_pDC->SelectObject(&m_bodyFont);
}

std::string CPrinter::HeaderPicturePath() const { return skin_picture_path("printheader.bmp"); }

void CPrinter::BreakPageIfFull() {
    // The page is kept while a line would start no lower than page_height minus the margin. With
    // page_height 6600, a line at y 6130 still prints there and a line at y 6131 starts a new
    // page.
    if (page_open && y <= page_height - top_margin) {
        return;
    }
    if (page_open) {
        m_pDC->EndPage();
    }
    // The header sits above top_margin (picture at 40, title at 200, text from 470), so resetting
    // y to top_margin keeps the lines clear of it.
    m_pDC->StartPage();
    ++page_count;
    y = top_margin;
    page_open = true;
    PrintPageHeader();
}

void CPrinter::PrintPageHeader() {
    const std::string path = HeaderPicturePath();
    ui::HBITMAP loaded = ui::LoadImage(nullptr, path.c_str(), ui::IMAGE_BITMAP, 0, 0,
                                       ui::LR_LOADFROMFILE | ui::LR_CREATEDIBSECTION);
    // When the picture file does not load, the page gets neither the picture nor the title.
    if (loaded == nullptr) {
        return;
    }
    ui::CBitmap picture;
    // Attaching the handle lets the CBitmap delete it when the function returns.
    picture.Attach(loaded);
    ui::BITMAP size{};
    picture.GetBitmap(&size);
    ui::CDC source;
    source.CreateCompatibleDC(m_pDC);
    ui::CBitmap* previous = source.SelectObject(&picture);
    // Each side is scaled by header_scale: a 60×40 picture prints as 420×280 units.
    m_pDC->StretchBlt(left_margin, header_top, size.bmWidth * header_scale,
                      size.bmHeight * header_scale, &source, 0, 0, size.bmWidth, size.bmHeight,
                      ui::SRCCOPY);
    // Putting the previous bitmap back before source and picture are destroyed means the picture
    // is no longer selected when it is freed.
    source.SelectObject(previous);
    m_pDC->TextOut(title_x, title_y, header_title);
}

int CPrinter::LineAdvance() const {
    ui::TEXTMETRIC metrics{};
    m_pDC->GetTextMetrics(&metrics);
    // The advance is the cell height, plus the internal leading once more, plus line_gap.
    return metrics.tmHeight + metrics.tmInternalLeading + line_gap;
}
