#include <pennarow/frmedit.h>

#include <QCoreApplication>

namespace pennarow {

frmEdit::frmEdit(QWidget* parent)
    : QWidget(parent), ownSink_(std::make_unique<MessageBoxSink>()), sink_(ownSink_.get()) {
    Form_Load();
}

frmEdit::frmEdit(MessageSink& sink, QWidget* parent) : QWidget(parent), sink_(&sink) {
    Form_Load();
}

frmEdit::~frmEdit() = default;

void frmEdit::setAppFolder(const std::filesystem::path& folder) {
    AppFolder = folder;
}

void frmEdit::setExitAction(std::function<void()> action) {
    exitAction_ = std::move(action);
}

bool frmEdit::setDirPath(const std::filesystem::path& folder) {
    dirPath_ = folder;
    return true;
}

bool frmEdit::setFileListFolder(const std::filesystem::path& folder) {
    fileFolder_ = folder;
    return true;
}

bool frmEdit::selectTrackFile(const std::filesystem::path&) {
    return false;
}

std::filesystem::path frmEdit::selectedFileName() const {
    return {};
}

void frmEdit::setVisible(bool visible) {
    QWidget::setVisible(visible);
}

bool frmEdit::eventFilter(QObject* watched, QEvent* event) {
    return QWidget::eventFilter(watched, event);
}

void frmEdit::Form_Load() {
    setWindowTitle(QString::fromLatin1(kCaption));
    setFixedSize(383, 502);
}

} // namespace pennarow
