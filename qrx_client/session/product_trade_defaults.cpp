/*
 * Picks a product's starting lots and points from the settings: gold and silver in CNY each have
 * their own pair, and every other code gets the common pair.
 */
#include "qrx_client/session/product_trade_defaults.h"

#include "qrx_client/foundation/config/cfg_mgr.h"
#include "qrx_client/foundation/texts/shared_constants.h"

product_trade_defaults trade_defaults_of(const std::string& code, const cfg_values& values) {
    if (code == PRODUCT_GOLD_CNY) {
        return {values.xau_amout, values.xau_point};
    }
    if (code == PRODUCT_SILVER_CNY) {
        return {values.xag_amout, values.xag_point};
    }
    return {values.amout, values.point};
}
