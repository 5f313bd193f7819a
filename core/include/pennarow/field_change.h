// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A field to set and the UTF-8 text to set it to, from "--field KEY=VALUE" or a table.

#include <pennarow/track_info.h>

#include <optional>
#include <string>
#include <string_view>

namespace pennarow {

struct FieldChange {
    Field field;
    std::string value; // UTF-8, as typed
};

// The field whose block key is exactly this name ("Name", "LapRecordQualify").
std::optional<Field> FieldByKey(std::string_view key);

// "KEY=VALUE", split at the first "="; nullopt when there is no "=" or the key is unknown.
std::optional<FieldChange> ParseFieldArgument(std::string_view argument);

// "Name, Country, ..., LapRecordQualify", for messages.
std::string KeyList();

} // namespace pennarow
