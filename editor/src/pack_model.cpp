// SPDX-License-Identifier: GPL-3.0-or-later
#include "pack_model.h"

#include "control_table.h"
#include "native_names.h"
#include "track_edit.h"

#include <pennarow/codepage.h>
#include <pennarow/format.h>

#include <QApplication>
#include <QFont>
#include <QPalette>

#include <algorithm>
#include <limits>
#include <utility>

namespace pennarow {

namespace {

constexpr int kColumns = static_cast<int>(kFields.size()) + 1;

QString Decode(std::string_view bytes) {
    return QString::fromStdU16String(DecodeCodePage(bytes));
}

// A value on one line: line breaks, NULs and other controls as escapes, as `show` writes them.
QString OneLine(const QString& text) {
    const bool plain = std::none_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F);
    });
    if (plain)
        return text;
    return QString::fromStdString(EscapeControls(text.toStdString()));
}

std::optional<Field> FieldOfColumn(int column) {
    if (column < 1 || column >= kColumns)
        return std::nullopt;
    return kFields[static_cast<std::size_t>(column - 1)].field;
}

bool IsNumberField(Field field) {
    return field == Field::Laps || field == Field::Slot || field == Field::Tyre ||
           field == Field::LengthMeters;
}

std::string_view Trimmed(std::string_view text) {
    text = text.substr(0, text.find('\0'));
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Digits with at most one decimal point; the whole text.
std::optional<double> Decimal(std::string_view text) {
    if (text.empty())
        return std::nullopt;
    double value = 0;
    double scale = 0;
    bool digits = false;
    for (const char c : text) {
        if (c == '.' && scale == 0) {
            scale = 1;
        } else if (c >= '0' && c <= '9') {
            digits = true;
            if (scale == 0) {
                value = value * 10 + (c - '0');
            } else {
                scale /= 10;
                value += (c - '0') * scale;
            }
        } else {
            return std::nullopt;
        }
    }
    return digits ? std::optional<double>(value) : std::nullopt;
}

// How a row compares in a column: what parsed, then what did not, then files without fields.
struct SortKey {
    int kind = 2;
    double number = 0;
    QString text;
};

bool Less(const SortKey& a, const SortKey& b) {
    if (a.kind != b.kind)
        return a.kind < b.kind;
    if (a.kind == 0)
        return a.number < b.number;
    return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
}

std::vector<int> RowsOnce(std::vector<int> rows) {
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

class CellsCommand final : public QUndoCommand {
public:
    CellsCommand(PackModel& model, std::vector<PackModel::CellChange> changes, const QString& text)
        : QUndoCommand(text), model_(model), changes_(std::move(changes)) {}
    void redo() override { model_.applyCells(changes_, true); }
    void undo() override { model_.applyCells(changes_, false); }

private:
    PackModel& model_;
    std::vector<PackModel::CellChange> changes_;
};

} // namespace

// ---- PackedFields --------------------------------------------------------------------------

PackedFields::PackedFields(const TrackInfo& info) {
    std::size_t size = 0;
    for (const FieldDef& def : kFields)
        size += (info.*def.member).size();
    bytes_.reserve(size);
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        bytes_ += info.*kFields[i].member;
        ends_[i] = static_cast<std::uint16_t>(bytes_.size());
    }
}

std::string_view PackedFields::value(std::size_t field) const {
    const std::size_t begin = field == 0 ? 0 : ends_[field - 1];
    return std::string_view(bytes_).substr(begin, ends_[field] - begin);
}

TrackInfo PackedFields::info() const {
    TrackInfo info;
    for (std::size_t i = 0; i < kFields.size(); ++i)
        info.*kFields[i].member = std::string(value(i));
    return info;
}

// ---- Filter --------------------------------------------------------------------------------

PackFilter ParsePackFilter(const QString& text) {
    const qsizetype colon = text.indexOf(QLatin1Char(':'));
    if (colon > 0) {
        const QString key = text.left(colon).trimmed();
        const auto named = [&key](std::string_view name) {
            return key.compare(QLatin1String(name.data(), static_cast<qsizetype>(name.size())),
                               Qt::CaseInsensitive) == 0;
        };
        if (named("File"))
            return {PackModel::kFileColumn, text.mid(colon + 1).trimmed()};
        for (const FieldDef& def : kFields) {
            if (named(def.key))
                return {PackModel::FieldColumn(def.field), text.mid(colon + 1).trimmed()};
        }
    }
    return {-1, text.trimmed()};
}

// ---- Sort keys -----------------------------------------------------------------------------

std::optional<double> PackNumber(std::string_view text) {
    return Decimal(Trimmed(text));
}

std::optional<double> PackLapTime(std::string_view text) {
    text = Trimmed(text);
    // Up to two "m:" or "h:m:" parts before the seconds.
    double seconds = 0;
    for (int parts = 0;; ++parts) {
        const std::size_t colon = text.find(':');
        if (colon == std::string_view::npos)
            break;
        if (parts == 2)
            return std::nullopt;
        const std::string_view whole = text.substr(0, colon);
        if (whole.find('.') != std::string_view::npos)
            return std::nullopt;
        const std::optional<double> value = Decimal(whole);
        if (!value)
            return std::nullopt;
        seconds = (seconds + *value) * 60;
        text.remove_prefix(colon + 1);
    }
    const std::optional<double> rest = Decimal(text);
    if (!rest)
        return std::nullopt;
    return seconds + *rest;
}

// ---- The model -----------------------------------------------------------------------------

PackModel::PackModel(QObject* parent) : QAbstractTableModel(parent) {}

PackModel::~PackModel() {
    // The commands refer to the model; they go first.
    undo_.clear();
}

int PackModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int PackModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : kColumns;
}

const std::optional<QString>* PackModel::edit(std::size_t track, std::size_t field) const {
    const Edits* edits = edits_[track].get();
    if (edits == nullptr || !(*edits)[field])
        return nullptr;
    return &(*edits)[field];
}

QString PackModel::editText(std::size_t track, std::size_t field) const {
    if (const std::optional<QString>* typed = edit(track, field))
        return **typed;
    return Decode(tracks_[track].fields.value(field));
}

QString PackModel::shownText(std::size_t track, int column) const {
    const PackTrack& t = tracks_[track];
    if (column == kFileColumn)
        return DisplayName(t.file);
    if (t.outcome != ReadOutcome::Supported)
        return column == 1 ? QString::fromStdString(t.reason) : QString();
    return OneLine(editText(track, static_cast<std::size_t>(column - 1)));
}

bool PackModel::isEdited(const QModelIndex& index) const {
    const std::optional<Field> field = FieldOfColumn(index.column());
    return index.isValid() && field &&
           edit(trackAt(index.row()), static_cast<std::size_t>(*field)) != nullptr;
}

QVariant PackModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const std::size_t track = trackAt(index.row());
    const PackTrack& t = tracks_[track];
    const bool hasFields = t.outcome == ReadOutcome::Supported;
    switch (role) {
    case Qt::DisplayRole:
        return shownText(track, index.column());
    case Qt::EditRole:
        if (index.column() == kFileColumn || !hasFields)
            return shownText(track, index.column());
        return editText(track, static_cast<std::size_t>(index.column() - 1));
    case Qt::AccessibleTextRole: {
        QString text = shownText(track, index.column());
        if (isEdited(index))
            text += QStringLiteral(" (edited)");
        return text;
    }
    case Qt::ToolTipRole:
        if (!hasFields)
            return QString::fromStdString(t.reason);
        if (isEdited(index)) {
            return QStringLiteral("Edited, not yet saved; the file holds \"%1\"")
                .arg(OneLine(Decode(t.fields.value(static_cast<std::size_t>(index.column() - 1)))));
        }
        return {};
    case Qt::ForegroundRole:
        if (!hasFields)
            return QApplication::palette().brush(QPalette::Disabled, QPalette::Text);
        return {};
    case Qt::FontRole:
        if (isEdited(index)) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return {};
    default:
        return {};
    }
}

QVariant PackModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumns)
        return QAbstractTableModel::headerData(section, orientation, role);
    const std::optional<Field> field = FieldOfColumn(section);
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole: {
        if (!field)
            return QStringLiteral("File");
        const std::string_view box = FieldBoxName(*field);
        return BoxLabel(QLatin1String(box.data(), static_cast<qsizetype>(box.size())));
    }
    case Qt::ToolTipRole: {
        if (!field)
            return QStringLiteral("File");
        const std::string_view key = FieldDefOf(*field).key;
        return QLatin1String(key.data(), static_cast<qsizetype>(key.size()));
    }
    default:
        return {};
    }
}

Qt::ItemFlags PackModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (index.column() != kFileColumn &&
        tracks_[trackAt(index.row())].outcome == ReadOutcome::Supported)
        flags |= Qt::ItemIsEditable;
    return flags;
}

std::optional<PackModel::CellChange> PackModel::cellChange(std::size_t track, int column,
                                                           const QString& text) const {
    const std::optional<Field> field = FieldOfColumn(column);
    if (!field || tracks_[track].outcome != ReadOutcome::Supported)
        return std::nullopt;
    const auto i = static_cast<std::size_t>(*field);
    const std::optional<QString>* typed = edit(track, i);
    CellChange change{track, i, typed ? *typed : std::nullopt, text};
    // Typing a value back as it was read undoes the edit.
    if (text == Decode(tracks_[track].fields.value(i)))
        change.after.reset();
    if (change.after == change.before)
        return std::nullopt;
    return change;
}

bool PackModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const std::optional<CellChange> change =
        cellChange(trackAt(index.row()), index.column(), value.toString());
    if (!change)
        return false;
    pushCells({*change}, QStringLiteral("Edit"));
    return true;
}

void PackModel::pushCells(std::vector<CellChange> changes, const QString& what) {
    undo_.push(new CellsCommand(*this, std::move(changes), what));
}

void PackModel::applyCells(const std::vector<CellChange>& changes, bool forward) {
    const bool editedBefore = edited();
    int first = std::numeric_limits<int>::max();
    int last = -1;
    int firstColumn = kColumns;
    int lastColumn = 0;
    for (const CellChange& change : changes) {
        std::unique_ptr<Edits>& edits = edits_[change.track];
        const std::optional<QString>& value = forward ? change.after : change.before;
        if (value && !edits) {
            edits = std::make_unique<Edits>();
            ++editedTracks_;
        }
        if (edits) {
            (*edits)[change.field] = value;
            if (std::none_of(edits->begin(), edits->end(), [](const auto& e) { return e.has_value(); })) {
                edits.reset();
                --editedTracks_;
            }
        }
        if (const int row = position_[change.track]; row >= 0) {
            first = std::min(first, row);
            last = std::max(last, row);
            firstColumn = std::min(firstColumn, static_cast<int>(change.field) + 1);
            lastColumn = std::max(lastColumn, static_cast<int>(change.field) + 1);
        }
    }
    if (last >= 0)
        emit dataChanged(index(first, firstColumn), index(last, lastColumn));
    if (edited() != editedBefore)
        emit editedChanged(edited());
}

bool PackModel::fill(int column, const std::vector<int>& rows, const QString& text) {
    std::vector<CellChange> changes;
    for (const int row : RowsOnce(rows)) {
        if (row < 0 || row >= rowCount())
            continue;
        if (std::optional<CellChange> change = cellChange(trackAt(row), column, text))
            changes.push_back(std::move(*change));
    }
    if (changes.empty())
        return false;
    const QString what = QStringLiteral("Fill %1 rows").arg(changes.size());
    pushCells(std::move(changes), what);
    return true;
}

bool PackModel::paste(const QModelIndex& at, const std::vector<int>& rows, const QString& text) {
    if (!at.isValid())
        return false;
    QString plain = text;
    plain.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (plain.endsWith(QLatin1Char('\n')))
        plain.chop(1);
    const QStringList lines = plain.split(QLatin1Char('\n'));
    if (lines.size() == 1 && !lines.front().contains(QLatin1Char('\t')) &&
        RowsOnce(rows).size() > 1)
        return fill(at.column(), rows, lines.front());

    std::vector<CellChange> changes;
    for (qsizetype line = 0; line < lines.size(); ++line) {
        const int row = at.row() + static_cast<int>(line);
        if (row >= rowCount())
            break;
        const QStringList cells = lines[line].split(QLatin1Char('\t'));
        for (qsizetype cell = 0; cell < cells.size(); ++cell) {
            if (std::optional<CellChange> change =
                    cellChange(trackAt(row), at.column() + static_cast<int>(cell), cells[cell]))
                changes.push_back(std::move(*change));
        }
    }
    if (changes.empty())
        return false;
    pushCells(std::move(changes), QStringLiteral("Paste"));
    return true;
}

bool PackModel::revert(const std::vector<int>& rows) {
    std::vector<CellChange> changes;
    for (const int row : RowsOnce(rows)) {
        if (row < 0 || row >= rowCount())
            continue;
        const std::size_t track = trackAt(row);
        if (!edits_[track])
            continue;
        for (std::size_t i = 0; i < kFields.size(); ++i) {
            if (const std::optional<QString>& typed = (*edits_[track])[i])
                changes.push_back({track, i, typed, std::nullopt});
        }
    }
    if (changes.empty())
        return false;
    pushCells(std::move(changes), QStringLiteral("Revert"));
    return true;
}

std::vector<std::size_t> PackModel::editedTracks() const {
    std::vector<std::size_t> tracks;
    for (const int track : order_) {
        if (edits_[static_cast<std::size_t>(track)])
            tracks.push_back(static_cast<std::size_t>(track));
    }
    return tracks;
}

std::vector<FieldChange> PackModel::changes(std::size_t track) const {
    std::vector<FieldChange> changes;
    if (!edits_[track])
        return changes;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (const std::optional<QString>& typed = (*edits_[track])[i])
            changes.push_back({kFields[i].field, typed->toStdString()});
    }
    return changes;
}

TrackInfo PackModel::shownInfo(std::size_t track) const {
    TrackInfo info = tracks_[track].fields.info();
    for (const FieldChange& change : changes(track))
        FieldValue(info, change.field) = EncodeCodePageFromUtf8(change.value).bytes;
    return info;
}

void PackModel::setSaved(std::size_t track, const TrackInfo& info) {
    tracks_[track].fields = PackedFields(info);
    const bool editedBefore = edited();
    if (edits_[track]) {
        edits_[track].reset();
        --editedTracks_;
    }
    if (const int row = position_[track]; row >= 0)
        emit dataChanged(index(row, 0), index(row, kColumns - 1));
    if (edited() != editedBefore)
        emit editedChanged(edited());
}

void PackModel::setFields(std::size_t track, const TrackInfo& info) {
    tracks_[track].fields = PackedFields(info);
    if (const int row = position_[track]; row >= 0)
        emit dataChanged(index(row, 0), index(row, kColumns - 1));
}

// ---- Loading, sorting, filtering -----------------------------------------------------------

void PackModel::clear() {
    beginResetModel();
    undo_.clear();
    const bool editedBefore = edited();
    tracks_.clear();
    edits_.clear();
    editedTracks_ = 0;
    order_.clear();
    shown_.clear();
    position_.clear();
    endResetModel();
    if (editedBefore)
        emit editedChanged(false);
    emit countsChanged();
}

void PackModel::append(std::vector<PackTrack> tracks) {
    if (tracks.empty())
        return;
    const std::size_t from = tracks_.size();
    tracks_.reserve(from + tracks.size());
    for (PackTrack& track : tracks)
        tracks_.push_back(std::move(track));
    edits_.resize(tracks_.size());
    position_.resize(tracks_.size(), -1);
    std::vector<int> added;
    for (std::size_t i = from; i < tracks_.size(); ++i) {
        order_.push_back(static_cast<int>(i));
        if (matches(i))
            added.push_back(static_cast<int>(i));
    }
    if (!added.empty()) {
        const int first = static_cast<int>(shown_.size());
        beginInsertRows({}, first, first + static_cast<int>(added.size()) - 1);
        for (const int track : added) {
            position_[static_cast<std::size_t>(track)] = static_cast<int>(shown_.size());
            shown_.push_back(track);
        }
        endInsertRows();
    }
    emit countsChanged();
}

bool PackModel::matches(std::size_t track) const {
    if (filter_.text.isEmpty())
        return true;
    const auto has = [&](int column) {
        return shownText(track, column).contains(filter_.text, Qt::CaseInsensitive);
    };
    if (filter_.column >= 0)
        return has(filter_.column);
    for (int column = 0; column < kColumns; ++column) {
        if (has(column))
            return true;
    }
    return false;
}

void PackModel::rebuildPositions() {
    std::fill(position_.begin(), position_.end(), -1);
    for (std::size_t row = 0; row < shown_.size(); ++row)
        position_[static_cast<std::size_t>(shown_[row])] = static_cast<int>(row);
}

void PackModel::setShown(std::vector<int> shown) {
    emit layoutAboutToBeChanged();
    // The selection and the current cell follow their tracks.
    const QModelIndexList before = persistentIndexList();
    std::vector<std::pair<int, int>> tracksAndColumns;
    tracksAndColumns.reserve(static_cast<std::size_t>(before.size()));
    for (const QModelIndex& index : before)
        tracksAndColumns.emplace_back(shown_[static_cast<std::size_t>(index.row())], index.column());
    shown_ = std::move(shown);
    rebuildPositions();
    QModelIndexList after;
    after.reserve(before.size());
    for (const auto& [track, column] : tracksAndColumns) {
        const int row = position_[static_cast<std::size_t>(track)];
        after.push_back(row < 0 ? QModelIndex() : index(row, column));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged();
    emit countsChanged();
}

void PackModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= kColumns)
        return;
    sortColumn_ = column;
    sortOrder_ = order;
    const std::optional<Field> field = FieldOfColumn(column);
    std::vector<SortKey> keys(tracks_.size());
    for (std::size_t track = 0; track < tracks_.size(); ++track) {
        SortKey& key = keys[track];
        const PackTrack& t = tracks_[track];
        if (!field) {
            key.kind = 1;
            key.text = DisplayName(t.file);
            continue;
        }
        if (t.outcome != ReadOutcome::Supported)
            continue;
        const auto i = static_cast<std::size_t>(*field);
        const bool numeric = IsNumberField(*field) || IsLapField(*field);
        if (numeric) {
            const std::optional<QString>* typed = edit(track, i);
            const std::string utf8 = typed ? (*typed)->toStdString() : std::string();
            const std::string_view text = typed ? std::string_view(utf8) : t.fields.value(i);
            const std::optional<double> number =
                IsLapField(*field) ? PackLapTime(text) : PackNumber(text);
            if (number) {
                key.kind = 0;
                key.number = *number;
                continue;
            }
        }
        key.kind = 1;
        key.text = editText(track, i);
    }
    std::vector<int> sorted = order_;
    std::stable_sort(sorted.begin(), sorted.end(), [&](int a, int b) {
        const SortKey& ka = keys[static_cast<std::size_t>(a)];
        const SortKey& kb = keys[static_cast<std::size_t>(b)];
        // Files without fields stay last either way.
        if ((ka.kind == 2) != (kb.kind == 2))
            return kb.kind == 2;
        return order == Qt::AscendingOrder ? Less(ka, kb) : Less(kb, ka);
    });
    order_ = std::move(sorted);
    std::vector<int> shown;
    shown.reserve(shown_.size());
    for (const int track : order_) {
        if (position_[static_cast<std::size_t>(track)] >= 0)
            shown.push_back(track);
    }
    setShown(std::move(shown));
}

void PackModel::setFilter(const QString& text) {
    if (text == filterText_)
        return;
    filterText_ = text;
    filter_ = ParsePackFilter(text);
    std::vector<int> shown;
    for (const int track : order_) {
        if (matches(static_cast<std::size_t>(track)))
            shown.push_back(track);
    }
    setShown(std::move(shown));
}

} // namespace pennarow
