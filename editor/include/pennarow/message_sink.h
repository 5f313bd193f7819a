#pragma once

// Every message of the window goes through this interface, so that tests can record what
// would have been shown instead of running a modal loop.

#include <QString>

class QWidget;

namespace pennarow {

inline constexpr const char* kCaption = "Pennarow";

enum class MessageIcon { Information, Error };

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Shows a modal box with one OK button and the caption "Pennarow", and returns when it
    // is closed.
    virtual void show(QWidget* parent, MessageIcon icon, const QString& text) = 0;
};

// The real boxes, on QMessageBox.
class MessageBoxSink final : public MessageSink {
public:
    void show(QWidget* parent, MessageIcon icon, const QString& text) override;
};

} // namespace pennarow
