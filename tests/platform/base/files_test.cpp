#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "platform/base/file_replace.h"
#include "platform/base/folders.h"
#include "platform/base/ini_file.h"
#include "platform/base/profile_settings.h"
#include "test_folder.h"

namespace {

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

TEST(IniFile, ReadsLikeTheSystemProfileReader) {
    test_folder dir;
    write_file(dir.path() / "a.ini",
               "; comment\r\n[DataPath]\r\n  DataPath = /srv/qrx data  \r\nDataPath=second\r\n"
               "[global]\nlevel=3\nnoequals\n");
    platform::ini_file ini;
    ASSERT_TRUE(ini.load(dir.slash() + "a.ini"));
    struct row {
        const char *section, *key, *value;
    };
    for (const row& r : {row{"DataPath", "DataPath", "/srv/qrx data"},
                         row{"datapath", "DATAPATH", "/srv/qrx data"}, row{"global", "level", "3"},
                         row{"global", "noequals", "-"}, row{"missing", "level", "-"}})
        EXPECT_EQ(ini.get(r.section, r.key, "-"), r.value) << r.section << "/" << r.key;
    EXPECT_FALSE(ini.load(dir.slash() + "missing.ini"));
    EXPECT_EQ(ini.get("global", "level", "-"), "-");
}

TEST(IniFile, SavesWhatWasSetAndRefusesLineBreaks) {
    test_folder dir;
    platform::ini_file ini;
    EXPECT_TRUE(ini.set("Settings", "Recent", " one "));
    EXPECT_TRUE(ini.set("settings", "recent", "two"));
    EXPECT_FALSE(ini.set("Settings", "Bad", "x\n[Other]"));
    EXPECT_FALSE(ini.set("Settings", "a=b", "x"));
    EXPECT_FALSE(ini.set("Se]ttings", "a", "x"));
    ASSERT_TRUE(ini.save(dir.slash() + "b.ini"));
    EXPECT_EQ(read_file(dir.path() / "b.ini"), "[Settings]\nRecent=two\n");
    EXPECT_FALSE(ini.save(dir.slash() + "no/such/folder.ini"));
}

// Whatever `set` accepts must read back the same from the saved file: a key that begins like
// a comment or a section line is refused, and names are trimmed as the reader trims them.
TEST(IniFile, AcceptedSettingsReadBackFromTheSavedFile) {
    test_folder dir;
    platform::ini_file ini;
    for (const char* key : {";key", "#key", "[key", " ", ""})
        EXPECT_FALSE(ini.set("Settings", key, "value]")) << "key \"" << key << "\"";
    ASSERT_TRUE(ini.set(" Spaced ", " Key ", " value "));
    ASSERT_TRUE(ini.set("Settings", "Plain", "x"));
    EXPECT_EQ(ini.get(" Spaced ", " Key ", "-"), "value");
    ASSERT_TRUE(ini.save(dir.slash() + "c.ini"));
    platform::ini_file again;
    ASSERT_TRUE(again.load(dir.slash() + "c.ini"));
    EXPECT_EQ(again.get(" Spaced ", " Key ", "-"), "value");
    EXPECT_EQ(again.get("Spaced", "Key", "-"), "value");
    EXPECT_EQ(again.get("Settings", "Plain", "-"), "x");
    EXPECT_EQ(read_file(dir.path() / "c.ini"), "[Spaced]\nKey=value\n[Settings]\nPlain=x\n");
}

// The files of a folder by name, with their contents.
std::map<std::string, std::string> files_in(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = read_file(entry.path());
    return files;
}

// A threadsafe death test runs the whole test again in a new process, which dies in the middle.
// That process takes the folder of the test that started it from this variable, so that it
// saves where the test looks and leaves no folder of its own behind.
constexpr const char* interrupted_save_folder = "QRX_TEST_INTERRUPTED_SAVE_FOLDER";

// A save that dies before its rename (a crash, a power cut) leaves the old file whole: the new
// bytes only ever went to a temporary file beside it.
TEST(ReplaceFile, ASaveInterruptedBeforeItsRenameLeavesTheOldFileWhole) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    std::optional<test_folder> made;
    std::optional<scoped_env> handed_down;
    std::filesystem::path folder;
    if (const char* given = std::getenv(interrupted_save_folder)) {
        folder = given;
    } else {
        folder = made.emplace().path();
        handed_down.emplace(interrupted_save_folder, folder.string());
    }
    const std::string path = (folder / "qrx_client.ini").string();
    write_file(path, "[Settings]\nPreviewPages=4\n");
    EXPECT_EXIT(platform::replace_file(path,
                                       [](int fd) {
                                           platform::write_all(fd, "[Sett", 5);
                                           std::_Exit(7);
                                           return true;
                                       }),
                ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(read_file(path), "[Settings]\nPreviewPages=4\n");
    // The interrupted save did write here: its bytes wait in the temporary file it left.
    const std::map<std::string, std::string> after_the_crash = files_in(folder);
    ASSERT_EQ(after_the_crash.size(), 2u);
    const auto left = std::next(after_the_crash.begin());
    EXPECT_EQ(left->first.rfind("qrx_client.ini.tmp", 0), 0u) << left->first;
    EXPECT_EQ(left->second, "[Sett");
    // A writer that fails takes its temporary file with it.
    EXPECT_EQ(platform::replace_file(path, [](int) { return false; }),
              platform::replace_result::write_failed);
    EXPECT_EQ(read_file(path), "[Settings]\nPreviewPages=4\n");
    EXPECT_EQ(files_in(folder), after_the_crash);
}

// The temporary file has a fresh name each time and is never opened through a link, so a link
// planted where a fixed temporary name would be cannot redirect the save.
TEST(IniFile, SaveWritesNothingThroughALinkBesideTheFile) {
    test_folder dir;
    write_file(dir.path() / "victim", "untouched");
    std::filesystem::create_symlink(dir.path() / "victim", dir.path() / "p.ini.tmp");
    platform::ini_file ini;
    ASSERT_TRUE(ini.set("Settings", "Key", "value"));
    ASSERT_TRUE(ini.save(dir.slash() + "p.ini"));
    ASSERT_TRUE(ini.save(dir.slash() + "p.ini"));
    EXPECT_EQ(read_file(dir.path() / "victim"), "untouched");
    EXPECT_EQ(read_file(dir.path() / "p.ini"), "[Settings]\nKey=value\n");
    std::size_t names = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path()))
        ++names;
    EXPECT_EQ(names, 3u) << "the file, the victim and the link; no temporary file is left";
}

TEST(ProfileSettings, LivesInTheUserConfigurationFolder) {
    test_folder dir;
    scoped_env config("XDG_CONFIG_HOME", dir.path().string());
    {
        platform::profile_settings profile("qrx_client");
        EXPECT_EQ(profile.path(), dir.slash() + "qrx/qrx_client.ini");
        EXPECT_TRUE(profile.write_string("Recent File List", "File1", "a"));
        EXPECT_TRUE(profile.write_int("Settings", "PreviewPages", 4));
    }
    platform::profile_settings again("qrx_client");
    EXPECT_EQ(again.get_string("Recent File List", "File1", ""), "a");
    EXPECT_EQ(again.get_int("Settings", "PreviewPages", 0), 4);
    EXPECT_EQ(again.get_int("Recent File List", "File1", -1), -1) << "not a number";
}

TEST(ProfileSettings, AKeyIsAPrivateFolderOfItsOwnAndOneFolderNameOnly) {
    test_folder dir;
    scoped_env config("XDG_CONFIG_HOME", dir.path().string());
    {
        platform::profile_settings profile("qrx_client", "vendor key");
        EXPECT_EQ(profile.path(), dir.slash() + "qrx/vendor key/qrx_client.ini");
        EXPECT_TRUE(profile.write_string("Recent File List", "File1", "/a.csv"));
    }
    EXPECT_EQ(std::filesystem::status(dir.path() / "qrx" / "vendor key").permissions() &
                  std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
    EXPECT_EQ(platform::profile_settings("qrx_client", "vendor key")
                  .get_string("Recent File List", "File1", ""),
              "/a.csv");
    EXPECT_EQ(platform::profile_settings("qrx_client").get_string("Recent File List", "File1", ""),
              "")
        << "the profile without a key is another file";
    for (const char* key : {".", "..", "a/b", "/etc", "../x"}) {
        SCOPED_TRACE(key);
        EXPECT_THROW(platform::profile_settings("qrx_client", key), std::invalid_argument);
    }
}

TEST(Folders, DataFolderFollowsDataIniOrFallsBackToTheUserDataFolder) {
    test_folder program, user;
    scoped_env data_home("XDG_DATA_HOME", user.path().string());
    // No data.ini, then one that names no folder: the user's data folder, created.
    EXPECT_EQ(platform::data_folder(program.slash()), user.slash() + "qrx/");
    write_file(program.path() / "data.ini", "[DataPath]\nDataPath=\n");
    EXPECT_EQ(platform::data_folder(program.slash()), user.slash() + "qrx/");
    EXPECT_TRUE(std::filesystem::is_directory(user.path() / "qrx"));
    // A named folder, absolute or relative to the program folder, created when missing.
    write_file(program.path() / "data.ini", "[DataPath]\nDataPath=" + user.slash() + "a/b\n");
    EXPECT_EQ(platform::data_folder(program.slash()), user.slash() + "a/b/");
    EXPECT_TRUE(std::filesystem::is_directory(user.path() / "a/b"));
    write_file(program.path() / "data.ini", "[DataPath]\nDataPath=data\n");
    EXPECT_EQ(platform::data_folder(program.slash()), program.slash() + "data/");
}

// Every folder the client creates is the user's alone, under the usual umask and under one
// that would take the owner's bits too; a folder that was there keeps its mode.
TEST(Folders, TheClientsFoldersArePrivateWhateverTheUmask) {
    for (const mode_t mask : {mode_t{022}, mode_t{0277}}) {
        SCOPED_TRACE(mask);
        test_folder program, user;
        std::filesystem::create_directory(user.path() / "shared");
        ::chmod((user.path() / "shared").c_str(), 0755);
        scoped_env data_home("XDG_DATA_HOME", user.slash() + "shared/data/home");
        scoped_env config_home("XDG_CONFIG_HOME", user.slash() + "shared/config");
        write_file(program.path() / "data.ini", "[DataPath]\nDataPath=data/crashes\n");
        const mode_t previous = ::umask(mask);
        const std::string data = platform::user_data_folder();
        const std::string config = platform::user_config_folder();
        const std::string named = platform::data_folder(program.slash());
        ::umask(previous);
        const auto mode = [](const std::string& path) {
            struct stat info {};
            EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
            return info.st_mode & 07777;
        };
        for (const std::string& folder :
             {data, user.slash() + "shared/data/home", user.slash() + "shared/data", config,
              user.slash() + "shared/config", named, program.slash() + "data"})
            EXPECT_EQ(mode(folder), 0700u) << folder;
        EXPECT_EQ(mode(user.slash() + "shared"), 0755u);
    }
}

// The text of the std::system_error that `make` throws; empty when it throws none.
template <typename Make>
std::string refusal_of(Make make) {
    try {
        make();
    } catch (const std::system_error& e) {
        return e.what();
    }
    return {};
}

// A client folder that someone else made first, that others may write to, or that is a link
// (which could lead the client's files anywhere) is refused with a message that names it, says
// why and how to fix it: the client would keep its database and logs where another user can
// read them or put links in place of its files.
TEST(Folders, AnExistingClientFolderIsTakenOnlyWhenItIsTheUsersOwnAndNoOneElseMayWriteIt) {
    struct folder_case {
        const char* name;
        mode_t mode;
        bool another_users;
        bool link;            // a link to a private folder of the user's
        std::string refusal;  // empty: taken
        std::string fix;      // "FOLDER" stands for the folder
    };
    const bool can_give_away = ::getuid() == 0;
    for (const folder_case& c : {
             folder_case{"the user's, private", 0700, false, false, "", ""},
             folder_case{"the user's, readable by others", 0755, false, false, "", ""},
             folder_case{"writable by the group", 0770, false, false,
                         "is open to other users (mode 0770)", "chmod go-w 'FOLDER'"},
             folder_case{"writable by everyone", 0777, false, false,
                         "is open to other users (mode 0777)", "chmod go-w 'FOLDER'"},
             folder_case{"another user's", 0700, true, false, "belongs to another user",
                         "have that user or the administrator remove it"},
             folder_case{"a link of the user's to the user's private folder", 0700, false, true, "",
                         ""},
         }) {
        SCOPED_TRACE(c.name);
        if (c.another_users && !can_give_away)
            continue;  // only the superuser can give a folder to another user
        test_folder program, shared;
        const std::filesystem::path data = shared.path() / "data";
        const std::filesystem::path real = c.link ? shared.path() / "private" : data;
        std::filesystem::create_directory(real);
        ASSERT_EQ(::chmod(real.c_str(), c.mode), 0);
        if (c.another_users) {
            ASSERT_EQ(::chown(data.c_str(), 65534, 65534), 0);
        }
        if (c.link) {
            std::filesystem::create_directory_symlink(real, data);
        }
        write_file(program.path() / "data.ini", "[DataPath]\nDataPath=" + data.string() + "\n");
        std::string named;
        const std::string refusal =
            refusal_of([&] { named = platform::data_folder(program.slash()); });
        if (c.refusal.empty()) {
            EXPECT_EQ(refusal, "");
            EXPECT_EQ(named, data.string() + "/");
        } else {
            EXPECT_NE(refusal.find(data.string() + " " + c.refusal), std::string::npos) << refusal;
            std::string fix = c.fix;
            if (const std::size_t at = fix.find("FOLDER"); at != std::string::npos)
                fix.replace(at, 6, data.string());
            EXPECT_NE(refusal.find(fix), std::string::npos) << refusal;
        }
    }
}

// The user's own client folders and a profile's folder follow the same rule.
TEST(Folders, TheUsersClientFoldersAreRefusedWhenOthersMayWriteThem) {
    test_folder user;
    scoped_env data_home("XDG_DATA_HOME", user.slash() + "data");
    scoped_env config_home("XDG_CONFIG_HOME", user.slash() + "config");
    for (const char* folder : {"data/qrx", "config/qrx/key"}) {
        create_private_directories(user.path() / folder);
        ASSERT_EQ(::chmod((user.path() / folder).c_str(), 0777), 0);
    }
    const std::string data = refusal_of([] { platform::user_data_folder(); });
    EXPECT_NE(data.find(user.slash() + "data/qrx is open to other users"), std::string::npos)
        << data;
    const std::string profile = refusal_of([] { platform::profile_settings("p", "key"); });
    EXPECT_NE(profile.find(user.slash() + "config/qrx/key/ is open to other users"),
              std::string::npos)
        << profile;
    // A file where the folder belongs is no folder.
    std::filesystem::remove_all(user.path() / "data/qrx");
    write_file(user.path() / "data/qrx", "x");
    const std::string file = refusal_of([] { platform::user_data_folder(); });
    EXPECT_NE(file.find("data/qrx is not a folder"), std::string::npos) << file;
    // A profile's folder named with its trailing "/" that links to a folder open to others is
    // refused, and nothing is written there.
    std::filesystem::remove_all(user.path() / "config/qrx/key");
    std::filesystem::create_directory(user.path() / "elsewhere");
    ::chmod((user.path() / "elsewhere").c_str(), 0777);
    std::filesystem::create_directory_symlink(user.path() / "elsewhere",
                                              user.path() / "config/qrx/key");
    const std::string link = refusal_of([] { platform::profile_settings("p", "key"); });
    EXPECT_NE(link.find(user.slash() + "elsewhere (where the symbolic link " + user.slash() +
                        "config/qrx/key leads) is open to other users (mode 0777)"),
              std::string::npos)
        << link;
    EXPECT_FALSE(std::filesystem::exists(user.path() / "elsewhere/p.ini"));
}

// A link at `at` to `to`; its name.
std::string linked(const std::filesystem::path& target, const std::filesystem::path& at) {
    std::filesystem::create_directory_symlink(target, at);
    return at.string();
}

// Gives the link or folder `at` to another user; its name.
std::string given_away(const std::filesystem::path& at) {
    EXPECT_EQ(::lchown(at.c_str(), 65534, 65534), 0) << at;
    return at.string();
}

// A folder of the test's, made with `mode` whatever the umask.
std::filesystem::path made(const std::filesystem::path& folder, mode_t mode) {
    std::filesystem::create_directory(folder);
    EXPECT_EQ(::chmod(folder.c_str(), mode), 0) << folder;
    return folder;
}

// The refusal `data_folder` gives for a "data.ini" that names `named`; empty when it took the
// folder, then it must give back `named` with its "/".
std::string data_folder_refusal(const std::string& named) {
    test_folder program;
    write_file(program.path() / "data.ini", "[DataPath]\nDataPath=" + named + "\n");
    std::string taken;
    const std::string refusal = refusal_of([&] { taken = platform::data_folder(program.slash()); });
    if (refusal.empty()) {
        EXPECT_EQ(taken, named.back() == '/' ? named : named + "/");
    }
    return refusal;
}

// ROOT/home/dot/qrx, where ROOT/home/dot links to ROOT/disk and ROOT/disk/qrx starts a chain
// of `chain` links that ends in a private folder.
std::string chain_of_links(const std::filesystem::path& root, int chain) {
    std::filesystem::path next = made(root / "end", 0700);
    made(root / "disk", 0700);
    for (int link = chain - 1; link > 0; --link)
        next = linked(next, root / "disk" / ("l" + std::to_string(link)));
    linked(next, root / "disk/qrx");
    return linked(root / "disk", made(root / "home", 0700) / "dot") + "/qrx";
}

// A link of the user's own in place of a client folder (a dotfile manager's, a data folder
// moved to another disk) is followed when no one else could change where it leads, and what it
// leads to is taken by the usual rule. A link in a folder that others may write to is refused,
// as is one that leads nowhere. So is every link on the way to the folder, before its last part
// or before a "..": otherwise another user could choose the folder the client takes. ".." is
// followed as the kernel follows it, after the link before it; trailing "/" and "/." name the
// link itself. The links of one name count together, as the kernel counts them.
TEST(Folders, AUsersOwnLinkIsFollowedWhenNoOneElseCouldChangeWhereItLeads) {
    struct link_case {
        const char* name;
        // Lays out the case under the folder ROOT and gives the name "data.ini" names.
        std::string (*lay_out)(const std::filesystem::path& root);
        std::vector<std::string> refusal;  // texts the refusal holds, ROOT for the folder;
                                           // none: the folder is taken
        bool gives_away = false;  // only the superuser can give a link to another user
        // A folder the client must not make, ROOT for the folder: one it would make through a
        // link it refuses, or before it reaches one. Such a row is made as a single folder too,
        // unless `before_the_last` says the folder is one before the last of the name: only
        // the road that makes every missing folder of the name would make it.
        const char* never_made = nullptr;
        bool before_the_last = false;
    };
    using path = std::filesystem::path;
    const link_case cases[] = {
        {"in a private folder, to a private folder",
         [](const path& root) {
             return linked(made(root / "disk", 0700), made(root / "home", 0700) / "qrx");
         },
         {}},
        {"in a private folder, to a folder readable by others",
         [](const path& root) {
             return linked(made(root / "disk", 0755), made(root / "home", 0700) / "qrx");
         },
         {}},
        {"named relative to its folder",
         [](const path& root) {
             made(root / "disk", 0700);
             return linked("../disk", made(root / "home", 0700) / "qrx");
         },
         {}},
        {"to a folder the group may write",
         [](const path& root) {
             return linked(made(root / "disk", 0770), made(root / "home", 0700) / "qrx");
         },
         {"ROOT/disk (where the symbolic link ROOT/home/qrx leads) is open to other users "
          "(mode 0770)",
          "chmod go-w 'ROOT/disk'"}},
        {"in a folder the group may write",
         [](const path& root) {
             return linked(made(root / "disk", 0700), made(root / "home", 0770) / "qrx");
         },
         {"ROOT/home/qrx is a symbolic link in ROOT/home, a folder other users may write to "
          "(mode 0770)",
          "put the folder itself in place of the link"}},
        // ~/.local/share linked by a dotfile manager, with ~/.local as umask 002 makes it: the
        // user may shut the folder the link stands in.
        {"through a link in a folder of the user's the group may write, as umask 002 makes it",
         [](const path& root) {
             return linked(made(root / "disk", 0700), made(root / "local", 0775) / "share") +
                    "/qrx";
         },
         {"ROOT/local/share (on the way to ROOT/local/share/qrx) is a symbolic link in "
          "ROOT/local, a folder other users may write to (mode 0775), who could make it lead "
          "anywhere; make that folder the user's alone with: chmod g-w 'ROOT/local', or put the "
          "folder itself in place of the link"}},
        {"in a folder of the user's everyone may write",
         [](const path& root) {
             return linked(made(root / "disk", 0700), made(root / "home", 0777) / "qrx");
         },
         {"ROOT/home/qrx is a symbolic link in ROOT/home, a folder other users may write to "
          "(mode 0777), who could make it lead anywhere; make that folder the user's alone "
          "with: chmod go-w 'ROOT/home', or put"}},
        {"in a sticky folder everyone may write",
         [](const path& root) {
             return linked(made(root / "disk", 0700), made(root / "tmp", 01777) / "qrx");
         },
         {}},
        {"leading nowhere",
         [](const path& root) { return linked(root / "gone", made(root / "home", 0700) / "qrx"); },
         {"ROOT/home/qrx is a symbolic link to ROOT/gone, which is not there",
          "make that folder with: (umask 077 && mkdir -p 'ROOT/gone')"}},
        {"leading nowhere, two folders deep",
         [](const path& root) {
             return linked(root / "nowhere/deeper", made(root / "home", 0700) / "qrx");
         },
         {"ROOT/home/qrx is a symbolic link to ROOT/nowhere/deeper, which is not there",
          "make that folder with: (umask 077 && mkdir -p 'ROOT/nowhere/deeper')"}},
        {"to a link of the user's to a private folder",
         [](const path& root) {
             linked(made(root / "disk", 0700), made(root / "mnt", 0700) / "qrx");
             return linked(root / "mnt/qrx", made(root / "home", 0700) / "qrx");
         },
         {}},
        {"to a link in a folder the group may write",
         [](const path& root) {
             linked(made(root / "disk", 0700), made(root / "mnt", 0775) / "qrx");
             return linked(root / "mnt/qrx", made(root / "home", 0700) / "qrx");
         },
         {"ROOT/mnt/qrx (where the symbolic link ROOT/home/qrx leads) is a symbolic link in "
          "ROOT/mnt, a folder other users may write to (mode 0775)"}},
        {"to a link back to it",
         [](const path& root) {
             made(root / "home", 0700);
             linked(root / "home/qrx", root / "home/other");
             return linked(root / "home/other", root / "home/qrx");
         },
         {"ROOT/home/qrx leads through more than 40 symbolic links"}},
        // The kernel reaches ROOT/disk/data (in the parent of the folder the link leads to),
        // not ROOT/home/data.
        {"\"..\" after a link",
         [](const path& root) {
             made(made(root / "home", 0700) / "data", 0700);
             made(made(root / "disk", 0700) / "data", 0777);
             linked(made(root / "disk/inner", 0700), root / "home/qrx");
             return (root / "home/qrx/../data").string();
         },
         {"ROOT/home/qrx/../data is open to other users (mode 0777)",
          "chmod go-w 'ROOT/home/qrx/../data'"}},
        {"\"..\" after a link, to a private folder",
         [](const path& root) {
             made(made(root / "home", 0700) / "data", 0777);
             made(made(root / "disk", 0700) / "data", 0700);
             linked(made(root / "disk/inner", 0700), root / "home/qrx");
             return (root / "home/qrx/../data").string();
         },
         {}},
        {"named with \"/\" after it, in a folder the group may write",
         [](const path& root) {
             return linked(made(root / "disk", 0700), made(root / "home", 0770) / "qrx") + "/";
         },
         {"ROOT/home/qrx is a symbolic link in ROOT/home"}},
        {"named with \"/.\" after it, in a folder the group may write",
         [](const path& root) {
             return linked(made(root / "disk", 0700), made(root / "home", 0770) / "qrx") + "/.";
         },
         {"ROOT/home/qrx/. is a symbolic link in ROOT/home"}},
        {"named with \"//./\" after it, to a folder the group may write",
         [](const path& root) {
             return linked(made(root / "disk", 0770), made(root / "home", 0700) / "qrx") + "//./";
         },
         {"ROOT/disk (where the symbolic link ROOT/home/qrx leads) is open"}},
        {"named with \"/./.\" after it, in a private folder",
         [](const path& root) {
             return linked(made(root / "disk", 0700), made(root / "home", 0700) / "qrx") + "/./.";
         },
         {}},
        {"through a link of the user's before the last part",
         [](const path& root) {
             made(made(root / "disk", 0700) / "qrx", 0700);
             return linked(root / "disk", made(root / "home", 0700) / "dot") + "/qrx";
         },
         {}},
        {"through a relative link before the last part",
         [](const path& root) {
             made(made(root / "disk", 0700) / "qrx", 0700);
             return linked("../disk", made(root / "home", 0700) / "dot") + "/qrx";
         },
         {}},
        {"through a link in a folder the group may write, before the last part",
         [](const path& root) {
             made(made(root / "disk", 0700) / "qrx", 0700);
             return linked(root / "disk", made(root / "home", 0770) / "dot") + "/qrx";
         },
         {"ROOT/home/dot (on the way to ROOT/home/dot/qrx) is a symbolic link in ROOT/home, a "
          "folder other users may write to (mode 0770)",
          "put the folder itself in place of the link"}},
        {"through a link in a folder the group may write, before a trailing \"..\"",
         [](const path& root) {
             made(made(root / "own", 0700) / "sub", 0700);
             return linked(root / "own/sub", made(root / "home", 0770) / "l") + "/..";
         },
         {"ROOT/home/l (on the way to ROOT/home/l/..) is a symbolic link in ROOT/home"}},
        {"to a link that leads through a link in a folder the group may write",
         [](const path& root) {
             made(made(made(root / "disk", 0700) / "sub", 0700) / "qrx", 0700);
             linked(root / "disk", made(root / "mnt", 0775) / "nl");
             return linked(root / "mnt/nl/sub/qrx", made(root / "home", 0700) / "qrx");
         },
         {"ROOT/mnt/nl (on the way to ROOT/mnt/nl/sub/qrx, where the symbolic link ROOT/home/qrx "
          "leads) is a symbolic link in ROOT/mnt, a folder other users may write to (mode 0775)"}},
        // One link before the last part and a chain of 39 after it: 40 in all.
        {"through 40 links in all",
         [](const path& root) { return chain_of_links(root, 39); },
         {}},
        {"through 41 links in all",
         [](const path& root) { return chain_of_links(root, 40); },
         {"ROOT/home/dot/qrx leads through more than 40 symbolic links"}},
        {"through another user's link before the last part",
         [](const path& root) {
             made(made(made(root / "disk", 0700) / "sub", 0700) / "qrx", 0700);
             given_away(linked(root / "disk", root / "nl"));
             return linked(root / "nl/sub/qrx", made(root / "home", 0700) / "qrx");
         },
         {"ROOT/nl (on the way to ROOT/nl/sub/qrx, where the symbolic link ROOT/home/qrx leads) "
          "is a symbolic link that belongs to another user",
          "have that user or the administrator remove it, and make a private folder there with: "
          "mkdir -m 0700 'ROOT/nl'"},
         true},
        // The kernel reaches ROOT/own, the user's own private folder, through the other user's
        // link.
        {"through another user's link before a trailing \"..\"",
         [](const path& root) {
             made(made(root / "own", 0700) / "sub", 0700);
             return given_away(linked(root / "own/sub", root / "l")) + "/..";
         },
         {"ROOT/l (on the way to ROOT/l/..) is a symbolic link that belongs to another user"},
         true},
        {"through a link in another user's folder before the last part",
         [](const path& root) {
             made(made(root / "disk", 0700) / "qrx", 0700);
             given_away(made(root / "theirs", 0755));
             return linked(root / "disk", root / "theirs/dot") + "/qrx";
         },
         {"ROOT/theirs/dot (on the way to ROOT/theirs/dot/qrx) is a symbolic link in ROOT/theirs, "
          "a folder of another user's"},
         true},
        // mkdir would follow the link: the client would make its folder where another user
        // chose, and only find the link on the next run.
        {"missing, behind another user's link",
         [](const path& root) {
             made(root / "own", 0700);
             return given_away(linked(root / "own", root / "nl")) + "/qrx";
         },
         {"ROOT/nl (on the way to ROOT/nl/qrx) is a symbolic link that belongs to another user",
          "have that user or the administrator remove it, and make a private folder there with: "
          "mkdir -m 0700 'ROOT/nl'"},
         true,
         "ROOT/own/qrx"},
        {"missing with a missing folder before it, behind another user's link",
         [](const path& root) {
             made(root / "own", 0700);
             return given_away(linked(root / "own", root / "nl")) + "/a/qrx";
         },
         {"ROOT/nl (on the way to ROOT/nl/a/qrx) is a symbolic link that belongs to another user",
          "have that user or the administrator remove it, and make a private folder there with: "
          "mkdir -m 0700 'ROOT/nl'"},
         true,
         "ROOT/own/a"},
        // The walk comes back out of the missing folder and meets the link: the missing folder
        // must not be made before the link has passed.
        {"missing before \"..\" and a link in a folder the group may write",
         [](const path& root) {
             linked(made(root / "disk", 0700), made(root / "home", 0770) / "s");
             return (root / "home/missing/../s/.").string();
         },
         {"ROOT/home/missing/../s/. is a symbolic link in ROOT/home, a folder other users may "
          "write to (mode 0770)"},
         false,
         "ROOT/home/missing",
         true},
        {"missing before \"..\" and another user's link",
         [](const path& root) {
             given_away(linked(made(root / "disk", 0700), root / "s"));
             return (root / "missing/../s/.").string();
         },
         {"ROOT/missing/../s/. is a symbolic link that belongs to another user"},
         true,
         "ROOT/missing",
         true},
    };
    // A row is laid out afresh for each way of making its folder: each is the first run.
    const auto single_folder_refusal = [](const std::string& named) {
        return refusal_of([&named] { platform::create_private_folder(named); });
    };
    for (const link_case& c : cases) {
        if (c.gives_away && ::getuid() != 0)
            continue;
        for (const bool single : {false, true}) {
            if (single && (c.never_made == nullptr || c.before_the_last))
                continue;
            SCOPED_TRACE(std::string(c.name) + (single ? ", made as a single folder" : ""));
            test_folder root;
            const auto rooted = [&root](std::string text) {
                for (std::size_t at; (at = text.find("ROOT")) != std::string::npos;)
                    text.replace(at, 4, root.path().string());
                return text;
            };
            const std::string named = c.lay_out(root.path());
            const std::string refusal =
                single ? single_folder_refusal(named) : data_folder_refusal(named);
            if (c.refusal.empty()) {
                EXPECT_EQ(refusal, "");
                EXPECT_TRUE(std::filesystem::is_directory(named)) << "the kernel reaches it too";
            }
            for (const std::string& text : c.refusal) {
                const std::string expected = rooted(text);
                EXPECT_NE(refusal.find(expected), std::string::npos) << expected << "\n" << refusal;
            }
            if (c.never_made != nullptr) {
                EXPECT_FALSE(std::filesystem::exists(rooted(c.never_made))) << rooted(c.never_made);
            }
        }
    }
}

// Runs the command that `refusal` offers between `before` and `after` as the user would paste
// it, under umask 002, which leaves what it makes open to the group unless the command sees to it.
void run_offered_command(const std::string& refusal, const std::string& before,
                         const std::string& after) {
    const std::size_t from = refusal.find(before), to = refusal.find(after);
    ASSERT_TRUE(from != std::string::npos && to != std::string::npos) << refusal;
    const std::string command = refusal.substr(from + before.size(), to - from - before.size());
    const mode_t previous = ::umask(002);
    const int status = std::system(command.c_str());
    ::umask(previous);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
}

// The command the refusal of a link that leads nowhere offers makes every missing folder on the
// way, each private to the user whatever the umask, and the client then takes the link.
TEST(Folders, TheFixOfferedForALinkThatLeadsNowhereMakesItsFoldersPrivate) {
    test_folder root;
    const std::filesystem::path target = root.path() / "nowhere/deeper";
    const std::string link = linked(target, made(root.path() / "home", 0700) / "qrx");
    ASSERT_NO_FATAL_FAILURE(
        run_offered_command(data_folder_refusal(link), "make that folder with: ", ", or remove"));
    EXPECT_EQ(data_folder_refusal(link), "");
    for (const std::filesystem::path& folder : {target.parent_path(), target}) {
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0) << folder;
        EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
    }
}

// The first fix offered for the user's link in a folder of the user's own that the group may
// write to, ~/.local as umask 002 makes it, shuts that folder: the client then takes the folder
// through the link.
TEST(Folders, TheFixOfferedForALinkInTheUsersFolderTheGroupMayWriteShutsThatFolder) {
    test_folder root;
    const std::string named =
        linked(made(root.path() / "disk", 0700), made(root.path() / "local", 0775) / "share") +
        "/qrx";
    ASSERT_NO_FATAL_FAILURE(
        run_offered_command(data_folder_refusal(named), "the user's alone with: ", ", or put"));
    EXPECT_EQ(data_folder_refusal(named), "");
    EXPECT_TRUE(std::filesystem::is_directory(root.path() / "disk/qrx"));
}

// Only the superuser can give a link, or the folder it stands in, to another user: the link
// could then be made to lead anywhere, into the user's own folders too.
TEST(Folders, ALinkAnotherUserCouldChangeIsRefused) {
    if (::getuid() != 0)
        GTEST_SKIP() << "only the superuser can give a link to another user";
    test_folder root;
    const std::filesystem::path disk = made(root.path() / "disk", 0700);
    const std::string theirs = linked(disk, made(root.path() / "home", 0700) / "qrx");
    ASSERT_EQ(::lchown(theirs.c_str(), 65534, 65534), 0);
    std::string refusal = data_folder_refusal(theirs);
    EXPECT_NE(refusal.find(theirs + " is a symbolic link that belongs to another user"),
              std::string::npos)
        << refusal;
    EXPECT_NE(refusal.find("have that user or the administrator remove it"), std::string::npos)
        << refusal;
    const std::filesystem::path their_folder = made(root.path() / "theirs", 0755);
    ASSERT_EQ(::chown(their_folder.c_str(), 65534, 65534), 0);
    const std::string in_theirs = linked(disk, their_folder / "qrx");
    refusal = data_folder_refusal(in_theirs);
    EXPECT_NE(refusal.find(in_theirs + " is a symbolic link in " + their_folder.string() +
                           ", a folder of another user's"),
              std::string::npos)
        << refusal;
}

// The administrator's links, such as a system's own among the folders that hold the user's,
// are followed as the user's are: the user 65534 takes folders through root's links, one before
// the last part and one as the last.
TEST(Folders, ALinkTheAdministratorOwnsIsFollowed) {
    if (::getuid() != 0)
        GTEST_SKIP() << "only the superuser can make a link of its own for another user";
    test_folder root;
    ASSERT_EQ(::chmod(root.path().c_str(), 0755), 0);
    const std::filesystem::path home = given_away(made(root.path() / "home", 0700));
    given_away(made(home / "qrx", 0700));
    const std::string before_last = linked(home, made(root.path() / "sys", 0755) / "home") + "/qrx";
    const std::string last = linked(given_away(made(root.path() / "disk", 0700)), home / "data");
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        if (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)
            std::_Exit(2);
        int refused = 0;
        for (const std::string& named : {before_last, last}) {
            const std::string refusal = data_folder_refusal(named);
            if (!refusal.empty()) {
                std::fprintf(stderr, "%s\n", refusal.c_str());
                ++refused;
            }
        }
        std::_Exit(refused == 0 ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "the user 65534 was refused a folder (the refusal is above), status " << status;
}

// The user's folder in the temporary folder may be a link of the user's own there; what it
// leads to must be closed to other users altogether.
TEST(Folders, RuntimeFolderFallbackFollowsTheUsersLinkToAFolderClosedToOthers) {
    test_folder root;
    scoped_env runtime("XDG_RUNTIME_DIR", "");
    scoped_env temporary("TMPDIR", made(root.path() / "tmp", 01777).string());
    const std::filesystem::path disk = made(root.path() / "disk", 0700);
    const std::string link =
        linked(disk, root.path() / "tmp" / ("qrx-" + std::to_string(getuid())));
    EXPECT_EQ(platform::user_runtime_folder(), link + "/");
    ASSERT_EQ(::chmod(disk.c_str(), 0750), 0);
    const std::string refusal = refusal_of([] { platform::user_runtime_folder(); });
    EXPECT_NE(refusal.find(disk.string() + " (where the symbolic link " + link +
                           " leads) is open to other users (mode 0750)"),
              std::string::npos)
        << refusal;
    EXPECT_NE(refusal.find("chmod go-rwx '" + disk.string() + "'"), std::string::npos) << refusal;
}

TEST(Folders, TemplatesFolderIsTheOneTheUserSettingsNameWhenItExists) {
    test_folder home, config;
    scoped_env home_env("HOME", home.path().string());
    scoped_env config_env("XDG_CONFIG_HOME", config.path().string());
    scoped_env variable("XDG_TEMPLATES_DIR", "");
    const auto dirs = config.path() / "user-dirs.dirs";
    // No settings file, then an entry under the home folder that is missing, then present.
    EXPECT_EQ(platform::user_templates_folder(), "");
    write_file(dirs,
               "# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
               "XDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\n");
    EXPECT_EQ(platform::user_templates_folder(), "");
    std::filesystem::create_directory(home.path() / "Vorlagen");
    EXPECT_EQ(platform::user_templates_folder(), home.slash() + "Vorlagen/");
    // The home folder itself turns the entry off; an absolute path is taken as it stands.
    write_file(dirs, "XDG_TEMPLATES_DIR=\"$HOME/\"\n");
    EXPECT_EQ(platform::user_templates_folder(), "");
    write_file(dirs, "XDG_TEMPLATES_DIR=\"" + config.slash() + "\"\n");
    EXPECT_EQ(platform::user_templates_folder(), config.slash());
    // The environment's value wins over the file.
    scoped_env named("XDG_TEMPLATES_DIR", home.slash() + "Vorlagen");
    EXPECT_EQ(platform::user_templates_folder(), home.slash() + "Vorlagen/");
}

TEST(Folders, ProgramFolderHoldsTheRunningProgram) {
    const std::string folder = platform::program_folder();
    ASSERT_FALSE(folder.empty());
    EXPECT_EQ(folder.back(), '/');
    EXPECT_EQ(platform::program_path().rfind(folder, 0), 0u);
    EXPECT_TRUE(std::filesystem::exists(platform::program_path()));
}

TEST(Folders, RuntimeFolderFallbackIsPrivate) {
    scoped_env runtime("XDG_RUNTIME_DIR", "");
    const std::string folder = platform::user_runtime_folder();
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 077, 0u);
    EXPECT_EQ(info.st_uid, getuid());
}

}  // namespace
