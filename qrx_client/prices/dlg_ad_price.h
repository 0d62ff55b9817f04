#pragma once

// dlg_ad_price: one price tile of the price view, 196 x 115 pixels: the product's pair and
// name, the day's low and high, the sell and buy prices with their last two digits enlarged,
// the trend picture and the lots field. A click on the sell or buy half opens the
// instant-open dialog for the product with that direction.
//
// The texts it shows live in the view's quote board (the parser writes them there); the tile
// reads them when it paints. User-interface thread only.

#include <memory>
#include <string>

#include "platform/gdi/gdiplus_image.h"
#include "platform/ui/dialogs/dialog.h"
#include "qrx_client/controls/inputs/num_edit.h"
#include "qrx_client/prices/price_panel_host.h"
#include "qrx_client/prices/price_quote_board.h"

// The pictures the view shares with its tiles; each may be null.
struct price_tile_pictures {
    std::unique_ptr<Gdiplus::Image> background;
    std::unique_ptr<Gdiplus::Image> rising;
    std::unique_ptr<Gdiplus::Image> falling;
    std::unique_ptr<Gdiplus::Image> flat;
};

class dlg_ad_price : public ui::CDialog {
public:
    static constexpr ui::UINT IDD = 144;
    static constexpr int IDC_LOTS = 1062;

    // Where a point of the tile leads: 0 nowhere, 1 sell, 2 buy.
    static int direction_at(ui::CPoint point);

    // The tile shares the board with its view: a dialog the tile runs may outlive both.
    dlg_ad_price(std::string code, std::shared_ptr<price_quote_board> board,
                 const price_tile_pictures& pictures, price_panel_host& host);

    const std::string& code() const { return m_code; }
    const std::string& default_lots() const { return m_default_lots; }
    // Writes the product's default lots into the lots field.
    void reload_default_lots();

    // Enter and Escape never end the tile.
    ui::BOOL PreTranslateMessage(ui::MSG* pMsg) override;

protected:
    void DoDataExchange(ui::CDataExchange* pDX) override;
    ui::BOOL OnInitDialog() override;
    void OnOK() override {}
    void OnCancel() override {}
    void OnPaint();
    void OnLButtonDown(ui::UINT nFlags, ui::CPoint point);
    void OnMouseMove(ui::UINT nFlags, ui::CPoint point);
    ui::LRESULT OnEraseBkgnd(ui::WPARAM, ui::LPARAM) { return ui::TRUE; }
    DECLARE_MESSAGE_MAP()

private:
    // The instant-open dialog for `direction`, after the checks; false with the text shown.
    void open_instant(int direction);
    std::string lots_text();

    std::string m_code;
    const std::shared_ptr<price_quote_board> m_board;
    const price_tile_pictures& m_pictures;
    price_panel_host& m_host;
    std::string m_default_lots;
    CNumEdit m_lots;
};
