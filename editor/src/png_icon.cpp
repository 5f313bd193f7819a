// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/png_icon.h>

#include <QImage>
#include <QImageReader>
#include <QPixmap>

namespace pennarow {

// Builds an icon from one PNG per requested side length, putting each side into the path pattern;
// files that can't be read are skipped, so the icon can come back empty.
QIcon PngIcon(const QString& pattern, std::initializer_list<int> sides) {
    QIcon icon;
    for (int side : sides) {
        QImageReader reader(pattern.arg(side), "png");
        reader.setAutoDetectImageFormat(false);
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace pennarow
