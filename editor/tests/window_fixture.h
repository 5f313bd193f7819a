#pragma once

// A real frmEdit on a temporary folder of track files, with its messages recorded.

#include "native_names.h"

#include <pennarow/frmedit.h>
#include <pennarow/track_file.h>

#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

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

class RecordingSink final : public MessageSink {
public:
    void show(QWidget* parent, MessageIcon icon, const QString& text) override {
        shown.push_back({icon, text, parent->cursor().shape()});
    }
    std::vector<Shown> shown;
};

inline TrackInfo MonzaInfo() {
    return {"Aut\xF3"
            "dromo Nazionale",
            "Italy",
            "Track Builder",
            "1998",
            "F1",
            "Fast and flat.\r\nLong straights.",
            "53",
            "12",
            "20000",
            "5793",
            "1:21.046",
            "1:19.525"};
}

// The block, its NUL fill and racing data that must survive every save.
inline std::string TrackBytes(const TrackInfo& info) {
    std::string bytes = ComposeBlock(info);
    bytes.resize(kBlockSize, '\0');
    for (int i = 0; i < 3000; ++i)
        bytes += static_cast<char>(i * 7 + 3);
    return bytes;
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
    }

    ~WindowFixture() {
        // Before QTemporaryDir, whose QString names cannot reach a name that is not UTF-8.
        window.reset();
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }

    // Creates the window on the tracks folder and shows it.
    frmEdit& open() {
        window = std::make_unique<frmEdit>(sink);
        window->setAppFolder(app);
        window->setExitAction([this] { ++exits; });
        window->setDirPath(tracks);
        window->show();
        if (!QTest::qWaitForWindowExposed(window.get()))
            qFatal("The window was not shown");
        sink.shown.clear();
        return *window;
    }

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
    std::unique_ptr<frmEdit> window;
    int exits = 0;
};

} // namespace pennarow::testing
