/*
 * Writes the test PKI to a folder and builds the server's TLS context from it. make_test_pki
 * issues the server and publisher certificates and writes every PEM with write_pem, each under a
 * chosen file mode. It also writes one PKCS#12 file per customer under a single random passphrase.
 * read_publisher and make_server_context read those files back, so make_test_pki must run first.
 */
#include "tools/testserver/tls_setup.h"

#include "qrx_client/foundation/texts/server_defaults.h"
#include "tools/testserver/trade_state.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace qrx::testserver {
namespace {

void write_pem(const std::filesystem::path& path, mode_t mode, const std::string& pem) {
    // Removing first matters because fopen keeps an existing file's mode; only a newly created
    // file gets the mode set here.
    std::filesystem::remove(path);
    // The mask is the complement of mode: for 0600 it is 0177, and fopen's 0666 & ~0177 gives
    // 0600. The old mask is restored right after the open.
    const int old_mask = ::umask(0777 & ~mode);
    FILE* f = std::fopen(path.c_str(), "w");
    ::umask(old_mask);
    if (!f)
        throw std::runtime_error("test PKI: cannot write " + path.string());
    const bool ok = std::fwrite(pem.data(), 1, pem.size(), f) == pem.size();
    // A short write and a failed close both count as failure.
    if (std::fclose(f) != 0 || !ok)
        throw std::runtime_error("test PKI: cannot write " + path.string());
}

std::string read_pem(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A file that cannot be opened also throws, since the failed stream never reaches end of file.
    if (!in && !in.eof())
        throw std::runtime_error("test PKI: cannot read " + path.string());
    return text;
}

}  // namespace

pki_files make_test_pki(const std::filesystem::path& dir, const cert_authority& ca,
                        const cert_authority& signing_ca) {
    std::filesystem::create_directories(dir);
    // The server certificate names localhost both as a DNS name and as IP 127.0.0.1.
    const issued_cert server = ca.issue("localhost", "DNS:localhost,IP:127.0.0.1");
    const issued_cert publisher = signing_ca.issue_code_signer(BANK_CODE_SIGNING_SUBJECT);

    // The two trailing empty members, the passphrase and the customers' file map, are filled
    // below.
    pki_files files{dir / "ca.pem",
                    dir / "code_signing_ca.pem",
                    dir / "server.pem",
                    dir / "server.key",
                    dir / "code_signer.pem",
                    dir / "code_signer.key",
                    {},
                    {}};
    write_pem(files.ca_file, 0644, ca.cert_pem());
    write_pem(files.signing_ca_file, 0644, signing_ca.cert_pem());
    write_pem(files.cert_file, 0644, server.cert_pem);
    // Private keys get mode 0600, certificates 0644.
    write_pem(files.key_file, 0600, server.key_pem);
    write_pem(files.code_signer_cert_file, 0644, publisher.cert_pem);
    write_pem(files.code_signer_key_file, 0600, publisher.key_pem);
    files.customer_cert_passphrase = random_hex(8);
    for (const customer& c : make_customers()) {
        const std::filesystem::path file = dir / (c.number + ".p12");
        // The PKCS#12 bytes go through write_pem too, with mode 0600 like the keys, under the
        // customer's number.
        write_pem(file, 0600,
                  make_pkcs12(ca.issue_customer(c.cert_identity), files.customer_cert_passphrase,
                              c.number));
        files.customer_cert_files[c.number] = file;
    }
    return files;
}

installer_signer read_publisher(const pki_files& files) {
    return {read_pem(files.code_signer_cert_file), read_pem(files.code_signer_key_file), {}};
}

boost::asio::ssl::context make_server_context(const pki_files& files) {
    boost::asio::ssl::context ctx(boost::asio::ssl::context::tls_server);
    // The minimum protocol version is set through the native handle because the Boost context has
    // no setter for it.
    SSL_CTX_set_min_proto_version(ctx.native_handle(), TLS1_2_VERSION);
    ctx.set_options(boost::asio::ssl::context::default_workarounds);
    ctx.use_certificate_chain_file(files.cert_file.string());
    ctx.use_private_key_file(files.key_file.string(), boost::asio::ssl::context::pem);
    return ctx;
}

}  // namespace qrx::testserver
