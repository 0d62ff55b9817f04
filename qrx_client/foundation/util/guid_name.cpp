/*
 * Makes a unique name from 16 bytes of kernel randomness, formatted as a braced GUID with
 * underscores between the groups.
 */
#include "qrx_client/foundation/util/guid_name.h"

#include <sys/random.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <system_error>

namespace {

void fill_random(unsigned char* bytes, std::size_t size) {
    // getrandom may return fewer bytes than asked for, so the loop continues until all are filled.
    // EINTR retries, and any other error throws.
    while (size > 0) {
        const ssize_t n = getrandom(bytes, size, 0);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::system_error(errno, std::generic_category(), "make_guid_name");
        }
        bytes += n;
        size -= static_cast<std::size_t>(n);
    }
}

}  // namespace

const char* make_guid_name() {
    // One buffer per thread: the installer's name is made on the update-check thread while
    // the user-interface thread may make one of its own.
    thread_local char name[64];
    unsigned char bits[16];
    fill_random(bits, sizeof bits);
    uint32_t data1 = 0;
    uint16_t data2 = 0;
    uint16_t data3 = 0;
    // memcpy avoids unaligned reads. The groups take host byte order, so on a little-endian
    // machine the printed digits show those bytes reversed.
    std::memcpy(&data1, bits, sizeof data1);
    std::memcpy(&data2, bits + 4, sizeof data2);
    std::memcpy(&data3, bits + 6, sizeof data3);
    const unsigned char* data4 = bits + 8;
    // The text is 38 characters plus a NUL, well inside the 64-byte buffer.
    std::snprintf(name, sizeof name, "{%08X_%04X_%04X_%02X%02X_%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(data1), unsigned{data2}, unsigned{data3},
                  unsigned{data4[0]}, unsigned{data4[1]}, unsigned{data4[2]}, unsigned{data4[3]},
                  unsigned{data4[4]}, unsigned{data4[5]}, unsigned{data4[6]}, unsigned{data4[7]});
    return name;
}
