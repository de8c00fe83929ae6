// File_Gxf: media packets with their time stamps and delivery, the UMF packet with the
// seek table it completes, and seeking.
#include "parsers/broadcast/File_Gxf.h"

#include <cmath>

#include "parsers/broadcast/File_Umf.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Packet_Media = 0xBF;
// An audio media packet holds 32768 samples at 48 kHz.
constexpr std::uint64_t Audio_Packet_Samples = 32768;
constexpr std::uint64_t Audio_Packet_Duration = 682666667; // ns, rounded


std::uint64_t Sat_Mul(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? All_Ones : product;
}

} // namespace

// ---- Media packet ------------------------------------------------------------------------

void File_Gxf::Read_Media_Packet()
{
    Previous_Was_Media = true;
    std::uint8_t media_type = 0, track_byte = 0;
    std::uint32_t field_number = 0;
    Take_U8(media_type);
    Take_U8(track_byte);
    Take_U32_BE(field_number);
    Pass_Bytes(10);
    if (!Current_Element_Is_Sound())
        return;
    Current_Track_Id = track_byte & 0x3F;
    Gxf_Track& track = Tracks[Current_Track_Id];

    // Fields per frame the map gave as 0: interlaced video steps its field numbers by 2.
    if (Video_Fields_Seen < 2 && Gxf_Is_Video_Type(track.Media_Type)) {
        if (Video_Fields_Seen++ == 0) {
            First_Video_Field = field_number;
        } else if (Fields_From_Packets) {
            Video_Fields_Per_Frame = field_number - First_Video_Field == 2 ? 2 : 1;
            Fields_From_Packets = false;
        }
    }

    const std::uint64_t first = First_Field();
    const std::uint64_t fields = Video_Fields_Per_Frame;
    // A field before the material's first has no place on the material's time line.
    const bool on_time_line = field_number >= first;
    const std::uint64_t since_first = on_time_line ? field_number - first : 0;
    const std::uint64_t gop = Known_Gop_Length();
    const double track_rate = Gxf_Frame_Rate(track.Frame_Rate_Code);

    // The material may start inside the first audio packet: its samples before the
    // start are not delivered, in whole units of the packet's sample size.
    if (Gxf_Is_Audio_Type(media_type) && First_Field_Known && Material_First_Field == field_number && track_rate != 0
        && track.Audio_Delay != 0) {
        const std::uint64_t remaining = Element_Length - Element_Cursor;
        const std::uint64_t unit = remaining / Audio_Packet_Samples;
        if (unit != 0) {
            const double blocks = double(field_number) / double(fields) / track_rate * 48000 / Audio_Packet_Samples;
            const double fraction = blocks - std::floor(blocks);
            std::uint64_t skip = std::uint64_t(std::floor(fraction * double(remaining)));
            skip -= skip % unit;
            Pass_Bytes(skip);
        }
    }

    if (!Random_Access_Seen) {
        if (gop != 0)
            Random_Access_Seen = on_time_line && (since_first / fields) % gop == 0;
        else
            Random_Access_Seen = Gxf_Is_Video_Type(track.Media_Type);
    }

    Frame_Info = QuorvintaLib::Frame_Info{};
    Frame_Number = All_Ones;
    if (track.Media_Type != 8) {
        Element_Id = Current_Track_Id;

        // Time base: the start time code of the first time-code track.
        std::uint64_t base = 0;
        if (!Time_Code_Starts.empty()) {
            const std::int64_t start = Time_Code_Start(Time_Code_Starts.begin()->first);
            if (start >= 0)
                base = std::uint64_t(start) * 1000000;
        }

        if (Gxf_Is_Video_Type(track.Media_Type)) {
            if (track_rate != 0) {
                if (on_time_line)
                    Frame_Info.Decode_Time =
                        Sat_Add(base, Round_Half_Up(double(since_first) / double(fields) * 1e9 / track_rate));
                Frame_Info.Frame_Duration = Round_Half_Up(1e9 / track_rate);
            }
            Frame_Mark = field_number == first || (gop != 0 && on_time_line && (since_first / fields) % gop == 0);
        } else if (Gxf_Is_Audio_Type(track.Media_Type)) {
            if (track_rate != 0 && on_time_line) {
                const double packets = double(since_first) / track_rate * 48000 / Audio_Packet_Samples / double(fields);
                std::uint64_t n = std::uint64_t(packets);
                const unsigned __int128 offset = static_cast<unsigned __int128>(n) * 32768000000000ull / 48000;
                std::uint64_t show = Sat_Add(base, offset > All_Ones ? All_Ones : std::uint64_t(offset));
                if (First_Field_Known && field_number != first && track.Audio_Delay != 0) {
                    show = Sat_Add(show, track.Audio_Delay);
                    ++n;
                }
                Frame_Info.Show_Time = show;
                Frame_Info.Decode_Time = show;
                Frame_Number = n;
            }
            Frame_Info.Frame_Duration = Audio_Packet_Duration;
            Frame_Mark = 1;
        } else {
            const double rate = Gxf_Frame_Rate(Tracks[0].Frame_Rate_Code);
            if (rate != 0 && on_time_line) {
                const std::uint64_t time =
                    Sat_Add(base, Round_Half_Up(double(since_first) * 1e9 / rate / double(fields)));
                Frame_Info.Show_Time = time;
                Frame_Info.Decode_Time = time;
            }
            Frame_Mark = 1;
        }
        if (!Gxf_Is_Audio_Type(track.Media_Type) && on_time_line)
            Frame_Number = since_first / fields;

        if (Random_Access_Seen || !Gxf_Is_Video_Type(track.Media_Type)) {
            // A parser that cuts its own frames delivers them: the packet is then the
            // elementary level, so that each frame goes out once.
            const File__Analyze* parser = track.Parser.get();
            Demux_Level = parser && (parser->Cut_Frames || parser->Demux_Level == 2) ? 4 : 2;
            Emit_Demux_Event(Element_Length - Element_Cursor, Buffer + Parse_Offset + Element_Cursor, 0);
            Demux_Level = 2;
        }
        Element_Id = Packet_Media;
    }

    if (!track.Wants_Data) {
        Pass_Rest_Of_Element();
        return;
    }
    File__Analyze* parser = track.Parser.get();
    if (!parser)
        return;
    parser->Frame_Info_Next.Decode_Time = Frame_Info.Decode_Time;
    Feed_Child_Rest_Of_Element(parser);
    if (Parse_Speed < 1.0f && parser->Is_Populated()) {
        track.Wants_Data = false;
        if (Pending_Parser_Count > 0)
            --Pending_Parser_Count;
        if (Pending_Parser_Count == 0)
            Enough_Seen();
    }
}

// ---- UMF packet --------------------------------------------------------------------------

void File_Gxf::Read_Umf_Packet()
{
    std::uint32_t umf_length = 0;
    Pass_Bytes(1);
    Take_U32_BE(umf_length);
    if (!Current_Element_Is_Sound())
        return;
    if (!Umf_Parser) {
        Umf_Parser = std::make_unique<File_Umf>();
        Umf_Parser->Gop_Length = All_Ones;
        Feed_Start_Child(Umf_Parser.get(), this, Input_Size);
    }
    Feed_Child_Rest_Of_Element(Umf_Parser.get());

    // One seek entry per group of pictures of the field locator table.
    const std::uint64_t gop = Known_Gop_Length();
    if (!Seek_Table.empty() || Flt_Fields_Per_Entry == 0xFFFFFFFF || gop == 0)
        return;
    const std::uint64_t first = First_Field();
    const std::uint64_t step = Sat_Mul(Video_Fields_Per_Frame, gop);
    std::uint64_t next = 0;
    for (std::size_t g = 0; g < Flt_Entries.size(); ++g) {
        const std::uint64_t field = std::uint64_t(g) * Flt_Fields_Per_Entry;
        if (field < next)
            continue;
        Seek_Table.push_back({field + first, Flt_Entries[g]});
        next = Sat_Add(next, step);
    }
    Flt_Entries.clear();
}

// ---- Seeking -----------------------------------------------------------------------------

int File_Gxf::Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t)
{
    // A jump needs a recognised format: before it nothing can be served.
    if (!Is_Recognised())
        return -1;
    const auto jump = [this](std::uint64_t offset) {
        Reset_Position();
        Jump_To_Offset(offset);
        return 1;
    };
    const std::uint64_t fields = Video_Fields_Per_Frame;
    switch (method) {
    case Seek_Byte_Offset:
        return jump(value);
    case Seek_Permyriad: {
        const unsigned __int128 offset =
            static_cast<unsigned __int128>(Input_Size == All_Ones ? 0 : Input_Size) * value / 10000;
        return jump(offset > All_Ones ? All_Ones : std::uint64_t(offset));
    }
    case Seek_Time_Ns: {
        const double rate = Tracks.empty() ? 0 : Gxf_Frame_Rate(Tracks[0].Frame_Rate_Code);
        if (rate == 0)
            return -1;
        std::uint64_t start = 0;
        if (!Time_Code_Starts.empty()) {
            for (const auto& entry : Time_Code_Starts) {
                const std::int64_t ms = Time_Code_Start(entry.first);
                if (ms >= 0) {
                    start = std::uint64_t(ms) * 1000000;
                    break;
                }
            }
        } else if (First_Field_Known) {
            start = Round_Half_Up(double(Material_First_Field / fields) / rate * 1e9);
        }
        value = value < start ? 0 : Round_Half_Up(double(value - start) / 1e9 * rate);
        [[fallthrough]];
    }
    case Seek_Frame_Number: {
        if (Seek_Table.empty())
            return -1;
        if (const std::uint64_t gop = Known_Gop_Length())
            value -= value % gop;
        const std::uint64_t target = Sat_Add(Sat_Mul(fields, value), First_Field());
        for (std::size_t i = 0; i < Seek_Table.size(); ++i) {
            if (Seek_Table[i].Field_Number < target)
                continue;
            if (Seek_Table[i].Field_Number > target && i > 0)
                --i;
            return jump(std::uint64_t(Seek_Table[i].Position) * 1024);
        }
        return 2;
    }
    default:
        return -1;
    }
}

} // namespace QuorvintaLib
