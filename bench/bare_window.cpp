// SPDX-License-Identifier: GPL-3.0-or-later
// The start-up baseline: a bare Qt program that shows one empty window of the program's size
// and ends once it has been painted, as pennarow does under PENNAROW_EXIT_WHEN_SHOWN.
// bench/startup.sh times whole processes of both on one display.

#include "exit_when_shown.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    window.setWindowTitle(QStringLiteral("Bare"));
    // The program's client area at 96 dots per inch: 5745 by 7530 twips.
    window.setFixedSize(383, 502);
    new pennarow::ExitWhenShown(window);
    window.show();
    return app.exec();
}
