/*
 * Builds CSV text, with a header line, then plain rows or titled sections, then a footer, and
 * writes it through a temporary file that is renamed over the target. Each cell passes through
 * csv_cell, which neutralises leading formula characters and quotes fields that hold separators.
 * The writer callback receives the open temporary stream. Only a fully written, flushed, synced
 * and closed file replaces the target.
 */
#include "qrx_client/queries/csv_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>

namespace {

// Lines end in CR LF throughout, and the footer uses the same ending.
const char* const line_end = "\r\n";

// Whether the whole text reads as a number ("-12.00", "+3"), which a spreadsheet shows as a
// number and never as a formula.
bool is_number(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    char* end = nullptr;
    // strtod must consume every character. "-12.00" passes, while "-1x" and "=1" do not.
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

// The footer is an empty line followed by a row whose first cell is empty.
std::string footer() { return std::string(line_end) + "," + CSV_FOOTER; }

}  // namespace

std::string csv_cell(const std::string& text) {
    std::string cell = text;
    // For example, "=SUM(A1)" becomes "'=SUM(A1)", while "-12.00" is left as it is. The apostrophe
    // is added before the quoting check below.
    if (!cell.empty() && (cell[0] == '=' || cell[0] == '+' || cell[0] == '-' || cell[0] == '@') &&
        !is_number(cell)) {
        cell.insert(0, 1, '\'');
    }
    // For example, "a,b" becomes "\"a,b\"", and say "hi" becomes "\"say \"\"hi\"\"\"".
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
            // The leading comma moves each section row one column right, under its section's
            // title.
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

bool write_all_bytes(std::FILE* file, const std::string& bytes) {
    // Returns true only when fwrite accepted every byte.
    return std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
}

csv_write_result write_csv_file(const std::filesystem::path& target, const std::string& bytes,
                                const csv_byte_writer& write) {
    // The temporary file sits beside the target, so the rename stays on one filesystem.
    std::string temporary = target.string() + ".XXXXXX";
    // mkstemp rewrites the XXXXXX in place to a unique name and opens the file exclusively.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        return csv_write_result::create_failed;
    }
    std::FILE* file = ::fdopen(fd, "wb");
    if (file == nullptr) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return csv_write_result::create_failed;
    }
    // The replacement keeps the old file's permissions; a new file is an ordinary one
    // (mkstemp makes it readable by the user alone).
    struct stat old_file {};
    ::fchmod(fd, ::stat(target.c_str(), &old_file) == 0 ? (old_file.st_mode & 07777) : 0644);
    bool ok = write(file, bytes);
    // Each call is placed before && so that the flush, sync and close always run even after an
    // earlier failure, and the stream is always closed.
    ok = std::fflush(file) == 0 && ok;
    ok = ::fsync(fd) == 0 && ok;
    ok = std::fclose(file) == 0 && ok;
    if (ok) {
        std::error_code error;
        // A POSIX rename replaces an existing target in one step, so readers see either the old
        // file or the new one.
        std::filesystem::rename(temporary, target, error);
        ok = !error;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        // Every failure after mkstemp has already removed the temporary file.
        return csv_write_result::write_failed;
    }
    return csv_write_result::written;
}
