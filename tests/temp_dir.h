// A scratch folder per test under the system's temporary folder, removed
// with everything in it afterwards, and small readers of what a test left
// there. Paths are UTF-8 with "/" on every platform.
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace lanyi::testing_support {

// A UTF-8 path as the platform's (Windows reads a plain string in the ANSI
// code page).
inline std::filesystem::path utf8(const std::string& path) {
    return std::filesystem::path(std::u8string(path.begin(), path.end()));
}

class TempDir {
public:
    TempDir() {
        namespace fs = std::filesystem;
        std::random_device random;
        for (int attempt = 0; attempt < 16 && path_.empty(); ++attempt) {
            const fs::path candidate = fs::temp_directory_path() / ("lanyi-test-" + std::to_string(random()));
            std::error_code ec;
            if (fs::create_directory(candidate, ec)) {
                const std::u8string name = candidate.generic_u8string();
                path_.assign(name.begin(), name.end());
            }
        }
    }
    ~TempDir() {
        std::error_code ec;
        if (!path_.empty()) std::filesystem::remove_all(utf8(path_), ec);
    }
    const std::string& path() const { return path_; }
    std::string make(const std::string& sub) const {
        std::filesystem::create_directories(utf8(path_ + "/" + sub));
        return path_ + "/" + sub;
    }
    void write(const std::string& sub, const std::string& text) const {
        std::ofstream(utf8(path_ + "/" + sub), std::ios::binary) << text;
    }

private:
    std::string path_;
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(utf8(path), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

inline int entries_in(const std::string& dir) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(utf8(dir))) ++n;
    return n;
}

}  // namespace lanyi::testing_support
