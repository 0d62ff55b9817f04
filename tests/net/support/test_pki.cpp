/*
 * Builds the test certificates in memory from two cert_authority objects, then writes only the
 * trusted CA's certificate into a fresh temporary directory, which the destructor removes. trust()
 * and trusted_test_pki() point the process's certificate lookup at that one file.
 */
#include "tests/net/support/test_pki.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <unistd.h>

namespace {

const char LOCAL_NAMES[] = "DNS:localhost,IP:127.0.0.1,IP:::1";
const char LEAF_NAME[] = "qrx test server";

}  // namespace

test_pki::test_pki() {
    const qrx::testserver::cert_authority ca("qrx test CA");
    const qrx::testserver::cert_authority stranger("qrx unknown CA");

    localhost_ = ca.issue(LEAF_NAME, LOCAL_NAMES);
    unknown_ca_localhost_ = stranger.issue(LEAF_NAME, LOCAL_NAMES);
    other_host_ = ca.issue(LEAF_NAME, "DNS:other.invalid");

    // mkdtemp rewrites the trailing XXXXXX in place, so the pattern must be a writable buffer,
    // which data() of a non-const string gives.
    std::string pattern = (std::filesystem::temp_directory_path() / "qrx-pki-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("test PKI: mkdtemp");
    dir_ = pattern;
    ca_file_ = dir_ + "/ca.pem";
    std::ofstream(ca_file_) << ca.cert_pem();
}

test_pki::~test_pki() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

void test_pki::trust() const {
    ::setenv("SSL_CERT_FILE", ca_file_.c_str(), 1);
    ::setenv("SSL_CERT_DIR", (dir_ + "/none").c_str(), 1);
}

const test_pki& trusted_test_pki() {
    static const test_pki pki;
    // The comma expression runs trust() once, under the same one-time static initialisation as
    // pki, so later calls only return the instance.
    static const bool trusted = (pki.trust(), true);
    (void)trusted;
    return pki;
}
