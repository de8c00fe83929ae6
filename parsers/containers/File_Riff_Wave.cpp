// File_Riff: the WAVE form (little-endian RIFF, RF64 through its ds64 chunk) and the
// Wave64 form: the format, sizes, broadcast extension (EBU Tech 3285), cue points, ID3
// tags and the sample data.
#include "parsers/containers/File_Riff.h"

#include <memory>

#include "config/Field_Index.h"
#include "config/Options_PerFile.h"
#include "parsers/containers/Riff_Codec_Makers.h"

namespace QuorvintaLib {

namespace {

constexpr std::int32_t I(std::size_t field) { return std::int32_t(field); }

constexpr std::uint64_t Bext_History_Offset = 602;
constexpr std::uint64_t Cue_Point_Size = 24;
constexpr std::uint64_t Ds64_Table_Entry_Size = 12;

} // namespace

void File_Riff::Frame_Delivered_If_Pulled()
{
    // In next-packet mode the caller gets control before the payload is cut.
    if (Config && Config->Read_NextPacket() && Config->Has_Event_Receiver())
        Config->Frame_Pending = true;
}

void File_Riff::Wave_Form()
{
    Confirm_Format();
    Put_Field(Stream_General, 0, I(Field_General::Format), u"Wave");
    File_Kind = Kind_Wave;
}

void File_Riff::Wave64_Form()
{
    Confirm_Format();
    Put_Field(Stream_General, 0, I(Field_General::Format), u"Wave64");
}

void File_Riff::Wave_Fmt()
{
    Current_Stream_Id = Wave_Stream_Id;
    Streams_Searching = 1;
    Stream_At(Current_Stream_Id).Stream_Type = Riff_Code("auds");
    Avi_Strf();
}

void File_Riff::Wave_Ds64()
{
    Pass_Bytes(8); // the RIFF size, taken by the chunk header
    Take_U64_LE(Ds64_Data_Size);
    Take_U64_LE(Ds64_Sample_Count);
    std::uint32_t table_length;
    Take_U32_LE(table_length);
    Pass_Bytes(std::uint64_t(table_length) * Ds64_Table_Entry_Size);
}

void File_Riff::Wave_Fact()
{
    std::uint32_t samples;
    Take_U32_LE(samples);
    if (!Current_Element_Is_Sound())
        return;
    const std::uint64_t rate = Read_Field(Stream_Audio, 0, I(Field_Audio::SamplingRate)).Parse_U64();
    if (rate == 0)
        return;
    const std::uint64_t duration = std::uint64_t(samples) * 1000 / rate;
    std::uint64_t bit_rate = Read_Field(Stream_Audio, 0, I(Field_Audio::BitRate)).Parse_U64();
    // ADPCM writers are known to declare a byte rate their blocks do not have; the block
    // size and its samples give the true one.
    if (Samples_Per_Block != 0 && Block_Align != 0)
        bit_rate = rate * Block_Align * 8 / Samples_Per_Block;
    if (Input_Size != All_Ones && bit_rate != 0) {
        // A sample count that disagrees with the file size by more than a tenth is not
        // believed.
        const unsigned __int128 estimate = static_cast<unsigned __int128>(Input_Size) * 8000 / bit_rate;
        const double d = double(duration);
        if (double(estimate) > 1.1 * d || double(estimate) < 0.9 * d)
            return;
    }
    Put_Field_U64(Stream_Audio, 0, I(Field_Audio::Duration), duration);
}

void File_Riff::Wave_Bext()
{
    WideText description, originator, reference, date, time, history;
    std::uint16_t version;
    Take_Text_Local(256, description);
    Take_Text_Local(32, originator);
    Take_Text_Local(32, reference);
    Take_Text_Local(10, date);
    Take_Text_Local(8, time);
    Take_U64_LE(Bext_Time_Reference);
    Take_U16_LE(version);
    if (Element_Cursor < Bext_History_Offset)
        Pass_Bytes(Bext_History_Offset - Element_Cursor);
    if (Element_Cursor < Element_Length)
        Take_Text_Local(Element_Length - Element_Cursor, history);
    if (!Current_Element_Is_Sound())
        return;

    Put_Field(Stream_General, 0, I(Field_General::Description), description);
    Put_Field(Stream_General, 0, I(Field_General::Producer), originator);
    Put_Field_Named(Stream_General, 0, "Producer_Reference", reference);
    if (!date.empty() || !time.empty())
        Put_Field(Stream_General, 0, I(Field_General::Encoded_Date), date + u" " + time);
    Put_Field(Stream_General, 0, I(Field_General::Encoded_Library_Settings), history);
    if (Sampling_Rate != 0 && Bext_Time_Reference != All_Ones) {
        const std::uint64_t delay = Round_Half_Up(double(Bext_Time_Reference) * 1000 / double(Sampling_Rate));
        Put_Field_U64(Stream_Audio, 0, I(Field_Audio::Delay), delay);
        Put_Field(Stream_Audio, 0, I(Field_Audio::Delay_Source), u"Container (bext)");
    }
}

void File_Riff::Wave_Cue()
{
    std::uint32_t count;
    Take_U32_LE(count);
    // The count is bounded by what the chunk holds: a point that does not fit is a
    // short read.
    for (std::uint32_t i = 0; i < count && Current_Element_Is_Sound(); ++i)
        Pass_Bytes(Cue_Point_Size);
}

void File_Riff::Wave_Id3()
{
    std::unique_ptr<File__Analyze> tag(Make_Riff_Codec_Parser(Riff_Codec::Id3v2, {}));
    if (!tag)
        return;
    Feed_Start_Child(tag.get(), this, Input_Size);
    Feed_Child_Rest_Of_Element(tag.get());
    Conclude_Child(this, tag.get());
    Absorb_Parser_Stream(0, tag.get(), Stream_General, 0);
}

void File_Riff::Wave_Data()
{
    // The payload: RIFF-family data chunks were bounded by their header; a Wave64 data
    // chunk is the chunk after its 24 header bytes, within the file.
    const std::uint64_t payload = Is_Wave64 ? Wave64_Data_Size : Sat_Sub(Data_End, Data_Start);
    // (A RIFF data element is its header alone, always whole; a Wave64 one is the chunk,
    // whose size the header gave.)
    const bool sound = Current_Element_Is_Sound() && (Is_Wave64 || Current_Element_Is_Whole());
    if (sound)
        Put_Field_U64(Stream_Audio, 0, I(Field_Audio::StreamSize), payload);

    // Every unit cut from the payload goes to stream "00".
    Element_Id = Wave_Unit_Code;

    if (sound) {
        const std::uint64_t duration = Read_Field(Stream_Audio, 0, I(Field_Audio::Duration)).Parse_U64();
        const std::uint64_t bit_rate = Read_Field(Stream_Audio, 0, I(Field_Audio::BitRate)).Parse_U64();
        if (duration == 0 && bit_rate != 0) {
            // A child started on an embedded header block knows the payload only from
            // the size its header says.
            const std::uint64_t size = Is_Child && !Is_Wave64 ? Data_Size_Field : payload;
            const unsigned __int128 ms = static_cast<unsigned __int128>(size) * 8000 / bit_rate;
            const std::uint64_t value = ms > All_Ones ? All_Ones : std::uint64_t(ms);
            Put_Field_U64(Stream_General, 0, I(Field_General::Duration), value, 10, true);
            Put_Field_U64(Stream_Audio, 0, I(Field_Audio::Duration), value, 10, true);
        } else if (duration != 0) {
            const unsigned __int128 computed = static_cast<unsigned __int128>(payload) * 8000 / duration;
            const double b = double(bit_rate);
            if (double(computed) < 0.95 * b || double(computed) > 1.05 * b) {
                const std::uint64_t value = computed > All_Ones ? All_Ones : std::uint64_t(computed);
                Put_Field_U64(Stream_Audio, 0, I(Field_Audio::BitRate), value, 10, true);
            }
        }
    }

    // Wave64 samples are neither cut nor fed: the chunk is passed over.
    if (Is_Wave64)
        Stay_In_Element = false;
    Frame_Delivered_If_Pulled();
}

} // namespace QuorvintaLib
