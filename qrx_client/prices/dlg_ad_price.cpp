/*
 * Paints one price tile and turns clicks on it into instant-open dialogs. Painting reads a
 * snapshot of the product's texts from the shared board and draws it with GDI+ into a memory DC
 * covering the whole client area, so no background erase is needed. A click first passes the
 * frame's trade gate. It is then mapped to a direction through the hot-area table, and the
 * product's prices are read from the host's store into order presets. The instant-open dialog runs
 * modally, registered on the board under the tile's code so that new quotes reach it while it is
 * open.
 */
#include "qrx_client/prices/dlg_ad_price.h"

#include <QWidget>
#include <mutex>
#include <optional>

#include "platform/gdi/gdiplus_graphics.h"
#include "platform/gdi/window_dc.h"
#include "platform/ui/core/control_defs.h"
#include "platform/ui/desktop/cursor.h"
#include "platform/ui/desktop/message_beep.h"
#include "platform/ui/dialogs/dialog_template.h"
#include "qrx_client/controls/dialogs/show_message.h"
#include "qrx_client/controls/drawing/mem_dc.h"
#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/config/price_text.h"
#include "qrx_client/foundation/texts/error_message.h"
#include "qrx_client/foundation/util/string_util.h"
#include "qrx_client/foundation/util/text_codec.h"
#include "qrx_client/session/frame_trade_state.h"
#include "qrx_client/session/product_stores.h"
#include "qrx_client/session/product_trade_defaults.h"

namespace {

// The template holds only the lots edit, with ES_NUMBER so only digits can be typed; OnInitDialog
// then gives the tile its pixel size and places the edit.
void register_dlg_ad_price_template() {
    static std::once_flag once;
    std::call_once(once, [] {
        ui::register_dialog_template({dlg_ad_price::IDD,
                                      "",
                                      ui::WS_CHILD | ui::WS_VISIBLE,
                                      0,
                                      0,
                                      0,
                                      120,
                                      69,
                                      "宋体",
                                      9,
                                      {{"Edit", dlg_ad_price::IDC_LOTS, "", 40, 48, 46, 14,
                                        ui::WS_VISIBLE | ui::WS_TABSTOP | ui::WS_BORDER |
                                            ui::ES_NUMBER | ui::ES_RIGHT | ui::ES_AUTOHSCROLL}}});
    });
}

// The hot areas, in the order they are tested: sell price, sell label, buy price, buy label.
struct hot_area {
    ui::CRect rect;
    int direction;
};
// The first match wins, and the sell price and buy price areas overlap at x 87..93: the point (90,
// 50) lies in both and returns 1 (sell).
const hot_area hot_areas[] = {
    {ui::CRect(4, 42, 4 + 90, 42 + 34), 1},
    {ui::CRect(4, 76, 4 + 55, 76 + 25), 1},
    {ui::CRect(87, 42, 87 + 90, 42 + 34), 2},
    {ui::CRect(132, 76, 132 + 55, 76 + 25), 2},
};

void draw_text(Gdiplus::Graphics& graphics, const std::string& text, const Gdiplus::Font& font,
               const Gdiplus::Color& color, float x, float y) {
    // GDI+ draws UTF-16 text, so the tile's GBK strings are converted first; the length -1 means
    // null-terminated.
    const std::u16string wide = gbk_to_wide(text);
    const Gdiplus::SolidBrush ink(color);
    graphics.DrawString(wide.c_str(), -1, &font, Gdiplus::PointF(x, y), &ink);
}

// A price: its body right-aligned in `body`, its last two characters enlarged at `digits`.
void draw_price(Gdiplus::Graphics& graphics, const std::string& price, const Gdiplus::RectF& body,
                Gdiplus::PointF digits) {
    const Gdiplus::Color white(255, 255, 255, 255);
    // Strings shorter than two characters are drawn whole in the large font. For "1.2345", cut is
    // 4, so "1.23" is right-aligned in body and "45" is drawn at digits; the default "----" splits
    // into "--" and "--".
    const std::size_t cut = price.size() >= 2 ? price.size() - 2 : 0;
    const std::u16string head = gbk_to_wide(price.substr(0, cut));
    const Gdiplus::Font body_font(u"宋体", 14, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    Gdiplus::StringFormat right;
    right.SetAlignment(Gdiplus::StringAlignmentFar);
    const Gdiplus::SolidBrush ink(white);
    graphics.DrawString(head.c_str(), -1, &body_font, body, &right, &ink);
    const Gdiplus::Font digit_font(u"Arial", 24, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    draw_text(graphics, price.substr(cut), digit_font, white, digits.X, digits.Y);
}

}  // namespace

// WM_ERASEBKGND returns TRUE without erasing, because OnPaint fills every pixel itself.
BEGIN_MESSAGE_MAP(dlg_ad_price, ui::CDialog)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_MESSAGE(ui::WM_ERASEBKGND, &dlg_ad_price::OnEraseBkgnd)
END_MESSAGE_MAP()

dlg_ad_price::dlg_ad_price(std::string code, std::shared_ptr<price_quote_board> board,
                           const price_tile_pictures& pictures, price_panel_host& host)
    : ui::CDialog(IDD),
      m_code(std::move(code)),
      m_board(std::move(board)),
      m_pictures(pictures),
      m_host(host) {
    register_dlg_ad_price_template();
}

int dlg_ad_price::direction_at(ui::CPoint point) {
    for (const hot_area& area : hot_areas) {
        if (area.rect.PtInRect(point)) {
            return area.direction;
        }
    }
    return 0;
}

void dlg_ad_price::DoDataExchange(ui::CDataExchange* pDX) {
    ui::CDialog::DoDataExchange(pDX);
    ui::DDX_Control(pDX, IDC_LOTS, m_lots);
}

ui::BOOL dlg_ad_price::OnInitDialog() {
    ui::CDialog::OnInitDialog();
    ui::CRect place;
    GetWindowRect(&place);
    // The screen rectangle is converted to the parent's client coordinates, so MoveWindow keeps
    // the tile where it was and only sets its size.
    if (ui::CWnd* parent = GetParent()) {
        parent->ScreenToClient(&place);
    }
    MoveWindow(place.left, place.top, 196, 115);
    // The edit at x 62..131 lies between the sell and buy label areas (4..58 and 132..186), so it
    // covers no hot area.
    m_lots.MoveWindow(62, 78, 70, 25);
    // The tile paints every pixel of its client area: a repaint after a quote needs nothing
    // of the view behind it painted first (at a thousand quotes a second that would be the
    // whole view's off-screen picture, made and copied for every tile).
    GetQWidget()->setAttribute(Qt::WA_OpaquePaintEvent);
    reload_default_lots();
    return ui::TRUE;
}

void dlg_ad_price::reload_default_lots() {
    // The default is also kept in m_default_lots, so default_lots() reports what was last written
    // into the field.
    m_default_lots = trade_defaults_of(m_code, *get_cfg_mgr().values()).lots;
    m_lots.SetWindowText(m_default_lots);
}

ui::BOOL dlg_ad_price::PreTranslateMessage(ui::MSG* pMsg) {
    // Enter and Escape key-downs are swallowed before dialog handling; the empty OnOK and OnCancel
    // cover any other route.
    if (pMsg->message == ui::WM_KEYDOWN &&
        (pMsg->wParam == ui::VK_RETURN || pMsg->wParam == ui::VK_ESCAPE)) {
        return ui::TRUE;
    }
    return ui::CDialog::PreTranslateMessage(pMsg);
}

void dlg_ad_price::OnPaint() {
    ui::CPaintDC dc(this);
    ui::CRect client;
    GetClientRect(&client);
    draw_util::CMemDC memory(&dc, client);
    // texts() copies the slot under the board's lock, so one paint uses a single consistent set of
    // texts even while the parser stores new ones.
    const price_tile_texts texts = m_board->texts(m_code);

    Gdiplus::Graphics graphics(memory.GetSafeHdc());
    const Gdiplus::SolidBrush face(Gdiplus::Color(255, 242, 242, 242));
    graphics.FillRectangle(&face, 0, 0, client.Width(), client.Height());
    if (m_pictures.background != nullptr) {
        graphics.DrawImage(m_pictures.background.get(), Gdiplus::Rect(0, 0, 196, 115));
    }
    // Trend 2 draws the rising picture, 0 the falling one, and any other value (the default is 1)
    // the flat one.
    Gdiplus::Image* trend = texts.trend == 2   ? m_pictures.rising.get()
                            : texts.trend == 0 ? m_pictures.falling.get()
                                               : m_pictures.flat.get();
    if (trend != nullptr) {
        graphics.DrawImage(trend, Gdiplus::Rect(5, 44, 183, 58));
    }

    const Gdiplus::Color white(255, 255, 255, 255);
    const Gdiplus::Color black(255, 0, 0, 0);
    // "EURUSD" gives "EUR/USD"; a code of three characters or fewer gives itself followed by "/".
    const std::string title =
        m_code.substr(0, 3) + "/" + (m_code.size() > 3 ? m_code.substr(3, 3) : "");
    const Gdiplus::Font title_font(u"Arial", 15, Gdiplus::FontStyleBold, Gdiplus::UnitPixel);
    draw_text(graphics, title, title_font, white, 13, 4);
    const std::string name = get_cfg_mgr().pair_display_name(m_code);
    // The display name is drawn only when the configuration has one for the code.
    if (!name.empty()) {
        const Gdiplus::Font name_font(u"宋体", 15, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
        draw_text(graphics, name, name_font, Gdiplus::Color(255, 91, 90, 110), 100, 5);
    }
    const Gdiplus::Font small(u"宋体", 13, Gdiplus::FontStyleRegular, Gdiplus::UnitPixel);
    draw_text(graphics, "最低:" + texts.low, small, black, 5, 27);
    draw_text(graphics, "最高:" + texts.high, small, black, 103, 27);
    draw_price(graphics, texts.sell, Gdiplus::RectF(3, 55, 55, 24), Gdiplus::PointF(59, 44));
    draw_price(graphics, texts.buy, Gdiplus::RectF(103, 55, 49, 24), Gdiplus::PointF(153, 44));
    draw_text(graphics, "卖出", small, white, 22, 80);
    draw_text(graphics, "买入", small, white, 143, 80);
}

void dlg_ad_price::OnMouseMove(ui::UINT, ui::CPoint point) {
    ui::SetCursor(ui::LoadCursor(nullptr, direction_at(point) != 0 ? ui::IDC_HAND : ui::IDC_ARROW));
}

void dlg_ad_price::OnLButtonDown(ui::UINT, ui::CPoint point) {
    // The gate applies while the main frame exists.
    if (const auto frame = get_frame_trade_state(); frame != nullptr && frame->check_trade_ready) {
        // The gate runs before the hot-area test, so while it refuses, a click anywhere on the
        // tile shows the refusal.
        std::string refusal;
        if (!frame->check_trade_ready(refusal)) {
            show_message({this, refusal, ui::MB_ICONINFORMATION});
            return;
        }
    }
    const int direction = direction_at(point);
    if (direction != 0) {
        open_instant(direction);
    }
}

std::string dlg_ad_price::lots_text() {
    // Surrounding spaces are trimmed, so " 5 " gives "5"; text that is not all digits, such as
    // "5a", falls back to the product's configured default.
    const std::string typed = trimmed(m_lots.GetWindowText());
    return is_digits(typed) ? typed : trade_defaults_of(m_code, *get_cfg_mgr().values()).lots;
}

void dlg_ad_price::open_instant(int direction) {
    order_presets preset;
    preset.lots = lots_text();
    preset.points = trade_defaults_of(m_code, *get_cfg_mgr().values()).points;

    // A missing store and an unpriced record both show the 0602 text; a priced record whose prices
    // are no price to deal at shows 2501 instead.
    vex::mkst::istock_mgr* store = m_host.find_stock(m_code);
    const std::optional<record_prices> prices =
        store != nullptr ? std::optional(copy_prices(*store)) : std::nullopt;
    if (!prices || !prices->priced) {
        show_message({this, prefixed_text_with("0602", m_code), ui::MB_ICONINFORMATION});
        return;
    }
    if (!prices->is_price()) {
        show_message({this, prefixed_text_with("2501", m_code), ui::MB_ICONINFORMATION});
        return;
    }
    const double sell = prices->sell;
    const double buy = prices->buy;
    // Both rates are formatted with the record's own decimal places, so the dialog shows them as
    // the store holds them.
    const int decimals = rate_decimals(prices->decimals);
    preset.sell_rate = fixed_point_text(sell, decimals);
    preset.buy_rate = fixed_point_text(buy, decimals);
    // The dialog is pinned to this single product; free_choice false is set with it.
    preset.products = {m_code};
    preset.direction = direction;
    preset.free_choice = false;

    frame_dialogs* dialogs = frame_dialogs_for("price tile");
    // Without frame dialogs, or when no dialog is made, the click ends silently.
    if (dialogs == nullptr) {
        return;
    }
    const std::unique_ptr<instant_open_dialog> dialog = dialogs->make_instant_open(this, preset);
    if (dialog == nullptr) {
        return;
    }
    // The board, not the tile, holds the dialog for the new prices. The tile and its view may
    // be gone when the dialog ends (the frame closed meanwhile): only what this call owns is
    // used after the modal loop, and it keeps the board alive.
    const std::shared_ptr<price_quote_board> board = m_board;
    const std::string code = m_code;
    board->set_open_dialog(code, dialog.get());
    dialog->DoModal();
    // The board clears the entry only if it still points at this dialog, so a later dialog
    // registered on the same code stays in place.
    board->clear_open_dialog(code, dialog.get());
}
