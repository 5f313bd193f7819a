// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Every message and question of the window goes through this interface, so that tests can
// record what would have been shown, and answer, instead of running a modal loop.

#include <QString>

#include <vector>

class QWidget;

namespace pennarow {

inline constexpr const char* kCaption = "Pennarow";

enum class MessageIcon { Information, Warning, Error };

// The buttons a question can offer.
enum class Answer { Save, SaveAnyway, Discard, Reload, Overwrite, Undo, Cancel };

class MessageSink {
public:
    virtual ~MessageSink() = default;
    // Shows a modal box with one OK button and the caption "Pennarow", and returns when it
    // is closed.
    virtual void show(QWidget* parent, MessageIcon icon, const QString& text) = 0;
    // Shows a modal box with the caption "Pennarow" and one button for each answer, in that
    // order; Cancel, which must be among them, is the default and what Esc or closing the box
    // chooses. Returns the answer chosen.
    virtual Answer ask(QWidget* parent, MessageIcon icon, const QString& text,
                       const std::vector<Answer>& answers) = 0;
};

// The real boxes, on QMessageBox.
class MessageBoxSink final : public MessageSink {
public:
    void show(QWidget* parent, MessageIcon icon, const QString& text) override;
    Answer ask(QWidget* parent, MessageIcon icon, const QString& text,
               const std::vector<Answer>& answers) override;
};

} // namespace pennarow
