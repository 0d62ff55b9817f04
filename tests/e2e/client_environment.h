#pragma once

// The environment that points a client process at a test server: its addresses, its CAs, and
// runtime, data and configuration folders of its own under `home` (created; the runtime
// folder private to the user), offscreen.

#include <filesystem>
#include <map>
#include <string>

#include "tools/testserver/testserver_support.h"

inline std::map<std::string, std::string> client_environment(
    const qrx::testserver::testserver_endpoints& at, const std::filesystem::path& home) {
    std::filesystem::create_directories(home / "run");
    std::filesystem::permissions(home / "run", std::filesystem::perms::owner_all);
    return {
        {"QRX_TRADE_SERVER_HOST", "127.0.0.1"},
        {"QRX_TRADE_SERVER_PORT", std::to_string(at.trade)},
        {"QRX_QUOTE_SERVER_HOST", "127.0.0.1"},
        {"QRX_QUOTE_SERVER_PORT", std::to_string(at.quote)},
        {"QRX_DOWNLOAD_SCHEME", "http"},
        {"QRX_DOWNLOAD_HOST", "127.0.0.1"},
        {"QRX_DOWNLOAD_PORT", std::to_string(at.download)},
        {"SSL_CERT_FILE", at.ca_file.string()},
        {"QRX_INSTALLER_ANCHORS", at.signing_ca_file.string()},
        {"XDG_RUNTIME_DIR", (home / "run").string()},
        {"XDG_DATA_HOME", (home / "data").string()},
        {"XDG_CONFIG_HOME", (home / "config").string()},
        {"QT_QPA_PLATFORM", "offscreen"},
    };
}
