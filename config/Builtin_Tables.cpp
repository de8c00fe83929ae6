/*
 * Parses the embedded table texts into the containers used for look-ups, and maps small numbers to
 * table names. A load goes from the name through Builtin_Table_Units to a WideText, which the
 * target's own Split then cuts up, with the row separator switched to LF for just that step.
 * Builtin_Terms takes no such container: it indexes the lines where they lie and answers with
 * views into the text.
 */
#include "config/Builtin_Tables.h"

#include "config/Builtin_Table_Data.h"
#include "util/WideText.h"


namespace QuorvintaLib {

using OrnLib::WideText;

namespace {

WideText Table_Text(std::string_view Name)
{
    return WideText(Builtin_Table_Units(Name));
}

// The maps keep their separators for their owner; their own split reads LF lines.
template <class Target>
void Load_Into(std::string_view Name, Target& target)
{
    // Split works with the separators held in the target, so LF must be in place before the call
    // and may be replaced only after it.
    target.Separators[0] = u"\n";
    target.Split(Table_Text(Name));
    target.Separators[0] = u"\r\n";
}

// For a TextGrid the template matches too, but overload resolution prefers this plain function, so
// grids set their separator through Use_Separator.
void Load_Into(std::string_view Name, OrnLib::TextGrid& target)
{
    target.Use_Separator(0, u"\n");
    target.Split(Table_Text(Name));
    target.Use_Separator(0, u"\r\n");
}

} // namespace

void Load_Builtin_Table(std::string_view Name, OrnLib::TermMap& Target) { Load_Into(Name, Target); }
void Load_Builtin_Table(std::string_view Name, OrnLib::RowMap& Target) { Load_Into(Name, Target); }
void Load_Builtin_Table(std::string_view Name, OrnLib::TextGrid& Target) { Load_Into(Name, Target); }

// One token makes both the function name and the look-up string: Builtin_Formats defines
// Load_Builtin_Formats and looks up "Builtin_Formats". A name that has no embedded table still
// compiles and loads an empty text.
#define QUORVINTA_LOADER(Name, Type) \
    void Load_##Name(OrnLib::Type& Target) { Load_Into(#Name, Target); }

// The second argument picks the Load_Into overload and must agree with the header; another type
// would define a new overload and leave the declared one undefined.
QUORVINTA_LOADER(Builtin_Default_Language, TermMap)
QUORVINTA_LOADER(Builtin_Formats, RowMap)
QUORVINTA_LOADER(Builtin_Mpeg4_General_CodecIds, RowMap)
QUORVINTA_LOADER(Builtin_Matroska_Video_CodecIds, RowMap)
QUORVINTA_LOADER(Builtin_Mpeg4_Video_CodecIds, RowMap)
QUORVINTA_LOADER(Builtin_Real_Video_CodecIds, RowMap)
QUORVINTA_LOADER(Builtin_Riff_Video_CodecIds, RowMap)
QUORVINTA_LOADER(Builtin_Matroska_Audio_CodecIds, RowMap)
QUORVINTA_LOADER(Builtin_Mpeg4_Audio_CodecIds, RowMap)
QUORVINTA_LOADER(Builtin_Real_Audio_CodecIds, RowMap)
QUORVINTA_LOADER(Builtin_Riff_Audio_CodecIds, RowMap)
QUORVINTA_LOADER(Builtin_Matroska_Text_CodecIds, RowMap)
QUORVINTA_LOADER(Builtin_Mpeg4_Text_CodecIds, RowMap)
QUORVINTA_LOADER(Builtin_Riff_Text_CodecIds, RowMap)
QUORVINTA_LOADER(Builtin_Codecs, RowMap)
QUORVINTA_LOADER(Builtin_Fields_General, TextGrid)
QUORVINTA_LOADER(Builtin_Fields_Video, TextGrid)
QUORVINTA_LOADER(Builtin_Fields_Audio, TextGrid)
QUORVINTA_LOADER(Builtin_Fields_Text, TextGrid)
QUORVINTA_LOADER(Builtin_Fields_Chapters, TextGrid)
QUORVINTA_LOADER(Builtin_Fields_Image, TextGrid)
QUORVINTA_LOADER(Builtin_Fields_Menu, TextGrid)
QUORVINTA_LOADER(Builtin_Language_Codes_3_To_2, RowMap)
QUORVINTA_LOADER(Builtin_Language_Codes_2_To_3, RowMap)
QUORVINTA_LOADER(Builtin_DivX_Builds, RowMap)
QUORVINTA_LOADER(Builtin_XviD_Builds, RowMap)
QUORVINTA_LOADER(Builtin_MainConcept_Avc_Builds, RowMap)
QUORVINTA_LOADER(Builtin_Vorbis_Vendors, RowMap)
QUORVINTA_LOADER(Builtin_Summary_Templates, TextGrid)

#undef QUORVINTA_LOADER

Builtin_Terms::Builtin_Terms(std::u16string_view Text)
    : Lines(Text, OrnLib::Line_Index::Lines_Taken::Keyed)
{
    // A key's last line is the one that ends its chain.
    for (std::uint32_t line = 0; line < Lines.Size(); ++line)
        Keys += Lines.Next(line) == OrnLib::Line_Index::None;
}

std::optional<std::u16string_view> Builtin_Terms::Find(std::u16string_view Key) const
{
    // Taking the key's last line is what makes a later duplicate replace an earlier one.
    const std::uint32_t line = Lines.Last(Key);
    if (line == OrnLib::Line_Index::None)
        return std::nullopt;
    // Skips the key and one separator: for key "Yes" and line "Yes;Oui", substr(4) is "Oui". A key
    // with an empty term gives an empty view, which differs from nullopt.
    return Term_Of_Line(Lines.Line(line), Key.size());
}

const Builtin_Terms& Builtin_Default_Terms()
{
    // Never freed: the terms serve every analysis until the process ends, and
    // nothing at exit needs them gone.
    static const Builtin_Terms* const terms = new Builtin_Terms(Builtin_Table_Units("Builtin_Default_Language"));
    // The static local is initialised by the first call, and concurrent first callers wait for it;
    // later calls only return the reference.
    return *terms;
}

const char* Builtin_CodecId_Table_Name(std::size_t Family, std::size_t Kind)
{
    // Rows: Matroska, MPEG-4, Real, RIFF; columns: General, Video, Audio, Text.
    static const char* const Names[4][4] = {
        {nullptr, "Builtin_Matroska_Video_CodecIds", "Builtin_Matroska_Audio_CodecIds", "Builtin_Matroska_Text_CodecIds"},
        {"Builtin_Mpeg4_General_CodecIds", "Builtin_Mpeg4_Video_CodecIds", "Builtin_Mpeg4_Audio_CodecIds", "Builtin_Mpeg4_Text_CodecIds"},
        {nullptr, "Builtin_Real_Video_CodecIds", "Builtin_Real_Audio_CodecIds", nullptr},
        {nullptr, "Builtin_Riff_Video_CodecIds", "Builtin_Riff_Audio_CodecIds", "Builtin_Riff_Text_CodecIds"},
    };
    // Both indexes are checked before the array is read. Kinds 4 to 6 have field tables but no
    // identifier tables, so they end here.
    if (Family >= 4 || Kind >= 4)
        return nullptr;
    // Family 3, Kind 1 gives the RIFF video table; Family 2, Kind 3 gives null. Test for null
    // before making a string_view of the result, which would be undefined.
    return Names[Family][Kind];
}

const char* Builtin_Fields_Table_Name(std::size_t Kind)
{
    // The position is the stream kind, so Kind 5 gives the image table; reordering the rows would
    // change what callers get.
    static const char* const Names[7] = {
        "Builtin_Fields_General", "Builtin_Fields_Video", "Builtin_Fields_Audio", "Builtin_Fields_Text",
        "Builtin_Fields_Chapters", "Builtin_Fields_Image", "Builtin_Fields_Menu",
    };
    return Kind < 7 ? Names[Kind] : nullptr;
}

const char* Builtin_Encoder_Table_Name(std::size_t Which)
{
    // These strings must match the embedded table names exactly, as the compiler does not check
    // them.
    static const char* const Names[4] = {
        "Builtin_DivX_Builds", "Builtin_XviD_Builds", "Builtin_MainConcept_Avc_Builds", "Builtin_Vorbis_Vendors",
    };
    return Which < 4 ? Names[Which] : nullptr;
}

} // namespace QuorvintaLib
