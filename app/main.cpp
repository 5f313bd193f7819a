// SPDX-License-Identifier: GPL-3.0-or-later
// Starts Pennarow: one window, on the file or folder the command line names if it names one,
// or with --table the pack window on a folder.
// The command line is read before QApplication exists, so that --help, --version and a
// mistake in it need no display; Qt's own options still apply.

#include "command_line.h"
#include "exit_when_shown.h"
#include "font_warmup.h"

#include <pennarow/frmedit.h>
#include <pennarow/pack_window.h>
#include <pennarow/png_icon.h>
#include <pennarow/version.h>
#include <pennarow/window_settings.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QSettings>
#include <QTimer>

#include <csignal>

int main(int argc, char* argv[]) {
#ifdef SIGXFSZ
    // A file size limit then fails a write with EFBIG, and the writer and the checker copy put
    // things back, instead of the program dying part-way through a block.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
    const std::vector<pennarow::NativeArgument> arguments = pennarow::ProgramArguments(argc, argv);
    const pennarow::CommandLine commandLine = pennarow::ParseCommandLine(arguments);
    switch (commandLine.action) {
    case pennarow::StartAction::Help:
        pennarow::PrintInformation(pennarow::HelpText());
        return 0;
    case pennarow::StartAction::Version:
        pennarow::PrintInformation(pennarow::VersionText());
        return 0;
    case pennarow::StartAction::Error:
        pennarow::PrintError(commandLine.error + "\n");
        return commandLine.exitStatus;
    case pennarow::StartAction::Run:
        break;
    }

    pennarow::FontWarmUp fonts;
    QApplication app(argc, argv);
    fonts.finish();
    QApplication::setApplicationName(QStringLiteral("Pennarow"));
    // No display name: Qt would add it to every title ("Pennarow* \u2014 Pennarow").
    QApplication::setApplicationVersion(QString::fromLatin1(pennarow::kVersion));
    // Lets a Wayland desktop match the window to pennarow.desktop and its icon.
    QApplication::setDesktopFileName(QStringLiteral("pennarow"));

    // Up to 64 pixels: the window's icon goes to the display in every size it has, and larger
    // ones (the launcher's) come from the installed icon theme.
    QApplication::setWindowIcon(
        pennarow::PngIcon(QStringLiteral(":/icons/pennarow-%1.png"), {16, 32, 48, 64}));

    // The window's size and place always; the folder and track only when asked (--last), as
    // the desktop entry does: from a shell the lists open on the current folder.
    const std::unique_ptr<QSettings> settings = pennarow::OpenUserSettings();
    const pennarow::WindowPlace place =
        settings ? pennarow::ReadWindowPlace(*settings) : pennarow::WindowPlace{};

    pennarow::frmEdit w;
    w.restorePlacement(place.geometry);
    if (commandLine.table) {
        // The editor window stays hidden until a track is opened from the table.
        std::filesystem::path folder;
        if (!commandLine.paths.empty()) {
            folder = commandLine.paths.front();
        } else {
            const QString chosen = QFileDialog::getExistingDirectory(
                nullptr, QStringLiteral("Edit all tracks in a folder as a table"),
                QDir::homePath());
            if (chosen.isEmpty())
                return 0;
#ifdef _WIN32
            folder = std::filesystem::path(QDir::toNativeSeparators(chosen).toStdWString());
#else
            folder = std::filesystem::path(QFile::encodeName(chosen).toStdString());
#endif
        }
        pennarow::PackWindow* pack = w.openPackWindow(folder);
        if (pennarow::ExitWhenShownWanted())
            new pennarow::ExitWhenShown(*pack);
        // The settings keep the editor window's place, which a table run may never show.
        return app.exec();
    }
    if (pennarow::ExitWhenShownWanted())
        new pennarow::ExitWhenShown(w);
    w.show();
    // Tracks a save that did not finish left half-written get their old blocks back first,
    // with a message over the shown window.
    QTimer::singleShot(0, &w, [&w] { w.recoverTornWrites(); });
    // Inside the event loop, so that a message it gives stands over the shown window.
    if (!commandLine.paths.empty()) {
        // Of several, the first: its folder's tracks are then in the file list.
        QTimer::singleShot(0, &w, [&w, path = commandLine.paths.front()] { w.openPath(path); });
    } else if (commandLine.last) {
        QTimer::singleShot(0, &w, [&w, &place] { w.openPlace(place); });
    }
    const int status = app.exec();
    if (settings)
        pennarow::WriteWindowPlace(*settings, w.place());
    return status;
}
