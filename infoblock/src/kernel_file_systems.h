// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The file systems whose files are the kernel's settings and state rather than data on a disk:
// writing a track block into one of them changes the system, not a file.

#include <algorithm>
#include <array>

namespace pennarow::detail {

// Their f_type values as statfs gives them.
inline constexpr std::array<unsigned long, 19> kKernelFileSystems = {
    0x9fa0,     // proc
    0x62656572, // sysfs
    0x64626720, // debugfs
    0x74726163, // tracefs
    0x27e0eb,   // cgroup
    0x63677270, // cgroup2
    0x62656570, // configfs
    0xde5e81e4, // efivarfs
    0x73636673, // securityfs
    0xf97cff8c, // selinuxfs
    0x43415d53, // smackfs
    0xcafe4a11, // bpf
    0x6165676c, // pstore
    0x42494e4d, // binfmt_misc
    0x1cd1,     // devpts
    0x65735543, // fusectl
    0x6e736673, // nsfs
    0x7655821,  // resctrl
    0x19800202, // mqueue
};

// Only the low 32 bits count, as a signed f_type may carry the top bit of a magic further up.
inline bool IsKernelFileSystem(unsigned long type) {
    return std::find(kKernelFileSystems.begin(), kKernelFileSystems.end(), type & 0xffffffffUL) !=
           kKernelFileSystems.end();
}

} // namespace pennarow::detail
