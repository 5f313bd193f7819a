// SPDX-License-Identifier: GPL-3.0-or-later
// The way from the window to the pack window, and back: File1's context menu and Ctrl+T open
// the folder File1 lists as a table; a track opened in the table shows in this window.

#include <pennarow/frmedit.h>
#include <pennarow/pack_window.h>

#include "drive_list.h"
#include "folder_listing.h"
#include "track_edit.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>

namespace pennarow {

frmEdit::~frmEdit() {
    // QWidget's own destructor moves the focus, when this is no longer a frmEdit.
    disconnect(qApp, nullptr, this, nullptr);
    // The pack windows use this window's message sink and checker launcher.
    for (const QPointer<PackWindow>& pack : packWindows_)
        delete pack.data();
}

void frmEdit::createPackAction() {
    auto* table = new QAction(QStringLiteral("Edit all tracks in this folder as a table\u2026"),
                              File1);
    table->setObjectName(QStringLiteral("actTable"));
    table->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    table->setShortcutVisibleInContextMenu(true);
    connect(table, &QAction::triggered, this, &frmEdit::File1_TableAsked);
    File1->addAction(table);
    File1->setContextMenuPolicy(Qt::ActionsContextMenu);
}

void frmEdit::File1_TableAsked() {
    openPackWindow(fileFolder_);
}

PackWindow* frmEdit::openPackWindow(const std::filesystem::path& folder) {
    std::erase_if(packWindows_, [](const QPointer<PackWindow>& pack) { return pack.isNull(); });
    // A folder already open in a table is shown again rather than read twice.
    for (const QPointer<PackWindow>& pack : packWindows_) {
        if (pack->folder() == folder) {
            pack->show();
            pack->raise();
            pack->activateWindow();
            return pack.data();
        }
    }
    auto* pack = new PackWindow(*sink_, *launcher_);
    pack->setAttribute(Qt::WA_DeleteOnClose);
    pack->setAppFolder(AppFolder);
    connect(pack, &PackWindow::trackOpenRequested, this, [this](const std::filesystem::path& file) {
        show();
        raise();
        activateWindow();
        openPath(file);
    });
    packWindows_.emplace_back(pack);
    pack->openFolder(folder);
    pack->show();
    return pack;
}

bool frmEdit::closePackWindows() {
    for (const QPointer<PackWindow>& pack : packWindows_) {
        if (!pack.isNull() && !pack->close())
            return false;
    }
    return true;
}

} // namespace pennarow
