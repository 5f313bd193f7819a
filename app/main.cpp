// Starts Pennarow: one window, no command line of its own (Qt's options still apply).

#include <pennarow/frmedit.h>

#include <QApplication>
#include <QIcon>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Pennarow"));
    QApplication::setApplicationDisplayName(QStringLiteral("Pennarow"));
    // Lets a Wayland desktop match the window to pennarow.desktop and its icon.
    QApplication::setDesktopFileName(QStringLiteral("pennarow"));

    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/pennarow-%1.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);

    pennarow::frmEdit w;
    w.show();
    return app.exec();
}
