// The seven field-definition tables against the reference lists, and the generated
// field-index constants against the tables.
#include "Builtin_Table_Expected.h"
#include "Reference_Text.h"
#include "Table_Split.h"

#include "config/Field_Index.h"
#include "config/Field_Index_List.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace {

// Turns compact reference texts into expected field rows, fixed values and units, and compares
// them cell by cell with the field tables. It then checks the generated index constants against
// the same tables, by row number, by name and by number of constants. Both passes walk the Kinds
// array, whose Kind text completes the table name to load and is also the key under which the
// constant check finds a table. A kind that appears in the constant list but not in Kinds makes
// that lookup throw.
struct Kind_Reference {
    const char* Kind;
    const char* Fields;
    const char* Values;
};

const Kind_Reference Kinds[] = {
    {"General", Builtin_Table_Expected::Fields_General, Builtin_Table_Expected::Fields_General_Values},
    {"Video", Builtin_Table_Expected::Fields_Video, Builtin_Table_Expected::Fields_Video_Values},
    {"Audio", Builtin_Table_Expected::Fields_Audio, Builtin_Table_Expected::Fields_Audio_Values},
    {"Text", Builtin_Table_Expected::Fields_Text, Builtin_Table_Expected::Fields_Text_Values},
    {"Chapters", Builtin_Table_Expected::Fields_Chapters, Builtin_Table_Expected::Fields_Chapters_Values},
    {"Image", Builtin_Table_Expected::Fields_Image, Builtin_Table_Expected::Fields_Image_Values},
    {"Menu", Builtin_Table_Expected::Fields_Menu, Builtin_Table_Expected::Fields_Menu_Values},
};

// One entry of a reference field list. Index is the number written in the text, kept so that the
// test can confirm it equals the entry's position.
struct Field_Reference {
    std::size_t Index;
    std::string Name;
    bool Shown; // "+" in the list: the options cell begins with "Y"
};

// "0 Count, 1 Status, ..., 10 ID/String+, ..."
std::vector<Field_Reference> Parse_Fields(std::string_view text)
{
    std::vector<Field_Reference> fields;
    std::size_t start = 0;
    for (;;) {
        // The separator is a comma followed by a space, hence the later step of 2; a comma without
        // a space stays part of the name.
        std::size_t comma = text.find(", ", start);
        std::string_view item = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        std::size_t space = item.find(' ');
        // Only the first space splits the item. "10 ID/String+" gives index 10 and the name
        // "ID/String+"; the plus sign is then removed and Shown becomes true. An item that does
        // not start with a number makes stoul throw.
        Field_Reference f{std::stoul(std::string(item.substr(0, space))), std::string(item.substr(space + 1)), false};
        if (!f.Name.empty() && f.Name.back() == '+') {
            f.Shown = true;
            f.Name.pop_back();
        }
        fields.push_back(f);
        if (comma == std::string_view::npos)
            break;
        start = comma + 2;
    }
    return fields;
}

// 'row 3 `StreamKind` holds "General"; row 15 ...' -> row -> value, and
// 'Units: " byte" for FileSize, StreamSize; " ms" for ...' -> field name -> unit.
void Parse_Values(std::string_view text, std::map<std::size_t, std::string>& fixed,
                  std::map<std::string, std::string>& units)
{
    // The marker "Units: " divides the text and must be present: fixed values are read from the
    // part before it, units from the part after it.
    std::size_t units_at = text.find("Units: ");
    std::string_view head = text.substr(0, units_at);
    for (std::size_t at = head.find("row "); at != std::string_view::npos; at = head.find("row ", at + 1)) {
        // stoul stops at the first character that is not a digit, so the field name in backquotes
        // is ignored. 'row 3 `StreamKind` holds "General"' stores "General" under 3.
        std::size_t row = std::stoul(std::string(head.substr(at + 4)));
        std::size_t open = head.find('"', at);
        std::size_t close = head.find('"', open + 1);
        fixed[row] = std::string(head.substr(open + 1, close - open - 1));
    }
    std::string_view rest = text.substr(units_at + 7);
    // The closing full stop has to go, or it would become part of the last field name and that
    // unit would match no field.
    if (!rest.empty() && rest.back() == '.')
        rest.remove_suffix(1);
    for (;;) {
        std::size_t semi = rest.find("; ");
        std::string_view part = rest.substr(0, semi);
        // Each part starts with a quote, so the search for the closing one begins at 1. In '"
        // byte" for FileSize, StreamSize' the closing quote is at 6, and the 5 characters from 1
        // give " byte" with its leading space, which the tables also hold.
        std::size_t close = part.find('"', 1);
        std::string unit(part.substr(1, close - 1));
        std::string_view names = part.substr(part.find(" for ") + 5);
        for (;;) {
            std::size_t comma = names.find(", ");
            // All names in one part share its unit, so the example stores " byte" under both
            // FileSize and StreamSize.
            units[std::string(names.substr(0, comma))] = unit;
            if (comma == std::string_view::npos)
                break;
            names.remove_prefix(comma + 2);
        }
        if (semi == std::string_view::npos)
            break;
        rest.remove_prefix(semi + 2);
    }
}

TEST(BuiltinFields, RowsAsTheReferenceListsThem)
{
    for (const auto& k : Kinds) {
        SCOPED_TRACE(k.Kind);
        auto t = Table_Split::Load(std::string("Builtin_Fields_") + k.Kind);
        auto fields = Parse_Fields(k.Fields);
        std::map<std::size_t, std::string> fixed;
        std::map<std::string, std::string> units;
        Parse_Values(k.Values, fixed, units);
        ASSERT_EQ(t.Rows.size(), fields.size());
        std::size_t units_seen = 0;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const auto& f = fields[i];
            SCOPED_TRACE(f.Name);
            EXPECT_EQ(f.Index, i);
            EXPECT_EQ(t.Cell(i, 0), f.Name);
            // A row the reference does not mention must have an empty value. Testing with count
            // first keeps operator[] from inserting entries for such rows.
            EXPECT_EQ(t.Cell(i, 1), fixed.count(i) ? fixed[i] : "");
            auto unit = units.find(f.Name);
            // Counts the fields that have a unit. A unit listed under a misspelt name is never
            // found here, which leaves the total short of units.size() after the loop.
            units_seen += unit != units.end();
            EXPECT_EQ(t.Cell(i, 2), unit != units.end() ? unit->second : "");
            // Options: shown-flag, a space, then one of the seven two-letter codes.
            const std::string& options = t.Cell(i, 3);
            // Must be fatal, because the characters are indexed next. "Y NT" splits into the flag
            // 'Y', the space and the code "NT".
            ASSERT_EQ(options.size(), 4u);
            EXPECT_EQ(options[0], f.Shown ? 'Y' : 'N');
            EXPECT_EQ(options[1], ' ');
            std::string code = options.substr(2);
            EXPECT_TRUE(code == "NI" || code == "NT" || code == "NF" || code == "YI" || code == "YT" || code == "YF" ||
                        code == "YN")
                << code;
        }
        EXPECT_EQ(units_seen, units.size()) << "every unit names a field of the table";
    }
}

TEST(BuiltinFields, HousekeepingRows)
{
    auto video = Table_Split::Load("Builtin_Fields_Video");
    EXPECT_EQ(video.Cell(3, 0), "StreamKind");
    EXPECT_EQ(video.Cell(3, 1), "Video");
    // StreamKind is one row earlier here than in the video table, and Chapters has no Status row,
    // so row numbers cannot be carried over from one kind to another.
    auto chapters = Table_Split::Load("Builtin_Fields_Chapters");
    EXPECT_EQ(chapters.Cell(2, 0), "StreamKind");
    EXPECT_EQ(chapters.Cell(2, 1), "Chapters");
    EXPECT_TRUE(chapters.Rows_Keyed("Status").empty());
    auto general = Table_Split::Load("Builtin_Fields_General");
    EXPECT_EQ(general.Item("GeneralCount", 1), "1");
    EXPECT_EQ(general.Item("FileSize", 2), " byte");
    EXPECT_EQ(general.Rows_Keyed("ServiceProviderr/Url").size(), 1u) << "names are kept letter for letter";
    EXPECT_EQ(general.Rows_Keyed("Choregrapher").size(), 1u);
}

// The naming rule of the generated constants: every character other than a letter, a
// digit or "_" becomes "_"; a leading digit gets a "_" in front.
std::string Constant_Name(const std::string& field)
{
    std::string id;
    // The cast is needed because isalnum is undefined for negative char values. Each replaced
    // character gives its own underscore, so "Channel(s)/String" becomes "Channel_s__String" with
    // two in the middle.
    for (char c : field)
        id += std::isalnum(static_cast<unsigned char>(c)) || c == '_' ? c : '_';
    if (!id.empty() && std::isdigit(static_cast<unsigned char>(id[0])))
        id.insert(id.begin(), '_');
    return id;
}

TEST(FieldIndex, EveryConstantIsTheRowOfItsField)
{
    std::map<std::string, Table_Split::Table> tables;
    for (const auto& k : Kinds)
        tables[k.Kind] = Table_Split::Load(std::string("Builtin_Fields_") + k.Kind);
    // Counts the constants that passed the uniqueness check. Comparing these totals with the row
    // counts catches a table row that has no constant, which checking the listed constants alone
    // would miss.
    std::map<std::string, std::size_t> constants_per_kind;

    auto check = [&](const char* kind, const char* constant, std::size_t value, const char* field) {
        SCOPED_TRACE(std::string(kind) + "::" + constant);
        const auto& t = tables.at(kind);
        auto rows = t.Rows_Keyed(field);
        // A field name must identify a single row, or the constant's value would be ambiguous. The
        // assertion leaves only this lambda, so the remaining constants are still checked, but the
        // skipped increment makes the total for the kind fail too.
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(value, rows[0]);
        EXPECT_EQ(Constant_Name(field), constant);
        ++constants_per_kind[kind];
    };
// The list macro calls this once per constant. Kind is both turned into text and pasted onto
// Field_, so an entry naming a constant that does not exist fails to compile.
#define QUORVINTA_CHECK_FIELD(Kind, Constant, Name) check(#Kind, #Constant, QuorvintaLib::Field_##Kind::Constant, Name);
    QUORVINTA_FIELD_INDEX_LIST(QUORVINTA_CHECK_FIELD)
#undef QUORVINTA_CHECK_FIELD

    for (const auto& [kind, t] : tables)
        EXPECT_EQ(constants_per_kind[kind], t.Rows.size()) << kind << ": one constant per row";
    EXPECT_EQ(QuorvintaLib::Field_Table_Rows::General, tables["General"].Rows.size());
    EXPECT_EQ(QuorvintaLib::Field_Table_Rows::Chapters, tables["Chapters"].Rows.size());
    EXPECT_EQ(QuorvintaLib::Field_Table_Rows::Menu, tables["Menu"].Rows.size());
}

TEST(FieldIndex, NamesOfAFewConstants)
{
    // These positions are checked at compile time, so inserting or removing a row ahead of one of
    // these fields stops the build until the number here is updated.
    static_assert(QuorvintaLib::Field_General::StreamKind == 3);
    static_assert(QuorvintaLib::Field_Chapters::StreamKind == 2);
    static_assert(QuorvintaLib::Field_General::Format == 50);
    static_assert(QuorvintaLib::Field_General::Format_String == 51);
    static_assert(QuorvintaLib::Field_Audio::Channel_s_ == 105);
    static_assert(QuorvintaLib::Field_Audio::Channel_s__String == 106);
    static_assert(QuorvintaLib::Field_Video::Bits__Pixel_Frame_ == 172);
    static_assert(QuorvintaLib::Field_Menu::ServiceProviderr_Url == 65);
    EXPECT_EQ(Constant_Name("Format/String"), "Format_String");
    EXPECT_EQ(Constant_Name("Channel(s)"), "Channel_s_");
}

} // namespace
