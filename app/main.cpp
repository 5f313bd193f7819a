// Starts Pennarow: one window. Qt's own options still apply; --version and --help are ours.

#include "exit_when_shown.h"
#include "font_warmup.h"

#include <pennarow/frmedit.h>
#include <pennarow/png_icon.h>
#include <pennarow/version.h>

#include <QApplication>
#include <QCommandLineParser>
#include <QIcon>

int main(int argc, char* argv[]) {
    const pennarow::FontWarmUp fonts;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pennarow"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pennarow"));
    QApplication::setApplicationVersion(QString::fromLatin1(pennarow::kVersion));
    // Lets a Wayland desktop match the window to pennarow.desktop and its icon.
    QApplication::setDesktopFileName(QStringLiteral("pennarow"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Edits the info block of ZQ3 track files."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(app);

    // Up to 64 pixels: the window's icon goes to the display in every size it has, and larger
    // ones (the launcher's) come from the installed icon theme.
    QApplication::setWindowIcon(
        pennarow::PngIcon(QStringLiteral(":/icons/pennarow-%1.png"), {16, 32, 48, 64}));

    pennarow::frmEdit w;
    if (pennarow::ExitWhenShownWanted())
        new pennarow::ExitWhenShown(w);
    w.show();
    return app.exec();
}
