// A scratch folder of the test's own under the system's temporary folder,
// removed with everything in it afterwards. Paths are UTF-8 with "/".
#pragma once

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace lanyi::testing_support {

class TempDir {
public:
    TempDir() {
        namespace fs = std::filesystem;
        std::random_device random;
        for (int attempt = 0; attempt < 16 && path_.empty(); ++attempt) {
            const fs::path candidate = fs::temp_directory_path() / ("lanyi-test-" + std::to_string(random()));
            std::error_code ec;
            if (fs::create_directory(candidate, ec)) path_ = candidate.generic_string();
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
    static std::filesystem::path utf8(const std::string& path) {
        return std::filesystem::path(std::u8string(path.begin(), path.end()));
    }

private:
    std::string path_;
};

}  // namespace lanyi::testing_support
