// SPDX-License-Identifier: GPL-3.0-or-later
#include "drive_list.h"

#include "native_names.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>

#include <algorithm>
#include <array>
#include <cwctype>

namespace pennarow {

namespace {

// Builds the drive list and finds the entry a folder belongs to. On Windows ListDrives reads the
// drive letters directly; on Linux it gathers the mounts and the home volume and passes them to
// LinuxDrives, which filters them through IsPersonalVolume. The filter and LinuxDrives work only
// on their arguments, so they need no real mounts. DriveIndexFor returns a position in the vector,
// which therefore has to stay in the order in which the box was filled.
bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

// Whether `folder` is `root` or lies inside it.
bool Holds(const std::filesystem::path& root, const std::filesystem::path& folder) {
    auto r = root.native();
    auto f = folder.native();
#ifdef _WIN32
    // Both sides are folded so that "C:\" also holds "c:\tracks"; elsewhere letter case counts.
    std::transform(r.begin(), r.end(), r.begin(), [](wchar_t c) { return std::towlower(c); });
    std::transform(f.begin(), f.end(), f.begin(), [](wchar_t c) { return std::towlower(c); });
#endif
    using Char = std::filesystem::path::value_type;
    const Char separator = std::filesystem::path::preferred_separator;
    // An empty root would be a prefix of every path, so it holds nothing.
    if (r.empty() || f.size() < r.size() || f.compare(0, r.size(), r) != 0)
        return false;
    // The match must end at a whole folder name: "/mnt/a" holds "/mnt/a/b" but not "/mnt/ab". A
    // root such as "/" already ends in its separator. Equal lengths are settled first, so the
    // index stays inside f.
    return f.size() == r.size() || r.back() == separator || f[r.size()] == separator ||
           f[r.size()] == Char('/');
}

} // namespace

bool IsPersonalVolume(std::string_view mountPoint, std::string_view fileSystemType,
                      std::string_view homeVolume) {
    // Tested before the file system type, because a container's root is often an overlay.
    if (mountPoint == "/")
        return true;
    static constexpr std::array<std::string_view, 24> kPseudo{
        "autofs",     "binfmt_misc", "bpf",      "cgroup",   "cgroup2", "configfs",
        "debugfs",    "devpts",      "devtmpfs", "efivarfs", "fusectl", "hugetlbfs",
        "mqueue",     "nsfs",        "overlay",  "proc",     "pstore",  "ramfs",
        "rpc_pipefs", "securityfs",  "squashfs", "sysfs",    "tmpfs",   "tracefs"};
    // Comes before the tests by place, so a tmpfs under /mnt, or one holding the home folder,
    // stays out.
    if (std::find(kPseudo.begin(), kPseudo.end(), fileSystemType) != kPseudo.end())
        return false;
    if (!homeVolume.empty() && mountPoint == homeVolume)
        return true;
    for (std::string_view place : {"/home", "/media", "/run/media", "/mnt"}) {
        // The next character must be a slash: "/mnt/usb" passes, "/mntold" does not.
        if (mountPoint == place ||
            (StartsWith(mountPoint, place) && mountPoint.size() > place.size() &&
             mountPoint[place.size()] == '/'))
            return true;
    }
    return false;
}

int DriveIndexFor(const std::vector<DriveEntry>& drives, const std::filesystem::path& folder) {
    int best = -1;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < drives.size(); ++i) {
        const std::size_t length = drives[i].root.native().size();
        // The longest root wins: for "/home/ann", "/home" with 5 characters beats "/" with 1.
        // Equal lengths keep the earlier entry.
        if (Holds(drives[i].root, folder) && (best < 0 || length > bestLength)) {
            best = static_cast<int>(i);
            bestLength = length;
        }
    }
    return best;
}

#ifdef _WIN32

std::vector<DriveEntry> ListDrives() {
    std::vector<DriveEntry> drives;
    for (const QFileInfo& drive : QDir::drives()) {
        const QString root = QDir::toNativeSeparators(drive.absoluteFilePath()); // "C:\"
        // "C:\" is shown as "c:", while the root keeps its separator.
        QString text = root.left(2).toLower();
        // Only a drive with a medium has a label; asking never waits on an empty drive.
        const QStorageInfo storage(drive.absoluteFilePath());
        if (storage.isValid() && storage.isReady() && !storage.name().isEmpty())
            text += QStringLiteral(" [%1]").arg(storage.name());
        drives.push_back({text, PathFromText(root)});
    }
    return drives;
}

std::filesystem::path DriveFolder(const DriveEntry& drive) {
    std::error_code error;
    // The root name alone, "D:", is a relative path that resolves to that drive's current folder;
    // with the separator it would name the root. If that fails, the root is used.
    std::filesystem::path folder = std::filesystem::absolute(drive.root.root_name(), error);
    return error || folder.empty() ? drive.root : folder;
}

#else

std::vector<DriveEntry> ListDrives() {
    // Encoded the same way as the mount points below, so that the two compare byte for byte.
    const QByteArray homeVolume = QFile::encodeName(QStorageInfo(QDir::homePath()).rootPath());
    std::vector<MountedVolume> mounts;
    for (const QStorageInfo& storage : QStorageInfo::mountedVolumes()) {
        if (storage.isValid())
            mounts.push_back({QFile::encodeName(storage.rootPath()).toStdString(),
                              storage.fileSystemType().toStdString(), storage.name()});
    }
    return LinuxDrives(mounts, homeVolume.toStdString());
}

std::filesystem::path DriveFolder(const DriveEntry& drive) {
    return drive.root;
}

#endif

std::vector<DriveEntry> LinuxDrives(const std::vector<MountedVolume>& mounts,
                                    std::string_view homeVolume) {
    // The root entry is there from the start, so drives.front() below is valid even with no
    // mounts.
    std::vector<DriveEntry> drives{{QStringLiteral("/"), "/"}};
    bool rootListed = false;
    std::vector<DriveEntry> others;
    for (const MountedVolume& mount : mounts) {
        if (!IsPersonalVolume(mount.mountPoint, mount.fileSystemType, homeVolume))
            continue;
        QString text = QFile::decodeName(QByteArray::fromStdString(mount.mountPoint));
        if (!mount.label.isEmpty())
            text += QStringLiteral(" [%1]").arg(mount.label);
        const std::filesystem::path root(mount.mountPoint);
        // The first mount on "/" only supplies the text, perhaps with a label; it and later ones
        // add no second entry.
        if (root == drives.front().root) {
            if (!rootListed)
                drives.front().text = text;
            rootListed = true;
            continue;
        }
        // Volumes can be mounted over one another at one mount point; the first one listed gives
        // the text.
        if (std::none_of(others.begin(), others.end(),
                         [&](const DriveEntry& d) { return d.root == root; }))
            others.push_back({text, root});
    }
    // Sorted apart from the root entry, which must stay first.
    std::sort(others.begin(), others.end(),
              [](const DriveEntry& a, const DriveEntry& b) { return a.root < b.root; });
    drives.insert(drives.end(), others.begin(), others.end());
    return drives;
}

} // namespace pennarow
