// Builtin_Codecs against the reference key list and the system's own keys.
#include "Builtin_Table_Expected.h"
#include "Reference_Text.h"
#include "Table_Split.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// Columns: 0 key, 1 name, 2 kind of key, 3 stream-kind letter, 4 family, 5 bit-rate
// mode, 6 description, 7 URL, 8 empty.

TEST(BuiltinCodecs, KeysKindLettersAndFamiliesInTableOrder)
{
    auto t = Table_Split::Load("Builtin_Codecs");
    std::size_t i = 0;
    for (const auto& g : Reference_Text::Parse_Groups(Builtin_Table_Expected::Codecs)) {
        for (const auto& key : g.Keys) {
            SCOPED_TRACE(key);
            ASSERT_LT(i, t.Rows.size());
            EXPECT_EQ(t.Cell(i, 0), key);
            if (g.Labels.size() == 2) {
                EXPECT_EQ(t.Cell(i, 3), g.Labels[0]);
                EXPECT_EQ(t.Cell(i, 4), g.Labels[1]);
            } else {
                // The Ut Video rows: video codecs whose kind letter and family are this
                // system's own; their text sits in the description.
                EXPECT_EQ(t.Cell(i, 2), "Ut Video");
                EXPECT_EQ(t.Cell(i, 3), "V");
                EXPECT_FALSE(t.Cell(i, 4).empty());
                EXPECT_EQ(t.Cell(i, 6), "Ut Video Lossless Codec");
            }
            ++i;
        }
    }
    EXPECT_EQ(i, t.Rows.size());
    EXPECT_EQ(t.Item("ULRA", 1), "RGBA");
    EXPECT_EQ(t.Item("ULRG", 1), "RGB");
    EXPECT_EQ(t.Item("ULY0", 1), "YUV");
    EXPECT_EQ(t.Item("ULY2", 1), "YUV");
}

TEST(BuiltinCodecs, OwnKeys)
{
    auto ref = Reference_Text::Parse_Md(Builtin_Table_Expected::Codecs_Own);
    ASSERT_EQ(ref.Rows.size(), 24u);
    auto t = Table_Split::Load("Builtin_Codecs");
    std::size_t own = 0;
    for (const auto& r : t.Rows)
        own += r[2] == "Quorvinta";
    EXPECT_EQ(own, 24u);
    for (const auto& r : ref.Rows) {
        SCOPED_TRACE(*r[0]);
        auto rows = t.Rows_Keyed(*r[0]);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(t.Cell(rows[0], 1), *r[1]);
        EXPECT_EQ(t.Cell(rows[0], 2), "Quorvinta");
        EXPECT_EQ(t.Cell(rows[0], 3), *r[2]);
        EXPECT_EQ(t.Cell(rows[0], 4), *r[3]);
        EXPECT_EQ(t.Cell(rows[0], 6), *r[4]);
    }
}

TEST(BuiltinCodecs, CellsThatRulesRead)
{
    auto t = Table_Split::Load("Builtin_Codecs");
    // Bit-rate mode: five audio rows.
    std::set<std::string> with_mode;
    for (std::size_t i = 0; i < t.Rows.size(); ++i)
        if (!t.Cell(i, 5).empty())
            with_mode.insert(t.Rows[i][0] + "=" + t.Cell(i, 5));
    EXPECT_EQ(with_mode, (std::set<std::string>{"2000=CBR", "7A21=CBR", "7A22=VBR", "A_VORBIS=VBR", "A_WAVPACK4=VBR"}));

    EXPECT_EQ(t.Item("FLV1", 1), "H.263");
    EXPECT_EQ(t.Item("FLV1", 2), "4CC");
    EXPECT_EQ(t.Item("FLV1", 3), "V");
    EXPECT_EQ(t.Item("FLV1", 4), "");
    EXPECT_EQ(t.Item("A_OPUS", 1), "Opus");
    EXPECT_EQ(t.Item("A_OPUS", 3), "");
    EXPECT_EQ(t.Item("A_OPUS", 4), "");
    EXPECT_EQ(t.Item("DVR ", 4), "MPEG-2");
    EXPECT_EQ(t.Item("dvsd", 4), "DV");

    // Keys stored twice with different kind letters: the video row first, the audio row after it.
    for (const char* key : {"raw ", "dvhd", "dvsd", "dvsl"}) {
        auto rows = t.Rows_Keyed(key);
        ASSERT_EQ(rows.size(), 2u) << key;
        EXPECT_EQ(t.Cell(rows[0], 3), "V") << key;
        EXPECT_EQ(t.Cell(rows[1], 3), "A") << key;
    }

    std::size_t leading_space = 0;
    const std::set<std::string> key_kinds = {"4CC", "2CC", "Mk", "Quorvinta", "Real", "Ut Video", "Mp4v2", "Ogg", ""};
    for (const auto& r : t.Rows) {
        leading_space += r[0][0] == ' ';
        EXPECT_TRUE(key_kinds.count(r[2])) << r[0] << ": " << r[2];
        EXPECT_TRUE(r[3] == "V" || r[3] == "A" || r[3] == "T" || r[3] == "M" || r[3].empty()) << r[0];
    }
    EXPECT_EQ(leading_space, 7u);
}

TEST(BuiltinCodecs, AudioNamesMatchTheirFamilies)
{
    // The audio bit-rate rules recognise AC-3, DTS, AAC and PCM by the first letters of
    // the codec name.
    auto t = Table_Split::Load("Builtin_Codecs");
    for (std::size_t i = 0; i < t.Rows.size(); ++i) {
        const std::string& family = t.Cell(i, 4);
        const std::string& name = t.Cell(i, 1);
        if (t.Cell(i, 3) != "A")
            continue;
        SCOPED_TRACE(t.Rows[i][0]);
        if (family == "AC3" && name != "TrueHD") {
            EXPECT_EQ(name.rfind("AC3", 0), 0u) << name;
        }
        if (family == "DTS" || family == "AAC") {
            EXPECT_EQ(name.rfind(family, 0), 0u) << name;
        }
        if (family == "PCM" && t.Rows[i][0] != "FFFE") {
            EXPECT_EQ(name, "PCM");
        }
    }
    EXPECT_EQ(t.Item("2000", 1), "AC3");
    EXPECT_EQ(t.Item("1", 1), "PCM");
}

} // namespace
