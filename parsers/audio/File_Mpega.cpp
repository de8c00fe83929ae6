#include "parsers/audio/File_Mpega.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "framework/Sync_Search.h"
#include "parsers/audio/Audio_Frame_Steps.h"
#include "parsers/audio/Mpega_Tables.h"

namespace QuorvintaLib {

namespace {

// The byte scan's test: a sync word, and neither the bad bit-rate index nor the
// reserved sampling index.
bool Plausible(const std::uint8_t* b)
{
    return b[0] == 0xFF && (b[1] & 0xE0) == 0xE0 && (b[2] >> 4) != 0xF && (b[2] & 0x0C) != 0x0C;
}

// What a plausible header, a tag signature and, before the first frame, a pack start
// code begin with.
constexpr Sync_Pair Header_Start[] = {Sync_Pair{0xFF, 0xFF, 0xE0, 0xE0}};
constexpr Sync_Pair Pack_Start_Pair[] = {Exact_Pair(0x01, 0xBA, 2)}; // of 00 00 01 BA
constexpr auto Starts_After_Frames = Joined_Pairs(Header_Start, File__Tags_Helper::Signature_Starts);
constexpr auto Starts_Before_Frames = Joined_Pairs(Pack_Start_Pair, Header_Start, File__Tags_Helper::Signature_Starts);

// Two headers of one stream: the same version, layer and sampling frequency (bits 4 to 1
// of the second byte and bits 3 and 2 of the third).
bool Same_Stream(const std::uint8_t* a, const std::uint8_t* b)
{
    return (a[1] & 0x1E) == (b[1] & 0x1E) && (a[2] & 0x0C) == (b[2] & 0x0C);
}

// Signatures of files that are for other parsers, at the buffer start.
struct Foreign_Signature {
    const char* Bytes;
    std::size_t Length;
};
constexpr Foreign_Signature Foreign_Signatures[] = {
    {"RIFF", 4}, {"FWS", 3}, {"FLV", 3}, {"\x7F" "ELF", 4}, {"DPG0", 4}, {"\x30\x26\xB2\x75", 4}, {"MZ", 2},
    {"\x00\x00\x01\xBA", 4}, {"\x00\x00\x01\xB3", 4}, {"\x00\x00\x01\x00", 4}, {"DLG V1.0", 8},
};

// The codes of the atoms an MPEG-4 or QuickTime file begins with (ISO/IEC 14496-12 4.2),
// behind their 32-bit size: such a file is for its own parser, whatever its name says.
constexpr const char* Mpeg4_First_Atoms[] = {"ftyp", "moov", "mdat", "free", "skip", "wide"};

constexpr std::uint64_t Tail_Search_Bytes = 16384; // the audio read again at the end

} // namespace

// ---- Frame header ----------------------------------------------------------------------

Mpega_Frame_Header Mpega_Frame_Header::From_Bytes(const std::uint8_t* b)
{
    Mpega_Frame_Header h;
    h.Version = (b[1] >> 3) & 3;
    h.Layer = (b[1] >> 1) & 3;
    h.Protection = b[1] & 1;
    h.Bit_Rate_Index = b[2] >> 4;
    h.Sampling_Index = (b[2] >> 2) & 3;
    h.Padding = (b[2] >> 1) & 1;
    h.Mode = b[3] >> 6;
    h.Mode_Extension = (b[3] >> 4) & 3;
    h.Copyright = (b[3] >> 3) & 1;
    h.Original = (b[3] >> 2) & 1;
    h.Emphasis = b[3] & 3;
    return h;
}

std::uint32_t Mpega_Frame_Header::Sampling_Rate() const { return MpegaSamplingRate_Table[Version][Sampling_Index]; }
std::uint32_t Mpega_Frame_Header::Bit_Rate_Kbps() const
{
    return MpegaBitRate_Table[Version][Layer][Bit_Rate_Index];
}

std::uint32_t Mpega_Frame_Header::Frame_Length() const
{
    const std::uint32_t rate = Sampling_Rate();
    const std::uint32_t coefficient = MpegaFrameSize_Coefficient[Version][Layer];
    const std::uint32_t bit_rate = Bit_Rate_Kbps();
    const std::uint32_t slot = MpegaSlot_Size[Layer];
    if (!rate || !coefficient || !bit_rate || !slot)
        return 0;
    return (coefficient * bit_rate * 1000 / rate + Padding) * slot;
}

std::uint32_t Mpega_Frame_Header::Samples_Per_Frame() const
{
    if (Version == 3 && Layer == 3)
        return 384;
    if (Version != 3 && Layer == 1)
        return 576;
    return 1152;
}

// ---- Construction ------------------------------------------------------------------------

File_Mpega::File_Mpega()
{
    Owner = this;
    Parser_Name = u"Mpega";
    Needs_Sync = true;
    Scan_Limit = 0x10000;
    Takes_Container_Times = 1;
    Is_Elementary = true;
    // The parse speed was read under the global lock when the framework part was built.
    Frame_Budget = Parse_Speed >= 0.5f ? 128 : Parse_Speed >= 0.3f ? 32 : 4;
}

File_Mpega::~File_Mpega() = default;

std::uint64_t File_Mpega::End_Of_Audio() const
{
    return Input_Size == All_Ones ? All_Ones : Sat_Sub(Input_Size, End_Tags_Size);
}

bool File_Mpega::Ends_At_Audio_End(std::uint64_t offset) const
{
    return Sat_Add(Input_Position(), offset) == End_Of_Audio();
}

// ---- File header and synchronisation -------------------------------------------------

bool File_Mpega::Check_File_Header()
{
    if (!Parse_Tag_Block())
        return false;
    const std::uint64_t left = Parse_Offset < Buffer_Length ? Buffer_Length - Parse_Offset : 0;
    if (left < 8)
        return Input_Size != All_Ones && Input_Size < 8;
    const std::uint8_t* b = Buffer + Parse_Offset;
    for (const Foreign_Signature& s : Foreign_Signatures)
        if (std::memcmp(b, s.Bytes, s.Length) == 0) {
            Refuse_Format();
            return false;
        }
    for (const char* code : Mpeg4_First_Atoms)
        if (std::memcmp(b + 4, code, 4) == 0) {
            Refuse_Format();
            return false;
        }
    return true;
}

bool File_Mpega::Find_Sync_Point()
{
    bool found = false;
    if (!Check_Sync_Point(0, found))
        return false;
    if (found)
        return true;

    while (Parse_Offset <= Buffer_Length && Buffer_Length - Parse_Offset >= 4) {
        const std::uint8_t* b = Buffer + Parse_Offset;
        const std::uint64_t left = Buffer_Length - Parse_Offset;
        if (!Plausible(b)) {
            found = false;
            if (!Check_Sync_Point(0, found))
                return false;
            if (found)
                return true;
            if (Frame_Count == 0 && b[0] == 0 && b[1] == 0 && b[2] == 1 && b[3] == 0xBA && ++Pack_Start_Count >= 2) {
                Refuse_Format(); // an MPEG program stream
                return false;
            }
            // Up to the next position where a header, a tag or a counted pack start may
            // begin, this branch finds nothing again.
            const std::uint64_t limit = Signature_Free_Until(Parse_Offset + 1, Buffer_Length - 3);
            Parse_Offset = Frame_Count == 0 ? Find_Sync_Pair(Buffer, Parse_Offset + 1, limit, Starts_Before_Frames)
                                            : Find_Sync_Pair(Buffer, Parse_Offset + 1, limit, Starts_After_Frames);
            continue;
        }

        // A chain of up to four frames; the candidate is accepted where the chain ends at
        // the end of the audio (or, for a child, of its buffer).
        bool accept = false;
        bool move_on = false;
        std::uint64_t end = 0; // offset after the frames checked so far
        for (int frame = 1; frame <= 3 && !accept && !move_on; ++frame) {
            const std::uint32_t length = Mpega_Frame_Header::From_Bytes(b + end).Frame_Length();
            if (!length) {
                move_on = true;
                break;
            }
            end += length;
            if ((Is_Child && Parse_Offset + end == Buffer_Length) || Ends_At_Audio_End(end)) {
                accept = true;
                break;
            }
            if (end + 4 > left) {
                if (frame < 3)
                    return false; // wait for the next header
                // The fourth header is not buffered: a child takes the chain; a file
                // waits for it while the file can still hold it, so that the choice
                // does not depend on where a block ended, and takes the chain when the
                // file ends before a header could.
                const bool header_to_come =
                    Input_Size == All_Ones || Sat_Add(Sat_Add(Input_Position(), end), 4) <= Input_Size;
                if (Is_Child || !header_to_come) {
                    accept = true;
                    break;
                }
                return false;
            }
            if (!Check_Sync_Point(std::uint32_t(end), found))
                return false;
            if (found || Ends_At_Audio_End(end)) {
                accept = true;
                break;
            }
            // Frames of one stream keep their version, layer and sampling frequency: a
            // chain that changes them is bytes of something else that look like headers.
            if (Plausible(b + end) && !Same_Stream(b, b + end)) {
                move_on = true;
                break;
            }
            if (!Plausible(b + end)) {
                // A VBRI frame may be followed by anything: zeros up to its signature.
                if (frame == 1) {
                    std::uint64_t p = 4;
                    while (p < length && b[p] == 0)
                        ++p;
                    if (p + 4 <= length && p + 5 <= length && std::memcmp(b + p, "VBRI", 4) == 0) {
                        accept = true;
                        break;
                    }
                }
                move_on = true;
                break;
            }
            if (frame == 3)
                accept = true; // the fourth header is plausible
        }
        if (!accept) {
            ++Parse_Offset;
            continue;
        }
        if (!Is_Recognised())
            Confirm_Format();
        return true;
    }

    // Fewer than four bytes: keep only what may start a header, a tag signature (which
    // the tags helper must see whole) and, before the first frame, a pack start code
    // (which must be counted): however the input is cut into blocks, the same bytes are
    // looked at.
    auto may_start = [&](std::uint64_t n) {
        const std::uint8_t* t = Buffer + Parse_Offset;
        if (t[0] == 0xFF && (n == 1 || (t[1] & 0xE0) == 0xE0))
            return true;
        for (const char* signature : {"ID3", "TAG", "APE", "LYR"})
            if (std::memcmp(t, signature, std::size_t(n)) == 0)
                return true;
        static constexpr std::uint8_t Pack_Start[3] = {0x00, 0x00, 0x01};
        return Frame_Count == 0 && std::memcmp(t, Pack_Start, std::size_t(n)) == 0;
    };
    for (std::uint64_t n = 3; n >= 1; --n)
        if (Parse_Offset <= Buffer_Length && Buffer_Length - Parse_Offset == n && !may_start(n))
            ++Parse_Offset;
    return false;
}

bool File_Mpega::Verify_Sync_Point()
{
    if (!Parse_Tag_Block())
        return false;
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 3)
        return false;
    const std::uint8_t* b = Buffer + Parse_Offset;
    // The usable test reads bytes 1 and 2 only.
    const std::uint8_t header[4] = {b[0], b[1], b[2], 0};
    if (!Plausible(b) || !Mpega_Frame_Header::From_Bytes(header).Frame_Length())
        In_Sync = false;
    return true;
}

// ---- Frames ---------------------------------------------------------------------------

void File_Mpega::Read_Element_Header()
{
    if (!Element_Holds(*this, 4))
        return;
    const std::uint8_t* b = Buffer + Parse_Offset;
    Header = Mpega_Frame_Header::From_Bytes(b);
    Element_Cursor = 4;
    Set_Element_Id(0);
    const std::uint32_t length = Header.Frame_Length();
    if (!length) {
        // "False start": one byte, and the search resumes after it.
        Element_Cursor = 1;
        Set_Element_Total_Size(1);
        In_Sync = false;
        return;
    }
    Set_Element_Total_Size(length);
    ++SamplingRate_Counts[Header.Sampling_Index];
    ++Mode_Counts[Header.Mode];
}

void File_Mpega::Read_Element_Body()
{
    if (Element_Length == 0)
        return;
    const std::uint32_t length = Header.Frame_Length();
    if (Element_Length + 4 < length) {
        Pass_Whole_Element(); // a frame cut short
        return;
    }
    const std::uint64_t frame_end = Sat_Add(Input_Position(), Element_Length);
    if (Frame_Count < 3) {
        // The bytes a Xing header counts follow its frame; a VBRI header counts its own.
        // Only a header that gave the audio size is checked against the input later.
        const std::uint64_t size_before = Audio_Size;
        std::uint64_t counted_from = All_Ones;
        if (Read_Xing_Header())
            counted_from = frame_end;
        else if (Read_Vbri_Header())
            counted_from = Sat_Sub(Input_Position(), 4);
        if (Audio_Size != size_before)
            Vbr_Bytes_From = counted_from;
        Element_Cursor = 0;
    }
    if (frame_end == End_Of_Audio())
        Frame_Budget = Frame_Count;
    Count_Audio_Frame(*this);
    Audio_End_Offset = frame_end;
    const std::uint32_t rate = Header.Sampling_Rate();
    Advance_Frame_Times(*this, Round_Half_Up(double(Header.Samples_Per_Frame()) / rate * 1e9));
    if (Encoded_Library_Text.empty() && (Frame_Count <= Frame_Budget || frame_end == End_Of_Audio())) {
        Detect_Encoder();
        Element_Cursor = 0;
    }
    ++BitRate_Counts[std::uint16_t(Header.Bit_Rate_Kbps())];
    Element_Cursor = Element_Length;
    if (Is_Populated() || !Current_Element_Is_Sound())
        return;

    if (Is_Child && BitRate_Counts.size() >= 2 && !Encoded_Library_Text.empty())
        Frame_Budget = Frame_Count; // seen enough
    if (Frame_Count >= Frame_Budget) {
        Populate_Streams();
        if (Is_Child)
            return;
        if (Parse_Speed < 1.0f) {
            // The last frames are read again for the end of the audio.
            Jump_Back_From_End(Tail_Search_Bytes);
            Audio_End_Offset = All_Ones;
        }
        return;
    }
    if (!Is_Child && End_Of_Audio() != All_Ones && frame_end > End_Of_Audio()) {
        const std::uint64_t audio_end = End_Of_Audio();
        Reset_Position();
        Jump_To_Offset(audio_end);
    }
}

bool File_Mpega::Cut_Demux_Frame()
{
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < 4)
        return false;
    const std::uint32_t length = Mpega_Frame_Header::From_Bytes(Buffer + Parse_Offset).Frame_Length();
    if (!length)
        return true; // not a frame: nothing to cut here
    if (Parse_Offset + length > Buffer_Length)
        return false;
    Cut_Point = Parse_Offset + length;
    Emit_Cut_Frame(1);
    return true;
}

void File_Mpega::On_First_Sync() { Start_Own_Clock(*this); }

int File_Mpega::Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id)
{
    return Seek_Start_Or_Index(*this, method, value, stream_id);
}

// ---- Description ------------------------------------------------------------------------

void File_Mpega::Write_Delay(bool replace)
{
    if (!Delay_From_Leading_Bytes || Bytes_Before_Sync <= 10 || !Bit_Rate)
        return;
    Put_Field_Named_U64(Stream_Audio, 0, "Delay", Bytes_Before_Sync * 8000 / Bit_Rate, replace);
    Put_Field_Named(Stream_Audio, 0, "Delay_Source", u"Stream", true);
}

void File_Mpega::On_Populate_Streams()
{
    if (Vbr_Frame_Count == 0 && BitRate_Counts.size() >= 2)
        BitRate_Mode_Text = u"VBR";
    Ensure_Audio_Stream();

    const Mpega_Frame_Header& h = Header;
    auto put = [&](const char* name, const char16_t* text, bool replace = false) {
        if (text && *text)
            Put_Field_Named(Stream_Audio, 0, name, text, replace);
    };
    put("Format", u"MPEG Audio");
    put("Format_Version", Mpega_Version_Name[h.Version]);
    put("Format_Profile", Mpega_Layer_Name[h.Layer]);
    if (h.Mode >= 1) {
        put("Format_Settings", Mpega_Mode_Name[h.Mode]);
        put("Format_Settings_Mode", Mpega_Mode_Name[h.Mode]);
    }
    if (h.Mode_Extension >= 1) {
        put("Format_Settings", Mpega_Mode_Extension_Name[h.Mode_Extension]);
        put("Format_Settings_ModeExtension", Mpega_Mode_Extension_Name[h.Mode_Extension]);
    }
    if (h.Emphasis >= 1) {
        put("Format_Settings", Mpega_Emphasis_Name[h.Emphasis]);
        put("Format_Settings_Emphasis", Mpega_Emphasis_Name[h.Emphasis]);
    }
    put("Codec", (WideText(Mpega_Codec_Prefix[h.Version]) + Mpega_Codec_Layer[h.Layer]).c_str());
    put("Codec/String", (WideText(Mpega_Codec_Long_Name[h.Version]) + Mpega_Codec_Long_Layer[h.Layer]).c_str(), true);
    if (h.Sampling_Rate())
        Put_Field_Named_U32(Stream_Audio, 0, "SamplingRate", h.Sampling_Rate());
    Put_Field_Named_U32(Stream_Audio, 0, "Channel(s)", MpegaChannel_Count[h.Mode]);
    put("Codec_Profile", Mpega_Mode_Name[h.Mode], true);

    if (Vbr_Frame_Count == 0 && BitRate_Mode_Text != u"VBR") {
        BitRate_Mode_Text = u"CBR";
        Bit_Rate = h.Bit_Rate_Kbps() * 1000;
        Put_Field_Named_U32(Stream_General, 0, "OverallBitRate", Bit_Rate);
        Put_Field_Named_U32(Stream_Audio, 0, "BitRate", Bit_Rate);
        Write_Delay(false);
    }
    put("BitRate_Mode", BitRate_Mode_Text.c_str());
    put("BitRate_Minimum", BitRate_Minimum_Text.c_str());
    put("BitRate_Nominal", BitRate_Nominal_Text.c_str());
    Absorb_Kept_Tag();
}

void File_Mpega::On_Conclude()
{
    const Mpega_Frame_Header& h = Header;
    if (!Is_Child && Audio_Size == 0 && (Input_Size != All_Ones || Audio_End_Offset != All_Ones)) {
        // Less the leading tags: the end tags may have been read already, and must not
        // count (how far the tags behind the audio were read at this point depends on
        // how the input was cut into blocks).
        if (Audio_End_Offset != All_Ones)
            Audio_Size = Sat_Sub(Audio_End_Offset, Leading_Tags_Size);
        else
            Audio_Size = Sat_Sub(Sat_Sub(Input_Size, Leading_Tags_Size), End_Tags_Size);
    }

    // A header that counts more bytes than the file holds after it was written for a
    // longer file, cut since: its counts hold for the part that is left.
    if (!Is_Child && Input_Size != All_Ones && Vbr_Bytes_From != All_Ones && Audio_Size != 0) {
        const std::uint64_t left = Sat_Sub(Sat_Sub(Input_Size, End_Tags_Size), Vbr_Bytes_From);
        if (left < Audio_Size) {
            Vbr_Frame_Count = std::uint32_t(Round_Half_Up(double(Vbr_Frame_Count) * double(left) / double(Audio_Size)));
            Info_Frame_Count = 0; // the frames left are counted from their size
            Audio_Size = left;
        }
    }

    std::uint64_t frame_count = 0;
    const std::uint32_t rate = h.Sampling_Rate();
    if (Vbr_Frame_Count != 0) {
        frame_count = Vbr_Frame_Count;
        const std::uint64_t size =
            Audio_Size ? Audio_Size : Sat_Sub(Sat_Sub(Input_Size, End_Tags_Size), Leading_Tags_Size);
        const float average = float(double(size) / double(frame_count));
        std::uint32_t coefficient = 144;
        if (h.Layer == 3)
            coefficient = h.Version == 3 ? 48 : 24;
        else if (h.Layer == 1 && h.Version != 3)
            coefficient = 72;
        const double bit_rate = double(rate) * double(average) / coefficient;
        Bit_Rate = bit_rate >= 0 && bit_rate < 4294967295.0 ? std::uint32_t(bit_rate) : 0;
        BitRate_Mode_Text = u"VBR";
    }
    if (Audio_Size != 0) {
        if (Bit_Rate != 0) {
            Put_Field_Named_U64(Stream_General, 0, "Duration", Audio_Size * 8000 / Bit_Rate, true);
            Put_Field_Named_U32(Stream_General, 0, "OverallBitRate", Bit_Rate, true);
            Put_Field_Named_U32(Stream_Audio, 0, "BitRate", Bit_Rate, true);
            Write_Delay(true);
        }
        Put_Field_Named_U64(Stream_Audio, 0, "StreamSize", Audio_Size);
    }
    Put_Field_Named(Stream_Audio, 0, "BitRate_Mode", BitRate_Mode_Text, true);
    if (!Encoded_Library_Text.empty())
        Put_Field_Named(Stream_General, 0, "Encoded_Library", Encoded_Library_Text, true);
    Put_Field_Named(Stream_Audio, 0, "Encoded_Library", Encoded_Library_Text, true);
    Put_Field_Named(Stream_Audio, 0, "Encoded_Library_Settings", Encoded_Library_Settings_Text, true);

    // A CBR stream's Info header counts its frames as a Xing header does, unless the
    // audio holds plainly more or fewer frames of its length (a cut or joined file):
    // then the size counts them.
    const bool cbr = Read_Field_Named(Stream_Audio, 0, "BitRate_Mode") == u"CBR";
    const double mean_length = rate ? double(MpegaFrameSize_Coefficient[h.Version][h.Layer]) * h.Bit_Rate_Kbps()
                                          * 1000 / rate * MpegaSlot_Size[h.Layer]
                                    : 0;
    if (frame_count == 0 && cbr && Info_Frame_Count != 0) {
        const double held = mean_length > 0 && Audio_Size != 0 ? double(Audio_Size) / mean_length : 0;
        if (held == 0 || std::fabs(held - Info_Frame_Count) <= std::max(2.0, held / 200))
            frame_count = Info_Frame_Count;
    }
    // A top-level stream's own clock counts the frames read, which need not be all of
    // them: its length comes from its size.
    const std::uint64_t show = Frame_Info.Show_Time;
    if (Is_Child && show != All_Ones && First_Show_Time != All_Ones && show > First_Show_Time) {
        const std::uint64_t difference = show - First_Show_Time;
        Put_Field_Named_U64(Stream_Audio, 0, "Duration", Round_Half_Up(double(difference) / 1e6), true);
        if (frame_count == 0 && cbr && rate)
            frame_count = Round_Half_Up(double(difference) / 1e9 / (double(h.Samples_Per_Frame()) / rate));
    }
    if (frame_count == 0 && Audio_Size != 0 && cbr && rate) {
        // Padding makes the frames of a rate that does not divide the sampling rate
        // one slot longer now and then: their mean length counts them, not the shorter
        // length of a frame without padding.
        if (mean_length > 0)
            frame_count = Round_Half_Up(double(Audio_Size) / mean_length);
    }
    if (frame_count != 0) {
        Put_Field_Named_U64(Stream_Audio, 0, "FrameCount", frame_count, true);
        Put_Field_Named_U64(Stream_Audio, 0, "SamplingCount", frame_count * h.Samples_Per_Frame(), true);
    }
    Add_Tag_Sizes();
}

} // namespace QuorvintaLib
