#pragma once

#include <optional>
#include <string>
#include <vector>

#include "include/interface/isqlite3_db.h"

namespace vex::db {

// The rows of one query, held as the UTF-8 the database stores. A NULL value is kept as no
// value.
class sqlite_result final : public vex::tt::isqlite3_result {
public:
    using row = std::vector<std::optional<std::string>>;

    explicit sqlite_result(std::vector<std::string> columns) : columns_(std::move(columns)) {}

    void add_row(row values) { rows_.push_back(std::move(values)); }

    bool query_interface(void** /*out*/, const char* /*name*/) override { return false; }
    const char* interface_name() override { return "isqlite3_result"; }

    int row_count() override { return static_cast<int>(rows_.size()); }
    void seek(int row) override { current_ = row; }
    const char* get_field(const char* column, const char* default_text) override;

private:
    std::vector<std::string> columns_;
    std::vector<row> rows_;
    int current_ = 0;
};

}  // namespace vex::db
