// SPDX-License-Identifier: GPL-3.0-or-later
#include "track_edit.h"

#include "box_text.h"
#include "control_table.h"
#include "limited_text_edit.h"

#include <pennarow/info_block.h>
#include <pennarow/value_check.h>

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <string>

namespace pennarow {

namespace {

namespace fs = std::filesystem;

// Ties a track's fields to the editor's boxes and keeps count of which ones differ from what was
// loaded. show() fills the boxes and records their text in shown_; each later textChanged signal
// compares its box with that baseline and updates edited_. Gathering copies a TrackInfo and
// overwrites the edited members alone, the two problem checks look at those same fields, and
// saved() starts a new baseline. The functions at the end find a box's label through the control
// table.
constexpr std::size_t kDesc = static_cast<std::size_t>(Field::Desc);

// A read-back value longer than this is shown cut, with an ellipsis.
constexpr qsizetype kShownReadBack = 40;

// A 45-character value becomes its first 40 plus the ellipsis; one of exactly 40 stays whole.
QString Elided(QString text) {
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    if (text.size() > kShownReadBack)
        text = text.left(kShownReadBack) + QChar(u'\u2026');
    return text;
}

} // namespace

TrackEdit::TrackEdit(const FieldBoxes& boxes, std::function<void(bool)> editedChanged)
    : boxes_(boxes), editedChanged_(std::move(editedChanged)) {
    // The box is the context object, so a connection lasts as long as its box. The lambdas hold
    // this, so the object must stay at its address while the boxes can still change.
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (i == kDesc) {
            QObject::connect(boxes_.misc, &QPlainTextEdit::textChanged, boxes_.misc,
                             [this] { boxChanged(kDesc); });
        } else {
            QObject::connect(boxes_.lines[i], &QLineEdit::textChanged, boxes_.lines[i],
                             [this, i] { boxChanged(i); });
        }
    }
}

fs::path TrackEdit::file() const {
    return name_.empty() ? fs::path() : folder_ / name_;
}

QString TrackEdit::boxText(std::size_t field) const {
    return field == kDesc ? boxes_.misc->toPlainText() : boxes_.lines[field]->text();
}

void TrackEdit::setBox(std::size_t field, const QString& text) {
    if (field == kDesc) {
        boxes_.misc->setPlainText(text); // which leaves the cursor at the start
    } else {
        boxes_.lines[field]->showValue(text);
    }
}

// Typing the original text back clears the bit again. Signals sent while show() fills the boxes
// are ignored, since shown_ still holds the previous track's text then.
void TrackEdit::boxChanged(std::size_t field) {
    if (filling_ || !showsTrack())
        return;
    std::bitset<kFields.size()> edited = edited_;
    edited[field] = boxText(field) != shown_[field];
    setEdited(edited);
}

// The callback runs only when the state flips between no edits and some; a second edited field
// causes no call. edited_ is stored first, so the callback sees the new state.
void TrackEdit::setEdited(std::bitset<kFields.size()> edited) {
    const bool before = edited_.any();
    edited_ = edited;
    if (edited_.any() != before)
        editedChanged_(edited_.any());
}

// The baseline is read back from the boxes, not taken from the field values, so any change a box
// makes to text it is given doesn't count as an edit.
void TrackEdit::takeBoxesAsShown() {
    for (std::size_t i = 0; i < kFields.size(); ++i)
        shown_[i] = boxText(i);
    setEdited({});
}

void TrackEdit::show(const TrackInfo& info, const fs::path& folder, const fs::path& name,
                     std::string block) {
    block_ = std::move(block);
    filling_ = true;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        const std::string& value = info.*kFields[i].member;
        // Whole: a box's typing limit binds typing only.
        setBox(i, i == kDesc ? MultiLineTextFromField(value) : BoxTextFromField(value, 0));
    }
    filling_ = false;
    read_ = info;
    folder_ = folder;
    name_ = name;
    // Comes last because it can call editedChanged_, which should find the new track's data in
    // place.
    takeBoxesAsShown();
}

void TrackEdit::forget() {
    block_.clear();
    folder_.clear();
    name_.clear();
    setEdited({});
}

// The boxes keep their text, which becomes the baseline; gather() then returns read_ unchanged
// until the next edit.
void TrackEdit::dropEdits() {
    takeBoxesAsShown();
}

TrackInfo TrackEdit::gather() const {
    return gatherOver(read_);
}

std::vector<Field> TrackEdit::editedFields() const {
    std::vector<Field> fields;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (edited_[i])
            fields.push_back(kFields[i].field);
    }
    return fields;
}

// Unedited fields keep the value from onDisk exactly, without a round trip through box text.
TrackInfo TrackEdit::gatherOver(const TrackInfo& onDisk) const {
    TrackInfo info = onDisk;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (!edited_[i])
            continue;
        info.*kFields[i].member =
            i == kDesc ? FieldFromMultiLineText(boxes_.misc->document()->toRawText(), read_.Desc)
                       : FieldFromBoxText(boxes_.lines[i]->text());
    }
    return info;
}

ReadBackProblems TrackEdit::readBackProblems(const TrackInfo& gathered) const {
    std::vector<std::u16string> texts;
    std::vector<Field> fields;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (!edited_[i])
            continue;
        texts.push_back(
            i == kDesc ? PlainMultiLineText(boxes_.misc->document()->toRawText()).toStdU16String()
                       : CutAtNul(boxes_.lines[i]->text()).toStdU16String());
        fields.push_back(kFields[i].field);
    }
    // Built only once texts is complete, so no growing vector can move a string that an entry may
    // refer to.
    std::vector<TypedField> typed;
    for (std::size_t i = 0; i < texts.size(); ++i)
        typed.push_back({fields[i], texts[i]});

    const ReadBackReport report = CheckReadBack(gathered, typed);
    ReadBackProblems problems;
    for (const FieldMismatch& m : report.mismatches) {
        // Placeholder mismatches add no line, so saved() doesn't refill the boxes for them alone.
        if (m.reason == ReadBackReason::Placeholder)
            continue;
        // The Field value serves as the index here, so kFields and boxes_.lines must follow the
        // enum's order.
        const auto i = static_cast<std::size_t>(m.field);
        const QString shown =
            i == kDesc ? MultiLineTextFromField(m.readBack) : BoxTextFromField(m.readBack, 0);
        const QWidget* box = i == kDesc ? static_cast<const QWidget*>(boxes_.misc)
                                        : static_cast<const QWidget*>(boxes_.lines[i]);
        problems.lines.push_back({BoxLabel(box->objectName()), Elided(shown), m.reason});
    }
    if (!problems.lines.empty()) {
        problems.descShrink = report.descShrink;
        problems.descLabel = BoxLabel(boxes_.misc->objectName());
    }
    return problems;
}

std::vector<QString> TrackEdit::valueProblems(const TrackInfo& gathered) const {
    std::vector<Field> fields;
    for (std::size_t i = 0; i < kFields.size(); ++i) {
        if (edited_[i])
            fields.push_back(kFields[i].field);
    }
    std::vector<QString> lines;
    for (const ValueWarning& warning : CheckValues(gathered, fields)) {
        const auto i = static_cast<std::size_t>(warning.field);
        // Relies on CheckValues giving no warning for Desc, whose text lives in boxes_.misc.
        const QString box = boxes_.lines[i]->objectName();
        const std::string text = ValueProblemText(
            warning.problem, warning.field, BoxLabelWords(box).toStdString(),
            CutAtNul(boxes_.lines[i]->text()).toStdString(), true);
        lines.push_back(QString::fromStdString(text));
    }
    return lines;
}

void TrackEdit::saved(const TrackInfo& written) {
    const TrackInfo readBack = WalkBlock(ComposeBlock(written));
    // Must run before the edits are cleared, as it checks edited fields only. Without problems the
    // boxes are left untouched; otherwise show() refills them with the values read back.
    if (readBackProblems(written).lines.empty()) {
        read_ = readBack;
        takeBoxesAsShown();
    } else {
        show(readBack, folder_, name_, block_);
    }
}

// A box's label is the last Label entry before it in the table, so table order matters. A box with
// no label ahead of it gets an empty string.
QString BoxLabelCaption(const QString& boxName) {
    const std::span<const ControlDef> table = ControlTable();
    std::string_view label;
    for (const ControlDef& c : table) {
        if (QLatin1String(c.name.data(), static_cast<qsizetype>(c.name.size())) == boxName)
            break;
        if (c.kind == ControlKind::Label) {
            label = c.caption;
        }
    }
    return QString::fromLatin1(label.data(), static_cast<qsizetype>(label.size()));
}

QString BoxLabel(const QString& boxName) {
    QString text = BoxLabelCaption(boxName);
    if (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text;
}

QString BoxLabelWords(const QString& boxName) {
    QString text = BoxLabel(boxName);
    // "Year (four digits)" becomes "Year". Requiring a position above 0 keeps a label that starts
    // with the bracket from becoming empty.
    if (const qsizetype bracket = text.indexOf(QStringLiteral(" ("));
        bracket > 0 && text.endsWith(QLatin1Char(')')))
        text.truncate(bracket);
    return text;
}

} // namespace pennarow
