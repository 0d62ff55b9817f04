#include "tools/testserver/download.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qrx::testserver {

download_files::download_files(std::string version, const std::filesystem::path& installer)
    : version_(std::move(version)) {
    if (installer.empty())
        return;
    std::ifstream in(installer, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read the installer " + installer.string());
    installer_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    has_installer_ = true;
}

bool download_files::is_download_path(const std::string& path) {
    return path == version_path || path == installer_path;
}

reply download_files::handle(const request_head& request) const {
    reply r;
    if (request.path == version_path) {
        r.body = version_ + "\r\n";
        return r;
    }
    if (request.path == installer_path && has_installer_) {
        r.content_type = "application/octet-stream";
        r.body = installer_;
        return r;
    }
    return status_reply(404, "Not Found");
}

}  // namespace qrx::testserver
