// SPDX-License-Identifier: GPL-3.0-or-later
#include "output.h"

namespace pennarow::cli {

namespace {
constexpr std::size_t kBufferSize = 64 * 1024;
}

StreamOutput::StreamOutput(std::FILE* stream) : stream_(stream), terminal_(Prepare(stream)) {
    buffer_.reserve(kBufferSize);
}

StreamOutput::~StreamOutput() {
    Flush();
}

void StreamOutput::Write(std::string_view utf8) {
    if (buffer_.size() + utf8.size() > kBufferSize)
        Flush();
    if (utf8.size() >= kBufferSize)
        WriteNow(utf8);
    else
        buffer_.append(utf8);
}

void StreamOutput::Flush() {
    WriteNow(buffer_);
    buffer_.clear();
    std::fflush(stream_);
}

} // namespace pennarow::cli
