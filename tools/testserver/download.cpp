/*
 * Serves the updater's version file and installer bytes, and lets a test pick both the installer's
 * form and how its body travels. The constructor reads the installer once into installer_variants,
 * which yields the bytes of each form; handle answers the version path always and the installer
 * paths only when an installer was loaded. On the variant path, handle takes the form from the
 * "variant" field and passes every other field through parse_delivery, which turns them into
 * body_delivery settings.
 */
#include "tools/testserver/download.h"

#include <charconv>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace qrx::testserver {
namespace {

// A whole decimal number, nullopt otherwise.
std::optional<std::size_t> decimal(const std::string& text) {
    // from_chars into an unsigned type takes no sign, so "-1" is refused, as are "", "12a" and
    // values too large for size_t (result_out_of_range); "512" gives 512.
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace

// Every field but "variant" must be one of the pairs below, so a single unknown name or value,
// such as "length=yes" or "piece=abc", refuses the whole request and nothing is half-applied.
std::optional<body_delivery> download_files::parse_delivery(const query_fields& fields) {
    body_delivery how;
    for (const auto& [name, value] : fields) {
        if (name == "variant")
            continue;
        if (name == "length" && value == "no") {
            how.content_length = false;
        } else if (name == "length" && value == "short") {
            how.short_length = true;
        } else if (name == "piece" && decimal(value)) {
            how.piece = *decimal(value);
        } else if (name == "pace_ms" && decimal(value)) {
            how.pace = std::chrono::milliseconds(*decimal(value));
        } else if (name == "end" && value == "cut") {
            how.end = body_delivery::ending::cut_after_head;
        } else if (name == "end" && value == "stall") {
            how.end = body_delivery::ending::stall_after_head;
        } else {
            return std::nullopt;
        }
    }
    return how;
}

download_files::download_files(std::string version, const std::filesystem::path& installer,
                               const cert_authority& ca, const cert_authority& signing_ca,
                               const installer_signer& publisher)
    : version_(std::move(version)) {
    // With no installer, installer_ stays null, and handle answers 404 for both installer paths.
    if (installer.empty())
        return;
    std::ifstream in(installer, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read the installer " + installer.string());
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    installer_ = std::make_unique<installer_variants>(std::move(bytes), ca, signing_ca, publisher);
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
    // The plain installer path keeps these defaults: the publisher-signed form with an ordinary
    // body; only the variant path reads the query.
    std::optional<installer_variant> variant = installer_variant::signed_by_publisher;
    std::optional<body_delivery> delivery = body_delivery{};
    if (request.path == variant_path) {
        const auto fields = parse_query(request.query);
        if (!fields) {
            // A query that does not parse clears the form, so the request falls into the 400
            // answer below.
            variant.reset();
        } else {
            if (const auto it = fields->find("variant"); it != fields->end())
                variant = parse_installer_variant(it->second);
            delivery = parse_delivery(*fields);
        }
        if (!variant || !delivery) {
            r = status_reply(400, "Bad Request");
            r.body =
                "variant is signed, unsigned, tampered, foreign, tls_ca, other_publisher, "
                "no_usage or ca_no_usage; "
                "length=no or short, piece=<bytes>, pace_ms=<ms>, end=cut or end=stall";
            return r;
        }
    }
    r.content_type = "application/octet-stream";
    r.body = installer_->get(*variant);
    r.delivery = *delivery;
    return r;
}

}  // namespace qrx::testserver
