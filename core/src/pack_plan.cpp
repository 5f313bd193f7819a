// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/pack_plan.h>

#include <pennarow/codepage.h>

#include <algorithm>
#include <optional>

namespace pennarow {

PackFilePlan PlanPackFile(const TrackInfo& current, const std::vector<FieldChange>& changes) {
    PackFilePlan result;
    result.plan = PlanSet(current, changes, true);
    if (result.plan.outcome != PlanOutcome::Write)
        return result;

    // The typed text of each changed field, so that characters the code page lacks count.
    std::vector<std::u16string> texts;
    std::vector<Field> fields;
    for (const FieldChange& change : changes) {
        if (std::optional<std::u16string> text = Utf8ToUtf16(change.value)) {
            texts.push_back(std::move(*text));
            fields.push_back(change.field);
        }
    }
    std::vector<TypedField> typed;
    for (std::size_t i = 0; i < texts.size(); ++i)
        typed.push_back({fields[i], texts[i]});
    result.readBack = CheckReadBack(result.plan.next, typed);
    std::erase_if(result.readBack.mismatches, [](const FieldMismatch& m) {
        return m.reason == ReadBackReason::Placeholder;
    });
    if (result.readBack.mismatches.empty())
        result.readBack.descShrink = 0;
    result.values = CheckValues(result.plan.next, result.plan.changed);
    return result;
}

std::string PackSaveSummary(const std::vector<PackFileOutcome>& outcomes, std::string_view done) {
    std::size_t counts[3] = {0, 0, 0};
    for (const PackFileOutcome& outcome : outcomes)
        ++counts[static_cast<std::size_t>(outcome.result)];
    const std::string_view words[3] = {done, "unchanged", "refused"};
    std::string text;
    for (std::size_t i = 0; i < 3; ++i) {
        if (counts[i] == 0)
            continue;
        if (!text.empty())
            text += ", ";
        text += std::to_string(counts[i]);
        text += ' ';
        text += words[i];
    }
    if (text.empty())
        return "Nothing to save";
    bool first = true;
    for (const PackFileOutcome& outcome : outcomes) {
        if (outcome.result != PackFileResult::Refused)
            continue;
        text += first ? ": " : "; ";
        first = false;
        text += outcome.file + " (" + outcome.reason + ")";
    }
    return text;
}

} // namespace pennarow
