#pragma once

// The log plug-in loaded as the loader loads it: dlopen, the export, the root object and one
// "ilog", over a temporary folder that the test's log.ini and files live in.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "include/interface/idll.h"
#include "include/interface/ilog.h"
#include "include/interface/object_holder.h"

class log_plugin_fixture : public ::testing::Test {
protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "qrx-log-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        dir_ = pattern;
        // The default log folder is the user's data folder: keep it inside the test's folder.
        ::setenv("XDG_DATA_HOME", dir_.c_str(), 1);
        library_ = dlopen(QRX_LOG_PLUGIN, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        auto create = reinterpret_cast<f_create_obj_t>(dlsym(library_, f_create_obj_symbol));
        ASSERT_NE(create, nullptr);
        root_ = create(0);
        ASSERT_NE(root_, nullptr);
        ASSERT_TRUE(root_->init(nullptr, nullptr));
        ASSERT_TRUE(root_->query_interface(log_.receive(), "ilog"));
    }

    void TearDown() override {
        log_.reset();
        if (root_ != nullptr) {
            root_->release();
        }
        if (library_ != nullptr) {
            dlclose(library_);
        }
        std::filesystem::remove_all(dir_);
    }

    // Writes log.ini with the given lines in its "global" section and loads it.
    void configure(const std::string& global_section) {
        std::ofstream(dir_ / "log.ini") << "[other]\nlevel=off\n[global]\n" << global_section;
        log_->load_config("global", (dir_ / "log.ini").c_str());
    }

    std::string read_file(const std::filesystem::path& relative) const {
        std::ifstream in(dir_ / relative);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    std::filesystem::path dir_;
    void* library_ = nullptr;
    vex::tt::idll* root_ = nullptr;
    vex::tt::object_holder<vex::tt::ilog> log_;
};
