#pragma once

// Server addresses that an installation chooses: the built-in defaults of the network
// settings, the download server and the two web pages linked from the certificate-control
// message. One place sets them, so that tests and the demo can point the client at a local
// server.
//
// Each value may be overridden from the environment when the process first asks for them:
//   QRX_QUOTE_SERVER_HOST  QRX_QUOTE_SERVER_PORT  QRX_TRADE_SERVER_HOST  QRX_TRADE_SERVER_PORT
//   QRX_DOWNLOAD_SCHEME    QRX_DOWNLOAD_HOST      QRX_DOWNLOAD_PORT      QRX_SETUP_URL
//   QRX_CERT_PACKAGE_URL   QRX_CERT_GUIDE_URL     QRX_INSTALLER_PUBLISHER
//   QRX_INSTALLER_ANCHORS

#include <string>

// The subject of the bank's code-signing certificate, which signs its installers: the default
// of installer_publisher.
inline constexpr char BANK_CODE_SIGNING_SUBJECT[] =
    "CN=Lanshi Bank Code Signing,O=Lanshi Bank,C=CN";

struct server_defaults {
    std::string quote_server_host;
    std::string quote_server_port;
    std::string trade_server_host;
    std::string trade_server_port;
    // Where the version file is fetched: scheme, host and port; its path is VERSION_FILE_PATH.
    std::string download_scheme;
    std::string download_host;
    std::string download_port;
    // Address of the installer, handed to the updater and opened in the browser without it.
    std::string setup_url;
    // Who must have signed a downloaded installer before the updater starts it: the signer's
    // subject as RFC 2253 one-line text (exactly), or "sha256:" and the hex SHA-256 of the
    // signer's public key.
    std::string installer_publisher;
    // The PEM file of the CA certificates that a downloaded installer's chain must end at;
    // empty for the file shipped beside the updater.
    std::string installer_anchors;
    // Download page of the certificate-chain and signing-control package, and the page of
    // instructions for the certificate.
    std::string cert_package_url;
    std::string cert_guide_url;
};

// The built-in defaults with the environment's overrides applied.
server_defaults server_defaults_from_environment();

// The values in force: those of server_defaults_from_environment() until set_server_defaults.
server_defaults get_server_defaults();

// Replaces the values in force. The message catalogue takes the two page addresses when it is
// first used, so set them before that.
void set_server_defaults(server_defaults values);
