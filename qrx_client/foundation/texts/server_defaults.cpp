/*
 * Builds the server settings from compiled-in defaults plus environment overrides, and keeps the
 * values in force in a mutex-guarded optional. The first get_server_defaults call fills it,
 * set_server_defaults replaces it, and every read returns a copy.
 */
#include "qrx_client/foundation/texts/server_defaults.h"

#include <cstdlib>
#include <mutex>
#include <optional>

#include "qrx_client/foundation/texts/shared_constants.h"

namespace {

// Ports and the download scheme come from the shared constants and hosts and pages from literals;
// installer_anchors stays empty, which selects the file beside the updater.
server_defaults built_in_defaults() {
    server_defaults values;
    values.quote_server_host = "quote.lanshibank.example";
    values.quote_server_port = QUOTE_SERVER_PORT;
    values.trade_server_host = "trade.lanshibank.example";
    values.trade_server_port = TRADE_SERVER_PORT;
    values.download_scheme = DOWNLOAD_SCHEME;
    values.download_host = "download.lanshibank.example";
    values.download_port = DOWNLOAD_PORT;
    values.cert_package_url = "https://www.lanshibank.example/heyuebao/cert-package.html";
    values.cert_guide_url = "https://www.lanshibank.example/heyuebao/cert-guide.html";
    values.installer_publisher = BANK_CODE_SIGNING_SUBJECT;
    return values;
}

// Only a set, non-empty variable replaces the value, so a value cannot be emptied through the
// environment.
void override_from(const char* variable, std::string& value) {
    if (const char* text = std::getenv(variable); text != nullptr && *text != '\0') {
        value = text;
    }
}

// Guards values_in_force, so any thread may read or replace the values.
std::mutex values_mutex;
std::optional<server_defaults> values_in_force;

}  // namespace

// Reads the environment again on every call; only get_server_defaults keeps a result.
server_defaults server_defaults_from_environment() {
    server_defaults values = built_in_defaults();
    override_from("QRX_QUOTE_SERVER_HOST", values.quote_server_host);
    override_from("QRX_QUOTE_SERVER_PORT", values.quote_server_port);
    override_from("QRX_TRADE_SERVER_HOST", values.trade_server_host);
    override_from("QRX_TRADE_SERVER_PORT", values.trade_server_port);
    override_from("QRX_DOWNLOAD_SCHEME", values.download_scheme);
    override_from("QRX_DOWNLOAD_HOST", values.download_host);
    override_from("QRX_DOWNLOAD_PORT", values.download_port);
    // The installer lives on the download server unless an address of its own is given. It is
    // fetched over TLS: the browser that opens this address when the updater is missing checks
    // no signature.
    values.setup_url = "https://" + values.download_host + "/netbank/download/cn/dwpgr/setup.exe";
    override_from("QRX_SETUP_URL", values.setup_url);
    override_from("QRX_CERT_PACKAGE_URL", values.cert_package_url);
    override_from("QRX_CERT_GUIDE_URL", values.cert_guide_url);
    override_from("QRX_INSTALLER_PUBLISHER", values.installer_publisher);
    override_from("QRX_INSTALLER_ANCHORS", values.installer_anchors);
    return values;
}

server_defaults get_server_defaults() {
    std::lock_guard lock(values_mutex);
    // Only the first caller reads the environment; later changes to it are not seen.
    if (!values_in_force) {
        values_in_force = server_defaults_from_environment();
    }
    // A copy, so a caller's edits never change the values in force.
    return *values_in_force;
}

void set_server_defaults(server_defaults values) {
    std::lock_guard lock(values_mutex);
    // Once set, the environment is no longer consulted; set before the first get, it is never read
    // here at all.
    values_in_force = std::move(values);
}
