// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Linux only: a file system mounted for one test (a tmpfs, or a small ext2 image), and filling
// one to its last block.

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/mount.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace pennarow::testing {

namespace fs = std::filesystem;

// A file system of our own, mounted for one test and removed with it. Mounting needs root and
// a system that allows it; where it cannot be done the test is skipped and says why.
class Mounted {
public:
    explicit Mounted(const fs::path& where) : point_(where / "mnt") {
        fs::create_directory(point_);
    }
    Mounted(const Mounted&) = delete;
    Mounted& operator=(const Mounted&) = delete;
    ~Mounted() {
        if (mounted_)
            ::umount2(point_.c_str(), MNT_DETACH);
    }

    std::string MountTmpfs(const char* options) {
        if (::geteuid() != 0)
            return "mounting needs root";
        if (::mount("tmpfs", point_.c_str(), "tmpfs", 0, options) != 0)
            return std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
        mounted_ = true;
        return {};
    }

    // An ext2 image with 1 KiB blocks: on tmpfs the first page of a track file, where the
    // magic stands, already holds the whole block, so only smaller blocks make a block
    // write need room the disk lacks.
    std::string MountSmallExt2(const fs::path& image) {
        if (::geteuid() != 0)
            return "mounting needs root";
        const std::string make =
            "mke2fs -q -F -t ext2 -b 1024 -m 0 -N 16 '" + image.string() + "' 256 >/dev/null 2>&1";
        if (std::system(make.c_str()) != 0)
            return "mke2fs cannot make an ext2 image (e2fsprogs missing?)";
        const std::string mount =
            "mount -o loop '" + image.string() + "' '" + point_.string() + "' >/dev/null 2>&1";
        if (std::system(mount.c_str()) != 0)
            return "cannot loop-mount an image here (no loop devices or not allowed)";
        mounted_ = true;
        return {};
    }

    bool RemountReadOnly() {
        return ::mount(nullptr, point_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }

    const fs::path& path() const { return point_; }

private:
    fs::path point_;
    bool mounted_ = false;
};

// Fills the disk to its last block.
inline void Fill(const fs::path& folder) {
    std::FILE* filler = std::fopen((folder / "filler").c_str(), "wb");
    ASSERT_NE(filler, nullptr);
    std::setvbuf(filler, nullptr, _IONBF, 0);
    const std::string chunk(512, 'f');
    while (std::fwrite(chunk.data(), 1, chunk.size(), filler) == chunk.size()) {
    }
    std::fclose(filler);
    ::sync();
}

} // namespace pennarow::testing
