/*
 * Answers format name, codec name and kind by a linear search of constant tables whose rows are
 * keyed by stream_type. The two name functions go through Row_Of, which tries the standard table
 * and then the one table chosen by the registration; a miss there is final, with no fall back to
 * another table. StreamType_KindOf follows the same order but settles "TSHV" itself, before Row_Of
 * could answer from the generic rows. The names returned are string literals, so callers must not
 * free them.
 */
#include "parsers/mpeg_systems/Mpeg_Stream_Types.h"

#include "parsers/mpeg_systems/MpegTs_ProgramRecord.h"

namespace QuorvintaLib {

namespace {

struct Stream_Type_Row {
    std::uint8_t Stream_Type;
    const char* Format;
    const char* Codec;
    StreamCategory Kind;
};

// ISO/IEC 13818-1 table 2-34 and its amendments: the same under every registration.
constexpr Stream_Type_Row Standard_Rows[] = {
    {0x01, "MPEG Video", "MPEG-1V", Stream_Video},  {0x02, "MPEG Video", "MPEG-2V", Stream_Video},
    {0x03, "MPEG Audio", "MPEG-1A", Stream_Audio},  {0x04, "MPEG Audio", "MPEG-2A", Stream_Audio},
    {0x0F, "AAC", "AAC", Stream_Audio},             {0x10, "MPEG-4 Visual", "MPEG-4V", Stream_Video},
    {0x11, "AAC", "AAC", Stream_Audio},             {0x1B, "AVC", "AVC", Stream_Video},
    {0x1C, "AAC", "AAC", Stream_Audio},             {0x1D, "Timed Text", "Text", Stream_Text},
    {0x1E, "MPEG Video", "MPEG-2V", Stream_Video},  {0x1F, "AVC", "AVC", Stream_Video},
    {0x20, "AVC", "AVC", Stream_Video},          {0x24, "HEVC", "HEVC", Stream_Video},
};

// ATSC A/53 and the SCTE standards.
constexpr Stream_Type_Row Atsc_Rows[] = {
    {0x80, "MPEG Video", "MPEG-2V", Stream_Video},
    {0x81, "AC-3", "AC3", Stream_Audio},
    {0x82, "Text", "Text", Stream_Text},
    {0x87, "E-AC-3", "AC3+", Stream_Audio},
};

// Blu-ray transport streams.
constexpr Stream_Type_Row Hdmv_Rows[] = {
    {0x80, "PCM", "PCM", Stream_Audio},  {0x81, "AC-3", "AC3", Stream_Audio}, {0x82, "DTS", "DTS", Stream_Audio},
    {0x83, "AC-3", "AC3+", Stream_Audio}, {0x84, "E-AC-3", "", Stream_Audio}, {0x85, "DTS", "", Stream_Audio},
    {0x86, "DTS", "DTS", Stream_Audio},  {0x90, "PGS", "PGS", Stream_Text},   {0xA1, "AC-3", "", Stream_Audio},
    {0xA2, "DTS", "", Stream_Audio},     {0xEA, "VC-1", "VC1", Stream_Video},
};

// The private values most streams use.
constexpr Stream_Type_Row Generic_Rows[] = {
    {0x80, "MPEG Video", "MPEG-2V", Stream_Video}, {0x81, "AC-3", "AC3", Stream_Audio},
    {0x87, "E-AC-3", "AC3+", Stream_Audio},        {0x88, "VC-1", "VC-1", Stream_Video},
    {0xD1, "Dirac", "Dirac", Stream_Video},
};

struct Row_Set {
    const Stream_Type_Row* Rows;
    std::size_t Count;
};

// N is deduced from the array, so a row added to a table is searched without a count to update.
template <std::size_t N> constexpr Row_Set Set_Of(const Stream_Type_Row (&rows)[N]) { return {rows, N}; }

const Stream_Type_Row* Find(Row_Set set, std::uint8_t stream_type)
{
    for (std::size_t i = 0; i < set.Count; ++i)
        if (set.Rows[i].Stream_Type == stream_type)
            return &set.Rows[i];
    return nullptr;
}

bool Is_Atsc_Family(std::uint32_t registration)
{
    return registration == Mpeg_Code4("CUEI") || registration == Mpeg_Code4("GA94")
           || registration == Mpeg_Code4("S14A") || registration == Mpeg_Code4("SCTE");
}

// The row that names the stream, or null. The recorder registration "TSHV" is read
// from the generic table for the names; its kinds are its own (StreamType_KindOf).
const Stream_Type_Row* Row_Of(std::uint8_t stream_type, std::uint32_t registration)
{
    if (const Stream_Type_Row* row = Find(Set_Of(Standard_Rows), stream_type))
        return row;
    // Without a registration a private value stays unnamed: 0x81 gives null here, while a
    // registration that no test below matches reaches the generic table and gives AC-3.
    if (registration == No_Registration)
        return nullptr;
    // A family reads its own table alone: 0x88 under "GA94" gives null though the generic table
    // lists it, and 0x80 is MPEG Video here but PCM under "HDMV".
    if (Is_Atsc_Family(registration))
        return Find(Set_Of(Atsc_Rows), stream_type);
    if (registration == Mpeg_Code4("HDMV"))
        return Find(Set_Of(Hdmv_Rows), stream_type);
    return Find(Set_Of(Generic_Rows), stream_type);
}

} // namespace

const char* StreamType_FormatName(std::uint8_t stream_type, std::uint32_t registration)
{
    const Stream_Type_Row* row = Row_Of(stream_type, registration);
    return row ? row->Format : "";
}

const char* StreamType_CodecName(std::uint8_t stream_type, std::uint32_t registration)
{
    const Stream_Type_Row* row = Row_Of(stream_type, registration);
    // An empty codec name does not prove the value unknown: 0x84 under "HDMV" has a row whose
    // format is E-AC-3 and whose codec is empty.
    return row ? row->Codec : "";
}

StreamCategory StreamType_KindOf(std::uint8_t stream_type, std::uint32_t registration)
{
    if (const Stream_Type_Row* row = Find(Set_Of(Standard_Rows), stream_type))
        return row->Kind;
    // Has to precede Row_Of, which would take the kind from the generic rows: 0x81 under "TSHV" is
    // named AC-3, yet its kind is Stream_None.
    if (registration == Mpeg_Code4("TSHV"))
        return stream_type == 0xA0 || stream_type == 0xA1 ? Stream_General : Stream_None;
    const Stream_Type_Row* row = Row_Of(stream_type, registration);
    return row ? row->Kind : Stream_None;
}

} // namespace QuorvintaLib
