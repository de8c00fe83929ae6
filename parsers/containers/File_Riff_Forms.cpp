// File_Riff: the smaller forms of the family that describe themselves from their own
// chunks: the forms named by their type alone (palettes, bitmaps, MIDI, movies, MPEG
// audio), CD audio track descriptors (CDDA), titled MPEG-4 wrappers (CMP4), separate
// index files (INDX), DivX menus, standard MIDI files (MThd, MTrk), Qualcomm voice files
// (QLCM) and the W3DI tag trailer.
#include "parsers/containers/File_Riff.h"

#include <cstring>

#include "util/Unsigned128.h"

namespace QuorvintaLib {

namespace {

// The forms that say no more than their type.
struct Plain_Form_Row {
    std::uint32_t Code;
    const char16_t* Format;
    std::uint32_t Kind; // File_Kind, Kind_None to leave it
};

constexpr Plain_Form_Row Plain_Forms[] = {
    {Riff_Code("PAL "), u"RIFF Palette", File_Riff::Kind_None},
    {Riff_Code("QLCM"), u"QLCM", File_Riff::Kind_None},
    {Riff_Code("RDIB"), u"RIFF DIB", File_Riff::Kind_None},
    {Riff_Code("RMID"), u"RIFF MIDI", File_Riff::Kind_None},
    {Riff_Code("RMMP"), u"RIFF MMP", File_Riff::Kind_None},
    {Riff_Code("RMP3"), u"RMP3", File_Riff::Kind_Rmp3},
};

// CD-DA: 75 frames a second, 2352 bytes a frame (IEC 60908).
constexpr std::uint32_t Cd_Frames_Per_Second = 75;
constexpr std::uint32_t Cd_Frames_Per_Minute = 75 * 60;
constexpr std::uint64_t Cd_Frame_Bytes = 2352;

// The QLCM codecs by the first three fields of their GUID, as written
// {Data1-Data2-Data3-...}.
struct Qlcm_Codec_Row {
    std::uint64_t Guid_Start;
    const char16_t* Name;
};
constexpr Qlcm_Codec_Row Qlcm_Codecs[] = {
    {0x5E7F6D41B11511D0ull, u"QCELP"},
    {0x5E7F6D42B11511D0ull, u"QCELP"},
    {0xE689D48D907646B5ull, u"EVRC"},
    {0x8D7C2B75A797ED49ull, u"SMV"},
};
constexpr std::uint64_t Qlcm_Reserved_Bytes = 20;

constexpr std::uint64_t Index_Entry_Bytes = 24;
constexpr std::uint64_t W3di_Footer_Bytes = 8;

} // namespace

void File_Riff::Plain_Form()
{
    for (const Plain_Form_Row& row : Plain_Forms) {
        if (row.Code != std::uint32_t(Element_Id))
            continue;
        Confirm_Format();
        Put_Field_Named(Stream_General, 0, "Format", row.Format);
        if (row.Kind != Kind_None)
            File_Kind = row.Kind;
        return;
    }
}

void File_Riff::Pal_Form() { Plain_Form(); }
void File_Riff::Qlcm_Form() { Plain_Form(); }
void File_Riff::Rdib_Form() { Plain_Form(); }
void File_Riff::Rmid_Form() { Plain_Form(); }
void File_Riff::Rmmp_Form() { Plain_Form(); }
void File_Riff::Rmp3_Form() { Plain_Form(); }

void File_Riff::Cdda_Form() { Confirm_Format(); }

void File_Riff::Cdda_Fmt()
{
    std::uint16_t version;
    Take_U16_LE(version);
    if (version != 1) {
        Pass_Rest_Of_Element();
        return;
    }
    std::uint16_t track;
    std::uint32_t serial;
    std::uint8_t start[3];
    std::uint8_t length[3];
    Take_U16_LE(track);
    Take_U32_LE(serial);
    Pass_Bytes(4); // start sector
    Pass_Bytes(4); // length in sectors
    // Frame, second and minute: the redbook times say what the sector counts say, and are
    // what the descriptor writers fill in reliably.
    for (std::uint8_t& b : start)
        Take_U8(b);
    Pass_Bytes(1);
    for (std::uint8_t& b : length)
        Take_U8(b);
    Pass_Bytes(1);
    if (!Current_Element_Is_Sound())
        return;
    const std::uint32_t start_frames = start[0] + start[1] * Cd_Frames_Per_Second + start[2] * Cd_Frames_Per_Minute;
    const std::uint32_t length_frames = length[0] + length[1] * Cd_Frames_Per_Second + length[2] * Cd_Frames_Per_Minute;

    Put_Field_Named_U32(Stream_General, 0, "Track/Position", track);
    Put_Field_Named(Stream_General, 0, "Format", u"CDDA");
    Put_Field_Named(Stream_General, 0, "Format/Info", u"Compact Disc for Digital Audio");
    Put_Field_Named_U32(Stream_General, 0, "UniqueID", serial);
    // The .cda file stands for the track: its size is that of the track's audio.
    Put_Field_Named_U64(Stream_General, 0, "FileSize", Sat_Add(Input_Size, length_frames * Cd_Frame_Bytes), true);

    const auto audio = std::uint32_t(Create_Stream(Stream_Audio));
    Put_Field_Named(Stream_Audio, audio, "Format", u"PCM");
    Put_Field_Named(Stream_Audio, audio, "Format_Settings_Endianness", u"Little");
    Put_Field_Named_U32(Stream_Audio, audio, "BitDepth", 16);
    Put_Field_Named_U32(Stream_Audio, audio, "Channel(s)", 2);
    Put_Field_Named_U32(Stream_Audio, audio, "SamplingRate", 44100);
    Put_Field_Named_U32(Stream_Audio, audio, "FrameRate", Cd_Frames_Per_Second);
    Put_Field_Named_U32(Stream_Audio, audio, "BitRate", 1411200);
    Put_Field_Named(Stream_Audio, audio, "Compression_Mode", u"Lossless");
    Put_Field_Named_U32(Stream_Audio, audio, "FrameCount", length_frames);
    const float duration = float(length_frames) * 1000 / float(Cd_Frames_Per_Second);
    const float delay = float(start_frames) * 1000 / float(Cd_Frames_Per_Second);
    Put_Field_Named_U64(Stream_Audio, audio, "Duration", Round_Half_Up(duration));
    Put_Field_Named_U64(Stream_Audio, audio, "Delay", Round_Half_Up(delay));
    Enough_Seen();
}

void File_Riff::Cmp4_Form()
{
    Confirm_Format();
    WideText title;
    Take_Text_Local(Element_Length, title);
    if (!Current_Element_Is_Sound())
        return;
    Put_Field_Named(Stream_General, 0, "Format", u"CMP4");
    Put_Field_Named(Stream_General, 0, "Title", title);
}

void File_Riff::Indx_Form_Item()
{
    Current_Stream_Id = std::uint32_t(Element_Id) & 0xFFFF0000u;
    if ((Current_Stream_Id >> 16) == 0x6978) { // "ix##": a standard index (OpenDML 1.02)
        std::uint16_t longs_per_entry;
        std::uint8_t subtype;
        std::uint8_t type;
        std::uint32_t entries;
        std::uint32_t chunk_id;
        Take_U16_LE(longs_per_entry);
        Take_U8(subtype);
        Take_U8(type);
        Take_U32_LE(entries);
        Take_U32_BE(chunk_id);
        Pass_Bytes(12); // base offset, reserved
        // One pass over the entries, checked against the chunk: the count drives nothing.
        const unsigned __int128 bytes = static_cast<unsigned __int128>(entries) * Index_Entry_Bytes;
        Pass_Bytes(bytes > All_Ones ? All_Ones : std::uint64_t(bytes));
    }
    // A separate index does not describe this file's chunks.
    Chunk_Index.clear();
    Chunk_Index_Cursor = Chunk_Index.end();
}

void File_Riff::Menu_Form()
{
    const auto menu = std::uint32_t(Create_Stream(Stream_Menu));
    Put_Field_Named(Stream_Menu, menu, "Format", u"DivX Menu");
    Put_Field_Named(Stream_Menu, menu, "Codec", u"DivX");
}

void File_Riff::Midi_Header()
{
    // MThd: format, number of tracks, division (Standard MIDI Files 1.0).
    if (Element_Length != 6) {
        Distrust_Current_Element();
        return;
    }
    Pass_Bytes(6);
    if (!Current_Element_Is_Sound()) {
        Refuse_Format();
        return;
    }
    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"MIDI");
}

void File_Riff::Midi_Track()
{
    Stay_In_Element = false;
    if (!Whole_Or_Wait())
        return;
    Pass_Rest_Of_Element();
    if (!Current_Element_Is_Sound())
        return;
    const auto audio = std::uint32_t(Create_Stream(Stream_Audio));
    Put_Field_Named(Stream_Audio, audio, "Format", u"MIDI");
    Put_Field_Named(Stream_Audio, audio, "Codec", u"Midi");
    Enough_Seen();
}

void File_Riff::Qlcm_Fmt()
{
    std::uint8_t major;
    std::uint8_t minor;
    OrnLib::Unsigned128 codec;
    std::uint16_t codec_version;
    WideText codec_name;
    std::uint16_t bit_rate;
    std::uint16_t packet_size;
    std::uint16_t block_size;
    std::uint16_t sampling_rate;
    std::uint16_t sample_size;
    std::uint32_t rates;
    Take_U8(major);
    Take_U8(minor);
    Take_Guid(codec);
    Take_U16_LE(codec_version);
    Take_Text_Local(80, codec_name);
    Take_U16_LE(bit_rate);
    Take_U16_LE(packet_size);
    Take_U16_LE(block_size);
    Take_U16_LE(sampling_rate);
    Take_U16_LE(sample_size);
    Take_U32_LE(rates);
    // The rate entries: as many as the chunk holds, whatever the count says.
    Push_Element();
    for (std::uint32_t i = 0; i < rates && Element_Cursor <= Element_Length && Element_Length - Element_Cursor >= 4; ++i)
        Pass_Bytes(4);
    Pop_Element();
    // Five reserved words, the last only in the longer form of the chunk.
    const std::uint64_t left = Element_Cursor <= Element_Length ? Element_Length - Element_Cursor : 0;
    Pass_Bytes(left == Qlcm_Reserved_Bytes ? Qlcm_Reserved_Bytes : Qlcm_Reserved_Bytes - 4);
    if (Element_Cursor != Element_Length) {
        Distrust_Current_Element();
        return;
    }
    if (!Current_Element_Is_Sound())
        return;

    const auto audio = std::uint32_t(Create_Stream(Stream_Audio));
    // The GUID's first eight bytes hold Data1 (32 bits), Data2 and Data3 (16 bits each),
    // each little-endian.
    const std::uint64_t high = codec.High;
    const std::uint64_t guid_start = (high & 0xFFFFFFFFull) << 32 | ((high >> 32) & 0xFFFF) << 16 | high >> 48;
    for (const Qlcm_Codec_Row& row : Qlcm_Codecs)
        if (row.Guid_Start == guid_start) {
            Put_Field_Named(Stream_Audio, 0, "Format", row.Name);
            Put_Field_Named(Stream_Audio, 0, "Codec", row.Name);
            break;
        }
    Put_Field_Named_U32(Stream_Audio, audio, "BitRate", bit_rate);
    Put_Field_Named_U32(Stream_Audio, audio, "SamplingRate", sampling_rate);
    Put_Field_Named_U32(Stream_Audio, audio, "BitDepth", sample_size);
    Put_Field_Named_U32(Stream_Audio, audio, "Channel(s)", 1);
}

void File_Riff::W3di_Trailer()
{
    // Six texts, each ended by a zero byte: title, performer, album, a fourth text whose
    // meaning is not known, genre, comment; then the track number and the footer.
    WideText texts[6];
    for (WideText& text : texts) {
        const std::uint64_t start = Element_Cursor;
        if (start >= Element_Length)
            return;
        const void* zero = std::memchr(Buffer + Parse_Offset + start, 0, std::size_t(Element_Length - start));
        if (!zero)
            return; // the text runs to the end of the trailer
        const auto length = std::uint64_t(static_cast<const std::uint8_t*>(zero) - (Buffer + Parse_Offset + start));
        Take_Text_Local(length, text);
        Pass_Bytes(1);
    }
    std::uint32_t track;
    Take_U32_LE(track);
    const std::uint64_t footer = Sat_Sub(Element_Length, W3di_Footer_Bytes);
    if (Element_Cursor <= footer)
        Pass_Bytes(footer - Element_Cursor);
    else
        Distrust_Current_Element();
    Push_Element();
    Pass_Bytes(W3di_Footer_Bytes); // trailer size, "W3DI"
    Pop_Element();
    if (!Current_Element_Is_Sound())
        return;
    static const char* const names[] = {"Track", "Performer", "Album", "Unknown", "Genre", "Comment"};
    for (std::size_t i = 0; i < 6; ++i)
        if (!texts[i].empty())
            Put_Field_Named(Stream_General, 0, names[i], texts[i]);
    Put_Field_Named_U32(Stream_General, 0, "Track/Position", track);
}

} // namespace QuorvintaLib
