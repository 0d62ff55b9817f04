#pragma once

// The CSV files the list pages export: the client's own text bytes (GBK) without a byte-order
// mark, every line ending in CR LF, closed by the disclaimer line without a line end.
//
// Cells are written so that a spreadsheet reads them back as the page shows them: a cell with
// a comma, a double quote or a line break is quoted with its quotes doubled, and a text cell
// that starts with "=", "+", "-", "@", a tab or a carriage return and is not a number gets a
// leading "'" so that it is never taken for a formula. The file replaces the target whole
// (platform::replace_file), so a failed export leaves the old file as it was, and a new file
// is as private as the user's umask makes it.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using csv_row = std::vector<std::string>;

// One account root of a sectioned export: its title line and its rows.
struct csv_section {
    std::string title;
    std::vector<csv_row> rows;
};

// The disclaimer that closes every export, after an empty line, behind a comma.
inline constexpr const char* CSV_FOOTER =
    "以上信息并不作为澜石银行禾悦宝业务的正式凭证和交易确认单，此记录仅供您参考！";

// One cell as it is written.
std::string csv_cell(const std::string& text);

// The pages with account roots: the header line, then each section's title line and its rows,
// each row behind an empty first field; then the footer.
std::string sectioned_csv(const std::string& header, const std::vector<csv_section>& sections);
// The delivery list: the header line, then the rows without a leading field; then the footer.
std::string flat_csv(const std::string& header, const std::vector<csv_row>& rows);

enum class csv_write_result { written, create_failed, write_failed };

// Writes all of `bytes` to the open file descriptor; false when it could not.
using csv_byte_writer = std::function<bool(int fd, const std::string& bytes)>;
bool write_all_bytes(int fd, const std::string& bytes);

// Replaces `target` with `bytes`: create_failed when the temporary file beside it cannot be
// made (nothing changes), write_failed when writing, syncing or renaming fails (the temporary
// file is removed and the target stays as it was).
csv_write_result write_csv_file(const std::filesystem::path& target, const std::string& bytes,
                                const csv_byte_writer& write = write_all_bytes);
