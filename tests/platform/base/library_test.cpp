/*
 * Checks how shared_library turns a requested ".dll" name into a "lib<stem>.so" file inside a
 * given folder, and which names it refuses. It also loads the probe library from the program
 * folder, looks up its exports and unloads it, and checks that refused and missing libraries leave
 * an error message. Finally it checks that read_file_version finds the QRX_TEST_VERSION record in
 * the program and in the probe library, and finds nothing in a missing file, a non-ELF file or an
 * ELF file without the record.
 */
#include <gtest/gtest.h>

#include "platform/base/file_version.h"
#include "platform/base/folders.h"
#include "platform/base/shared_library.h"

namespace {

TEST(SharedLibrary, SystemNamesResolveBesideTheProgram) {
    struct row {
        const char* requested;
        const char* file;  // null: refused
    };
    // Only the ".dll" suffix may differ in case ("Zip.DLL" keeps "Zip"). Inner dots are kept, but
    // an empty stem, no suffix, a ".so" request, any slash or backslash, and "x..dll" are all
    // refused.
    for (const row& r : {row{"x.dll", "/app/libx.so"}, row{"Zip.DLL", "/app/libZip.so"},
                         row{"idll.mktstore.dll", "/app/libidll.mktstore.so"}, row{"x", nullptr},
                         row{".dll", nullptr}, row{"x.so", nullptr}, row{"../x.dll", nullptr},
                         row{"a/x.dll", nullptr}, row{"a\\x.dll", nullptr},
                         row{"/lib/x.dll", nullptr}, row{"x..dll", nullptr}}) {
        // The folder is joined as given, so its trailing slash yields "/app/libx.so".
        const auto file = platform::shared_library::resolve(r.requested, "/app/");
        if (r.file == nullptr)
            EXPECT_FALSE(file) << r.requested;
        else
            EXPECT_EQ(file.value_or("(refused)"), r.file) << r.requested;
    }
}

TEST(SharedLibrary, LoadsFromTheProgramFolderAndFindsExports) {
    platform::shared_library library;
    ASSERT_TRUE(library.load("qrx_base_probe.dll")) << library.error();
    EXPECT_EQ(library.path(), platform::program_folder() + "libqrx_base_probe.so");
    // symbol gives an untyped address, cast here to the C signature of probe_answer.
    auto* answer = reinterpret_cast<int (*)()>(library.symbol("probe_answer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    EXPECT_EQ(library.symbol("no_such_export"), nullptr);
    library.unload();
    EXPECT_FALSE(library.loaded());
}

TEST(SharedLibrary, ReportsRefusedAndMissingLibraries) {
    platform::shared_library library;
    EXPECT_FALSE(library.load("../qrx_base_probe.dll"));
    // A path-like name must fail with a message saying it was refused, unlike the missing library
    // below.
    EXPECT_NE(library.error().find("refused"), std::string::npos);
    EXPECT_FALSE(library.load("no_such_plugin.dll"));
    EXPECT_FALSE(library.error().empty());
}

TEST(FileVersion, ProgramsAndPluginsCarryTheProjectVersion) {
    const platform::file_version expected{QRX_TEST_VERSION};
    EXPECT_EQ(platform::program_file_version(), expected);
    EXPECT_EQ(platform::read_file_version(platform::program_folder() + "libqrx_base_probe.so"),
              expected);
}

TEST(FileVersion, FilesWithoutARecordGiveNone) {
    EXPECT_FALSE(platform::read_file_version("/nonexistent/file"));
    EXPECT_FALSE(platform::read_file_version("/etc/hostname")) << "not an ELF file";
    EXPECT_FALSE(platform::read_file_version("/bin/true")) << "an ELF file without the record";
}

}  // namespace
