// SPDX-License-Identifier: GPL-3.0-or-later
// The checker launch on Windows: Check2.bat holds the five batch lines and is started hidden
// through the command interpreter.

#include "pennarow/checker.h"
#include "pennarow/checker_script.h"
#include <pennarow/long_paths.h>
#include <pennarow/paths.h>
#include <pennarow/unique_handle.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <windows.h>

namespace pennarow {
namespace {

std::wstring Join(const std::wstring& folder, std::string_view name) {
    return JoinFolderAndName(folder, std::wstring(name.begin(), name.end()), PathStyle::Windows);
}

// cmd.exe cannot enter a folder whose path reaches MAX_PATH characters; the folder's short
// (8.3) path may stay below that. Empty when neither does.
std::wstring FolderForCommandPrompt(const std::wstring& folder) {
    if (folder.size() < MAX_PATH - 1)
        return folder;
    const std::wstring system = SystemPath(folder).native();
    const DWORD needed = ::GetShortPathNameW(system.c_str(), nullptr, 0);
    if (needed == 0)
        return {};
    std::wstring shortPath(needed, L'\0');
    const DWORD length = ::GetShortPathNameW(system.c_str(), shortPath.data(), needed);
    if (length == 0 || length >= needed)
        return {};
    shortPath.resize(length);
    shortPath = WithoutLongPrefix(shortPath).native();
    return shortPath.size() < MAX_PATH - 1 ? shortPath : std::wstring();
}

// The command interpreter reads a batch file in its console's code page, the OEM one. A name
// that code page cannot spell exactly (also through a look-alike such as a full-width "&") gives
// no text, since the script could not name the folder or the file it is meant for.
std::optional<std::string> ToConsoleCodePage(const std::wstring& text) {
    if (text.empty())
        return std::string();
    BOOL lossy = FALSE;
    const int size =
        ::WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, text.data(),
                              static_cast<int>(text.size()), nullptr, 0, nullptr, &lossy);
    if (size <= 0 || lossy)
        return std::nullopt;
    std::string bytes(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(CP_OEMCP, WC_NO_BEST_FIT_CHARS, text.data(),
                          static_cast<int>(text.size()), bytes.data(), size, nullptr, &lossy);
    return bytes;
}

bool WriteAll(HANDLE file, std::string_view bytes) {
    while (!bytes.empty()) {
        const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size(), 1u << 20));
        DWORD written = 0;
        if (!::WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0)
            return false;
        bytes.remove_prefix(written);
    }
    return true;
}

bool CopyContents(HANDLE from, HANDLE to) {
    std::string buffer(65536, '\0');
    for (;;) {
        DWORD read = 0;
        if (!::ReadFile(from, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr))
            return false;
        if (read == 0)
            return true;
        if (!WriteAll(to, std::string_view(buffer.data(), read)))
            return false;
    }
}

// Whatever stands at the copy's name is removed and the copy created as a new file, so a link
// planted there is never followed. Gives whether this call made the copy.
bool CopyChecker(const std::wstring& from, const std::wstring& to) {
    const UniqueHandle source(::CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!source.valid() || ::GetFileType(source.get()) != FILE_TYPE_DISK)
        return false;
    ::DeleteFileW(to.c_str());
    bool copied = false;
    {
        const UniqueHandle copy(::CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                              FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!copy.valid())
            return false;
        copied = CopyContents(source.get(), copy.get());
    }
    if (!copied)
        ::DeleteFileW(to.c_str());
    return copied;
}

// Appends to the script, refusing a link or anything else that is not a plain file.
void AppendToScript(const std::wstring& path, std::string_view text) {
    const UniqueHandle script(::CreateFileW(
        path.c_str(), FILE_APPEND_DATA | FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!script.valid() || ::GetFileType(script.get()) != FILE_TYPE_DISK ||
        !::GetFileInformationByHandle(script.get(), &info) ||
        (info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) != 0)
        return;
    WriteAll(script.get(), text);
}

// The script started last, kept so that the next save or Exit can tell whether it still runs.
// The command interpreter reads a batch file by name, one line at a time from where it left off;
// deleting and rewriting Check2.bat under a running script would make it read the rest of its
// lines from the middle of the new text. While that script runs, Check2.bat is therefore left in
// place, as when its delete fails: a save appends its lines to it and Exit leaves it.
struct StartedScript {
    std::wstring path;
    HANDLE process = nullptr;
};

StartedScript& LastScript() {
    static StartedScript script;
    return script;
}

void DeleteScript(const std::wstring& path) {
    const StartedScript& last = LastScript();
    const bool runs = last.process != nullptr && last.path == path &&
                      ::WaitForSingleObject(last.process, 0) == WAIT_TIMEOUT;
    if (!runs)
        ::DeleteFileW(path.c_str());
}

// cmd.exe from the system folder, never one found in the current folder. The doubled quotes
// survive cmd's rule of stripping the outer pair, so a path with blanks or brackets stays one.
void StartScript(const std::wstring& path) {
    wchar_t system[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH)
        return;
    const std::wstring interpreter = std::wstring(system, length) + L"\\cmd.exe";
    std::wstring commandLine = L"cmd.exe /c \"\"" + path + L"\"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_HIDE;
    PROCESS_INFORMATION process{};
    if (::CreateProcessW(interpreter.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                         CREATE_NO_WINDOW, nullptr, nullptr, &startup, &process)) {
        ::CloseHandle(process.hThread);
        StartedScript& last = LastScript();
        if (last.process != nullptr)
            ::CloseHandle(last.process);
        last = {path, process.hProcess};
    }
}

} // namespace

void LaunchChecker(const std::filesystem::path& appFolder, const std::filesystem::path& trackFolder,
                   const std::filesystem::path& trackFileName) {
    const std::wstring& folder = trackFolder.native();
    const std::wstring& name = trackFileName.native();
    if (HasInterpreterCharacter<wchar_t>(folder) || HasInterpreterCharacter<wchar_t>(name))
        return;
    const std::wstring promptFolder = FolderForCommandPrompt(folder);
    if (promptFolder.empty())
        return;
    const std::optional<std::string> folderText = ToConsoleCodePage(promptFolder);
    const std::optional<std::string> nameText = ToConsoleCodePage(name);
    if (!folderText || !nameText)
        return;
    const std::wstring script = Join(appFolder.native(), kScriptName);

    // Without a fresh copy no script is written or started, so nothing runs a copy that this
    // save did not make.
    if (!CopyChecker(SystemPath(Join(appFolder.native(), kCheckerName)).native(),
                     SystemPath(Join(folder, kCheckerCopyName)).native()))
        return;
    DeleteScript(script);
    AppendToScript(script, ComposeWindowsScript(*folderText, *folderText, *nameText));
    StartScript(script);
}

void RemoveCheckerScript(const std::filesystem::path& appFolder) {
    DeleteScript(Join(appFolder.native(), kScriptName));
}

} // namespace pennarow
