// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform.h"

#include <pennarow/codepage.h>

#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <memory>

namespace pennarow::cli {

namespace {

std::error_code LastError() {
    const DWORD code = ::GetLastError();
    return std::error_code(code != 0 ? static_cast<int>(code) : ERROR_GEN_FAILURE,
                           std::system_category());
}

struct LocalFreer {
    void operator()(wchar_t** p) const { ::LocalFree(p); }
};

struct HandleCloser {
    void operator()(HANDLE h) const { ::CloseHandle(h); }
};

} // namespace

std::vector<std::string> CommandArguments(int argc, char** argv) {
    int count = 0;
    const std::unique_ptr<wchar_t*, LocalFreer> wide(
        ::CommandLineToArgvW(::GetCommandLineW(), &count));
    if (!wide)
        return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(Utf16ToUtf8(reinterpret_cast<const char16_t*>(wide.get()[i])));
    return arguments;
}

std::filesystem::path PathFromText(std::string_view text) {
    const std::u16string wide = Utf8ToUtf16(text).value_or(Utf8ToUtf16(ValidUtf8(text)).value());
    return std::filesystem::path(std::wstring(wide.begin(), wide.end()));
}

std::string DisplayPath(const std::filesystem::path& path) {
    const std::wstring& wide = path.native();
    return Utf16ToUtf8(std::u16string(wide.begin(), wide.end()));
}

std::string ReasonText(const std::error_code& error) {
    // The system's messages come in the ANSI code page.
    return DecodeCodePageToUtf8(error.message());
}

std::error_code CreateNewFile(const std::filesystem::path& file, std::string_view bytes) {
    // CREATE_NEW fails on any existing name and never follows a link at the last component.
    HANDLE raw = ::CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                               FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (raw == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS)
            return std::make_error_code(std::errc::file_exists);
        ::SetLastError(code);
        return LastError();
    }
    std::error_code error;
    {
        const std::unique_ptr<void, HandleCloser> handle(raw);
        std::size_t done = 0;
        while (!error && done < bytes.size()) {
            DWORD written = 0;
            const auto chunk =
                static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
            if (!::WriteFile(raw, bytes.data() + done, chunk, &written, nullptr) || written == 0)
                error = LastError();
            done += written;
        }
        if (!error && !::FlushFileBuffers(raw))
            error = LastError();
    }
    if (error)
        ::DeleteFileW(file.c_str());
    return error;
}

} // namespace pennarow::cli
