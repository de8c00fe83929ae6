// The end window of an AVC PID: its payloads are held back up to the last random access
// points, its PES headers are still read, and what is reported stays what the parse of
// every picture of the window gives.
#include <vector>

#include "parsers/mpeg_systems/Ts_Test_Support.h"
#include "parsers/mpeg_systems/Ts_Writer.h"

using namespace TsTest;
using TsWriter::Stream;

namespace {

// Program 1: AVC on 0x101 (the PCR PID) and an AAC PID that never comes, so that the
// first pass ends on the PCR span and the end window is as long as that pass. The video
// is avc-ipp.h264 over and over (25 pictures, the first an IDR picture after the
// parameter sets, no B picture), one picture per PES packet with its time stamp, 25
// pictures a second; the first packet of each group carries a PCR half a second ahead
// of its time stamp and, when `flagged`, the random_access_indicator.
Bytes Avc_Stream(std::size_t groups, bool unbounded, bool flagged, std::size_t& group_bytes)
{
    const std::vector<Bytes> pictures = Avc_Ipp_Pictures();

    Stream s;
    s.Sections(0, TsWriter::Pat(1, 0, {{1, 0x100}}));
    s.Sections(0x100, TsWriter::Pmt(1, 0, 0x101, {}, {{0x1B, 0x101, {}}, {0x0F, 0x102, {}}}));
    for (std::size_t k = 0; k < groups; ++k) {
        const std::size_t first = s.Out.size();
        for (std::size_t i = 0; i < pictures.size(); ++i) {
            Bytes pes = TsWriter::Pes(0xE0, pictures[i], 90000 + 90000 * k + 3600 * i);
            if (unbounded)
                pes[4] = pes[5] = 0; // PES_packet_length 0: up to the next start code
            const std::size_t at = s.Out.size();
            if (i == 0) {
                s.Pes_Packet(0x101, pes, (45000 + 90000 * k) * 300);
                if (flagged)
                    s.Out[at + 5] |= 0x40; // random_access_indicator
            } else {
                s.Pes_Packet(0x101, pes);
            }
        }
        group_bytes = s.Out.size() - first;
    }
    return s.Out;
}

// The stream fields of a run's text: its "stream K/N" blocks.
std::string Streams_Of(const std::string& text)
{
    std::string out;
    std::istringstream lines(text);
    bool inside = false;
    for (std::string line; std::getline(lines, line);) {
        inside = line.rfind("stream ", 0) == 0 || (inside && line.rfind("  ", 0) == 0);
        if (inside)
            out += line + "\n";
    }
    return out;
}

} // namespace

TEST(MpegTs_Tail, HeldAvcPayloadsLeaveTheReportAsItWas)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Ts_Options_Guard options;
    // About 10 MB; the PCR span ends the first pass at 480 s, 4.5 MB, and as much is read
    // at the end.
    constexpr std::size_t groups = 1100;
    QuorvintaLib::Global_Options().Write_MpegTs_MaximumScanDuration(480000000000);
    for (const bool unbounded : {true, false}) {
        SCOPED_TRACE(unbounded ? "PES packets up to the next start code" : "PES packets with a length");
        // Without random access flags every picture of the end window is parsed: the
        // report to keep.
        std::size_t group_bytes = 0;
        const Ts_Result all = Run_Every_Split(Avc_Stream(groups, unbounded, false, group_bytes), Ts_Factory(),
                                              nullptr, {4097});
        const Ts_Result held = Run_Every_Split(Avc_Stream(groups, unbounded, true, group_bytes), Ts_Factory(),
                                               nullptr, {4097, 65537});
        // The end window is longer than the 4 MiB held back at least, and the first pass
        // measured the spacing of the random access points.
        EXPECT_GT(std::stoull(held["End_Window"]), 0x400000u);
        EXPECT_EQ(all["pid.257.Rap_Spacing"], "<absent>");
        EXPECT_EQ(held["pid.257.Rap_Spacing"], std::to_string(group_bytes));
        EXPECT_EQ(Stream_Field(held, QuorvintaLib::Stream_Video, 0, "Format"), "AVC");
        EXPECT_EQ(QuorvintaTest::First_Difference(Streams_Of(all.Text), Streams_Of(held.Text)), "");
    }
}
