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

} // namespace

bool HasMagic(std::string_view fileStart) {
    if (fileStart.size() < kMagic.size())
        return false;
    return std::equal(kMagic.begin(), kMagic.end(), fileStart.begin(),
                      [](char a, char b) { return AsciiUpper(a) == AsciiUpper(b); });
}

ReadResult ReadTrackInfo(const std::filesystem::path& trackFilePath) {
    ReadResult result;
    detail::PrefixRead prefix = detail::ReadPrefix(trackFilePath, kReadSize);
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
    result.error = detail::OverwritePrefix(trackFilePath, block);
    result.outcome = result.error ? WriteOutcome::WriteFailed : WriteOutcome::Written;
    return result;
}

} // namespace pennarow
