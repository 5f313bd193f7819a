// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands.h"
#include "platform.h"
#include "report.h"

#include <pennarow/info_block.h>
#include <pennarow/set_plan.h>

namespace pennarow::cli {

namespace {

// What follows the block in a new file: bytes that stand in for the racing data, varied enough
// that a test sees any of them moved or lost.
std::string FillerBytes(std::uint64_t count) {
    std::string bytes(static_cast<std::size_t>(count), '\0');
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 37 % 251);
    return bytes;
}

} // namespace

int RunNew(const NewOptions& options, Output& out, Output& err) {
    const std::filesystem::path file = PathFromText(options.file);
    Report report(err, 0);
    const SetPlan plan = PlanSet(TrackInfo{}, options.changes, options.force);
    if (plan.outcome == PlanOutcome::Refused) {
        report.Fail(file, DescribeRefusal(plan) + "; nothing was written");
        return report.ExitStatus();
    }
    std::string bytes = ComposeBlock(plan.next);
    bytes.resize(kBlockSize, '\0');
    bytes += FillerBytes(options.size - kBlockSize);
    if (const std::error_code error = CreateNewFile(file, bytes)) {
        report.Fail(file,
                    (error == std::errc::file_exists ? std::string("already exists")
                                                     : "cannot be created: " + ReasonText(error)) +
                        "; nothing was written");
    }
    out.Flush();
    return report.ExitStatus();
}

} // namespace pennarow::cli
