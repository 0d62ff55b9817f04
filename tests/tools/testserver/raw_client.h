// A small raw HTTPS/TLS client for driving the test server: the request bytes as the client
// program sends them, the password blocks as it encrypts them, the certificate signatures as
// it makes them, and the push subscription.
#pragma once

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <json/value.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace qrx::testserver::testing {

struct raw_reply {
    bool answered = false;  // a status line arrived
    int status = 0;
    std::string set_cookie;  // value after "Set-Cookie:" (leading blank kept)
    std::string head;        // the status line and header lines, up to the blank line
    std::string body;
    Json::Value json;  // parsed body when it is JSON
    bool is_json = false;

    std::string text(const char* key) const { return json.get(key, "").asString(); }
};

class raw_client {
public:
    raw_client(unsigned short trade_port, std::filesystem::path ca_file);

    // Sends raw bytes over TLS and reads until the server closes.
    raw_reply exchange(const std::string& request);
    // The request as the client builds it: fields sorted by name, values percent-encoded byte
    // by byte; the cookie as the picture's "Set-Cookie:" value (sent when not empty).
    static std::string build(const std::string& path,
                             const std::map<std::string, std::string>& fields,
                             const std::string& cookie);
    raw_reply get(const std::string& path, const std::map<std::string, std::string>& fields = {},
                  const std::string& cookie = {});

    // Picture, code from the control request, public key: a session ready for login.
    struct session {
        std::string cookie, code, modulus;
    };
    session open_session();
    // The login form with the passwords encrypted under modulus.
    raw_reply login(const session& s, const std::string& customer, const std::string& password,
                    const std::string& comm_password);

private:
    unsigned short port_;
    std::filesystem::path ca_file_;
};

// The two-field block (second field empty) and the one-field block, encrypted with e = 65537.
std::string encrypt_pair(const std::string& modulus_hex, const std::string& field);
std::string encrypt_single(const std::string& modulus_hex, const std::string& field);

std::string percent_encode(const std::string& bytes);

// One plain HTTP GET of `target` on 127.0.0.1:`port`: the reply as it came, head and body.
std::string plain_get(unsigned short port, const std::string& target);

// Base64 of the signature the signing control makes over data with the PKCS#12 file's key, as
// the client sends it ("certLicence", "accountIdE"); empty when signing fails.
std::string sign_licence(const std::filesystem::path& p12, const std::string& passphrase,
                         const std::string& data);

// One TLS connection to the quote port that sends the subscription and reads record by record.
class push_client {
public:
    push_client(unsigned short quote_port, const std::filesystem::path& ca_file);
    void send(const std::string& bytes);
    // The next record's bytes; nullopt once the server has closed the connection.
    std::optional<std::string> read_record();

    static std::string subscription(const std::string& session_id, const std::string& valid);

private:
    boost::asio::io_context io_;
    boost::asio::ssl::context tls_;
    boost::asio::ssl::stream<boost::asio::ip::tcp::socket> stream_;
};

}  // namespace qrx::testserver::testing
