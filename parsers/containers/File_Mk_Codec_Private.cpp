// File_Mk: the CodecPrivate element. It goes to the track's sub-parser, or is kept until
// the codec setup has run; the Windows structures of "A_MS/ACM" (WAVEFORMATEX) and
// "V_MS/VFW/FOURCC" (BITMAPINFOHEADER) are read by the container itself.
#include "parsers/containers/File_Mk.h"

#include "config/Options_Global.h"
#include "parsers/containers/Riff_Bitmap_Info.h"
#include "parsers/containers/Riff_Wave_Extensible.h"

namespace QuorvintaLib {

namespace {

// Chooses what happens to a codec setup blob by what is already known of its track. A track with a
// parser has the bytes fed to it; with no record or no CodecID yet, they are held in
// Pending_Codec_Private until Replay_Codec_Private sends them through Read_Codec_Private again.
// Otherwise two Windows codec IDs have their header decoded here. Those readers set Codec_Id and
// Codec_Id_Family and write the stream fields before calling Setup_Codec, then deal with the bytes
// after the fixed header.
constexpr std::uint16_t Tag_Extensible = 0xFFFE;

// True only if all four bytes lie in 0x20 to 0x7E: 0x48323634 ("H264") passes, while 0x00000001
// fails on its zero bytes.
bool Is_Printable(std::uint32_t code)
{
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t c = (code >> shift) & 0xFF;
        if (c < 0x20 || c > 0x7E)
            return false;
    }
    return true;
}

} // namespace

void File_Mk::Read_Codec_Private()
{
    const auto found = Tracks.find(Track_Number);
    if (found != Tracks.end() && found->second.Parser) {
        Mk_TrackRecord& track = found->second;
        Feed_Child_Rest_Of_Element(track.Parser.get());
        if (track.Parser->Is_Done() && track.Wants_Frames) {
            track.Wants_Frames = false;
            --Tracks_Wanted;
        }
        return;
    }
    if (found == Tracks.end()
        || Read_Field_Named(found->second.Stream_Kind, Position_Of_Track(found->second), "CodecID").empty()) {
        // Met before the codec setup: kept, and replayed once the setup has run.
        const std::uint64_t size = Sat_Sub(Element_Length, Element_Cursor);
        // Taken before Pass_Bytes moves the cursor; the bytes are copied only if the element
        // proved sound.
        const std::uint8_t* bytes = Buffer + Parse_Offset + Element_Cursor;
        Pass_Bytes(size);
        if (Sound()) {
            Pending_Codec_Private.assign(bytes, bytes + size);
            Has_Pending_Codec_Private = true;
        }
        return;
    }
    const Mk_TrackRecord& track = found->second;
    const WideText codec_id = Read_Field_Named(track.Stream_Kind, Position_Of_Track(track), "CodecID");
    if (track.Stream_Kind == Stream_Audio && codec_id == u"A_MS/ACM")
        Read_Wave_Format();
    else if (track.Stream_Kind == Stream_Video && codec_id == u"V_MS/VFW/FOURCC")
        Read_Bitmap_Info();
}

// Does nothing until both the track number and the track type are known, so it can be called
// before either has been read.
void File_Mk::Replay_Codec_Private()
{
    if (!Has_Pending_Codec_Private || Track_Number == All_Ones || Track_Type == All_Ones)
        return;
    // Moved into a local because Read_Codec_Private may assign Pending_Codec_Private again while
    // these bytes are being read.
    const std::vector<std::uint8_t> copy = std::move(Pending_Codec_Private);
    Pending_Codec_Private.clear();
    Has_Pending_Codec_Private = false;

    // The copy stands in for the current element for the length of the read.
    const Element_Stack_Entry entry = Element_Stack[Level];
    // The flags describe the element really open, not the copy, so they are overridden for the
    // read and the saved entry is put back afterwards.
    Element_Stack[Level].Waiting = false;
    Element_Stack[Level].Untrusted = false;
    Element_Stack[Level].Whole = true;
    Read_Copy_As_Element(copy, Buffer_Start, Element_Cursor, [&] { Read_Codec_Private(); });
    Element_Stack[Level] = entry;
    // If CodecID was still empty, the read has stored the data again; dropping it keeps it from
    // being replayed into a later track.
    Pending_Codec_Private.clear();
    Has_Pending_Codec_Private = false;
}

// ---- WAVEFORMATEX ---------------------------------------------------------------------------

void File_Mk::Read_Wave_Format()
{
    std::uint16_t tag = 0, channels = 0, bits = 0, extension = 0;
    std::uint32_t rate = 0, bytes_per_second = 0;
    Take_U16_LE(tag);
    Take_U16_LE(channels);
    Take_U32_LE(rate);
    Take_U32_LE(bytes_per_second);
    Pass_Bytes(2); // block align
    Take_U16_LE(bits);
    // The extension size is optional: a 16-byte structure ends after the bit depth and is still
    // accepted.
    const bool has_extension = Sat_Sub(Element_Length, Element_Cursor) >= 2;
    if (has_extension)
        Take_U16_LE(extension);
    // Nothing has been stored yet, so a truncated structure leaves no partial fields.
    if (!Sound())
        return;
    Avg_Bytes_Per_Sec = bytes_per_second;
    const std::uint32_t position = Position_Of(Last_Position);
    // The format tag becomes hexadecimal text, so 0xFFFE gives "FFFE".
    WideText codec = WideText::Text_Of_U32(tag, 16);
    codec.Uppercase_In_Place();
    Codec_Id_Family = CodecId_Riff;
    Codec_Id = codec;
    Expand_Codec_Id(Stream_Audio, position, CodecId_Riff, codec);
    Put_Field_Named(Stream_Audio, position, "Codec", codec, true);
    Put_Field_Named(Stream_Audio, position, "Codec/CC", codec);
    Put_Field_Named(Stream_Audio, position, "Channel(s)", WideText::Text_Of_U32(channels == 5 ? 6 : channels), true);
    Put_Field_Named(Stream_Audio, position, "SamplingRate", WideText::Text_Of_U32(rate), true);
    // Widened before multiplying, since a 32-bit product would wrap from 536870912 bytes per
    // second; 16000 gives 128000.
    Put_Field_Named(Stream_Audio, position, "BitRate", WideText::Text_Of_U64(std::uint64_t(bytes_per_second) * 8), true);
    if (bits != 0)
        Put_Field_Named(Stream_Audio, position, "BitDepth", WideText::Text_Of_U32(bits));
    Setup_Codec();
    // Current_Track() inserts a missing record, so without this test an unset number would add a
    // bogus track. Fill_Delay prefers this rate when turning skipped bytes into milliseconds.
    if (Track_Number != All_Ones)
        Current_Track().Avg_Bytes_Per_Sec = bytes_per_second;
    if (!has_extension || extension == 0)
        return;
    if (tag == Tag_Extensible)
        Read_Wave_Format_Extensible();
    else
        Pass_Bytes(extension);
}

void File_Mk::Read_Wave_Format_Extensible()
{
    Riff_Read_Wave_Format_Extensible(*this, Position_Of(Last_Position), [](const WideText& codec) {
        Mk_Codec_Settings settings;
        settings.Kind = Stream_Audio;
        settings.Codec_Id = codec;
        return Make_Mk_Codec_Parser(Mk_Codec::Pcm, settings);
    });
}

// ---- BITMAPINFOHEADER -----------------------------------------------------------------------

void File_Mk::Read_Bitmap_Info()
{
    std::uint32_t width = 0, height_bits = 0, code = 0;
    std::uint16_t bit_count = 0;
    Pass_Bytes(4); // header size
    Take_U32_LE(width);
    Take_U32_LE(height_bits);
    Pass_Bytes(2); // planes
    Take_U16_LE(bit_count);
    // Read big-endian so that the first character lands in the top byte.
    Take_U32_BE(code);
    Pass_Bytes(20); // image size, resolutions, colours used and important
    if (!Sound())
        return;
    const std::uint32_t position = Position_Of(Last_Position);
    // Any other code writes no fields here and leaves Codec_Id as it was, but Setup_Codec still
    // runs.
    if (Is_Printable(code) || code == 0) {
        Codec_Id_Family = CodecId_Riff;
        WideText code_text;
        code_text.Format_Code4(code);
        // The codec set-up goes by the table's key; the fields keep the code as written.
        Codec_Id = code_text;
        if (code != 0) {
            Codec_Id = Riff_Expand_Codec_Id(*this, Stream_Video, position, code_text);
            Put_Field_Named(Stream_Video, position, "Codec", code_text, true);
            Put_Field_Named(Stream_Video, position, "Codec/CC", code_text);
        } else {
            Put_Field_Named(Stream_Video, position, "Format", u"RGB", true);
            Put_Field_Named(Stream_Video, position, "Codec", u"RGB", true);
        }
        // A negative height is a bitmap stored top-down: its height is the absolute value.
        const std::int64_t height = std::int32_t(height_bits);
        Put_Field_Named(Stream_Video, position, "Width", WideText::Text_Of_U32(width), true);
        // The 64-bit type makes the negation safe even for the lowest 32-bit value; 0xFFFFFE20 is
        // -480 and gives 480.
        Put_Field_Named(Stream_Video, position, "Height", WideText::Text_Of_S64(height < 0 ? -height : height), true);
        Riff_Bitmap_Info info;
        info.Compression = code;
        info.Bit_Count = bit_count;
        info.Kind = Stream_Video;
        info.Position = position;
        info.Codec = Riff_Video_Codec_Text(code);
        info.Key = Riff_Codec_Key(Stream_Video, info.Codec);
        info.Format = Global_Options().Lookup_CodecId(CodecId_Riff, Stream_Video, info.Key, 1);
        Riff_Describe_Bit_Depth(*this, info);
    }
    Setup_Codec();
    // What follows the 40 header bytes is the codec's own data.
    if (Sat_Sub(Element_Length, Element_Cursor) == 0)
        return;
    // Looked up only after Setup_Codec, so that a parser created there receives the data.
    const auto found = Tracks.find(Track_Number);
    if (found != Tracks.end() && found->second.Parser)
        Feed_Child_Rest_Of_Element(found->second.Parser.get());
    else
        Pass_Rest_Of_Element();
}

} // namespace QuorvintaLib
