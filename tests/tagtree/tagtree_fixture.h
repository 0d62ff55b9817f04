#pragma once

// The XML plug-in as the client reaches it (dlopen, f_create_obj, queries by name), with a
// scratch folder for the files a test reads and writes.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "include/interface/idll.h"
#include "include/interface/ires_parser.h"
#include "include/interface/itagtree.h"
#include "include/interface/object_holder.h"

namespace tagtree_test {

using vex::tt::idll;
using vex::tt::ires_parser;
using vex::tt::itagtree;
using vex::tt::ixml_element;
using vex::tt::object_holder;
using vex::tt::text_buffer;

// The root object of the library, opened once for the whole program.
inline idll* plugin_root() {
    static idll* const root = [] {
        void* library = dlopen(TAGTREE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (library == nullptr) {
            throw std::runtime_error(std::string("dlopen: ") + dlerror());
        }
        auto create = reinterpret_cast<f_create_obj_t>(dlsym(library, f_create_obj_symbol));
        if (create == nullptr) {
            throw std::runtime_error("libtagtree.so lacks f_create_obj");
        }
        return create(0);
    }();
    return root;
}

// What an operation wrote into a buffer of `capacity` bytes; checks the length it reported.
template <class Fill>
std::string read_text(Fill fill, unsigned capacity = 512) {
    std::vector<char> storage(capacity, '#');
    text_buffer out{storage.data(), 12345, capacity};
    fill(&out);
    EXPECT_EQ(out.length, std::strlen(out.data));
    return std::string(out.data, out.length);
}

inline std::string attribute_of(ixml_element* element, const char* name,
                                const char* default_text = "?") {
    return read_text([&](text_buffer* out) { element->get_attribute(out, name, default_text); });
}

inline std::string name_of(ixml_element* element) {
    return read_text([&](text_buffer* out) { element->get_name(out); });
}

inline std::string xml_of(itagtree* parser) {
    return read_text([&](text_buffer* out) { parser->get_xml(out); }, 1 << 16);
}

inline std::string xml_of(ixml_element* element) {
    return read_text([&](text_buffer* out) { element->get_xml(out); }, 1 << 16);
}

// Three components, the first two enabled; the layout the client's modules.xml has.
inline const char* const modules_xml =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<modules>\n"
    "  <component>\n"
    "    <elem enable=\"1\" name=\"mktstore.dll\"/>\n"
    "    <elem enable=\"1\" name=\"data.dll\"/>\n"
    "    <elem name=\"extra.dll\"/>\n"
    "  </component>\n"
    "</modules>\n";

class tagtree_case : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "tagtree.XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
        ASSERT_TRUE(plugin_root()->query_interface(parser_.receive(), "itagtree"));
    }

    void TearDown() override { std::filesystem::remove_all(folder_); }

    itagtree* parser() { return parser_.get(); }

    // A new parser, beside the fixture's own.
    static void new_parser(object_holder<itagtree>& holder) {
        ASSERT_TRUE(plugin_root()->query_interface(holder.receive(), "itagtree"));
    }

    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    std::string write(const std::string& name, const std::string& bytes) const {
        std::ofstream(folder_ / name, std::ios::binary) << bytes;
        return path(name);
    }

    std::string contents(const std::string& name) const {
        std::ifstream in(folder_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    std::vector<std::string> folder_entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder_)) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    // Opens modules_xml written to the scratch folder.
    void open_modules() { ASSERT_TRUE(parser()->open(write("modules.xml", modules_xml).c_str())); }

private:
    std::filesystem::path folder_;
    object_holder<itagtree> parser_;
};

}  // namespace tagtree_test
