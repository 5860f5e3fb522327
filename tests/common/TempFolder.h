// TempFolder: a fresh folder under the system temp folder for one test,
// removed with its contents afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

// mkdtemp fills in the XXXXXX part and creates a folder no other run can share. Copying is deleted
// so only one object ever removes the folder.
class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "qvx-test-XXXXXX").string();
        // mkdtemp rewrites the pattern in place, which needs the writable buffer that data() gives
        // since C++17.
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        // The trailing slash lets operator/ join names by plain concatenation.
        path_ = pattern + '/';
    }
    ~TempFolder() {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    //! The folder with a trailing "/".
    const std::string& path() const { return path_; }
    //! Path of name inside the folder.
    std::string operator/(const std::string& name) const { return path_ + name; }

    static void writeFile(const std::string& path, const std::string& bytes) {
        // Missing parent folders are created first, so a nested path can be written directly.
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string readFile(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        // A file that cannot be opened reads as an empty string.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    static bool exists(const std::string& path) {
        std::error_code ignored;
        // symlink_status makes a dangling link count as existing; the error_code gives false for a
        // missing path instead of throwing.
        return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
    }

private:
    std::string path_;
};
