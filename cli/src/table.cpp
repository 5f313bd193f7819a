// SPDX-License-Identifier: GPL-3.0-or-later
#include "table.h"

#include <pennarow/format.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <optional>

namespace pennarow::cli {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

struct CsvRecord {
    std::vector<std::string> fields;
    std::size_t line = 0;
};

// Splits RFC 4180 text into records. Nullopt, with the reason, for a quote left open or text
// after a closing quote.
std::optional<std::vector<CsvRecord>> SplitCsv(std::string_view text, std::string& error) {
    std::vector<CsvRecord> records;
    CsvRecord record;
    std::string field;
    std::size_t line = 1;
    record.line = line;
    bool quoted = false;     // inside a quoted field
    bool afterQuote = false; // a quoted field has closed; only a separator may follow
    bool any = false;        // the current record has begun
    const auto endField = [&] {
        record.fields.push_back(std::move(field));
        field.clear();
        afterQuote = false;
    };
    const auto endRecord = [&] {
        if (any) {
            endField();
            records.push_back(std::move(record));
        }
        record = CsvRecord{};
        any = false;
        record.line = line;
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                field += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
                afterQuote = true;
            } else {
                if (c == '\n')
                    ++line;
                field += c;
            }
            continue;
        }
        if (c == ',') {
            any = true;
            endField();
        } else if (c == '\n' || (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) {
            if (c == '\r')
                ++i;
            ++line;
            endRecord();
        } else if (afterQuote) {
            error = "line " + std::to_string(line) + ": text after a closing quote";
            return std::nullopt;
        } else if (c == '"' && field.empty()) {
            any = true;
            quoted = true;
        } else {
            any = true;
            field += c;
        }
    }
    if (quoted) {
        error = "line " + std::to_string(record.line) + ": a quoted field is never closed";
        return std::nullopt;
    }
    endRecord();
    return records;
}

} // namespace

Table ParseCsvTable(std::string_view text) {
    Table table;
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());
    std::optional<std::vector<CsvRecord>> records = SplitCsv(text, table.error);
    if (!records)
        return table;
    if (records->empty()) {
        table.error = "the table is empty; its first line must name the columns";
        return table;
    }

    // The header: "file" once, and field keys at most once each.
    const std::vector<std::string>& header = records->front().fields;
    std::optional<std::size_t> fileColumn;
    std::vector<std::optional<Field>> columns;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::optional<Field> field = FieldByKey(header[i]);
        const bool repeated = std::count(header.begin(), header.end(), header[i]) > 1;
        if (repeated || (!field && header[i] != "file")) {
            table.error =
                "line 1: " + std::string(repeated ? "the column \"" : "no field is called \"") +
                header[i] + (repeated ? "\" comes twice" : "\" (the keys are file, ") +
                (repeated ? "" : KeyList() + ")");
            return table;
        }
        if (!field)
            fileColumn = i;
        columns.push_back(field);
    }
    if (!fileColumn) {
        table.error = "line 1: there is no \"file\" column";
        return table;
    }

    for (std::size_t r = 1; r < records->size(); ++r) {
        CsvRecord& record = (*records)[r];
        if (record.fields.size() != header.size()) {
            table.error = "line " + std::to_string(record.line) + ": " +
                          std::to_string(record.fields.size()) + " fields, but the header has " +
                          std::to_string(header.size());
            table.rows.clear();
            return table;
        }
        TableRow row;
        row.place = record.line;
        row.file = CsvCellValue(record.fields[*fileColumn]);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (columns[i])
                row.changes.push_back({*columns[i], CsvCellValue(record.fields[i])});
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

Table ParseJsonTable(std::string_view text) {
    Table table;
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_array()) {
        table.error = json.is_discarded() ? "not valid JSON" : "not a JSON array";
        return table;
    }
    std::size_t place = 0;
    for (const nlohmann::json& element : json) {
        ++place;
        const auto fail = [&](const std::string& why) {
            table.error = "element " + std::to_string(place) + ": " + why;
            table.rows.clear();
            return table;
        };
        if (!element.is_object() || !element.contains("file") || !element["file"].is_string())
            return fail("not an object with a \"file\" string");
        if (!element.contains("fields"))
            continue;
        const nlohmann::json& fields = element["fields"];
        if (!fields.is_object())
            return fail("\"fields\" is not an object");
        TableRow row;
        row.place = place;
        row.file = element["file"].get<std::string>();
        for (const auto& [key, value] : fields.items()) {
            const std::optional<Field> field = FieldByKey(key);
            if (!field)
                return fail("no field is called \"" + key + "\" (the keys are " + KeyList() + ")");
            if (!value.is_string())
                return fail("the value of \"" + key + "\" is not a string");
            row.changes.push_back({*field, value.get<std::string>()});
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

} // namespace pennarow::cli
