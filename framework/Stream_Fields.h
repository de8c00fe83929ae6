// Stream_Fields: creating and removing streams and writing, reading and erasing their
// fields, with every rule that a write runs (line breaks, joining and replacing,
// pending writes, derived fields, readable forms, snapping, merging of other parsers'
// streams). It works on the state of one parser, given as pointers to that parser's
// members, so File__Analyze forwards its field operations here.
#pragma once

#include "framework/Stream_Catalog.h"
#include "framework/Stream_Tables.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

namespace QuorvintaLib {

// The members of a parser that the field operations read and write.
struct Stream_Field_State {
    StreamValueTable* Values = nullptr;
    StreamExtraTable* Extras = nullptr;
    PendingFieldList* Pending = nullptr;
    std::uint32_t* Status = nullptr;  // bit 0 recognised, bit 2 changed
    bool Is_Child = false;
    std::uint64_t* Input_Size = nullptr;  // all ones when not known
    const WideText* File_Name = nullptr;
    StreamCategory* Last_Kind = nullptr;
    std::int32_t* Last_Position = nullptr;
};

// The streams of a nested analysis, as the merge reads them (Nested_Analysis::Streams).
class Stream_Source {
public:
    virtual ~Stream_Source() = default;
    virtual std::size_t Stream_Count(std::size_t kind) = 0;
    // Catalog fields plus extra fields of the stream.
    virtual std::size_t Field_Count(std::size_t kind, std::size_t position) = 0;
    virtual WideText Field_Value(std::size_t kind, std::size_t position, std::size_t field) = 0;
    virtual WideText Field_Name(std::size_t kind, std::size_t position, std::size_t field) = 0;
    // True when every field below the kind's catalog size is the catalog's row of that
    // number (its name is Catalog_Of(kind).Name(field)): the merge then needs no names.
    virtual bool Fields_Are_Catalog_Rows() { return false; }
};

class Stream_Fields {
public:
    explicit Stream_Fields(const Stream_Field_State& state) : S(state) {}

    static constexpr std::uint32_t Status_Recognised = 1u << 0;
    static constexpr std::uint32_t Status_Changed = 1u << 2;
    static constexpr std::uint64_t Unknown_Size = ~std::uint64_t(0);

    // ---- Streams ------------------------------------------------------------------
    // The new stream's position within its kind; -1 when nothing was created; 0 for
    // kind 7 (which only forgets the last stream). Position all ones appends.
    std::int32_t Create_Stream(std::uint32_t kind, std::uint32_t position);
    // The position of the last remaining stream of the kind; -1 when none is left or
    // nothing was removed.
    std::int32_t Remove_Stream(std::uint32_t kind, std::uint32_t position);
    void Forget_Last_Stream();
    std::size_t Stream_Count(std::uint32_t kind) const;
    // Catalog fields of the kind plus extra fields of the stream; 0 when out of range.
    std::size_t Field_Count(std::uint32_t kind, std::uint32_t position) const;

    // ---- Fields -------------------------------------------------------------------
    void Put_Field(std::uint32_t kind, std::uint32_t position, std::int32_t field, const WideText& value,
                   bool replace = false);
    // Names of the kind's catalog go to Put_Field, other names are extra fields.
    void Put_Field_Named(std::uint32_t kind, std::uint32_t position, const char* name, const WideText& value,
                         bool replace = false);
    void Put_Field_Named(std::uint32_t kind, std::uint32_t position, std::string_view name, const WideText& value,
                         bool replace = false);
    // Column 1 the stored value, other columns the catalog's cell; empty past the row.
    WideText Read_Field(std::uint32_t kind, std::uint32_t position, std::int32_t field, std::int32_t column = 1);
    WideText Read_Field_Named(std::uint32_t kind, std::uint32_t position, std::string_view name);
    void Erase_Field(std::uint32_t kind, std::uint32_t position, std::int32_t field);
    void Erase_Field_Named(std::uint32_t kind, std::uint32_t position, std::string_view name);

    // ---- Readable forms and snapping -------------------------------------------------
    void Derive_Duration_Texts(std::uint32_t kind, std::uint32_t position, std::int32_t field);
    void Derive_Size_Texts(std::uint32_t kind, std::uint32_t position, std::int32_t field);
    void Derive_Kilo_Texts(std::uint32_t kind, std::uint32_t position, std::int32_t field);
    void Derive_Translated_Text(std::uint32_t kind, std::uint32_t position, std::int32_t field);
    void Derive_Unit_Texts(std::uint32_t kind, std::uint32_t position, std::int32_t field);
    void Snap_Frame_Rate(std::uint32_t position, std::int32_t field);
    void Snap_Avc_Bit_Rate(std::uint32_t position, std::int32_t field);
    void Snap_Audio_Bit_Rate(std::uint32_t position, std::int32_t field);
    void Settle_Title_Fields();

    // ---- Codec identifiers -----------------------------------------------------------
    void Expand_Codec_Id(std::uint32_t kind, std::uint32_t position, std::uint32_t family, const WideText& codec_id);

    // ---- Merging ----------------------------------------------------------------------
    std::size_t Absorb_Instance_Streams(Stream_Source& instance);
    std::size_t Absorb_Instance_Stream(Stream_Source& instance, std::uint32_t kind, std::uint32_t instance_position,
                                       std::uint32_t position);
    std::size_t Absorb_Parser_Streams(Stream_Fields& source);
    std::size_t Absorb_Parser_Stream(std::uint32_t source_position, Stream_Fields& source, std::uint32_t kind,
                                     std::uint32_t position, bool overwrite);

private:
    bool Recognised() const { return S.Status && (*S.Status & Status_Recognised); }
    bool Has_Stream(std::uint32_t kind, std::uint32_t position) const;
    StreamRow* Row_Of(std::uint32_t kind, std::uint32_t position);
    StreamExtraGrid* Extras_Of(std::uint32_t kind, std::uint32_t position);
    const WideText& Stored(std::uint32_t kind, std::uint32_t position, std::int32_t field) const;
    // The catalog row of an 8-bit name in an existing stream; -1 when the name is not
    // in the catalog, the stream is missing or nothing may be written.
    std::int32_t Catalog_Field(std::uint32_t kind, std::uint32_t position, std::string_view name) const;
    // A catalog item of an existing stream, read by name.
    WideText Catalog_Item(std::uint32_t kind, std::uint32_t position, std::int32_t field);
    // Sets a row item without joining and without rules.
    void Set_Item(std::uint32_t kind, std::uint32_t position, std::int32_t field, const WideText& value);
    void Put_Named(std::uint32_t kind, std::uint32_t position, const WideText& name, const WideText& value,
                   bool replace);
    WideText Read_Named(std::uint32_t kind, std::uint32_t position, std::u16string_view name);
    void Erase_Named(std::uint32_t kind, std::uint32_t position, const WideText& name);
    void Write_Count(std::uint32_t kind, std::uint32_t position);
    void Renumber(std::uint32_t kind);
    void Write_File_Fields(std::uint32_t position);
    void Replay_Pending();

    void Rules_For_Every_Parser(std::uint32_t kind, std::uint32_t position, std::int32_t field, const WideText& value,
                                bool replace);
    void Rules_Lists_And_Texts(std::uint32_t kind, std::uint32_t position, std::int32_t field, const WideText& value,
                               bool replace);
    void Rules_Derived_Values(std::uint32_t kind, std::uint32_t position, std::int32_t field, const WideText& value,
                              bool replace);
    void Pixel_Ratio_From_Display(std::uint32_t kind, std::uint32_t position, std::int32_t dar, std::int32_t par,
                                  std::int32_t width, std::int32_t height);
    void Display_Ratio_From_Pixel(std::uint32_t kind, std::uint32_t position, std::int32_t dar, std::int32_t par,
                                  std::int32_t width, std::int32_t height);
    void Translated_Sibling(std::uint32_t kind, std::uint32_t position, std::int32_t sibling, const WideText& prefix,
                            const WideText& value, bool replace);
    void Delays_Against_Video(std::uint32_t kind, std::uint32_t position, std::int32_t field, const WideText& value,
                              bool replace, bool video0);
    void Clear_Zero_Delay_Texts(std::uint32_t kind, std::uint32_t position, std::int32_t target);
    void Language_Rule(std::uint32_t kind, std::uint32_t position, std::int32_t field);
    void Aspect_Ratio_Name(std::uint32_t kind, std::uint32_t position, std::int32_t field);

    Stream_Field_State S;
};

// Field indexes past this are dropped: no catalog comes near it, and a row is never
// grown to an absurd size by a stray index.
inline constexpr std::int32_t Max_Field_Index = 0xFFFF;

} // namespace QuorvintaLib
