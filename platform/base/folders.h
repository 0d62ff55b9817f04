#pragma once

#include <string>
#include <system_error>

// Where the client's files live. Every folder is returned with its trailing "/". Each
// function throws std::system_error when its folder cannot be found or created. Every folder
// the client creates is private to the user (0700), whatever the umask: its files list the
// customers who used the machine. A client folder that is already there is taken only when it
// is the user's own and no one else may write to it: another user could otherwise read the
// client's files, or put a link where the client writes. A link on the way to it, the user's
// in its place or one among the folders that hold it, is followed when no one else could change
// where it leads.
namespace platform {

// A client folder that is there but is not taken. Its text names the folder, says why it was
// refused and how to make it usable, for the user to read as it stands.
class folder_refused : public std::system_error {
public:
    folder_refused(int error, std::string text);
    const char* what() const noexcept override;

private:
    std::string text_;
};

// Creates the folder 0700 whatever the umask. One already there is taken when it is a folder
// of the user's own that neither the group nor other users may write to; otherwise throws
// folder_refused. Every symbolic link on the way, there or before it, is followed when the user
// or the administrator owns it and it stands in a folder that only they may change (the user's
// or root's, and not writable by the group and others, or sticky: there only a link's owner may
// replace it); what it leads to is taken by the same rule, a link to a link too, up to 40 links
// in all. Trailing "/" and "/." name the last part itself; ".." is followed as the kernel
// follows it, after the links before it. Nothing is made before every link on its way has
// passed: a link refused on a later run would have chosen where the folder was made. The way is
// checked again as the folders are made: a link that another user puts there meanwhile, in a
// folder on the way that others may write to, is refused too, and the private folders made
// before it stay.
// Throws std::system_error when the folder cannot be created or read.
void create_private_folder(const std::string& folder);
// The same for the last folder of path; every missing folder before it is made private too,
// outermost first, and one already there is left as it is.
void create_private_folders(const std::string& path);

// The name of the client's own folder under the user's XDG folders.
inline constexpr const char* user_folder_name = "qrx";

// The full path of the running program.
std::string program_path();
// The folder of the running program: its plug-ins and read-only files ("modules.xml",
// "log.ini", "data.ini", "pic/").
std::string program_folder();
// $XDG_CONFIG_HOME/qrx/ (default ~/.config/qrx/), created when missing.
std::string user_config_folder();
// $XDG_DATA_HOME/qrx/ (default ~/.local/share/qrx/), created when missing.
std::string user_data_folder();
// $XDG_RUNTIME_DIR/ when set, else a folder of the user's own under the temporary folder,
// created private to the user and refused when someone else owns it or when it is open to
// other users at all (a link to it is followed by the rule above).
std::string user_runtime_folder();
// The user's templates folder ("XDG_TEMPLATES_DIR") with its trailing "/", as the environment
// or else "user-dirs.dirs" in the XDG configuration folder names it, when that folder exists;
// empty when neither names one, when it is the home folder itself (a disabled entry) or when
// it is missing. Never created, never throws.
std::string user_templates_folder();
// The data folder: the folder named by key "DataPath" of section "DataPath" in "data.ini"
// in the program folder (a relative name counts from the program folder), or the user's
// data folder when the file or the key is missing or empty. Created when missing.
std::string data_folder();
// The same rule for a given program folder (with its trailing "/").
std::string data_folder(const std::string& program_folder);

}  // namespace platform
