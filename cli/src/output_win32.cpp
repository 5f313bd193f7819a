// SPDX-License-Identifier: GPL-3.0-or-later
#include "output.h"

#include <pennarow/codepage.h>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>
#include <string>

namespace pennarow::cli {

namespace {

HANDLE ConsoleOf(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode))
        return nullptr;
    return handle;
}

} // namespace

bool StreamOutput::Prepare(std::FILE* stream) {
    // No "\n" to "\r\n" translation: the CSV brings its own line ends and JSON needs none.
    ::_setmode(::_fileno(stream), _O_BINARY);
    return ConsoleOf(stream) != nullptr;
}

bool StreamOutput::IsEmptyFile() const {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream_)));
    LARGE_INTEGER size{};
    return buffer_.empty() && handle != INVALID_HANDLE_VALUE &&
           ::GetFileType(handle) == FILE_TYPE_DISK && ::GetFileSizeEx(handle, &size) &&
           size.QuadPart == 0;
}

void StreamOutput::WriteNow(std::string_view utf8) {
    if (utf8.empty())
        return;
    HANDLE console = terminal_ ? ConsoleOf(stream_) : nullptr;
    if (console == nullptr) {
        std::fwrite(utf8.data(), 1, utf8.size(), stream_);
        return;
    }
    // Every piece is appended whole and made of well-formed UTF-8, so the buffer always ends
    // on a whole character.
    const std::u16string wide = Utf8ToUtf16(utf8).value_or(u"?");
    std::size_t done = 0;
    while (done < wide.size()) {
        DWORD written = 0;
        const auto chunk = static_cast<DWORD>(std::min<std::size_t>(wide.size() - done, 8192));
        if (!::WriteConsoleW(console, reinterpret_cast<const wchar_t*>(wide.data() + done), chunk,
                             &written, nullptr) ||
            written == 0)
            return;
        done += written;
    }
}

} // namespace pennarow::cli
