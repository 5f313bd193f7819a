// SPDX-License-Identifier: GPL-3.0-or-later
#include "native_names.h"

#include <pennarow/paths.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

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

QString ReasonText(const std::error_code& error) {
    return QString::fromLocal8Bit(error.message()).trimmed();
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
