// The common text form of every built-in table: plain ASCII rows ending with "\n",
// cells separated by ";", no quoting, and no row wider than its table.
#include "Table_Split.h"

#include "config/Builtin_Table_Data.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

struct Table_Shape {
    const char* Name;
    std::size_t Columns;
    std::size_t Rows;
    bool Key_Value; // a term table: key, ";", then the rest of the row
};

// Rows as the tables hold them. Builtin_Formats carries both of its "HLS" rows;
// Builtin_Default_Language holds the terms of this system (the installer dialogs and
// the continuation lines of multi-line terms are not part of it).
const Table_Shape Shapes[] = {
    {"Builtin_Default_Language", 2, 943, true},
    {"Builtin_Formats", 10, 136, false},
    {"Builtin_Mpeg4_General_CodecIds", 11, 59, false},
    {"Builtin_Matroska_Video_CodecIds", 11, 21, false},
    {"Builtin_Mpeg4_Video_CodecIds", 11, 156, false},
    {"Builtin_Real_Video_CodecIds", 11, 5, false},
    {"Builtin_Riff_Video_CodecIds", 11, 707, false},
    {"Builtin_Matroska_Audio_CodecIds", 11, 36, false},
    {"Builtin_Mpeg4_Audio_CodecIds", 11, 37, false},
    {"Builtin_Real_Audio_CodecIds", 11, 16, false},
    {"Builtin_Riff_Audio_CodecIds", 11, 241, false},
    {"Builtin_Matroska_Text_CodecIds", 11, 11, false},
    {"Builtin_Mpeg4_Text_CodecIds", 11, 7, false},
    {"Builtin_Riff_Text_CodecIds", 11, 1, false},
    {"Builtin_Codecs", 9, 1079, false},
    {"Builtin_Fields_General", 9, 279, false},
    {"Builtin_Fields_Video", 9, 248, false},
    {"Builtin_Fields_Audio", 9, 217, false},
    {"Builtin_Fields_Text", 9, 192, false},
    {"Builtin_Fields_Chapters", 9, 32, false},
    {"Builtin_Fields_Image", 9, 96, false},
    {"Builtin_Fields_Menu", 9, 73, false},
    {"Builtin_Language_Codes_3_To_2", 2, 209, false},
    {"Builtin_Language_Codes_2_To_3", 2, 209, false},
    {"Builtin_DivX_Builds", 3, 66, false},
    {"Builtin_XviD_Builds", 3, 52, false},
    {"Builtin_MainConcept_Avc_Builds", 3, 1, false},
    {"Builtin_Vorbis_Vendors", 3, 30, false},
    {"Builtin_Summary_Templates", 2, 6, false},
};

TEST(BuiltinTableForm, EveryTableIsEmbeddedAndNothingElse)
{
    std::size_t embedded = 0;
    for (const auto* t = QuorvintaLib::Embedded::Embedded_Tables; t->Name; ++t) {
        ++embedded;
        bool known = false;
        for (const auto& s : Shapes)
            known = known || std::string(s.Name) == t->Name;
        EXPECT_TRUE(known) << t->Name;
    }
    EXPECT_EQ(embedded, std::size(Shapes));
    EXPECT_TRUE(QuorvintaLib::Builtin_Table_Text("Builtin_Nothing").empty());
    EXPECT_TRUE(QuorvintaLib::Builtin_Table_Text("").empty());
    EXPECT_TRUE(QuorvintaLib::Builtin_Table_Text("builtin_formats").empty()) << "names are compared exactly";
}

TEST(BuiltinTableForm, TextIsPlainAsciiWithoutQuotes)
{
    for (const auto& s : Shapes) {
        SCOPED_TRACE(s.Name);
        std::string_view text = QuorvintaLib::Builtin_Table_Text(s.Name);
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.data()[text.size()], '\0') << "each table text is NUL-terminated";
        std::size_t carriage_returns = 0;
        for (char c : text) {
            auto u = static_cast<unsigned char>(c);
            EXPECT_LT(u, 0x80u);
            EXPECT_NE(c, '"') << "no table uses the double quote";
            EXPECT_TRUE(u >= 0x20 || c == '\n' || c == '\r') << "control byte " << int(u);
            carriage_returns += c == '\r';
        }
        // The one term whose text ends with a carriage return ("Quorvinta_About").
        EXPECT_EQ(carriage_returns, std::string(s.Name) == "Builtin_Default_Language" ? 1u : 0u);
    }
}

TEST(BuiltinTableForm, RowsAndColumns)
{
    for (const auto& s : Shapes) {
        SCOPED_TRACE(s.Name);
        auto t = Table_Split::Load(s.Name);
        EXPECT_TRUE(t.Ends_With_Line_Feed);
        EXPECT_EQ(t.Rows.size(), s.Rows);
        for (std::size_t i = 0; i < t.Rows.size(); ++i) {
            const auto& row = t.Rows[i];
            SCOPED_TRACE("row " + std::to_string(i) + " " + row[0]);
            EXPECT_FALSE(row[0].empty()) << "every row has a key";
            if (s.Key_Value) {
                // A term is a key and a text: a row without ";" would be skipped, and a
                // second ";" would become part of the text.
                EXPECT_EQ(row.size(), 2u);
            } else if (std::string(s.Name) == "Builtin_Formats" && row[0] == "HLS") {
                // Written as "HLS;;;M;Hls;;m3u8;": the last two cells are left out.
                EXPECT_EQ(row.size(), 8u);
            } else {
                // Every other row is written with all its cells, so that a lost or
                // stray separator shows.
                EXPECT_EQ(row.size(), s.Columns);
            }
        }
    }
}

TEST(BuiltinTableForm, ReservedColumnsAreEmpty)
{
    // Field tables: columns 4 and 5 are filled by translation, column 7 only by a
    // description that holds ";".
    for (const char* kind : {"General", "Video", "Audio", "Text", "Chapters", "Image", "Menu"}) {
        auto t = Table_Split::Load(std::string("Builtin_Fields_") + kind);
        for (std::size_t i = 0; i < t.Rows.size(); ++i) {
            EXPECT_EQ(t.Cell(i, 4), "") << kind << " " << i;
            EXPECT_EQ(t.Cell(i, 5), "") << kind << " " << i;
            EXPECT_EQ(t.Cell(i, 7), "") << kind << " " << i;
        }
    }
    auto formats = Table_Split::Load("Builtin_Formats");
    for (std::size_t i = 0; i < formats.Rows.size(); ++i)
        EXPECT_EQ(formats.Cell(i, 2), "") << formats.Rows[i][0];
    auto codecs = Table_Split::Load("Builtin_Codecs");
    for (std::size_t i = 0; i < codecs.Rows.size(); ++i)
        EXPECT_EQ(codecs.Cell(i, 8), "") << codecs.Rows[i][0];
}

} // namespace
