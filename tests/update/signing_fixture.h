// What the updater's tests share: a test CA trusted through SSL_CERT_FILE for the life of a
// test, the publisher it issues (the updater's default subject), hand-made CMS signatures, a
// recording log and a few file helpers.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/base/test_folder.h"
#include "tests/support/recorded_log.h"
#include "tools/sign_installer/installer_signer.h"
#include "tools/testserver/cert_authority.h"

namespace update_testing {

using temp_folder = ::test_folder;
using ::read_file;
using ::recorded_log;
using ::scoped_env;

void write_file(const std::filesystem::path& path, const std::string& bytes);
// The names in a folder, sorted.
std::vector<std::string> folder_names(const std::filesystem::path& folder);
// Waits (up to 20 s) until the file exists; its content then (empty when it never came).
std::string wait_for_file(const std::filesystem::path& path);

// The signer of a certificate issued by the test PKI.
installer_signer signer_of(const qrx::testserver::issued_cert& cert);

// A DER CMS SignedData over content by the signers, detached or carrying the content.
std::string cms_der(const std::string& content, const std::vector<installer_signer>& signers,
                    bool detached);

// The test CA written to a file that SSL_CERT_FILE names (the only trusted root: SSL_CERT_DIR
// names an empty folder) and that the checks take as their installer anchors, and its
// publisher.
class signing_test : public ::testing::Test {
protected:
    signing_test();

    std::string sign(const std::string& content) const {
        return sign_installer(content, publisher);
    }

    temp_folder pki_folder;
    qrx::testserver::cert_authority ca{"qrx update test CA"};
    std::filesystem::path ca_file;
    installer_signer publisher;
    std::unique_ptr<scoped_env> trust;
    std::unique_ptr<scoped_env> no_root_folder;
};

}  // namespace update_testing
