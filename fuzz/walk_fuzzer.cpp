// SPDX-License-Identifier: GPL-3.0-or-later
// The reader's walk over arbitrary file starts: it must not crash, must give the same fields
// for the same bytes every time, must agree with the literal position-by-position walk, and
// must look at no more than the first 2000 bytes, a shorter start reading as if padded with
// spaces.

#include "walk_reference.h"

#include <pennarow/track_file.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "property broken: %s\n", what);
        std::abort();
    }
}

bool ReferenceHasMagic(std::string_view bytes) {
    constexpr std::string_view upper = "#ZQ3INFO|NAME|";
    if (bytes.size() < upper.size())
        return false;
    for (std::size_t i = 0; i < upper.size(); ++i) {
        char c = bytes[i];
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        if (c != upper[i])
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);

    Require(pennarow::HasMagic(bytes) == ReferenceHasMagic(bytes), "HasMagic");

    const pennarow::TrackInfo first = pennarow::WalkBlock(bytes);
    // A copy in fresh memory, so that nothing can come from where the first call looked.
    const std::string copy(bytes);
    Require(pennarow::WalkBlock(copy) == first, "the same bytes give the same fields");
    Require(pennarow::testing::ReferenceWalk(bytes) == first, "agrees with the literal walk");

    std::string padded(bytes.substr(0, pennarow::kReadSize));
    padded.resize(pennarow::kReadSize, ' ');
    Require(pennarow::WalkBlock(padded) == first, "only the first 2000 bytes count");
    return 0;
}
