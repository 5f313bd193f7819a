// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/field_change.h>

namespace pennarow {

std::optional<Field> FieldByKey(std::string_view key) {
    for (const FieldDef& def : kFields) {
        if (def.key == key)
            return def.field;
    }
    return std::nullopt;
}

std::optional<FieldChange> ParseFieldArgument(std::string_view argument) {
    const std::size_t eq = argument.find('=');
    if (eq == std::string_view::npos)
        return std::nullopt;
    const std::optional<Field> field = FieldByKey(argument.substr(0, eq));
    if (!field)
        return std::nullopt;
    return FieldChange{*field, std::string(argument.substr(eq + 1))};
}

std::string KeyList() {
    std::string list;
    for (const FieldDef& def : kFields) {
        if (!list.empty())
            list += ", ";
        list += def.key;
    }
    return list;
}

} // namespace pennarow
