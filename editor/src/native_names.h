// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// File names keep their native form (bytes on Linux, UTF-16 on Windows) from the folder
// listing to the file calls; QString only ever shows them. A name that is not valid in the
// locale's encoding therefore still opens and saves.

#include <QString>
#include <QVariant>

#include <filesystem>
#include <system_error>

namespace pennarow {

QString DisplayName(const std::filesystem::path& path);

// A path that Qt gave as text (the home folder, a mount point).
std::filesystem::path PathFromText(const QString& text);

// A path kept in a list item, and back.
QVariant PathData(const std::filesystem::path& path);
std::filesystem::path PathFromData(const QVariant& data);

// The folder of the running program's executable, without a trailing separator.
std::filesystem::path ProgramFolder();

// The system's words for an error: on Windows always Windows' own (FormatMessageW), also for
// an error the C library reported.
QString ReasonText(const std::error_code& error);

} // namespace pennarow
