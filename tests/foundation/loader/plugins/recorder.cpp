// A plug-in that appends every call the host makes to "calls.txt" in its own folder, one line
// each: "<file name>#<object number> <call>", and "<file name> unload" when its library goes.
// Its file name is taken from the library file, so copies under other names ("liblog.so")
// become other modules ("idll.log.dll"); as "log.dll" it also serves "ilog".
//
// It subscribes to event 99 of type 1; that delivery takes 6 seconds, longer than the
// dispatcher's stop waits.

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <string>
#include <thread>

#include "include/interface/idll.h"
#include "include/interface/ilog.h"
#include "include/interface/imain.h"

namespace {

struct library_identity {
    std::string folder;     // with its trailing "/"
    std::string file_name;  // "libX.so" gives "X.dll"
};

library_identity identify() {
    Dl_info info{};
    static int anchor;
    library_identity id;
    if (dladdr(&anchor, &info) == 0 || info.dli_fname == nullptr) {
        return id;
    }
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    id.folder = path.substr(0, slash + 1);
    std::string file = path.substr(slash + 1);
    if (file.rfind("lib", 0) == 0 && file.size() > 6) {
        file = file.substr(3, file.size() - 6);
    }
    id.file_name = file + ".dll";
    return id;
}

const library_identity identity = identify();
const std::string module_id = "idll." + identity.file_name;
std::atomic<int> objects_created{0};

void record(const std::string& line) {
    const std::string text = line + "\n";
    const int fd = ::open((identity.folder + "calls.txt").c_str(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        static_cast<void>(written);
        ::close(fd);
    }
}

struct unload_record {
    ~unload_record() { record(identity.file_name + " unload"); }
} at_unload;

class recorder_log final : public vex::tt::ilog {
public:
    explicit recorder_log(std::string owner) : owner_(std::move(owner)) {}
    ~recorder_log() override { record(owner_ + " ilog released"); }

    bool query_interface(void** /*out*/, const char* /*name*/) override { return false; }
    const char* interface_name() override { return "ilog"; }

    int write(int level, const char* /*file*/, int /*line*/, const char* text,
              int length) override {
        record(owner_ + " write " + std::to_string(level) + " " +
               std::string(text, static_cast<std::size_t>(length)));
        return length;
    }
    bool is_enabled(int /*level*/) override { return true; }
    void set_module(const char* module_name, int /*reserved*/) override {
        record(owner_ + " set_module " + module_name);
    }
    void load_config(const char* section, const char* /*ini_path*/) override {
        record(owner_ + " load_config " + section);
    }

private:
    std::string owner_;
};

class recorder_dll final : public vex::tt::idll {
public:
    recorder_dll()
        : number_(++objects_created), name_(identity.file_name + "#" + std::to_string(number_)) {
        record(name_ + " create");
    }
    ~recorder_dll() override { record(name_ + " release"); }

    bool query_interface(void** out, const char* name) override {
        if (out == nullptr || name == nullptr || std::strcmp(name, "ilog") != 0) {
            return false;
        }
        *out = static_cast<void*>(static_cast<vex::tt::ilog*>(new recorder_log(name_)));
        return true;
    }
    const char* interface_name() override { return module_id.c_str(); }
    const char* file_name() override { return identity.file_name.c_str(); }

    bool init(const vex::tt::init_context* ctx, vex::tt::init_result* out) override {
        record(name_ + " init" + (ctx->host != nullptr ? " host" : "") +
               (ctx->allocator != nullptr ? " allocator" : "") +
               (ctx->module != nullptr ? " module" : "") + (out != nullptr ? " result" : ""));
        if (out != nullptr) {
            out->value = 100 + number_;
        }
        if (ctx->host != nullptr && ctx->module != nullptr) {
            static const int slow_event = 99;
            vex::tt::imain_subscribe subscription{1, ctx->module, &slow_event, 1};
            ctx->host->control(&subscription, vex::tt::IMAIN_CTRL_SUBSCRIBE);
        }
        return true;
    }

    // Gives the object's number, so a caller sees which of several copies answered.
    int on_call(int a, int b, int c) override {
        record(name_ + " on_call " + std::to_string(a) + " " + std::to_string(b) + " " +
               std::to_string(c));
        return number_;
    }

    int on_event(int event_type, int ev, int /*a*/, int /*b*/,
                 vex::tt::event_objref* /*ref*/) override {
        record(name_ + " on_event begin " + std::to_string(event_type) + " " + std::to_string(ev));
        if (ev == 99) {
            std::this_thread::sleep_for(std::chrono::seconds(6));
        }
        record(name_ + " on_event end");
        return 0;
    }

private:
    int number_;
    std::string name_;
};

}  // namespace

extern "C" vex::tt::idll* f_create_obj(int /*reserved*/) { return new (std::nothrow) recorder_dll; }
