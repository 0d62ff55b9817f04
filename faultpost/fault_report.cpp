/*
 * Turns the capture's fields into the report. exception_row_for and exception_address_text parse
 * the decimal code and address fields through read_decimal. report_files_for derives every archive
 * path from the dump path by string slicing. report_markup joins them, using markup_path to turn
 * each path into GBK markup. Nothing here touches the file system, and a field that does not parse
 * falls back to the unknown row or a zero address.
 */
#include "faultpost/fault_report.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <iterator>

#include "platform/kits/html_drawer.h"
#include "qrx_client/foundation/util/text_codec.h"

namespace {

// Searched linearly by exception_row_for; codes not listed here get unknown_row.
const exception_row rows[] = {
    {0x80000001, "EXCEPTION_GUARD_PAGE.", "guard page"},
    {0x80000002, "EXCEPTION_DATATYPE_MISALIGNMENT",
     "The thread tried to read or write data that is misaligned on hardware that does not provide "
     "alignment."},
    {0x80000003, "EXCEPTION_BREAKPOINT", "A breakpoint was encountered."},
    {0x80000004, "EXCEPTION_SINGLE_STEP",
     "A trace trap or other single-instruction mechanism signaled that one instruction has been "
     "executed."},
    {0xC0000005, "EXCEPTION_ACCESS_VIOLATION", "试图读取或写入一个不正确的地址"},
    {0xC0000006, "EXCEPTION_IN_PAGE_ERROR",
     "The thread tried to access a page that was not present, and the system was unable to load "
     "the page."},
    {0xC0000008, "EXCEPTION_INVALID_HANDLE", "invalid handle."},
    {0xC000001D, "EXCEPTION_ILLEGAL_INSTRUCTION",
     "The thread tried to execute an invalid instruction."},
    {0xC0000025, "EXCEPTION_NONCONTINUABLE_EXCEPTION",
     "The thread tried to continue execution after a noncontinuable exception occurred."},
    {0xC0000026, "EXCEPTION_INVALID_DISPOSITION",
     "An exception handler returned an invalid disposition to the exception dispatcher."},
    {0xC000008C, "EXCEPTION_ARRAY_BOUNDS_EXCEEDED",
     "The thread tried to access an array element that is out of bounds and the underlying "
     "hardware supports bounds checking."},
    {0xC000008D, "EXCEPTION_FLT_DENORMAL_OPERAND",
     "One of the operands in a floating-point operation is denormal. A denormal value is one that "
     "is too small to represent as a standard floating-point value."},
    {0xC000008E, "EXCEPTION_FLT_DIVIDE_BY_ZERO",
     "The thread tried to divide a floating-point value by a floating-point divisor of zero."},
    {0xC000008F, "EXCEPTION_FLT_INEXACT_RESULT",
     "The result of a floating-point operation cannot be represented exactly as a decimal "
     "fraction."},
    {0xC0000090, "EXCEPTION_FLT_INVALID_OPERATION",
     "This exception represents any floating-point exception not included in this list."},
    {0xC0000091, "EXCEPTION_FLT_OVERFLOW",
     "The exponent of a floating-point operation is greater than the magnitude allowed by the "
     "corresponding type."},
    {0xC0000092, "EXCEPTION_FLT_STACK_CHECK",
     "The stack overflowed or underflowed as the result of a floating-point operation."},
    {0xC0000093, "EXCEPTION_FLT_UNDERFLOW",
     "The exponent of a floating-point operation is less than the magnitude allowed by the "
     "corresponding type."},
    {0xC0000094, "EXCEPTION_INT_DIVIDE_BY_ZERO",
     "The thread tried to divide an integer value by an integer divisor of zero."},
    {0xC0000095, "EXCEPTION_INT_OVERFLOW",
     "The result of an integer operation caused a carry out of the most significant bit of the "
     "result."},
    {0xC0000096, "EXCEPTION_PRIV_INSTRUCTION",
     "The thread tried to execute an instruction whose operation is not allowed in the current "
     "machine mode."},
    {0xC00000FD, "EXCEPTION_STACK_OVERFLOW", "The thread used up its stack."},
};

// Returned by reference, so like rows it must have static storage.
const exception_row unknown_row{0, "EXCEPTION_UNKNOWN", "未知异常"};

// The whole field as a decimal number of type T; nullopt-like false otherwise.
template <class T>
bool read_decimal(const std::string& field, T& value) {
    const char* end = field.data() + field.size();
    // from_chars for an unsigned type takes no sign, space or prefix, and it reports values that
    // do not fit. So "-1", " 7" and a code wider than 32 bits all fail, and the end check also
    // refuses trailing text such as "12a".
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    return !field.empty() && error == std::errc() && stop == end;
}

// The path as the file system names it (its bytes read in the locale's encoding, as the link
// control reads its local links), in GBK markup: a character GBK cannot hold (a Korean folder
// name, say) travels as a numeric reference, so the link still names the very path.
std::string markup_path(const std::string& path) {
    std::string markup;
    // toUcs4 yields whole code points, so each character, including one outside the basic plane,
    // is converted on its own.
    for (const char32_t character : QFile::decodeName(QByteArray::fromStdString(path)).toUcs4()) {
        const std::string gbk = wide_to_gbk(QString::fromUcs4(&character, 1).toStdU16String());
        // A lone "?" coming from a character other than '?' is what marks it as unconvertible. For
        // example, U+D55C becomes "&#54620;".
        if (gbk == "?" && character != U'?') {
            markup += "&#" + std::to_string(static_cast<std::uint32_t>(character)) + ";";
        } else {
            // Converted characters are escaped, so <, > or quotes in a path cannot break the href.
            markup += ui::html_escape(gbk);
        }
    }
    return markup;
}

}  // namespace

const exception_row& exception_row_for(const std::string& code_field) {
    std::uint32_t code = 0;
    // An unparsed field goes straight to unknown_row. A parsed code that no row holds, such as 0,
    // ends the same way below.
    if (!read_decimal(code_field, code)) {
        return unknown_row;
    }
    const auto row = std::find_if(std::begin(rows), std::end(rows),
                                  [code](const exception_row& r) { return r.code == code; });
    return row != std::end(rows) ? *row : unknown_row;
}

std::string exception_address_text(const std::string& address_field) {
    std::uint64_t address = 0;
    if (!read_decimal(address_field, address)) {
        // On a partial parse such as "12a", from_chars has already stored 12, so the value is
        // reset to show 0.
        address = 0;
    }
    char text[32];
    // The .8 precision pads to at least eight digits without cutting longer values. For example,
    // 255 gives "0x000000FF" and 2^40 gives "0x10000000000".
    std::snprintf(text, sizeof text, "0x%.8" PRIX64, address);
    return text;
}

report_files report_files_for(const std::string& dump_path) {
    report_files files;
    files.archive_path =
        dump_path.substr(0, dump_path.size() - std::min<std::size_t>(3, dump_path.size())) + "zip";
    const std::size_t slash = dump_path.rfind('/');
    // Without a slash the name starts at 0 and the dump folder is empty, so the report folder
    // becomes the relative "ErrorReport/<date>/".
    const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
    files.dump_folder = dump_path.substr(0, name_start);
    // substr stops at the end of the string, so a name under eight characters gives a shorter
    // date. For example, "a/b.dmp" yields "b.dmp" and the target "a/ErrorReport/b.dmp/b.zip".
    files.date = dump_path.substr(name_start, 8);
    // rfind gives npos when there is no slash, and npos + 1 wraps to 0, so the whole path becomes
    // the name.
    files.archive_name = files.archive_path.substr(files.archive_path.rfind('/') + 1);
    files.report_folder = files.dump_folder + "ErrorReport/" + files.date + "/";
    files.archive_target = files.report_folder + files.archive_name;
    return files;
}

std::string report_markup(const report_files& files, const std::string& code_field,
                          const std::string& address_field) {
    // Only the paths go through markup_path; the row texts and the address are inserted as they
    // are.
    const exception_row& row = exception_row_for(code_field);
    const std::string address = exception_address_text(address_field);
    // The href uses the archive target, so the link names the filed location even when the move
    // failed and the archive stayed beside the dump.
    return "应用程序遇到问题需要关闭，我们对此引起的不便表示抱歉！我们已经生成了一个关于此问题的错"
           "误报告文件"
           "<a href='" +
           markup_path(files.archive_target) + "'>" + markup_path(files.archive_name) +
           "</a>，<a href='" + markup_path(files.report_folder) + "'>点此打开报告目录</a>" +
           "<br><br><hr><br><br>" + "<br>异常类型：" + row.name + "<br>异常地址：" + address +
           "<br>异常描述：" + row.description + " " + address;
}
