// File_Swf: the file header (SWF File Format Specification 19, chapter 2), the tag layer,
// the sound, sound-stream and video-stream definitions, and the decompression of "CWS"
// files.
#include "parsers/containers/File_Swf.h"

#include <algorithm>
#include <memory>

#include <zlib.h>

namespace QuorvintaLib {

namespace {

constexpr std::uint32_t Signature_Plain = 0x465753;      // "FWS"
constexpr std::uint32_t Signature_Compressed = 0x435753; // "CWS"
constexpr std::uint64_t Header_Size = 8;
// A compressed file is buffered whole, and decompressed, up to this size.
constexpr std::uint64_t Compressed_File_Limit = 0x1000000;
// What a decompressed body may claim: zlib expands at most about 1032 times, and a body
// above this many bytes is not a movie header worth a buffer.
constexpr std::uint64_t Zlib_Largest_Ratio = 1032;
constexpr std::uint64_t Decompressed_Limit = 256u * 1024 * 1024;

constexpr std::uint16_t Tag_Define_Sound = 14;
constexpr std::uint16_t Tag_Sound_Stream_Head = 18;
constexpr std::uint16_t Tag_Define_Sprite = 39;
constexpr std::uint16_t Tag_Sound_Stream_Head_2 = 45;
constexpr std::uint16_t Tag_Define_Video_Stream = 60;
constexpr std::uint16_t First_Unknown_Tag = 90;

// Top-level tags whose body is never looked at: shapes, texts, buttons, fonts, actions.
constexpr std::uint16_t Passed_Tags[] = {3,  16, 25, 27, 29, 30, 31, 38, 40, 41, 42, 44, 47, 49, 50,
                                         51, 52, 53, 54, 55, 63, 67, 68, 72, 79, 80, 81, 85};
// Control tags inside a sprite that are waited for whole and ignored.
constexpr std::uint16_t Sprite_Control_Tags[] = {0, 1, 4, 5, 15, 19, 26, 28, 43};

template <std::size_t N> bool Listed(const std::uint16_t (&tags)[N], std::uint64_t code)
{
    return std::find(std::begin(tags), std::end(tags), code) != std::end(tags);
}

// Sound formats, by the 4-bit format or compression value.
struct Sound_Format_Row {
    const char16_t* Format;
    const char16_t* Version;
    const char16_t* Profile;
    const char16_t* Codec;
};
constexpr Sound_Format_Row Sound_Formats[16] = {
    {u"PCM", u"", u"", u"Uncompressed"},
    {u"ADPCM", u"", u"", u"SWF ADPCM"},
    {u"MPEG Audio", u"Version 1", u"Layer 3", u"MPEG-1L3"},
    {u"PCM", u"", u"", u"Uncompressed Little Endian"},
    {u"Nellymoser", u"", u"", u""},
    {u"Nellymoser", u"", u"", u""},
    {u"Nellymoser", u"", u"", u"Nellymoser"},
    {u"", u"", u"", u""},
    {u"", u"", u"", u""},
    {u"", u"", u"", u""},
    {u"", u"", u"", u""},
    {u"Speex", u"", u"", u""},
    {u"", u"", u"", u""},
    {u"", u"", u"", u""},
    {u"", u"", u"", u""},
    {u"", u"", u"", u""},
};
constexpr std::uint8_t Sound_Format_Mp3 = 2;
constexpr std::uint32_t Sound_Rates[4] = {5500, 11025, 22050, 44100};
constexpr std::uint32_t Sound_Bit_Depths[2] = {8, 16};
constexpr std::uint32_t Sound_Channels[2] = {1, 2};

// Video codecs of DefineVideoStream, by codec id.
struct Video_Codec_Row {
    const char16_t* Format;
    const char16_t* Profile;
    const char16_t* Codec;
};
constexpr Video_Codec_Row Video_Codecs[16] = {
    {u"", u"", u""},
    {u"", u"", u""},
    {u"H.263", u"", u"Sorenson H263"},
    {u"Screen video", u"", u"Screen video"},
    {u"VP6", u"", u"On2 VP6"},
    {u"VP6", u"Alpha channel", u"On2 VP6 with alpha channel"},
    {u"Screen video 2", u"", u"Screen video 2"},
    {u"AVC", u"", u"AVC"},
    {u"", u"", u""},
    {u"", u"", u""},
    {u"", u"", u""},
    {u"", u"", u""},
    {u"", u"", u""},
    {u"", u"", u""},
    {u"", u"", u""},
    {u"", u"", u""},
};

// The sound fields that DefineSound and SoundStreamHead share; an empty text is left out.
void Put_Sound_Fields(File__Analyze& p, std::uint32_t audio, std::uint8_t flags)
{
    const std::uint8_t format = flags >> 4;
    const Sound_Format_Row& row = Sound_Formats[format];
    const auto put = [&](const char* name, const char16_t* text) {
        if (*text)
            p.Put_Field_Named(Stream_Audio, audio, name, text);
    };
    put("Format", row.Format);
    put("Format_Version", row.Version);
    put("Format_Profile", row.Profile);
    put("Codec", row.Codec);
    p.Put_Field_Named_U32(Stream_Audio, audio, "SamplingRate", Sound_Rates[(flags >> 2) & 3]);
    // MPEG audio says its own sample size.
    if (format != Sound_Format_Mp3)
        p.Put_Field_Named_U32(Stream_Audio, audio, "BitDepth", Sound_Bit_Depths[(flags >> 1) & 1]);
    p.Put_Field_Named_U32(Stream_Audio, audio, "Channel(s)", Sound_Channels[flags & 1]);
}

} // namespace

File_Swf::File_Swf() { Parser_Name = u"ShockWave"; }

// ---- File header ----------------------------------------------------------------------------

bool File_Swf::Check_File_Header()
{
    // A decompressed body has no signature of its own.
    if (Reads_Body_Only())
        return true;
    if (Buffer_Length - Parse_Offset < Header_Size)
        return false;
    const std::uint8_t* header = Buffer + Parse_Offset;
    const std::uint32_t signature = std::uint32_t(header[0]) << 16 | std::uint32_t(header[1]) << 8 | header[2];
    const std::uint32_t length = std::uint32_t(header[4]) | std::uint32_t(header[5]) << 8
                                 | std::uint32_t(header[6]) << 16 | std::uint32_t(header[7]) << 24;
    // A compressed file is decompressed whole: it is held until all of it is buffered.
    if (signature == Signature_Compressed && Input_Size != All_Ones && Input_Size <= Compressed_File_Limit
        && length >= Header_Size) {
        Maximum_Held_Bytes = std::max(Maximum_Held_Bytes, Input_Size);
        return Sat_Add(Buffer_Start, Buffer_Length) >= Input_Size;
    }
    return true;
}

void File_Swf::Read_File_Header()
{
    std::uint32_t signature = Signature_Plain;
    // The version and length become the members only once the header is read whole: a
    // header read again with more bytes must not find them set, or it would take itself
    // for a decompressed body.
    std::uint8_t version = Version;
    std::uint32_t length = File_Length;
    if (!Reads_Body_Only()) {
        Push_Element();
        Take_U24_BE(signature);
        Take_U8(version);
        Take_U32_LE(length);
        Pop_Element();
        if (signature == Signature_Compressed && Current_Element_Is_Sound()) {
            Version = version;
            File_Length = length;
            Decompress();
            return;
        }
    }

    // The frame size: a rectangle of n-bit numbers in twips (1/20 pixel).
    std::uint8_t bits;
    std::uint32_t x_min, x_max, y_min, y_max;
    Bits_Start();
    Take_Bits_U8(5, bits);
    Take_Bits_U32(bits, x_min);
    Take_Bits_U32(bits, x_max);
    Take_Bits_U32(bits, y_min);
    Take_Bits_U32(bits, y_max);
    Bits_Stop();
    // From version 8 the rate is 8.8 fixed point; before, its fraction byte is not used.
    float frame_rate;
    if (version >= 8) {
        std::uint16_t rate;
        Take_U16_LE(rate);
        frame_rate = float(rate) / 256;
    } else {
        std::uint8_t rate;
        Pass_Bytes(1);
        Take_U8(rate);
        frame_rate = rate;
    }
    std::uint16_t frame_count;
    Take_U16_LE(frame_count);
    if (!Current_Element_Is_Sound())
        return;
    Version = version;
    File_Length = length;
    if (signature != Signature_Plain) {
        Refuse_Format();
        return;
    }

    Confirm_Format();
    if (!Is_Child)
        Put_Field_Named(Stream_General, 0, "Format", u"ShockWave");
    const auto video = std::uint32_t(Create_Stream(Stream_Video));
    Put_Field_Named_U32(Stream_Video, video, "Width", (x_max - x_min) / 20);
    Put_Field_Named_U32(Stream_Video, video, "Height", (y_max - y_min) / 20);
    if (frame_rate != 0)
        Put_Field_Named_F32(Stream_Video, video, "FrameRate", frame_rate, 3);
    if (frame_count != 0)
        Put_Field_Named_U32(Stream_Video, video, "FrameCount", frame_count);
}

namespace {

// The bytes of the movie header that opens a decompressed body: the frame size, a
// rectangle of 5 + 4 n bits (n in its first 5 bits) padded to whole bytes, then the
// frame rate and the frame count, 16 bits each.
std::uint64_t Movie_Header_Size(const std::uint8_t* body)
{
    const std::uint64_t bits = 5 + 4 * std::uint64_t(body[0] >> 3);
    return (bits + 7) / 8 + 4;
}

// Inflates the zlib stream of `source` into `target` (its announced size) in steps, so
// that what came out before the stream broke off (a file cut short, damage further on)
// is kept. The bytes produced; 0 for a stream that gives less than a movie header, or
// more than announced.
std::uint64_t Inflate_Movie(const std::uint8_t* source, std::uint64_t source_size, std::uint8_t* target,
                            std::uint64_t target_size)
{
    z_stream z{};
    if (inflateInit(&z) != Z_OK)
        return 0;
    z.next_in = const_cast<Bytef*>(source);
    z.next_out = target;
    std::uint64_t in_left = source_size;
    std::uint64_t out_left = target_size;
    constexpr std::uint64_t Step = 0x10000;
    int result = Z_OK;
    for (;;) {
        if (z.avail_in == 0 && in_left != 0) {
            z.avail_in = uInt(std::min(in_left, Step));
            in_left -= z.avail_in;
        }
        if (z.avail_out == 0 && out_left != 0) {
            z.avail_out = uInt(std::min(out_left, Step));
            out_left -= z.avail_out;
        }
        if (z.avail_in == 0)
            break; // the input ended before the stream
        // Without room left, zlib answers Z_BUF_ERROR unless only the stream's end remains.
        result = inflate(&z, Z_NO_FLUSH);
        if (result != Z_OK)
            break;
    }
    const bool ended = result == Z_STREAM_END;
    const bool overflowed = !ended && result == Z_BUF_ERROR && z.avail_out == 0 && out_left == 0;
    const std::uint64_t produced = z.total_out;
    inflateEnd(&z);
    if (overflowed || produced == 0)
        return 0;
    if (ended)
        return produced;
    return produced >= Movie_Header_Size(target) ? produced : 0;
}

} // namespace

void File_Swf::Decompress()
{
    // The compressed body is the rest of the file, read here whole.
    const bool whole = Input_Size != All_Ones && Input_Size < 0x100000000ull
                       && Sat_Add(Buffer_Start, Buffer_Length) >= Input_Size;
    if (!whole) {
        // Not recognised, so none of this is kept: the parse ends without the file.
        Put_Field_Named(Stream_General, 0, "Format", u"ShockWave");
        Create_Stream(Stream_Video);
        Enough_Seen();
        if (!Is_Done())
            Conclude_Parsing();
        return;
    }

    const std::uint64_t at = Sat_Add(Parse_Offset, Element_Cursor);
    const std::uint64_t compressed = std::min(Sat_Sub(Input_Size, Header_Size), Sat_Sub(Buffer_Length, at));
    // The announced length sizes the buffer: one that no zlib stream of this size can
    // fill, or past what is worth holding, is turned away as a broken stream is.
    const std::uint64_t announced = Sat_Sub(File_Length, Header_Size);
    std::unique_ptr<std::uint8_t[]> body;
    uLongf produced = uLongf(announced);
    bool failed = File_Length < Header_Size || announced > Zlib_Largest_Ratio * compressed
                  || File_Length > Decompressed_Limit;
    if (!failed) {
        body.reset(new std::uint8_t[announced ? announced : 1]);
        produced = uLongf(Inflate_Movie(Buffer + at, compressed, body.get(), announced));
        failed = produced == 0;
    }
    if (failed) {
        Distrust_Current_Element();
        Refuse_Format();
        return;
    }

    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"ShockWave");
    File_Swf movie;
    movie.Tag_Budget = 1024;
    movie.File_Length = File_Length;
    movie.Version = Version;
    // The child reads exactly what zlib produced: a stream that ends early leaves the
    // rest of the buffer unwritten.
    Feed_Start_Child(&movie, this, produced);
    movie.Feed_Bytes(body.get(), std::size_t(produced));
    movie.Feed_End();
    Absorb_Parser_Stream(0, &movie, Stream_General, 0, true);
    Absorb_Parser_Streams(&movie);
    body.reset();
    // What follows the header was the compressed body, not tags.
    Pass_Rest_Of_Element();
    Enough_Seen();
}

// ---- Tags -----------------------------------------------------------------------------------

void File_Swf::Read_Element_Header()
{
    // RECORDHEADER: code in the upper 10 bits, length in the lower 6; 0x3F announces a
    // 32-bit length.
    std::uint16_t code_and_length;
    Take_U16_LE(code_and_length);
    std::uint32_t length = code_and_length & 0x3F;
    if (length == 0x3F)
        Take_U32_LE(length);
    if (!Current_Element_Is_Sound())
        return;
    Set_Element_Id(code_and_length >> 6);
    Set_Element_Total_Size(Sat_Add(Element_Cursor, length));
}

void File_Swf::Read_Element_Body()
{
    const std::uint64_t code = Element_Id;
    const auto whole = [this] {
        if (Current_Element_Is_Whole())
            return true;
        Ask_More_Data();
        return false;
    };
    if (Level <= 1) {
        if (code >= First_Unknown_Tag || Listed(Passed_Tags, code)) {
            Pass_Whole_Element();
        } else if (code == Tag_Define_Sprite) {
            Pass_Bytes(4); // sprite id, frame count
            Stay_In_Element = true;
        } else {
            if (!whole())
                return;
            if (code == Tag_Define_Sound)
                Define_Sound();
            else if (code == Tag_Sound_Stream_Head || code == Tag_Sound_Stream_Head_2)
                Sound_Stream_Head();
            else if (code == Tag_Define_Video_Stream)
                Define_Video_Stream();
        }
    } else if (Listed(Sprite_Control_Tags, code)) {
        if (!whole())
            return;
    } else if (code == Tag_Sound_Stream_Head || code == Tag_Sound_Stream_Head_2) {
        if (!whole())
            return;
        Sound_Stream_Head();
    } else {
        Pass_Whole_Element();
    }

    ++Frame_Count;
    if (Frame_Count >= Tag_Budget)
        Conclude_Parsing();
}

void File_Swf::Define_Sound()
{
    std::uint16_t sound_id;
    std::uint8_t flags;
    Take_U16_LE(sound_id);
    Take_U8(flags);
    Pass_Bytes(4); // sample count
    if (!Current_Element_Is_Sound())
        return;
    const auto audio = std::uint32_t(Create_Stream(Stream_Audio));
    Put_Field_Named_U32(Stream_Audio, audio, "ID", sound_id);
    Put_Sound_Fields(*this, audio, flags);
    Pass_Rest_Of_Element();
}

void File_Swf::Sound_Stream_Head()
{
    std::uint8_t flags;
    std::uint16_t sample_count;
    Pass_Bytes(1); // playback settings
    Take_U8(flags);
    Take_U16_LE(sample_count);
    if ((flags >> 4) == Sound_Format_Mp3)
        Pass_Bytes(2); // latency seek
    if (!Current_Element_Is_Sound() || sample_count == 0)
        return;
    Put_Sound_Fields(*this, std::uint32_t(Create_Stream(Stream_Audio)), flags);
}

void File_Swf::Define_Video_Stream()
{
    std::uint16_t character_id, frame_count, width, height;
    std::uint8_t codec_id;
    Take_U16_LE(character_id);
    Take_U16_LE(frame_count);
    Take_U16_LE(width);
    Take_U16_LE(height);
    Pass_Bytes(1); // flags
    Take_U8(codec_id);
    if (!Current_Element_Is_Sound())
        return;
    if (codec_id > 15)
        codec_id = 0;
    const Video_Codec_Row& row = Video_Codecs[codec_id];
    const auto video = std::uint32_t(Create_Stream(Stream_Video));
    Put_Field_Named_U32(Stream_Video, video, "ID", character_id);
    Put_Field_Named_U32(Stream_Video, video, "Width", width);
    Put_Field_Named_U32(Stream_Video, video, "Height", height);
    for (const auto& [name, text] : {std::pair{"Format", row.Format}, {"Format_Profile", row.Profile}, {"Codec", row.Codec}})
        if (*text)
            Put_Field_Named(Stream_Video, video, name, text);
    Put_Field_Named_U32(Stream_Video, video, "FrameCount", frame_count);
}

} // namespace QuorvintaLib
