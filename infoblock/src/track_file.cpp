// SPDX-License-Identifier: GPL-3.0-or-later
#include "file_io.h"

#include <pennarow/track_file.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace pennarow {

namespace {

char AsciiUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

class TrackFileCategory : public std::error_category {
public:
    const char* name() const noexcept override { return "pennarow.track_file"; }
    std::string message(int value) const override {
        switch (static_cast<TrackFileError>(value)) {
        case TrackFileError::KernelFileSystem:
            return "It is a setting of the system (in /proc, /sys or the like), not a file on a "
                   "disk";
        }
        return "Unknown reason";
    }
};

} // namespace

std::error_code make_error_code(TrackFileError error) {
    static const TrackFileCategory category;
    return {static_cast<int>(error), category};
}

bool HasMagic(std::string_view fileStart) {
    if (fileStart.size() < kMagic.size())
        return false;
    return std::equal(kMagic.begin(), kMagic.end(), fileStart.begin(),
                      [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); });
}

ReadResult ReadTrackInfo(const std::filesystem::path& trackFilePath, std::string* block) {
    ReadResult result;
    detail::PrefixRead prefix =
        detail::ReadPrefix(trackFilePath, block != nullptr ? kBlockSize : kReadSize);
    if (prefix.error) {
        result.outcome = ReadOutcome::ReadFailed;
        result.error = prefix.error;
        return result;
    }
    if (!HasMagic(prefix.bytes)) {
        result.outcome = ReadOutcome::NotSupported;
        return result;
    }
    result.outcome = ReadOutcome::Supported;
    result.info = WalkBlock(prefix.bytes);
    if (block != nullptr)
        *block = std::move(prefix.bytes);
    return result;
}

WriteResult WriteTrackInfo(const std::filesystem::path& trackFilePath, const TrackInfo& info) {
    WriteResult result;
    std::string block = ComposeBlock(info);
    if (block.size() > kBlockSize) {
        result.outcome = WriteOutcome::TooLong;
        result.length = block.size();
        return result;
    }
    block.resize(kBlockSize, '\0');
    const detail::PrefixWrite written = detail::OverwritePrefix(trackFilePath, block, HasMagic);
    result.error = written.error;
    if (written.refused)
        result.outcome = WriteOutcome::NotSupported;
    else
        result.outcome = result.error ? WriteOutcome::WriteFailed : WriteOutcome::Written;
    return result;
}

} // namespace pennarow
