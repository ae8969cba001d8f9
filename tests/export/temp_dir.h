// A scratch folder per test, removed with everything in it afterwards, and
// small readers of what the export left there.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace lanyi::testing_support {

// Each TempDir owns a fresh folder under the system temp directory, and its destructor removes the
// whole tree.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "lanyi-export-XXXXXX").string();
        // mkdtemp fills in the XXXXXX part of the buffer in place. On failure path_ stays empty,
        // and the destructor then removes nothing.
        path_ = mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~TempDir() {
        std::error_code ec;
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        if (!path_.empty()) std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    // Creates any missing parent folders and returns the full path.
    std::string make(const std::string& sub) const {
        std::filesystem::create_directories(path_ + "/" + sub);
        return path_ + "/" + sub;
    }
    void write(const std::string& sub, const std::string& text) const {
        // Binary mode writes the text byte for byte, with no newline translation.
        std::ofstream(path_ + "/" + sub, std::ios::binary) << text;
    }

private:
    std::string path_;
};

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Counts only the folder's direct entries, not what lies inside subfolders.
inline int entries_in(const std::string& dir) {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

}  // namespace lanyi::testing_support
