/*
 * Splits ancillary data into packets and routes each by its DID and SDID. On_Raw_Buffer first
 * feeds captions held from earlier; Read_Element_Header sizes a packet, and Read_Element_Body
 * copies its user words and queues, feeds, holds or ignores them. Captions wait in
 * Held_Cdp_Payloads until Aspect_Ratio and Frame_Rate are both set, unless Feed_At_Once is set.
 * Cdp_Parser is made on the first caption packet, and On_Conclude takes over its Text streams.
 */
#include "parsers/text/File_Ancillary.h"

#include "config/Event_Records.h"
#include "config/Field_Index.h"
#include "config/Options_Global.h"
#include "parsers/text/File_Cdp.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Flag_Words = 3; // ancillary data flag 00 FF FF
constexpr std::uint64_t Sync_Bytes = 6; // the flag and DID, SDID, DC
constexpr std::uint16_t Packet_Cdp = 0x6101;
constexpr std::uint16_t Packet_Afd = 0x4105;

bool Flag_At(const std::uint8_t* p) { return p[0] == 0x00 && p[1] == 0xFF && p[2] == 0xFF; }

} // namespace

File_Ancillary::File_Ancillary() { Parser_Name = u"Ancillary"; }

File_Ancillary::~File_Ancillary() = default;

// ---- Synchronisation (the must-synchronise form) -------------------------------------------

bool File_Ancillary::Find_Sync_Point()
{
    // The first test keeps the unsigned subtraction from wrapping. Six bytes are wanted though the
    // flag is three, so a hit is accepted only with room for the start of a packet header.
    while (Parse_Offset < Buffer_Length && Buffer_Length - Parse_Offset >= Sync_Bytes) {
        if (Flag_At(Buffer + Parse_Offset)) {
            if (!Is_Recognised()) {
                Confirm_Format();
                Put_Field_Named(Stream_General, 0, "Format", WideText(u"Ancillary"));
            }
            In_Sync = true;
            return true;
        }
        ++Parse_Offset;
    }
    return false;
}

bool File_Ancillary::Verify_Sync_Point()
{
    Find_Sync_Point();
    if (Parse_Offset > Buffer_Length || Buffer_Length - Parse_Offset < Sync_Bytes)
        return false;
    if (!Flag_At(Buffer + Parse_Offset))
        In_Sync = false;
    return true;
}

void File_Ancillary::On_Pass_Done()
{
    // A packet is never split across feeds: what is left of a block is not kept.
    Parse_Offset = Buffer_Length;
}

// ---- Packets ---------------------------------------------------------------------------------

void File_Ancillary::Take_Word(std::uint8_t& out)
{
    Take_U8(out);
    if (Ten_Bit_Words)
        Pass_Bytes(1); // the two high bits of the 10-bit word
}

void File_Ancillary::Read_Element_Header()
{
    const std::uint64_t available = Element_Length;
    if (Needs_Sync)
        Pass_Bytes(Flag_Words * Word_Size());
    Take_Word(Did);
    Take_Word(Sdid);
    Take_Word(Data_Count);
    if (!Current_Element_Is_Sound())
        return;
    const std::uint64_t words_before_checksum = (Needs_Sync ? Flag_Words : 0) + 3 + Data_Count;
    // Without With_Checksum, a feed exactly one word longer than its packet shows the checksum: a
    // Data_Count of 10 in 8-bit words makes 13 bytes, and a feed of 14 has it. With 2-byte words
    // the figures are 26 and 28.
    const bool checksum = With_Checksum || (!Needs_Sync && available == (std::uint64_t(Data_Count) + 4) * Word_Size());
    const std::uint64_t size = (words_before_checksum + (checksum ? 1 : 0)) * Word_Size();
    Set_Element_Id(std::uint64_t(Did) << 8 | Sdid);
    // Each feed holds whole packets: one claiming more words than the feed holds is cut
    // short, and is neither kept nor fed.
    Packet_Short = size > available;
    Set_Element_Total_Size(Packet_Short ? available : size);
}

void File_Ancillary::Read_Element_Body()
{
    if (Packet_Short) {
        Distrust_Current_Element();
        Pass_Rest_Of_Element();
        return;
    }
    std::vector<std::uint8_t> payload;
    payload.reserve(Data_Count);
    for (std::uint32_t i = 0; i < Data_Count && Current_Element_Is_Sound(); ++i) {
        std::uint8_t word = 0;
        Take_Word(word);
        payload.push_back(word);
    }
    if (!Current_Element_Is_Sound())
        return;
    Pass_Rest_Of_Element(); // the checksum word, not interpreted

    if (Element_Id == Packet_Afd) {
        if (Pending_Afd.size() < Pending_Afd_Limit)
            Pending_Afd.push_back(std::move(payload));
    } else if (Element_Id == Packet_Cdp) {
        if (!Cdp_Parser) {
            Cdp_Parser = std::make_unique<File_Cdp>();
            Feed_Start_Child(Cdp_Parser.get(), this, Input_Size);
        }
        // This has to precede Hold_Payload, which moves the bytes out of payload.
        Emit_Demux_Event(payload.size(), payload.data(), 0);
        // Feed_At_Once overrides Hold_Cdp as well as missing picture values. A packet fed here
        // takes the decoding time of the current feed; a held one gets its time in On_Raw_Buffer.
        if (Feed_At_Once || (!Hold_Cdp && Aspect_Ratio != 0 && Frame_Rate != 0)) {
            if (!Cdp_Parser->Is_Done()) {
                if (Cdp_Parser->Takes_Container_Times)
                    Cdp_Parser->Frame_Info.Decode_Time = Frame_Info.Decode_Time;
                Cdp_Parser->Aspect_Ratio = Aspect_Ratio;
                Feed_Cdp(payload);
            }
        } else {
            Hold_Payload(std::move(payload));
        }
    }
    // Whole packets of every kind are counted, including ignored and held ones; a short packet has
    // returned before this.
    Frame_Count = Sat_Add(Frame_Count, 1);
    Frame_Count_This_Block = Sat_Add(Frame_Count_This_Block, 1);
    if (Frame_Number != All_Ones)
        Frame_Number = Sat_Add(Frame_Number, 1);
}

void File_Ancillary::Feed_Cdp(const std::vector<std::uint8_t>& payload)
{
    Feed_Bytes_Child(Cdp_Parser.get(), this, payload.data(), payload.size());
}

void File_Ancillary::Hold_Payload(std::vector<std::uint8_t>&& payload)
{
    if (Held_Cdp_Payloads.size() >= Held_Cdp_Limit) {
        // The oldest goes: those kept are fed with times counted back from the current
        // one, which stay right only for the latest packets.
        Held_Cdp_Payloads.pop_front();
        if (!Drop_Logged) {
            Drop_Logged = true;
            Global_Options().Deliver_Log_Text(
                WideText(u"Ancillary: caption packets dropped, no frame rate and aspect ratio given"),
                Log_Code_Held_Captions_Dropped);
        }
    }
    Held_Cdp_Payloads.push_back(std::move(payload));
}

// ---- Feeds ------------------------------------------------------------------------------------

void File_Ancillary::On_Raw_Buffer()
{
    if (!Held_Cdp_Payloads.empty() && Cdp_Parser && Aspect_Ratio != 0 && Frame_Rate != 0) {
        // The held packets were the frames before this one.
        Cdp_Parser->Aspect_Ratio = Aspect_Ratio;
        const double duration = 1000000000.0 / Frame_Rate;
        const std::size_t count = Held_Cdp_Payloads.size();
        // The oldest packet goes back furthest. With three held at 25 frames per second, duration
        // is 40,000,000 ns and the packets get times 120, 80 and 40 ms before the current one. A
        // time of All_Ones is passed on unchanged.
        for (std::size_t i = 0; i < count; ++i) {
            if (Cdp_Parser->Takes_Container_Times) {
                const std::uint64_t back = Round_Half_Up(double(count - i) * duration);
                Cdp_Parser->Frame_Info.Decode_Time =
                    Frame_Info.Decode_Time == All_Ones ? All_Ones : Sat_Sub(Frame_Info.Decode_Time, back);
            }
            Feed_Cdp(Held_Cdp_Payloads[i]);
        }
        Held_Cdp_Payloads.clear();
    }
    if (Element_Length == 0) {
        // Only the oldest AFD packet is ever used.
        if (Pending_Afd.size() > 1)
            Pending_Afd.resize(1);
        return;
    }
    // The flagged form is confirmed in Find_Sync_Point instead, once a flag is found.
    if (!Is_Recognised() && !Needs_Sync)
        Confirm_Format();
}

void File_Ancillary::On_Conclude()
{
    if (!Cdp_Parser)
        return;
    if (Cdp_Parser->Is_Recognised() && !Cdp_Parser->Is_Done())
        Conclude_Child(this, Cdp_Parser.get());
    // Stream numbers are the same in host and child. The prefix goes before the child's own mode,
    // giving for example "Ancillary data / CDP".
    for (std::uint32_t i = 0; i < Cdp_Parser->Count_Items(Stream_Text); ++i) {
        Absorb_Parser_Stream(i, Cdp_Parser.get(), Stream_Text, i);
        Put_Field_Named(Stream_Text, i, "MuxingMode",
                        WideText(u"Ancillary data / ") + Cdp_Parser->Read_Field_Named(Stream_Text, i, "MuxingMode"),
                        true);
    }
}

void File_Ancillary::On_Position_Reset()
{
    // Held packets are timed by counting back from the current feed, which no longer holds after a
    // jump. Clearing Aspect_Ratio makes later captions wait until it is set again, unless
    // Feed_At_Once is set; Frame_Rate is kept.
    Held_Cdp_Payloads.clear();
    if (Cdp_Parser)
        Cdp_Parser->Reset_Position();
    Pending_Afd.clear();
    Aspect_Ratio = 0;
}

} // namespace QuorvintaLib
