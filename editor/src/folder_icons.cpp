// SPDX-License-Identifier: GPL-3.0-or-later
#include "folder_icons.h"

#include <pennarow/png_icon.h>

#include <QStyle>
#include <QVariant>

namespace pennarow {

namespace {

FolderIcons FindFolderIcons(const QStyle& style) {
#ifndef _WIN32
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor")) {
        // Qt's own folder pictures, which its styles fall back to; none if this Qt lacks them.
        const QString folder = QStringLiteral(":/qt-project.org/styles/commonstyle/images/");
        FolderIcons icons{PngIcon(folder + QStringLiteral("diropen-%1.png"), {16, 32}),
                          PngIcon(folder + QStringLiteral("dirclosed-%1.png"), {16, 32})};
        if (!icons.open.isNull() && !icons.closed.isNull())
            return icons;
    }
#endif
    return {style.standardIcon(QStyle::SP_DirOpenIcon), style.standardIcon(QStyle::SP_DirIcon)};
}

constexpr char kOpenProperty[] = "pennarowFolderOpenIcon";
constexpr char kClosedProperty[] = "pennarowFolderClosedIcon";

} // namespace

FolderIcons LoadFolderIcons(QStyle& style) {
    // Kept on the style they come from, so a later window reuses them and they go with it.
    if (const QVariant open = style.property(kOpenProperty); open.isValid())
        return {open.value<QIcon>(), style.property(kClosedProperty).value<QIcon>()};
    FolderIcons icons = FindFolderIcons(style);
    style.setProperty(kOpenProperty, icons.open);
    style.setProperty(kClosedProperty, icons.closed);
    return icons;
}

} // namespace pennarow
