// SPDX-License-Identifier: GPL-3.0-or-later
// Starts Pennarow: one window, on the file or folder the command line names if it names one.
// The command line is read before QApplication exists, so that --help, --version and a
// mistake in it need no display; Qt's own options still apply.

#include "command_line.h"
#include "exit_when_shown.h"
#include "font_warmup.h"

#include <pennarow/frmedit.h>
#include <pennarow/png_icon.h>
#include <pennarow/version.h>

#include <QApplication>
#include <QIcon>
#include <QTimer>

int main(int argc, char* argv[]) {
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

    pennarow::frmEdit w;
    if (pennarow::ExitWhenShownWanted())
        new pennarow::ExitWhenShown(w);
    w.show();
    if (!commandLine.paths.empty()) {
        // Of several, the first: its folder's tracks are then in the file list, the others a
        // click away. Inside the event loop, so that a message it gives stands over the window.
        QTimer::singleShot(0, &w, [&w, path = commandLine.paths.front()] { w.openPath(path); });
    }
    return app.exec();
}
