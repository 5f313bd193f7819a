// SPDX-License-Identifier: GPL-3.0-or-later
#include "output.h"

#include <sys/stat.h>
#include <unistd.h>

namespace pennarow::cli {

bool StreamOutput::Prepare(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

bool StreamOutput::IsEmptyFile() const {
    struct stat status {};
    const int fd = ::fileno(stream_);
    return buffer_.empty() && ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
           status.st_size == 0;
}

void StreamOutput::WriteNow(std::string_view utf8) {
    if (!utf8.empty())
        std::fwrite(utf8.data(), 1, utf8.size(), stream_);
}

} // namespace pennarow::cli
