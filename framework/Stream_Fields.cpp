// Streams and the field store: creation, removal, writes, reads and erasures.
#include "framework/Stream_Fields.h"

#include "config/Field_Index.h"
#include "config/Options_Global.h"
#include "framework/Common_Fields.h"
#include "framework/Stream_Value_Rules.h"
#include "util/DiskFile.h"
#include "util/FilePath.h"

#include <algorithm>

namespace QuorvintaLib {

namespace {

// Field names reach the tables as 8-bit texts; every byte is taken as one character
// (ISO-8859-1) both to find a field and to create one, so a name written is always
// found again by the same bytes. Catalog names are ASCII.
WideText Name_Text(std::string_view name)
{
    WideText out;
    out.reserve(name.size());
    // The cast goes through unsigned char because plain char may be signed: byte 0xE9 must become
    // 0x00E9, not 0xFFE9.
    for (char c : name)
        out.push_back(char16_t(static_cast<unsigned char>(c)));
    return out;
}

WideText Decimal(std::uint64_t value) { return WideText::Text_Of_U64(value); }

// Whether `text` is Decimal(value), without making that text.
bool Is_Decimal_Of(const WideText& text, std::uint64_t value)
{
    char16_t digits[20];
    std::size_t count = 0;
    do {
        digits[count++] = char16_t(u'0' + value % 10);
        value /= 10;
    } while (value != 0);
    if (text.size() != count)
        return false;
    for (std::size_t i = 0; i < count; ++i)
        if (text[i] != digits[count - 1 - i])
            return false;
    return true;
}

// Rows grow up to the field reached; the first growth takes room for every catalog field
// of the kind, so that a row filled field by field moves once, not at every doubling.
void Grow_Row(StreamRow& row, std::uint32_t kind, std::size_t field)
{
    // Rows only grow here, so a field already covered costs nothing and references into the row
    // stay valid. Past this point the items may move.
    if (row.size() > field)
        return;
    // For a catalog of 300 rows, a first write to field 3 reserves 300 items but sets the size to
    // 4. Code that compares an index with the row's size therefore sees only the fields reached so
    // far.
    if (row.capacity() <= field)
        row.reserve(std::max(field + 1, Catalog_Of(kind).Rows()));
    row.resize(field + 1);
}

} // namespace

// ---- Small accessors -----------------------------------------------------------------

bool Stream_Fields::Has_Stream(std::uint32_t kind, std::uint32_t position) const
{
    // The gate for direct indexing of the value table: it covers tables not yet bound, a kind
    // outside the array (Stream_None included) and a position past the last stream.
    return S.Values && kind < Stream_Kind_Count && position < S.Values->Kinds[kind].size();
}

std::size_t Stream_Fields::Stream_Count(std::uint32_t kind) const
{
    return S.Values ? S.Values->Stream_Count(kind) : 0;
}

StreamRow* Stream_Fields::Row_Of(std::uint32_t kind, std::uint32_t position)
{
    // The pointer holds only until a stream of this kind is inserted or removed, which may move
    // the rows.
    return Has_Stream(kind, position) ? &S.Values->Kinds[kind][position] : nullptr;
}

StreamExtraGrid* Stream_Fields::Extras_Of(std::uint32_t kind, std::uint32_t position)
{
    // Null means either that no extra table is bound or that there is no such stream. Callers must
    // test for it even after Has_Stream succeeded.
    if (!S.Extras || !Has_Stream(kind, position))
        return nullptr;
    auto& grids = S.Extras->Kinds[kind];
    // The extra table runs parallel to the value table; mend it if a caller broke that.
    if (grids.size() < S.Values->Kinds[kind].size())
        grids.resize(S.Values->Kinds[kind].size());
    return &grids[position];
}

std::size_t Stream_Fields::Field_Count(std::uint32_t kind, std::uint32_t position) const
{
    if (!Has_Stream(kind, position))
        return 0;
    // Every catalog field counts, filled or not, plus the extra fields: 300 catalog rows and 2
    // extras give 302. Erase_Field numbers fields the same way, extras following the catalog. This
    // method is const and cannot mend a short extra table, hence the bound check.
    std::size_t extras = 0;
    if (S.Extras && position < S.Extras->Kinds[kind].size())
        extras = S.Extras->Kinds[kind][position].size();
    return Catalog_Of(kind).Rows() + extras;
}

const WideText& Stream_Fields::Stored(std::uint32_t kind, std::uint32_t position, std::int32_t field) const
{
    // The result is a reference, to a shared empty text when nothing can be looked up. A later
    // write may move or change the text behind it, so copy it if it must outlast one.
    if (field < 0 || !S.Values)
        return Stream_Empty_Text();
    return S.Values->Value(kind, position, std::size_t(field));
}

// Finds the row straight from the 8-bit name, sparing the named callers a wide copy. A result of
// -1 is not a failure: the caller then goes by the wide name, which also handles extra fields and,
// for writes, values waiting for a stream.
std::int32_t Stream_Fields::Catalog_Field(std::uint32_t kind, std::uint32_t position, std::string_view name) const
{
    // Only where the named operations would reach the catalog themselves: a write
    // before the stream exists waits by name.
    if (!Recognised() || kind >= Stream_None || name.empty() || !Has_Stream(kind, position))
        return -1;
    return Catalog_Of(kind).Find(name);
}

// The caller must already know that the stream exists and the field is a catalog row, since
// nothing is checked here. Growing the row has a visible effect: Read_Field answers nothing, not
// even definition columns, for a field past the row's end, and does answer after a named read has
// reached it.
WideText Stream_Fields::Catalog_Item(std::uint32_t kind, std::uint32_t position, std::int32_t field)
{
    // A named read grows the row up to the field, as a write would.
    StreamRow& row = S.Values->Kinds[kind][position];
    Grow_Row(row, kind, std::size_t(field));
    return row[field];
}

void Stream_Fields::Set_Item(std::uint32_t kind, std::uint32_t position, std::int32_t field, const WideText& value)
{
    // A raw store: it replaces the item without line-break conversion, separators, value rules or
    // the changed status that Put_Field brings.
    StreamRow* row = Row_Of(kind, position);
    if (!row || field < 0 || field > Max_Field_Index)
        return;
    Grow_Row(*row, kind, std::size_t(field));
    (*row)[field] = value;
}

void Stream_Fields::Write_Count(std::uint32_t kind, std::uint32_t position)
{
    // Replaces the old number, since appending would give a list of counts. A kind without a
    // "Count" row passes -1, which Put_Field ignores.
    Put_Field(kind, position, Catalog_Of(kind).Known().Count, Decimal(Field_Count(kind, position)), true);
}

// ---- Streams ---------------------------------------------------------------------------

std::int32_t Stream_Fields::Create_Stream(std::uint32_t kind, std::uint32_t position)
{
    if (!Recognised() || kind > Stream_None)
        return -1;
    if (kind == Stream_None) {
        *S.Last_Kind = Stream_None;
        *S.Last_Position = -1;
        return 0;
    }
    if (!S.Values || !S.Extras)
        return -1;  // parsers create streams only once their tables are bound

    auto& rows = S.Values->Kinds[kind];
    auto& grids = S.Extras->Kinds[kind];
    if (grids.size() != rows.size())
        grids.resize(rows.size());
    const std::size_t count = rows.size();
    if (position < count) {
        rows.insert(rows.begin() + position, StreamRow());
        grids.insert(grids.begin() + position, StreamExtraGrid());
        *S.Last_Position = std::int32_t(position);
    } else {
        rows.emplace_back();
        grids.emplace_back();
        *S.Last_Position = std::int32_t(count);
    }
    *S.Last_Kind = StreamCategory(kind);
    const std::uint32_t created = std::uint32_t(*S.Last_Position);

    const Stream_Catalog& catalog = Catalog_Of(kind);
    const Known_Fields& known = catalog.Known();
    Put_Field(kind, created, known.Count, Decimal(Field_Count(kind, created)), false);
    Put_Field(kind, created, known.StreamKind, catalog.Kind_Name(), false);
    Put_Field(kind, created, known.StreamKind_String, Global_Options().Translate_Text(catalog.Kind_Name()), true);
    Renumber(kind);

    // The General stream keeps per-kind counts and lists aligned with the streams. It
    // describes this parser's file, so only a parser that is not a child keeps it, and
    // only once that stream exists: without it the writes would wait as pending values
    // and land in whatever stream comes next.
    if (!S.Is_Child && kind != Stream_General && Has_Stream(Stream_General, 0)) {
        const WideText kind_name = Stored(kind, 0, known.StreamKind);
        const std::size_t now = rows.size();
        if (now >= 2) {
            static const char16_t* const suffixes[] = {u"_Codec_List", u"_Language_List", u"_Format_List",
                                                       u"_Format_WithHint_List"};
            for (const char16_t* suffix : suffixes) {
                const WideText name = kind_name + suffix;
                WideText list = Read_Named(Stream_General, 0, name);
                if (!list.empty() && (position == 0xFFFFFFFF || position >= Item_Count(list, Tag_Separator_Text))) {
                    // An empty item after the last: the items joined again are the list.
                    list += Tag_Separator_Text;
                    Put_Named(Stream_General, 0, name, list, true);
                    continue;
                }
                std::vector<WideText> items = Split_Items(list, Tag_Separator_Text, true);
                items.insert(position < items.size() ? items.begin() + position : items.end(), WideText());
                Put_Named(Stream_General, 0, name, Join_Items(items, Tag_Separator_Text), true);
            }
        }
        Put_Named(Stream_General, 0, kind_name + u"Count", Decimal(now), true);
    }

    if (kind == Stream_General) {
        if (!S.Is_Child && S.File_Name && !S.File_Name->empty())
            Write_File_Fields(created);
        const bool nameless_child = S.Is_Child && (!S.File_Name || S.File_Name->empty());
        if (S.Input_Size && *S.Input_Size != Unknown_Size && !nameless_child)
            Put_Field(kind, created, Field_General::FileSize, Decimal(*S.Input_Size), false);
    }

    Replay_Pending();
    return *S.Last_Position;
}

void Stream_Fields::Renumber(std::uint32_t kind)
{
    const Known_Fields& known = Catalog_Of(kind).Known();
    const std::size_t count = Stream_Count(kind);
    // These numbers have no readable forms and no rules: a stream added at the end
    // leaves the numbers of the others as they were, and only changed ones are written.
    const WideText count_text = Decimal(count);
    auto put = [&](std::uint32_t p, std::int32_t field, std::uint64_t value) {
        if (!Is_Decimal_Of(Stored(kind, p, field), value))
            Put_Field(kind, p, field, value == count ? count_text : Decimal(value), true);
    };
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint32_t p = std::uint32_t(i);
        put(p, known.StreamCount, count);
        put(p, known.StreamKindID, i);
        if (count >= 2)
            put(p, known.StreamKindPos, i + 1);
        else
            Erase_Field(kind, p, known.StreamKindPos);  // a single stream has no position
    }
}

void Stream_Fields::Write_File_Fields(std::uint32_t position)
{
    // The caller has checked that the name is bound and not empty; it is dereferenced here without
    // a test.
    const WideText& name = *S.File_Name;
    const std::uint32_t g = Stream_General;
    if (name.find(u"://") != WideText::npos) {
        // A URL names no local file: no folder, name, extension or dates.
        Put_Field(g, position, Field_General::CompleteName, Remove_Url_Password(name), false);
        return;
    }
    Put_Field(g, position, Field_General::CompleteName, name, false);
    Put_Field(g, position, Field_General::FolderName, OrnLib::FilePath::Directory_Part(name), false);
    Put_Field(g, position, Field_General::FileName, OrnLib::FilePath::Name_Part(name), false);
    WideText extension = OrnLib::FilePath::Extension_Part(name);
    // The stored extension is lower case whatever the name uses: MKV becomes mkv.
    extension.Lowercase_In_Place();
    Put_Field(g, position, Field_General::FileExtension, extension, false);

    OrnLib::DiskFile file;
    // The dates need the file itself. If it cannot be opened they stay unset, while the fields
    // taken from the name are already written.
    if (file.Open_Path(name, OrnLib::DiskFile::Mode_Read)) {
        Put_Field(g, position, Field_General::File_Created_Date, file.Creation_Time_Utc(), false);
        Put_Field(g, position, Field_General::File_Created_Date_Local, file.Creation_Time_Local(), false);
        Put_Field(g, position, Field_General::File_Modified_Date, file.Write_Time_Utc(), false);
        Put_Field(g, position, Field_General::File_Modified_Date_Local, file.Write_Time_Local(), false);
    }
}

void Stream_Fields::Replay_Pending()
{
    if (!S.Pending || S.Pending->empty())
        return;
    // Taken out first: a replayed write whose rules address a missing stream would park
    // a new row here; those belong to no stream and go with the rest.
    PendingFieldList pending;
    pending.swap(*S.Pending);
    const std::uint32_t kind = *S.Last_Kind;
    const std::uint32_t position = std::uint32_t(*S.Last_Position);
    // Rows are replayed in the order they arrived and without replacing, so two waiting values for
    // one field end up joined in that order. An index parked before the stream existed is applied
    // to whatever kind that stream turned out to be.
    for (const PendingField& row : pending) {
        if (row.By_Index)
            Put_Field(kind, position, std::int32_t(row.Index), row.Value, false);
        else
            Put_Named(kind, position, row.Key, row.Value, false);
    }
    S.Pending->clear();
}

std::int32_t Stream_Fields::Remove_Stream(std::uint32_t kind, std::uint32_t position)
{
    if (!Recognised() || kind >= Stream_None || !S.Values || !Has_Stream(kind, position))
        return -1;
    auto& rows = S.Values->Kinds[kind];
    rows.erase(rows.begin() + position);
    // The extra table may be shorter than the value table, so its own length is checked before
    // erasing.
    if (S.Extras && position < S.Extras->Kinds[kind].size())
        S.Extras->Kinds[kind].erase(S.Extras->Kinds[kind].begin() + position);
    // The streams behind the removed one have moved down by one, so their numbers and the kind's
    // total must be written again.
    Renumber(kind);
    *S.Last_Kind = Stream_None;
    *S.Last_Position = -1;
    // The index of the last stream left: 1 after removing one of three, -1 when none remains.
    return std::int32_t(rows.size()) - 1;
}

void Stream_Fields::Forget_Last_Stream()
{
    // The position is not used for Stream_None. Clearing the waiting values as well keeps those
    // meant for the forgotten stream out of the next one created.
    Create_Stream(Stream_None, 0xFFFFFFFF);
    if (S.Pending)
        S.Pending->clear();
}

// ---- Writing ---------------------------------------------------------------------------

void Stream_Fields::Put_Field(std::uint32_t kind, std::uint32_t position, std::int32_t field,
                              const WideText& value_in, bool replace)
{
    // Negative fields are dropped quietly, so callers can pass a catalog's -1 for a row the kind
    // lacks without testing it first. Stream_None goes on, to be parked below.
    if (!Recognised() || kind > Stream_None || field < 0)
        return;
    // Starts again with the converted text, so that line breaks reach neither the tables nor the
    // waiting list.
    if (Has_Line_Break(value_in)) {
        Put_Field(kind, position, field, Line_Breaks_To_Separators(value_in), replace);
        return;
    }
    // Without a stream the value waits for Replay_Pending. The replace flag is not kept, as replay
    // always adds.
    if (kind == Stream_None || !Has_Stream(kind, position)) {
        if (S.Pending) {
            PendingField row;
            row.By_Index = true;
            row.Index = std::size_t(field);
            row.Key = Decimal(std::uint64_t(field));
            row.Value = value_in;
            S.Pending->push_back(std::move(row));
        }
        return;
    }
    // Limits how far a stray index can make the row grow.
    if (field > Max_Field_Index)
        return;
    // The value may be a text of this very table; the row may move below.
    const WideText value = value_in;
    if (field == Locate_Common_Field(Common_Format_Commercial, kind)
        || field == Locate_Common_Field(Common_Format_Commercial_IfAny, kind))
        replace = true;
    // An empty value never adds a separator: without replace nothing happens, with it the field
    // and its readable rows are erased.
    if (value.empty()) {
        if (replace)
            Erase_Field(kind, position, field);
        return;
    }

    StreamRow& row = S.Values->Kinds[kind][position];
    Grow_Row(row, kind, std::size_t(field));
    WideText& item = row[field];
    // Adding "B" to a field that holds "A" stores A, the tag separator, then B. An empty item
    // takes the value alone, so no text starts with a separator.
    if (item.empty() || replace) {
        item = value;
    } else {
        item += Global_Options().Read_TagSeparator();
        item += value;
    }
    *S.Status |= Status_Changed;

    // The rules receive the value just written, not the joined text. They can write further fields
    // and so grow this row, which means row and item must not be used from here on.
    Rules_For_Every_Parser(kind, position, field, value, replace);
    if (S.Is_Child)
        return;
    Rules_Lists_And_Texts(kind, position, field, value, replace);
    Rules_Derived_Values(kind, position, field, value, replace);
}

void Stream_Fields::Put_Field_Named(std::uint32_t kind, std::uint32_t position, const char* name,
                                    const WideText& value, bool replace)
{
    // Tested before the view is made, because a string_view built from a null pointer is undefined
    // behaviour.
    if (!name)
        return;
    Put_Field_Named(kind, position, std::string_view(name), value, replace);
}

void Stream_Fields::Put_Field_Named(std::uint32_t kind, std::uint32_t position, std::string_view name,
                                    const WideText& value, bool replace)
{
    // Both routes give the same result for a catalog field; the direct one only saves building the
    // wide name.
    const std::int32_t field = Catalog_Field(kind, position, name);
    if (field >= 0)
        Put_Field(kind, position, field, value, replace);
    else
        Put_Named(kind, position, Name_Text(name), value, replace);
}

void Stream_Fields::Put_Named(std::uint32_t kind, std::uint32_t position, const WideText& name,
                              const WideText& value_in, bool replace)
{
    if (!Recognised() || kind > Stream_None || name.empty())
        return;
    if (Has_Line_Break(value_in)) {
        Put_Named(kind, position, name, Line_Breaks_To_Separators(value_in), replace);
        return;
    }
    if (kind != Stream_None && Has_Stream(kind, position)) {
        // The catalog is asked first, so a name it knows is never also stored as an extra field,
        // where indexed reads would miss it.
        const std::int32_t field = Catalog_Of(kind).Find(name);
        if (field >= 0) {
            Put_Field(kind, position, field, value_in, replace);
            return;
        }
        // Copied because the caller may pass a text from this very grid, and adding a row can move
        // it.
        const WideText value = value_in;
        StreamExtraGrid* grid = Extras_Of(kind, position);
        if (!grid)
            return;
        auto it = std::find_if(grid->begin(), grid->end(),
                               [&](const OrnLib::TextList& r) { return !r.empty() && r[0] == name; });
        if (!value.empty()) {
            if (it == grid->end()) {
                grid->emplace_back();
                it = grid->end() - 1;
                it->resize(Extra_Cell_Count);
                (*it)[0] = name;
            }
            OrnLib::TextList& extra = *it;
            // Pads a row that has fewer cells, since cells up to 4 are written below.
            if (extra.size() < Extra_Cell_Count)
                extra.resize(Extra_Cell_Count);
            // An addition changes only the value cell. The first value, or a replacement, also
            // sets the translated name and the options cell, so an emptied row that is reused is
            // fully refreshed.
            if (!extra[1].empty() && !replace) {
                extra[1] += Global_Options().Read_TagSeparator();
                extra[1] += value;
            } else {
                extra[1] = value;
                extra[4] = Global_Options().Translate_Text(name);
                extra[3] = u"Y NT";
            }
        } else if (replace && it != grid->end()) {
            // Replacing with an empty text removes the whole row, unlike Erase_Named, which keeps
            // it. Extras behind it move down one index.
            grid->erase(it);
        }
        Write_Count(kind, position);
        return;
    }
    if (!S.Pending)
        return;
    // Drops the values already waiting under this name, so only the new one reaches the stream.
    // Rows parked by index are spared, because their key is merely the number as text: a field
    // named "12" must not remove field 12.
    if (replace)
        std::erase_if(*S.Pending, [&](const PendingField& r) { return !r.By_Index && r.Key == name; });
    PendingField row;
    row.Key = name;
    row.Value = value_in;
    S.Pending->push_back(std::move(row));
}

// ---- Reading ---------------------------------------------------------------------------

WideText Stream_Fields::Read_Field(std::uint32_t kind, std::uint32_t position, std::int32_t field, std::int32_t column)
{
    const StreamRow* row = Row_Of(kind, position);
    // The row's length limits every column, so a field not reached yet gives empty text for its
    // definition cells too.
    if (!row || field < 0 || std::size_t(field) >= row->size())
        return WideText();
    // Column 1 is the stream's own value; the other columns come from the kind's field definitions
    // and are the same for all its streams.
    if (column == 1)
        return (*row)[field];
    if (column < 0)
        return WideText();
    return Global_Options().Field_Definition_Cell(kind, std::size_t(field), std::size_t(column));
}

WideText Stream_Fields::Read_Field_Named(std::uint32_t kind, std::uint32_t position, std::string_view name)
{
    const std::int32_t field = Catalog_Field(kind, position, name);
    // Also taken while the parser is not yet recognised, when Catalog_Field gives -1. Read_Named
    // does not ask for recognition, so the value is still found.
    if (field < 0)
        return Read_Named(kind, position, Name_Text(name));
    return Catalog_Item(kind, position, field);
}

WideText Stream_Fields::Read_Named(std::uint32_t kind, std::uint32_t position, std::u16string_view name)
{
    if (kind >= Stream_None || name.empty() || !Has_Stream(kind, position))
        return WideText();
    const std::int32_t field = Catalog_Of(kind).Find(name);
    if (field >= 0)
        return Catalog_Item(kind, position, field);
    if (const StreamExtraGrid* grid = Extras_Of(kind, position))
        for (const auto& extra : *grid)
            if (!extra.empty() && extra[0] == name)
                return extra.size() > 1 ? extra[1] : WideText();
    return WideText();
}

// ---- Erasing ---------------------------------------------------------------------------

void Stream_Fields::Erase_Field(std::uint32_t kind, std::uint32_t position, std::int32_t field)
{
    if (kind >= Stream_None || field < 0 || !Has_Stream(kind, position))
        return;
    const Stream_Catalog& catalog = Catalog_Of(kind);
    // Indexes from the catalog's size upward are extra fields: with 300 rows, field 302 is extra
    // 2. Removing it renumbers the extras behind it, so erase several from the highest index down.
    if (std::size_t(field) >= catalog.Rows()) {
        StreamExtraGrid* grid = Extras_Of(kind, position);
        const std::size_t extra = std::size_t(field) - catalog.Rows();
        if (grid && extra < grid->size()) {
            grid->erase(grid->begin() + extra);
            // The stream's field count shrinks with it, as when a named write removes it.
            Write_Count(kind, position);
        }
        return;
    }
    StreamRow& row = S.Values->Kinds[kind][position];
    // The item is emptied, not removed, because a catalog field's index is its place in the row.
    if (std::size_t(field) < row.size())
        row[field].clear();
    // With readable forms switched off, only the field itself is cleared.
    if (!Global_Options().Read_ReadByHuman())
        return;
    std::size_t siblings = 0;
    switch (catalog.Unit_Of(std::size_t(field))) {
    case Unit_Class::None: siblings = 0; break;
    // These are search distances, not counts of rows to clear. For a stream-size field at row 40,
    // offsets 1 to 6 may be its "/String" rows and offset 7, row 47, its "_Proportion" row.
    case Unit_Class::Byte: siblings = catalog.Proportion_Of(std::size_t(field)) >= 0 ? 7 : 5; break;
    case Unit_Class::Millisecond: siblings = 4; break;
    default: siblings = 1; break;
    }
    for (std::size_t offset = 1; offset <= siblings; ++offset) {
        const std::size_t index = std::size_t(field) + offset;
        // The row ends here, so no sibling further on holds a value.
        if (index >= row.size())
            break;
        // Only the field's own readable rows: the row after a field may be another field.
        const bool own = offset <= 6 ? catalog.Has_Sibling(std::size_t(field), offset)
                                     : std::int32_t(index) == catalog.Proportion_Of(std::size_t(field));
        if (own)
            row[index].clear();
    }
}

void Stream_Fields::Erase_Field_Named(std::uint32_t kind, std::uint32_t position, std::string_view name)
{
    const std::int32_t field = Catalog_Field(kind, position, name);
    if (field >= 0)
        Erase_Field(kind, position, field);
    else
        Erase_Named(kind, position, Name_Text(name));
}

void Stream_Fields::Erase_Named(std::uint32_t kind, std::uint32_t position, const WideText& name)
{
    if (kind >= Stream_None || name.empty() || !Has_Stream(kind, position))
        return;
    // A catalog field goes through Erase_Field and loses its readable rows as well.
    const std::int32_t field = Catalog_Of(kind).Find(name);
    if (field >= 0) {
        Erase_Field(kind, position, field);
        return;
    }
    // The extra field stays: it still counts in "Count" and answers by index, empty.
    if (StreamExtraGrid* grid = Extras_Of(kind, position))
        for (auto& extra : *grid)
            if (!extra.empty() && extra[0] == name) {
                // Name and other cells stay, so a later Put_Named finds this row again and fills
                // it instead of adding a second one.
                if (extra.size() > 1)
                    extra[1].clear();
                return;
            }
}

} // namespace QuorvintaLib
