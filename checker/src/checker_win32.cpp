// SPDX-License-Identifier: GPL-3.0-or-later
// The checker launch on Windows. Each save copies Check.exe into a new folder of its own inside
// this user's private folder (%LOCALAPPDATA%\Pennarow), writes the five batch lines into
// Check2.bat beside the program (or into the private folder when the program's folder cannot be
// written) and starts it hidden through the command interpreter. The script changes to the
// track's folder and runs the copy there by its full path, so nothing is written beside the
// track and nothing planted there can run in its place.

#include "pennarow/checker.h"
#include "pennarow/checker_script.h"
#include <pennarow/long_paths.h>
#include <pennarow/paths.h>
#include <pennarow/unique_handle.h>

#include <algorithm>
#include <cstdio>
#include <cwctype>
#include <optional>
#include <random>
#include <string_view>
#include <vector>
#include <windows.h>

#include <shlobj.h>

namespace pennarow {
namespace {

namespace fs = std::filesystem;

std::wstring Join(const std::wstring& folder, std::string_view name) {
    return JoinFolderAndName(folder, std::wstring(name.begin(), name.end()), PathStyle::Windows);
}

std::error_code LastError() {
    return {static_cast<int>(::GetLastError()), std::system_category()};
}

LaunchResult Failed(LaunchOutcome outcome, const fs::path& path, std::error_code error = {}) {
    return {outcome, path, RefusalReason::None, error};
}

// The command interpreter reads a batch file in its console's code page, the OEM one. A text
// that code page cannot spell exactly (also through a look-alike such as a full-width "&") gives
// nothing.
std::optional<std::string> ToConsoleCodePage(std::wstring_view text) {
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

bool Spellable(std::wstring_view text) {
    return ToConsoleCodePage(text).has_value();
}

// A path the script can name: as it is, or with the parts the console code page cannot spell
// replaced by their 8.3 names. cmd.exe cannot enter a folder whose path reaches MAX_PATH
// characters, so a path that long is named by its short path, when that stays below.
std::optional<std::wstring> ScriptPath(const std::wstring& path) {
    const bool tooLong = path.size() >= MAX_PATH - 1;
    if (Spellable(path) && !tooLong)
        return path;
    const std::wstring system = SystemPath(path).native();
    const DWORD size = ::GetShortPathNameW(system.c_str(), nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring shortPath(size, L'\0');
    const DWORD length = ::GetShortPathNameW(system.c_str(), shortPath.data(), size);
    if (length == 0 || length >= size)
        return std::nullopt;
    shortPath.resize(length);
    shortPath = WithoutLongPrefix(shortPath).native();
    if (tooLong) {
        if (shortPath.size() >= MAX_PATH - 1 || !Spellable(shortPath))
            return std::nullopt;
        return shortPath;
    }
    return SpellablePath<wchar_t>(path, shortPath, Spellable);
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

bool IsAbsolute(const std::wstring& path) {
    return (path.size() >= 3 && path[1] == L':' && path[2] == L'\\') || path.starts_with(L"\\\\");
}

// %LOCALAPPDATA%\Pennarow, made when missing and `make` says so: the folder for the copies,
// which no other user may change, and for the script when the program's folder cannot be
// written. Only a save makes it.
std::optional<std::wstring> PrivateFolder(bool make) {
    std::wstring base;
    wchar_t value[MAX_PATH];
    const DWORD length = ::GetEnvironmentVariableW(L"LOCALAPPDATA", value, MAX_PATH);
    if (length > 0 && length < MAX_PATH)
        base.assign(value, length);
    if (!IsAbsolute(base)) {
        PWSTR known = nullptr;
        if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, make ? DWORD{KF_FLAG_CREATE} : DWORD{0},
                                   nullptr, &known) == S_OK)
            base = known;
        ::CoTaskMemFree(known);
    }
    if (!IsAbsolute(base))
        return std::nullopt;
    const std::wstring folder = Join(base, "Pennarow");
    if (make && !::CreateDirectoryW(folder.c_str(), nullptr) &&
        ::GetLastError() != ERROR_ALREADY_EXISTS)
        return std::nullopt;
    const DWORD attributes = ::GetFileAttributesW(folder.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
        return std::nullopt;
    return folder;
}

constexpr std::string_view kSaveFolderPrefix = "Check.";

void RemoveSaveFolder(const std::wstring& folder) {
    ::DeleteFileW(Join(folder, kCheckerCopyName).c_str());
    ::DeleteFileW(Join(folder, kScriptName).c_str());
    ::RemoveDirectoryW(folder.c_str());
}

// A new folder of this save's own in the private folder, removed with the copy (and a script)
// in it unless the save gets as far as starting the script.
class SaveFolder {
public:
    explicit SaveFolder(const std::wstring& privateFolder) {
        static std::mt19937_64 random{std::random_device{}()};
        for (int attempt = 0; attempt < 8 && path_.empty(); ++attempt) {
            char suffix[17];
            std::snprintf(suffix, sizeof suffix, "%016llx",
                          static_cast<unsigned long long>(random()));
            const std::wstring path =
                Join(privateFolder, std::string(kSaveFolderPrefix).append(suffix));
            if (::CreateDirectoryW(path.c_str(), nullptr))
                path_ = path;
            else if (::GetLastError() != ERROR_ALREADY_EXISTS)
                break;
        }
        if (path_.empty())
            error_ = LastError();
    }
    SaveFolder(const SaveFolder&) = delete;
    SaveFolder& operator=(const SaveFolder&) = delete;
    ~SaveFolder() {
        if (!keep_ && !path_.empty())
            RemoveSaveFolder(path_);
    }

    bool valid() const { return !path_.empty(); }
    std::error_code error() const { return error_; }
    const std::wstring& path() const { return path_; }
    void Keep() { keep_ = true; }

private:
    std::wstring path_;
    std::error_code error_;
    bool keep_ = false;
};

// The copy, created anew in the save's folder. Check.exe missing gives NoChecker, one that is
// not a plain file CheckerRefused, and a copy that fails part-way is removed with the folder.
std::optional<LaunchResult> CopyChecker(const std::wstring& from, const std::wstring& to) {
    const DWORD attributes = ::GetFileAttributesW(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return Failed(LaunchOutcome::NoChecker, fs::path(from).parent_path());
        return LaunchResult{LaunchOutcome::CheckerRefused,
                            from,
                            RefusalReason::Unreadable,
                            {static_cast<int>(error), std::system_category()}};
    }
    const UniqueHandle source(::CreateFileW(from.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ||
        (source.valid() && ::GetFileType(source.get()) != FILE_TYPE_DISK))
        return LaunchResult{LaunchOutcome::CheckerRefused, from, RefusalReason::NotAFile, {}};
    if (!source.valid())
        return LaunchResult{LaunchOutcome::CheckerRefused, from, RefusalReason::Unreadable,
                            LastError()};
    const UniqueHandle copy(::CreateFileW(to.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!copy.valid() || !CopyContents(source.get(), copy.get()))
        return Failed(LaunchOutcome::CopyFailed, fs::path(to).parent_path(), LastError());
    return std::nullopt;
}

// Check2.bat written anew and then opened again for reading only, sharing nothing but reading:
// that handle goes to the command interpreter, so while the script runs no one can change,
// rename or delete it (the interpreter reads it by name, a line at a time), and a later save
// finds it in use (InUse). What was read back must be what was written.
struct Script {
    std::wstring path;
    UniqueHandle held;
};

enum class ScriptWrite { Written, InUse, Failed };

ScriptWrite WriteScript(const std::wstring& folder, std::string_view text, Script& script,
                        std::error_code& error) {
    script.path = Join(folder, kScriptName);
    if (!::DeleteFileW(script.path.c_str())) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_SHARING_VIOLATION)
            return ScriptWrite::InUse;
        if (code != ERROR_FILE_NOT_FOUND) {
            error = {static_cast<int>(code), std::system_category()};
            return ScriptWrite::Failed;
        }
    }
    BY_HANDLE_FILE_INFORMATION written{};
    {
        const UniqueHandle file(::CreateFileW(script.path.c_str(), GENERIC_WRITE, 0, nullptr,
                                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file.valid() || !WriteAll(file.get(), text) ||
            !::GetFileInformationByHandle(file.get(), &written)) {
            error = LastError();
            if (file.valid())
                ::DeleteFileW(script.path.c_str());
            return ScriptWrite::Failed;
        }
    }
    script.held = UniqueHandle(
        ::CreateFileW(script.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                      FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION held{};
    std::string back(text.size() + 1, '\0');
    DWORD read = 0;
    if (!script.held.valid() || !::GetFileInformationByHandle(script.held.get(), &held) ||
        held.dwVolumeSerialNumber != written.dwVolumeSerialNumber ||
        held.nFileIndexHigh != written.nFileIndexHigh ||
        held.nFileIndexLow != written.nFileIndexLow ||
        !::ReadFile(script.held.get(), back.data(), static_cast<DWORD>(back.size()), &read,
                    nullptr) ||
        std::string_view(back.data(), read) != text) {
        error = script.held.valid() ? std::error_code() : LastError();
        script.held = UniqueHandle();
        return ScriptWrite::Failed;
    }
    return ScriptWrite::Written;
}

// A script started by this program and its save's folder, removed once the script has ended.
struct Started {
    UniqueHandle process;
    std::wstring saveFolder;
};

std::vector<Started>& StartedScripts() {
    static std::vector<Started> started;
    return started;
}

void RemoveEndedSaveFolders() {
    std::vector<Started>& started = StartedScripts();
    std::erase_if(started, [](const Started& script) {
        if (::WaitForSingleObject(script.process.get(), 0) != WAIT_OBJECT_0)
            return false;
        RemoveSaveFolder(script.saveFolder);
        return true;
    });
}

// cmd.exe from the system folder, never one found elsewhere, started in the script's folder on
// ".\Check2.bat", so that no folder name goes through its command line. /d leaves out the
// AutoRun commands of the registry, /v:off keeps "!" plain whatever the registry says, /e:on
// lets cd take a name with blanks. The held script is the one handle it inherits.
std::optional<UniqueHandle> StartScript(const std::wstring& folder, HANDLE held,
                                        std::error_code& error) {
    wchar_t system[MAX_PATH];
    const UINT length = ::GetSystemDirectoryW(system, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        error = LastError();
        return std::nullopt;
    }
    const std::wstring interpreter = std::wstring(system, length) + L"\\cmd.exe";
    std::wstring commandLine =
        L"cmd.exe /d /e:on /v:off /c .\\" + std::wstring(kScriptName.begin(), kScriptName.end());
    if (!::SetHandleInformation(held, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
        error = LastError();
        return std::nullopt;
    }
    SIZE_T size = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &size);
    std::vector<char> storage(size);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(storage.data());
    const bool listed =
        size > 0 && ::InitializeProcThreadAttributeList(attributes, 1, 0, &size) &&
        ::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, &held,
                                    sizeof held, nullptr, nullptr);
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.lpAttributeList = listed ? attributes : nullptr;
    PROCESS_INFORMATION process{};
    const BOOL created =
        ::CreateProcessW(interpreter.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                         CREATE_NO_WINDOW | (listed ? EXTENDED_STARTUPINFO_PRESENT : 0), nullptr,
                         folder.c_str(), &startup.StartupInfo, &process);
    if (!created)
        error = LastError();
    if (listed)
        ::DeleteProcThreadAttributeList(attributes);
    ::SetHandleInformation(held, HANDLE_FLAG_INHERIT, 0);
    if (!created)
        return std::nullopt;
    ::CloseHandle(process.hThread);
    return UniqueHandle(process.hProcess);
}

bool CanWriteHere(DWORD error) {
    return error != ERROR_ACCESS_DENIED && error != ERROR_WRITE_PROTECT &&
           error != ERROR_NOT_READY && error != ERROR_PATH_NOT_FOUND;
}

} // namespace

LaunchResult LaunchChecker(const fs::path& appFolder, const fs::path& trackFolder,
                           const fs::path& trackFileName) {
    RemoveEndedSaveFolders();
    const std::wstring& folder = trackFolder.native();
    const std::wstring& name = trackFileName.native();
    // The script makes the folder's drive current; a network folder has none.
    if (folder.size() < 2 || folder[1] != L':' || !std::iswalpha(folder[0]))
        return Failed(LaunchOutcome::NameNotGiven, trackFolder);
    const std::optional<std::wstring> folderText = ScriptPath(folder);
    if (!folderText)
        return Failed(LaunchOutcome::NameNotGiven, trackFolder);
    std::optional<std::wstring> nameText = name;
    if (!Spellable(name)) {
        const std::optional<std::wstring> full = ScriptPath(Join(folder, "") + name);
        nameText.reset();
        if (full && full->size() > full->rfind(L'\\') + 1)
            nameText = full->substr(full->rfind(L'\\') + 1);
    }
    if (!nameText)
        return Failed(LaunchOutcome::NameNotGiven, trackFolder / trackFileName);

    const std::optional<std::wstring> privateFolder = PrivateFolder(true);
    if (!privateFolder)
        return Failed(LaunchOutcome::NoWorkFolder, L"%LOCALAPPDATA%\\Pennarow");
    SaveFolder save(*privateFolder);
    if (!save.valid())
        return Failed(LaunchOutcome::NoWorkFolder, *privateFolder, save.error());
    const std::wstring copy = Join(save.path(), kCheckerCopyName);
    if (std::optional<LaunchResult> failed =
            CopyChecker(Join(appFolder.native(), kCheckerName), copy))
        return *failed;
    const std::optional<std::wstring> copyText = ScriptPath(copy);
    if (!copyText)
        return Failed(LaunchOutcome::NameNotGiven, copy);
    const std::optional<std::string> text =
        ToConsoleCodePage(ComposeWindowsScript<wchar_t>(*folderText, *copyText, *nameText));
    if (!text)
        return Failed(LaunchOutcome::NameNotGiven, trackFolder / trackFileName);

    // Beside the program, or in the private folder when the program's folder cannot be written.
    // While the script of an earlier save (of this program or another instance) still runs and
    // holds that Check2.bat, this save's goes into its own folder, so that every save is checked
    // and no running script is disturbed.
    Script script;
    std::error_code error;
    ScriptWrite written = WriteScript(appFolder.native(), *text, script, error);
    if (written == ScriptWrite::Failed && !CanWriteHere(static_cast<DWORD>(error.value()))) {
        error.clear();
        written = WriteScript(*privateFolder, *text, script, error);
    }
    if (written == ScriptWrite::InUse)
        written = WriteScript(save.path(), *text, script, error);
    if (written != ScriptWrite::Written)
        return Failed(LaunchOutcome::ScriptFailed, script.path, error);

    std::optional<UniqueHandle> process =
        StartScript(fs::path(script.path).parent_path().native(), script.held.get(), error);
    if (!process) {
        script.held = UniqueHandle();
        ::DeleteFileW(script.path.c_str());
        return Failed(LaunchOutcome::StartFailed, script.path, error);
    }
    save.Keep();
    StartedScripts().push_back({std::move(*process), save.path()});
    return {};
}

void RemoveCheckerScript(const fs::path& appFolder) {
    RemoveEndedSaveFolders();
    // A script that still runs holds its file, and the delete fails.
    ::DeleteFileW(Join(appFolder.native(), kScriptName).c_str());
    if (const std::optional<std::wstring> privateFolder = PrivateFolder(false))
        ::DeleteFileW(Join(*privateFolder, kScriptName).c_str());
}

void RemoveStaleCheckerFolders(const fs::path&) {
    const std::optional<std::wstring> privateFolder = PrivateFolder(false);
    if (!privateFolder)
        return;
    FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    constexpr unsigned long long kDay = 24ull * 60 * 60 * 10'000'000;
    WIN32_FIND_DATAW entry{};
    const std::wstring pattern = Join(*privateFolder, std::string(kSaveFolderPrefix).append("*"));
    const HANDLE search = ::FindFirstFileW(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::wstring> stale;
    do {
        if ((entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
            (entry.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0 &&
            ticks(now) - ticks(entry.ftLastWriteTime) > kDay)
            stale.push_back(Join(*privateFolder, "") + entry.cFileName);
    } while (::FindNextFileW(search, &entry));
    ::FindClose(search);
    for (const std::wstring& folder : stale)
        RemoveSaveFolder(folder);
}

} // namespace pennarow
