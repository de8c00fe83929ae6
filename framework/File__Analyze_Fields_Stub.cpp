// Temporary minimal stream-table operations, so that the framework builds and its tests
// run before the full field rules exist. Values are stored as given: no catalog, no
// derived texts, no General bookkeeping.
#include "framework/File__Analyze.h"

namespace QuorvintaLib {

namespace {

// Keeps each stream as two plain rows at the same position: numbered fields in Stream_Values and
// named fields in Stream_Extras. Creating and removing streams therefore changes both tables
// together. A field written for a stream that does not exist yet waits in Pending_Fields, and the
// next stream created takes it over. Reads outside what is stored give empty text. The deriving,
// snapping, absorbing and settling operations have no effect here.
const WideText& Cell_Or_Empty(const OrnLib::TextList& row, std::size_t index)
{
    // Static, because the function returns a reference and a local object would be gone by the
    // time the caller reads it.
    static const WideText empty;
    return index < row.size() ? row[index] : empty;
}

OrnLib::TextList Row_Of(std::initializer_list<WideText> cells)
{
    OrnLib::TextList row;
    for (const auto& cell : cells)
        row.push_back(cell);
    return row;
}

} // namespace

// Inserts at the position if it is taken, otherwise appends, and returns where the stream really
// landed. With two streams, position 0 moves both up by one and returns 0, while position 7
// appends and returns 2. A refusal returns -1.
std::int32_t File__Analyze::Create_Stream(StreamCategory kind, std::uint32_t position)
{
    if (!Is_Recognised() || kind > Stream_None)
        return -1;
    // Asking for no kind creates nothing and only forgets the last stream. It returns before the
    // replay below, so the pending fields stay as they are.
    if (kind == Stream_None) {
        Last_Kind = Stream_None;
        Last_Position = -1;
        return 0;
    }
    if (!Stream_Values || !Stream_Extras)
        return -1;
    auto& rows = Stream_Values->Kinds[kind];
    auto& extras = Stream_Extras->Kinds[kind];
    if (position < rows.size()) {
        rows.insert(rows.begin() + position, StreamRow());
        // The same index is used for both tables, which relies on them having equal length for
        // this kind.
        extras.insert(extras.begin() + position, StreamExtraGrid());
        Last_Position = std::int32_t(position);
    } else {
        rows.emplace_back();
        extras.emplace_back();
        Last_Position = std::int32_t(rows.size() - 1);
    }
    Last_Kind = kind;
    PendingFieldList pending;
    // The list is emptied before the replay because the put methods may append to Pending_Fields,
    // which must not happen to the list being walked.
    pending.swap(Pending_Fields);
    for (const auto& row : pending) {
        const WideText& key = Cell_Or_Empty(row, 0);
        const WideText& value = Cell_Or_Empty(row, 1);
        // A key of digits alone is a field number stored by Put_Field, and other keys are names. A
        // row with key 12 is put into field 12. As replace is false, two pending values a and b
        // for one field become "a / b".
        if (key.Is_Digits())
            Put_Field(Last_Kind, std::uint32_t(Last_Position), std::int32_t(key.Parse_U64()), value, false);
        else
            Put_Field_Named(Last_Kind, std::uint32_t(Last_Position), key.Encode_Utf8().c_str(), value, false);
    }
    return Last_Position;
}

// Returns the index of the last stream left: removing one of three gives 1. Removing the only
// stream gives -1, the same value as a refusal.
std::int32_t File__Analyze::Remove_Stream(StreamCategory kind, std::uint32_t position)
{
    if (!Is_Recognised() || kind >= Stream_None || !Stream_Values || !Stream_Extras)
        return -1;
    auto& rows = Stream_Values->Kinds[kind];
    if (position >= rows.size())
        return -1;
    rows.erase(rows.begin() + position);
    auto& extras = Stream_Extras->Kinds[kind];
    if (position < extras.size())
        extras.erase(extras.begin() + position);
    // Streams behind the removed one have moved down, so a remembered position could now name a
    // different stream.
    Last_Kind = Stream_None;
    Last_Position = -1;
    return std::int32_t(rows.size()) - 1;
}

void File__Analyze::Forget_Last_Stream()
{
    Create_Stream(Stream_None);
    // Cleared separately, since creating with Stream_None leaves the list alone. It is cleared
    // even before the format is recognised, when the call above changes nothing.
    Pending_Fields.clear();
}

void File__Analyze::Put_Field(StreamCategory kind, std::uint32_t position, std::int32_t field, const WideText& value,
                              bool replace)
{
    // Refusing negative numbers also keeps the pending key free of a minus sign, so Create_Stream
    // can recognise it by its digits.
    if (!Is_Recognised() || kind > Stream_None || field < 0)
        return;
    // Stream_None is tested before Kinds is indexed, because it is not a kind that has rows.
    if (kind == Stream_None || !Stream_Values || position >= Stream_Values->Kinds[kind].size()) {
        Pending_Fields.push_back(Row_Of({WideText::Text_Of_S32(field), value}));
        return;
    }
    auto& row = Stream_Values->Kinds[kind][position];
    // Rows grow only as far as needed: writing field 5 into a row of two cells makes six, with the
    // cells between left empty.
    if (std::size_t(field) >= row.size())
        row.resize(std::size_t(field) + 1);
    WideText& cell = row[std::size_t(field)];
    // Replacing takes an empty value too and so clears the cell. Without replace, an empty value
    // changes nothing.
    if (replace)
        cell = value;
    else if (!value.empty())
        cell = cell.empty() ? value : WideText(cell + u" / " + value);
}

void File__Analyze::Put_Field_Named(StreamCategory kind, std::uint32_t position, const char* name,
                                    const WideText& value, bool replace)
{
    if (!Is_Recognised() || kind > Stream_None || !name)
        return;
    const WideText key = WideText::Text_Of_Utf8(name);
    if (kind == Stream_None || !Stream_Extras || position >= Stream_Extras->Kinds[kind].size()) {
        Pending_Fields.push_back(Row_Of({key, value}));
        return;
    }
    auto& extras = Stream_Extras->Kinds[kind][position];
    for (auto& row : extras)
        if (!row.empty() && row[0] == key) {
            // A matching row may hold only its name, so the value cell has to exist before it is
            // written.
            if (row.size() < 2)
                row.resize(2);
            if (replace)
                row[1] = value;
            else if (!value.empty())
                row[1] = row[1].empty() ? value : WideText(row[1] + u" / " + value);
            return;
        }
    // An empty value never adds a row, even with replace set. Cells 0 and 1 are the name and value
    // that the lookups here use.
    if (!value.empty())
        extras.push_back(Row_Of({key, value, WideText(), WideText(u"Y NT"), key}));
}

// Only column 1, the value itself, can be read. Any other column gives empty text, as does a field
// beyond the end of the row.
WideText File__Analyze::Read_Field(StreamCategory kind, std::uint32_t position, std::int32_t field,
                                   std::int32_t column) const
{
    if (kind >= Stream_None || field < 0 || column != 1 || !Stream_Values)
        return WideText();
    const auto& rows = Stream_Values->Kinds[kind];
    if (position >= rows.size())
        return WideText();
    return Cell_Or_Empty(rows[position], std::size_t(field));
}

WideText File__Analyze::Read_Field_Named(StreamCategory kind, std::uint32_t position, const char* name) const
{
    if (kind >= Stream_None || !name || !Stream_Extras || position >= Stream_Extras->Kinds[kind].size())
        return WideText();
    const WideText key = WideText::Text_Of_Utf8(name);
    for (const auto& row : Stream_Extras->Kinds[kind][position])
        if (!row.empty() && row[0] == key)
            return Cell_Or_Empty(row, 1);
    return WideText();
}

void File__Analyze::Erase_Field(StreamCategory kind, std::uint32_t position, std::int32_t field)
{
    if (kind >= Stream_None || field < 0 || !Stream_Values || position >= Stream_Values->Kinds[kind].size())
        return;
    auto& row = Stream_Values->Kinds[kind][position];
    // The cell is emptied but not removed, because a field's number is its index and later fields
    // would shift.
    if (std::size_t(field) < row.size())
        row[std::size_t(field)].clear();
}

void File__Analyze::Erase_Field_Named(StreamCategory kind, std::uint32_t position, const char* name)
{
    if (kind >= Stream_None || !name || !Stream_Extras || position >= Stream_Extras->Kinds[kind].size())
        return;
    const WideText key = WideText::Text_Of_Utf8(name);
    auto& extras = Stream_Extras->Kinds[kind][position];
    // Clears every row with this name, whereas Read_Field_Named stops at the first. The rows stay,
    // so a later put finds the name and fills it again.
    for (auto& row : extras)
        if (!row.empty() && row[0] == key && row.size() > 1)
            row[1].clear();
}

void File__Analyze::Derive_Duration_Texts(StreamCategory, std::uint32_t, std::int32_t) {}
void File__Analyze::Derive_Size_Texts(StreamCategory, std::uint32_t, std::int32_t) {}
void File__Analyze::Derive_Kilo_Texts(StreamCategory, std::uint32_t, std::int32_t) {}
void File__Analyze::Derive_Translated_Text(StreamCategory, std::uint32_t, std::int32_t) {}
void File__Analyze::Derive_Unit_Texts(StreamCategory, std::uint32_t, std::int32_t) {}
void File__Analyze::Snap_Frame_Rate(std::uint32_t, std::int32_t) {}
void File__Analyze::Snap_Avc_Bit_Rate(std::uint32_t, std::int32_t) {}
void File__Analyze::Snap_Audio_Bit_Rate(std::uint32_t, std::int32_t) {}
void File__Analyze::Settle_Title_Fields() {}

std::uint32_t File__Analyze::Absorb_Instance_Streams(Quorvinta_Internal*) { return 0; }
// Returns 1, the same answer the full operation gives when there is no nested source to take from.
std::uint32_t File__Analyze::Absorb_Instance_Stream(Quorvinta_Internal*, StreamCategory, std::uint32_t, std::uint32_t)
{
    return 1;
}
std::uint32_t File__Analyze::Absorb_Parser_Streams(File__Analyze*) { return 0; }
std::uint32_t File__Analyze::Absorb_Parser_Stream(std::uint32_t, File__Analyze*, StreamCategory, std::uint32_t, bool)
{
    return 0;
}

// The -1 can be passed straight on: Put_Field, Read_Field and Erase_Field each refuse a negative
// field number.
std::int32_t File__Analyze::Locate_Common_Field(CommonField, StreamCategory) { return -1; }
void File__Analyze::Expand_Codec_Id(StreamCategory, std::uint32_t, CodecIdFamily, const WideText&) {}

void File__Analyze::Settle_Streams_Global() {}
void File__Analyze::Settle_Each_Stream() {}

} // namespace QuorvintaLib
