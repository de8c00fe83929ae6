// File_Avc: the captions of ATSC A/53 cc_data, kept in the slot of their picture and
// handed on in display order, once no picture still to come can be shown before them:
// each as a demux payload, then to the DTVCC transport parser.
#include <algorithm>
#include <cmath>

#include "parsers/video/File_Avc.h"

namespace QuorvintaLib {

namespace {

// The stream id of the captions' demux payloads: "GA94", user_data_type_code 3.
constexpr std::uint64_t Caption_Stream_Id = 0x4741393400000003ull;
// ATSC A/53 user data.
constexpr std::uint32_t Format_Atsc = 1;
// Ratios outside this range are no picture's: the caption decoder gets "unknown".
constexpr double Lowest_Display_Aspect = 0.1;
constexpr double Highest_Display_Aspect = 10;

// The display aspect ratio of the coded picture (crop not applied); 0 when it is not a
// plausible one.
double Coded_Display_Aspect(const Avc_Seq_Parameter_Set& set, float pixel_aspect)
{
    const double width = (double(set.pic_width_in_mbs_minus1) + 1) * 16;
    const double height = (set.frame_mbs_only_flag ? 1 : 2) * (double(set.pic_height_in_map_units_minus1) + 1) * 16;
    const double ratio = double(pixel_aspect) * width / height;
    return std::isfinite(ratio) && ratio >= Lowest_Display_Aspect && ratio <= Highest_Display_Aspect ? ratio : 0;
}

} // namespace

void File_Avc::Emit_Captions(std::uint32_t seq_parameter_set_id)
{
    const Avc_Seq_Parameter_Set* set =
        seq_parameter_set_id < Seq_Parameter_Sets.size() ? Seq_Parameter_Sets[seq_parameter_set_id].get() : nullptr;
    if (!set && seq_parameter_set_id < Subset_Seq_Parameter_Sets.size())
        set = Subset_Seq_Parameter_Sets[seq_parameter_set_id].get();
    if (!set)
        return;
    const std::uint64_t references = set->max_num_ref_frames;
    const std::uint64_t window = 4 * references + 12;
    const std::uint64_t slots = Picture_Slots.size();

    // Too far behind: what lies before the window is not handed on.
    if (Highest_Index > Output_Index && Highest_Index - Output_Index > window) {
        Output_Index = std::uint32_t(Highest_Index - window);
        while (Output_Index < Highest_Index && Output_Index < slots && !Picture_Slots[Output_Index])
            ++Output_Index;
    }
    while (Output_Index < slots && Picture_Slots[Output_Index] && Output_Index + 2 * references < Highest_Index) {
        Hand_Over_Captions(Output_Index, Sat_Add(Input_Position(), Element_Cursor));
        Output_Index += set->frame_mbs_only_flag ? 2 : 1;
    }
}

void File_Avc::Emit_Remaining_Captions()
{
    if (!Captions_Seen)
        return;
    // The read position is past the input's last byte now: these go with the last NAL
    // unit read.
    const std::uint32_t end = std::uint32_t(std::min<std::size_t>(Highest_Index, Picture_Slots.size()));
    for (; Output_Index < end; ++Output_Index)
        if (Picture_Slots[Output_Index])
            Hand_Over_Captions(Output_Index, Nal_Start);
}

void File_Avc::Hand_Over_Captions(std::uint32_t index, std::uint64_t position)
{
    const Avc_Caption_Block* captions = Picture_Slots[index]->Captions.get();
    const std::uint64_t size = captions ? captions->Size : 0;

    // The caption parser takes the bytes as lying at `position`. They are no bytes of
    // the input, and a child whose bytes reach its input's end concludes: a position
    // near the end is moved back so that they end before it.
    const std::uint64_t buffer_start = Buffer_Start;
    const std::uint64_t parse_offset = Parse_Offset;
    const std::uint64_t element_cursor = Element_Cursor;
    Buffer_Start = Input_Size != All_Ones ? std::min(position, Sat_Sub(Sat_Sub(Input_Size, size), 1)) : position;
    Parse_Offset = 0;
    Element_Cursor = 0;

    const std::uint64_t element_id = Element_Id;
    Push_Element();
    Element_Id = Caption_Stream_Id;

    if (!Caption_Parser) {
        Caption_Parser = std::make_unique<File_DtvccTransport>();
        Caption_Parser->Format = Format_Atsc;
        Feed_Start_Child(Caption_Parser.get(), this, Input_Size);
    }
    if (Caption_Parser->Aspect_Ratio == 0)
        for (const auto& set : Seq_Parameter_Sets)
            if (set) {
                Caption_Parser->Aspect_Ratio = Coded_Display_Aspect(*set, Pixel_Aspect_Ratio(*set));
                break;
            }
    if (Caption_Parser->Takes_Container_Times) {
        // Taken up by the next feed, as a container's times are.
        QuorvintaLib::Frame_Info times;
        times.Clock_Time = Frame_Info.Clock_Time;
        times.Show_Time = Frame_Info.Show_Time;
        times.Decode_Time = Frame_Info.Decode_Time;
        Caption_Parser->Frame_Info_Next = times;
    }
    if (size) {
        Emit_Demux_Event(size, captions->Bytes.get(), 0);
        Feed_Bytes_Child(Caption_Parser.get(), this, captions->Bytes.get(), size);
    }

    Element_Id = element_id;
    Pop_Element();
    Buffer_Start = buffer_start;
    Parse_Offset = parse_offset;
    Element_Cursor = element_cursor;
}

} // namespace QuorvintaLib
