// SPDX-License-Identifier: GPL-3.0-or-later
// Stands in for Check.exe in the Windows tests: writes its current folder, its command line and
// its own path, in UTF-8 and one per line, to a new file named after PENNAROW_CHECKER_RECORD and
// its process.
// PENNAROW_CHECKER_SLEEP makes it run that many milliseconds first.

#include <string>
#include <windows.h>

namespace {

std::wstring Variable(const wchar_t* name) {
    wchar_t value[4096];
    const DWORD length = ::GetEnvironmentVariableW(name, value, 4096);
    return length > 0 && length < 4096 ? std::wstring(value, length) : std::wstring();
}

std::string Utf8(const std::wstring& text) {
    const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                          size, nullptr, nullptr);
    return bytes;
}

} // namespace

int main() {
    const std::wstring record = Variable(L"PENNAROW_CHECKER_RECORD");
    if (record.empty())
        return 2;
    const std::wstring pause = Variable(L"PENNAROW_CHECKER_SLEEP");
    if (!pause.empty())
        ::Sleep(static_cast<DWORD>(std::stoul(pause)));
    wchar_t folder[4096];
    const DWORD length = ::GetCurrentDirectoryW(4096, folder);
    wchar_t self[4096];
    const DWORD selfLength = ::GetModuleFileNameW(nullptr, self, 4096);
    const std::string text = Utf8(std::wstring(folder, length) + L"\n" + ::GetCommandLineW() +
                                  L"\n" + std::wstring(self, selfLength) + L"\n");
    const std::wstring name = record + L"." + std::to_wstring(::GetCurrentProcessId());
    const std::wstring partial = name + L".part";
    const HANDLE file = ::CreateFileW(partial.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 3;
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
    ::CloseHandle(file);
    return ::MoveFileW(partial.c_str(), name.c_str()) ? 0 : 4;
}
