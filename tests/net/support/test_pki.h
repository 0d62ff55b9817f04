#pragma once

// Certificates made at test time: a test CA, a leaf it signs for localhost (DNS localhost,
// IP 127.0.0.1 and ::1), a leaf for the same names signed by a CA nobody trusts, and a leaf
// the test CA signs for another host name. trust() makes the test CA the only trusted root of
// the process through SSL_CERT_FILE.

#include "tools/testserver/cert_authority.h"

#include <string>

using test_cert = qrx::testserver::issued_cert;

class test_pki {
public:
    test_pki();
    ~test_pki();
    test_pki(const test_pki&) = delete;
    test_pki& operator=(const test_pki&) = delete;

    const test_cert& localhost() const { return localhost_; }
    const test_cert& unknown_ca_localhost() const { return unknown_ca_localhost_; }
    const test_cert& other_host() const { return other_host_; }
    const std::string& ca_file() const { return ca_file_; }

    // Points SSL_CERT_FILE at the test CA (and SSL_CERT_DIR at nothing).
    void trust() const;

private:
    test_cert localhost_;
    test_cert unknown_ca_localhost_;
    test_cert other_host_;
    std::string dir_;
    std::string ca_file_;
};

// The shared instance, made and trusted on first use.
const test_pki& trusted_test_pki();
