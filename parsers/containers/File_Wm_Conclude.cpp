// File_Wm: the streams filled when the parse ends: the fields each stream record
// gathered, the codec descriptions, the video frame rates from the presentation times,
// bit rates, languages, and the sub-parsers' streams merged into the container's.
#include "parsers/containers/File_Wm.h"

#include <vector>

#include "config/Field_Index.h"

namespace QuorvintaLib {

namespace {

// A presentation-time step counted this often is a frame duration of the stream...
constexpr std::uint32_t Frequent_Interval = 5;
// ...and this often, a reliable one.
constexpr std::uint32_t Reliable_Interval = 30;

enum class Rate_Rule : std::uint8_t {
    Header,       // FrameRate from the Average Time Per Frame
    One_Interval, // FrameRate from the one reliable interval, then the nominal rate
    Mean,         // FrameRate from the count-weighted mean of the two, then the nominal rate
    Variable,     // FrameRate_Mode VFR, then the nominal rate
};

// The rule by the number of reliable intervals (3 for three or more) and the range of
// the number of frequent ones.
struct Rate_Row {
    std::size_t Reliable;
    std::size_t Frequent_Min;
    std::size_t Frequent_Max;
    Rate_Rule Rule;
};

constexpr std::size_t Any = ~std::size_t(0);
const Rate_Row Rate_Rows[] = {
    {0, 0, Any, Rate_Rule::Header},
    {1, 1, 1, Rate_Rule::One_Interval},
    {1, 2, Any, Rate_Rule::Header},
    {2, 0, 2, Rate_Rule::Mean},
    {2, 3, Any, Rate_Rule::Header},
    {3, 0, Any, Rate_Rule::Variable},
};

Rate_Rule Rate_Rule_Of(std::size_t reliable, std::size_t frequent)
{
    if (reliable > 3)
        reliable = 3;
    for (const Rate_Row& row : Rate_Rows)
        if (row.Reliable == reliable && frequent >= row.Frequent_Min && frequent <= row.Frequent_Max)
            return row.Rule;
    return Rate_Rule::Header;
}

} // namespace

void File_Wm::Fill_Frame_Rate(const Wm_StreamRecord& record)
{
    const std::uint32_t position = record.Stream_Position;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> frequent, reliable; // (interval, count), by interval
    for (const auto& [interval, count] : record.Intervals) {
        if (count >= Frequent_Interval)
            frequent.emplace_back(interval, count);
        if (count >= Reliable_Interval)
            reliable.emplace_back(interval, count);
    }
    const std::uint64_t nominal = record.Average_Time_Per_Frame;
    // The header's rate, from the Average Time Per Frame, into FrameRate (the header
    // rule) or FrameRate_Nominal (the nominal rule).
    const auto rate_from_header = [&](std::size_t field) {
        if (nominal != 0)
            Put_Field_F32(Stream_Video, position, std::int32_t(field), float(10000000.0 / double(nominal)), 3, true);
    };

    switch (Rate_Rule_Of(reliable.size(), frequent.size())) {
    case Rate_Rule::Header:
        rate_from_header(Field_Video::FrameRate);
        return;
    case Rate_Rule::One_Interval: {
        const std::uint32_t interval = reliable[0].first;
        if (interval > 1)
            Put_Field_F64(Stream_Video, position, std::int32_t(Field_Video::FrameRate), 1000.0 / interval, 3, true);
        break;
    }
    case Rate_Rule::Mean: {
        const auto [i1, c1] = reliable[0];
        const auto [i2, c2] = reliable[1];
        const double mean = (double(i1) * c1 + double(i2) * c2) / (double(c1) + double(c2));
        if (mean > 0)
            Put_Field_F64(Stream_Video, position, std::int32_t(Field_Video::FrameRate), 1000.0 / mean, 3, true);
        break;
    }
    case Rate_Rule::Variable:
        Put_Field(Stream_Video, position, std::int32_t(Field_Video::FrameRate_Mode), u"VFR");
        break;
    }
    rate_from_header(Field_Video::FrameRate_Nominal);
}

void File_Wm::On_Conclude()
{
    for (auto& [number, record] : Streams) {
        StreamCategory kind = record.Stream_Kind;
        std::uint32_t position = record.Stream_Position;

        for (const auto& [name, value] : record.Info)
            Put_Field_Named(kind, position, name.c_str(), value, true);

        for (const auto& [type, text] : Codec_Entries)
            if ((type == 1 && kind == Stream_Video) || (type == 2 && kind == Stream_Audio)) {
                Put_Field_Named(kind, position, "CodecID_Description", text, true);
                Put_Field_Named(kind, position, "Codec_Description", text, true);
            }

        if (kind == Stream_Video)
            Fill_Frame_Rate(record);

        if (record.Bit_Rate != 0)
            Put_Field_Named(kind, position, "BitRate", WideText::Text_Of_U32(record.Bit_Rate), true);

        if (record.Language_Index != 0xFFFF && record.Language_Index < Languages.size())
            Put_Field_Named(kind, position, "Language", Languages[record.Language_Index]);
        else if (!Wm_Language.empty())
            Put_Field_Named(kind, position, "Language", Wm_Language);

        File__Analyze* parser = record.Parser.get();
        if (!parser)
            continue;
        if (kind == Stream_None && parser->Count_Items(Stream_Audio) > 0) {
            position = std::uint32_t(Create_Stream(Stream_Audio));
            kind = Stream_Audio;
        }
        WideText profile;
        if (kind == Stream_Video)
            profile = Read_Field_Named(kind, position, "Format_Profile");
        Conclude_Child(this, parser);
        if (parser->Count_Items(Stream_Video) > 0 && parser->Read_Field_Named(Stream_Video, 0, "Format") == u"MPEG Video")
            for (const char* name : {"Width", "Height", "PixelAspectRatio", "DisplayAspectRatio"})
                Erase_Field_Named(Stream_Video, position, name);
        if (record.Start_Time != All_Ones && (kind == Stream_Video || kind == Stream_Audio || kind == Stream_Text)) {
            Put_Field_Named(kind, position, "Delay", WideText::Text_Of_U64(record.Start_Time));
            Put_Field_Named(kind, position, "Delay_Source", u"Container");
        }
        Absorb_Parser_Stream(0, parser, kind, position, true);
        if (!profile.empty() && profile.rfind(Read_Field_Named(kind, position, "Format_Profile"), 0) == 0)
            Put_Field_Named(kind, position, "Format_Profile", profile, true);
    }

    if (Count_Items(Stream_Video) == 0 && Count_Items(Stream_Image) == 0)
        Put_Field(Stream_General, 0, std::int32_t(Field_General::InternetMediaType), u"audio/x-ms-wma", true);

    // A parser working for a file of its own frees its records; a child keeps them.
    if (!File_Name.empty())
        Streams.clear();
}

} // namespace QuorvintaLib
