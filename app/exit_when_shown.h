// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// For the start-up benchmark only: ends the process as soon as a window has been painted
// once and its picture handed to the display, so that a whole process, from its start until
// a person could see the window, can be timed from outside. Used when the environment sets
// PENNAROW_EXIT_WHEN_SHOWN; the bare baseline program uses it always.

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <cstdlib>

namespace pennarow {

inline bool ExitWhenShownWanted() {
    return qEnvironmentVariableIsSet("PENNAROW_EXIT_WHEN_SHOWN");
}

class ExitWhenShown final : public QObject {
public:
    explicit ExitWhenShown(QWidget& window) : QObject(&window) { window.installEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // The paint's picture goes to the display once the paint returns; the next turn of
        // the event loop comes after that. No clean-up: what is timed ends there.
        if (event->type() == QEvent::Paint && !armed_) {
            armed_ = true;
            QTimer::singleShot(0, [] { std::_Exit(0); });
        }
        return false;
    }

private:
    bool armed_ = false;
};

} // namespace pennarow
