// SPDX-License-Identifier: GPL-3.0-or-later
#include "native_names.h"

#include <pennarow/paths.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#ifdef _WIN32
#include <windows.h>
#endif

namespace pennarow {

#ifdef _WIN32

QString DisplayName(const std::filesystem::path& path) {
    return QString::fromStdWString(path.native());
}

std::filesystem::path PathFromText(const QString& text) {
    return std::filesystem::path(QDir::toNativeSeparators(text).toStdWString());
}

QVariant PathData(const std::filesystem::path& path) {
    return DisplayName(path);
}

std::filesystem::path PathFromData(const QVariant& data) {
    return std::filesystem::path(data.toString().toStdWString());
}

std::filesystem::path ProgramFolder() {
    return FolderWithoutSeparator(PathFromText(QCoreApplication::applicationDirPath()).native());
}

namespace {

// The Windows error that stands for a C library one, so that every reason is in Windows' own
// words (and language); 0 where there is none.
DWORD WindowsCodeOf(const std::error_condition& condition) {
    if (condition.category() != std::generic_category())
        return 0;
    switch (static_cast<std::errc>(condition.value())) {
    case std::errc::no_such_file_or_directory:
        return ERROR_FILE_NOT_FOUND;
    case std::errc::permission_denied:
    case std::errc::operation_not_permitted:
        return ERROR_ACCESS_DENIED;
    case std::errc::file_exists:
        return ERROR_FILE_EXISTS;
    case std::errc::filename_too_long:
        return ERROR_FILENAME_EXCED_RANGE;
    case std::errc::not_a_directory:
        return ERROR_DIRECTORY;
    case std::errc::is_a_directory:
        return ERROR_ACCESS_DENIED; // what Windows says when a folder is opened as a file
    case std::errc::no_space_on_device:
        return ERROR_DISK_FULL;
    case std::errc::file_too_large:
        return ERROR_FILE_TOO_LARGE;
    case std::errc::read_only_file_system:
        return ERROR_WRITE_PROTECT;
    case std::errc::device_or_resource_busy:
    case std::errc::text_file_busy:
        return ERROR_SHARING_VIOLATION;
    case std::errc::not_supported:
    case std::errc::operation_not_supported:
        return ERROR_NOT_SUPPORTED;
    case std::errc::invalid_argument:
        return ERROR_INVALID_NAME;
    case std::errc::too_many_symbolic_link_levels:
        return ERROR_CANT_RESOLVE_FILENAME;
    case std::errc::io_error:
        return ERROR_IO_DEVICE;
    default:
        return 0;
    }
}

} // namespace

QString ReasonText(const std::error_code& error) {
    const DWORD code = error.category() == std::system_category()
                           ? static_cast<DWORD>(error.value())
                           : WindowsCodeOf(error.default_error_condition());
    wchar_t* text = nullptr;
    const DWORD length =
        code == 0 ? 0
                  : ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                         FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0,
                                     nullptr);
    if (length == 0)
        return QString::fromLocal8Bit(error.message()).trimmed();
    QString reason = QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed();
    ::LocalFree(text);
    return reason;
}

#else

QString DisplayName(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    return QFile::decodeName(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

std::filesystem::path PathFromText(const QString& text) {
    return std::filesystem::path(QFile::encodeName(text).toStdString());
}

QVariant PathData(const std::filesystem::path& path) {
    const std::string& bytes = path.native();
    return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

std::filesystem::path PathFromData(const QVariant& data) {
    return std::filesystem::path(data.toByteArray().toStdString());
}

std::filesystem::path ProgramFolder() {
    // The link keeps the folder's bytes exactly, whatever the locale makes of them.
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    std::filesystem::path folder =
        error ? PathFromText(QCoreApplication::applicationDirPath()) : exe.parent_path();
    return FolderWithoutSeparator(folder.native());
}

QString ReasonText(const std::error_code& error) {
    return QString::fromLocal8Bit(error.message());
}

#endif

} // namespace pennarow
