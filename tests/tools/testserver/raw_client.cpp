/*
 * Test-side clients for the test server. raw_client opens a new TLS connection for each GET,
 * checking the server certificate against a given CA under the name "localhost". It splits the
 * reply into status, Set-Cookie, body and parsed JSON. open_session and login must run in that
 * order: the picture request yields the cookie, the code and the RSA modulus that login then uses
 * to encrypt both passwords. push_client keeps a single TLS connection open and reads it one read
 * at a time. plain_get talks unencrypted HTTP, and sign_licence wraps a detached CMS signature.
 */
#include "tests/tools/testserver/raw_client.h"

#include "platform/com/cms_signature.h"
#include "qrx_client/foundation/util/base64_codec.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <json/reader.h>
#include <openssl/bn.h>

#include <memory>
#include <sstream>
#include <stdexcept>

namespace qrx::testserver::testing {
namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

// Peer verification with the given CA, plus a host-name check against "localhost", which matches
// the SNI name set in connect.
asio::ssl::context make_client_context(const std::filesystem::path& ca_file) {
    asio::ssl::context ctx(asio::ssl::context::tls_client);
    ctx.load_verify_file(ca_file.string());
    ctx.set_verify_mode(asio::ssl::verify_peer);
    ctx.set_verify_callback(asio::ssl::host_name_verification("localhost"));
    return ctx;
}

void connect(asio::ssl::stream<tcp::socket>& stream, asio::io_context& io, unsigned short port) {
    tcp::resolver resolver(io);
    asio::connect(stream.lowest_layer(), resolver.resolve("127.0.0.1", std::to_string(port)));
    SSL_set_tlsext_host_name(stream.native_handle(), "localhost");
    stream.handshake(asio::ssl::stream_base::client);
}

// Unpadded RSA: the block's bytes, read big-endian, are raised to 65537 mod n, and the result is
// returned as hex.
std::string rsa_public(const std::string& modulus_hex, const std::string& block) {
    BIGNUM* n = nullptr;
    BIGNUM* e = nullptr;
    BN_hex2bn(&n, modulus_hex.c_str());
    BN_dec2bn(&e, "65537");
    BIGNUM* m = BN_bin2bn(reinterpret_cast<const unsigned char*>(block.data()),
                          static_cast<int>(block.size()), nullptr);
    BIGNUM* c = BN_new();
    BN_CTX* ctx = BN_CTX_new();
    BN_mod_exp(c, m, e, n, ctx);
    char* hex = BN_bn2hex(c);
    std::string out = hex;
    OPENSSL_free(hex);
    BN_CTX_free(ctx);
    BN_free(c);
    BN_free(m);
    BN_free(e);
    BN_free(n);
    // Left-pads the hex with zeros to 256 digits, the width of a 1024-bit modulus; a 254-digit
    // result gains two zeros.
    while (out.size() <= 255)
        out.insert(out.begin(), '0');
    return out;
}

// Fills the block to 128 bytes, one 1024-bit block, with characters picked at (i*7) mod 62, so the
// same input always encrypts to the same value. Blocks of 128 bytes or more are left as they are.
std::string padded(std::string block) {
    static const char alphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::size_t i = 0;
    while (block.size() < 128)
        block += alphabet[(i++ * 7) % 62];
    return block;
}

// Two decimal digits, valid for lengths 0 to 99: 7 becomes "07" and 12 becomes "12".
std::string len_field(std::size_t len) {
    return {static_cast<char>('0' + len / 10), static_cast<char>('0' + len % 10)};
}

}  // namespace

// Unencrypted GET over loopback that reads until the server closes the connection; the
// end-of-stream error is ignored. It returns the whole raw reply, head included, so callers cut at
// the blank line.
std::string plain_get(unsigned short port, const std::string& target) {
    asio::io_context io;
    asio::ip::tcp::socket socket(io);
    socket.connect({asio::ip::address_v4::loopback(), port});
    asio::write(socket, asio::buffer("GET " + target +
                                     " HTTP/1.1\r\nHost: localhost\r\nUser-Agent: net\r\n"
                                     "Connection:close\r\nContent-Length: 0\r\n\r\n"));
    std::string data;
    boost::system::error_code ec;
    asio::read(socket, asio::dynamic_buffer(data), ec);
    return data;
}

// Keeps the RFC 3986 unreserved characters and writes every other byte as %XX in uppercase hex: a
// space becomes %20 and '|' becomes %7C.
std::string percent_encode(const std::string& bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : bytes) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
            c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Block layout: a two-byte big-endian total (field size + 4), then the two-digit length, the
// field, and "00". For "abc" the total is 7, giving bytes 0x00 0x07 then "03abc00".
std::string encrypt_pair(const std::string& modulus_hex, const std::string& field) {
    const std::size_t total = field.size() + 4;
    std::string block{static_cast<char>(total >> 8), static_cast<char>(total & 0xFF)};
    block += len_field(field.size()) + field + len_field(0);
    return rsa_public(modulus_hex, padded(block));
}

// Same as encrypt_pair but without the total and the trailing empty field: only the length and the
// field.
std::string encrypt_single(const std::string& modulus_hex, const std::string& field) {
    return rsa_public(modulus_hex, padded(len_field(field.size()) + field));
}

raw_client::raw_client(unsigned short trade_port, std::filesystem::path ca_file)
    : port_(trade_port), ca_file_(std::move(ca_file)) {}

// One request per connection. The read loop appends each partial read before checking the error,
// because the final read can carry data together with EOF.
raw_reply raw_client::exchange(const std::string& request) {
    asio::io_context io;
    asio::ssl::context ctx = make_client_context(ca_file_);
    asio::ssl::stream<tcp::socket> stream(io, ctx);
    connect(stream, io, port_);
    asio::write(stream, asio::buffer(request));
    std::string data;
    boost::system::error_code ec;
    char buf[4096];
    for (;;) {
        const std::size_t n = stream.read_some(asio::buffer(buf), ec);
        data.append(buf, n);
        if (ec)
            break;
    }
    raw_reply r;
    const auto head_end = data.find("\r\n\r\n");
    // A reply that is not HTTP or has no blank line comes back default-constructed, with answered
    // left unset.
    if (data.compare(0, 5, "HTTP/") != 0 || head_end == std::string::npos)
        return r;
    r.answered = true;
    // The head keeps the CRLF of its last header line, so getline below sees every header.
    r.head = data.substr(0, head_end + 2);
    std::istringstream head(r.head);
    std::string version, line;
    head >> version >> r.status;
    std::getline(head, line);
    while (std::getline(head, line)) {
        // Drops the 11-character prefix and the trailing '\r' that getline leaves. If the header
        // repeats, the last Set-Cookie wins.
        if (line.rfind("Set-Cookie:", 0) == 0)
            r.set_cookie = line.substr(11, line.size() - 12);
    }
    r.body = data.substr(head_end + 4);
    Json::CharReaderBuilder builder;
    std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    // is_json is true only when the body parses and is an object; arrays and scalars count as not
    // JSON.
    r.is_json = reader->parse(r.body.data(), r.body.data() + r.body.size(), &r.json, &errors) &&
                r.json.isObject();
    return r;
}

// Fields go out in the map's sorted order. Values are percent-encoded but names are not, and the
// Cookie header is sent only when a cookie is given.
std::string raw_client::build(const std::string& path,
                              const std::map<std::string, std::string>& fields,
                              const std::string& cookie) {
    std::string query;
    for (const auto& [name, value] : fields)
        query += (query.empty() ? "" : "&") + name + "=" + percent_encode(value);
    std::string request = "GET " + path + (query.empty() ? "" : "?" + query) + " HTTP/1.1\r\n";
    request += "Host: localhost\r\nUser-Agent: qrx_client\r\nConnection:close\r\n";
    if (!cookie.empty())
        request += "Cookie:" + cookie + "\r\n";
    request += "channelId: CS\r\nfxversion: 2.0\r\nContent-Length: 0\r\n\r\n";
    return request;
}

raw_reply raw_client::get(const std::string& path, const std::map<std::string, std::string>& fields,
                          const std::string& cookie) {
    return exchange(build(path, fields, cookie));
}

// Order matters: the picture request issues the cookie that the code and modulus requests must
// carry. A non-200 reply or a missing cookie throws.
raw_client::session raw_client::open_session() {
    session s;
    const raw_reply picture = get("/kpaapp/AddInYard/AddInImage?imageId=2024%201%205%209%203%207");
    if (picture.status != 200 || picture.set_cookie.empty())
        throw std::runtime_error("no picture");
    s.cookie = picture.set_cookie;
    s.code = get("/testctl/code", {}, s.cookie).text("code");
    s.modulus = get("/kpaapp/getPvk.do", {}, s.cookie).text("pvk");
    return s;
}

// Needs a session from open_session. Both passwords are encrypted with that session's modulus, and
// the same cookie is sent.
raw_reply raw_client::login(const session& s, const std::string& customer,
                            const std::string& password, const std::string& comm_password) {
    return get("/kpaapp/login.do",
               {{"accountId", customer},
                {"addtionCode", s.code},
                {"certLicence", ""},
                {"checkType", "2"},
                {"commPwd", encrypt_pair(s.modulus, comm_password)},
                {"pwd", encrypt_pair(s.modulus, password)},
                {"type", "I"}},
               s.cookie);
}

std::string sign_licence(const std::filesystem::path& p12, const std::string& passphrase,
                         const std::string& data) {
    const platform::com::signature_result r =
        platform::com::sign_detached(p12.string(), passphrase, data);
    // Any status other than made yields an empty string; otherwise the result is the base64 of the
    // DER signature.
    if (r.status != platform::com::signature_status::made)
        return {};
    return base64_encode(r.der.data(), static_cast<int>(r.der.size()));
}

push_client::push_client(unsigned short quote_port, const std::filesystem::path& ca_file)
    : tls_(make_client_context(ca_file)), stream_(io_, tls_) {
    // Connects and handshakes in the constructor, so a constructed push_client is ready to send.
    connect(stream_, io_, quote_port);
}

void push_client::send(const std::string& bytes) { asio::write(stream_, asio::buffer(bytes)); }

// A record is whatever a single read_some returns, up to 4096 bytes. Any error, the closed
// connection included, gives nullopt.
std::optional<std::string> push_client::read_record() {
    char buf[4096];
    boost::system::error_code ec;
    const std::size_t n = stream_.read_some(asio::buffer(buf), ec);
    if (ec)
        return std::nullopt;
    return std::string(buf, n);
}

// Subscription request naming the session and its check string; the server answers on this same
// connection.
std::string push_client::subscription(const std::string& session_id, const std::string& valid) {
    return "GET /korvane?sessionId=" + session_id + "&validStr=" + valid +
           "&product=2&clientProtocol=HTTP_MSG&register=topic,all|cctxv,1 HTTP/1.1\r\n"
           "Host: localhost\r\n"
           "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; zh-CN; rv:1.9.2.3) "
           "Gecko/20100401 Firefox/3.6.3\r\n"
           "Connection:close\r\n\r\n";
}

}  // namespace qrx::testserver::testing
