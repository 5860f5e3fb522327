// A folder under the system's temporary folder, removed with its contents
// when the test ends.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

class TempFolder {
public:
    TempFolder() {
        // mkdtemp replaces the XXXXXX in place, so the string's own buffer must be writable, as
        // data() is since C++17.
        std::string pattern = (std::filesystem::temp_directory_path() / "qvx-jet-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        path = pattern;
    }
    ~TempFolder() {
        std::error_code ignored;
        // The error_code overload keeps removal failures from throwing out of the destructor.
        std::filesystem::remove_all(path, ignored);
    }
    // Copying is deleted so one folder is never removed by two objects.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string File(const std::string& name) const { return (path / name).string(); }
    const std::filesystem::path& Path() const { return path; }

private:
    std::filesystem::path path;
};
