#include "tools/testserver/download.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qrx::testserver {

download_files::download_files(std::string version, const std::filesystem::path& installer,
                               const cert_authority& ca, const installer_signer& publisher)
    : version_(std::move(version)) {
    if (installer.empty())
        return;
    std::ifstream in(installer, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read the installer " + installer.string());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    installer_ = std::make_unique<installer_variants>(std::move(bytes), ca, publisher);
}

bool download_files::is_download_path(const std::string& path) {
    return path == version_path || path == installer_path || path == variant_path;
}

reply download_files::handle(const request_head& request) const {
    reply r;
    if (request.path == version_path) {
        r.body = version_ + "\r\n";
        return r;
    }
    if (!installer_ || (request.path != installer_path && request.path != variant_path))
        return status_reply(404, "Not Found");
    std::optional<installer_variant> variant = installer_variant::signed_by_publisher;
    if (request.path == variant_path) {
        const auto fields = parse_query(request.query);
        if (!fields)
            variant.reset();
        else if (const auto it = fields->find("variant"); it != fields->end())
            variant = parse_installer_variant(it->second);
        if (!variant) {
            r = status_reply(400, "Bad Request");
            r.body = "variant is signed, unsigned, tampered, foreign, other_publisher or no_usage";
            return r;
        }
    }
    r.content_type = "application/octet-stream";
    r.body = installer_->get(*variant);
    return r;
}

}  // namespace qrx::testserver
