// SPDX-License-Identifier: GPL-3.0-or-later
// Starts a program with its standard output and error going to a file, as a script or QProcess
// capturing its output on Windows does, waits for it and exits with its exit code. A window
// program such as pennarow.exe then prints --version there instead of showing a message box.
//   output_to_file.exe FILE PROGRAM [ARGUMENTS...]

#include <string>
#include <windows.h>

namespace {

// The program's own command line from its third word on, quoted as it was given.
std::wstring CommandLineFrom(int word) {
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    std::wstring line;
    for (int i = word; i < count; ++i) {
        if (!line.empty())
            line += L' ';
        line += L'"';
        line += words[i];
        line += L'"';
    }
    ::LocalFree(words);
    return line;
}

} // namespace

int main() {
    int count = 0;
    wchar_t** words = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (count < 3)
        return 2;
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    const HANDLE out = ::CreateFileW(words[1], GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ::LocalFree(words);
    if (out == INVALID_HANDLE_VALUE)
        return 3;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION process{};
    std::wstring line = CommandLineFrom(2);
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                          &startup, &process))
        return 4;
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 1;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    ::CloseHandle(out);
    return static_cast<int>(code);
}
