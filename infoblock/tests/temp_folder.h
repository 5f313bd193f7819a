// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A fresh folder for one test's files, removed with everything in it afterwards.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace pennarow::testing {

// Gives a test its own randomly named folder, with helpers to write and read whole files as raw
// bytes. The object owns the folder: it exists from construction until the destructor deletes it,
// so paths obtained from it must not be used afterwards.
class TempFolder {
public:
    TempFolder() : TempFolder(std::filesystem::temp_directory_path()) {}
    explicit TempFolder(const std::filesystem::path& base) {
        std::random_device seed;
        for (;;) {
            path_ = base / ("pennarow-test-" + std::to_string(seed()));
            // False means the name is already taken, so another is drawn; a folder left by another
            // run is not reused.
            if (std::filesystem::create_directory(path_))
                break;
        }
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    ~TempFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }

    std::filesystem::path Write(const std::string& name, std::string_view bytes) const {
        const auto file = path_ / name;
        WriteFile(file, bytes);
        return file;
    }

    // Creates or replaces any file, also one outside the folder.
    static void WriteFile(const std::filesystem::path& file, std::string_view bytes) {
        std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    }

    static std::string Read(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::filesystem::path path_;
};

} // namespace pennarow::testing
