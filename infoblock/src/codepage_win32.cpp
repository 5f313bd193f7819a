// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/codepage.h>

#include <windows.h>

#include <string>
#include <string_view>

// The system's ANSI code page (CP_ACP), as every other program on the machine reads and
// writes 8-bit text. On Windows wchar_t is a UTF-16 unit, the same as char16_t.

namespace pennarow {

namespace {

bool IsSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}
bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

// Appends a run without surrogates. WC_NO_BEST_FIT_CHARS makes a character the code page lacks
// a '?' instead of a look-alike ("A" for "Ā") that would read back as a different character.
void AppendEncoded(std::u16string_view run, std::string& bytes) {
    if (run.empty())
        return;
    const auto* wide = reinterpret_cast<const wchar_t*>(run.data());
    const int length = static_cast<int>(run.size());
    const int needed =
        WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, nullptr, 0, "?", nullptr);
    if (needed <= 0) {
        bytes.append(run.size(), '?');
        return;
    }
    const std::size_t start = bytes.size();
    bytes.resize(start + static_cast<std::size_t>(needed));
    WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, length, bytes.data() + start, needed,
                        "?", nullptr);
}

} // namespace

std::u16string DecodeCodePage(std::string_view bytes) {
    if (bytes.empty())
        return {};
    const int length = static_cast<int>(bytes.size());
    const int needed = MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
    if (needed <= 0)
        return std::u16string(bytes.size(), u'?');
    std::u16string text(static_cast<std::size_t>(needed), u'\0');
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, reinterpret_cast<wchar_t*>(text.data()),
                        needed);
    return text;
}

std::string EncodeCodePage(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    // Characters outside the basic plane and lone surrogates are not in any 8-bit code page;
    // each becomes one '?' here, since the conversion call treats them differently by version.
    std::size_t runStart = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (!IsSurrogate(text[i]))
            continue;
        AppendEncoded(text.substr(runStart, i - runStart), bytes);
        bytes += '?';
        if (IsHighSurrogate(text[i]) && i + 1 < text.size() && IsLowSurrogate(text[i + 1]))
            ++i;
        runStart = i + 1;
    }
    AppendEncoded(text.substr(runStart), bytes);
    return bytes;
}

} // namespace pennarow
