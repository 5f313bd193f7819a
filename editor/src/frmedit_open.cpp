// SPDX-License-Identifier: GPL-3.0-or-later
// Opening a path named on the command line or dropped onto the window. Both go through the
// lists' own entry points, so whatever those ask or report applies here as well.

#include <pennarow/frmedit.h>

#include "messages.h"
#include "native_names.h"

#include <pennarow/folder_entries.h>
#include <pennarow/long_paths.h>
#include <pennarow/paths.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace pennarow {

namespace {

namespace fs = std::filesystem;

enum class TargetKind { Unreadable, Folder, File };

struct OpenTarget {
    TargetKind kind = TargetKind::Unreadable;
    fs::path folder; // absolute, the folder to open in the lists
    fs::path name;   // for a file: its name alone
    std::error_code error;
};

// "link/.." is the folder above the link's target, not the folder that holds the link, so a
// folder written with ".." is resolved on disk; any other is only tidied ("a/./b", "a//b/").
fs::path CleanFolder(const fs::path& folder, std::error_code& error) {
    if (std::any_of(folder.begin(), folder.end(),
                    [](const fs::path& part) { return part == ".."; }))
        return fs::canonical(folder, error);
    fs::path clean = folder.lexically_normal();
    if (!clean.has_filename() && clean != clean.root_path())
        clean = clean.parent_path();
    return clean;
}

OpenTarget ResolveOpenTarget(const fs::path& path) {
    OpenTarget target;
    if (path.empty()) {
        target.error = std::make_error_code(std::errc::no_such_file_or_directory);
        return target;
    }
    // The lists show folders as people read them: "\\?\C:\Tracks" opens as C:\Tracks (its
    // files are still reached at any length).
    const fs::path absolute = fs::absolute(WithoutLongPrefix(path), target.error);
    if (target.error)
        return target;
    const PathStatus status = StatusOf(absolute);
    target.error = status.kind == PathKind::Missing && !status.error
                       ? std::make_error_code(std::errc::no_such_file_or_directory)
                       : status.error;
    if (target.error)
        return target;
    if (status.kind == PathKind::Folder) {
        target.folder = CleanFolder(absolute, target.error);
        target.kind = target.error ? TargetKind::Unreadable : TargetKind::Folder;
        return target;
    }
    target.name = absolute.filename();
    target.folder = CleanFolder(absolute.parent_path(), target.error);
    target.kind = target.error ? TargetKind::Unreadable : TargetKind::File;
    return target;
}

std::optional<fs::path> LocalPath(const QUrl& url) {
    if (!url.isLocalFile())
        return std::nullopt;
#ifdef _WIN32
    return PathFromText(url.toLocalFile());
#else
    // The name's own bytes are the percent-encoded ones; toLocalFile would read them as UTF-8
    // and lose a name that is not.
    if (!url.host().isEmpty())
        return std::nullopt;
    const QByteArray bytes =
        QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
    return fs::path(bytes.toStdString());
#endif
}

// The one local file or folder a drag carries; nothing when it carries anything else or more.
std::optional<fs::path> DraggedPath(const QMimeData* data) {
    if (data == nullptr || !data->hasUrls())
        return std::nullopt;
    const QList<QUrl> urls = data->urls();
    if (urls.size() != 1)
        return std::nullopt;
    return LocalPath(urls.front());
}

// Takes a drag that carries one local file or folder, and opens what a drop of one carries.
// Always as a copy: opening reads a file and never takes it, and a drop accepted as a move
// would let its source delete the file.
bool TakeFileDrag(frmEdit& window, QDropEvent* event) {
    const std::optional<fs::path> path = DraggedPath(event->mimeData());
    if (!path || !event->possibleActions().testFlag(Qt::CopyAction))
        return false;
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // Once the drop is over: a message box inside it would keep the drag's source waiting.
    if (event->type() == QEvent::Drop)
        QTimer::singleShot(0, &window, [&window, path = *path] { window.openPath(path); });
    return true;
}

// The boxes take dropped text of their own. A drag that carries a file is the window's, so a
// track dropped onto a box opens instead of putting its address into the box.
class FileDragFilter final : public QObject {
public:
    explicit FileDragFilter(frmEdit& window) : QObject(&window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if ((type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) &&
            DraggedPath(static_cast<QDropEvent*>(event)->mimeData())) {
            TakeFileDrag(window_, static_cast<QDropEvent*>(event));
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    frmEdit& window_;
};

} // namespace

bool frmEdit::openPath(const fs::path& path) {
    const OpenTarget target = ResolveOpenTarget(path);
    switch (target.kind) {
    case TargetKind::Unreadable:
        message(MessageIcon::Error,
                PathUnreadableText(DisplayName(path), ReasonText(target.error)));
        return false;
    case TargetKind::Folder:
        return setDirPath(target.folder);
    case TargetKind::File:
        break;
    }
    // A file of the folder the lists show is selected there; otherwise, or when it is newer
    // than the list, the lists open its folder first.
    if (dirPath() == target.folder && fileListFolder() == target.folder &&
        selectTrackFile(target.name))
        return true;
    if (!setDirPath(target.folder))
        return false;
    if (selectTrackFile(target.name))
        return true;
    message(MessageIcon::Information, NotInFileListText(DisplayName(JoinFolderAndName(
                                          target.folder.native(), target.name.native()))));
    return false;
}

void frmEdit::acceptFileDrops() {
    setAcceptDrops(true);
    auto* filter = new FileDragFilter(*this);
    for (QWidget* child : findChildren<QWidget*>()) {
        if (child->acceptDrops())
            child->installEventFilter(filter);
    }
}

void frmEdit::dragEnterEvent(QDragEnterEvent* event) {
    TakeFileDrag(*this, event);
}

void frmEdit::dragMoveEvent(QDragMoveEvent* event) {
    TakeFileDrag(*this, event);
}

void frmEdit::dropEvent(QDropEvent* event) {
    TakeFileDrag(*this, event);
}

} // namespace pennarow
