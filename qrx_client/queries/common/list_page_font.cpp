/*
 * Builds a list page's tree font from a fixed face, size, weight and character set, and reports
 * whether the platform call succeeded.
 */
#include "qrx_client/queries/common/list_page_font.h"

bool create_list_page_font(ui::CFont& font) {
    return font.CreateFont(14, 0, 0, 0, ui::FW_NORMAL, 0, 0, 0, ui::GB2312_CHARSET, 0, 0, 0, 0,
                           "宋体") != 0;
}
