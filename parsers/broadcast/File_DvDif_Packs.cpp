// File_DvDif: the readers of the 77 data bytes of each DIF block and of the 5-byte
// packs (IEC 61834-4) that the subcode, VAUX and AAUX areas carry.
#include "parsers/broadcast/File_DvDif.h"

#include <array>
#include <iterator>

#include "config/Field_Index.h"
#include "config/Options_PerFile.h"
#include "parsers/broadcast/File_DvDif_Layout.h"
#include "parsers/text/File_Eia608.h"

namespace QuorvintaLib {

namespace {

using DvDif_Layout::Block_Data_Bytes;

// `count` bits of a pack's 32 data bits (PC1 to PC4, PC1 the most significant byte),
// starting `shift` bits above the least significant bit of PC4.
constexpr std::uint32_t Bits_Of(std::uint32_t data, unsigned shift, unsigned count)
{
    return (data >> shift) & ((1u << count) - 1);
}

// Two BCD digits: tens in `tens_bits` bits at `shift` + 4, units in 4 bits at `shift`.
constexpr std::uint32_t Bcd_Of(std::uint32_t data, unsigned shift, unsigned tens_bits)
{
    return Bits_Of(data, shift + 4, tens_bits) * 10 + Bits_Of(data, shift, 4);
}

// Every digit field of a time at its all-ones value: no information.
constexpr std::uint64_t No_Time_Ms = 45ull * 3600000 + 85ull * 60000 + 85ull * 1000;

// Until when a reader can keep anything: its pack is read only then (the readers of the
// packs that are repeated in every DIF sequence keep their first value).
enum class Keeps : std::uint8_t {
    Always,
    Nothing,          // the data bits are read, nothing is kept
    First_Time_Code,  // while First_Time_Code_Ms is unset
    First_Date,       // while Recorded_Date_Text is empty
    First_Time,       // while Recorded_Time_Text is empty, or no header block was read
    Before_Header,    // while no header block was read (the element is then distrusted)
    First_Camera,     // while Camera_Text is empty
};

// Packs read, the transmitting flag that hides them (0 none, 1 TF1 audio, 2 TF2 VAUX),
// the data that means "no information" (0 none, 1 all 0x00, 2 all 0xFF), and until when
// they are read.
struct Pack_Row {
    std::uint8_t Id;
    std::uint8_t Hidden_By;
    std::uint8_t Empty_Data;
    Keeps Kept;
    void (File_DvDif::*Read)(std::uint32_t);
};
constexpr Pack_Row Pack_Table[] = {
    {0x13, 0, 1, Keeps::First_Time_Code, &File_DvDif::Read_Time_Code_Pack},
    {0x14, 0, 2, Keeps::Nothing, &File_DvDif::Read_Binary_Group_Pack},
    {0x50, 1, 0, Keeps::Always, &File_DvDif::Read_Aaux_Source_Pack},
    {0x51, 1, 0, Keeps::Nothing, &File_DvDif::Read_Aaux_Source_Control_Pack},
    {0x52, 1, 0, Keeps::Nothing, &File_DvDif::Read_Aaux_Rec_Date_Pack},
    {0x53, 1, 0, Keeps::Before_Header, &File_DvDif::Read_Aaux_Rec_Time_Pack},
    {0x60, 2, 0, Keeps::Always, &File_DvDif::Read_Vaux_Source_Pack},
    {0x61, 2, 0, Keeps::Always, &File_DvDif::Read_Vaux_Source_Control_Pack},
    {0x62, 2, 0, Keeps::First_Date, &File_DvDif::Read_Vaux_Rec_Date_Pack},
    {0x63, 2, 0, Keeps::First_Time, &File_DvDif::Read_Vaux_Rec_Time_Pack},
    {0x65, 0, 0, Keeps::Always, &File_DvDif::Read_Closed_Caption_Pack},
    {0x70, 0, 0, Keeps::First_Camera, &File_DvDif::Read_Camera1_Pack},
    {0x71, 0, 0, Keeps::Nothing, &File_DvDif::Read_Camera2_Pack},
};

// Row of Pack_Table + 1 for each pack id, 0 for the ids that are passed.
constexpr std::array<std::uint8_t, 256> Pack_Rows = [] {
    std::array<std::uint8_t, 256> rows{};
    for (std::size_t i = 0; i < std::size(Pack_Table); ++i)
        rows[Pack_Table[i].Id] = std::uint8_t(i + 1);
    return rows;
}();

// AAUX source pack: SMP (sampling frequency) and QU (quantization).
constexpr std::uint32_t Sampling_Rates[8] = {48000, 44100, 32000, 0, 0, 0, 0, 0};
constexpr std::uint32_t Bit_Depths[8] = {16, 12, 0, 0, 0, 0, 0, 0};

// Consumer camera 1 pack names.
constexpr const char16_t* Ae_Mode_Names[16] = {u"full automatic", u"gain priority mode", u"shutter priority mode",
                                               u"iris priority mode", u"manual"};
constexpr const char16_t* Wb_Mode_Names[8] = {u"automatic", u"hold", u"one push", u"pre-set"};
constexpr const char16_t* White_Balance_Name[32] = {u"candle",
                                                    u"incandescent lamp",
                                                    u"low color temperature; florescent lamp",
                                                    u"high color temperature; florescent lamp",
                                                    u"sunlight",
                                                    u"cloudy weather"};
constexpr const char16_t* Fcm_Names[2] = {u"auto focus", u"manual focus"};

WideText Name_Or_Empty(const char16_t* name) { return name ? WideText(name) : WideText(); }

} // namespace

// ---- Blocks ------------------------------------------------------------------------------

void File_DvDif::Read_Header_Block()
{
    if (Element_Cursor > Element_Length || Element_Length - Element_Cursor < Block_Data_Bytes) {
        Distrust_Current_Element();
        return;
    }
    std::uint8_t data[5];
    for (std::uint8_t& byte : data)
        Take_U8(byte);
    Dsf = data[0] >> 7;
    Apt = data[1] & 0x07;
    Tf1 = data[2] >> 7;
    Tf2 = data[3] >> 7;
    Tf3 = data[4] >> 7;
    if (Config && Config->Read_DvDif_IgnoreTransmittingFlags()) {
        Tf1 = 0;
        Tf2 = 0;
        Tf3 = 0;
    }
    if (!Current_Element_Is_Sound())
        return;
    Header_Seen = 1;
    Previous_Dseq = Dsf ? 11 : 9;
    Channel_Frame_Bytes = Dsf ? 144000 : 120000;
    // Audio and VAUX both marked as not transmitted cannot be meant.
    if (Tf1 && Tf2) {
        Tf1 = 0;
        Tf2 = 0;
        Tf3 = 0;
    }

    const bool frame_start = Frame_Start_Here;
    if (frame_start)
        On_Frame_Start();
    ++Frame_Channel_Headers[Fsc | (Id1_Bit2 ? 0 : 2)];
    // The streams are described once enough whole frames were seen, every channel of
    // them: the frames before this frame start.
    if (frame_start && !Is_Populated() && Whole_Frames >= Frame_Budget)
        Enough_Seen();
}

void File_DvDif::Read_Subcode_Block()
{
    if (Tf3)
        return;
    // Six sync blocks: ID (F/R, AP3 in the first, application ID, sync block number),
    // parity byte, then one pack.
    for (int sync_block = 0; sync_block < 6; ++sync_block) {
        if (Whole_In_Element(8)) {
            // Read where it lies: its child element would only copy the block's state
            // and give it back (a reader that distrusts marks the block either way).
            const std::uint8_t* const id = Buffer + Parse_Offset + Element_Cursor;
            if (sync_block == 0 && Fsc == 0)
                Subcode_Ap3 = Current_Element_Is_Sound() ? std::uint8_t((id[0] >> 4) & 0x07) : 0;
            Element_Cursor += 3;
            Read_Pack();
            continue;
        }
        Push_Element();
        std::uint16_t id;
        Take_U16_BE(id);
        if (sync_block == 0 && Fsc == 0)
            Subcode_Ap3 = Current_Element_Is_Sound() ? std::uint8_t((id >> 12) & 0x07) : 0;
        Pass_Bytes(1);
        Read_Pack();
        Pop_Element();
    }
}

void File_DvDif::Read_Vaux_Block()
{
    if (Tf2)
        return;
    for (int pack = 0; pack < 15; ++pack)
        Read_Pack();
    Pass_Bytes(2); // reserved
}

void File_DvDif::Read_Audio_Block()
{
    if (Tf1)
        return;
    Read_Pack(); // the AAUX pack; the 72 sample bytes are not read
}

void File_DvDif::Read_Video_Block()
{
    if (Current_Dbn != 134 || !Current_Element_Is_Sound() || Video_Stype == 0xFF)
        return;
    if (!Is_Recognised()) {
        Confirm_Format();
        if (!Is_Child)
            Put_Field(Stream_General, 0, Field_General::Format, u"DV");
    }
}

// ---- Packs -------------------------------------------------------------------------------

inline void File_DvDif::Dispatch_Pack(std::uint8_t row_number, std::uint32_t data)
{
    const Pack_Row& row = Pack_Table[row_number - 1];
    const bool hidden = (row.Hidden_By == 1 && Tf1) || (row.Hidden_By == 2 && Tf2);
    const bool empty = (row.Empty_Data == 1 && data == 0) || (row.Empty_Data == 2 && data == 0xFFFFFFFF);
    if (hidden || empty)
        return;
    switch (row.Kept) {
    case Keeps::Always:
        break;
    case Keeps::Nothing:
        return;
    case Keeps::First_Time_Code:
        if (First_Time_Code_Ms != All_Ones)
            return;
        break;
    case Keeps::First_Date:
        if (!Recorded_Date_Text.empty())
            return;
        break;
    case Keeps::First_Time:
        if (!Recorded_Time_Text.empty() && Header_Seen)
            return;
        break;
    case Keeps::Before_Header:
        if (Header_Seen)
            return;
        break;
    case Keeps::First_Camera:
        if (!Camera_Text.empty())
            return;
        break;
    }
    (this->*row.Read)(data);
}

void File_DvDif::Read_Pack()
{
    // A pack whole in the element is read where it lies: its child element would only
    // copy the block's state and give it back, since no read can fall short, and a
    // reader that distrusts marks the block either way. Many packs of a frame have no
    // reader at all (0xFF, no information, fills VAUX areas): they are only passed.
    const std::uint64_t cursor = Element_Cursor;
    const std::uint64_t length = Element_Length;
    if (!Pack_Only_Id && cursor <= length && length - cursor >= 5) {
        const std::uint8_t* const pack = Buffer + Parse_Offset + cursor;
        const std::uint8_t row = Pack_Rows[pack[0]];
        if (row == 0) {
            Element_Cursor = cursor + 5;
            return;
        }
        if (Whole_In_Element(5)) {
            Element_Cursor = cursor + 5;
            if (Current_Element_Is_Sound())
                Dispatch_Pack(row, std::uint32_t(pack[1]) << 24 | std::uint32_t(pack[2]) << 16
                                       | std::uint32_t(pack[3]) << 8 | pack[4]);
            return;
        }
    }
    Push_Element();
    std::uint8_t id = Pack_Only_Id;
    if (!Pack_Only_Id)
        Take_U8(id);
    std::uint32_t data;
    Take_U32_BE(data);
    if (Pack_Rows[id] != 0 && Current_Element_Is_Sound())
        Dispatch_Pack(Pack_Rows[id], data);
    Pop_Element();
}


void File_DvDif::Read_Time_Code_Pack(std::uint32_t data)
{
    // CF, DF, frame tens (2 bits) and units; seconds, minutes (tens 3 bits); hours
    // (tens 2 bits), as in SMPTE 12M.
    const std::uint32_t frames = Bcd_Of(data, 24, 2);
    const std::uint64_t ms = std::uint64_t(Bcd_Of(data, 0, 2)) * 3600000 + std::uint64_t(Bcd_Of(data, 8, 3)) * 60000
                             + std::uint64_t(Bcd_Of(data, 16, 3)) * 1000;
    if (First_Time_Code_Ms != All_Ones || ms == No_Time_Ms)
        return;
    First_Time_Code_Ms = ms;
    if (Header_Seen && frames != 45)
        First_Time_Code_Ms += std::uint64_t(double(frames) / (Dsf ? 25.0 : 29.97) * 1000);
}

void File_DvDif::Read_Binary_Group_Pack(std::uint32_t) {}

void File_DvDif::Read_Aaux_Source_Pack(std::uint32_t data)
{
    // LF, AF_SIZE; CHN, PA, AUDIO_MODE; 50/60, STYPE; EF, TC, SMP, QU.
    Aaux_Lf = std::uint8_t(Bits_Of(data, 31, 1));
    Audio_Stype = std::uint8_t(Bits_Of(data, 8, 5));
    const std::uint32_t smp = Bits_Of(data, 3, 3);
    const std::uint32_t qu = Bits_Of(data, 0, 3);
    if (Ignore_Audio || (Frame_Count != 1 && !Pack_Only_Id))
        return;
    // Every DIF sequence repeats the pack: the streams it describes were written already
    // when the one before had the same STYPE, SMP and QU (nothing else writes them).
    const std::uint32_t source = 1u << 16 | std::uint32_t(Audio_Stype) << 8 | smp << 3 | qu;
    if (source == Audio_Source_Written)
        return;
    Audio_Source_Written = source;

    std::size_t count = 1;
    if (Audio_Stype == 2 || (qu == 1 && smp == 2))
        count = 2;
    if (Audio_Stype == 3)
        count = 4;
    if (Audio_Streams.size() < count)
        Audio_Streams.resize(count);
    const std::uint32_t channels = Audio_Stype == 3 ? 1 : 2;
    const std::uint32_t rate = Sampling_Rates[smp];
    const std::uint32_t depth = Bit_Depths[qu];
    for (std::size_t i = 0; i < count; ++i) {
        Audio_Record& record = Audio_Streams[i];
        record.Set("ID", WideText::Text_Of_U64(i));
        record.Set("Format", u"PCM");
        record.Set("Codec", u"PCM");
        record.Set("BitRate_Mode", u"CBR");
        record.Set("Channel(s)", WideText::Text_Of_U32(channels));
        record.Set("SamplingRate", WideText::Text_Of_U32(rate));
        record.Set("BitDepth", WideText::Text_Of_U32(depth));
        record.Set("BitRate", WideText::Text_Of_U64(std::uint64_t(channels) * rate * depth));
    }
}

void File_DvDif::Read_Aaux_Source_Control_Pack(std::uint32_t) {}

void File_DvDif::Read_Aaux_Rec_Date_Pack(std::uint32_t) {}

void File_DvDif::Read_Aaux_Rec_Time_Pack(std::uint32_t data)
{
    // The text is not kept; only its check of the system is (before any header block
    // the element is distrusted), and that needs no text.
    if (!Header_Seen)
        Rec_Time_Text(data);
}

void File_DvDif::Read_Vaux_Source_Pack(std::uint32_t data)
{
    // TV channel; B/W, EN, CLF, TV channel hundreds; SRC, 50/60, STYPE; tuner category.
    Video_50Hz = std::uint8_t(Bits_Of(data, 13, 1));
    Video_Stype = std::uint8_t(Bits_Of(data, 8, 5));
    // The frame clock stepped at this frame's start before its STYPE was read: a step
    // of another length (the first 720-line frame) is set right.
    if (Fsc == 0 && Id1_Bit2 == 1 && Current_Dseq == 0 && Frame_Info.Frame_Duration != All_Ones) {
        const std::uint64_t duration = Round_Half_Up(1e9 / Frame_Rate());
        const std::uint64_t stepped = Frame_Info.Frame_Duration;
        if (duration != stepped) {
            for (std::uint64_t* time : {&Frame_Info.Decode_Time, &Frame_Info.Show_Time})
                if (*time != All_Ones && *time >= stepped)
                    *time = *time - stepped + duration;
            Frame_Info.Frame_Duration = duration;
        }
    }
}

void File_DvDif::Read_Vaux_Source_Control_Pack(std::uint32_t data)
{
    // CGMS, ISR, CMP, SS; REC ST, REC MODE, DISP; FF, FS, FC, IL, ST, SC, BCSYS; genre.
    Display_Code = std::uint8_t(Bits_Of(data, 16, 3));
    Field_Flag_Ff = std::uint8_t(Bits_Of(data, 15, 1));
    Field_Flag_Fs = std::uint8_t(Bits_Of(data, 14, 1));
    Interlace_Flag = std::uint8_t(Bits_Of(data, 12, 1));
    Vaux_Control_Seen = 1;
}

void File_DvDif::Read_Vaux_Rec_Date_Pack(std::uint32_t data)
{
    // Every frame repeats the pack: the text is made only while none is kept.
    if (Recorded_Date_Text.empty())
        Recorded_Date_Text = Rec_Date_Text(data);
}

void File_DvDif::Read_Vaux_Rec_Time_Pack(std::uint32_t data)
{
    // As for the date; but before any header block making the text distrusts the
    // element, kept text or not.
    if (!Recorded_Time_Text.empty() && Header_Seen)
        return;
    WideText text = Rec_Time_Text(data);
    if (Recorded_Time_Text.empty())
        Recorded_Time_Text = text;
}

void File_DvDif::Read_Closed_Caption_Pack(std::uint32_t data)
{
    if (Caption_Parsers.empty()) {
        for (std::uint8_t field = 0; field < 2; ++field) {
            auto decoder = std::make_unique<File_Eia608>();
            decoder->Field_Number = field;
            Feed_Start_Child(decoder.get(), this, Input_Size);
            Caption_Parsers.push_back(std::move(decoder));
        }
        // Captions are worth more frames before the streams are described.
        if (Frame_Budget != All_Ones)
            Frame_Budget *= 10;
    }
    // One pack a frame carries the pairs of both fields: the one of DIF sequence 0 of
    // channel 0. The other channels of 50 and 100 Mbit/s frames repeat it, and a pair
    // decoded twice would break the caption commands (each is sent twice on purpose).
    if (Current_Dseq != 0 || (!Pack_Only_Id && (Fsc != 0 || Id1_Bit2 != 1)))
        return;
    const std::uint8_t pairs[2][2] = {{std::uint8_t(data >> 24), std::uint8_t(data >> 16)},
                                      {std::uint8_t(data >> 8), std::uint8_t(data)}};
    for (std::size_t field = 0; field < 2; ++field)
        Feed_Bytes_Child(Caption_Parsers[field].get(), this, pairs[field], 2);
}

void File_DvDif::Read_Camera1_Pack(std::uint32_t data)
{
    if (!Camera_Text.empty())
        return;
    // Iris; AE mode, AGC; WB mode, white balance; FCM, focus.
    const std::uint32_t ae_mode = Bits_Of(data, 20, 4);
    const std::uint32_t wb_mode = Bits_Of(data, 13, 3);
    const std::uint32_t white_balance = Bits_Of(data, 8, 5);
    const std::uint32_t fcm = Bits_Of(data, 7, 1);
    WideText text;
    if (ae_mode < 15)
        text += u"ae mode=" + Name_Or_Empty(Ae_Mode_Names[ae_mode]) + u" / ";
    if (wb_mode < 8)
        text += u"wb mode=" + Name_Or_Empty(Wb_Mode_Names[wb_mode]) + u" / ";
    if (white_balance < 31)
        text += u"white balance=" + Name_Or_Empty(White_Balance_Name[white_balance]) + u" / ";
    text += u"fcm=" + Name_Or_Empty(Fcm_Names[fcm]);
    Camera_Text = text;
}

void File_DvDif::Read_Camera2_Pack(std::uint32_t) {}

// ---- Date and time texts -----------------------------------------------------------------

WideText File_DvDif::Rec_Date_Text(std::uint32_t data)
{
    // Time zone; day (tens 2 bits); month (tens 1 bit); year (two BCD digits).
    const std::uint32_t day = Bcd_Of(data, 16, 2);
    const std::uint32_t month = Bcd_Of(data, 8, 1);
    std::uint32_t year = Bcd_Of(data, 0, 4);
    year += year < 25 ? 2000 : 1900;
    if (month > 12 || day >= 32)
        return WideText();
    WideText text = WideText::Text_Of_U32(year);
    text += month < 10 ? u"-0" : u"-";
    text += WideText::Text_Of_U32(month);
    text += day < 10 ? u"-0" : u"-";
    text += WideText::Text_Of_U32(day);
    return text;
}

WideText File_DvDif::Rec_Time_Text(std::uint32_t data)
{
    // The frame digits need the system of a header block.
    if (!Header_Seen) {
        Distrust_Current_Element();
        return WideText();
    }
    if (data == 0)
        return WideText();
    const std::uint32_t frame_units = Bits_Of(data, 24, 4);
    const std::uint32_t frames = Bcd_Of(data, 24, 2);
    const std::uint64_t frame_ms = frame_units == 15 ? 0 : std::uint64_t(double(frames) / (Dsf ? 25.0 : 29.97) * 1000);
    const std::uint64_t total = frame_ms + std::uint64_t(Bcd_Of(data, 16, 3)) * 1000
                                + std::uint64_t(Bcd_Of(data, 8, 3)) * 60000 + std::uint64_t(Bcd_Of(data, 0, 2)) * 3600000;
    if (total == No_Time_Ms)
        return WideText();
    WideText text;
    text.Format_Duration_Ms(total);
    return text;
}

} // namespace QuorvintaLib
