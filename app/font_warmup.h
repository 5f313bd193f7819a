// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Qt's fonts on Linux come from fontconfig, whose first use reads its configuration files and
// font caches: some 10 ms before the window can measure its first caption. WarmUpFonts starts
// that on a thread of its own, to run while QApplication connects to the display; finish()
// waits for it before Qt itself uses fontconfig, so that no two threads build or free its
// configuration at once (that race leaked a configuration). Nothing happens where Qt does not
// use fontconfig.

#include <thread>

namespace pennarow {

class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    void finish();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

private:
    std::thread thread_;
};

} // namespace pennarow
