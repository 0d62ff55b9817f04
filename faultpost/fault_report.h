#pragma once

// What the error report says and where it files a crash's archive, from the fields the crash
// capture hands over (see CFaultPostDlg):
//
//   dump  F/YYYYMMDD-hhmmss.dmp  ->  archive F/YYYYMMDD-hhmmss.zip, filed as
//                                     F/ErrorReport/YYYYMMDD/YYYYMMDD-hhmmss.zip
//
// Paths are the file system's bytes, split at "/" as the capture writes them; they become GBK
// only where they enter the report's markup, where a character GBK cannot hold is written as a
// numeric reference.

#include <cstdint>
#include <string>

struct exception_row {
    std::uint32_t code;
    const char* name;
    const char* description;
};

// The row of the exception code field, read in base 10 as an unsigned 32-bit number; the
// unknown row for any other code or a field that is no such number.
const exception_row& exception_row_for(const std::string& code_field);

// The address field, read in base 10 as an unsigned 64-bit number, as "0x" and at least eight
// upper-case hexadecimal digits: the whole value, however wide.
std::string exception_address_text(const std::string& address_field);

struct report_files {
    std::string archive_path;    // the dump's path with "zip" for its last three characters
    std::string archive_name;    // the archive path after its last "/"
    std::string dump_folder;     // the dump's path up to and including its last "/"
    std::string date;            // the eight characters after that "/"
    std::string report_folder;   // dump folder + "ErrorReport/" + date + "/"
    std::string archive_target;  // report folder + archive name
};

report_files report_files_for(const std::string& dump_path);

// The report's markup: the apology with a link to the archive target and one to the report
// folder, a rule, then the exception's name, address and description (which ends with the
// address again). Each path is converted to GBK and escaped.
std::string report_markup(const report_files& files, const std::string& code_field,
                          const std::string& address_field);
