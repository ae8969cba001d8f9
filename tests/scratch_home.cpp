// Every test program runs in a home of its own: HOME and the XDG folders
// point into a fresh folder made before main and removed at exit. What the
// user keeps at home (a file of the name an export proposes, the toolkit's
// settings) cannot change a result, and no test writes there.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

class ScratchHome {
public:
    ScratchHome() {
        const char* tmp = std::getenv("TMPDIR");
        std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/lanyi-home-XXXXXX";
        if (!::mkdtemp(root.data())) {
            std::perror("scratch home");
            std::abort();
        }
        root_ = root;
        ::setenv("HOME", root.c_str(), 1);
        folder("XDG_CONFIG_HOME", ".config");
        folder("XDG_DATA_HOME", ".local/share");
        folder("XDG_STATE_HOME", ".local/state");
        folder("XDG_CACHE_HOME", ".cache");
        folder("XDG_RUNTIME_DIR", "runtime");  // mode 0700, or Qt refuses it
    }

    ~ScratchHome() {
        if (::getpid() != owner_) return;  // a forked child leaves it to its parent
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }

    ScratchHome(const ScratchHome&) = delete;
    ScratchHome& operator=(const ScratchHome&) = delete;

private:
    void folder(const char* variable, const char* relative) {
        const std::filesystem::path path = root_ / relative;
        std::error_code ignored;
        std::filesystem::create_directories(path.parent_path(), ignored);
        ::mkdir(path.c_str(), 0700);
        ::setenv(variable, path.c_str(), 1);
    }

    std::filesystem::path root_;
    pid_t owner_ = ::getpid();
};

// Made before main: Qt reads these when it starts.
const ScratchHome scratch_home;

}  // namespace
