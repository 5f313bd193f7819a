// SPDX-License-Identifier: GPL-3.0-or-later
#include "box_text.h"

#include <pennarow/codepage.h>

namespace pennarow {

namespace {

// Converts field values between code page bytes and the text of the edit boxes. Both directions
// cut at the first NUL before converting. Single-line values go straight through; multi-line ones
// get plain '\n' breaks for the box and "\r\n" on the way back.
QString Decode(std::string_view bytes) {
    return QString::fromStdU16String(DecodeCodePage(CutAtNul(bytes)));
}

std::string Encode(const QString& text) {
    return EncodeCodePage(CutAtNul(text).toStdU16String());
}

// Every line break as a single '\n'.
QString WithPlainBreaks(QString text) {
    // Must come before the lone '\r', or each "\r\n" would turn into two breaks.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QChar(u'\r'), QChar(u'\n'));
    text.replace(QChar::ParagraphSeparator, QChar(u'\n'));
    text.replace(QChar::LineSeparator, QChar(u'\n'));
    return text;
}

} // namespace

std::string_view CutAtNul(std::string_view bytes) {
    return bytes.substr(0, bytes.find('\0'));
}

QString CutAtNul(const QString& text) {
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.left(nul);
}

QString BoxTextFromField(std::string_view bytes, int limit) {
    QString text = Decode(bytes);
    // A limit of zero or less means no limit.
    if (limit > 0 && text.size() > limit)
        text.truncate(limit);
    return text;
}

std::string FieldFromBoxText(const QString& text) {
    return Encode(text);
}

QString MultiLineTextFromField(std::string_view bytes) {
    return WithPlainBreaks(Decode(bytes));
}

QString PlainMultiLineText(const QString& text) {
    return WithPlainBreaks(CutAtNul(text));
}

std::string FieldFromMultiLineText(const QString& text, std::string_view asRead) {
    const QString shown = PlainMultiLineText(text);
    // Unedited text gives back the bytes as read: "a\rb" shows as two lines, and encoding it again
    // would give "a\r\nb".
    if (shown == MultiLineTextFromField(asRead))
        return std::string(CutAtNul(asRead));
    QString typed = shown;
    typed.replace(QChar(u'\n'), QStringLiteral("\r\n"));
    return Encode(typed);
}

} // namespace pennarow
