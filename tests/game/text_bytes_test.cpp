#include "platform/text_bytes.h"

#include <gtest/gtest.h>

#include <string>

// Every byte the game sends comes back as the same byte, whatever its value.
TEST(TextBytes, EveryByteValueSurvivesTheRoundTrip)
{
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const wxString text = zv::FromBytes(all);
    ASSERT_EQ(text.length(), 256u);
    for (int b = 0; b < 256; ++b)
        EXPECT_EQ(text[b].GetValue(), static_cast<wxUniChar::value_type>(b)) << b;
    EXPECT_EQ(zv::ToBytes(text), all);
}

// A character the game's code page cannot hold (typed by a player) goes as '?'.
TEST(TextBytes, CharactersAboveByteRangeBecomeQuestionMarks)
{
    const wxString text = wxString::FromUTF8("a\xC4\x80z\xE2\x82\xAC"); // a, U+0100, z, U+20AC
    EXPECT_EQ(zv::ToBytes(text), "a?z?");
    EXPECT_EQ(zv::ToBytes(wxString()), "");
    EXPECT_TRUE(zv::FromBytes("", 0).empty());
}
