#pragma once

// Qt's fonts on Linux come from fontconfig, whose first use reads its configuration files and
// font caches: some 10 ms before the window can measure its first caption. WarmUpFonts starts
// that on a thread of its own, to run while QApplication connects to the display; when Qt
// then asks, fontconfig has its configuration ready (if both ask at once, each builds one
// and the first one kept wins, as fontconfig allows). Nothing happens where Qt does not use
// fontconfig.

#include <thread>

namespace pennarow {

class FontWarmUp {
public:
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp&) = delete;
    FontWarmUp& operator=(const FontWarmUp&) = delete;

private:
    std::thread thread_;
};

} // namespace pennarow
