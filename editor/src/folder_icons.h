// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Dir1's pictures for an open folder and a closed one.

#include <QIcon>

class QStyle;

namespace pennarow {

struct FolderIcons {
    QIcon open;
    QIcon closed;
};

// The icon theme's folders where a desktop names a theme. Where the only theme is the bare
// "hicolor" fallback (no desktop, a minimal window manager), which holds application icons
// and no folders, asking it means a miss in each of its hundreds of folders, some 20 ms at
// start-up, before the style falls back to Qt's own folder pictures: those are taken
// straight away.
// Looked up once for each style.
FolderIcons LoadFolderIcons(QStyle& style);

} // namespace pennarow
