// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The pack window's table: one row per track file of a folder, a column for the file and one
// for each field of the field table, in its order. The model keeps each track's fields as read
// (packed into one string) and the user's edits beside them; it sorts and filters by itself,
// so that 50,000 rows sort in a few milliseconds, and every edit goes through its undo stack.

#include <pennarow/field_change.h>
#include <pennarow/track_file.h>
#include <pennarow/track_info.h>

#include <QAbstractTableModel>
#include <QString>
#include <QUndoStack>

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pennarow {

// The twelve fields of a track in one string, so that a row costs little more than its values.
class PackedFields {
public:
    PackedFields() = default;
    explicit PackedFields(const TrackInfo& info);
    std::string_view value(std::size_t field) const;
    TrackInfo info() const;
    std::size_t bytes() const { return bytes_.capacity(); }

private:
    std::string bytes_;
    std::array<std::uint16_t, kFields.size()> ends_{};
};

// One track file of the folder.
struct PackTrack {
    std::filesystem::path file; // relative to the table's folder
    ReadOutcome outcome = ReadOutcome::ReadFailed;
    std::string reason; // UTF-8: why a file has no fields
    PackedFields fields; // as read, for Supported
};

// Which rows the filter keeps: text found in any column, or with "Key:text" (a field's key or
// "File", letter case aside) in that column only. Letter case does not count.
struct PackFilter {
    int column = -1; // -1: any
    QString text;
};
PackFilter ParsePackFilter(const QString& text);

class PackModel final : public QAbstractTableModel {
    Q_OBJECT

public:
    static constexpr int kFileColumn = 0;
    static constexpr int FieldColumn(Field field) { return static_cast<int>(field) + 1; }

    explicit PackModel(QObject* parent = nullptr);
    ~PackModel() override;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // One cell, as one step of the undo stack.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    // Numbers (Laps, Slot, Tyre, LengthMeters) as numbers, lap times as times, the rest as
    // text, letter case aside; what does not parse sorts after what does, and files without
    // fields come last. Edited values sort as shown.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    // The column last sorted by, -1 for none (the order the files were found in).
    int sortColumn() const { return sortColumn_; }
    Qt::SortOrder sortOrder() const { return sortOrder_; }

    // ---- Loading
    void clear();
    void append(std::vector<PackTrack> tracks);
    std::size_t trackCount() const { return tracks_.size(); }
    const PackTrack& track(std::size_t index) const { return tracks_[index]; }
    // The track a shown row stands for.
    std::size_t trackAt(int row) const { return static_cast<std::size_t>(shown_[row]); }
    // The shown row of a track, -1 when the filter hides it.
    int rowOf(std::size_t track) const { return position_[track]; }

    // ---- Filter
    void setFilter(const QString& text);
    QString filterText() const { return filterText_; }

    // ---- Edits, each one step of undoStack()
    QUndoStack* undoStack() { return &undo_; }
    // Puts `text` into `column` of every given row (shown rows); rows without fields are
    // passed over. False when no cell could take it.
    bool fill(int column, const std::vector<int>& rows, const QString& text);
    // Lines of tab-separated values from a spreadsheet, from `at` down and to the right; a
    // single value goes into `column` of every row of `rows` when there are several.
    bool paste(const QModelIndex& at, const std::vector<int>& rows, const QString& text);
    // Drops the edits of the given rows.
    bool revert(const std::vector<int>& rows);

    bool edited() const { return editedTracks_ > 0; }
    bool isEdited(const QModelIndex& index) const;
    std::size_t editedTrackCount() const { return editedTracks_; }
    // The tracks with edits, in table order, and each one's edits as changes to save.
    std::vector<std::size_t> editedTracks() const;
    std::vector<FieldChange> changes(std::size_t track) const;
    // The track as it should now be on disk: its fields become `info`, its edits go.
    void setSaved(std::size_t track, const TrackInfo& info);
    // The file holds `info` now (an undone save); the track's edits stay.
    void setFields(std::size_t track, const TrackInfo& info);
    // The shown fields of a track: edits as typed (in the code page, "?" for what it lacks).
    TrackInfo shownInfo(std::size_t track) const;

    // What a cell shows: its value as one line, control characters escaped.
    QString shownText(std::size_t track, int column) const;

    // How a cell changes in one step.
    struct CellChange {
        std::size_t track;
        std::size_t field;
        std::optional<QString> before; // nullopt: the value as read
        std::optional<QString> after;
    };
    void applyCells(const std::vector<CellChange>& changes, bool forward);

signals:
    void editedChanged(bool edited);
    // The number of shown or of all rows changed.
    void countsChanged();

private:
    using Edits = std::array<std::optional<QString>, kFields.size()>;

    QString editText(std::size_t track, std::size_t field) const;
    const std::optional<QString>* edit(std::size_t track, std::size_t field) const;
    bool matches(std::size_t track) const;
    void setShown(std::vector<int> shown);
    void rebuildPositions();
    void pushCells(std::vector<CellChange> changes, const QString& what);
    std::optional<CellChange> cellChange(std::size_t track, int column, const QString& text) const;

    std::vector<PackTrack> tracks_;
    std::vector<std::unique_ptr<Edits>> edits_; // beside tracks_, nullptr when none
    std::size_t editedTracks_ = 0;
    std::vector<int> order_;    // every track, in the sort order
    std::vector<int> shown_;    // the tracks the filter keeps, in the sort order
    std::vector<int> position_; // each track's row in shown_, or -1
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    QString filterText_;
    PackFilter filter_;
    QUndoStack undo_;
};

// Sort keys, exposed for the tests: a number ("12", " 3.5"), a lap time ("1:21.046",
// "0:59.9", "59.9", "1:02:03.4") in seconds; nullopt for anything else.
std::optional<double> PackNumber(std::string_view text);
std::optional<double> PackLapTime(std::string_view text);

} // namespace pennarow
