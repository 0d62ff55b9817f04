#pragma once

// Keeping a downloaded installer and starting it, once its signature holds.
//
// The updater's argument names the installer's path; its folder and its file name are all the
// store takes from it. In that folder the store makes a folder of its own (owner-only, a fresh
// name), writes the body there under a temporary name, syncs it, and renames it to the file
// name; nothing else in the named folder is written or deleted, so a file already at the named
// path keeps its bytes. It then opens the installer read-only, checks the signature of the bytes
// read through that descriptor and starts that same descriptor, so what runs is what was checked
// whatever the path names by then. When a step fails, what the store wrote goes with its folder:
// no refused or half-written installer is left behind to be run. A started installer keeps its
// folder; the next store in the same folder first removes such earlier folders of its own (its
// name pattern, owned by this user, real folders holding only files; no link followed).

#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "platform/base/process.h"
#include "update/installer_signature.h"

struct installer_start {
    enum class outcome {
        started,      // the installer runs
        not_stored,   // its folder or file could not be made or written
        refused,      // its signature did not hold
        not_started,  // it could not be started
    };
    outcome result = outcome::not_stored;
    std::string reason;               // what failed, as logged; empty when started
    pid_t pid = 0;                    // the installer's process, when started
    std::filesystem::path installer;  // where it is kept, when started
    bool started() const { return result == outcome::started; }
};

class installer_store {
public:
    // publisher: the setting the signature's signer must match; anchors: the file of the CAs
    // its chain must end at (see installer_signature).
    installer_store(std::string publisher, std::string anchors);

    // Keeps body as the installer named by target (the updater's installer path), checks it
    // and starts it without arguments; does not wait for it.
    installer_start store_and_start(const std::string& target, std::string_view body) const;

    // Tests only: runs between the check and the start, with the installer's path.
    using check_hook = std::function<void(const std::filesystem::path& installer)>;
    void set_after_check(check_hook hook) { after_check_ = std::move(hook); }

    // Runs the start it is given, or refuses it with an error number (the owner has gone, say);
    // whoever starts nothing after a point holds the gate's lock around the start.
    using start_call = std::function<platform::start_result()>;
    using start_gate = std::function<platform::start_result(const start_call& start)>;
    void set_start_gate(start_gate gate) { start_gate_ = std::move(gate); }

private:
    installer_signature signature_;
    check_hook after_check_;
    start_gate start_gate_;
};
