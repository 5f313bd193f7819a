// SPDX-License-Identifier: GPL-3.0-or-later
#include "font_warmup.h"

#if defined(__linux__)
#include <dlfcn.h>
#endif

namespace pennarow {

FontWarmUp::FontWarmUp() {
#if defined(__linux__)
    // Looked up rather than linked: Qt brings fontconfig in, and a Qt without it needs none.
    using Init = int (*)();
    if (auto init = reinterpret_cast<Init>(dlsym(RTLD_DEFAULT, "FcInit")))
        thread_ = std::thread(init);
#endif
}

FontWarmUp::~FontWarmUp() {
    finish();
}

void FontWarmUp::finish() {
    if (thread_.joinable())
        thread_.join();
}

} // namespace pennarow
