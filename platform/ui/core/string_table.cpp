/*
 * Keeps registered texts in a map keyed by id behind one mutex, so registration and lookup may run
 * on different threads.
 */
#include "platform/ui/core/string_table.h"

#include <map>
#include <mutex>

namespace ui {
namespace {

struct string_table {
    std::mutex mutex;
    std::map<UINT, std::string> texts;
};

string_table& table() {
    static string_table instance;
    return instance;
}

}  // namespace

void register_string(UINT id, const std::string& text) {
    string_table& t = table();
    const std::lock_guard<std::mutex> lock(t.mutex);
    t.texts[id] = text;
}

std::string load_string(UINT id) {
    string_table& t = table();
    const std::lock_guard<std::mutex> lock(t.mutex);
    const auto it = t.texts.find(id);
    // Returns a copy, so the text stays valid after a later registration replaces it.
    return it != t.texts.end() ? it->second : std::string();
}

}  // namespace ui
