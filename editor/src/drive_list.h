// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The entries of the drive list. On Windows each drive letter with its label ("c: [SYSTEM]");
// on Linux the volumes a person keeps files on (the root, the home volume, removable and other
// mounted media), each as its mount point with its label ("/media/ann/STICK [STICK]").
// Either way the text begins with what identifies the drive.

#include <QString>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pennarow {

struct DriveEntry {
    QString text;
    std::filesystem::path root; // the folder the drive opens on
};

std::vector<DriveEntry> ListDrives();

// Whether a Linux mount belongs in the list: the root always; otherwise no pseudo file
// system, and either the volume holding the home folder or one under /home, /media,
// /run/media or /mnt.
bool IsPersonalVolume(std::string_view mountPoint, std::string_view fileSystemType,
                      std::string_view homeVolume);

// A mounted volume as the Linux mount table gives it.
struct MountedVolume {
    std::string mountPoint;
    std::string fileSystemType;
    QString label; // empty when it has none
};

// The Linux drive list for these mounts: "/" first, whether or not the table lists it (a
// chroot or a container may not), so that every folder has a drive; then the personal
// volumes in order of their mount points, each once.
std::vector<DriveEntry> LinuxDrives(const std::vector<MountedVolume>& mounts,
                                    std::string_view homeVolume);

// The folder a drive opens on when it is chosen. Windows keeps a current folder for each drive
// ("d:" alone names it), so that is where the drive opens; a Linux volume opens on its root.
std::filesystem::path DriveFolder(const DriveEntry& drive);

// The entry whose root holds `folder` most closely, or -1.
int DriveIndexFor(const std::vector<DriveEntry>& drives, const std::filesystem::path& folder);

} // namespace pennarow
