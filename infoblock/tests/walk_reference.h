// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A literal, position-by-position transcription of the reader's walk over its buffer, kept
// only to check the library's faster walk against it.

#include <pennarow/track_info.h>

#include <string_view>

namespace pennarow::testing {

TrackInfo ReferenceWalk(std::string_view fileStart);

} // namespace pennarow::testing
