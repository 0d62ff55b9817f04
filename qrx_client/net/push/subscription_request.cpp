/*
 * Builds the GET that subscribes a quote connection: is_subscription_login_no admits a login
 * number, subscription_session_id appends the time to it, and subscription_request puts that
 * identifier, an MD5 check string of it and the host into the fixed request text.
 */
#include "qrx_client/net/push/subscription_request.h"

#include "qrx_client/foundation/util/md5.h"

#include <algorithm>

namespace {

bool is_ascii_alnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// MD5 of the session identifier written twice: the server recomputes it.
std::string check_string(const std::string& session_id) {
    const std::string twice = session_id + session_id;
    // Zero-filled, so the conversion to std::string at the return stops at a NUL even if the last
    // byte is left untouched.
    char digest[33] = {};
    CMD5().digest(twice.data(), static_cast<int>(twice.size()), digest);
    return digest;
}

}  // namespace

bool is_subscription_login_no(const std::string& login_no) {
    // std::all_of is true on an empty range, so the emptiness test is what refuses "". "ab12"
    // passes; "ab-1" fails on '-'.
    return !login_no.empty() && std::all_of(login_no.begin(), login_no.end(), is_ascii_alnum);
}

std::string subscription_session_id(const std::string& login_no, std::int32_t now) {
    // A login "A7" and now 42 give "A742"; a negative now keeps its minus sign, as in "A7-5".
    return login_no + std::to_string(now);
}

std::string subscription_request(const std::string& session_id, const std::string& host) {
    std::string request =
        "GET /korvane?sessionId=" + session_id + "&validStr=" + check_string(session_id) +
        "&product=2&clientProtocol=HTTP_MSG&register=topic,all|cctxv,1 HTTP/1.1\r\n"
        "Host: " +
        host +
        "\r\n"
        "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; zh-CN; rv:1.9.2.3) "
        "Gecko/20100401 Firefox/3.6.3\r\n"
        "Connection:close\r\n"
        "\r\n";
    // Keeps only the first SUBSCRIPTION_MAX_LENGTH bytes; a shorter request passes unchanged.
    if (request.size() > SUBSCRIPTION_MAX_LENGTH) {
        request.resize(SUBSCRIPTION_MAX_LENGTH);
    }
    return request;
}
