#include <pennarow/message_sink.h>

#include <QMessageBox>

namespace pennarow {

void MessageBoxSink::show(QWidget* parent, MessageIcon icon, const QString& text) {
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::Information,
                    QString::fromLatin1(kCaption), text, QMessageBox::Ok, parent);
    box.exec();
}

} // namespace pennarow
