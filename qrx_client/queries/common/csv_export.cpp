#include "qrx_client/queries/common/csv_export.h"

#include <cstdlib>
#include <string_view>

#include "platform/base/file_replace.h"

namespace {

const char* const line_end = "\r\n";

// First characters that make a spreadsheet read a cell as a formula: the operators, and a tab
// or carriage return, which spreadsheets skip before they look at what follows. A view, so
// that a NUL byte is not among them.
constexpr std::string_view formula_starts = "=+-@\t\r";

// Whether the whole text reads as a number ("-12.00", "+3"), which a spreadsheet shows as a
// number and never as a formula.
bool is_number(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

std::string joined(const csv_row& row) {
    std::string line;
    for (std::size_t i = 0; i < row.size(); ++i) {
        if (i > 0) {
            line += ',';
        }
        line += csv_cell(row[i]);
    }
    return line;
}

std::string footer() { return std::string(line_end) + "," + CSV_FOOTER; }

}  // namespace

std::string csv_cell(const std::string& text) {
    std::string cell = text;
    if (!cell.empty() && formula_starts.find(cell[0]) != std::string_view::npos &&
        !is_number(cell)) {
        cell.insert(0, 1, '\'');
    }
    if (cell.find_first_of(",\"\r\n") == std::string::npos) {
        return cell;
    }
    std::string quoted = "\"";
    for (const char c : cell) {
        quoted += c;
        if (c == '"') {
            quoted += '"';
        }
    }
    quoted += '"';
    return quoted;
}

std::string sectioned_csv(const std::string& header, const std::vector<csv_section>& sections) {
    std::string bytes = header + line_end;
    for (const csv_section& section : sections) {
        bytes += section.title + line_end;
        for (const csv_row& row : section.rows) {
            bytes += "," + joined(row) + line_end;
        }
    }
    return bytes + footer();
}

std::string flat_csv(const std::string& header, const std::vector<csv_row>& rows) {
    std::string bytes = header + line_end;
    for (const csv_row& row : rows) {
        bytes += joined(row) + line_end;
    }
    return bytes + footer();
}

bool write_all_bytes(int fd, const std::string& bytes) {
    return platform::write_all(fd, bytes.data(), bytes.size());
}

csv_write_result write_csv_file(const std::filesystem::path& target, const std::string& bytes,
                                const csv_byte_writer& write) {
    switch (platform::replace_file(target.string(), [&](int fd) { return write(fd, bytes); })) {
        case platform::replace_result::written: return csv_write_result::written;
        case platform::replace_result::create_failed: return csv_write_result::create_failed;
        case platform::replace_result::write_failed: break;
    }
    return csv_write_result::write_failed;
}
