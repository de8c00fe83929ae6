// One output filter fed packets directly: the PAT and PMT it rebuilds, what it copies,
// and what it does with damaged and hostile sections.
#include <gtest/gtest.h>

#include "parsers/mpeg_systems/MpegTs_OutputFilter.h"
#include "parsers/mpeg_systems/Ts_Output_Support.h"
#include "parsers/mpeg_systems/Ts_Writer.h"

using namespace TsOutput;
using QuorvintaLib::MpegTs_OutputFilter;

namespace {

// A filter writing into a memory area of its own, fed as File_MpegTs routes packets.
struct Filter_Run {
    // Each item is a "name=value" text handed to the filter before the first packet, so the whole
    // selection stands when the PAT arrives.
    explicit Filter_Run(std::initializer_list<const char16_t*> items) : Area(1 << 16), Filter(Area.Text())
    {
        for (const char16_t* item : items)
            Filter.Configure(item, false);
    }
    void Offer(const Bytes& stream)
    {
        // The PID flags are looked up anew for each packet, because rewriting an earlier section
        // of the same stream can change them: PID 0x200 goes to Rewrite_Pmt only once the PAT has
        // marked it. A test must therefore offer PAT, PMT and elementary streams in that order.
        // Packets on PIDs that match no branch are dropped.
        for (const Bytes& packet : Packets_Of(stream)) {
            const std::uint16_t pid = Pid_Of(packet);
            if (Filter.Out_Es_Pids[pid])
                Filter.Target.Emit_Bytes(packet.data(), packet.size());
            else if (Filter.Out_Pmt_Pids[pid])
                Filter.Rewrite_Pmt(packet.data(), std::uint32_t(packet.size()));
            else if (pid == 0)
                Filter.Rewrite_Pat(packet.data(), std::uint32_t(packet.size()));
        }
    }
    // The output is the start of the area up to the filter's write position, so a second call
    // returns the earlier packets as well.
    Bytes Written() const { return Area.First(Filter.Target.Write_Offset); }
    // Must stay declared before Filter: members are built in declaration order, and Filter is
    // constructed from Area.Text().
    Memory_Area Area;
    MpegTs_OutputFilter Filter;
};

// Pairs of program number and PMT PID.
const std::vector<std::pair<std::uint16_t, std::uint16_t>> Two_Programs = {{1, 0x100}, {2, 0x200}};

// The lead bytes go between the pointer_field and the section, so their number is the
// pointer_field's value.
Bytes Pat_Packets(std::uint8_t version, std::size_t repeats = 1, const Bytes& lead = {})
{
    TsWriter::Stream s;
    for (std::size_t i = 0; i < repeats; ++i)
        s.Sections(0, TsWriter::Pat(1, version, Two_Programs), lead);
    return s.Out;
}

// The descriptor size sets how many packets the PMT needs. Without program descriptors the section
// is 16 bytes plus three entries of 5 + 2 + descriptor_bytes: 46 bytes for 3, 217 for 60 and 487
// for 150, which take one, two and three packets.
std::vector<TsWriter::Es_Entry> Three_Streams(std::size_t descriptor_bytes = 3)
{
    const Bytes descriptor = TsWriter::Descriptor(0x0A, Bytes(descriptor_bytes, 'e'));
    return {{0x02, 0x201, descriptor}, {0x03, 0x202, descriptor}, {0x06, 0x203, descriptor}};
}

} // namespace

TEST(MpegTs_OutputFilter, PatKeepsTheSelectedProgramAndRepeatsWithItsOwnCounter)
{
    Filter_Run run({u"program_number=2"});
    run.Offer(Pat_Packets(3, 3));
    const std::vector<Bytes> out = Packets_Of(run.Written());
    ASSERT_EQ(out.size(), 3u) << "one packet each time the PAT comes";
    const Section pat = Section_Of({out[0]});
    // Five bytes of header after section_length, one entry of 4 bytes and the CRC_32 of 4; with
    // both programs it would be 17.
    EXPECT_EQ(pat.Length(), 13u);
    EXPECT_EQ(pat.Version(), 4u) << "the input's version plus one";
    EXPECT_TRUE(pat.Crc_Right());
    EXPECT_EQ(Entries_Of(pat), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{2, 0x200}}));
    EXPECT_TRUE(All_Bytes(pat.After, 0xFF));
    // payload_unit_start_indicator has to be set, or a receiver would not look for a section start
    // here.
    EXPECT_EQ(out[0][1] & 0x40, 0x40);
    for (std::size_t i = 0; i < out.size(); ++i) {
        EXPECT_EQ(Cc_Of(out[i]), i);
        // Byte 3 holds the continuity counter, the one thing that may differ between repetitions,
        // so it is levelled before the packets are compared.
        Bytes same = out[i];
        same[3] = out[0][3];
        EXPECT_EQ(same, out[0]) << "repetition " << i;
    }
    EXPECT_TRUE(run.Filter.Out_Pmt_Pids[0x200]);
    EXPECT_FALSE(run.Filter.Out_Pmt_Pids[0x100]);
}

TEST(MpegTs_OutputFilter, PmtKeepsTheChosenElementaryStreamOnly)
{
    // 514 is 0x202, the second of the three streams.
    Filter_Run run({u"program_number=2", u"elementary_PID=514"});
    TsWriter::Stream s;
    s.Sections(0, TsWriter::Pat(1, 0, Two_Programs));
    const Bytes program_info = TsWriter::Descriptor(0x05, {'H', 'D', 'M', 'V'});
    s.Sections(0x200, TsWriter::Pmt(2, 7, 0x202, program_info, Three_Streams()));
    for (std::uint16_t pid : {0x201, 0x202, 0x203})
        s.Pes_Packet(pid, TsWriter::Pes(0xE0, Bytes(100, std::uint8_t(pid))));
    run.Offer(s.Out);
    const std::vector<Bytes> out = Packets_Of(run.Written());
    // The PAT, the PMT and the single PES packet of 0x202; those of 0x201 and 0x203 are left out.
    ASSERT_EQ(out.size(), 3u);
    const Section pmt = Section_Of({out[1]});
    EXPECT_EQ(Pid_Of(out[1]), 0x200);
    EXPECT_EQ(pmt.Version(), 8u);
    EXPECT_TRUE(pmt.Crc_Right());
    EXPECT_EQ(Entries_Of(pmt), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x03, 0x202}}));
    // PCR_PID, the program descriptors and the kept entry's descriptors as they were.
    const Bytes body(pmt.Bytes_.begin() + 8, pmt.Bytes_.end() - 4);
    // The top bits are reserved and set: 0xE202 is PID 0x202 in 13 bits, 0xF006 a
    // program_info_length of 6, the tag and length bytes plus "HDMV". The ES_info_length below is
    // 5 in the same way, 2 + 3.
    Bytes expected{0xE2, 0x02, 0xF0, 0x06};
    TsWriter::Append(expected, program_info);
    TsWriter::Append(expected, {0x03, 0xE2, 0x02, 0xF0, 0x05});
    TsWriter::Append(expected, TsWriter::Descriptor(0x0A, Bytes(3, 'e')));
    EXPECT_EQ(body, expected);
    EXPECT_EQ(out[2], Packets_On(s.Out, 0x202)[0]) << "copied unchanged";
    EXPECT_FALSE(run.Filter.Out_Es_Pids[0x201]);
    EXPECT_FALSE(run.Filter.Out_Es_Pids[0x203]);
    EXPECT_EQ(run.Filter.Es_Program[0x202], 2u);
}

TEST(MpegTs_OutputFilter, PmtOverTwoPacketsIsGatheredFirst)
{
    struct Case {
        const char* Name;
        std::vector<const char16_t*> Items;
        std::size_t Packets; // of the rewritten PMT
    } cases[] = {
        {"one stream kept: one packet", {u"program_number=2", u"elementary_PID=513"}, 1},
        {"all kept: two packets", {u"program_number=2"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The items of a case are in a vector, which cannot become an initializer_list, so they
        // are configured one by one after construction.
        Filter_Run run({});
        for (const char16_t* item : c.Items)
            run.Filter.Configure(item, false);
        TsWriter::Stream s;
        s.Sections(0, TsWriter::Pat(1, 0, Two_Programs));
        const Bytes input_pmt = TsWriter::Pmt(2, 0, 0x201, {}, Three_Streams(60));
        s.Sections(0x200, input_pmt);
        // The first packet has room for 183 of the 217 section bytes after its header and
        // pointer_field, and 34 go into the second. With one stream kept the section shrinks to 16
        // + 67 = 83 bytes and fits one packet.
        ASSERT_EQ(Packets_On(s.Out, 0x200).size(), 2u);
        run.Offer(s.Out);
        const std::vector<Bytes> pmt_packets = Packets_On(run.Written(), 0x200);
        ASSERT_EQ(pmt_packets.size(), c.Packets);
        const Section pmt = Section_Of(pmt_packets);
        EXPECT_TRUE(pmt.Crc_Right());
        EXPECT_EQ(pmt.Version(), 1u);
        EXPECT_TRUE(All_Bytes(pmt.After, 0xFF)) << "stuffing after CRC_32";
        if (c.Packets == 2) {
            // The same section but for its version and CRC_32; the continuation packet
            // without payload_unit_start_indicator, with the next counter.
            EXPECT_EQ(Bytes(pmt.Bytes_.begin() + 6, pmt.Bytes_.end() - 4),
                      Bytes(input_pmt.begin() + 6, input_pmt.end() - 4));
            EXPECT_EQ(pmt_packets[1][1] & 0x40, 0);
            // adaptation_field_control 01, payload only: the rest of the packet is filled with
            // 0xFF after the section, not by an adaptation field.
            EXPECT_EQ(pmt_packets[1][3] & 0x30, 0x10);
            EXPECT_EQ(Cc_Of(pmt_packets[1]), (Cc_Of(pmt_packets[0]) + 1) % 16);
        } else {
            EXPECT_EQ(Entries_Of(pmt), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x02, 0x201}}));
        }
    }
}

TEST(MpegTs_OutputFilter, PmtOfAProgramChosenByItsPmtPid)
{
    // 512 is 0x200, the PMT PID of program 2. The filter has to find the program number through
    // the PAT.
    Filter_Run run({u"program_map_PID=512"});
    TsWriter::Stream s;
    s.Sections(0, TsWriter::Pat(1, 0, Two_Programs));
    s.Sections(0x100, TsWriter::Pmt(1, 0, 0x101, {}, {{0x02, 0x101, {}}}));
    s.Sections(0x200, TsWriter::Pmt(2, 0, 0x201, {}, Three_Streams()));
    run.Offer(s.Out);
    const std::vector<Bytes> out = Packets_Of(run.Written());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(Entries_Of(Section_Of({out[0]})), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{2, 0x200}}));
    EXPECT_EQ(Pid_Of(out[1]), 0x200);
    // No elementary_PID was configured, so the whole program is kept.
    EXPECT_EQ(Entries_Of(Section_Of({out[1]})).size(), 3u);
}

TEST(MpegTs_OutputFilter, SectionsAfterAPointerFieldAndAfterAHeaderCutByThePacketEnd)
{
    // pointer_field 5, and pointer_field 180: only table_id and section_length are in
    // the first packet, the rest of the header comes in the next.
    for (std::size_t lead : {5u, 180u}) {
        SCOPED_TRACE(lead);
        Filter_Run run({u"program_number=1"});
        run.Offer(Pat_Packets(0, 2, Bytes(lead, 0xFF)));
        const std::vector<Bytes> out = Packets_Of(run.Written());
        // After a lead of 180 bytes only 3 bytes of payload are left, so even the shortened PAT of
        // 16 bytes runs on into a second packet with its other 13.
        const std::size_t per_pat = lead == 5 ? 1 : 2;
        ASSERT_EQ(out.size(), 2 * per_pat);
        const Section pat = Section_Of({out.begin(), out.begin() + std::ptrdiff_t(per_pat)});
        EXPECT_TRUE(pat.Crc_Right());
        EXPECT_EQ(pat.Version(), 1u);
        EXPECT_EQ(Entries_Of(pat), (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{1, 0x100}}));
        EXPECT_EQ(out[0][4], lead) << "the pointer_field as it was";
    }
}

TEST(MpegTs_OutputFilter, UnsoundSectionsLeaveTheEarlierOutput)
{
    // Sections of version 1 that are not used: the output of version 0 is repeated when
    // version 0 comes again, and a sound version 1 is rebuilt afterwards.
    const Bytes pil_4095{0xE2, 0x01, 0xFF, 0xFF, 0x02, 0xE2, 0x01, 0xF0, 0x00};
    const Bytes eil_4095{0xE2, 0x01, 0xF0, 0x00, 0x02, 0xE2, 0x01, 0xFF, 0xFF, 0x00};
    struct Case {
        const char* Name;
        Bytes Section;
    } cases[] = {
        {"wrong CRC_32", TsWriter::Pmt(2, 1, 0x201, {}, Three_Streams(), false)},
        {"program_info_length 4095", TsWriter::Long_Section(0x02, 2, 1, pil_4095)},
        {"ES_info_length 4095", TsWriter::Long_Section(0x02, 2, 1, eil_4095)},
        {"table_id 0x42 on the PMT PID", TsWriter::Long_Section(0x42, 2, 1, pil_4095)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Filter_Run run({u"program_number=2"});
        TsWriter::Stream s;
        s.Sections(0, TsWriter::Pat(1, 0, Two_Programs));
        s.Sections(0x200, TsWriter::Pmt(2, 0, 0x201, {}, Three_Streams()));
        s.Sections(0x200, c.Section);
        s.Sections(0x200, TsWriter::Pmt(2, 0, 0x201, {}, Three_Streams()));
        s.Sections(0x200, TsWriter::Pmt(2, 1, 0x201, {}, Three_Streams()));
        run.Offer(s.Out);
        const std::vector<Bytes> pmt = Packets_On(run.Written(), 0x200);
        // Four PMT sections follow the first PAT's packet and three come out: version 0, its
        // repetition and version 1. The unused one writes no packet.
        ASSERT_EQ(pmt.size(), 3u);
        Bytes repeated = pmt[1];
        repeated[3] = pmt[0][3];
        EXPECT_EQ(repeated, pmt[0]);
        // The counter goes up by exactly one, so the unused section leaves no gap that a receiver
        // would take for a lost packet.
        EXPECT_EQ(Cc_Of(pmt[1]), Cc_Of(pmt[0]) + 1);
        EXPECT_EQ(Section_Of({pmt[2]}).Version(), 2u);
        EXPECT_TRUE(Section_Of({pmt[2]}).Crc_Right());
    }
}

TEST(MpegTs_OutputFilter, SectionStartsOutsideThePacketAreIgnored)
{
    Filter_Run run({u"program_number=2"});
    TsWriter::Stream s;
    // pointer_field 255 after an adaptation field of 182 bytes, and an adaptation field
    // of 183 bytes that leaves no room for the pointer_field.
    s.Packet(0, true, TsWriter::Adaptation_Field(182), {255});
    // The length byte and 183 bytes fill all 184 bytes after the packet header.
    s.Packet(0, true, TsWriter::Adaptation_Field(183), {});
    // Without an adaptation field the pointer_field is byte 4, so 200 puts the section start at
    // byte 205 of a packet of 188.
    s.Packet(0, true, {}, {200});
    run.Offer(s.Out);
    EXPECT_EQ(run.Filter.Target.Write_Offset, 0u);
    // The same filter goes on, to show that the ignored starts leave no state behind that blocks a
    // later section.
    run.Offer(Pat_Packets(0));
    EXPECT_EQ(Packets_Of(run.Written()).size(), 1u) << "the next sound PAT is rewritten";
}

TEST(MpegTs_OutputFilter, ContinuationLostOrDamagedDuringAVersionChange)
{
    // A PMT of three packets: version 0 whole, then version 1 with its continuation
    // packets lost, or with the middle one damaged (the section completes with a wrong
    // CRC), then version 1 whole: the output carries the new version.
    for (const bool damaged : {false, true}) {
        SCOPED_TRACE(damaged ? "damaged" : "lost");
        Filter_Run run({u"program_number=2"});
        TsWriter::Stream s;
        s.Sections(0, TsWriter::Pat(1, 0, Two_Programs));
        s.Sections(0x200, TsWriter::Pmt(2, 0, 0x201, {}, Three_Streams(150)));
        TsWriter::Stream v1;
        v1.Sections(0x200, TsWriter::Pmt(2, 1, 0x201, {}, Three_Streams(150)));
        std::vector<Bytes> v1_packets = Packets_Of(v1.Out);
        ASSERT_EQ(v1_packets.size(), 3u);
        if (damaged) {
            // Packet 1 carries section bytes 183 to 366, so its byte 100 is section byte 279,
            // inside the second entry's descriptor data. The lengths stay right and the section
            // can be gathered whole; only CRC_32 tells that it is damaged.
            v1_packets[1][100] ^= 0x01;
            for (const Bytes& packet : v1_packets)
                TsWriter::Append(s.Out, packet);
        } else {
            // Only the start of the section arrives, so the filter is still waiting for the rest
            // when the next section start comes.
            TsWriter::Append(s.Out, v1_packets[0]);
        }
        // Packets_Of returned copies, so the flipped bit is not in v1.Out. In the lost case the
        // first packet now comes twice in a row, with the same counter.
        TsWriter::Append(s.Out, v1.Out);
        run.Offer(s.Out);
        const std::vector<Bytes> pmt = Packets_On(run.Written(), 0x200);
        // Three packets for version 0 and three for the whole version 1; the broken attempt
        // between them adds none.
        ASSERT_EQ(pmt.size(), 6u);
        const Section last = Section_Of({pmt.begin() + 3, pmt.end()});
        EXPECT_TRUE(last.Crc_Right());
        EXPECT_EQ(last.Version(), 2u);
    }
}
