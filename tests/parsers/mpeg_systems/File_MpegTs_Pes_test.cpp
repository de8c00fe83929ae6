// The PES parser of a video PID, fed packet after packet: the packets that only continue
// a PES packet reach the video parser directly, and what a packet shows (a PES header
// that begins inside it, or the first bytes of one at its end) sends it through the
// whole feed. However the PES packets lie in the transport packets, the PES parser
// counts the same PES packets and time stamps and the video parser gets the same bytes.
#include <vector>

#include "parsers/mpeg_systems/File_MpegPs.h"
#include "parsers/mpeg_systems/Ts_Test_Support.h"
#include "parsers/mpeg_systems/Ts_Writer.h"

using namespace TsTest;
using TsWriter::Stream;

namespace {

constexpr std::uint16_t Video_Pid = 0x101;

// avc-ipp.h264 cut into its 25 pictures, three times over, one PES packet each with its
// time stamp.
std::vector<Bytes> Video_Pes_Packets(bool unbounded, std::size_t& payload_bytes)
{
    const std::vector<Bytes> pictures = Avc_Ipp_Pictures();
    std::vector<Bytes> packets;
    payload_bytes = 0;
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            Bytes pes = TsWriter::Pes(0xE0, pictures[i], 90000 + 3600 * (pictures.size() * k + i));
            if (unbounded)
                pes[4] = pes[5] = 0; // PES_packet_length 0: up to the next start code
            packets.push_back(pes);
            payload_bytes += pictures[i].size();
        }
    return packets;
}

Stream With_Tables()
{
    Stream s;
    s.Sections(0, TsWriter::Pat(1, 0, {{1, 0x100}}));
    s.Sections(0x100, TsWriter::Pmt(1, 0, Video_Pid, {}, {{0x1B, Video_Pid, {}}}));
    return s;
}

// Each PES packet from a payload unit start.
Bytes Aligned(const std::vector<Bytes>& packets)
{
    Stream s = With_Tables();
    for (const Bytes& pes : packets)
        s.Pes_Packet(Video_Pid, pes);
    return s.Out;
}

// The PES packets back to back, only the first from a payload unit start, the others
// beginning inside a transport packet or across two of them: the payload before the n-th
// header ends `cut[n % 6]` bytes into that header (0: at it, the header beginning a
// packet of its own; 1 to 3: its 00, 00 00 or 00 00 01 end the packet; 40: the header
// lies inside the packet, before the payload that follows it).
Bytes Unaligned(const std::vector<Bytes>& packets)
{
    static constexpr std::size_t cut[] = {0, 1, 2, 3, 40, 7};
    Bytes all;
    std::vector<std::size_t> ends; // where a packet is cut short
    for (std::size_t n = 0; n < packets.size(); ++n) {
        if (n != 0)
            ends.push_back(all.size() + cut[n % 6]);
        all.insert(all.end(), packets[n].begin(), packets[n].end());
    }
    ends.push_back(all.size());
    Stream s = With_Tables();
    std::size_t at = 0;
    for (const std::size_t end : ends)
        while (at < end) {
            const std::size_t room = std::min<std::size_t>(184, end - at);
            const std::size_t missing = 184 - room;
            const Bytes adaptation = missing == 0   ? Bytes{}
                                     : missing == 1 ? Bytes{0}
                                                    : TsWriter::Adaptation_Field(std::uint8_t(missing - 1));
            s.Packet(Video_Pid, at == 0, adaptation, Bytes(all.begin() + std::ptrdiff_t(at),
                                                            all.begin() + std::ptrdiff_t(at + room)));
            at += room;
        }
    return s.Out;
}

// What the PES parser of the video PID counted and what its video parser was given.
std::string Pes_Counts(const QuorvintaLib::File__Analyze& analyzed)
{
    const auto& ts = dynamic_cast<const File_MpegTs&>(analyzed);
    const QuorvintaLib::MpegTs_PidRecord* record = ts.Stream_State->Made_Pid(Video_Pid);
    const auto* pes = record ? dynamic_cast<const QuorvintaLib::File_MpegPs*>(record->Sub_Parser.get()) : nullptr;
    if (!pes || !pes->Tables)
        return "no PES parser\n";
    const QuorvintaLib::MpegPs_StreamRecord* video = pes->Tables->Streams.Find(0xE0);
    if (!video || video->Parsers.size() != 1)
        return "no video parser\n";
    std::ostringstream out;
    out << "pes.Packets=" << video->Packet_Count << "\npes.First_Pts=" << video->First_Pts
        << "\npes.Last_Pts=" << video->Last_Pts << "\npes.Fed=" << pes->Bytes_Fed
        << "\npes.Parsed=" << pes->Bytes_Parsed << "\nvideo.Fed=" << video->Parsers[0]->Bytes_Fed
        << "\nvideo.Frames=" << video->Parsers[0]->Frame_Number << "\n";
    return out.str();
}

} // namespace

TEST(MpegTs_Pes, ContinuationPacketsGiveTheVideoParserThePayloadsWhereverTheHeadersLie)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Ts_Options_Guard options;
    QuorvintaLib::Global_Options().Write_ParseSpeed(1.0f);
    for (const bool unbounded : {true, false}) {
        SCOPED_TRACE(unbounded ? "PES packets up to the next start code" : "PES packets with a length");
        std::size_t payload_bytes = 0;
        const std::vector<Bytes> packets = Video_Pes_Packets(unbounded, payload_bytes);
        std::size_t pes_bytes = 0;
        for (const Bytes& pes : packets)
            pes_bytes += pes.size();
        const auto run = [](const Bytes& input) {
            // The counts alone: the streams' sizes follow the transport packets.
            const std::string streams = QuorvintaTest::Feed_In_Blocks(Ts_Factory(), input, 0, nullptr, Pes_Counts).Streams;
            const std::size_t counts = streams.find("pes.Packets=");
            return counts == std::string::npos ? streams : streams.substr(counts);
        };
        const std::string aligned = run(Aligned(packets));
        const std::string unaligned = run(Unaligned(packets));
        EXPECT_NE(aligned.find("pes.Packets=75\n"), std::string::npos) << aligned;
        EXPECT_NE(aligned.find("pes.Last_Pts=" + std::to_string(90000 + 3600 * 74) + "\n"), std::string::npos)
            << aligned;
        EXPECT_NE(aligned.find("pes.Fed=" + std::to_string(pes_bytes) + "\npes.Parsed=" + std::to_string(pes_bytes)
                               + "\nvideo.Fed=" + std::to_string(payload_bytes) + "\n"),
                  std::string::npos)
            << aligned;
        EXPECT_EQ(QuorvintaTest::First_Difference(aligned, unaligned), "");
    }
}

namespace {

// avc-ipp.h264 three times over, five pictures to a PES packet with the time stamp of
// the first, and `stuffing` bytes in each PES header: the start codes inside the PES
// packets lie that much further on in the transport packets.
Bytes Grouped_Pictures(bool unbounded, std::size_t stuffing)
{
    const std::vector<Bytes> pictures = Avc_Ipp_Pictures();
    Stream s = With_Tables();
    for (std::size_t k = 0; k < 3; ++k)
        for (std::size_t i = 0; i < pictures.size(); i += 5) {
            Bytes group;
            for (std::size_t j = i; j < i + 5; ++j)
                group.insert(group.end(), pictures[j].begin(), pictures[j].end());
            Bytes pes = TsWriter::Pes(0xE0, group, 90000 + 3600 * (pictures.size() * k + i));
            pes.insert(pes.begin() + 9 + pes[8], stuffing, 0xFF);
            pes[8] = std::uint8_t(pes[8] + stuffing);
            const std::size_t length = unbounded ? 0 : pes.size() - 6;
            pes[4] = std::uint8_t(length >> 8);
            pes[5] = std::uint8_t(length);
            s.Pes_Packet(Video_Pid, pes);
        }
    return s.Out;
}

} // namespace

// Payloads without a start code may reach the video parser later, several in one block:
// a start code cut by the end of a transport packet, or ending it, must still be found
// wherever it lies.
TEST(MpegTs_Pes, StartCodesAcrossTransportPacketsAreFoundWhereverTheyLie)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Ts_Options_Guard options;
    QuorvintaLib::Global_Options().Write_ParseSpeed(1.0f);
    const auto run = [](const Bytes& input) {
        // What the video parser was given and the frames it counted.
        const std::string text = QuorvintaTest::Feed_In_Blocks(Ts_Factory(), input, 0, nullptr, Pes_Counts).Streams;
        const std::size_t counts = text.find("video.Fed=");
        return counts == std::string::npos ? text : text.substr(counts);
    };
    for (const bool unbounded : {true, false}) {
        SCOPED_TRACE(unbounded ? "PES packets up to the next start code" : "PES packets with a length");
        const std::string first = run(Grouped_Pictures(unbounded, 0));
        EXPECT_NE(first.find("video.Frames=75\n"), std::string::npos) << first;
        // Every place in a transport packet for every start code.
        for (std::size_t stuffing = 1; stuffing < 184; ++stuffing)
            EXPECT_EQ(QuorvintaTest::First_Difference(first, run(Grouped_Pictures(unbounded, stuffing))), "")
                << stuffing << " stuffing bytes";
    }
}
