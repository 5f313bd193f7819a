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

} // namespace
} // namespace pennarow
