// The first sector of a DVD-Video information file: identification, the information
// management table, the stream attributes and the sector map (DVD-Video 1.0, part 3,
// 4.1 and 4.2: VMGI_MAT and VTSI_MAT).
#include "parsers/disc/File_Dvdv.h"

#include <cstring>

namespace QuorvintaLib {

namespace {

// The 8 identification bytes and 4 kind bytes are already taken when a header reader starts, so
// its first skip subtracts them: 0x1C - 12 leaves 16 bytes.
constexpr std::uint64_t Identification_Size = 12;
// At 2048 bytes a sector, 2^43 bytes hold 2^32 sectors, as many as a 32-bit sector number can
// name, so a file this large puts no bound on the last sector.
constexpr std::uint64_t Large_File = std::uint64_t(1) << 43;

const char16_t* const Video_Format[4] = {u"MPEG Video", u"MPEG Video", u"", u""};
const char16_t* const Video_Format_Version[4] = {u"Version 1", u"Version 2", u"", u""};
const char16_t* const Video_Codec[4] = {u"MPEG-1V", u"MPEG-2V", u"", u""};
const std::uint16_t Video_Width[8] = {720, 704, 352, 352, 0, 0, 0, 0};
// The first index is the standard, the second the resolution. Both codes can run past these
// bounds, so the reader tests them before the lookup.
const std::uint16_t Video_Height[2][4] = {{480, 480, 480, 240}, {576, 576, 576, 288}};
const float Video_Aspect[4] = {1.333f, 0.0f, 0.0f, 1.778f};
const float Video_Frame_Rate[4] = {29.970f, 25.000f, 0.0f, 0.0f};

const char16_t* const Audio_Format[8] = {u"AC-3", u"", u"MPEG Audio", u"MPEG Audio", u"PCM", u"", u"DTS", u"SDDS"};
const char16_t* const Audio_Format_Profile[8] = {u"", u"", u"Version 1", u"Version 2", u"", u"", u"", u""};
const char16_t* const Audio_Codec[8] = {u"AC3", u"", u"MPEG-1A", u"MPEG-2A", u"LPCM (Big Endian)", u"", u"DTS", u"SDDS"};
const std::uint32_t Audio_Sampling_Rate[4] = {48000, 0, 0, 0};
const char16_t* const Audio_Bit_Depth[4] = {u"16", u"20", u"24", u"DRC"};
const char16_t* const Audio_Language_More[8] = {u"", u"", u"For visually impaired", u"Director's comments",
                                                u"Director's comments", u"", u"", u""};
// Karaoke mode: the channels of the mix.
const char16_t* const Karaoke_Positions[8][2] = {
    {u"Front: L R", u"2/0/0"},
    {u"Front: C", u"1/0/0"},
    {u"Front: L R", u"2/0/0"},
    {u"Front: L C R", u"3/0/0"},
    {u"Front: L R,   Side: C", u"2/1/0"},
    {u"Front: L C R, Side: C", u"3/1/0"},
    {u"Front: L R,   Side: L R", u"2/2/0"},
    {u"Front: L C R, Side: L R", u"3/2/0"},
};

const char16_t* const Subpicture_Language_More[16] = {
    u"",      u"Normal", u"Large", u"Children", u"", u"", u"Large", u"Children", u"", u"Forced", u"", u"", u"",
    u"Director comments", u"Director comments large", u"Director comments children"};

// A language code of up to three bytes in the local code page, ending at the first zero;
// empty when it starts outside ASCII, and the withdrawn code "iw" written "he".
WideText Language_Of(std::uint32_t bytes)
{
    // The first byte sits in the highest of the 24 bits: 0x656E00 gives e, n and a zero, so a
    // length of 2 and the text "en".
    const char text[3] = {char(bytes >> 16), char(bytes >> 8), char(bytes)};
    if (static_cast<unsigned char>(text[0]) >= 0x80)
        return WideText();
    std::size_t length = 0;
    while (length < 3 && text[length])
        ++length;
    WideText language;
    language.Decode_Local_Counted(text, length);
    if (language == u"iw")
        return WideText(u"he");
    return language;
}

} // namespace

File_Dvdv::File_Dvdv()
{
    Parser_Name = u"DVD Video";
}

File_Dvdv::~File_Dvdv() = default;

void File_Dvdv::Read_File_Header()
{
    std::uint64_t identification;
    std::uint32_t kind;
    Take_U64_BE(identification);
    Take_U32_BE(kind);
    // The two values have no initial value, so they are not compared until the reads are known to
    // have worked.
    if (!Current_Element_Is_Sound())
        return;
    const bool vmg = kind == 0x2D564D47;  // "-VMG"
    const bool vts = kind == 0x2D565453;  // "-VTS"
    if (identification != 0x445644564944454Full /* "DVDVIDEO" */ || (!vmg && !vts)) {
        Refuse_Format();
        return;
    }
    // The header is read again from its start after a request for more data; the flag keeps the
    // format from being written on each pass.
    if (!Format_Written) {
        Confirm_Format();
        Put_Field_Named(Stream_General, 0, "Format", u"DVD Video");
        Format_Written = true;
    }
    // The whole first sector is read at once: its attribute readers create streams, and
    // a sector cut by the block end must not create them twice. Only the end of the
    // input lets a shorter one through, whose streams are those its bytes hold.
    if (Element_Length < Sector_Size && Sat_Add(Buffer_Start, Buffer_Length) < Input_Size) {
        // A 4096-byte input with 512 bytes at hand waits here; a 1500-byte input that is all at
        // hand goes on.
        Ask_More_Data();
        return;
    }
    if (vmg)
        Read_Vmg_Header();
    else
        Read_Vts_Header();
}

// Slots beyond the count are passed over at full size, so the block has a fixed length: 2 bytes
// for video, 2 for the audio count, 64 for audio, 16 passed over, 2 for the sub-picture count and
// 6 per sub-picture slot. One slot makes 92 bytes, 32 slots make 278.
void File_Dvdv::Read_Attribute_Block(std::uint32_t subpicture_slots)
{
    Read_Video_Attributes();
    std::uint16_t audio_count = 0;
    Take_U16_BE(audio_count);
    for (std::uint32_t i = 0; i < 8; ++i) {
        if (i < audio_count)
            Read_Audio_Attributes();
        else
            Pass_Bytes(8);
    }
    Pass_Bytes(16);
    std::uint16_t subpicture_count = 0;
    Take_U16_BE(subpicture_count);
    for (std::uint32_t i = 0; i < subpicture_slots; ++i) {
        if (i < subpicture_count)
            Read_Subpicture_Attributes();
        else
            Pass_Bytes(6);
    }
    Audio_Count = std::uint8_t(audio_count < 8 ? audio_count : 8);
}

// Walks the sector by fixed offsets: the table sectors lie from 0xC4 to 0xE0 and the attributes
// start at 0x100. When the reads do not stay sound, streams already made remain, but no profile
// and no sector map are written.
void File_Dvdv::Read_Vmg_Header()
{
    std::uint32_t last_sector = 0;
    std::uint16_t version = 0;
    std::uint32_t tables[7] = {};
    Pass_Bytes(0x1C - Identification_Size);
    Take_U32_BE(last_sector);
    Take_U16_BE(version);
    Pass_Bytes(0xC4 - 0x22);
    for (std::uint32_t& sector : tables)
        Take_U32_BE(sector);
    Pass_Bytes(0x100 - 0xE0);

    Create_Streams = true;
    Read_Attribute_Block(1);
    // The 92 bytes of attributes and these 164 make 256, which ends the menu part at 0x200.
    Pass_Bytes(164);
    Pass_Bytes(Sat_Sub(Sector_Size, Element_Cursor));

    if (!Current_Element_Is_Sound())
        return;
    Put_Field_Named(Stream_General, 0, "Format_Profile", u"Menu");
    // The tables were read in the order of Table_Type, so the seven map to Tt_Srpt (9) up to
    // Vmgm_Vobu_Admap (15). A higher version gets no map here and so no walk.
    if (version <= 0x1F)
        Build_Sectors(last_sector, tables, 7, Tt_Srpt);
}

// Reads two attribute blocks, and Create_Streams decides which one counts: it is still false for
// the menu block, whose bytes are just passed, and true for the title set's.
void File_Dvdv::Read_Vts_Header()
{
    std::uint32_t last_sector = 0;
    std::uint16_t version = 0;
    std::uint32_t tables[8] = {};
    Pass_Bytes(0x1C - Identification_Size);
    Take_U32_BE(last_sector);
    Take_U16_BE(version);
    Pass_Bytes(0xC8 - 0x22);
    for (std::uint32_t& sector : tables)
        Take_U32_BE(sector);
    Pass_Bytes(0x100 - 0xE8);

    // The menu attributes: the title set's own follow at 0x200.
    Read_Attribute_Block(1);
    Pass_Bytes(164);

    Create_Streams = true;
    Read_Attribute_Block(32);
    // The 278 bytes of attributes and these 2 put the extensions at 0x318.
    Pass_Bytes(2);
    // Audio_Count now holds the title set's count, limited to 8; the one from the menu block has
    // been overwritten.
    const std::uint8_t audio_count = Audio_Count;
    for (std::uint32_t i = 0; i < 8; ++i) {
        if (i < audio_count)
            Read_Multichannel_Extension();
        else
            Pass_Bytes(24);
    }
    Pass_Bytes(Sat_Sub(Sector_Size, Element_Cursor));

    if (!Current_Element_Is_Sound())
        return;
    Put_Field_Named(Stream_General, 0, "Format_Profile", u"Program");
    if (version <= 0x1F)
        Build_Sectors(last_sector, tables, 8, Vts_Ptt_Srpt);
}

void File_Dvdv::Build_Sectors(std::uint32_t last_sector, const std::uint32_t* table_sectors, std::uint32_t count,
                              std::uint8_t first_type)
{
    // The last sector is bounded by the file: a crafted value, or all ones, must not
    // stretch the walk past the input. Without a known size the map still holds one
    // entry per table, never one per sector.
    std::uint64_t last = last_sector;
    // A file of 20480 bytes has 10 sectors: a stored last sector of 0xFFFFFFFF becomes 9, while 5
    // stays 5. The sum last + 1 is 64-bit and cannot wrap. A file shorter than one sector gives 0.
    if (Input_Size != All_Ones && Input_Size < Large_File) {
        const std::uint64_t file_sectors = Input_Size / Sector_Size;
        if (last_sector == 0xFFFFFFFF || file_sectors < last + 1)
            last = file_sectors ? file_sectors - 1 : 0;
    }
    Sectors.clear();
    Sector_Count = last + 1;
    // A table that starts after the last sector is left out; of two that name the same sector, the
    // later type replaces the earlier.
    for (std::uint32_t i = 0; i < count; ++i)
        if (table_sectors[i] <= last)
            Sectors[table_sectors[i]] = std::uint8_t(first_type + i);
}

// Takes all 16 bits before deciding anything, so the position is right for the next field even in
// the menu block of a title set, where no stream is made. The audio and sub-picture readers keep
// the same order.
void File_Dvdv::Read_Video_Attributes()
{
    std::uint8_t coding = 0, standard = 0, aspect = 0, resolution = 0, bit_rate_mode = 0;
    Bits_Start();
    Take_Bits_U8(2, coding);
    Take_Bits_U8(2, standard);
    Take_Bits_U8(2, aspect);
    Pass_Bits(4);
    Take_Bits_U8(3, resolution);
    Pass_Bits(1);
    Take_Bits_U8(1, bit_rate_mode);
    Pass_Bits(1);
    Bits_Stop();
    if (!Current_Element_Is_Sound() || !Create_Streams)
        return;

    const std::uint32_t s = std::uint32_t(Create_Stream(Stream_Video));
    Put_Field_Named(Stream_Video, s, "Format", Video_Format[coding]);
    Put_Field_Named(Stream_Video, s, "Format_Version", Video_Format_Version[coding]);
    Put_Field_Named(Stream_Video, s, "Codec", Video_Codec[coding]);
    Put_Field_Named_U32(Stream_Video, s, "Width", Video_Width[resolution]);
    // Standard 1 with resolution 3 gives 288; a code outside the table gives 0 instead of reading
    // past it.
    Put_Field_Named_U32(Stream_Video, s, "Height", standard < 2 && resolution < 4 ? Video_Height[standard][resolution] : 0);
    Put_Field_Named(Stream_Video, s, "DisplayAspectRatio", WideText::Text_Of_F32(Video_Aspect[aspect], 3), true);
    Put_Field_Named_F32(Stream_Video, s, "FrameRate", Video_Frame_Rate[standard], 3);
    Put_Field_Named(Stream_Video, s, "BitRate_Mode", bit_rate_mode ? u"CBR" : u"VBR");
    Put_Field_Named(Stream_Video, s, "ID", u"224");
    Put_Field_Named(Stream_Video, s, "ID/String", u"224 (0xE0)", true);
}

void File_Dvdv::Read_Audio_Attributes()
{
    std::uint8_t coding = 0, application = 0, quantization = 0, frequency = 0, channels = 0;
    std::uint32_t language_bytes = 0;
    std::uint8_t extension = 0, karaoke = 0;
    Bits_Start();
    Take_Bits_U8(3, coding);
    Pass_Bits(1);
    Pass_Bits(2);
    Take_Bits_U8(2, application);
    Take_Bits_U8(2, quantization);
    Take_Bits_U8(2, frequency);
    Take_Bits_U8(4, channels);
    Bits_Stop();
    Take_U24_BE(language_bytes);
    Take_U8(extension);
    Pass_Bytes(1);
    // Either branch takes the eighth and last byte of the slot, so slots stay aligned; for karaoke
    // (1) it holds the channel mode.
    if (application == 1) {
        Bits_Start();
        Pass_Bits(1);
        Take_Bits_U8(3, karaoke);
        Pass_Bits(2);
        Pass_Bits(1);
        Pass_Bits(1);
        Bits_Stop();
    } else {
        Pass_Bytes(1);
    }
    if (!Current_Element_Is_Sound() || !Create_Streams)
        return;

    const std::uint32_t s = std::uint32_t(Create_Stream(Stream_Audio));
    Put_Field_Named(Stream_Audio, s, "Format", Audio_Format[coding]);
    Put_Field_Named(Stream_Audio, s, "Format_Profile", Audio_Format_Profile[coding]);
    Put_Field_Named(Stream_Audio, s, "Codec", Audio_Codec[coding]);
    Put_Field_Named_U32(Stream_Audio, s, "SamplingRate", Audio_Sampling_Rate[frequency]);
    // Stored as one less than the number of channels: 5 means 6.
    Put_Field_Named_U32(Stream_Audio, s, "Channel(s)", std::uint32_t(channels) + 1);
    if (coding == 3)
        Put_Field_Named(Stream_Audio, s, "BitDepth", Audio_Bit_Depth[quantization]);
    else if (coding == 4 && application != 0)
        Put_Field_Named(Stream_Audio, s, "BitDepth", u"DRC");
    Put_Field_Named(Stream_Audio, s, "Language", Language_Of(language_bytes));
    if (extension < 8)
        Put_Field_Named(Stream_Audio, s, "Language_More", Audio_Language_More[extension]);
    // The mode is a 3-bit code, so it stays within the eight rows: mode 5 gives 3/1/0.
    if (coding == 0 && application == 1) {
        Put_Field_Named(Stream_Audio, s, "ChannelPositions", Karaoke_Positions[karaoke][0], true);
        Put_Field_Named(Stream_Audio, s, "ChannelPositions/String2", Karaoke_Positions[karaoke][1], true);
    }
}

void File_Dvdv::Read_Subpicture_Attributes()
{
    std::uint8_t coding = 0, extension = 0;
    std::uint32_t language_bytes = 0;
    Bits_Start();
    Take_Bits_U8(3, coding);
    Pass_Bits(3);
    Pass_Bits(2);
    Bits_Stop();
    Pass_Bytes(1);
    Take_U24_BE(language_bytes);
    Take_U8(extension);
    if (!Current_Element_Is_Sound() || !Create_Streams)
        return;

    const std::uint32_t s = std::uint32_t(Create_Stream(Stream_Text));
    // Another coding still makes a stream, with its language but no format.
    if (coding == 0) {
        Put_Field_Named(Stream_Text, s, "Format", u"RLE");
        Put_Field_Named(Stream_Text, s, "BitDepth", u"2");
        Put_Field_Named(Stream_Text, s, "Codec", u"2-bit RLE");
    }
    Put_Field_Named(Stream_Text, s, "Language", Language_Of(language_bytes));
    if (extension < 16)
        Put_Field_Named(Stream_Text, s, "Language_More", Subpicture_Language_More[extension]);
}

void File_Dvdv::Read_Multichannel_Extension()
{
    // The karaoke channel assignments; nothing of them is described.
    Pass_Bytes(24);
}

void File_Dvdv::On_Conclude()
{
    // A file's walk is over: a later reset or seek ends at once.
    if (!File_Name.empty()) {
        // A Sector_Count of 0 means no walk, so the map and the count are emptied together.
        // Without a file name both are kept.
        Sectors.clear();
        Sector_Count = 0;
    }
}

} // namespace QuorvintaLib
