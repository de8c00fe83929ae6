// File_Lxf: construction, synchronisation on packets, the packet header, the dispatch of
// packet bodies, the header packet and the repositioning after a jump.
#include "parsers/broadcast/File_Lxf.h"

#include <algorithm>
#include <cstring>

#include "config/Options_PerFile.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Event_Parser_Code = 14;
constexpr std::uint8_t Stream_Id_Digits = 4;
constexpr std::uint8_t Magic[8] = {'L', 'E', 'I', 'T', 'C', 'H', 0, 0};
// The bytes the synchronisation looks at: the magic up to the packet type.
constexpr std::uint64_t Sync_Bytes = 20;
// Bytes held back for one packet: a video packet holds a whole frame.
constexpr std::uint64_t Packet_Hold_Limit = 16777216;
// Room the reader's blocks keep beyond a packet, for the next packet's header.
constexpr std::uint64_t Buffer_Hint_Margin = 144;

constexpr std::uint32_t Packet_Video = 0;
constexpr std::uint32_t Packet_Audio = 1;
constexpr std::uint32_t Packet_Header = 2;
constexpr std::uint64_t Video_Part_Id = 0x10100;
constexpr std::uint64_t Audio_Channel_Id = 0x10200;

// Section 1 field 4: the frame rate of each flag bit (by its index modulo 8), as the
// single-precision values the format's writers use.
constexpr float Field_4_Rates[8] = {24000.0f / 1001, 24, 25, 30000.0f / 1001, 30, 50, 60000.0f / 1001, 60};

} // namespace

File_Lxf::File_Lxf()
{
    Parser_Name = u"LXF";
    Level_Source_Ids[0] = Event_Parser_Code;
    Level_Id_Digits[0] = Stream_Id_Digits;
    Demux_Level = 2;
    Needs_Sync = true;
    Give_Up_Limit = All_Ones;
    // The pull-mode pause comes after the header packet (Read_Header_Packet).
    No_Pause_On_Accept = true;
}

File_Lxf::~File_Lxf() = default;

std::uint64_t File_Lxf::Units_To_Ns(std::uint64_t units) const
{
    if (Lxf_Version == 0)
        return Round_Half_Up(double(units) * 1e9 / Time_Base);
    return Round_Half_Up(double(units) * 1000000 / 720);
}

// ---- Synchronisation -------------------------------------------------------------------

bool File_Lxf::Find_Sync_Point()
{
    // The first magic followed by a video or a header packet type. (Audio packets are no
    // place to start: their channel blocks are read against the video packet before.)
    // A search starts outside any packet: parts or blocks not read yet are dropped.
    if (End_Read.Start != All_Ones && Resume_Ids.empty())
        Return_At_End_To(End_Read.Start); // the return taken at the end is made once
    Video_Part_Index = 0xFFFFFFFF;
    Audio_Channel_Index = 0xFFFFFFFF;
    const std::uint8_t* const b = Buffer;
    const std::uint64_t n = Buffer_Length;
    std::uint64_t p = Parse_Offset;
    for (;;) {
        const void* hit = p < n ? memmem(b + p, std::size_t(n - p), Magic, sizeof Magic) : nullptr;
        if (!hit || n - std::uint64_t(static_cast<const std::uint8_t*>(hit) - b) < Sync_Bytes) {
            // A magic cut by the buffer end, or too close to it, is looked at again with
            // the next data: the last positions that may begin one stay.
            if (hit)
                p = std::uint64_t(static_cast<const std::uint8_t*>(hit) - b);
            else
                for (p = n > 7 && n - 7 > p ? n - 7 : p; p < n && std::memcmp(b + p, Magic, std::size_t(n - p)) != 0;)
                    ++p;
            Parse_Offset = p;
            return false;
        }
        p = std::uint64_t(static_cast<const std::uint8_t*>(hit) - b);
        if (b[p + 16] == Packet_Video || b[p + 16] == Packet_Header)
            break;
        // After the jump near the end, the audio packets count as well: where the audio
        // outlasts the video, they are all there is to read.
        if (b[p + 16] == Packet_Audio && End_Read.Start != All_Ones && Seek_Target == All_Ones)
            break;
        p += sizeof Magic;
    }
    Parse_Offset = p;

    if (!Is_Recognised()) {
        Confirm_Format();
        Put_Field_Named(Stream_General, 0, "Format", u"LXF");
        if (Config)
            Buffer_Hint = Config->Read_Buffer_Size_Hint_Pointer();
        Maximum_Held_Bytes = std::max<std::uint64_t>(Maximum_Held_Bytes, Packet_Hold_Limit);
    }
    if (Seek_Target != All_Ones)
        return Seek_Landing();
    return true;
}

namespace {

// Moves `index` past the zero-sized entries of `sizes`; whether an entry remains.
bool Next_Non_Empty(const std::vector<std::uint64_t>& sizes, std::uint32_t& index)
{
    if (index == 0xFFFFFFFF)
        return false;
    while (index < sizes.size() && sizes[index] == 0)
        ++index;
    return index < sizes.size();
}

} // namespace

bool File_Lxf::Verify_Sync_Point()
{
    // Inside a packet the parts follow one another without a magic. Parts of no bytes
    // are no elements: where only those remain, the next packet's magic is checked.
    if (Next_Non_Empty(Video_Part_Sizes, Video_Part_Index) || Next_Non_Empty(Audio_Channel_Sizes, Audio_Channel_Index))
        return true;
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 16)
        return false;
    if (std::memcmp(Buffer + Parse_Offset, Magic, sizeof Magic) != 0)
        In_Sync = false;
    return true;
}

bool File_Lxf::Check_Element_Header()
{
    // A part or a channel block needs no header bytes: one shorter than a packet header
    // that ends the file is read all the same.
    if (Next_Non_Empty(Video_Part_Sizes, Video_Part_Index) || Next_Non_Empty(Audio_Channel_Sizes, Audio_Channel_Index))
        return true;
    // A stretch read again for the video's end stops where the stretch after it began.
    if (End_Read.Limit != All_Ones && Input_Position() >= End_Read.Limit) {
        Return_At_End_To(End_Read.Start);
        Jump_To_Offset(Input_Size);
        return false;
    }
    return Parse_Offset <= Buffer_Length && Buffer_Length - Parse_Offset >= 16;
}

// ---- Element header --------------------------------------------------------------------

void File_Lxf::Read_Element_Header()
{
    // The index moves on in the body: a part that is waited for is read again.
    if (Next_Non_Empty(Video_Part_Sizes, Video_Part_Index)) {
        Set_Element_Id(Video_Part_Id + Video_Part_Index);
        Set_Element_Total_Size(Video_Part_Sizes[Video_Part_Index]);
        return;
    }
    if (Next_Non_Empty(Audio_Channel_Sizes, Audio_Channel_Index)) {
        Set_Element_Id(Audio_Channel_Id + Audio_Channel_Index);
        Set_Element_Total_Size(Audio_Channel_Sizes[Audio_Channel_Index]);
        return;
    }
    Read_Packet_Header();
}

void File_Lxf::Read_Packet_Header()
{
    const std::uint64_t position = Input_Position();
    std::uint32_t header_size = 0;
    Pass_Bytes(sizeof Magic);
    Take_U32_LE(Lxf_Version);
    Take_U32_LE(header_size);
    if (!Current_Element_Is_Sound())
        return;
    if (header_size > Element_Length) {
        Ask_More_Data();
        return;
    }
    if (Lxf_Version >= 2) {
        // A version this parser does not read: its header is passed over, and the
        // payload, of unknown size, is searched for the next packet.
        Video_Part_Sizes.clear();
        Audio_Channel_Sizes.clear();
        Set_Element_Id(Packet_Video);
        Set_Element_Total_Size(header_size);
        In_Sync = false;
        return;
    }

    std::uint32_t type = 0;
    std::uint64_t time_stamp = 0, duration = 0;
    Take_U32_LE(type);
    Pass_Bytes(4);
    if (Lxf_Version == 0) {
        std::uint32_t stamp32 = 0, duration32 = 0;
        Take_U32_LE(stamp32);
        Take_U32_LE(duration32);
        time_stamp = stamp32;
        duration = duration32;
    } else {
        Take_U64_LE(time_stamp);
        Take_U64_LE(duration);
    }
    Frame_Info.Decode_Time = Units_To_Ns(time_stamp);
    Frame_Info.Frame_Duration = Units_To_Ns(duration);
    const unsigned trailing = Lxf_Version == 0 ? 4 : 8;

    std::uint64_t payload = 0;
    switch (type) {
    case Packet_Video: {
        std::uint8_t reorder = 0, picture_type = 0;
        std::uint32_t part_2 = 0, part_1 = 0, part_0 = 0;
        Bits_Start_LE();
        Take_Bits_LE_U8(4, Video_Format);
        Pass_Bits_LE(7);
        Take_Bits_LE_U8(3, reorder);
        Pass_Bits_LE(8);
        Take_Bits_LE_U8(2, picture_type);
        Pass_Bits_LE(8);
        Bits_Stop_LE();
        Take_U32_LE(part_2);
        Pass_Bytes(4);
        Take_U32_LE(part_1);
        Pass_Bytes(4);
        Take_U32_LE(part_0);
        Pass_Bytes(trailing);
        if (!Current_Element_Is_Sound())
            return;
        Video_Part_Sizes = {part_0, part_1, part_2};
        Video_Part_Index = 0xFFFFFFFF;
        payload = std::uint64_t(part_0) + part_1 + part_2;
        if (Video_Time.First == All_Ones)
            Video_Time.First = time_stamp;
        End_Read.Video_Seen = true;
        Video_Time.End = Sat_Add(time_stamp, duration);
        Video_Time.Duration = duration;
        Record_Video_Packet(position, time_stamp, duration, picture_type);
        Frame_Mark = picture_type >= 2 ? 0 : 1;
        // Reordered pictures: an anchor shows after the pictures that come after it.
        std::uint64_t show = time_stamp;
        if (reorder >= 2 && picture_type == 2)
            show = Sat_Add(time_stamp, duration > All_Ones / reorder ? All_Ones : duration * reorder);
        else if (reorder >= 2 && picture_type < 2)
            show = Sat_Add(time_stamp, duration);
        Frame_Info.Show_Time = Units_To_Ns(show);
        break;
    }
    case Packet_Audio: {
        std::uint8_t sample_bits = 0;
        std::uint32_t channel_mask = 0, block_size = 0;
        if (Lxf_Version == 0)
            Pass_Bytes(8);
        Bits_Start_LE();
        Take_Bits_LE_U8(6, sample_bits);
        Pass_Bits_LE(26);
        Bits_Stop_LE();
        Take_U32_LE(channel_mask);
        Take_U32_LE(block_size);
        Pass_Bytes(4);
        if (Lxf_Version != 0)
            Pass_Bytes(8);
        if (!Current_Element_Is_Sound())
            return;
        Audio_Sample_Bits = sample_bits;
        const std::uint32_t channels = std::uint32_t(__builtin_popcount(channel_mask));
        Audio_Channel_Sizes.assign(channels, block_size);
        Audio_Channel_Index = 0xFFFFFFFF;
        payload = std::uint64_t(channels) * block_size;
        if (Audio_Time.First == All_Ones)
            Audio_Time.First = time_stamp;
        Audio_Time.End = Sat_Add(time_stamp, duration);
        Audio_Time.Duration = duration;
        if (Audio_Time.Frame_Duration == All_Ones && duration != 0)
            Audio_Time.Frame_Duration = duration;
        Audio_Anchor.Position = position;
        Audio_Anchor.Entry = {time_stamp, Sat_Add(time_stamp, duration), duration, 0xFF};
        Frame_Mark = 1;
        Frame_Info.Show_Time = Frame_Info.Decode_Time; // sound is not reordered
        break;
    }
    case Packet_Header: {
        std::uint32_t flag = 0, section_0 = 0, section_1 = 0;
        Take_U32_LE(flag);
        Take_U32_LE(section_0);
        if (flag != 0)
            Take_U32_LE(section_1);
        if (!Current_Element_Is_Sound())
            return;
        Header_Sections.assign(1, section_0);
        if (flag != 0)
            Header_Sections.push_back(section_1);
        payload = std::uint64_t(section_0) + (flag != 0 ? section_1 : 0);
        break;
    }
    default:
        break;
    }
    if (Element_Cursor < header_size)
        Pass_Bytes(header_size - Element_Cursor);

    // The reader's blocks grow to hold the whole packet.
    const std::uint64_t total = Sat_Add(header_size, payload);
    if (Buffer_Hint && Sat_Add(Input_Position(), total) > Sat_Add(Buffer_Start, Buffer_Length)) {
        const std::uint64_t wish = std::min(Sat_Add(Sat_Add(Parse_Offset, payload), Buffer_Hint_Margin), Buffer_Size_Hint_Cap);
        if (*Buffer_Hint < wish)
            *Buffer_Hint = std::uint32_t(wish);
    }
    // The parts of a video packet and the blocks of an audio packet follow its header
    // as elements of their own; a header packet's sections are its body.
    Set_Element_Id(type);
    Set_Element_Total_Size(type == Packet_Header ? total : std::max<std::uint64_t>(header_size, Element_Cursor));
}

// ---- Element body ----------------------------------------------------------------------

void File_Lxf::Derive_Frame_Rate(const Lxf_Times& times)
{
    if (Frame_Rate == 0 && times.First != All_Ones && times.End != All_Ones && times.End > times.First)
        Frame_Rate = Time_Base / double(times.End - times.First);
}

void File_Lxf::Read_Element_Body()
{
    if (Element_Id == Packet_Video) {
        Derive_Frame_Rate(Video_Time);
        Video_Part_Index = 0; // the parts are the next elements
    } else if (Element_Id == Packet_Audio) {
        Derive_Frame_Rate(Audio_Time);
        Audio_Channel_Index = 0;
    } else if (Element_Id == Packet_Header) {
        Read_Header_Packet();
    } else if ((Element_Id & ~std::uint64_t(0xFF)) == Video_Part_Id) {
        const std::uint32_t part = std::uint32_t(Element_Id & 0xFF);
        Video_Part_Index = part + 1;
        Read_Video_Part(part);
    } else if ((Element_Id & ~std::uint64_t(0xFF)) == Audio_Channel_Id) {
        const std::uint32_t channel = std::uint32_t(Element_Id & 0xFF);
        Audio_Channel_Index = channel + 1;
        Read_Audio_Channel(channel);
    }
}

// ---- Header packet ---------------------------------------------------------------------

void File_Lxf::Read_Header_Packet()
{
    for (std::size_t i = 0; i < Header_Sections.size() && Current_Element_Is_Sound(); ++i) {
        if (i == 0)
            Read_Header_Section_0(Header_Sections[i]);
        else if (i == 1)
            Read_Header_Section_1(Header_Sections[i]);
        else
            Pass_Bytes(Header_Sections[i]);
    }
    Header_Sections.clear();
    Header_Bytes = Sat_Add(Sat_Add(Header_Length, Element_Length), 72);
    if (Config && Config->Read_NextPacket() && Config->Has_Event_Receiver())
        Config->Frame_Pending = true;
}

void File_Lxf::Read_Header_Section_0(std::uint64_t size)
{
    // Its fields (frame count, video and disk parameters) are not used here.
    Pass_Bytes(size);
}

void File_Lxf::Read_Header_Section_1(std::uint64_t size)
{
    const std::uint64_t end = Sat_Add(Element_Cursor, size);
    for (std::uint32_t field = 0; Element_Cursor < end && Current_Element_Is_Sound(); ++field) {
        std::uint8_t length = 0;
        Take_U8(length);
        if (!Current_Element_Is_Sound())
            return;
        // A field running past its section is damage: the rest is not trusted.
        if (length > end - Element_Cursor) {
            Distrust_Current_Element();
            return;
        }
        WideText text;
        const char* name = nullptr;
        switch (field) {
        case 1:
            Take_Text_Utf8(length, text);
            name = "Encoded_Library";
            break;
        case 4:
            if (length != 16) {
                Pass_Bytes(length);
                break;
            } else {
                std::uint32_t set = 0, index = 0;
                Bits_Start_LE();
                for (std::uint32_t bit = 0; bit < 96; ++bit) {
                    bool flag = false;
                    Take_Bit_LE(flag);
                    if (flag) {
                        ++set;
                        index = bit;
                    }
                }
                Bits_Stop_LE();
                Pass_Bytes(4);
                if (set == 1 && Current_Element_Is_Sound()) {
                    Frame_Rate = Field_4_Rates[index % 8];
                    if (Lxf_Version == 0)
                        Time_Base = 2 * Frame_Rate;
                }
            }
            break;
        case 7:
            Take_Text_Utf16_LE(length, text);
            name = "ServiceName";
            break;
        case 12:
        case 13:
            Take_Text_Utf16_LE(length, text);
            name = "Title";
            break;
        case 14:
        case 15:
        case 16:
        case 17:
            Take_Text_Utf16_LE(length, text);
            name = "Comment";
            break;
        default:
            Pass_Bytes(length);
            break;
        }
        if (name && !text.empty() && Current_Element_Is_Sound())
            Put_Field_Named(Stream_General, 0, name, text);
    }
}

// ---- Repositioning ---------------------------------------------------------------------

void File_Lxf::On_Position_Reset()
{
    Video_Part_Sizes.clear();
    Audio_Channel_Sizes.clear();
    Audio_Anchor.Position = All_Ones;
    Audio_Anchor.Entry = Lxf_Index_Entry{};
    Video_Part_Index = 0xFFFFFFFF;
    Audio_Channel_Index = 0xFFFFFFFF;
    Video_Time.End = All_Ones;
    Audio_Time.End = All_Ones;
    for (auto* streams : {&Video_Streams, &Audio_Streams})
        for (Lxf_Stream& stream : *streams)
            if (stream.Parser)
                stream.Parser->Reset_Position();
}

} // namespace QuorvintaLib
