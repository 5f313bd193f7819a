// SPDX-License-Identifier: GPL-3.0-or-later
#include <pennarow/codepage.h>

#include <gtest/gtest.h>

#include <string>

namespace pennarow {
namespace {

TEST(CodePage, EveryByteSurvivesDecodeAndEncode) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::u16string text = DecodeCodePage(all);
    ASSERT_EQ(text.size(), 256u);
    EXPECT_EQ(EncodeCodePage(text), all);
}

TEST(CodePage, KnownCharacters) {
    struct Case {
        unsigned char byte;
        char16_t character;
    };
    for (const Case c : {Case{'A', u'A'}, Case{0x80, u'\u20AC'}, Case{0x81, u'\u0081'},
                         Case{0x8A, u'\u0160'}, Case{0x9D, u'\u009D'}, Case{0x9F, u'\u0178'},
                         Case{0xA0, u'\u00A0'}, Case{0xE9, u'\u00E9'}, Case{0xFF, u'\u00FF'}}) {
        const std::string byte(1, static_cast<char>(c.byte));
        EXPECT_EQ(DecodeCodePage(byte), std::u16string(1, c.character)) << int(c.byte);
        EXPECT_EQ(EncodeCodePage(std::u16string(1, c.character)), byte) << int(c.byte);
    }
}

TEST(CodePage, MissingCharactersBecomeQuestionMarks) {
    // U+0080 is a C1 control that Windows-1252 puts the euro sign in place of; the emoji is one
    // character in two UTF-16 units; a lone surrogate is not a character at all.
    EXPECT_EQ(EncodeCodePage(u"a\u0100b\u0080c\U0001F600d"), "a?b?c?d");
    EXPECT_EQ(EncodeCodePage(std::u16string{u'x', char16_t(0xD800), u'y'}), "x?y");
}

TEST(CodePageUtf8, EveryByteSurvivesDecodeAndEncode) {
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string utf8 = DecodeCodePageToUtf8(all);
    ASSERT_TRUE(Utf8ToUtf16(utf8).has_value());
    const CodePageBytes back = EncodeCodePageFromUtf8(utf8);
    EXPECT_EQ(back.encoding, Utf8Encoding::Exact);
    EXPECT_EQ(back.bytes, all);
}

TEST(CodePageUtf8, EncodesAndRefuses) {
    struct Case {
        const char* name;
        std::string utf8;
        Utf8Encoding encoding;
        std::string bytes;
    };
    // The euro sign and "é" are in the code page; "Ā" and the emoji are not; the rest are not
    // UTF-8: a lone continuation byte, a cut-off sequence, an overlong "/", an encoded
    // surrogate and a value past U+10FFFF.
    const Case cases[] = {
        {"ascii", "Oval 1:02.3", Utf8Encoding::Exact, "Oval 1:02.3"},
        {"latin", "Caf\xC3\xA9 \xE2\x82\xAC", Utf8Encoding::Exact, "Caf\xE9 \x80"},
        {"missing", "\xC4\x80x\xF0\x9F\x98\x80", Utf8Encoding::Lossy, "?x?"},
        {"continuation", "a\x80", Utf8Encoding::NotUtf8, ""},
        {"cut", "a\xC3", Utf8Encoding::NotUtf8, ""},
        {"overlong", "\xC0\xAF", Utf8Encoding::NotUtf8, ""},
        {"surrogate", "\xED\xA0\x80", Utf8Encoding::NotUtf8, ""},
        {"too_high", "\xF4\x90\x80\x80", Utf8Encoding::NotUtf8, ""},
    };
    for (const Case& c : cases) {
        const CodePageBytes got = EncodeCodePageFromUtf8(c.utf8);
        EXPECT_EQ(got.encoding, c.encoding) << c.name;
        EXPECT_EQ(got.bytes, c.bytes) << c.name;
        EXPECT_EQ(Utf8ToUtf16(c.utf8).has_value(), c.encoding != Utf8Encoding::NotUtf8) << c.name;
    }
}

TEST(CodePageUtf8, Utf16AndInvalidBytes) {
    EXPECT_EQ(Utf16ToUtf8(u"a\u00E9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(Utf16ToUtf8(std::u16string{u'x', char16_t(0xDC00)}), "x\xEF\xBF\xBD");
    EXPECT_EQ(*Utf8ToUtf16("a\xC3\xA9\xF0\x9F\x98\x80"), u"a\u00E9\U0001F600");
    // Each byte that starts no character is replaced on its own; good characters stay.
    EXPECT_EQ(ValidUtf8("n\xE9w\xC3\xA9\xFF"), "n\xEF\xBF\xBDw\xC3\xA9\xEF\xBF\xBD");
}

} // namespace
} // namespace pennarow
