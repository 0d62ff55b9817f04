#include "qrx_client/net/txn/version_check.h"

#include "qrx_client/foundation/texts/server_defaults.h"
#include "qrx_client/foundation/texts/shared_constants.h"
#include "qrx_client/foundation/util/version_text.h"
#include "qrx_client/net/txn/simple_txn_adapter.h"

bool has_newer_version() { return has_newer_version(get_file_version_text(nullptr)); }

bool has_newer_version(const std::string& own_version) {
    // Compared as 0.0.0.0, an unreadable own version would make every published version
    // newer and hand each start over to the updater.
    if (own_version.empty()) {
        return false;
    }
    const server_defaults where = get_server_defaults();
    std::string fetched;
    if (!get_simple_txn_adapter().get_text(where.download_scheme, where.download_host,
                                           where.download_port, VERSION_FILE_PATH, fetched)) {
        return false;
    }
    return compare_versions(own_version, fetched) == -1;
}
