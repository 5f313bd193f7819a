// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// An icon from PNG pictures of a few sizes, read as PNG without asking the image format
// plugins: a plain QIcon::addFile loads every plugin (and libjpeg) to learn whether one of
// them reads the file better, a few milliseconds of start-up for pictures that are PNG.

#include <QIcon>
#include <QString>

#include <initializer_list>

namespace pennarow {

// `pattern` holds %1 for the side in pixels (":/icons/app-%1.png"); a size whose file is
// missing or unreadable is left out, so the icon is null when none could be read.
QIcon PngIcon(const QString& pattern, std::initializer_list<int> sides);

} // namespace pennarow
