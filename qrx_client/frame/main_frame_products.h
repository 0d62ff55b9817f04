#pragma once

// The products as the main frame holds them, for the windows that show or choose them (the
// price view, the currency display): none while there is no frame.

#include "qrx_client/prices/price_panel_host.h"

price_panel_host& main_frame_products();
