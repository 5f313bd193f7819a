// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Pairs a benchmark with the bare baseline it is measured against; after the run the shared
// main prints the ratio of their wall-clock times per iteration.

#include <string>

namespace pennarow::bench {

// Call before main runs the benchmarks (for instance from a static initialiser).
bool CompareWithBaseline(const std::string& benchmark, const std::string& baseline);

} // namespace pennarow::bench
