// The CSV files of the list pages, byte for byte, and how they replace an old file.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "qrx_client/queries/common/csv_export.h"
#include "tests/platform/base/test_folder.h"

namespace {

// Read in binary so the "\r\n" line ends are compared byte for byte.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::filesystem::path& path, const std::string& bytes) {
    // The temporary stream flushes and closes at the end of the statement.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Every file ends with a line end, a comma and the footer text, with nothing after it.
const std::string footer = std::string("\r\n,") + CSV_FOOTER;

TEST(CsvExport, CellsAreQuotedAndGuardedOnlyWhereASpreadsheetWouldMisreadThem) {
    struct cell_case {
        std::string text, written;
    };
    // A comma, quote, CR or LF puts the cell in quotes with inner quotes doubled; a leading =, +,
    // @ or - gets an apostrophe unless the cell reads as a number ("-12.00", "+3"); a tab does not
    // hide the sign after it; "=1,2" and "\r=1+1" get both quote and apostrophe; a leading NUL
    // leaves the cell as it is.
    for (const cell_case& c : {
             cell_case{"XAUCNY", "XAUCNY"},
             cell_case{"", ""},
             cell_case{"a,b", "\"a,b\""},
             cell_case{"say \"hi\"", "\"say \"\"hi\"\"\""},
             cell_case{"two\r\nlines", "\"two\r\nlines\""},
             cell_case{"line\nfeed", "\"line\nfeed\""},
             cell_case{"=SUM(A1)", "'=SUM(A1)"},
             cell_case{"+cmd", "'+cmd"},
             cell_case{"@ref", "'@ref"},
             cell_case{"-abc", "'-abc"},
             cell_case{"-12.00", "-12.00"},
             cell_case{"+3", "+3"},
             cell_case{"=1,2", "\"'=1,2\""},
             cell_case{"\t=1+1", "'\t=1+1"},
             cell_case{"\r=1+1", "\"'\r=1+1\""},
             cell_case{"\t12", "\t12"},
             cell_case{"人民币", "人民币"},
             cell_case{std::string("\0=1", 3), std::string("\0=1", 3)},
             cell_case{std::string(1, '\0'), std::string(1, '\0')},
         }) {
        EXPECT_EQ(csv_cell(c.text), c.written) << c.text;
    }
}

TEST(CsvExport, SectionedFilesHaveTheHeaderSectionsRowsAndFooterWithoutAFinalLineEnd) {
    // Each section name sits on its own line, and its rows open with an empty field; a section
    // with no rows writes only its name.
    const std::string bytes =
        sectioned_csv(",挂单流水号,货币对",
                      {{"人民币账户", {{"101", "XAUCNY"}, {"=2", "a,b"}}}, {"美元账户", {}}});
    EXPECT_EQ(bytes,
              ",挂单流水号,货币对\r\n"
              "人民币账户\r\n"
              ",101,XAUCNY\r\n"
              ",'=2,\"a,b\"\r\n"
              "美元账户\r\n" +
                  footer);
    // There is no byte-order mark, neither at the start nor anywhere else in the bytes.
    EXPECT_NE(bytes.substr(0, 3), "\xEF\xBB\xBF") << "no byte-order mark";
    EXPECT_EQ(bytes.find("\xEF\xBB\xBF"), std::string::npos);
    // The last byte belongs to the footer, not to a line end.
    EXPECT_NE(bytes.back(), '\n');
}

TEST(CsvExport, FlatFilesHaveNoSectionsAndNoLeadingField) {
    // Flat rows start with their first value, with no leading comma; an empty row list gives only
    // the header and the footer.
    EXPECT_EQ(flat_csv("交割编号,交易时间", {{"D1", "-abc"}, {"D2", "-12.00"}}),
              "交割编号,交易时间\r\nD1,'-abc\r\nD2,-12.00\r\n" + footer);
    EXPECT_EQ(flat_csv("交割编号", {}), "交割编号\r\n" + footer);
}

TEST(CsvExport, AFileReplacesALongerOneWholly) {
    test_folder folder;
    const auto target = folder.path() / "持仓记录2014_03_05_09_07_31.csv";
    // The old file is 4096 bytes, so any of it left behind the new bytes would show up in the
    // read.
    write_file(target, std::string(4096, 'x'));
    EXPECT_EQ(write_csv_file(target, "short\r\n"), csv_write_result::written);
    EXPECT_EQ(read_file(target), "short\r\n");
    // Exactly one entry remains in the folder: the target itself.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1)
        << "no temporary file is left";
}

TEST(CsvExport, AFailedWriteLeavesTheOldFileAndNoTemporaryFile) {
    test_folder folder;
    const auto target = folder.path() / "old.csv";
    write_file(target, "old content");
    // This writer reports failure, so the replacement is abandoned.
    const auto failing = [](int, const std::string&) { return false; };
    EXPECT_EQ(write_csv_file(target, "new content", failing), csv_write_result::write_failed);
    EXPECT_EQ(read_file(target), "old content");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
}

// The file is as private as the user asks: a new one follows the umask, a replaced one keeps
// the permissions it had.
TEST(CsvExport, ANewFileFollowsTheUmaskAndAReplacedOneKeepsItsMode) {
    test_folder folder;
    const auto target = folder.path() / "new.csv";
    // With umask 077 a new file gets 0600; the old mask is restored straight after the write.
    const mode_t previous = ::umask(077);
    const csv_write_result written = write_csv_file(target, "a\r\n");
    ::umask(previous);
    ASSERT_EQ(written, csv_write_result::written);
    struct stat info {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);

    // The mode is changed to 0640 before the file is replaced; the replacement keeps 0640 even
    // though the old umask is back.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(write_csv_file(target, "b\r\n"), csv_write_result::written);
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);
    EXPECT_EQ(read_file(target), "b\r\n");
}

TEST(CsvExport, AnUnwritableTargetIsACreateFailure) {
    test_folder folder;
    // The parent folder is missing, which is reported as create_failed and not as write_failed.
    EXPECT_EQ(write_csv_file(folder.path() / "no such folder" / "x.csv", "a"),
              csv_write_result::create_failed);
}

}  // namespace
