// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The little the commands need from the system beyond the track reader and writer: the
// arguments as UTF-8, paths to and from that text, and creating a new file.

#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace pennarow::cli {

// The arguments after the program's name. On Windows they are taken from the wide command line,
// so that every character arrives, and turned into UTF-8; elsewhere they are the bytes given.
std::vector<std::string> CommandArguments(int argc, char** argv);

// A path named in an argument or a table. On Linux names are bytes and the text is used as it
// is, so that names that are not UTF-8 still work; on Windows it is UTF-8.
std::filesystem::path PathFromText(std::string_view text);

// A path as UTF-8 for showing; bytes of a name that are not UTF-8 show as U+FFFD.
std::string DisplayPath(const std::filesystem::path& path);

// Why a system call failed, as UTF-8.
std::string ReasonText(const std::error_code& error);

// Creates the file, failing when anything of that name exists (a link included), and writes
// the bytes to it, flushed to the disk. A file it made but could not fill is removed again.
std::error_code CreateNewFile(const std::filesystem::path& file, std::string_view bytes);

} // namespace pennarow::cli
