// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What the window keeps between runs: its size and place (maximised or not), the folder the
// file list showed and the track the boxes showed. Kept through QSettings in an ini file on
// both systems: ~/.config/pennarow/pennarow.ini on Linux ($XDG_CONFIG_HOME when set),
// %APPDATA%\pennarow\pennarow.ini on Windows, so that the file is the same in both and a
// portable copy leaves nothing in the registry. A file that cannot be settings (not a regular
// file, or far too large) is neither read nor written; one whose contents make no sense is
// ignored value by value and written afresh at the end.

#include <QByteArray>

#include <filesystem>
#include <memory>

class QSettings;

namespace pennarow {

class frmEdit;

struct WindowPlace {
    QByteArray geometry;           // QWidget::saveGeometry
    std::filesystem::path folder;  // the folder File1 listed
    std::filesystem::path track;   // the file name the boxes showed, in that folder; may be empty
};

// The user's settings; nullptr when the file is there but cannot be settings.
std::unique_ptr<QSettings> OpenUserSettings();

// What `settings` holds; whatever is missing or makes no sense is left empty.
WindowPlace ReadWindowPlace(QSettings& settings);
void WriteWindowPlace(QSettings& settings, const WindowPlace& place);

} // namespace pennarow
