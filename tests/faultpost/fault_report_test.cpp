// The report's exception rows, its address text, where it files the archive and its markup.
#include "faultpost/fault_report.h"

#include <gtest/gtest.h>

#include "platform/crash/crash_codes.h"

namespace {

// exception_row_for must give each decimal string its exact name and description, compared byte
// for byte, so any edit to the table's text must be mirrored here. The last rows show that an
// unlisted code, a non-number, the empty string, a value past 32 bits and a signed spelling all
// fall back to the same unknown row.
TEST(ExceptionRow, EveryRowByItsDecimalCode) {
    const struct {
        const char* code;
        const char* name;
        const char* description;
    } cases[] = {
        {"2147483649", "EXCEPTION_GUARD_PAGE.", "guard page"},
        {"2147483650", "EXCEPTION_DATATYPE_MISALIGNMENT",
         "The thread tried to read or write data that is misaligned on hardware that does not "
         "provide alignment."},
        {"2147483651", "EXCEPTION_BREAKPOINT", "A breakpoint was encountered."},
        {"2147483652", "EXCEPTION_SINGLE_STEP",
         "A trace trap or other single-instruction mechanism signaled that one instruction has "
         "been executed."},
        {"3221225477", "EXCEPTION_ACCESS_VIOLATION", "试图读取或写入一个不正确的地址"},
        {"3221225478", "EXCEPTION_IN_PAGE_ERROR",
         "The thread tried to access a page that was not present, and the system was unable to "
         "load the page."},
        {"3221225480", "EXCEPTION_INVALID_HANDLE", "invalid handle."},
        {"3221225501", "EXCEPTION_ILLEGAL_INSTRUCTION",
         "The thread tried to execute an invalid instruction."},
        {"3221225509", "EXCEPTION_NONCONTINUABLE_EXCEPTION",
         "The thread tried to continue execution after a noncontinuable exception occurred."},
        {"3221225510", "EXCEPTION_INVALID_DISPOSITION",
         "An exception handler returned an invalid disposition to the exception dispatcher."},
        {"3221225612", "EXCEPTION_ARRAY_BOUNDS_EXCEEDED",
         "The thread tried to access an array element that is out of bounds and the underlying "
         "hardware supports bounds checking."},
        {"3221225613", "EXCEPTION_FLT_DENORMAL_OPERAND",
         "One of the operands in a floating-point operation is denormal. A denormal value is one "
         "that is too small to represent as a standard floating-point value."},
        {"3221225614", "EXCEPTION_FLT_DIVIDE_BY_ZERO",
         "The thread tried to divide a floating-point value by a floating-point divisor of zero."},
        {"3221225615", "EXCEPTION_FLT_INEXACT_RESULT",
         "The result of a floating-point operation cannot be represented exactly as a decimal "
         "fraction."},
        {"3221225616", "EXCEPTION_FLT_INVALID_OPERATION",
         "This exception represents any floating-point exception not included in this list."},
        {"3221225617", "EXCEPTION_FLT_OVERFLOW",
         "The exponent of a floating-point operation is greater than the magnitude allowed by the "
         "corresponding type."},
        {"3221225618", "EXCEPTION_FLT_STACK_CHECK",
         "The stack overflowed or underflowed as the result of a floating-point operation."},
        {"3221225619", "EXCEPTION_FLT_UNDERFLOW",
         "The exponent of a floating-point operation is less than the magnitude allowed by the "
         "corresponding type."},
        {"3221225620", "EXCEPTION_INT_DIVIDE_BY_ZERO",
         "The thread tried to divide an integer value by an integer divisor of zero."},
        {"3221225621", "EXCEPTION_INT_OVERFLOW",
         "The result of an integer operation caused a carry out of the most significant bit of "
         "the result."},
        {"3221225622", "EXCEPTION_PRIV_INSTRUCTION",
         "The thread tried to execute an instruction whose operation is not allowed in the "
         "current machine mode."},
        {"3221225725", "EXCEPTION_STACK_OVERFLOW", "The thread used up its stack."},
        // Any other code, or no number at all.
        {"3221225473", "EXCEPTION_UNKNOWN", "未知异常"},
        {"x", "EXCEPTION_UNKNOWN", "未知异常"},
        {"", "EXCEPTION_UNKNOWN", "未知异常"},
        {"4294967296", "EXCEPTION_UNKNOWN", "未知异常"},  // past 32 bits
        {"-1073741819", "EXCEPTION_UNKNOWN", "未知异常"},
    };
    // Streaming c.code into each expectation names the failing row, since one loop covers every
    // case.
    for (const auto& c : cases) {
        const exception_row& row = exception_row_for(c.code);
        EXPECT_STREQ(row.name, c.name) << c.code;
        EXPECT_STREQ(row.description, c.description) << c.code;
    }
}

// Ties the table to the crash capture. The codes come from crash::exception_code_for for a signal
// and its si_code, sent as decimal text the way FaultPost's command line carries them. An abort, a
// trap and the capture's C++ exception code have no row and read as unknown.
TEST(ExceptionRow, TheCodesTheCaptureSends) {
    const struct {
        std::uint32_t code;
        const char* name;
    } cases[] = {
        {crash::exception_code_for(SIGSEGV, SEGV_ACCERR), "EXCEPTION_ACCESS_VIOLATION"},
        {crash::exception_code_for(SIGBUS, BUS_ADRERR), "EXCEPTION_IN_PAGE_ERROR"},
        {crash::exception_code_for(SIGILL, ILL_ILLOPC), "EXCEPTION_ILLEGAL_INSTRUCTION"},
        {crash::exception_code_for(SIGFPE, FPE_INTDIV), "EXCEPTION_INT_DIVIDE_BY_ZERO"},
        {crash::exception_code_for(SIGFPE, FPE_FLTINV), "EXCEPTION_FLT_INVALID_OPERATION"},
        {crash::exception_code_for(SIGABRT, 0), "EXCEPTION_UNKNOWN"},
        {crash::kCodeCppException, "EXCEPTION_UNKNOWN"},
        {crash::exception_code_for(SIGTRAP, 0), "EXCEPTION_UNKNOWN"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(exception_row_for(std::to_string(c.code)).name, c.name) << c.code;
}

// The field is read as an unsigned number and printed in upper-case hex, zero-padded to eight
// digits but never cut. 255 gives 0x000000FF, 140737488343040 keeps all twelve digits, and the
// 64-bit maximum gives sixteen. Text that is not a number prints as zero.
TEST(ExceptionAddress, TheWholeValueInAtLeastEightDigits) {
    const struct {
        const char* field;
        const char* text;
    } cases[] = {
        {"305419896", "0x12345678"},
        {"0", "0x00000000"},
        {"255", "0x000000FF"},
        {"140737488343040", "0x7FFFFFFFD000"},
        {"18446744073709551615", "0xFFFFFFFFFFFFFFFF"},
        {"x", "0x00000000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exception_address_text(c.field), c.text) << c.field;
}

// Every path is cut at the dump's last slash. The folder keeps its trailing slash, the archive
// swaps .dmp for .zip, and the date, 20130101 here, comes from the file name. The archive is filed
// under ErrorReport/<date>/ inside the dump's folder.
TEST(ReportFiles, FromTheLastSlashOfTheDump) {
    const report_files files = report_files_for("/home/u/.local/share/qrx/20130101-120000.dmp");
    EXPECT_EQ(files.archive_path, "/home/u/.local/share/qrx/20130101-120000.zip");
    EXPECT_EQ(files.archive_name, "20130101-120000.zip");
    EXPECT_EQ(files.dump_folder, "/home/u/.local/share/qrx/");
    EXPECT_EQ(files.date, "20130101");
    EXPECT_EQ(files.report_folder, "/home/u/.local/share/qrx/ErrorReport/20130101/");
    EXPECT_EQ(files.archive_target,
              "/home/u/.local/share/qrx/ErrorReport/20130101/20130101-120000.zip");
}

// The whole markup is fixed: the apology, a link to the filed archive labelled with its name, a
// link to the report folder, separators, then the exception name, the address text, and the
// description followed by the address again.
TEST(ReportMarkup, ByteForByte) {
    const report_files files = report_files_for("/d/20130101-120000.dmp");
    EXPECT_EQ(report_markup(files, "3221225477", "305419896"),
              "应用程序遇到问题需要关闭，我们对此引起的不便表示抱歉！我们已经生成了一个关于此问题"
              "的错误报告文件<a href='/d/ErrorReport/20130101/20130101-120000.zip'>"
              "20130101-120000.zip</a>，<a href='/d/ErrorReport/20130101/'>点此打开报告目录</a>"
              "<br><br><hr><br><br><br>异常类型：EXCEPTION_ACCESS_VIOLATION<br>异常地址："
              "0x12345678<br>异常描述：试图读取或写入一个不正确的地址 0x12345678");
}

// The folder holds a quote, a less-than sign, an ampersand and a non-ASCII name. The first three
// become &#39;, &lt; and &amp;, so the quoted href cannot be closed early, and the name arrives as
// GBK bytes.
TEST(ReportMarkup, PathsAreEscapedAndInGbk) {
    const report_files files = report_files_for("/t/a'b<c&d/\xe4\xb8\xad/20130101-120000.dmp");
    const std::string markup = report_markup(files, "0", "0");
    EXPECT_NE(markup.find("<a href='/t/a&#39;b&lt;c&amp;d/\xd6\xd0/ErrorReport/20130101/'>"),
              std::string::npos)
        << markup;
    // No raw quote from the path may survive anywhere in the markup, not only in the folder link.
    EXPECT_EQ(markup.find("a'b"), std::string::npos);
}

// A folder name GBK cannot hold keeps every character, as a numeric reference.
TEST(ReportMarkup, PathsOutsideGbkKeepTheirCharacters) {
    // The folder name is UTF-8 for characters GBK has no bytes for; each must become a decimal
    // numeric character reference.
    const report_files files =
        report_files_for("/t/\xEB\xB3\xB4\xEA\xB3\xA0\xEC\x84\x9C/20130101-120000.dmp");
    const std::string markup = report_markup(files, "0", "0");
    EXPECT_NE(markup.find("<a href='/t/&#48372;&#44256;&#49436;/ErrorReport/20130101/'>"),
              std::string::npos)
        << markup;
    // A question mark would mean a character was replaced in conversion; the path holds none, so
    // none may appear.
    EXPECT_EQ(markup.find('?'), std::string::npos) << markup;
}

}  // namespace
