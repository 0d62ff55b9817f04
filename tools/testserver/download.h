// The download server's files for the updater: the version file and the installer, which it
// serves signed by the test publisher; "/testctl/installer?variant=NAME" serves the installer in
// one of the forms of installer_variant ("signed" when no variant is named), and its other
// fields choose how the body travels: "length=no" names no Content-Length, "length=short" names
// 1 byte (far below the body), "piece=N" and "pace_ms=M" send N bytes at a time M ms apart,
// "end=cut" ends the connection after the head and "end=stall" sends nothing after it.
#pragma once

#include "tools/testserver/installer_variants.h"
#include "tools/testserver/wire.h"

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace qrx::testserver {

class download_files {
public:
    static constexpr const char* version_path = "/netbank/download/cn/dwpgr/version.ini";
    static constexpr const char* installer_path = "/netbank/download/cn/dwpgr/setup.exe";
    static constexpr const char* variant_path = "/testctl/installer";

    // installer: the file served as the installer (read once, here); empty path = none, and
    // the installer's addresses then answer 404. ca and publisher sign it. Throws
    // std::runtime_error when it cannot be read.
    download_files(std::string version, const std::filesystem::path& installer,
                   const cert_authority& ca, const cert_authority& signing_ca,
                   const installer_signer& publisher);

    static bool is_download_path(const std::string& path);
    // How the fields of a variant request (its "variant" aside) want the body sent; nullopt
    // for a field it does not know.
    static std::optional<body_delivery> parse_delivery(const query_fields& fields);
    reply handle(const request_head& request) const;

private:
    std::string version_;
    std::unique_ptr<installer_variants> installer_;
};

}  // namespace qrx::testserver
