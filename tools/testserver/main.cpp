// testserver: the local trading and quote server for the client's tests and demo.
//
//   testserver --dir DIR [--trade-port N] [--quote-port N] [--download-port N]
//              [--quote-interval-ms N] [--keepalive-ms N] [--push-fault stall|garbage|drop]
//              [--version A.B.C.D] [--installer FILE] [--code DIGITS] [--seed N]
//
// Ports 0 (the default) take any free port. The installer FILE is served signed by the
// code-signing certificate (code_signer.pem in DIR), whose subject is the updater's default
// publisher, issued by a code-signing CA of its own (signing_ca: the updater's installer
// anchors), not by the CA that TLS trusts (ca). Each fixture customer's signing certificate is
// "<customer number>.p12" in DIR, under the passphrase of the ready line. Once serving, it
// prints one line
//   testserver ready trade=<port> quote=<port> download=<port> p12pass=<passphrase>
//     signing_ca=<code-signing CA file> ca=<CA file>
// (on one line; the signing_ca path holds no blank, ca, the last, may).
// and runs until SIGINT or SIGTERM.
#include "tools/testserver/test_server.h"

#include <csignal>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <string>

namespace {

using qrx::testserver::server_options;

[[noreturn]] void usage(const std::string& problem) {
    std::cerr
        << "testserver: " << problem << "\n"
        << "usage: testserver --dir DIR [--trade-port N] [--quote-port N] [--download-port N]\n"
           "                  [--quote-interval-ms N] [--keepalive-ms N]\n"
           "                  [--push-fault stall|garbage|drop] [--version A.B.C.D]\n"
           "                  [--installer FILE] [--code DIGITS] [--seed N]\n";
    std::exit(2);
}

long number(const std::string& flag, const std::string& text, long low, long high) {
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || value < low || value > high)
        usage(flag + " takes a number from " + std::to_string(low) + " to " + std::to_string(high));
    return value;
}

server_options parse(int argc, char** argv) {
    server_options o;
    for (int i = 1; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc)
            usage(flag + " needs a value");
        const std::string value = argv[++i];
        if (flag == "--dir")
            o.dir = value;
        else if (flag == "--trade-port")
            o.trade_port = static_cast<unsigned short>(number(flag, value, 0, 65535));
        else if (flag == "--quote-port")
            o.quote_port = static_cast<unsigned short>(number(flag, value, 0, 65535));
        else if (flag == "--download-port")
            o.download_port = static_cast<unsigned short>(number(flag, value, 0, 65535));
        else if (flag == "--quote-interval-ms")
            o.quote_interval = std::chrono::milliseconds(number(flag, value, 10, 600000));
        else if (flag == "--keepalive-ms")
            o.keepalive = std::chrono::milliseconds(number(flag, value, 10, 600000));
        else if (flag == "--push-fault") {
            const auto mode = qrx::testserver::parse_push_mode(value);
            if (!mode)
                usage("--push-fault is stall, garbage or drop");
            o.push = *mode;
        } else if (flag == "--version")
            o.version = value;
        else if (flag == "--installer")
            o.installer = value;
        else if (flag == "--code") {
            if (value.empty() || value.size() > 8 ||
                value.find_first_not_of("0123456789") != std::string::npos)
                usage("--code takes up to eight digits");
            o.fixed_code = value;
        } else if (flag == "--seed")
            o.seed = static_cast<unsigned>(number(flag, value, 0, 2147483647));
        else
            usage("unknown flag " + flag);
    }
    if (o.dir.empty())
        usage("--dir is required");
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    const server_options options = parse(argc, argv);
    // The signals are taken by sigwait below, on this thread only.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        qrx::testserver::test_server server(options);
        server.start();
        std::cout << "testserver ready trade=" << server.ports().trade
                  << " quote=" << server.ports().quote << " download=" << server.ports().download
                  << " p12pass=" << server.pki().customer_cert_passphrase
                  << " signing_ca=" << server.pki().signing_ca_file.string()
                  << " ca=" << server.pki().ca_file.string() << std::endl;
        int signal = 0;
        sigwait(&stop_signals, &signal);
        server.stop();
    } catch (const std::exception& e) {
        std::cerr << "testserver: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
