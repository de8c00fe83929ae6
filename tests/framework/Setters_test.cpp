// The typed field setters: how each value type becomes the text of a field.
#include <gtest/gtest.h>

#include "Scripted_Parser.h"
#include "config/Field_Index.h"

using namespace QuorvintaTest;
using namespace QuorvintaLib;

namespace {

// A recognised top parser with its General stream and one Audio stream.
struct Setter_Fixture : Parser_Fixture {
    Setter_Fixture()
    {
        // The format is confirmed before the Audio stream is created; both readers below then use
        // position 0 of their stream kind.
        Parser->Confirm_Format();
        Parser->Create_Stream(Stream_Audio);
    }
    // Reads the General stream by field index, while By_Name reads the Audio stream by field name,
    // matching the stream each test writes to.
    std::string By_Index(std::int32_t field) { return Parser->Read_Field(Stream_General, 0, field).Encode_Utf8(); }
    std::string By_Name(const char* name) { return Parser->Read_Field_Named(Stream_Audio, 0, name).Encode_Utf8(); }
};

} // namespace

TEST(Setters, NumbersByIndex)
{
    // One text field serves for every value type, so the cases differ only in how the value is
    // turned into text.
    const std::int32_t title = std::int32_t(Field_General::Title);
    struct Case {
        const char* name;
        std::function<void(File__Analyze&)> put;
        const char* text;
    };
    // Hexadecimal digits come out in upper case, and a float keeps its trailing zeros: 29.97002997
    // with 3 digits is 29.970. The byte E9 is a whole character in the local reading and becomes
    // C3 A9 in UTF-8, but as UTF-8 input it opens a longer sequence that the letter a cannot
    // continue, so the text is empty. The literal is split after \xE9 because a is itself a
    // hexadecimal digit and would be drawn into the escape.
    const Case cases[] = {
        {"U32 radix 16", [&](File__Analyze& p) { p.Put_Field_U32(Stream_General, 0, title, 255, 16, true); }, "FF"},
        {"U32 radix 10", [&](File__Analyze& p) { p.Put_Field_U32(Stream_General, 0, title, 255, 10, true); }, "255"},
        {"U8 radix 2", [&](File__Analyze& p) { p.Put_Field_U8(Stream_General, 0, title, 5, 2, true); }, "101"},
        {"U16 radix 16", [&](File__Analyze& p) { p.Put_Field_U16(Stream_General, 0, title, 0xBEEF, 16, true); },
         "BEEF"},
        {"U64 radix 16",
         [&](File__Analyze& p) { p.Put_Field_U64(Stream_General, 0, title, 0xABCDEF0123ull, 16, true); },
         "ABCDEF0123"},
        {"S32 negative", [&](File__Analyze& p) { p.Put_Field_S32(Stream_General, 0, title, -42, 10, true); }, "-42"},
        {"S64 always decimal",
         [&](File__Analyze& p) { p.Put_Field_S64(Stream_General, 0, title, -12345678901ll, true); }, "-12345678901"},
        {"F64 3 digits", [&](File__Analyze& p) { p.Put_Field_F64(Stream_General, 0, title, 29.97002997, 3, true); },
         "29.970"},
        {"F32 0 digits", [&](File__Analyze& p) { p.Put_Field_F32(Stream_General, 0, title, 2.25f, 0, true); }, "2"},
        {"Chars local", [&](File__Analyze& p) { p.Put_Field_Chars(Stream_General, 0, title, "\xE9" "a", 2, false, true); },
         "\xC3\xA9" "a"},
        {"Chars bad UTF-8",
         [&](File__Analyze& p) { p.Put_Field_Chars(Stream_General, 0, title, "\xE9" "a", 2, true, true); }, ""},
        {"Wide chars", [&](File__Analyze& p) { p.Put_Field_Wide_Chars(Stream_General, 0, title, u"w\u00E9", true); },
         "w\xC3\xA9"},
    };
    for (const Case& c : cases) {
        // A new fixture for each case, so no text of an earlier case is left in the field.
        Setter_Fixture f;
        c.put(*f);
        EXPECT_EQ(f.By_Index(title), c.text) << c.name;
    }
}

TEST(Setters, ByNameAndTheFixedReplaceFlag)
{
    Setter_Fixture f;
    f->Put_Field_Named_U16(Stream_Audio, 0, "Hex", 255, 16);
    EXPECT_EQ(f.By_Name("Hex"), "FF");
    // Without a radix the number is written in decimal.
    f->Put_Field_Named_U8(Stream_Audio, 0, "Byte", 200);
    EXPECT_EQ(f.By_Name("Byte"), "200");
    // The explicit length of 5 is needed: a string built from the bare literal would already end
    // before the zero byte, and the setter's own cut would go untested. The split keeps b out of
    // the \xA9 escape.
    f->Put_Field_Named_Std_Text(Stream_Audio, 0, "Text", std::string("\xC3\xA9" "b\0c", 5));
    EXPECT_EQ(f.By_Name("Text"), "\xC3\xA9" "b") << "UTF-8, to the first zero byte";
    // The float setters by name never replace: a second write is joined.
    f->Put_Field_Named_F32(Stream_Audio, 0, "Ratio", 1.5f, 2);
    f->Put_Field_Named_F32(Stream_Audio, 0, "Ratio", 2.5f, 2);
    EXPECT_EQ(f.By_Name("Ratio"), "1.50 / 2.50");
    f->Put_Field_Named_U64(Stream_Audio, 0, "Count", 1);
    // The last argument asks for replacement, so the field holds 2 alone instead of both counts
    // joined.
    f->Put_Field_Named_U64(Stream_Audio, 0, "Count", 2, true);
    EXPECT_EQ(f.By_Name("Count"), "2");
}
