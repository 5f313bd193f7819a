// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/window_settings.h>

#include "native_names.h"

#include <QFileInfo>
#include <QSettings>

namespace pennarow {

namespace {

// A few hundred bytes are all the program ever writes.
constexpr qint64 kMostSettingsBytes = 64 * 1024;

const QString kGeometry = QStringLiteral("window/geometry");
const QString kFolder = QStringLiteral("window/folder");
const QString kTrack = QStringLiteral("window/track");

std::filesystem::path PathValue(QSettings& settings, const QString& key) {
    const QVariant value = settings.value(key);
    // What QSettings made of a hand-edited line may be a list or a number.
    if (!value.canConvert<QByteArray>() || value.typeId() == QMetaType::QStringList)
        return {};
    const std::filesystem::path path = PathFromData(value);
    // A NUL would cut the name the system sees short.
    if (path.native().find(std::filesystem::path::value_type(0)) != std::string::npos)
        return {};
    return path;
}

} // namespace

std::unique_ptr<QSettings> OpenUserSettings() {
    auto settings = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                                QStringLiteral("pennarow"),
                                                QStringLiteral("pennarow"));
    // Looked at before QSettings reads it: a FIFO would stall the start, a huge file slow it.
    const QFileInfo file(settings->fileName());
    if (file.exists() && (!file.isFile() || file.size() > kMostSettingsBytes))
        return nullptr;
    return settings;
}

WindowPlace ReadWindowPlace(QSettings& settings) {
    WindowPlace place;
    const QVariant geometry = settings.value(kGeometry);
    if (geometry.typeId() == QMetaType::QByteArray)
        place.geometry = geometry.toByteArray();
    place.folder = PathValue(settings, kFolder);
    place.track = PathValue(settings, kTrack);
    // Only a plain name in that folder; never a path that leads elsewhere.
    if (place.folder.empty() || !place.folder.is_absolute() ||
        place.track != place.track.filename() || place.track == "." || place.track == "..")
        place.track.clear();
    if (!place.folder.is_absolute())
        place.folder.clear();
    return place;
}

void WriteWindowPlace(QSettings& settings, const WindowPlace& place) {
    settings.setValue(kGeometry, place.geometry);
    settings.setValue(kFolder, PathData(place.folder));
    settings.setValue(kTrack, PathData(place.track));
    settings.sync();
}

} // namespace pennarow
