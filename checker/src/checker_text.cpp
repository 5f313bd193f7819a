// SPDX-License-Identifier: GPL-3.0-or-later
// The launch's outcome in words, for the window's status line.

#include "pennarow/checker.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace pennarow {
namespace {

std::string Shown(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// The system's words for an error, in UTF-8.
std::string Reason(const std::error_code& error) {
    std::string text = error.message();
#ifdef _WIN32
    // The C runtime gives them in the ANSI code page.
    const int size =
        ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<size_t>(size), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), size);
    text = Shown(std::filesystem::path(wide));
#endif
    while (!text.empty() &&
           (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
        text.pop_back();
    return text;
}

// No full stop at the end: the window puts the text after other words, the table window joins
// several with its own.
std::string WithReason(std::string text, const std::error_code& error) {
    if (error)
        text += " (" + Reason(error) + ")";
    return text;
}

std::string RefusalText(RefusalReason reason) {
    switch (reason) {
    case RefusalReason::NotAFile:
        return "is not a plain file";
    case RefusalReason::Unreadable:
        return "cannot be read";
    case RefusalReason::TooBig:
        return "is larger than 256 MiB";
    case RefusalReason::NotExecutable:
        return "is not marked executable";
    case RefusalReason::OthersCanWrite:
        return "can be changed by other users";
    case RefusalReason::OthersOwnIt:
        return "belongs to another user";
    case RefusalReason::OthersCanChange:
        return "is in a folder other users can change";
    case RefusalReason::None:
        break;
    }
    return "cannot be used";
}

} // namespace

std::string LaunchText(const LaunchResult& result) {
    const std::string notStarted = "Check.exe was not started: ";
    const std::string path = "\"" + Shown(result.path) + "\"";
    switch (result.outcome) {
    case LaunchOutcome::Started:
        return "Check.exe started";
    case LaunchOutcome::NoChecker:
#ifdef _WIN32
        return notStarted + "there is no Check.exe in " + path;
#else
        // The program's folder is looked in first, then the user's data folder (the path).
        return notStarted + "there is no Check.exe in the program's folder or in " + path;
#endif
    case LaunchOutcome::CheckerRefused:
        return notStarted + path + " " + RefusalText(result.refusal);
    case LaunchOutcome::NoWorkFolder:
        return WithReason(notStarted +
                              "there is no folder that only you can change for its copy, " + path,
                          result.error);
    case LaunchOutcome::NameNotGiven:
        return notStarted + "the command interpreter cannot be given the name " + path;
    case LaunchOutcome::TrackFolderUnusable:
        return WithReason(notStarted + "the track's folder " + path + " cannot be opened",
                          result.error);
    case LaunchOutcome::CopyFailed:
        return WithReason(notStarted + "it could not be copied to " + path, result.error);
    case LaunchOutcome::ScriptFailed:
        return WithReason(notStarted + path + " could not be written", result.error);
    case LaunchOutcome::StartFailed:
        return WithReason(notStarted + "its script could not be started", result.error);
    }
    return notStarted + "an unknown reason";
}

} // namespace pennarow
