// File_MpegPs: the five packet handlers of elementary streams (private_stream_1, audio,
// video, SL-packetised 0xFA, extended 0xFD), the bookkeeping of a stream's first packet,
// the identification of the DVD sub-streams of private_stream_1, and the choice of the
// elementary parser from the registration, the stream_type, the descriptor tag, the
// sub-stream id or the first payload bytes.
#include "parsers/mpeg_systems/File_MpegPs.h"

#include "config/Options_PerFile.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint32_t Code4(const char (&text)[5])
{
    return std::uint32_t(std::uint8_t(text[0])) << 24 | std::uint32_t(std::uint8_t(text[1])) << 16
           | std::uint32_t(std::uint8_t(text[2])) << 8 | std::uint8_t(text[3]);
}

bool Ac3_Sync_At(const std::uint8_t* p, std::uint64_t size, std::uint64_t at)
{
    return at + 2 <= size && p[at] == 0x0B && p[at + 1] == 0x77;
}

bool Dts_Sync_At(const std::uint8_t* p, std::uint64_t size, std::uint64_t at)
{
    return at + 4 <= size && p[at] == 0x7F && p[at + 1] == 0xFE && p[at + 2] == 0x80 && p[at + 3] == 0x01;
}

bool In(std::uint8_t value, std::uint8_t first, std::uint8_t last) { return value >= first && value <= last; }

// Elementary parsers by MPEG-2 stream_type (ISO/IEC 13818-1 table 2-34, and the private
// values of ATSC and Blu-ray).
struct Stream_Type_Row {
    std::uint8_t Stream_Type;
    MpegPs_Codec Codec;
};
constexpr Stream_Type_Row Stream_Type_Parsers[] = {
    {0x03, MpegPs_Codec::Mpega},    {0x04, MpegPs_Codec::Mpega},    {0x0F, MpegPs_Codec::Aac_Adts},
    {0x11, MpegPs_Codec::Aac_Latm}, {0x80, MpegPs_Codec::Pcm},      {0x81, MpegPs_Codec::Ac3},
    {0x82, MpegPs_Codec::Dts},      {0x83, MpegPs_Codec::Ac3},      {0x84, MpegPs_Codec::Ac3},
    {0x85, MpegPs_Codec::Dts},      {0x86, MpegPs_Codec::Dts},      {0x87, MpegPs_Codec::Ac3},
    {0x90, MpegPs_Codec::Pgs},      {0xA1, MpegPs_Codec::Ac3},      {0xA2, MpegPs_Codec::Dts},
    {0xEA, MpegPs_Codec::Unknown},
};

// Elementary parsers by the tag of the descriptor that named the format.
constexpr Stream_Type_Row Descriptor_Parsers[] = {
    {0x56, MpegPs_Codec::Teletext}, // teletext_descriptor
    {0x59, MpegPs_Codec::DvbSubtitle}, // subtitling_descriptor
    {0x6A, MpegPs_Codec::Ac3},      // AC-3_descriptor
    {0x7A, MpegPs_Codec::Ac3},      // enhanced_AC-3_descriptor
    {0x7B, MpegPs_Codec::Dts},      // DTS_descriptor
    {0x7C, MpegPs_Codec::Aac},      // AAC_descriptor
    {0x81, MpegPs_Codec::Ac3},      // ATSC AC-3 audio descriptor
};

bool Find_Row(const Stream_Type_Row* rows, std::size_t count, std::uint8_t key, MpegPs_Codec& codec)
{
    for (std::size_t i = 0; i < count; ++i)
        if (rows[i].Stream_Type == key) {
            codec = rows[i].Codec;
            return true;
        }
    return false;
}

} // namespace

// ---- First packet ------------------------------------------------------------------------

bool File_MpegPs::Count_Packet(MpegPs_StreamRecord& record, MpegPs_StreamRecord* main)
{
    if (In_Continuation)
        return false; // the rest of a packet already counted
    if (main)
        main->Packet_Count = main->Packet_Count == 0xFFFFFFFFu ? main->Packet_Count : main->Packet_Count + 1;
    const bool first = record.Packet_Count == 0;
    if (first) {
        const bool audio = In(Stream_Id, 0xC0, 0xDF);
        const bool video = In(Stream_Id, 0xE0, 0xEF);
        if (From_Ts) {
            if (Expected_Video == 0xFF && Expected_Audio == 0xFF) {
                // A bare PES stream: this stream alone is awaited.
                Expected_Video = video ? 1 : 0;
                Expected_Audio = audio ? 1 : 0;
                Expected_Private1 = Stream_Id == 0xBD ? 1 : 0;
                Expected_Private2 = 0;
                Expected_Sl = Stream_Id == 0xFA ? 1 : 0;
                Expected_Extension = Stream_Id == 0xFD ? 1 : 0;
                record.Stream_Type = Ts_Stream_Type;
                if (main)
                    main->Stream_Type = Ts_Stream_Type;
            } else if (!Is_Child) {
                // A second stream: a program stream after all.
                Expected_Video = Expected_Audio = Expected_Private1 = Expected_Private2 = Expected_Extension =
                    Expected_Sl = 0xFF;
                From_Ts = false;
            }
        }
        if (audio && record.Stream_Type == 0 && !From_Ts)
            record.Stream_Type = Mpeg_Version == 2 ? 4 : 3;
        if (Stream_Id == 0xFA || Stream_Id == 0xFD)
            Confirm_Format();
        else
            Confirm_Program_Stream();
    }
    record.Packet_Count = record.Packet_Count == 0xFFFFFFFFu ? record.Packet_Count : record.Packet_Count + 1;
    if (first) {
        if (Stream_Id == 0xBD || Stream_Id == 0xFD) {
            MpegPs_StreamTable& table = Stream_Id == 0xBD ? Tables->Streams_Private1 : Tables->Streams_Extension;
            const std::uint8_t index = Stream_Id == 0xBD ? Private1_Sub_Id : Stream_Id_Extension;
            table.Want_All(index);
        } else if (Stream_Id == 0xFA) {
            Tables->Streams.Want_First_Time.set(0xFA);
        }
    }
    return first;
}

void File_MpegPs::Start_Parser(File__Analyze& parser, bool sub_stream_level)
{
    parser.Encrypted_Payload = Encrypted_Payload;
    // A sub-stream's parser has the sub-stream at the end of its stream-id chain.
    const bool pushed = sub_stream_level && Push_Sub_Stream_Level(Private1_Sub_Id);
    Feed_Start_Child(&parser, this, Input_Size);
    if (sub_stream_level)
        Pop_Sub_Stream_Level(pushed);
}

void File_MpegPs::Create_Parsers(MpegPs_StreamRecord& record, std::initializer_list<MpegPs_Codec> codecs,
                                 bool sub_stream_level)
{
    const MpegPs_Codec_Context context{Mpeg_Version, Ts_Stream_Type};
    const bool candidates = codecs.size() > 1;
    std::vector<MpegPs_New_Parser> made;
    made.reserve(codecs.size());
    bool all_real = true;
    for (MpegPs_Codec codec : codecs) {
        made.push_back(Make_MpegPs_Codec_Parser(codec, context, candidates));
        all_real = all_real && made.back().Real;
    }
    // With frame cutting the elementary parsers cut and deliver the frames, this parser
    // only its container's view. While a stand-in may be among them (a class not built
    // yet, which cuts nothing) this parser delivers the stream's payloads itself.
    const bool unpacketize = Config && Config->Read_Demux_Unpacketize();
    const bool video = In(Stream_Id, 0xE0, 0xEF);
    for (MpegPs_New_Parser& parser : made) {
        if (unpacketize && all_real && parser.Demux_Rule)
            Hand_Frame_Cutting_To(*parser.Parser);
        if (video) {
            // The frame index the video parser fills with its random-access pictures.
            parser.Parser->Index_Stream = From_Ts ? Index_Stream : &Frame_Index.Find_Or_Create(Stream_Id);
            const auto pending = Pending_Frame_Numbers.find(Stream_Id);
            if (pending != Pending_Frame_Numbers.end())
                parser.Parser->Frame_Number = pending->second;
        } else if (Stream_Id == 0xBD && !From_Ts && Pending_Sub_Frame_Numbers.count(Private1_Sub_Id)) {
            // The number a seek left for the sub-stream: the first frame that begins in
            // the packet, the one the parser meets first.
            parser.Parser->Frame_Number = Pending_Sub_Frame_Numbers[Private1_Sub_Id];
        } else if (From_Ts && Frame_Number != All_Ones) {
            // The number a seek left for the PID: the stream's frames are counted on
            // from there.
            parser.Parser->Frame_Number = Frame_Number;
        }
        record.Parsers.emplace_back(parser.Parser);
        Start_Parser(*parser.Parser, sub_stream_level);
    }
    if (video)
        Pending_Frame_Numbers.erase(Stream_Id);
    else if (Stream_Id == 0xBD)
        Pending_Sub_Frame_Numbers.erase(Private1_Sub_Id);
}

// ---- Private stream 1 --------------------------------------------------------------------

bool File_MpegPs::Detect_Private1_Sub_Id()
{
    Private1_Dvd_Form = false;
    const std::uint8_t* p = Buffer + Parse_Offset + Element_Cursor;
    const std::uint64_t size = Element_Cursor < Element_Length ? Element_Length - Element_Cursor : 0;
    if (size < 4)
        return false;
    if (p[0] == 0x0B && p[1] == 0x77) {
        Private1_Sub_Id = 0; // AC-3 without a sub-stream header
        Private1_Header_Size = 0;
        return true;
    }
    const std::uint8_t id = p[0];
    auto dvd = [this, id](std::uint32_t header_size) {
        Private1_Dvd_Form = true;
        Private1_Sub_Id = id;
        Private1_Header_Size = header_size;
        return true;
    };
    // DVD-Video sub-streams: subpictures 0x20-0x3F (and the 0x00-0x0F, 0x70-0x7F forms)
    // with a 1-byte header, LPCM 0xA0-0xAF with its own header after the id.
    if (In(id, 0x00, 0x0F) || In(id, 0x20, 0x3F) || In(id, 0x70, 0x7F))
        return dvd(1);
    if (id == 0x80 && p[1] == 0 && p[2] == 0 && p[3] == 0)
        return dvd(4);
    if (In(id, 0xA0, 0xAF) && size > 6 && p[6] == 0x80)
        return dvd(1);
    if (id == 0xFF) {
        // The PS2 form: FF, a kind byte and a 16-bit value whose low byte is the id.
        const std::uint8_t kind = p[1];
        if ((kind & 0xFE) == 0xA0 || kind == 0x90) {
            Private1_Sub_Id = p[3];
            Private1_Header_Size = 4;
            return true;
        }
        return false;
    }
    // AC-3 and DTS sub-streams: number_of_frame_headers and first_access_unit_pointer.
    const std::uint8_t frame_headers = p[1];
    const std::uint64_t pointer = std::uint64_t(p[2]) << 8 | p[3];
    if (frame_headers == 0 || pointer + 8 > size) {
        // No frame starts in the packet: it continues a frame. A sub-stream known in the
        // DVD form keeps that form and its header, whose bytes are not payload.
        const MpegPs_StreamRecord* known = Tables->Streams_Private1.Find(id);
        if (known && known->Dvd_Header_Size != 0)
            return dvd(known->Dvd_Header_Size);
        Private1_Sub_Id = id;
        Private1_Header_Size = 0;
        return true;
    }
    bool found = false;
    if (In(id, 0x80, 0x87) || In(id, 0xB0, 0xBF) || In(id, 0xC0, 0xCF))
        found = Ac3_Sync_At(p, size, pointer + 4) || Ac3_Sync_At(p, size, pointer + 3)
                || Ac3_Sync_At(p, size, pointer + 2);
    else if (In(id, 0x88, 0x8F) || In(id, 0x98, 0x9F))
        found = Dts_Sync_At(p, size, pointer + 4) || Dts_Sync_At(p, size, pointer + 3)
                || Dts_Sync_At(p, size, pointer + 2);
    return found && dvd(4);
}

bool File_MpegPs::Choose_Private_Parser(MpegPs_Codec& codec) const
{
    const std::uint8_t* p = Buffer + Parse_Offset + Element_Cursor;
    const std::uint64_t size = Element_Cursor < Element_Length ? Element_Length - Element_Cursor : 0;
    auto starts = [p, size](std::initializer_list<std::uint8_t> bytes, std::uint64_t more_than) {
        if (size <= more_than)
            return false;
        std::size_t i = 0;
        for (std::uint8_t b : bytes)
            if (p[i++] != b)
                return false;
        return true;
    };
    const MpegPs_StreamRecord* own = Tables->Streams.Find(Stream_Id);
    const std::uint32_t program_registration =
        From_Ts ? Ts_Program_Registration : own ? own->Program_Registration : 0;
    const std::uint32_t registration = From_Ts ? Ts_Es_Registration : own ? own->Es_Registration : 0;

    if (!From_Ts && program_registration == 0 && registration == 0) {
        if (Stream_Id == 0xBD && Private1_Dvd_Form) {
            const std::uint8_t id = Private1_Sub_Id;
            if (In(id, 0x00, 0x0F) || In(id, 0x20, 0x3F) || In(id, 0x70, 0x7F))
                codec = MpegPs_Codec::Rle;
            else if (In(id, 0x80, 0x87) || In(id, 0xC0, 0xCF))
                codec = MpegPs_Codec::Ac3;
            else if (In(id, 0x88, 0x9F))
                codec = MpegPs_Codec::Dts;
            else if (In(id, 0xA0, 0xAF))
                codec = MpegPs_Codec::Pcm;
            else
                return false;
            return true;
        }
        if (starts({0x0B, 0x77}, 2))
            codec = MpegPs_Codec::Ac3;
        else if (starts({0x7F, 0xFE, 0x80, 0x01}, 4))
            codec = MpegPs_Codec::Dts;
        else if (starts({0xFF, 0xA0}, 2) || starts({0xFF, 0xA1}, 2))
            codec = MpegPs_Codec::Ps2Audio;
        else if (starts({0xFF, 0x90}, 6) && p[4] == 0x0B && p[5] == 0x77)
            codec = MpegPs_Codec::Ac3;
        else if (starts({0xFF, 0x90}, 6) && p[4] == 0x00 && p[5] == 0x00)
            codec = MpegPs_Codec::Rle;
        else
            return false;
        return true;
    }

    const std::uint8_t stream_type = From_Ts ? Ts_Stream_Type : own ? own->Stream_Type : 0;
    const std::uint8_t descriptor = From_Ts ? Ts_Format_Descriptor : 0;
    if (registration == Code4("BSSD")) {
        codec = MpegPs_Codec::Aes3; // SMPTE 302M
        return true;
    }
    if (Find_Row(Stream_Type_Parsers, std::size(Stream_Type_Parsers), stream_type, codec))
        return true;
    if (descriptor != 0 && Find_Row(Descriptor_Parsers, std::size(Descriptor_Parsers), descriptor, codec))
        return true;
    if (starts({0x0B, 0x77}, 2)) {
        codec = MpegPs_Codec::Ac3;
        return true;
    }
    if (starts({0x7F, 0xFE, 0x80, 0x01}, 4)) {
        codec = MpegPs_Codec::Dts;
        return true;
    }
    return false;
}

void File_MpegPs::Read_Private_Stream_1()
{
    if (In_Continuation) {
        Private1_Header_Size = 0; // the rest of a packet: same sub-stream, no header
    } else {
        Private1_Sub_Id = 0;
        Private1_Header_Size = 0;
        // In PES mode the packets are of sub-stream 0, without a sub-stream header.
        if (!From_Ts && !Detect_Private1_Sub_Id()) {
            Pass_Whole_Element();
            return;
        }
    }
    MpegPs_StreamRecord& main = Tables->Streams[0xBD];
    MpegPs_StreamRecord& sub = Tables->Streams_Private1[Private1_Sub_Id];
    if (Private1_Dvd_Form && !In_Continuation) {
        sub.Dvd_Header_Size = std::uint8_t(Private1_Header_Size);
        Count_Sub_Stream_Frames();
    }
    if (Count_Packet(sub, &main)) {
        MpegPs_Codec codec;
        if (Choose_Private_Parser(codec)) {
            Create_Parsers(sub, {codec}, Private1_Header_Size != 0);
        } else {
            sub.Parsers.clear();
            Create_Parsers(sub, {MpegPs_Codec::Ac3, MpegPs_Codec::Dts}, Private1_Header_Size != 0);
        }
    }
    Deliver_Private_Stream_1(sub);
}

void File_MpegPs::Count_Sub_Stream_Frames()
{
    // Only a reading of the whole input (a seek's measuring run) keeps the list: a quick
    // reading meets a few packets, and the frame count at its end says nothing of the rest.
    // A parser that loaded an index for seeking has the measured list.
    if (From_Ts || Is_Child || Index_Loaded || Parse_Speed < 1.0f || Private1_Header_Size != 4)
        return;
    const std::uint8_t id = Private1_Sub_Id;
    // AC-3 (0x80-0x87) and DTS (0x88-0x8F) sub-streams, and their extended ranges: the
    // second byte of the header is number_of_frame_headers.
    if (!In(id, 0x80, 0x8F) && !In(id, 0x98, 0x9F) && !In(id, 0xC0, 0xCF))
        return;
    if (Element_Cursor + 4 > Element_Length)
        return;
    const std::uint8_t frame_headers = Buffer[Parse_Offset + Element_Cursor + 1];
    const std::uint64_t offset = Input_Position();
    std::vector<Mpeg_Stream_Start>& starts = Sub_Stream_Starts[id];
    if (!starts.empty() && starts.back().Offset >= offset)
        return; // the packet read again
    std::uint64_t& counted = Sub_Stream_Frame_Headers[id];
    starts.push_back({offset, counted});
    counted += frame_headers;
}

// ---- Audio, video, SL-packetised and extended streams ------------------------------------

void File_MpegPs::Read_Audio_Stream()
{
    MpegPs_StreamRecord& record = Tables->Streams[Stream_Id];
    if (Count_Packet(record, nullptr)) {
        MpegPs_Codec codec;
        if (Choose_Private_Parser(codec)) {
            Create_Parsers(record, {codec});
        } else {
            record.Parsers.clear();
            Create_Parsers(record, {MpegPs_Codec::Mpega, MpegPs_Codec::Ac3, MpegPs_Codec::Dts, MpegPs_Codec::Aac_Adts,
                                    MpegPs_Codec::Aac_Latm});
        }
    }
    Deliver_Audio_Or_Video(record, &Expected_Audio);
}

void File_MpegPs::Read_Video_Stream()
{
    MpegPs_StreamRecord& record = Tables->Streams[Stream_Id];
    if (Count_Packet(record, nullptr)) {
        switch (record.Stream_Type) {
        case 0x01:
        case 0x02:
        case 0x80:
            Create_Parsers(record, {MpegPs_Codec::Mpegv});
            break;
        case 0x10:
            Create_Parsers(record, {MpegPs_Codec::Mpeg4v});
            break;
        case 0x1B:
            Create_Parsers(record, {MpegPs_Codec::Avc});
            break;
        case 0x24:
            // HEVC: no parser reads it; the stream is described from its stream type and
            // its packets are delivered as they come.
            break;
        default:
            if (const auto known = Seek_Video_Codecs.find(Stream_Id); known != Seek_Video_Codecs.end())
                Create_Parsers(record, {known->second});
            else
                Create_Parsers(record, {MpegPs_Codec::Mpegv, MpegPs_Codec::Avc, MpegPs_Codec::Mpeg4v, MpegPs_Codec::AvsV});
            break;
        }
    }
    Deliver_Audio_Or_Video(record, &Expected_Video);
}

void File_MpegPs::Read_Sl_Stream()
{
    MpegPs_StreamRecord& record = Tables->Streams[0xFA];
    if (Count_Packet(record, nullptr)) {
        if (Es_Config_Parser) {
            // The parser the MPEG-4 object descriptor of the transport stream prepared.
            File__Analyze* prepared = Es_Config_Parser.release();
            record.Parsers.emplace_back(prepared);
            Start_Parser(*prepared, false);
        } else if (Ts_Stream_Type == 0x00) {
            Create_Parsers(record, {MpegPs_Codec::Aac_Adts, MpegPs_Codec::Aac_Latm});
        } else if (Ts_Stream_Type == 0x0F) {
            Create_Parsers(record, {MpegPs_Codec::Aac_Adts});
        } else if (Ts_Stream_Type == 0x11) {
            Create_Parsers(record, {MpegPs_Codec::Aac_Latm});
        }
    }
    Deliver_Sl_Stream(record);
}

void File_MpegPs::Read_Extension_Stream()
{
    const std::uint8_t extension = Stream_Id_Extension;
    MpegPs_StreamRecord& main = Tables->Streams[0xFD];
    MpegPs_StreamRecord& record = Tables->Streams_Extension[extension];
    if (Count_Packet(record, &main)) {
        const std::uint8_t stream_type = record.Stream_Type;
        const std::uint32_t registration = From_Ts ? Ts_Es_Registration : 0;
        bool chosen = true;
        if (stream_type == 0 || stream_type >= 0x80) {
            if (registration == Code4("DTS1") || registration == Code4("DTS2") || registration == Code4("DTS3"))
                Create_Parsers(record, {MpegPs_Codec::Dts});
            else if (registration == Code4("VC-1"))
                Create_Parsers(record, {MpegPs_Codec::Vc1});
            else if (registration == Code4("drac"))
                Create_Parsers(record, {MpegPs_Codec::Dirac});
            else if (registration == Code4("AC-3"))
                Create_Parsers(record, {MpegPs_Codec::Ac3});
            else if (Ts_Program_Registration == Code4("HDMV")) {
                // Blu-ray: the stream type names the format.
                if (stream_type == 0x81 || stream_type == 0x83 || stream_type == 0x84 || stream_type == 0xA1)
                    Create_Parsers(record, {MpegPs_Codec::Ac3});
                else if (stream_type == 0x82 || stream_type == 0x85 || stream_type == 0x86 || stream_type == 0xA2)
                    Create_Parsers(record, {MpegPs_Codec::Dts});
                else if (stream_type == 0xEA)
                    Create_Parsers(record, {MpegPs_Codec::Vc1});
                else
                    chosen = false;
            } else if (In(extension, 0x55, 0x5F) || extension == 0x75) {
                Create_Parsers(record, {MpegPs_Codec::Vc1});
            } else if (In(extension, 0x60, 0x6F)) {
                Create_Parsers(record, {MpegPs_Codec::Dirac});
            } else if (extension == 0x71 || extension == 0x72 || extension == 0x76) {
                Create_Parsers(record, {MpegPs_Codec::Dts, MpegPs_Codec::Ac3});
            } else {
                chosen = false;
            }
        } else if (stream_type == 0x0F) {
            Create_Parsers(record, {MpegPs_Codec::Aac_Adts});
        } else {
            chosen = false;
        }
        if (!chosen || record.Parsers.empty())
            Create_Parsers(record,
                           {MpegPs_Codec::Dirac, MpegPs_Codec::Vc1, MpegPs_Codec::Ac3, MpegPs_Codec::Dts});
        // The 0x72 packets are the extension part of the core stream: fed to its parser.
        if (extension == 0x71 || extension == 0x76)
            if (MpegPs_StreamRecord* extension_part = Tables->Streams_Extension.Find(0x72))
                extension_part->Parsers.clear();
    }
    Deliver_Extension_Stream(record);
}

} // namespace QuorvintaLib
