// SPDX-License-Identifier: GPL-3.0-or-later
#include "command_line.h"

#include <pennarow/codepage.h>

#include <windows.h>

#include <shellapi.h>

#include <memory>

namespace pennarow {

namespace {

struct LocalFreer {
    void operator()(wchar_t** p) const { ::LocalFree(p); }
};

std::wstring Wide(const std::string& utf8) {
    const std::u16string text = Utf8ToUtf16(utf8).value_or(u"?");
    return std::wstring(text.begin(), text.end());
}

// Writes to the handle when there is one: a console, or a file or pipe the output was sent to.
bool WriteTo(DWORD which, const std::string& text) {
    HANDLE handle = ::GetStdHandle(which);
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    DWORD done = 0;
    if (::GetFileType(handle) == FILE_TYPE_CHAR) {
        const std::wstring wide = Wide(text);
        return ::WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &done,
                               nullptr) != 0;
    }
    return ::WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &done, nullptr) != 0;
}

void Print(DWORD which, const std::string& text, UINT icon) {
    if (WriteTo(which, text))
        return;
    // Started from a console: a window program has none of its own, but may use its parent's.
    if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
        HANDLE console = ::CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr,
                                       OPEN_EXISTING, 0, nullptr);
        if (console != INVALID_HANDLE_VALUE) {
            const std::wstring wide = Wide(text);
            DWORD done = 0;
            const BOOL written = ::WriteConsoleW(console, wide.data(),
                                                 static_cast<DWORD>(wide.size()), &done, nullptr);
            ::CloseHandle(console);
            if (written)
                return;
        }
    }
    ::MessageBoxW(nullptr, Wide(text).c_str(), L"Pennarow", MB_OK | icon);
}

} // namespace

std::vector<NativeArgument> ProgramArguments(int argc, char** argv) {
    int count = 0;
    const std::unique_ptr<wchar_t*, LocalFreer> wide(
        ::CommandLineToArgvW(::GetCommandLineW(), &count));
    std::vector<NativeArgument> arguments;
    if (!wide) {
        for (int i = 1; i < argc; ++i)
            arguments.push_back(std::filesystem::path(argv[i]).native());
        return arguments;
    }
    for (int i = 1; i < count; ++i)
        arguments.emplace_back(wide.get()[i]);
    return arguments;
}

void PrintInformation(const std::string& text) {
    Print(STD_OUTPUT_HANDLE, text, MB_ICONINFORMATION);
}

void PrintError(const std::string& text) {
    Print(STD_ERROR_HANDLE, text, MB_ICONERROR);
}

} // namespace pennarow
