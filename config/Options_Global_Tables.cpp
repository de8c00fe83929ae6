// Look-ups in the built-in tables and the listings of the info_* options.
#include "config/Builtin_Table_Data.h"
#include "config/Builtin_Tables.h"
#include "config/Options_Global.h"

#include <string_view>

namespace QuorvintaLib {

using OrnLib::SyncLockHolder;

namespace {

// Loads built-in tables on first use, answers look-ups in them and prints the listings for the
// info options. Load_Row_Table and Load_Keyed_Rows fill a slot under Global_Lock, and the look-up
// functions choose the slot and the table name. Look-ups by reference rely on keyed rows staying
// in place once loaded. Field catalogs differ: they are translated on loading and exchanged when
// the language changes, so callers get shared ownership of them.
const WideText& Empty() { return OrnLib::Empty_Text(); }

WideText Lowered(const WideText& Text)
{
    WideText copy = Text;
    copy.Lowercase_In_Place();
    return copy;
}

// Parses the built-in text anew on each call, so the result belongs to the caller alone and its
// columns are untranslated.
std::shared_ptr<const TextGrid> Load_Catalog(std::size_t Kind)
{
    auto catalog = std::make_shared<TextGrid>();
    Load_Builtin_Table(Builtin_Fields_Table_Name(Kind), *catalog);
    return catalog;
}

} // namespace

// A table is loaded when it is absent or empty; once loaded with rows it is never
// replaced, so references into it stay valid.
std::shared_ptr<const RowMap> Options_Global::Load_Row_Table(std::shared_ptr<const RowMap>& Slot, const char* Name)
{
    // A pair without a built-in table keeps an empty one for ever.
    SyncLockHolder hold(Global_Lock);
    // An empty table is tried again only when there is a name to load from. Without one, the empty
    // table from the first call is kept and returned each time.
    if (!Slot || (Slot->empty() && Name)) {
        auto table = std::make_shared<RowMap>();
        if (Name)
            Load_Builtin_Table(Name, *table);
        Slot = std::move(table);
    }
    return Slot;
}

// Loaded once, never replaced: references into the rows stay valid.
const OrnLib::Keyed_Rows& Options_Global::Load_Keyed_Rows(std::unique_ptr<const OrnLib::Keyed_Rows>& Slot,
                                                          const char* Name)
{
    SyncLockHolder hold(Global_Lock);
    // Tests only for a missing slot, so even an empty result is final. Without a name, the rows
    // are made from an empty text.
    if (!Slot)
        Slot = std::make_unique<const OrnLib::Keyed_Rows>(Name ? Builtin_Table_Units(Name) : std::u16string_view());
    return *Slot;
}

std::shared_ptr<const RowMap> Options_Global::Codecs_Table()
{
    return Load_Row_Table(Codecs, "Builtin_Codecs");
}

std::shared_ptr<const RowMap> Options_Global::CodecId_Table(std::size_t Family, std::size_t Kind)
{
    // Out of range is answered with a null pointer, so callers must test it before use.
    // Lookup_CodecId answers the same case with an empty text instead.
    if (Family >= CodecId_Family_Count || Kind >= Stream_Kind_Count)
        return nullptr;
    // The tables lie in one flat array, family by family: the slot is the family times the number
    // of kinds, plus the kind. The bounds check above keeps one family's kind from running into
    // the next family.
    return Load_Row_Table(CodecId_Tables[Family * Stream_Kind_Count + Kind], Builtin_CodecId_Table_Name(Family, Kind));
}

std::shared_ptr<const RowMap> Options_Global::Encoder_Table_Of(std::size_t Which)
{
    if (Which >= 4)
        return nullptr;
    return Load_Row_Table(Encoder_Tables[Which], Builtin_Encoder_Table_Name(Which));
}

const OrnLib::Keyed_Rows& Options_Global::Format_Rows()
{
    return Load_Keyed_Rows(Format_Keyed_Rows, "Builtin_Formats");
}

const WideText& Options_Global::Lookup_Format(const WideText& Name, std::size_t Column)
{
    return Format_Rows().Item_Of(Name, Column);
}

const WideText& Options_Global::Lookup_Codec(const WideText& Key, std::size_t Column)
{
    return Load_Keyed_Rows(Codec_Rows, "Builtin_Codecs").Item_Of(Key, Column);
}

const WideText& Options_Global::Lookup_Codec_Of_Kind(std::size_t Kind, const WideText& Key, std::size_t Column)
{
    static const char16_t* const Letters[8] = {u"G", u"V", u"A", u"T", u"C", u"I", u"M", u" "};
    // Static texts, because the look-up takes a WideText and would otherwise build one on each
    // call. The ninth entry is empty and serves every kind from 8 up.
    static const WideText Kind_Letters[9] = {
        Letters[0], Letters[1], Letters[2], Letters[3], Letters[4], Letters[5], Letters[6], Letters[7], WideText(),
    };
    const WideText& letter = Kind_Letters[Kind < 8 ? Kind : 8];
    return Load_Keyed_Rows(Codec_Rows, "Builtin_Codecs").Item_Of_Matching(Key, Column, letter);
}

const WideText& Options_Global::Lookup_CodecId(std::size_t Family, std::size_t Kind, const WideText& Id, std::size_t Column)
{
    // Returns the shared empty text, as the function returns a reference and a local one would be
    // gone by then.
    if (Family >= CodecId_Family_Count || Kind >= Stream_Kind_Count)
        return Empty();
    return Load_Keyed_Rows(CodecId_Rows[Family * Stream_Kind_Count + Kind], Builtin_CodecId_Table_Name(Family, Kind))
        .Item_Of(Id, Column);
}

const WideText& Options_Global::Shorten_Language_Code(const WideText& Code)
{
    // The code is lowered first, so "ENG" and "eng" get the same answer.
    return Load_Keyed_Rows(Language_Code_Rows[0], "Builtin_Language_Codes_3_To_2").Item_Of(Lowered(Code), 1);
}

const WideText& Options_Global::Lengthen_Language_Code(const WideText& Code)
{
    return Load_Keyed_Rows(Language_Code_Rows[1], "Builtin_Language_Codes_2_To_3").Item_Of(Lowered(Code), 1);
}

WideText Options_Global::Find_Language_Code(const WideText& Name)
{
    // Always the English terms, whatever the interface language; of several keys with
    // that name, the first in unit order.
    WideText wanted = Lowered(Name);
    // The keys wanted look like "Language_xx", and the part after the prefix is the code returned.
    constexpr std::u16string_view Prefix = u"Language_";
    std::u16string_view first;
    bool found = false;
    Builtin_Default_Terms().For_Each([&](std::u16string_view key, std::u16string_view text) {
        // Once a match is found, only a smaller key can replace it, so the result does not depend
        // on the order of For_Each. The costly lowering of the text comes last, after the two
        // cheap tests.
        if (!key.starts_with(Prefix) || (found && key >= first) || Lowered(WideText(text)) != wanted)
            return;
        first = key;
        found = true;
    });
    return found ? WideText(first.substr(Prefix.size())) : WideText();
}

// Loads and translates a catalog at its first request. The result stays valid for the caller, but
// after a language change a new call is needed to see the new terms. An out-of-range kind gets the
// shared empty catalog, so the pointer can be used without a range check.
std::shared_ptr<const TextGrid> Options_Global::Field_Definitions_Of_Kind(std::size_t Kind)
{
    if (Kind >= Stream_Kind_Count)
        return Empty_Field_Catalog();
    SyncLockHolder hold(Global_Lock);
    if (!Field_Catalogs[Kind] || Field_Catalogs[Kind]->empty())
        Field_Catalogs[Kind] = Translated(*Load_Catalog(Kind));
    return Field_Catalogs[Kind];
}

WideText Options_Global::Field_Definition_Cell(std::size_t Kind, std::size_t Index, std::size_t Column)
{
    if (Kind >= Stream_Kind_Count)
        return {};
    // The cell is copied into the result while the temporary pointer still holds the catalog.
    return Field_Definitions_Of_Kind(Kind)->Cell(Index, Column);
}

// Lists each kind as a title row, one row per named field with its name and column 6, and an empty
// row as a divider.
WideText Options_Global::Info_Parameters_Csv()
{
    // Read from the built-in text into private copies: the shared catalogs, and
    // their translated columns, stay as they are.
    WideText out;
    // A flag and not a test for empty output: the first row may itself be empty, when a catalog
    // has no "StreamKind" row, and its line break would then be lost.
    bool first_row = true;
    auto add_row = [&](const WideText& row) {
        if (!first_row)
            out += u"\r\n";
        out += row;
        first_row = false;
    };
    for (std::size_t kind = 0; kind < Stream_Kind_Count; ++kind) {
        std::shared_ptr<const TextGrid> catalog = Load_Catalog(kind);
        WideText kind_name;
        // The title is in column 1 of the first "StreamKind" row, and stays empty when there is
        // none.
        for (std::size_t row = 0; row < catalog->size(); ++row)
            if (catalog->Cell(row, 0) == u"StreamKind") {
                kind_name = catalog->Cell(row, 1);
                break;
            }
        TextList title;
        title.push_back(kind_name);
        add_row(title.Join());
        for (std::size_t row = 0; row < catalog->size(); ++row) {
            const WideText& name = catalog->Cell(row, 0);
            if (name.empty())
                continue;
            TextList line;
            line.push_back(name);
            line.push_back(catalog->Cell(row, 6));
            add_row(line.Join());
        }
        add_row(WideText());
    }
    return out;
}

WideText Options_Global::Info_Parameters()
{
    // Parses the CSV text back into rows, so both listings come from the same data and differ only
    // in layout.
    TextGrid table(Info_Parameters_Csv());
    WideText separator = Read_LineSeparator();
    WideText out;
    for (std::size_t row = 0; row < table.size(); ++row) {
        if (row)
            out += separator;
        TextList cells = table[row];
        if (cells.size() >= 2 && !cells[1].empty()) {
            WideText& name = cells[0];
            // Brings the name to exactly 25 units, padding short ones and cutting longer ones, so
            // that the colons line up. Titles and rows without a second text skip this and are
            // printed unpadded.
            name.resize(25, u' ');
            name += u" :";
        }
        for (std::size_t cell = 0; cell < cells.size(); ++cell) {
            if (cell)
                out += u' ';
            out += cells[cell];
        }
    }
    return out;
}

WideText Options_Global::Info_Codecs()
{
    // The built-in text never changes, so the loaded table lists the same rows as
    // a fresh parse would, and look-ups elsewhere keep their table.
    std::shared_ptr<const RowMap> codecs = Codecs_Table();
    WideText out;
    for (const auto& entry : *codecs) {
        // Every entry ends with a line break, the last one too, unlike the parameter listings,
        // which put breaks only between rows.
        out += entry.second.Join();
        out += u"\r\n";
    }
    return out;
}

} // namespace QuorvintaLib
