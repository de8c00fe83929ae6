// File_Gxf: media packets with their time stamps and delivery, the UMF packet with the
// seek table it completes, and seeking.
#include "parsers/broadcast/File_Gxf.h"

#include <algorithm>
#include <cmath>

#include "framework/Nested_Analysis.h"
#include "parsers/broadcast/File_Umf.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Packet_Media = 0xBF;
// An audio media packet holds 32768 samples at 48 kHz.
constexpr std::uint64_t Audio_Packet_Samples = 32768;
constexpr std::uint64_t Audio_Packet_Duration = 682666667; // ns, rounded


constexpr std::uint64_t Packet_Header_Size = 16;

std::uint64_t Sat_Mul(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t product;
    return __builtin_mul_overflow(a, b, &product) ? All_Ones : product;
}

// The picture_coding_type of the first picture header in the bytes (ISO/IEC 13818-2
// 6.2.3: start code 00 00 01 00, 10 bits of temporal_reference, then 3 bits), 0 when
// none is there before the first slice.
std::uint8_t First_Picture_Coding_Type(const std::uint8_t* bytes, std::uint64_t length)
{
    for (std::uint64_t i = 0; length >= 6 && i <= length - 6; ++i) {
        if (bytes[i] != 0 || bytes[i + 1] != 0 || bytes[i + 2] != 1)
            continue;
        if (bytes[i + 3] == 0x00)
            return bytes[i + 5] >> 3 & 7;
        if (bytes[i + 3] >= 0x01 && bytes[i + 3] <= 0xAF)
            return 0; // a slice: the picture header was not in this packet
        i += 2;
    }
    return 0;
}

constexpr std::uint8_t Coding_I = 1;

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
    const std::uint64_t body_start = Input_Position();
    const std::uint64_t packet_start = body_start >= Packet_Header_Size ? body_start - Packet_Header_Size : 0;
    if (First_Media_Position == All_Ones)
        First_Media_Position = packet_start;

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

    // MPEG pictures say themselves where decoding can start: the UMF's GOP length is the
    // encoder's nominal one, which its groups need not keep (an encoder that declares
    // 12 may close a group every 10 pictures).
    const bool is_video = Gxf_Is_Video_Type(track.Media_Type);
    std::uint8_t coding_type = 0;
    if (is_video && Has_Picture_Types(track.Media_Type))
        coding_type = First_Picture_Coding_Type(Buffer + Parse_Offset + Element_Cursor, Element_Length - Element_Cursor);
    bool picture_tracks = false;
    for (const Gxf_Track& other : Tracks)
        picture_tracks = picture_tracks || (Gxf_Is_Video_Type(other.Media_Type) && Has_Picture_Types(other.Media_Type));
    bool video_sync = field_number == first || (gop != 0 && on_time_line && (since_first / fields) % gop == 0);
    if (coding_type != 0)
        video_sync = coding_type == Coding_I;

    if (!Random_Access_Seen) {
        if (coding_type != 0)
            Random_Access_Seen = video_sync;
        else if (picture_tracks && !is_video)
            ; // the pictures decide, not the other tracks' field numbers
        else if (gop != 0)
            Random_Access_Seen = on_time_line && (since_first / fields) % gop == 0;
        else
            Random_Access_Seen = is_video;
    }

    // The frames of the first video track, for seeking.
    if (is_video && on_time_line) {
        if (Indexed_Track == 0xFF)
            Indexed_Track = Current_Track_Id;
        if (Indexed_Track == Current_Track_Id) {
            const std::uint64_t ordinal = since_first / fields;
            if (Video_Frames.empty() || Video_Frames.back().Ordinal < ordinal)
                Video_Frames.push_back({ordinal, packet_start,
                                        Last_Video_End != All_Ones ? Last_Video_End : First_Media_Position, video_sync});
            Last_Video_End = Sat_Add(body_start, Element_Length);
        }
    }

    Frame_Info = QuorvintaLib::Frame_Info{};
    Frame_Number = All_Ones;
    if (track.Media_Type != 8) {
        Element_Id = Current_Track_Id;

        const std::uint64_t base = Stamp_Base();

        if (is_video) {
            if (track_rate != 0) {
                if (on_time_line)
                    Frame_Info.Decode_Time =
                        Sat_Add(base, Round_Half_Up(double(since_first) / double(fields) * 1e9 / track_rate));
                Frame_Info.Frame_Duration = Round_Half_Up(1e9 / track_rate);
            }
            Frame_Mark = video_sync;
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

        if (Random_Access_Seen || !is_video) {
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

bool File_Gxf::Learn_Video_Frames()
{
    // The field locator table places GOPs of the declared length, which need not be where
    // the random-access pictures are: a second reading of the whole file (its own
    // settings: every packet read, no frame delivery) gives each frame with its picture
    // type.
    Video_Frames_Ready = true;
    std::unique_ptr<Nested_Analysis> nested = Make_Nested_Analysis();
    if (!nested)
        return false;
    nested->Apply_Option(u"File_KeepInfo", u"1");
    nested->Apply_Option(u"ParseSpeed", u"1");
    nested->Apply_Option(u"Demux", u"");
    if (nested->Run_On_Input_Of(*this) == 0 || nested->Field_By_Name(Stream_General, 0, u"Format") != u"GXF")
        return false;
    std::vector<Gxf_Video_Frame> frames;
    nested->Visit_Parser([&](File__Analyze& parser) {
        if (auto* other = dynamic_cast<File_Gxf*>(&parser))
            frames = std::move(other->Video_Frames);
    });
    Indexed_Frames = std::move(frames);
    return !Indexed_Frames.empty();
}

int File_Gxf::Seek_Indexed_Frame(std::uint64_t ordinal)
{
    if (Indexed_Frames.empty() || ordinal > Indexed_Frames.back().Ordinal)
        return 2;
    // The last frame at or before the target, then back to its random-access picture
    // (the first frame when none is marked before it).
    auto at = std::upper_bound(Indexed_Frames.begin(), Indexed_Frames.end(), ordinal,
                               [](std::uint64_t value, const Gxf_Video_Frame& f) { return value < f.Ordinal; });
    if (at != Indexed_Frames.begin())
        --at;
    while (at != Indexed_Frames.begin() && !at->Sync)
        --at;
    // From the end of the video packet before it, so that the other tracks' packets in
    // between, which cover the same time, are delivered too.
    Reset_Position();
    Jump_To_Offset(at->Lead_In <= at->Position ? at->Lead_In : at->Position);
    return 1;
}

int File_Gxf::Seek_Indexed_Byte(std::uint64_t offset)
{
    if (Input_Size != All_Ones && offset >= Input_Size)
        return 2;
    // The video frame whose packet holds the byte, or the last one before it.
    auto at = std::upper_bound(Indexed_Frames.begin(), Indexed_Frames.end(), offset,
                               [](std::uint64_t value, const Gxf_Video_Frame& f) { return value < f.Position; });
    if (at != Indexed_Frames.begin())
        --at;
    return Seek_Indexed_Frame(at->Ordinal);
}

int File_Gxf::Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t)
{
    // A jump needs a recognised format: before it nothing can be served.
    if (!Is_Recognised())
        return -1;
    const bool indexed = (Video_Frames_Ready || Learn_Video_Frames()) && !Indexed_Frames.empty();
    const auto jump = [this](std::uint64_t offset) {
        Reset_Position();
        Jump_To_Offset(offset);
        return 1;
    };
    const std::uint64_t fields = Video_Fields_Per_Frame;
    switch (method) {
    case Seek_Byte_Offset:
        return indexed ? Seek_Indexed_Byte(value) : jump(value);
    case Seek_Permyriad: {
        const unsigned __int128 product =
            static_cast<unsigned __int128>(Input_Size == All_Ones ? 0 : Input_Size) * value / 10000;
        const std::uint64_t offset = product > All_Ones ? All_Ones : std::uint64_t(product);
        return indexed ? Seek_Indexed_Byte(offset) : jump(offset);
    }
    case Seek_Time_Ns: {
        const double rate = Tracks.empty() ? 0 : Gxf_Frame_Rate(Tracks[0].Frame_Rate_Code);
        if (rate == 0)
            return -1;
        if (indexed) {
            // The frame whose time stamp, as delivered, is at or before the time.
            const std::uint64_t base = Stamp_Base();
            const auto stamp = [&](std::uint64_t frame) { return Sat_Add(base, Round_Half_Up(double(frame) * 1e9 / rate)); };
            if (value < base)
                return Seek_Indexed_Frame(0);
            const double frames = double(value - base) / 1e9 * rate;
            std::uint64_t frame = frames >= 1.8e19 ? All_Ones - 1 : std::uint64_t(frames);
            while (frame > 0 && stamp(frame) > value)
                --frame;
            while (frame < All_Ones - 1 && stamp(frame + 1) <= value)
                ++frame;
            return Seek_Indexed_Frame(frame);
        }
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
        if (indexed && method == Seek_Frame_Number)
            return Seek_Indexed_Frame(value);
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
