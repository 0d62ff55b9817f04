// sign_installer: appends the updater's signature trailer to an installer.
//
//   sign_installer CERT KEY [CHAIN] IN OUT
//
// CERT, KEY and CHAIN are PEM files (the signer's certificate, its private key, and the
// intermediate certificates to carry). OUT gets IN's bytes followed by the signature, with IN's
// permissions; an IN that already ends with a signature is refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "tools/sign_installer/installer_signer.h"

namespace {

std::string read_whole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw std::runtime_error("cannot read " + path);
    return text;
}

void write_whole(const std::string& path, const std::string& bytes, mode_t mode) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(errno));
    std::size_t done = 0;
    int error = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (close(fd) != 0 && error == 0)
        error = errno;
    if (error != 0)
        throw std::runtime_error("cannot write " + path + ": " + std::strerror(error));
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 5 && argc != 6) {
        std::cerr << "usage: sign_installer CERT KEY [CHAIN] IN OUT\n";
        return 2;
    }
    const bool has_chain = argc == 6;
    const std::string in = argv[has_chain ? 4 : 3];
    const std::string out = argv[has_chain ? 5 : 4];
    try {
        installer_signer signer;
        signer.cert_pem = read_whole(argv[1]);
        signer.key_pem = read_whole(argv[2]);
        if (has_chain)
            signer.chain_pem = read_whole(argv[3]);
        struct stat info {};
        if (stat(in.c_str(), &info) != 0)
            throw std::runtime_error("cannot read " + in + ": " + std::strerror(errno));
        write_whole(out, sign_installer(read_whole(in), signer), info.st_mode & 07777);
    } catch (const std::exception& e) {
        std::cerr << "sign_installer: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
