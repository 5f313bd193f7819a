// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The track being edited: which file the boxes show, its fields as they were read, which
// boxes the user has changed since, and the steps between the fields and the boxes. A field
// whose box was not changed is written back with the bytes it was read with, whatever the box
// could show of it.

#include <pennarow/read_back.h>
#include <pennarow/track_info.h>

#include <QString>

#include <array>
#include <bitset>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

class QPlainTextEdit;

namespace pennarow {

class LimitedLineEdit;

// The box of each field, in field order; Desc's box is the multi-line one.
struct FieldBoxes {
    std::array<LimitedLineEdit*, kFields.size()> lines{}; // nullptr at Desc
    QPlainTextEdit* misc = nullptr;
};

// One field that would not read back as its box shows it.
struct ReadBackLine {
    QString label;    // of the field's box
    QString readBack; // what a read would give, as the box would show it
    ReadBackReason reason;
};

struct ReadBackProblems {
    std::vector<ReadBackLine> lines; // in block order; empty when everything reads back
    std::size_t descShrink = 0;      // see ReadBackReport
    QString descLabel;
};

class TrackEdit {
public:
    // `editedChanged` is called whenever edited() changes.
    TrackEdit(const FieldBoxes& boxes, std::function<void(bool)> editedChanged);

    // Puts the fields read from the file into their boxes, each showing its beginning.
    // `block` is the file's first 4000 bytes they were read from.
    void show(const TrackInfo& info, const std::filesystem::path& folder,
              const std::filesystem::path& name, std::string block = {});
    // After a failed read: no file is shown; the boxes keep their text.
    void forget();

    bool showsTrack() const { return !name_.empty(); }
    const std::filesystem::path& folder() const { return folder_; }
    const std::filesystem::path& name() const { return name_; }
    std::filesystem::path file() const;

    // Whether any box of the shown track holds other text than it was given.
    bool edited() const { return edited_.any(); }
    // The user chose to drop the edits: the boxes keep their text, which counts as unedited.
    void dropEdits();

    // The fields to write: edited boxes as typed, every other field as it was read.
    TrackInfo gather() const;
    // The same over the fields another program left in the file: edited boxes as typed, every
    // other field as it is now.
    TrackInfo gatherOver(const TrackInfo& onDisk) const;
    // The fields whose boxes hold edits, in block order.
    std::vector<Field> editedFields() const;

    // The bytes the boxes were filled from (or last written); a save compares the file with
    // them.
    const std::string& block() const { return block_; }
    void setBlock(std::string block) { block_ = std::move(block); }
    // What of `gathered` would not read back as the boxes show it. A lap time typed as
    // "None Entered" is not listed: it is meant to read back empty.
    ReadBackProblems readBackProblems(const TrackInfo& gathered) const;
    // The edited values that are not what their labels ask for (Laps 3-126, ...), one line
    // each in block order; a warning, never a refusal.
    std::vector<QString> valueProblems(const TrackInfo& gathered) const;
    // After `written` was saved: the fields are now what a read of them gives. When that
    // differs from the boxes, the boxes show it.
    void saved(const TrackInfo& written);

private:
    QString boxText(std::size_t field) const;
    void setBox(std::size_t field, const QString& text);
    void boxChanged(std::size_t field);
    void takeBoxesAsShown();
    void setEdited(std::bitset<kFields.size()> edited);

    FieldBoxes boxes_;
    std::function<void(bool)> editedChanged_;
    std::filesystem::path folder_;
    std::filesystem::path name_;
    TrackInfo read_;
    std::string block_;
    std::array<QString, kFields.size()> shown_;
    std::bitset<kFields.size()> edited_;
    bool filling_ = false;
};

// The caption of the label that stands above a box, as the label shows it.
QString BoxLabelCaption(const QString& boxName);
// The same without a closing colon.
QString BoxLabel(const QString& boxName);
// The label's words alone, without the range or the unit in brackets: "Laps", "Track Length".
QString BoxLabelWords(const QString& boxName);

} // namespace pennarow
