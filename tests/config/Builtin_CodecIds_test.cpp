// The twelve codec-identifier tables against the reference rows.
#include "Builtin_Table_Expected.h"
#include "Reference_Text.h"
#include "Table_Split.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Columns: 0 identifier, 1 format, 2 hint, 3 information, 4 URL, 5 profile, 6 version,
// 7 colour space, 8 chroma subsampling, 9 bit depth, 10 compression mode.
constexpr std::size_t Columns = 11;

// Pairs a table's load name with a reference text whose header decides which columns are compared,
// so the references need not all have the same columns.
struct Small_Table {
    const char* Name;
    const char* Reference;
};

const Small_Table Small_Tables[] = {
    {"Builtin_Matroska_Video_CodecIds", Builtin_Table_Expected::CodecIds_Matroska_Video},
    {"Builtin_Real_Video_CodecIds", Builtin_Table_Expected::CodecIds_Real_Video},
    {"Builtin_Matroska_Audio_CodecIds", Builtin_Table_Expected::CodecIds_Matroska_Audio},
    {"Builtin_Mpeg4_Audio_CodecIds", Builtin_Table_Expected::CodecIds_Mpeg4_Audio},
    {"Builtin_Real_Audio_CodecIds", Builtin_Table_Expected::CodecIds_Real_Audio},
    {"Builtin_Matroska_Text_CodecIds", Builtin_Table_Expected::CodecIds_Matroska_Text},
    {"Builtin_Mpeg4_Text_CodecIds", Builtin_Table_Expected::CodecIds_Mpeg4_Text},
    {"Builtin_Riff_Text_CodecIds", Builtin_Table_Expected::CodecIds_Riff_Text},
};

// Turns a reference heading into a table column number. An unknown heading makes at() throw, so a
// new reference column cannot be skipped unnoticed; it has to be added to this map.
std::size_t Column_Of(const std::string& header)
{
    static const std::map<std::string, std::size_t> columns = {{"Codec ID", 0}, {"Format", 1},  {"Hint", 2},
                                                               {"Info", 3},     {"Profile", 5}, {"Version", 6},
                                                               {"Compression", 10}};
    return columns.at(header);
}

TEST(BuiltinCodecIds, SmallTablesRowByRow)
{
    for (const auto& s : Small_Tables) {
        SCOPED_TRACE(s.Name);
        auto ref = Reference_Text::Parse_Md(s.Reference);
        auto t = Table_Split::Load(s.Name);
        ASSERT_EQ(t.Rows.size(), ref.Rows.size());
        // Collects the table columns that the reference covers. With the headings "Codec ID" and
        // "Format" it holds 0 and 1, and columns 2, 3 and 5 to 10 must then be empty in the table.
        std::set<std::size_t> shown;
        for (const auto& h : ref.Header)
            shown.insert(Column_Of(h));
        // Rows are paired by position, so the order of the table is checked as well as its
        // content. The size assertion above keeps i valid for both sides.
        for (std::size_t i = 0; i < ref.Rows.size(); ++i) {
            SCOPED_TRACE(*ref.Rows[i][0]);
            for (std::size_t c = 0; c < ref.Header.size(); ++c)
                EXPECT_EQ(t.Cell(i, Column_Of(ref.Header[c])), *ref.Rows[i][c]) << ref.Header[c];
            // A column the reference leaves out is empty in every row (the URL column aside).
            for (std::size_t c = 1; c < Columns; ++c) {
                if (c != 4 && !shown.count(c)) {
                    EXPECT_EQ(t.Cell(i, c), "") << "column " << c;
                }
            }
        }
    }
}

// Describes a table whose reference comes in two texts: Keys gives the identifiers grouped by
// format, and Cells adds the sparse values of the other columns. Expected_Rows merges the two into
// full rows.
struct Large_Table {
    const char* Name;
    const char* Keys;
    const char* Cells;
    bool Hints_Given; // otherwise the commercial names are this system's own
};

const Large_Table Large_Tables[] = {
    {"Builtin_Mpeg4_General_CodecIds", Builtin_Table_Expected::CodecIds_Mpeg4_General,
     Builtin_Table_Expected::CodecIds_Mpeg4_General_Cells, true},
    {"Builtin_Mpeg4_Video_CodecIds", Builtin_Table_Expected::CodecIds_Mpeg4_Video,
     Builtin_Table_Expected::CodecIds_Mpeg4_Video_Cells, true},
    {"Builtin_Riff_Video_CodecIds", Builtin_Table_Expected::CodecIds_Riff_Video,
     Builtin_Table_Expected::CodecIds_Riff_Video_Cells, false},
    {"Builtin_Riff_Audio_CodecIds", Builtin_Table_Expected::CodecIds_Riff_Audio,
     Builtin_Table_Expected::CodecIds_Riff_Audio_Cells, false},
};

// The expected rows of a large table: keys and formats from the grouped key list, and
// the cells of the "... cells" lines, where the n-th cell given for a key belongs to
// the n-th row of that key.
std::vector<std::vector<std::string>> Expected_Rows(const Large_Table& l)
{
    // The first pass creates one row for each key occurrence, in list order, with only the
    // identifier and format filled. A key listed twice therefore gets two rows, which the cells
    // are later spread over.
    std::vector<std::vector<std::string>> rows;
    for (const auto& g : Reference_Text::Parse_Groups(l.Keys))
        for (const auto& k : g.Keys) {
            std::vector<std::string> r(Columns);
            r[0] = k;
            r[1] = g.Labels.at(0);
            rows.push_back(r);
        }
    // Stores a value in the first row of the key that is still empty in this column. For a key
    // with three rows, the second "Profile cells" value lands in its second row, whatever other
    // columns already hold. An empty value would leave its slot free, and the next value for that
    // key would take it.
    auto put = [&](const std::string& key, std::size_t column, const std::string& value) {
        for (auto& r : rows)
            if (r[0] == key && r[column].empty()) {
                r[column] = value;
                return;
            }
        // Reached when the key has no row at all or more values than rows. The failure is
        // recorded, but building goes on, so further mismatches still show up in the same run.
        ADD_FAILURE() << "no free row for " << key << " in column " << column;
    };
    std::string_view cells = l.Cells;
    while (!cells.empty()) {
        // On a last line without a newline, end is npos: the first substr then takes all that is
        // left, and cells becomes empty, which ends the loop.
        std::size_t end = cells.find('\n');
        std::string_view line = cells.substr(0, end);
        cells = end == std::string_view::npos ? std::string_view() : cells.substr(end + 1);
        const std::pair<const char*, std::size_t> kinds[] = {{"Hint cells", 2},     {"Profile cells", 5},
                                                             {"Version cells", 6},  {"Bit depth cells", 9},
                                                             {"Compression cells", 10}};
        bool done = false;
        // The rfind call with position 0 can match only at the start of the line, so a prefix
        // occurring later in the text does not select a column.
        for (const auto& [prefix, column] : kinds)
            if (line.rfind(prefix, 0) == 0) {
                for (const auto& [k, v] : Reference_Text::Parse_Pairs(line))
                    put(k, column, v);
                done = true;
            }
        // A line with none of the five prefixes is taken as the grouped form. The 9 skips the
        // length of "grouped: ", and what follows has the same group layout as the key list. Each
        // group needs two labels, colour space then chroma subsampling, since at() throws if one
        // is missing.
        if (!done) {
            std::string_view grouped = line.substr(line.find("grouped: ") + 9);
            for (const auto& g : Reference_Text::Parse_Groups(grouped))
                for (const auto& k : g.Keys) {
                    put(k, 7, g.Labels.at(0));
                    put(k, 8, g.Labels.at(1));
                }
        }
    }
    return rows;
}

TEST(BuiltinCodecIds, LargeTablesKeysFormatsAndCells)
{
    for (const auto& l : Large_Tables) {
        SCOPED_TRACE(l.Name);
        auto expected = Expected_Rows(l);
        auto t = Table_Split::Load(l.Name);
        // Fatal on purpose: the loop below indexes both sides with i.
        ASSERT_EQ(t.Rows.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            SCOPED_TRACE(expected[i][0]);
            for (std::size_t c = 0; c < Columns; ++c) {
                // Expected_Rows never fills columns 3 and 4, so comparing them would fail for any
                // row that has text there. Column 2 is compared only where the reference supplies
                // the hints.
                if (c == 3 || c == 4 || (c == 2 && !l.Hints_Given))
                    continue; // information texts, URLs and the RIFF commercial names are this system's own
                EXPECT_EQ(t.Cell(i, c), expected[i][c]) << "column " << c;
            }
        }
    }
}

// Spot checks by key instead of by position. Item reads one cell for a key, while Rows_Keyed shows
// how many rows share it, which matters because keys may repeat.
TEST(BuiltinCodecIds, LookUps)
{
    auto mp4a = Table_Split::Load("Builtin_Mpeg4_Audio_CodecIds");
    EXPECT_EQ(mp4a.Item("dtse", 1), "DTS");
    EXPECT_EQ(mp4a.Item("dtse", 2), "Express");
    EXPECT_EQ(mp4a.Item("dtse", 3), "Digital Theater Systems Low Bitrate");
    EXPECT_EQ(mp4a.Item("dtse", 5), "");
    EXPECT_EQ(mp4a.Item("samr", 5), "Narrow band");
    EXPECT_EQ(mp4a.Item("sawb", 5), "Wide band");
    EXPECT_EQ(mp4a.Item("A104", 5), "Wide band");
    EXPECT_EQ(mp4a.Item("fl32", 1), "PCM ") << "kept as written, trailing space included";

    auto riff_audio = Table_Split::Load("Builtin_Riff_Audio_CodecIds");
    EXPECT_EQ(riff_audio.Item("130", 1), "ACELP");
    EXPECT_EQ(riff_audio.Item("130", 2), "Sipro");
    EXPECT_EQ(riff_audio.Item("130", 5), "");
    EXPECT_EQ(riff_audio.Item("55", 1), "MPEG Audio");
    EXPECT_EQ(riff_audio.Item("2000", 1), "AC-3");
    EXPECT_EQ(riff_audio.Item("FFFE", 1), "Extensible");
    // Repeated keys are kept as separate rows; merging duplicates would break this count and the
    // "3gp6" and "CAQV" counts below.
    EXPECT_EQ(riff_audio.Rows_Keyed("42").size(), 3u);

    auto mkv = Table_Split::Load("Builtin_Matroska_Video_CodecIds");
    // The first key spells IS0 with a digit zero and the second ISO with a letter O. Both
    // spellings must stay in the table as separate keys.
    EXPECT_EQ(mkv.Item("V_MPEG4/IS0/ASP", 1), "MPEG-4 Visual");
    EXPECT_EQ(mkv.Item("V_MPEG4/ISO/ASP", 1), "MPEG-4 Visual");

    auto brands = Table_Split::Load("Builtin_Mpeg4_General_CodecIds");
    EXPECT_EQ(brands.Rows_Keyed("3gp6").size(), 3u);
    EXPECT_EQ(brands.Rows_Keyed("CAQV").size(), 2u);
    EXPECT_EQ(brands.Item("3gp6", 5), "3GPP Media Release 6 Basic");

    auto mp4v = Table_Split::Load("Builtin_Mpeg4_Video_CodecIds");
    EXPECT_EQ(mp4v.Item("2vuy", 1), "YUV");
    EXPECT_EQ(mp4v.Rows_Keyed("2Vuy").size(), 1u) << "keys differ by case";
    EXPECT_EQ(mp4v.Item("apch", 5), "High");

    auto riff_video = Table_Split::Load("Builtin_Riff_Video_CodecIds");
    for (const char* k : {"WMV3", "WMVA", "WVC1"})
        EXPECT_EQ(riff_video.Item(k, 1), "VC-1") << k;
    // These keys are text, so the "0x" and all eight digits belong to the identifier.
    EXPECT_EQ(riff_video.Item("0x00000000", 1), "RGB");
    EXPECT_EQ(riff_video.Item("0x00000001", 1), "RLE");
    EXPECT_EQ(riff_video.Item("YV12", 7), "YUV");
    EXPECT_EQ(riff_video.Item("YV12", 8), "4:2:0");

    auto mp4t = Table_Split::Load("Builtin_Mpeg4_Text_CodecIds");
    EXPECT_EQ(mp4t.Item("c608", 1), "EIA-608");
    EXPECT_EQ(mp4t.Item("c708", 1), "EIA-708");
}

} // namespace
