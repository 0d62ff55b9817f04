// The download server's files for the updater: the version file and the installer.
#pragma once

#include "tools/testserver/wire.h"

#include <filesystem>
#include <string>

namespace qrx::testserver {

class download_files {
public:
    static constexpr const char* version_path = "/netbank/download/cn/dwpgr/version.ini";
    static constexpr const char* installer_path = "/netbank/download/cn/dwpgr/setup.exe";

    // installer: the file served as the installer (read once, here); empty path = none, and
    // the installer's address then answers 404. Throws std::runtime_error when it cannot be read.
    download_files(std::string version, const std::filesystem::path& installer);

    static bool is_download_path(const std::string& path);
    reply handle(const request_head& request) const;

private:
    std::string version_;
    std::string installer_;
    bool has_installer_ = false;
};

}  // namespace qrx::testserver
