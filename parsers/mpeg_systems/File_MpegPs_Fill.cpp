// File_MpegPs: the stream fields. At population every record becomes a stream (its
// parser's, or one of the kind its stream_type or stream_id implies) with its ID,
// format and delay; at conclusion the parsers are concluded and merged once more, the
// captions found in a video stream become Text streams of their own, and the duration
// comes from the first and last time stamps.
#include "parsers/mpeg_systems/File_MpegPs.h"

#include <cmath>

#include "config/Options_PerFile.h"
#include "framework/Common_Fields.h"
#include "parsers/disc/Decimal_Hex_Text.h"
#include "parsers/mpeg_systems/Mpeg_Stream_Types.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Half_Wrap = 1ull << 32;
constexpr std::uint64_t Wrap = 1ull << 33;

// What a stream_type says of a stream without a parser of its own: the standard values
// and the common private ones (no registration is consulted in a program stream).
struct Stream_Type_Names {
    StreamCategory Kind;
    WideText Format;
    WideText Codec;
};

bool Stream_Type_Of(std::uint8_t stream_type, Stream_Type_Names& names)
{
    if (stream_type == 0)
        return false;
    names.Kind = StreamType_KindOf(stream_type, 0);
    if (names.Kind == Stream_None || names.Kind == Stream_General)
        return false;
    names.Format = WideText::Text_Of_Utf8(StreamType_FormatName(stream_type, 0));
    names.Codec = WideText::Text_Of_Utf8(StreamType_CodecName(stream_type, 0));
    return true;
}

WideText Id_Text(std::uint64_t value) { return WideText::Text_Of_U64(value); }

} // namespace

// ---- Population --------------------------------------------------------------------------

void File_MpegPs::On_Populate_Streams()
{
    Feed_Deferred();
    if (!Tables)
        return;
    for (std::uint8_t table = 0; table < 3; ++table) {
        for (auto& [index, record] : Tables->Table(table).Records) {
            Fill_Stream(record, index, table);
            if (table != 2 || (index != 0x71 && index != 0x76) || record.Parsers.empty())
                continue;
            const MpegPs_StreamRecord* extension_part = Tables->Streams_Extension.Find(0x72);
            if (!extension_part || extension_part->Packet_Count == 0 || Last_Kind != Stream_Audio || Last_Position < 0)
                continue;
            const std::uint32_t position = std::uint32_t(Last_Position);
            Put_Field_Named(Stream_Audio, position, "MuxingMode", u"Stream extension");
            if (!Is_Child)
                Put_Field_Named(Stream_Audio, position, "MuxingMode_MoreInfo",
                                u"HD part is in stream extension 114 (0x72)");
        }
    }

    if (Count_Items(Stream_Video) > 0) {
        const WideText library = Read_Field_Named(Stream_Video, 0, "Encoded_Library");
        if (!library.empty())
            Put_Field_Named(Stream_General, 0, "Encoded_Library", library);
    }
    if (Count_Items(Stream_Video) == 1 && Read_Field_Named(Stream_Video, 0, "Format_Version") == u"Version 1")
        Put_Field_Named(Stream_General, 0, "InternetMediaType", u"video/mpeg", true);
}

void File_MpegPs::Fill_Stream(MpegPs_StreamRecord& record, std::uint8_t index, std::uint8_t table)
{
    Last_Kind = Stream_None;
    Last_Position = -1;
    std::uint32_t made = 0;

    File__Analyze* parser = record.First_Parser();
    if (parser && parser->Is_Recognised()) {
        parser->Populate_Streams();
        if (parser->Count_Items(Stream_Video) > 0 && parser->Count_Items(Stream_Text) > 0) {
            // Video with captions: the captions become streams of their own at the end.
            const std::int32_t position = Create_Stream(Stream_Video);
            if (position >= 0)
                Absorb_Parser_Stream(0, parser, Stream_Video, std::uint32_t(position));
            made = 1;
        } else {
            made = Absorb_Parser_Streams(parser);
        }
    }

    if (Last_Kind == Stream_None) {
        // The sub-streams of private_stream_1, and those of extended_stream_id (0xFD, by
        // their stream_id_extension), stand for the stream_id's own record: a stream of
        // its own would describe the same elementary stream twice.
        if (record.Stream_Type != 0 && (index == 0xBD || index == 0xFD) && table == 0) {
            const MpegPs_StreamTable& subs = index == 0xBD ? Tables->Streams_Private1 : Tables->Streams_Extension;
            for (const auto& [sub_index, sub] : subs.Records)
                if (sub.First_Parser()) {
                    record.Stream_Type = 0;
                    break;
                }
        }
        if (Stream_Type_Names names; Stream_Type_Of(record.Stream_Type, names)) {
            Create_Stream(names.Kind);
            made = 1;
        }
        if (Last_Kind == Stream_None && record.Packet_Count > 16) {
            if (index >= 0xC0 && index <= 0xDF) {
                Create_Stream(Stream_Audio);
                made = 1;
            } else if (index >= 0xE0 && index <= 0xEF) {
                Create_Stream(Stream_Video);
                made = 1;
            }
        }
    }
    const StreamCategory kind = Last_Kind;
    if (kind == Stream_None || made == 0)
        return;
    if (kind == Stream_Audio && Sl_Config && Last_Position >= 0)
        Put_Field_Named(Stream_Audio, std::uint32_t(Last_Position), "MuxingMode", u"SL");

    const std::uint32_t count = Count_Items(kind);
    if (made > count)
        made = count;
    const std::uint32_t first = count - made;
    Stream_Type_Names type_names;
    const bool type_known = Stream_Type_Of(record.Stream_Type, type_names);
    for (std::uint32_t stream = first; stream < count; ++stream) {
        record.Kind = kind;
        record.Pos = std::int32_t(first);
        if (Read_Field_Named(kind, stream, "ID").empty()) {
            if (table == 0) {
                Put_Field_Named(kind, stream, "ID", Id_Text(index));
                Put_Field_Named(kind, stream, "ID/String", Decimal_Hex_Text(index), true);
            } else {
                const std::uint64_t outer = table == 1 ? 0xBD : 0xFD;
                WideText id = Id_Text(outer);
                WideText id_string = Decimal_Hex_Text(outer);
                if (index != 0) {
                    id += u"-";
                    id += Id_Text(index);
                    id_string += u"-";
                    id_string += Decimal_Hex_Text(index);
                }
                Put_Field_Named(kind, stream, "ID", id, true);
                Put_Field_Named(kind, stream, "ID/String", id_string, true);
                if (table == 1 && index != 0)
                    Put_Field_Named(kind, stream, "MuxingMode", u"DVD-Video", true);
            }
        }
        if (type_known) {
            const std::int32_t format = Locate_Common_Field(Common_Format, kind);
            const std::int32_t codec = Locate_Common_Field(Common_Codec, kind);
            if (format >= 0 && Read_Field(kind, stream, format).empty())
                Put_Field(kind, stream, format, type_names.Format);
            if (codec >= 0 && Read_Field(kind, stream, codec).empty())
                Put_Field(kind, stream, codec, type_names.Codec);
        }
        if (record.First_Pts != None) {
            // The container's delay replaces the parser's, which is kept as the original.
            const std::int32_t delay = Locate_Common_Field(Common_Delay, kind);
            const std::int32_t delay_source = Locate_Common_Field(Common_Delay_Source, kind);
            const std::int32_t delay_settings = Locate_Common_Field(Common_Delay_Settings, kind);
            const std::int32_t original = Locate_Common_Field(Common_Delay_Original, kind);
            const std::int32_t original_source = Locate_Common_Field(Common_Delay_Original_Source, kind);
            const std::int32_t original_settings = Locate_Common_Field(Common_Delay_Original_Settings, kind);
            if (delay < 0)
                continue;
            if (original >= 0)
                Put_Field(kind, stream, original, Read_Field(kind, stream, delay), true);
            if (original_source >= 0 && delay_source >= 0)
                Put_Field(kind, stream, original_source, Read_Field(kind, stream, delay_source), true);
            if (original_settings >= 0 && delay_settings >= 0)
                Put_Field(kind, stream, original_settings, Read_Field(kind, stream, delay_settings), true);
            Erase_Field(kind, stream, delay);
            if (delay_source >= 0)
                Erase_Field(kind, stream, delay_source);
            if (delay_settings >= 0)
                Erase_Field(kind, stream, delay_settings);
            Put_Field_F64(kind, stream, delay, double(record.First_Pts) / 90.0, 3, true);
            if (delay_source >= 0)
                Put_Field(kind, stream, delay_source, u"Container");
        }
    }
}

// ---- Conclusion --------------------------------------------------------------------------

void File_MpegPs::On_Conclude()
{
    Feed_Deferred();
    Clean_Tail_Of = nullptr;
    if (!Tables)
        return;
    for (std::uint8_t table = 0; table < 3; ++table)
        for (auto& [index, record] : Tables->Table(table).Records) {
            Finish_Stream(index, record, table);
            if (Config && Config->Frame_Pending)
                return; // a frame was delivered in pull mode: the conclusion runs again
        }
    if (Index_Create)
        Mpeg_Frame_Seek::Write_Ibi_Field(*this, Frame_Index);
}

std::uint64_t File_MpegPs::Audio_Tail_Ticks(const MpegPs_StreamRecord& record, std::uint64_t last) const
{
    // The last time stamp is that of the first frame starting in the last packet
    // (ISO/IEC 13818-1 2.7.4), and a packet often holds several frames: the stream ends
    // where the audio parser, timed from each packet, finished its last frame. A parser
    // that did not see the last packet, or whose times do not run on, gives one frame.
    const File__Analyze* parser = record.First_Parser();
    if (!parser)
        return 0;
    const QuorvintaLib::Frame_Info& times = parser->Frame_Info;
    if (times.Decode_Time != All_Ones && times.Decode_Time < All_Ones - 1) {
        const std::uint64_t reached = Round_Half_Up(double(times.Decode_Time) * 90.0 / 1000000.0);
        // Within the 0.7 s that may separate two time stamps (2.7.4), with margin.
        if (reached > last && reached - last <= 90000)
            return reached - last;
    }
    if (times.Frame_Duration != All_Ones && times.Frame_Duration != 0 && times.Frame_Duration <= 1000000000)
        return Round_Half_Up(double(times.Frame_Duration) * 90.0 / 1000000.0);
    return 0;
}

void File_MpegPs::Finish_Stream(std::uint8_t index, MpegPs_StreamRecord& record, std::uint8_t table)
{
    if (record.Kind == Stream_None) {
        if (record.First_Parser())
            Fill_Stream(record, index, table);
        if (record.Kind == Stream_None)
            return;
    }
    const StreamCategory kind = StreamCategory(record.Kind);
    const std::uint32_t position = std::uint32_t(record.Pos);
    Last_Kind = kind;
    Last_Position = record.Pos;

    if (File__Analyze* parser = record.First_Parser()) {
        if (!parser->Is_Done()) {
            // The parser's data ends where this parser stands.
            parser->Keep_Parsing = false;
            const std::uint64_t size = Input_Size;
            Input_Size = Sat_Add(Sat_Add(Buffer_Start, Parse_Offset), Element_Cursor);
            Feed_Bytes_Child(parser, this, nullptr, 0);
            Input_Size = size;
            Conclude_Child(this, parser);
            if (Config && Config->Frame_Pending)
                return;
        }
        const WideText id = Read_Field_Named(kind, position, "ID");
        const WideText id_string = Read_Field_Named(kind, position, "ID/String");
        Absorb_Parser_Stream(0, parser, kind, position);
        Put_Field_Named(kind, position, "ID", id, true);
        Put_Field_Named(kind, position, "ID/String", id_string, true);

        // Captions carried in the video stream: Text streams of their own.
        if (kind == Stream_Video && parser->Count_Items(Stream_Video) > 0 && parser->Count_Items(Stream_Text) > 0) {
            const WideText video_id = Read_Field_Named(Stream_Video, position, "ID");
            const WideText video_id_string = Read_Field_Named(Stream_Video, position, "ID/String");
            const WideText video_delay = Read_Field_Named(Stream_Video, position, "Delay");
            for (std::uint32_t t = 0; t < parser->Count_Items(Stream_Text); ++t) {
                const WideText caption_id = parser->Read_Field_Named(Stream_Text, t, "ID");
                const WideText muxing = parser->Read_Field_Named(Stream_Text, t, "MuxingMode");
                WideText id_text = video_id;
                id_text += u"-";
                id_text += caption_id;
                std::int32_t text = -1;
                for (std::uint32_t own = 0; own < Count_Items(Stream_Text) && text < 0; ++own)
                    if (Read_Field_Named(Stream_Text, own, "ID") == id_text
                        && Read_Field_Named(Stream_Text, own, "MuxingMode") == muxing)
                        text = std::int32_t(own);
                if (text < 0)
                    text = Create_Stream(Stream_Text);
                if (text < 0)
                    continue;
                const std::uint32_t own = std::uint32_t(text);
                Absorb_Parser_Stream(t, parser, Stream_Text, own);
                if (!Is_Child) {
                    WideText more = u"Muxed in Video #";
                    more += WideText::Text_Of_U32(position + 1);
                    Put_Field_Named(Stream_Text, own, "MuxingMode_MoreInfo", more);
                }
                Put_Field_Named(Stream_Text, own, "ID", id_text, true);
                WideText id_string_text = video_id_string;
                id_string_text += u"-";
                id_string_text += caption_id;
                Put_Field_Named(Stream_Text, own, "ID/String", id_string_text, true);
                Put_Field_Named(Stream_Text, own, "Delay", video_delay, true);
            }
            Last_Kind = kind;
            Last_Position = record.Pos;
        }
    }

    // Duration from the first and last time stamps, in 90 kHz units.
    if (kind != Stream_General && kind != Stream_Video && kind != Stream_Audio && kind != Stream_Text
        && kind != Stream_Menu)
        return;
    const std::int32_t duration_field = Locate_Common_Field(Common_Duration, kind);
    if (duration_field < 0 || !Read_Field(kind, position, duration_field).empty())
        return;
    std::uint64_t start;
    std::uint64_t end;
    std::uint64_t span = None; // bytes between the two time stamps, when known
    if (record.First_Dts != None && record.Last_Dts != None) {
        start = record.First_Dts;
        end = record.Last_Dts;
    } else if (record.First_Pts != None && record.Last_Pts != None) {
        start = record.First_Pts;
        end = record.Last_Pts;
        if (record.Last_Pts_Offset != None && record.First_Pts_Offset != None
            && record.Last_Pts_Offset > record.First_Pts_Offset)
            span = record.Last_Pts_Offset - record.First_Pts_Offset;
    } else {
        return;
    }
    const std::uint64_t last = end;
    if (end < Half_Wrap && start > Half_Wrap)
        end += Wrap; // the 33-bit clock wrapped
    if (end <= start)
        return;
    std::uint64_t ticks = end - start;
    // A span of bytes that the time stamps make a rate beyond 10 Gbit/s is no duration.
    if (span != None && double(span) * 8.0 / (double(ticks) / 9000.0) > 1e10)
        return;
    if (kind == Stream_Video) {
        const double frame_rate = Read_Field_Named(Stream_Video, position, "FrameRate").Parse_F64();
        if (frame_rate > 0 && std::isfinite(frame_rate))
            ticks = Sat_Add(ticks, Round_Half_Up(90000.0 / frame_rate));
    }
    if (kind == Stream_Audio)
        ticks = Sat_Add(ticks, Audio_Tail_Ticks(record, last));
    Put_Field_U64(kind, position, duration_field, ticks / 90, 10, true);
}

} // namespace QuorvintaLib
