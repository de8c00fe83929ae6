// File_Mk: construction, the element header (with the zero-run pseudo element), the
// value readers the handlers share, and recognition by DocType.
#include "parsers/containers/File_Mk.h"

#include "util/Unsigned128.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Event_Parser_Code = 8;
constexpr std::uint8_t Track_Id_Digits = 16;
constexpr std::uint64_t Zero_Run_Id = 0xFFFFFFFF;

} // namespace

File_Mk::File_Mk()
{
    Parser_Name = u"Mk";
    Level_Source_Ids[0] = Event_Parser_Code;
    Level_Id_Digits[0] = Track_Id_Digits;
    Demux_Level = 2;
    // Lists are walked as their children arrive; only the elements a handler reads wait
    // until they are whole.
    Wait_For_Whole_Element = false;
}

File_Mk::~File_Mk() = default;

// ---- Element header ---------------------------------------------------------------------

void File_Mk::Read_Element_Header()
{
    Element_Start = Input_Position();
    if (Element_Length == 0) {
        Distrust_Current_Element();
        return;
    }
    std::uint8_t first = 0;
    Look_U8(first);
    if (first != 0) {
        Zero_Scan = 0;
        std::uint64_t id = 0;
        std::uint64_t size = 0;
        Take_Ebml_Size(id);
        Take_Ebml_Size(size);
        if (!Sound())
            return;
        Set_Element_Id(id);
        Set_Element_Total_Size(Sat_Add(size, Element_Cursor));
        return;
    }

    // A run of zero bytes (left by a writer that reserved room) is no element: it becomes
    // one pseudo element up to the next non-zero byte. A run cut by the buffer end waits,
    // and the scan resumes where it stopped.
    const std::uint8_t* const bytes = Buffer + Parse_Offset;
    std::uint64_t p = Zero_Scan > 1 ? Zero_Scan : 1;
    while (p < Element_Length && bytes[p] == 0)
        ++p;
    if (p >= Element_Length && !Current_Element_Is_Whole()) {
        Zero_Scan = p;
        Ask_More_Data();
        return;
    }
    Zero_Scan = 0;
    Set_Element_Id(Zero_Run_Id);
    Set_Element_Total_Size(p);
}

void File_Mk::On_Position_Reset()
{
    // A seek to the start: the headers before the first Cluster were read and are not
    // read again (the tracks, chapters and attachments would be made a second time); the
    // delivery restarts at the first Cluster, with the lists open at the old position
    // closed down to the Segment that holds it. Before any Cluster was met, the file is
    // read again from its first byte.
    if (Wanted_Position != 0)
        return;
    const std::uint32_t open = First_Cluster == All_Ones ? 0 : Segment_Level;
    for (std::uint32_t guard = 0; Level > open && guard < Element_Stack_Size; ++guard)
        Pop_Element();
    if (First_Cluster == All_Ones)
        return;
    Wanted_Position = First_Cluster;
    // The block times still being collected are collected again from the first block,
    // as without the seek, not twice.
    for (auto& [number, track] : Tracks)
        if (track.Wants_Timestamps)
            track.Timestamps.clear();
}

// ---- Value readers ----------------------------------------------------------------------

std::uint64_t File_Mk::Read_Unsigned()
{
    const std::uint64_t size = Sat_Sub(Element_Length, Element_Cursor);
    if (size == 0 || size > 8) {
        Pass_Bytes(size);
        return 0;
    }
    std::uint64_t value = 0;
    for (std::uint64_t i = 0; i < size; ++i) {
        std::uint8_t byte = 0;
        Take_U8(byte);
        value = value << 8 | byte;
    }
    return value;
}

OrnLib::Unsigned128 File_Mk::Read_Unsigned128()
{
    const std::uint64_t size = Sat_Sub(Element_Length, Element_Cursor);
    if (size == 16) {
        OrnLib::Unsigned128 value;
        Take_U128_BE(value);
        return value;
    }
    return OrnLib::Unsigned128(Read_Unsigned());
}

double File_Mk::Read_Float()
{
    const std::uint64_t size = Sat_Sub(Element_Length, Element_Cursor);
    if (size == 4) {
        float value = 0;
        Take_F32_BE(value);
        return value;
    }
    if (size == 8) {
        double value = 0;
        Take_F64_BE(value);
        return value;
    }
    Pass_Bytes(size);
    return 0;
}

WideText File_Mk::Read_Utf8()
{
    WideText text;
    Take_Text_Utf8(Sat_Sub(Element_Length, Element_Cursor), text);
    return text;
}

WideText File_Mk::Read_Local_Text()
{
    WideText text;
    Take_Text_Local(Sat_Sub(Element_Length, Element_Cursor), text);
    return text;
}

void File_Mk::Read_Utf8_Ignored() { Read_Utf8(); }

void File_Mk::Skip_Float() { Read_Float(); }

// ---- EBML header ------------------------------------------------------------------------

void File_Mk::Read_Doc_Type()
{
    const WideText doc_type = Read_Local_Text();
    if (!Sound())
        return;
    const char16_t* format = doc_type == u"matroska" ? u"Matroska" : doc_type == u"webm" ? u"WebM" : nullptr;
    if (!format) {
        Refuse_Format(); // every stream goes with it
        return;
    }
    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", format);
    Maximum_Held_Bytes = Recognised_Hold_Limit;
}

void File_Mk::Read_Doc_Type_Version()
{
    const std::uint64_t value = Read_Unsigned();
    if (!Sound())
        return;
    Doc_Type_Version = value;
    Put_Field_Named(Stream_General, 0, "Format_Version", WideText(u"Version ") + WideText::Text_Of_U64(value));
}

void File_Mk::Read_Doc_Type_Read_Version()
{
    const std::uint64_t value = Read_Unsigned();
    if (!Sound() || value == Doc_Type_Version)
        return;
    Put_Field_Named(Stream_General, 0, "Format_Version", WideText(u"Version ") + WideText::Text_Of_U64(value));
}

} // namespace QuorvintaLib
