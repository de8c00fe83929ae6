// File_Gxf: the map packet (material data and track descriptions, SMPTE 360M section
// 7), the sub-parser of each track, and the field locator table packet.
#include "parsers/broadcast/File_Gxf.h"

#include <algorithm>

#include "parsers/audio/File_ChannelGrouping.h"
#include "parsers/broadcast/File_DvDif.h"
#include "parsers/broadcast/File_Gxf_TimeCode.h"
#include "parsers/containers/File_Riff.h"
#include "parsers/text/File_Ancillary.h"
#include "parsers/video/File_Mpegv.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Ancillary_Parse_Budget = 134217728;

// Material data tags.
constexpr std::uint8_t Tag_Material_Name = 0x40;
constexpr std::uint8_t Tag_First_Field = 0x41;
constexpr std::uint8_t Tag_Last_Field = 0x42;
// Track tags.
constexpr std::uint8_t Tag_Media_File_Name = 0x4C;
constexpr std::uint8_t Tag_Auxiliary = 0x4D;
constexpr std::uint8_t Tag_Frame_Rate = 0x50;
constexpr std::uint8_t Tag_Lines_Per_Frame = 0x51;
constexpr std::uint8_t Tag_Fields_Per_Frame = 0x52;

bool Is_Time_Code_Type(std::uint8_t media_type) { return media_type == 7 || media_type == 8 || media_type == 24; }

// The fields an audio track's stream takes from its media type where its parser gives
// none (SMPTE 360M: 24-bit and 16-bit PCM at 48 kHz, and the AES3 pairs).
struct Audio_Infos {
    std::uint8_t Media_Type;
    const char16_t* Bit_Depth;
    const char16_t* Channels;
    const char16_t* Bit_Rate;
};
const Audio_Infos Audio_Info_Table[] = {
    {9, u"24", u"1", u"1152000"},
    {10, u"16", u"1", u"768000"},
    {17, u"16", nullptr, nullptr},
    {18, u"24", u"2", u"2304000"},
};

void Fill_Infos(Gxf_Track& track)
{
    for (const Audio_Infos& row : Audio_Info_Table) {
        if (row.Media_Type != track.Media_Type)
            continue;
        track.Infos["BitDepth"] = row.Bit_Depth;
        if (row.Channels)
            track.Infos["Channel(s)"] = row.Channels;
        track.Infos["SamplingRate"] = u"48000";
        if (row.Bit_Rate)
            track.Infos["BitRate"] = row.Bit_Rate;
    }
}

// A parser that consumes what it is fed and describes one stream of the kind given,
// recognised and populated at once: for the essences described by their media type
// alone.
void Describe_At_Once(File__Analyze& parser, StreamCategory kind, const char16_t* format, bool little_endian)
{
    parser.Confirm_Format();
    parser.Create_Stream(kind);
    parser.Put_Field_Named(kind, 0, "Format", format);
    if (little_endian)
        parser.Put_Field_Named(kind, 0, "Format_Settings_Endianness", u"Little");
    parser.Populate_Streams();
}

} // namespace

// ---- Map packet --------------------------------------------------------------------------

bool File_Gxf::Take_Tag(std::uint64_t end, std::uint8_t& tag, std::uint8_t& length)
{
    Take_U8(tag);
    Take_U8(length);
    if (!Current_Element_Is_Sound())
        return false;
    if (Element_Cursor + length <= end)
        return true;
    // A tag running past its section: the packet is not to be trusted, unless the tag
    // ends exactly where the packet does.
    if (Element_Cursor + length == Element_Length)
        Element_Cursor = Element_Length;
    else
        Distrust_Current_Element();
    return false;
}

std::uint64_t File_Gxf::Take_Section_End()
{
    std::uint16_t length = 0;
    Take_U16_BE(length);
    return std::min<std::uint64_t>(Element_Cursor + length, Element_Length);
}

void File_Gxf::Read_Map_Packet()
{
    // Three marker bits set, then the 5-bit map version; one reserved byte.
    std::uint8_t version = 0;
    Bits_Start();
    Expect_Bit_One();
    Expect_Bit_One();
    Expect_Bit_One();
    Take_Bits_U8(5, version);
    Bits_Stop();
    Pass_Bytes(1);

    // Material data.
    std::uint8_t tag = 0, length = 0;
    const std::uint64_t material_end = Take_Section_End();
    while (Element_Cursor < material_end && Take_Tag(material_end, tag, length)) {
        if (tag == Tag_Material_Name) {
            WideText name;
            Take_Text_Local(length, name);
            if (Current_Element_Is_Sound())
                Put_Field_Named(Stream_General, 0, "Title", name, true);
        } else if ((tag == Tag_First_Field || tag == Tag_Last_Field) && length == 4) {
            std::uint32_t field = 0;
            Take_U32_BE(field);
            bool& known = tag == Tag_First_Field ? First_Field_Known : Last_Field_Known;
            if (Current_Element_Is_Sound() && !known) {
                (tag == Tag_First_Field ? Material_First_Field : Material_Last_Field) = field;
                known = true;
            }
        } else {
            Pass_Bytes(length); // 0x43 to 0x47 and unknown tags
        }
    }

    // Track descriptions.
    std::uint32_t video_rate_code = 0xFFFFFFFF, video_fields_per_frame = 0xFFFFFFFF;
    // The frame bytes of the start time codes this packet sets, counted once the tracks'
    // frame rates are known.
    std::map<std::uint8_t, std::uint8_t> time_code_frames;
    const std::uint64_t tracks_end = Take_Section_End();
    while (Element_Cursor < tracks_end && Current_Element_Is_Sound()) {
        std::uint8_t type_byte = 0, id_byte = 0;
        std::uint16_t info_length = 0;
        Take_U8(type_byte);
        Take_U8(id_byte);
        Take_U16_BE(info_length);
        if (!Current_Element_Is_Sound())
            break;
        const std::uint64_t info_end = std::min<std::uint64_t>(Element_Cursor + info_length, tracks_end);
        const std::uint8_t media_type = type_byte & 0x7F;
        const std::uint8_t track_id = id_byte & 0x3F;
        const StreamCategory kind = Gxf_Media_Stream_Kind(media_type);
        Gxf_Track& track = Tracks[track_id];
        track.Media_Type = media_type;
        track.Track_Id = track_id;
        if (!track.Parser)
            Make_Track_Parser(track_id);

        bool time_code_valid = false;
        std::uint32_t time_code_seconds = 0;
        std::uint8_t time_code_frame = 0;
        while (Element_Cursor < info_end && Take_Tag(info_end, tag, length)) {
            std::uint32_t value = 0;
            const bool four = length == 4;
            if (tag == Tag_Media_File_Name) {
                WideText name;
                Take_Text_Local(length, name);
                if (Current_Element_Is_Sound())
                    track.Media_File_Name = name;
            } else if (tag == Tag_Auxiliary && length == 8 && Is_Time_Code_Type(media_type)) {
                // Time code of the track's start: frames, seconds, minutes, then the
                // invalid flag, two bits and the hours; four bytes reserved.
                std::uint8_t frames = 0, seconds = 0, minutes = 0, hours = 0;
                bool invalid = true;
                Take_U8(frames);
                Take_U8(seconds);
                Take_U8(minutes);
                Bits_Start();
                Take_Bit(invalid);
                Pass_Bit();
                Pass_Bit();
                Take_Bits_U8(5, hours);
                Bits_Stop();
                Pass_Bytes(4);
                if (Current_Element_Is_Sound() && !invalid) {
                    time_code_valid = true;
                    time_code_seconds = hours * 3600u + minutes * 60u + seconds;
                    time_code_frame = frames;
                }
            } else if (tag == Tag_Frame_Rate && four) {
                Take_U32_BE(value);
                if (!Current_Element_Is_Sound())
                    break;
                track.Frame_Rate_Code = value;
                if (File_Gxf_TimeCode* time_code = Time_Code_Parser(track_id))
                    time_code->Frame_Rate_Code = Tracks[0].Frame_Rate_Code;
                if (kind == Stream_Video)
                    video_rate_code = value;
            } else if (tag == Tag_Lines_Per_Frame && four) {
                Take_U32_BE(value);
                if (Current_Element_Is_Sound())
                    track.Lines_Per_Frame = value;
            } else if (tag == Tag_Fields_Per_Frame && four) {
                Take_U32_BE(value);
                if (!Current_Element_Is_Sound())
                    break;
                track.Fields_Per_Frame = value;
                if (kind == Stream_Video) {
                    video_fields_per_frame = value;
                    // Frame numbers divide by it. A 0 is no count: a sound value given
                    // before stays; without one the video packets' field numbers tell
                    // it (Read_Media_Packet), and until then it is 1.
                    if (value != 0) {
                        Video_Fields_Per_Frame = value;
                        Video_Fields_Given = true;
                        Fields_From_Packets = false;
                    } else if (!Video_Fields_Given && Video_Fields_Seen < 2) {
                        Fields_From_Packets = true;
                    }
                }
                if (File_Gxf_TimeCode* time_code = Time_Code_Parser(track_id))
                    time_code->Fields_Per_Frame = Tracks[0].Fields_Per_Frame;
            } else {
                Pass_Bytes(length); // 0x4D of other tracks, 0x4E, 0x4F and unknown tags
            }
        }
        if (time_code_valid) {
            std::int64_t& start = Time_Code_Starts.try_emplace(track_id, -1).first->second;
            if (start < 0) {
                start = std::int64_t(time_code_seconds) * 1000;
                time_code_frames[track_id] = time_code_frame;
            }
        }
    }

    // Tracks without a frame rate of their own run at the video's.
    for (Gxf_Track& track : Tracks)
        if (Gxf_Frame_Rate(track.Frame_Rate_Code) == 0) {
            track.Frame_Rate_Code = video_rate_code;
            track.Fields_Per_Frame = video_fields_per_frame;
        }

    // The frame byte of a start time code counts fields (writers put 24 for frame 12 of
    // 25 fps interlaced video): at its track's rate and fields per frame. Without a rate
    // they are not counted.
    for (const auto& [track_id, fields] : time_code_frames) {
        const Gxf_Track& track = Tracks[track_id];
        const double rate = Gxf_Frame_Rate(track.Frame_Rate_Code);
        const std::uint32_t per_frame =
            track.Fields_Per_Frame == 1 || track.Fields_Per_Frame == 2 ? track.Fields_Per_Frame : Video_Fields_Per_Frame;
        if (rate != 0)
            Time_Code_Starts[track_id] += std::int64_t(Round_Half_Up(double(fields) * 1000 / rate / per_frame));
    }

    // An audio packet holds 32768 samples at 48 kHz: when the material starts inside
    // one, the first whole packet comes that much later.
    if (!First_Field_Known)
        return;
    for (Gxf_Track& track : Tracks) {
        const double rate = Gxf_Frame_Rate(track.Frame_Rate_Code);
        if (!Gxf_Is_Audio_Type(track.Media_Type) || rate == 0 || track.Fields_Per_Frame == 0)
            continue;
        const double frames = double(Material_First_Field) / double(track.Fields_Per_Frame);
        const double blocks = frames / rate * 48000 / 32768;
        const double fraction = blocks - std::uint64_t(blocks);
        if (fraction != 0)
            track.Audio_Delay = Round_Half_Up((1 - fraction) * 32768 / 48000 * 1e9);
    }
}

// ---- Sub-parsers -------------------------------------------------------------------------

void File_Gxf::Make_Track_Parser(std::uint8_t track_id)
{
    Gxf_Track& track = Tracks[track_id];
    const std::uint8_t media_type = track.Media_Type;
    std::unique_ptr<File__Analyze> parser;
    bool wants_data = true;
    // The parser's stream level names the track it is made for.
    const std::uint64_t element_id = Element_Id;
    Element_Id = track_id;
    const auto start = [this](File__Analyze& child) { Feed_Start_Child(&child, this, Input_Size); };

    switch (media_type) {
    case 3: // JPEG
    case 4:
        parser = std::make_unique<File__Analyze>();
        start(*parser);
        Describe_At_Once(*parser, Stream_Video, u"JPEG", false);
        wants_data = false;
        break;
    case 7: // time code
    case 8:
    case 24:
        parser = std::make_unique<File_Gxf_TimeCode>();
        Time_Code_Starts[track_id] = -1;
        start(*parser);
        break;
    case 9: // PCM, 24-bit and 16-bit
    case 10:
        parser = std::make_unique<File__Analyze>();
        start(*parser);
        Describe_At_Once(*parser, Stream_Audio, u"PCM", true);
        ++Audio_Track_Count;
        wants_data = false;
        break;
    case 11: // MPEG video; each fed packet ends a frame
    case 12:
    case 20:
    case 22:
    case 23: {
        auto mpegv = std::make_unique<File_Mpegv>();
        mpegv->Whole_Buffer_Elements = true;
        mpegv->Container_Ancillary = &Ancillary_Parser;
        parser = std::move(mpegv);
        start(*parser);
        break;
    }
    case 13: // DV
    case 14:
    case 15:
    case 16:
        parser = std::make_unique<File_DvDif>();
        start(*parser);
        break;
    case 17: // AES3 channel pairs
    case 18:
        parser = Make_Channel_Grouping(track_id);
        ++Audio_Track_Count;
        if (parser)
            start(*parser);
        else
            wants_data = false;
        break;
    case 21: { // ancillary data (SMPTE 291M packets in RIFF chunks)
        auto riff = std::make_unique<File_Riff>();
        // The RIFF parser feeds its packets to the ancillary parser held here, the one
        // made below or a later one.
        riff->Ancillary_Slot = &Ancillary_Parser;
        parser = std::move(riff);
        start(*parser);
        {
            // SMPTE 291M packets of 10-bit words in 16-bit units, each with its checksum word.
            auto ancillary = std::make_shared<File_Ancillary>();
            ancillary->Ten_Bit_Words = 1;
            ancillary->With_Checksum = 1;
            Ancillary_Parser = std::move(ancillary);
        }
        start(*Ancillary_Parser);
        Ancillary_Track_Id = track_id;
        if (Parse_Budget < Ancillary_Parse_Budget)
            Parse_Budget *= 8;
        break;
    }
    default:
        wants_data = false;
        break;
    }
    Element_Id = element_id;

    if (Gxf_Is_Audio_Type(media_type))
        Fill_Infos(track);
    track.Parser = std::move(parser);
    if (wants_data) {
        ++Pending_Parser_Count;
        track.Wants_Data = true;
    }
}

std::unique_ptr<File__Analyze> File_Gxf::Make_Channel_Grouping(std::uint8_t track_id)
{
    auto parser = std::make_unique<File_ChannelGrouping>();
    if (Audio_Track_Count % 2 == 0) {
        Tracks[track_id].Paired_With_Next = true;
        parser->Channel_Index = 0;
        parser->Sampling_Rate = 48000;
    } else {
        // The second channel of a pair follows its first; track 0 has no track before it.
        if (track_id == 0 || !Tracks[track_id - 1].Paired_With_Next)
            return nullptr;
        const auto* first = dynamic_cast<const File_ChannelGrouping*>(Tracks[track_id - 1].Parser.get());
        if (!first)
            return nullptr;
        Tracks[track_id].Emits_Streams = false;
        parser->Channel_Index = 1;
        parser->Group = first->Group;
    }
    parser->Channel_Count = 2;
    parser->Sample_Bytes = 3;
    parser->Endianness = 'L';
    parser->Keep_Pcm_Grouped = true;
    if (Cut_Frames)
        parser->Cut_Own_Frames();
    return parser;
}

File_Gxf_TimeCode* File_Gxf::Time_Code_Parser(std::uint8_t track_id) const
{
    if (track_id >= Tracks.size() || !Time_Code_Starts.count(track_id))
        return nullptr;
    return dynamic_cast<File_Gxf_TimeCode*>(Tracks[track_id].Parser.get());
}

// ---- Field locator table -----------------------------------------------------------------

void File_Gxf::Read_Field_Locator_Packet()
{
    std::uint32_t fields_per_entry = 0, count = 0;
    Take_U32_LE(fields_per_entry);
    Take_U32_LE(count);
    if (!Current_Element_Is_Sound())
        return;
    Flt_Fields_Per_Entry = fields_per_entry;
    // The count never reads past the packet.
    for (std::uint32_t i = 0; i < count && Element_Length - Element_Cursor >= 4; ++i) {
        std::uint32_t position = 0;
        Take_U32_LE(position);
        Flt_Entries.push_back(position);
    }
}

} // namespace QuorvintaLib
