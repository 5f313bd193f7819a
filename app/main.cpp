// SPDX-License-Identifier: GPL-3.0-or-later
// Starts Pennarow: one window, on the file or folder the command line names if it names one,
// or with --table the pack window on a folder. Qt's own options still apply; --version,
// --help and --table are ours.

#include "exit_when_shown.h"
#include "font_warmup.h"

#include <pennarow/frmedit.h>
#include <pennarow/pack_window.h>
#include <pennarow/png_icon.h>
#include <pennarow/version.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

// The path an argument names. On Linux the argument's own bytes, found again in argv (from
// which QApplication has taken its own options): the text Qt made of them loses a name that
// is not valid in the locale's encoding.
std::filesystem::path ArgumentPath(const QString& argument, int argc, char** argv) {
#ifdef _WIN32
    (void)argc;
    (void)argv;
    return std::filesystem::path(argument.toStdWString());
#else
    for (int i = 1; i < argc; ++i) {
        if (QFile::decodeName(argv[i]) == argument)
            return std::filesystem::path(std::string(argv[i]));
    }
    return std::filesystem::path(QFile::encodeName(argument).toStdString());
#endif
}

} // namespace

int main(int argc, char* argv[]) {
    pennarow::FontWarmUp fonts;
    QApplication app(argc, argv);
    fonts.finish();
    QApplication::setApplicationName(QStringLiteral("Pennarow"));
    // No display name: Qt would add it to every title ("Pennarow* \u2014 Pennarow").
    QApplication::setApplicationVersion(QString::fromLatin1(pennarow::kVersion));
    // Lets a Wayland desktop match the window to pennarow.desktop and its icon.
    QApplication::setDesktopFileName(QStringLiteral("pennarow"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Edits the info block of ZQ3 track files."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument(
        QStringLiteral("path"),
        QStringLiteral("A track file to open, or a folder to open the lists on."),
        QStringLiteral("[FILE|FOLDER]"));
    const QCommandLineOption tableOption(
        QStringLiteral("table"),
        QStringLiteral("Open every track of FOLDER as one table to sort, filter and edit many "
                       "at a time; without a FOLDER, asks for one."));
    parser.addOption(tableOption);
    parser.process(app);
    const QStringList paths = parser.positionalArguments();
    if (paths.size() > 1) {
        std::fputs("pennarow: give one file or folder at most; see pennarow --help\n", stderr);
        return 2;
    }

    // Up to 64 pixels: the window's icon goes to the display in every size it has, and larger
    // ones (the launcher's) come from the installed icon theme.
    QApplication::setWindowIcon(
        pennarow::PngIcon(QStringLiteral(":/icons/pennarow-%1.png"), {16, 32, 48, 64}));

    pennarow::frmEdit w;
    if (parser.isSet(tableOption)) {
        // The editor window stays hidden until a track is opened from the table.
        std::filesystem::path folder;
        if (!paths.isEmpty()) {
            folder = ArgumentPath(paths.front(), argc, argv);
        } else {
            const QString chosen = QFileDialog::getExistingDirectory(
                nullptr, QStringLiteral("Edit all tracks in a folder as a table"),
                QDir::homePath());
            if (chosen.isEmpty())
                return 0;
            folder = ArgumentPath(chosen, argc, argv);
        }
        pennarow::PackWindow* pack = w.openPackWindow(folder);
        if (pennarow::ExitWhenShownWanted())
            new pennarow::ExitWhenShown(*pack);
        return app.exec();
    }
    if (pennarow::ExitWhenShownWanted())
        new pennarow::ExitWhenShown(w);
    w.show();
    if (!paths.isEmpty()) {
        // Inside the event loop, so that a message it gives stands over the shown window.
        QTimer::singleShot(
            0, &w, [&w, path = ArgumentPath(paths.front(), argc, argv)] { w.openPath(path); });
    }
    return app.exec();
}
