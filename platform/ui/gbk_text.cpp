#include "platform/ui/gbk_text.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace ui {
namespace {

// One conversion descriptor per call: iconv state is not shareable between threads and
// opening one is cheap next to a window operation.
class converter {
public:
    converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
        if (cd_ == reinterpret_cast<iconv_t>(-1)) {
            throw std::runtime_error(std::string("iconv cannot convert from ") + from + " to " + to);
        }
    }
    ~converter() { iconv_close(cd_); }
    converter(const converter&) = delete;
    converter& operator=(const converter&) = delete;

    // Converts all of `in`; on an input unit it cannot convert, calls `bad` with the output
    // so far and skips `unit` bytes of input.
    template <class Bad>
    std::string run(std::string_view in, std::size_t unit, Bad bad) {
        std::string out;
        char buf[256];
        char* src = const_cast<char*>(in.data());
        std::size_t left = in.size();
        while (left > 0) {
            char* dst = buf;
            std::size_t room = sizeof buf;
            const std::size_t r = iconv(cd_, &src, &left, &dst, &room);
            out.append(buf, static_cast<std::size_t>(dst - buf));
            if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
                // EILSEQ, or EINVAL for a truncated sequence at the end.
                bad(out);
                const std::size_t skip = left < unit ? left : unit;
                src += skip;
                left -= skip;
                iconv(cd_, nullptr, nullptr, nullptr, nullptr);
            }
        }
        return out;
    }

private:
    iconv_t cd_;
};

}  // namespace

QString gbk_to_qstring(std::string_view gbk) {
    converter c("UTF-16LE", "CP936");
    const std::string u16 = c.run(gbk, 1, [](std::string& out) { out.append("\xFD\xFF", 2); });
    return QString(reinterpret_cast<const QChar*>(u16.data()), static_cast<qsizetype>(u16.size() / 2));
}

std::string qstring_to_gbk(const QString& text) {
    converter c("CP936", "UTF-16LE");
    const std::string_view in(reinterpret_cast<const char*>(text.utf16()),
                              static_cast<std::size_t>(text.size()) * 2);
    // A character outside the BMP is two units; each unconvertible unit gives one "?".
    return c.run(in, 2, [](std::string& out) { out.push_back('?'); });
}

}  // namespace ui
