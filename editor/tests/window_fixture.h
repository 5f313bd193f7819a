// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A real frmEdit on a temporary folder of track files, with its messages recorded.

#include "native_names.h"
#include "sample_track.h"

#include <pennarow/frmedit.h>
#include <pennarow/track_file.h>

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace pennarow::testing {

namespace fs = std::filesystem;

struct Shown {
    MessageIcon icon;
    QString text;
    Qt::CursorShape cursor; // over the window while the message was up
};

struct Asked {
    QString text;
    std::vector<Answer> answers;
};

// Records every message; answers each question with the next of `answers`, or Cancel.
class RecordingSink final : public MessageSink {
public:
    void show(QWidget* parent, MessageIcon icon, const QString& text) override {
        shown.push_back({icon, text, parent->cursor().shape()});
    }
    Answer ask(QWidget*, MessageIcon, const QString& text,
               const std::vector<Answer>& offered) override {
        asked.push_back({text, offered});
        if (answers.empty())
            return Answer::Cancel;
        const Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    std::vector<Shown> shown;
    std::vector<Asked> asked;
    std::deque<Answer> answers;
};

struct Launch {
    fs::path appFolder;
    fs::path trackFolder;
    fs::path trackFileName;
    bool operator==(const Launch&) const = default;
};

// Records the checker hand-offs instead of starting anything.
class RecordingLauncher final : public CheckerLauncher {
public:
    QString launch(const fs::path& appFolder, const fs::path& trackFolder,
                   const fs::path& trackFileName) override {
        launches.push_back({appFolder, trackFolder, trackFileName});
        return outcome;
    }
    void removeScript(const fs::path& appFolder) override { removed.push_back(appFolder); }
    std::vector<Launch> launches;
    std::vector<fs::path> removed;
    QString outcome = QStringLiteral("Check.exe started"); // what each launch reports
};

enum class Checker { Recorded, Real };

inline TrackInfo MonzaInfo() {
    return {.Name = "Aut\xF3"
                    "dromo Nazionale",
            .Country = "Italy",
            .Author = "Track Builder",
            .Year = "1998",
            .Event = "F1",
            .Desc = "Fast and flat.\r\nLong straights.",
            .Laps = "53",
            .Slot = "12",
            .Tyre = "20000",
            .LengthMeters = "5793",
            .LapRecord = "1:21.046",
            .LapRecordQualify = "1:19.525"};
}

inline std::string ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const fs::path& file, const std::string& bytes) {
    std::ofstream(file, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}

class WindowFixture {
public:
    WindowFixture()
        : root_(PathFromText(temp_.path())), tracks(root_ / "tracks"), app(root_ / "app") {
        fs::create_directories(tracks);
        fs::create_directories(app);
        // Saves journal into the test's own folder, never the user's.
        const QByteArray state = QFile::encodeName(QString::fromStdU16String((root_ / "state").u16string()));
        qputenv("XDG_STATE_HOME", state);
        qputenv("LOCALAPPDATA", state);
        // For the tests with the real checker: without one, a save writes no Check2.bat.
        WriteBytes(app / "Check.exe", "#!/bin/sh\n");
        fs::permissions(app / "Check.exe", fs::perms(0755));
    }

    ~WindowFixture() {
        // Before QTemporaryDir, whose QString names cannot reach a name that is not UTF-8.
        window.reset();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Creates the window on the tracks folder and shows it.
    frmEdit& open(Checker checker = Checker::Recorded) {
        window = checker == Checker::Real ? std::make_unique<frmEdit>(sink)
                                          : std::make_unique<frmEdit>(sink, launcher);
        window->setAppFolder(app);
        window->setExitAction([this] { ++exits; });
        window->setDirPath(tracks);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("The window was not shown");
        sink.shown.clear();
        return *window;
    }

    // Gives a box new text, as typing would.
    void type(const char* box, const QString& text) const {
        if (auto* multi = window->findChild<QPlainTextEdit*>(QString::fromLatin1(box)))
            multi->setPlainText(text);
        else
            control<QLineEdit>(box)->setText(text);
    }

    // The title as the window system shows it, with the modified mark worked in.
    QString shownTitle() const { return window->windowHandle()->title(); }

    fs::path writeTrack(const fs::path& name, const TrackInfo& info) const {
        WriteBytes(tracks / name, TrackBytes(info));
        return tracks / name;
    }

    template <class T> T* control(const char* name) const {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        Q_ASSERT(found != nullptr);
        return found;
    }

    QString text(const char* box) const {
        if (auto* multi = window->findChild<QPlainTextEdit*>(QString::fromLatin1(box)))
            return multi->toPlainText();
        return control<QLineEdit>(box)->text();
    }

    QStringList fileList() const {
        QStringList names;
        auto* list = control<QListWidget>("File1");
        for (int row = 0; row < list->count(); ++row)
            names << list->item(row)->text();
        return names;
    }

    // A mouse click on the file shown with this text.
    void clickFile(const QString& shown) const {
        auto* list = control<QListWidget>("File1");
        const QList<QListWidgetItem*> items = list->findItems(shown, Qt::MatchExactly);
        Q_ASSERT(items.size() == 1);
        list->scrollToItem(items.front());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualItemRect(items.front()).center());
    }

    // What a double-click sends: a click, then the second press as a double-click.
    void doubleClick(QListWidget* list, QListWidgetItem* item) const {
        const QPoint at = list->visualItemRect(item).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }

    void click(const char* button) const {
        QTest::mouseClick(control<QWidget>(button), Qt::LeftButton);
    }

    QString lastMessage() const { return sink.shown.empty() ? QString() : sink.shown.back().text; }

private:
    QTemporaryDir temp_;
    fs::path root_;

public:
    const fs::path tracks;
    const fs::path app;
    RecordingSink sink;
    RecordingLauncher launcher;
    std::unique_ptr<frmEdit> window;
    int exits = 0;
};

} // namespace pennarow::testing
