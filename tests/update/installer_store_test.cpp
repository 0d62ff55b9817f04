// Keeping and starting a downloaded installer: only in a folder of the store's own, only the
// checked bytes, and nothing runnable left behind when a step fails.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>

#include "qrx_client/foundation/texts/server_defaults.h"
#include "tests/update/signing_fixture.h"
#include "update/installer_store.h"

namespace update_testing {
namespace {

// An installer that waits for the file "go" in the test folder, then writes its argument count
// and a word of its own to "marker".
std::string script_installer(const std::filesystem::path& folder, const std::string& word) {
    // The installer announces that it ran only after "go" exists, so a test can first check what
    // the store did before the installer acts. It writes "marker.tmp" and renames it to "marker",
    // so a reader waiting for "marker" never sees a half-written line. "$#" is the argument count:
    // "0 verified" means it was started with no arguments.
    const std::string go = (folder / "go").string();
    const std::string marker = (folder / "marker").string();
    return "#!/bin/sh\nwhile [ ! -e '" + go + "' ]; do sleep 0.01; done\necho \"$# " + word +
           "\" > '" + marker + ".tmp'\nmv '" + marker + ".tmp' '" + marker + "'\nexit 0\n";
}

// lstat reports a link's own mode, not its target's. The 07777 mask keeps the setuid, setgid and
// sticky bits, so a comparison with 0700 fails if any of them is set.
mode_t mode_of(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

// Members are built in declaration order. store uses the base's ca_file, and downloads is built
// from work, so downloads exists before any test names target inside it.
class InstallerStore : public signing_test {
protected:
    installer_store store{BANK_CODE_SIGNING_SUBJECT, ca_file.string()};
    temp_folder work;
    const std::filesystem::path downloads = work.path() / "downloads";
    const std::filesystem::path target = downloads / "setup.exe";

    InstallerStore() { std::filesystem::create_directory(downloads); }
};

TEST_F(InstallerStore, StartsTheSignedInstallerFromAnOwnerOnlyFolder) {
    const std::string body = sign(script_installer(work.path(), "verified"));
    const installer_start result = store.store_and_start(target.string(), body);
    ASSERT_TRUE(result.started()) << result.reason;
    // Not a child of this process: nothing to reap, no zombie.
    errno = 0;
    // errno is cleared first so that a stale ECHILD cannot pass. A -1 with ECHILD from WNOHANG
    // means the pid is not a child of this process.
    EXPECT_EQ(waitpid(result.pid, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);

    // The installer lies one level below the download folder, in a folder of its own, and keeps
    // the requested file name.
    const std::filesystem::path own = result.installer.parent_path();
    EXPECT_EQ(own.parent_path(), downloads);
    EXPECT_EQ(result.installer.filename(), "setup.exe");
    EXPECT_EQ(mode_of(own), 0700u);
    EXPECT_EQ(mode_of(result.installer), 0700u);
    EXPECT_EQ(folder_names(own), std::vector<std::string>{"setup.exe"}) << "no temporary left";
    EXPECT_EQ(read_file(result.installer), body);

    // The installer runs on after the store has returned, without arguments.
    EXPECT_FALSE(std::filesystem::exists(work.path() / "marker"));
    write_file(work.path() / "go", "");
    EXPECT_EQ(wait_for_file(work.path() / "marker"), "0 verified\n");
}

// A file already at the target path is neither overwritten by a started installer nor touched by a
// refused one.
TEST_F(InstallerStore, AFileAtTheNamedPathKeepsItsBytes) {
    write_file(target, "somebody's file");
    const installer_start started =
        store.store_and_start(target.string(), sign(script_installer(work.path(), "ok")));
    ASSERT_TRUE(started.started()) << started.reason;
    EXPECT_NE(started.installer, target);
    write_file(work.path() / "go", "");
    EXPECT_EQ(wait_for_file(work.path() / "marker"), "0 ok\n");

    const installer_start refused = store.store_and_start(target.string(), "unsigned");
    EXPECT_EQ(refused.result, installer_start::outcome::refused);
    EXPECT_EQ(read_file(target), "somebody's file");
}

TEST_F(InstallerStore, ARefusedInstallerGoesWithItsFolder) {
    const std::string installer = script_installer(work.path(), "refused");
    std::string tampered = sign(installer);
    // Byte 20 falls inside the script text, well before the signature, so flipping its lowest bit
    // leaves the signature valid in form but no longer matching the content.
    tampered[20] ^= 0x01;
    const struct {
        const char* name;
        std::string body;
    } cases[] = {
        {"unsigned", installer},
        {"tampered", tampered},
        {"other publisher",
         sign_installer(installer, signer_of(ca.issue_code_signer("CN=Other,O=Other,C=CN")))},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        // Each case gets a fresh recorder, so each refusal must log something of its own.
        const recorded_log log;
        const installer_start result = store.store_and_start(target.string(), c.body);
        EXPECT_EQ(result.result, installer_start::outcome::refused) << c.name;
        EXPECT_FALSE(result.reason.empty()) << c.name;
        EXPECT_EQ(result.pid, 0) << c.name;
        // An empty download folder means the store's own folder was removed along with the refused
        // file.
        EXPECT_TRUE(folder_names(downloads).empty()) << c.name;
        EXPECT_FALSE(log.lines().empty()) << c.name;
    }
}

TEST_F(InstallerStore, AFolderThatCannotBeWrittenFailsCleanly) {
    write_file(work.path() / "a-file", "x");
    const struct {
        const char* name;
        std::string target;
    } cases[] = {
        {"missing folder", (work.path() / "missing" / "setup.exe").string()},
        {"a file for a folder", (work.path() / "a-file" / "setup.exe").string()},
        {"no file name", downloads.string() + "/"},
        {"dot dot", (downloads / "..").string()},
    };
    const std::string body = sign(script_installer(work.path(), "x"));
    for (const auto& c : cases) {
        const installer_start result = store.store_and_start(c.target, body);
        EXPECT_EQ(result.result, installer_start::outcome::not_stored) << c.name;
        EXPECT_FALSE(result.reason.empty()) << c.name;
    }
    EXPECT_TRUE(folder_names(downloads).empty());
    EXPECT_EQ(folder_names(work.path()), (std::vector<std::string>{"a-file", "downloads"}));
}

// A write cut short (here by a file-size limit, as a full disk would) leaves nothing behind.
TEST_F(InstallerStore, AHalfWrittenInstallerGoesWithItsFolder) {
    // The body is 64 KiB and the child's file-size limit is 4096 bytes, so the write fails
    // partway. The work runs in a forked child so the limit never reaches the test process.
    // SIGXFSZ is ignored so the write returns EFBIG ("File too large") instead of killing the
    // child. The verdict travels back only through _exit's status, which also skips the child's
    // exit handlers.
    const std::string body = sign(std::string(64 * 1024, 'x'));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &limit);
        const installer_start result = store.store_and_start(target.string(), body);
        const bool clean = result.result == installer_start::outcome::not_stored &&
                           result.reason.find("File too large") != std::string::npos &&
                           folder_names(downloads).empty();
        _exit(clean ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// Whatever the path names after the check, the bytes that were checked are the ones that run.
TEST_F(InstallerStore, APathReplacedAfterTheCheckStillRunsTheCheckedBytes) {
    const std::string impostor = script_installer(work.path(), "replaced");
    // The hook runs after verification and renames an executable, unsigned script over the checked
    // path. The marker must still say "verified", so the store starts the checked bytes and not
    // whatever the path now names.
    store.set_after_check([&](const std::filesystem::path& installer) {
        const auto other = installer.parent_path() / "other";
        write_file(other, impostor);
        std::filesystem::permissions(other, std::filesystem::perms::owner_all);
        std::filesystem::rename(other, installer);
    });
    const installer_start result =
        store.store_and_start(target.string(), sign(script_installer(work.path(), "verified")));
    ASSERT_TRUE(result.started()) << result.reason;
    // This confirms the swap really happened, so the "verified" result below is not vacuous.
    EXPECT_EQ(read_file(result.installer), impostor) << "the seam did replace the path";
    write_file(work.path() / "go", "");
    EXPECT_EQ(wait_for_file(work.path() / "marker"), "0 verified\n");
}

// The signature is valid, but exec fails with ENOEXEC. This is reported as not_started, and the
// folder is still removed.
TEST_F(InstallerStore, AnInstallerThatCannotStartIsReportedAndRemoved) {
    const installer_start result =
        store.store_and_start(target.string(), sign("neither a script nor a program"));
    EXPECT_EQ(result.result, installer_start::outcome::not_started);
    EXPECT_NE(result.reason.find("Exec format error"), std::string::npos) << result.reason;
    EXPECT_TRUE(folder_names(downloads).empty());
}

TEST_F(InstallerStore, AGateThatRefusesStartsNothingAndLeavesNothing) {
    int gate_calls = 0;
    // The gate takes the place of the real start: it is called exactly once and reports 0 with
    // ECANCELED, which must end as not_started with nothing left in downloads.
    store.set_start_gate([&gate_calls](const installer_store::start_call&) {
        ++gate_calls;
        return platform::start_result{0, ECANCELED};
    });
    const installer_start result =
        store.store_and_start(target.string(), sign(script_installer(work.path(), "verified")));
    EXPECT_EQ(gate_calls, 1);
    EXPECT_EQ(result.result, installer_start::outcome::not_started);
    EXPECT_TRUE(folder_names(downloads).empty()) << "the checked installer went with its folder";
}

TEST_F(InstallerStore, TheNextStoreRemovesEarlierFoldersOfItsOwnAndNothingElse) {
    namespace fs = std::filesystem;
    const std::string body = sign(script_installer(work.path(), "again"));
    const installer_start first = store.store_and_start(target.string(), body);
    ASSERT_TRUE(first.started()) << first.reason;
    const std::string earlier = first.installer.parent_path().filename().string();
    // The extra file makes the earlier folder non-empty, so removing it means removing its
    // contents too.
    std::ofstream(first.installer.parent_path() / "download.partial") << "left over";

    // What is not the store's own stays: other names, a link to a folder (and what it holds),
    // a folder holding a folder, and, when this test may give one away, another user's folder.
    fs::create_directory(work.path() / "elsewhere");
    std::ofstream(work.path() / "elsewhere" / "setup.exe") << "not ours";
    // Each look-alike shares the store's prefix but differs in one way: it is a link, it nests a
    // folder, it has a different name form, or it has a different owner. None of them may be
    // removed.
    fs::create_directory_symlink(work.path() / "elsewhere", downloads / "qrx-update-link01");
    fs::create_directories(downloads / "qrx-update-deep01" / "inner");
    fs::create_directory(downloads / "qrx-update-toolong");
    fs::create_directory(downloads / "other-update-abc123");
    std::vector<std::string> kept = {"other-update-abc123", "qrx-update-deep01",
                                     "qrx-update-link01", "qrx-update-toolong"};
    // Only root can chown a folder to another uid, so this case is added only when the test runs
    // as root.
    if (geteuid() == 0) {
        fs::create_directory(downloads / "qrx-update-theirs");
        ASSERT_EQ(chown((downloads / "qrx-update-theirs").c_str(), 4242, 4242), 0);
        kept.push_back("qrx-update-theirs");
    }

    // The first installer is released and its marker removed before the second store. "go" still
    // exists, so the second installer writes a fresh marker at once.
    std::ofstream(work.path() / "go") << "";
    EXPECT_EQ(wait_for_file(work.path() / "marker"), "0 again\n");
    fs::remove(work.path() / "marker");
    const installer_start second = store.store_and_start(target.string(), body);
    ASSERT_TRUE(second.started()) << second.reason;
    EXPECT_EQ(wait_for_file(work.path() / "marker"), "0 again\n");

    std::vector<std::string> left = folder_names(downloads);
    // The second store's own folder is dropped from the list, and both lists are sorted, so only
    // the kept look-alikes are compared.
    std::erase(left, second.installer.parent_path().filename().string());
    std::sort(kept.begin(), kept.end());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, kept);
    EXPECT_EQ(std::count(left.begin(), left.end(), earlier), 0);
    EXPECT_EQ(read_file(work.path() / "elsewhere" / "setup.exe"), "not ours");
    EXPECT_TRUE(fs::is_directory(downloads / "qrx-update-deep01" / "inner"));
}

}  // namespace
}  // namespace update_testing
