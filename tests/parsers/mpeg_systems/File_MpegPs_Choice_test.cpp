// The elementary-stream parser choice: the DVD sub-streams of private_stream_1, the
// classes chosen from registrations, stream types, descriptor tags, sub-stream ids and
// payload bytes, the demux rule, the SL packet header, the candidates' competition, the
// re-feed of pull mode and the MVC pairing.
#include "parsers/mpeg_systems/Ps_Test_Support.h"

using namespace PsTest;
using namespace TsWriter;
using Behaviour = Recording_Parser::Behaviour;

namespace {

// Packs the four characters with the first in the highest byte: "BSSD" gives 0x42535344. The
// parameter is an array of five because a literal carries its terminating zero, so a literal of
// another length does not compile.
constexpr std::uint32_t Code4(const char (&t)[5])
{
    // Each character passes through std::uint8_t first, since a plain char may be signed and would
    // then spread its sign over the upper bytes. Widening to 32 bits before the shift keeps the
    // shift by 24 out of the sign bit of an int.
    return std::uint32_t(std::uint8_t(t[0])) << 24 | std::uint32_t(std::uint8_t(t[1])) << 16
           | std::uint32_t(std::uint8_t(t[2])) << 8 | std::uint8_t(t[3]);
}

// Program stream inputs begin with a pack header. The cases made with Pes_Factory feed their PES
// packets bare instead, the way they arrive from a transport stream.
Bytes Packed(const Bytes& packet) { return Cat({Pack_Mpeg2(), packet}); }

// What File_MpegTs hands a PES parser.
struct Pes_Setup {
    // The tables below fill this by position, so the order matters: {0, Code4("VC-1")} is a
    // registration of the elementary stream, {0x84, 0, Code4("HDMV")} one of the program, and
    // {0x06, 0, 0, 0x56} a descriptor tag. A zero stands for a value that was not announced.
    Pes_Setup(std::uint8_t stream_type = 0, std::uint32_t es_registration = 0, std::uint32_t program_registration = 0,
              std::uint8_t format_descriptor = 0)
        : Stream_Type(stream_type), Es_Registration(es_registration), Program_Registration(program_registration),
          Format_Descriptor(format_descriptor)
    {
    }
    std::uint8_t Stream_Type;
    std::uint32_t Es_Registration;
    std::uint32_t Program_Registration;
    std::uint8_t Format_Descriptor;
};

QuorvintaTest::Parser_Factory Pes_Factory(Pes_Setup s)
{
    // The setup is captured by value because the factory outlives the argument, and each call has
    // to build a fresh parser with the same values.
    return [s] {
        auto parser = std::make_unique<File_MpegPs>();
        parser->From_Ts = true;
        // There is no pack header in these inputs from which the version could be read, so it is
        // set along with the transport stream values.
        parser->Mpeg_Version = 2;
        parser->Ts_Stream_Type = s.Stream_Type;
        parser->Ts_Es_Registration = s.Es_Registration;
        parser->Ts_Program_Registration = s.Program_Registration;
        parser->Ts_Format_Descriptor = s.Format_Descriptor;
        return std::unique_ptr<File__Analyze>(std::move(parser));
    };
}

// The codecs of one record after the input: table 0 by stream_id, 1 private_stream_1,
// 2 extension.
std::string Chosen(const Bytes& input, std::uint8_t table, std::uint8_t index,
                   const QuorvintaTest::Parser_Factory& make = Ps_Factory(),
                   const QuorvintaTest::Config_Setup& setup = nullptr)
{
    // Filled by the callback below. An empty result means that the record has no candidate left,
    // which several cases expect, so the absence of the tables gets a text of its own.
    std::string codecs;
    // Padding after: the candidates fed the last bytes of the input would conclude there
    // and, not recognised, leave the list.
    Run_Cut_At(Cat({input, Plain_Packet(0xBE, Bytes(100, 0xFF))}), {}, setup, make, [&](File__Analyze& analyzed) {
        // Casting to a reference throws if the factory built another class, so a wrong factory
        // cannot pass as an empty candidate list.
        auto& parser = dynamic_cast<File_MpegPs&>(analyzed);
        codecs = parser.Tables ? Codecs_Of(parser.Tables->Table(table).Find(index)) : "<no tables>";
    });
    return codecs;
}

// An MSB-first bit writer for SL packet headers.
struct Bit_Writer {
    Bytes Out;
    std::uint32_t Bits = 0;
    // Appends the low `count` bits of `value`, highest first. Put(1, 1), Put(5, 3) and Put(2, 3)
    // yield 1 00011 11, that is 0x8F. A count above 64 is allowed and yields leading zeros:
    // Put(255, 7) writes 252 zeros and then three ones.
    void Put(std::uint32_t count, std::uint64_t value = 0)
    {
        for (std::uint32_t i = count; i > 0; --i) {
            // A new byte starts as zero, so the bits left over after the last field stay zero and
            // whatever is appended to Out afterwards begins on a byte boundary.
            if (Bits % 8 == 0)
                Out.push_back(0);
            // The test of i must come first: shifting a 64-bit value by 64 or more is undefined,
            // and the short circuit keeps such a shift from being evaluated.
            const bool bit = i <= 64 && (value >> (i - 1)) & 1;
            Out.back() |= std::uint8_t(bit << (7 - Bits % 8));
            ++Bits;
        }
    }
};

} // namespace

TEST(MpegPs_Choice, PrivateStream1SubStreams)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    const Bytes frames = Cat({{0x0B, 0x77}, Filler(100)});
    // In the three AC-3 rows named after P, the sync word stays at byte 4 while the pointer in the
    // header changes: 0 + 4, 1 + 3 and 2 + 2. The parser has to accept all three ways of counting,
    // and the payload begins at byte 4 each time.
    struct Case {
        const char* Name;
        Bytes Payload;
        const char* Key;      // stream of the payload events; "" none
        std::size_t Header;   // sub-stream header bytes left out of the event
        const char* Record;   // "p1.XX" that counts the packet; "" none
    } cases[] = {
        {"AC-3 0x80, header 00 00 00", Cat({{0x80, 0x00, 0x00, 0x00}, frames}), "BD/80", 4, "p1.80"},
        {"AC-3 sync word at P + 4", Dvd_Audio(0x80, 1, 0, frames), "BD/80", 4, "p1.80"},
        {"AC-3 sync word at P + 3", Dvd_Audio(0x81, 1, 1, frames), "BD/81", 4, "p1.81"},
        {"AC-3 sync word at P + 2", Dvd_Audio(0xC2, 1, 2, frames), "BD/C2", 4, "p1.C2"},
        {"DTS sync word at P + 4", Dvd_Audio(0x88, 1, 0, Cat({{0x7F, 0xFE, 0x80, 0x01}, Filler(50)})), "BD/88", 4,
         "p1.88"},
        {"LPCM 0xA0, byte 6 0x80", Dvd_Lpcm(0xA0, Filler(200)), "BD/A0", 1, "p1.A0"},
        {"subpicture 0x20", Cat({{0x20}, Filler(80)}), "BD/20", 1, "p1.20"},
        {"AC-3 from the first byte", frames, "BD", 0, "p1.00"},
        {"0xFF A0 form", Cat({{0xFF, 0xA0, 0x00, 0x05}, Filler(40)}), "BD/5", 4, "p1.05"},
        {"0xFF 90 form", Cat({{0xFF, 0x90, 0x00, 0x07}, Filler(40)}), "BD/7", 4, "p1.07"},
        {"0xFF other", Cat({{0xFF, 0x12, 0x00, 0x07}, Filler(40)}), "", 0, ""},
        {"too short", {0x80, 0x00, 0x00}, "", 0, ""},
        {"no sync word", Dvd_Audio(0x90, 1, 0, Filler(50)), "", 0, ""},
        {"no frame starts, unknown sub-stream", Dvd_Audio(0x85, 0, 28, Filler(50)), "BD", 0, "p1.85"},
    };
    // The last row differs from the refused ones: with no frame start and no earlier packet of
    // sub-stream 0x85, the packet is counted under p1.85, but its payload is delivered whole as
    // "BD". The next test shows the same kind of packet once its sub-stream is known.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Ps_Result r = Run_Every_Split(Packed(Pes2(0xBD, c.Payload, At(9000))), nullptr, true);
        // Tests for a non-empty string. The rows with an empty key are packets that must be
        // refused altogether.
        if (*c.Key) {
            // Compares the whole event, so a header cut too short or too long fails. The "0xFF A0
            // form" row has 44 payload bytes, loses 4 and must deliver the 40 bytes of filler;
            // LPCM and the subpicture lose just the id byte.
            EXPECT_EQ(r.Payload(c.Key).Data, Bytes(c.Payload.begin() + std::ptrdiff_t(c.Header), c.Payload.end()));
            EXPECT_EQ(r[std::string(c.Record) + ".Packets"], "1");
            // With a single time stamp, the first and the last one of the record are the same.
            EXPECT_EQ(r[std::string(c.Record) + ".Pts"], "9000..9000");
        } else {
            EXPECT_TRUE(r.Payloads.Streams.empty());
        }
        // One stream and no more: the payload must not also turn up under a second key, such as
        // plain "BD" beside "BD/80".
        EXPECT_EQ(r.Payloads.Streams.size(), *c.Key ? 1u : 0u);
    }
}

// Depends on the order of the packets: the first one contains a sync word and so establishes
// sub-stream 0x80, which the second one, having none, relies on.
TEST(MpegPs_Choice, PacketContinuingADvdFrameKeepsItsHeader)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    // The last packet of a DVD AC-3 stream only continues a frame: no frame header
    // starts in it (80 00 00 1C), yet its 4 header bytes are no payload.
    const Bytes first = Dvd_Audio(0x80, 2, 0, Cat({{0x0B, 0x77}, Filler(300)}));
    // Zero frames start here and the pointer is 0x1C. Without the preceding packet, this would
    // look like the unknown sub-stream of the previous test and keep its header bytes.
    const Bytes last = Dvd_Audio(0x80, 0, 0x1C, Filler(120));
    const Ps_Result r = Run_Every_Split(Cat({Packed(Pes2(0xBD, first, At(9000))), Packed(Pes2(0xBD, last))}),
                                        nullptr, true);
    // Both headers are gone: 302 bytes remain of the first packet and 120 of the second. Four
    // stray bytes between them would corrupt the frame that runs across the packets.
    EXPECT_EQ(r.Payload("BD/80").Data, Cat({Bytes(first.begin() + 4, first.end()), Filler(120)}));
    EXPECT_EQ(r["p1.80.Packets"], "2");
    // Record 00 takes private packets without a sub-stream id, so its absence shows that the
    // second packet was not mistaken for one.
    EXPECT_FALSE(r.Has("p1.00.Packets"));
}

TEST(MpegPs_Choice, ClassOfEachInput)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Recording parsers replace the codec classes. Those without a behaviour set stay undecided,
    // so the list of candidates is still complete when it is read.
    Recording_Makers makers;
    const Bytes other = Filler(40);
    const Bytes ac3 = Cat({{0x0B, 0x77}, Filler(40)});
    const Bytes dts = Cat({{0x7F, 0xFE, 0x80, 0x01}, Filler(40)});
    // Builds a PES packet with a PTS of 900. The extension is written for stream_id 0xFD alone;
    // for other ids the argument has no effect.
    auto pes = [](std::uint8_t stream_id, const Bytes& payload, std::uint8_t extension = 0x55) {
        Pes_Form form = At(900);
        if (stream_id == 0xFD)
            form.Extension(extension);
        return Pes2(stream_id, payload, form);
    };
    // Index is the stream_id in table 0, the sub-stream id in table 1 (0 if there is none) and the
    // extension in table 2. For the 0xFF forms it is the fourth payload byte, which is why "0xFF
    // 90 AC-3" is looked up at 1.
    struct Case {
        const char* Name;
        QuorvintaTest::Parser_Factory Make;
        Bytes Input;
        std::uint8_t Table;
        std::uint8_t Index;
        const char* Codecs;
    } cases[] = {
        // PES mode: the registration, then the stream type, the descriptor, the bytes.
        {"BSSD", Pes_Factory({0x06, Code4("BSSD")}), pes(0xBD, other), 1, 0, "Aes3"},
        {"type 0x03", Pes_Factory({0x03}), pes(0xC0, other), 0, 0xC0, "Mpega"},
        {"type 0x04", Pes_Factory({0x04}), pes(0xC0, other), 0, 0xC0, "Mpega"},
        {"type 0x0F", Pes_Factory({0x0F}), pes(0xC0, other), 0, 0xC0, "Aac_Adts"},
        {"type 0x11", Pes_Factory({0x11}), pes(0xC0, other), 0, 0xC0, "Aac_Latm"},
        {"type 0x80", Pes_Factory({0x80}), pes(0xBD, other), 1, 0, "Pcm"},
        {"type 0x81", Pes_Factory({0x81}), pes(0xBD, other), 1, 0, "Ac3"},
        {"type 0x87", Pes_Factory({0x87}), pes(0xBD, other), 1, 0, "Ac3"},
        {"type 0xA1", Pes_Factory({0xA1}), pes(0xBD, other), 1, 0, "Ac3"},
        {"type 0x82", Pes_Factory({0x82}), pes(0xBD, other), 1, 0, "Dts"},
        {"type 0xA2", Pes_Factory({0xA2}), pes(0xBD, other), 1, 0, "Dts"},
        {"type 0x90", Pes_Factory({0x90}), pes(0xBD, other), 1, 0, "Pgs"},
        {"type 0xEA", Pes_Factory({0xEA}), pes(0xBD, other), 1, 0, "Unknown"},
        {"tag 0x56", Pes_Factory({0x06, 0, 0, 0x56}), pes(0xBD, other), 1, 0, "Teletext"},
        {"tag 0x59", Pes_Factory({0x06, 0, 0, 0x59}), pes(0xBD, other), 1, 0,
         "DvbSubtitle"},
        {"tag 0x6A", Pes_Factory({0x06, 0, 0, 0x6A}), pes(0xBD, other), 1, 0, "Ac3"},
        {"tag 0x7A", Pes_Factory({0x06, 0, 0, 0x7A}), pes(0xBD, other), 1, 0, "Ac3"},
        {"tag 0x81", Pes_Factory({0x06, 0, 0, 0x81}), pes(0xBD, other), 1, 0, "Ac3"},
        {"tag 0x7B", Pes_Factory({0x06, 0, 0, 0x7B}), pes(0xBD, other), 1, 0, "Dts"},
        {"tag 0x7C", Pes_Factory({0x06, 0, 0, 0x7C}), pes(0xBD, other), 1, 0, "Aac"},
        {"AC-3 bytes", Pes_Factory({0x06}), pes(0xBD, ac3), 1, 0, "Ac3"},
        {"DTS bytes", Pes_Factory({0x06}), pes(0xBD, dts), 1, 0, "Dts"},
        {"other private bytes", Pes_Factory({0x06}), pes(0xBD, other), 1, 0, "Ac3,Dts"},
        {"other audio bytes", Pes_Factory({}), pes(0xC0, other), 0, 0xC0, "Mpega,Ac3,Dts,Aac_Adts,Aac_Latm"},
        // Program streams: the DVD sub-stream ids and the first payload bytes.
        {"PS2 audio", Ps_Factory(), Packed(pes(0xBD, Cat({{0xFF, 0xA0, 0x00, 0x00}, other}))), 1, 0, "Ps2Audio"},
        {"0xFF 90 AC-3", Ps_Factory(), Packed(pes(0xBD, Cat({{0xFF, 0x90, 0x00, 0x01, 0x0B, 0x77}, other}))), 1, 1,
         "Ac3"},
        {"0xFF 90 subpicture", Ps_Factory(), Packed(pes(0xBD, Cat({{0xFF, 0x90, 0x00, 0x02, 0x00, 0x00}, other}))), 1,
         2, "Rle"},
        {"DVD subpicture", Ps_Factory(), Packed(pes(0xBD, Cat({{0x21}, other}))), 1, 0x21, "Rle"},
        {"DVD AC-3", Ps_Factory(), Packed(pes(0xBD, Dvd_Audio(0x80, 1, 0, ac3))), 1, 0x80, "Ac3"},
        {"DVD DTS", Ps_Factory(), Packed(pes(0xBD, Dvd_Audio(0x89, 1, 0, dts))), 1, 0x89, "Dts"},
        {"DVD LPCM", Ps_Factory(), Packed(pes(0xBD, Dvd_Lpcm(0xA1, other))), 1, 0xA1, "Pcm"},
        {"DVD E-AC-3", Ps_Factory(), Packed(pes(0xBD, Dvd_Audio(0xC0, 1, 0, ac3))), 1, 0xC0, "Ac3"},
        {"DVD 0xB0", Ps_Factory(), Packed(pes(0xBD, Dvd_Audio(0xB0, 1, 0, ac3))), 1, 0xB0, "Ac3,Dts"},
        {"PS audio", Ps_Factory(), Packed(pes(0xC0, other)), 0, 0xC0, "Mpega,Ac3,Dts,Aac_Adts,Aac_Latm"},
        // Video by stream type.
        {"video 0x01", Pes_Factory({0x01}), pes(0xE0, other), 0, 0xE0, "Mpegv"},
        {"video 0x02", Pes_Factory({0x02}), pes(0xE0, other), 0, 0xE0, "Mpegv"},
        {"video 0x80", Pes_Factory({0x80}), pes(0xE0, other), 0, 0xE0, "Mpegv"},
        {"video 0x10", Pes_Factory({0x10}), pes(0xE0, other), 0, 0xE0, "Mpeg4v"},
        {"video 0x1B", Pes_Factory({0x1B}), pes(0xE0, other), 0, 0xE0, "Avc"},
        {"video untyped", Pes_Factory({}), pes(0xE0, other), 0, 0xE0, "Mpegv,Avc,Mpeg4v,AvsV"},
        // SL-packetised streams.
        {"SL untyped", Pes_Factory({}), pes(0xFA, other), 0, 0xFA, "Aac_Adts,Aac_Latm"},
        {"SL 0x0F", Pes_Factory({0x0F}), pes(0xFA, other), 0, 0xFA, "Aac_Adts"},
        {"SL 0x11", Pes_Factory({0x11}), pes(0xFA, other), 0, 0xFA, "Aac_Latm"},
        {"SL 0x1B", Pes_Factory({0x1B}), pes(0xFA, other), 0, 0xFA, ""},
        // Extended streams.
        {"ext DTS1", Pes_Factory({0, Code4("DTS1")}), pes(0xFD, other, 0x71), 2, 0x71, "Dts"},
        {"ext VC-1", Pes_Factory({0, Code4("VC-1")}), pes(0xFD, other, 0x55), 2, 0x55, "Vc1"},
        {"ext drac", Pes_Factory({0, Code4("drac")}), pes(0xFD, other, 0x60), 2, 0x60, "Dirac"},
        {"ext AC-3", Pes_Factory({0, Code4("AC-3")}), pes(0xFD, other, 0x71), 2, 0x71, "Ac3"},
        {"ext HDMV 0x84", Pes_Factory({0x84, 0, Code4("HDMV")}),
         pes(0xFD, other, 0x71), 2, 0x71, "Ac3"},
        {"ext HDMV 0x86", Pes_Factory({0x86, 0, Code4("HDMV")}),
         pes(0xFD, other, 0x71), 2, 0x71, "Dts"},
        {"ext HDMV 0xEA", Pes_Factory({0xEA, 0, Code4("HDMV")}),
         pes(0xFD, other, 0x55), 2, 0x55, "Vc1"},
        {"ext HDMV other", Pes_Factory({0x90, 0, Code4("HDMV")}),
         pes(0xFD, other, 0x71), 2, 0x71, "Dirac,Vc1,Ac3,Dts"},
        {"ext 0x5F", Pes_Factory({}), pes(0xFD, other, 0x5F), 2, 0x5F, "Vc1"},
        {"ext 0x6F", Pes_Factory({}), pes(0xFD, other, 0x6F), 2, 0x6F, "Dirac"},
        {"ext 0x71", Pes_Factory({}), pes(0xFD, other, 0x71), 2, 0x71, "Dts,Ac3"},
        {"ext 0x76", Pes_Factory({}), pes(0xFD, other, 0x76), 2, 0x76, "Dts,Ac3"},
        {"ext 0x75", Pes_Factory({}), pes(0xFD, other, 0x75), 2, 0x75, "Vc1"},
        {"ext 0x40", Pes_Factory({}), pes(0xFD, other, 0x40), 2, 0x40, "Dirac,Vc1,Ac3,Dts"},
        {"ext type 0x0F", Pes_Factory({0x0F}), pes(0xFD, other, 0x40), 2, 0x40, "Aac_Adts"},
        {"ext type 0x02", Pes_Factory({0x02}), pes(0xFD, other, 0x40), 2, 0x40, "Dirac,Vc1,Ac3,Dts"},
        // The core of a stream with an extension part: the part's parsers go.
        {"0x72 then 0x71", Pes_Factory({}), Cat({pes(0xFD, other, 0x72), pes(0xFD, other, 0x71)}), 2, 0x72, ""},
    };
    // The names are compared in list order, so "Dts,Ac3" for extension 0x71 and "Ac3,Dts" for DVD
    // 0xB0 are different results. The same stream type can also lead to different classes: 0x80
    // gives Pcm in stream 0xBD and Mpegv in 0xE0.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Chosen(c.Input, c.Table, c.Index, c.Make), c.Codecs);
    }
}

TEST(MpegPs_Choice, PreparedParserOfAnSlStream)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Recording_Makers makers;
    // The prepared parser is owned by a unique_ptr, so it is created inside the factory, one for
    // each File_MpegPs.
    auto make = [] {
        auto parser = std::make_unique<File_MpegPs>();
        parser->From_Ts = true;
        parser->Mpeg_Version = 2;
        parser->Es_Config_Parser = std::make_unique<Recording_Parser>(MpegPs_Codec::Aac, Behaviour::Recognise);
        return std::unique_ptr<File__Analyze>(std::move(parser));
    };
    // Without a prepared parser, an untyped 0xFA stream gets the candidates Aac_Adts and Aac_Latm,
    // as in the table above. Here the prepared one must stand alone.
    EXPECT_EQ(Chosen(Pes2(0xFA, Filler(40), At(900)), 0, 0xFA, make), "Aac");
    // Shows that no codec maker was called, not even for a candidate that was dropped again before
    // the list was read.
    EXPECT_TRUE(makers.Made.empty());
}

TEST(MpegPs_Choice, DemuxRuleOnlyForRealClasses)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    // DVD LPCM, its maker taken away for the first case: a class not built.
    const Bytes input = Packed(Pes2(0xBD, Dvd_Lpcm(0xA0, Filler(100)), At(900)));
    // Own is the level of the File_MpegPs, Child that of the first parser in the record of
    // sub-stream 0xA0. The rule moves the delivery of payloads from one to the other, so the two
    // are checked together.
    struct Levels {
        std::uint8_t Own = 0;
        bool Own_Cuts = false;
        std::uint8_t Child = 0;
        bool Child_Cuts = false;
    };
    // Runs the same input with a given configuration and returns the levels along with the number
    // of streams for which payloads were delivered.
    auto levels_of = [&input](const QuorvintaTest::Config_Setup& setup) {
        Levels l;
        const Ps_Result r = Run_Cut_At(input, {}, setup, Ps_Factory(), [&l](File__Analyze& analyzed) {
            auto& parser = dynamic_cast<File_MpegPs&>(analyzed);
            // Neither the record nor its parser is tested for null, so whatever replaces the Pcm
            // class must leave a parser in the list.
            const File__Analyze* child = parser.Tables->Streams_Private1.Find(0xA0)->First_Parser();
            l = {parser.Demux_Level, parser.Cut_Frames, child->Demux_Level, child->Cut_Frames};
        });
        return std::make_pair(l, r.Payloads.Streams.size());
    };
    {
        // A stand-in cuts nothing: this parser keeps delivering the payloads.
        const Stand_In_Rows stand_in({MpegPs_Codec::Pcm});
        const auto [l, streams] = levels_of(Unpacketize);
        EXPECT_EQ(l.Own, 2);
        EXPECT_TRUE(l.Own_Cuts);
        EXPECT_FALSE(l.Child_Cuts);
        EXPECT_EQ(streams, 1u);
    }
    {
        // A real class cuts and delivers the frames; this parser is its container.
        Recording_Makers makers;
        const auto [l, streams] = levels_of(Unpacketize);
        // The levels shift down by one parser: this one goes from 2 to 4 and the child takes over
        // 2. If both stayed at 2, the same bytes would be delivered twice, as packets and as
        // frames.
        EXPECT_EQ(l.Own, 4);
        EXPECT_FALSE(l.Own_Cuts);
        EXPECT_EQ(l.Child, 2);
        EXPECT_TRUE(l.Child_Cuts);
        // The recording parser delivers no payloads itself, so zero streams shows that the
        // File_MpegPs has stopped doing so.
        EXPECT_EQ(streams, 0u);
        // Without frame cutting nothing changes.
        const auto [plain, plain_streams] = levels_of(nullptr);
        EXPECT_EQ(plain.Own, 2);
        EXPECT_FALSE(plain.Child_Cuts);
        EXPECT_EQ(plain_streams, 1u);
    }
}

TEST(MpegPs_Choice, SlPacketHeader)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Recording_Makers makers;
    // Stream type 0x0F, set in the factory below, selects Aac_Adts alone. As it recognises its
    // stream, it stays in the list and its byte count can be read at the end.
    makers.Behaviours = {{MpegPs_Codec::Aac_Adts, Behaviour::Recognise}};
    using Config = QuorvintaLib::Mpeg4_SLConfig;
    // Sl says which fields are present and how wide they are, and Header writes exactly those
    // fields in order. The two must be changed together, or the parser will find the payload at
    // the wrong place.
    struct Case {
        const char* Name;
        Config Sl;
        std::function<void(Bit_Writer&)> Header;
    } cases[] = {
        {"time stamps of 255 bits", [] {
             Config c;
             c.useAccessUnitStartFlag = c.useTimeStampsFlag = true;
             // Wider than a 64-bit integer, so the fields cannot be taken in a single read of that
             // size.
             c.timeStampLength = 255;
             c.AU_Length = 8;
             c.AU_seqNumLength = 5;
             return c;
         }(),
         [](Bit_Writer& w) {
             // The fields add up to 1 + 5 + 2 + 255 + 255 + 8 = 526 bits. The header therefore
             // takes 66 bytes, the last two bits being filler, and the payload begins at byte 66.
             w.Put(1, 1);   // accessUnitStartFlag
             w.Put(5, 3);   // AU_sequenceNumber
             w.Put(2, 3);   // decodingTimeStampFlag, compositionTimeStampFlag
             w.Put(255, 7); // decodingTimeStamp
             w.Put(255, 9); // compositionTimeStamp
             w.Put(8, 40);  // accessUnitLength
         }},
        {"end flag, OCR, padding bits, sequence number, priority", [] {
             Config c;
             c.useAccessUnitEndFlag = c.usePaddingFlag = c.useRandomAccessPointFlag = c.useAccessUnitStartFlag = true;
             c.OCRLength = 40;
             c.packetSeqNumLength = 4;
             c.degradationPriorityLength = 6;
             c.instantBitrateLength = 10;
             return c;
         }(),
         [](Bit_Writer& w) {
             // 70 bits in all, so 9 bytes with two bits of filler. Clock reference and bitrate are
             // written because their flags are 1; a flag of 0 would require leaving out its value
             // too.
             w.Put(1, 1);  // accessUnitStartFlag
             w.Put(1, 0);  // accessUnitEndFlag
             w.Put(1, 1);  // OCRflag
             w.Put(1, 1);  // paddingFlag
             w.Put(3, 5);  // paddingBits
             w.Put(4, 2);  // packetSequenceNumber
             w.Put(1, 1);  // DegPrioflag
             w.Put(6, 9);  // degradationPriority
             w.Put(40, 1); // objectClockReference
             w.Put(1, 1);  // randomAccessPointFlag
             w.Put(1, 1);  // instantBitrateFlag
             w.Put(10, 77); // instantBitrate
         }},
        {"idle", [] {
             Config c;
             // The access unit length is configured but not written. A parser that read on after
             // the idle flag would take 18 bits, or 3 bytes instead of 1, and pass on 62 of the 64
             // payload bytes.
             c.useIdleFlag = c.useAccessUnitStartFlag = true;
             c.AU_Length = 16;
             return c;
         }(),
         [](Bit_Writer& w) {
             w.Put(1, 1); // accessUnitStartFlag
             w.Put(1, 1); // idleFlag: nothing more
         }},
        {"padding without padding bits", [] {
             Config c;
             // The 16-bit sequence number serves as the trap here: reading it in spite of the zero
             // padding bits would make the header 20 bits long and again cost two payload bytes.
             c.usePaddingFlag = true;
             c.packetSeqNumLength = 16;
             return c;
         }(),
         [](Bit_Writer& w) {
             w.Put(1, 1); // paddingFlag
             w.Put(3, 0); // paddingBits 0: nothing more
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bit_Writer header;
        c.Header(header);
        const Bytes payload = Filler(64);
        // A copy for the factory, which builds a new Config from it on each call because the
        // parser owns the one it is given.
        const Config sl = c.Sl;
        auto make = [sl] {
            auto parser = std::make_unique<File_MpegPs>();
            parser->From_Ts = true;
            parser->Mpeg_Version = 2;
            parser->Ts_Stream_Type = 0x0F;
            parser->Sl_Config = std::make_unique<Config>(sl);
            return std::unique_ptr<File__Analyze>(std::move(parser));
        };
        std::uint64_t fed = 0;
        Run_Cut_At(Pes2(0xFA, Cat({header.Out, payload}), At(900)), {}, nullptr, make, [&fed](File__Analyze& a) {
            auto& parser = dynamic_cast<File_MpegPs&>(a);
            fed = dynamic_cast<Recording_Parser*>(parser.Tables->Streams.Find(0xFA)->First_Parser())->Bytes_Seen;
        });
        // Exact equality covers both errors: header bytes passed on as payload raise the count,
        // and payload bytes taken for header lower it.
        EXPECT_EQ(fed, payload.size());
    }
}

TEST(MpegPs_Choice, CandidatesCompete)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Two audio streams announced, one present: its parser counts once however many of
    // its packets follow.
    const Bytes input = Cat({Packed(System_Header(2, 0, {0xC0})), Packed(Pes2(0xC0, Filler(40), At(900))),
                             Packed(Pes2(0xC0, Filler(40), At(4500))), Packed(Pes2(0xC0, Filler(40)))});
    // Expected lists the counts of streams still awaited, the audio count in second place. The
    // header announces 2, so "0,2,..." means that no stream has reported yet and "0,1,..." that
    // one has.
    struct Case {
        const char* Name;
        std::map<MpegPs_Codec, Behaviour> Behaviours;
        const char* Codecs;
        const char* Expected;
    } cases[] = {
        {"refusing ones are deleted",
         {{MpegPs_Codec::Mpega, Behaviour::Refuse}, {MpegPs_Codec::Dts, Behaviour::Refuse}},
         "Ac3,Aac_Adts,Aac_Latm", "0,2,0,0,0,0"},
        {"a recognising one stays alone, counted once",
         {{MpegPs_Codec::Dts, Behaviour::Recognise}, {MpegPs_Codec::Aac_Latm, Behaviour::Recognise}}, "Dts",
         "0,1,0,0,0,0"},
        {"all refuse", {{MpegPs_Codec::Mpega, Behaviour::Refuse}, {MpegPs_Codec::Ac3, Behaviour::Refuse},
                        {MpegPs_Codec::Dts, Behaviour::Refuse}, {MpegPs_Codec::Aac_Adts, Behaviour::Refuse},
                        {MpegPs_Codec::Aac_Latm, Behaviour::Refuse}},
         "", "0,2,0,0,0,0"},
    };
    // In the second case both Dts and Aac_Latm would recognise the stream. Dts comes first in the
    // candidate list, so it wins and the others are removed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Created anew in each round, so the behaviours of one case do not carry over into the
        // next.
        Recording_Makers makers;
        makers.Behaviours = c.Behaviours;
        EXPECT_EQ(Chosen(input, 0, 0xC0), c.Codecs);
        const Ps_Result r = Run_Every_Split(input);
        EXPECT_EQ(r["Expected"], c.Expected);
        EXPECT_EQ(r["s.C0.Packets"], "3"); // also when every candidate refused
    }
    // A stream populated while none was awaited does not make the count wrap.
    Recording_Makers makers;
    // With a system header announcing no streams, the audio count is already 0 when Dts recognises
    // the stream, and it has to stay there.
    makers.Behaviours = {{MpegPs_Codec::Dts, Behaviour::Recognise}};
    const Bytes unannounced = Cat({Packed(System_Header(0, 0, {})), Packed(Pes2(0xC0, Filler(40), At(900)))});
    EXPECT_EQ(Run_Every_Split(unannounced)["Expected"], "0,0,0,0,0,0");
}

TEST(MpegPs_Choice, PullModeFeedsTheParserAgain)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    Recording_Makers makers;
    // Presentation graphics (no demux rule): this parser delivers the packets.
    makers.Behaviours = {{MpegPs_Codec::Pgs, Behaviour::Recognise}};
    Bytes input;
    // Four separate packets with PTS 900, 4500, 8100 and 11700, so there are several resumptions
    // to observe.
    for (int i = 0; i < 4; ++i)
        Append(input, Pes2(0xBD, Filler(300), At(900u + 3600u * unsigned(i))));
    // Whole packets, as a caller of next-packet mode asks for them.
    auto next_packet = [](QuorvintaLib::Options_PerFile& config) {
        config.Apply_Option(u"File_NextPacket", u"1");
        Unpacketize(config);
    };
    const auto make = Pes_Factory({0x90});
    // This run checks that pull mode still delivers each of the four packets once. The run after
    // it looks inside the parser for the empty feeds.
    const Ps_Result r = Run_Every_Split(input, next_packet, true, make);
    EXPECT_EQ(r.Payload("BD").Events, 4u);
    std::uint32_t empty_feeds = 0;
    // The count is copied out through the callback, which has access to the parser. Its returned
    // string is empty because no dump is needed here.
    QuorvintaTest::Feed_In_Blocks(make, input, 0, next_packet, [&](const File__Analyze& a) {
        const auto& parser = dynamic_cast<const File_MpegPs&>(a);
        empty_feeds =
            dynamic_cast<const Recording_Parser*>(parser.Tables->Streams_Private1.Find(0)->First_Parser())->Empty_Feeds;
        return std::string();
    });
    // After each delivered packet, at the next resumption.
    EXPECT_GE(empty_feeds, 3u);
}

TEST(MpegPs_Choice, MvcDependentViewGoesBehindItsBaseView)
{
    QuorvintaTest::Global_Settings_Guard restore;
    restore.With_Demux(2);
    Recording_Makers makers;
    QuorvintaLib::Options_PerFile config;
    Payload_Collector collector;
    collector.Register(config);
    QuorvintaTest::Ensure_Global_Defaults();
    // Both parsers hold this one queue, which is how an access unit read by the dependent view's
    // parser reaches the base view's. The queue, the configuration and the collector are declared
    // before the parsers and so are destroyed after them.
    auto pending = std::make_shared<QuorvintaLib::Mpeg_Mvc_Pending>();
    auto make = [&](std::uint8_t stream_type) {
        auto parser = std::make_unique<File_MpegPs>();
        parser->From_Ts = true;
        parser->Mpeg_Version = 2;
        parser->Ts_Stream_Type = stream_type;
        parser->Mvc_Pending = pending;
        // Attached by hand because two parsers have to run side by side on one configuration, and
        // both report to the same collector.
        parser->Attach_Stream_Tables(nullptr, &config, nullptr);
        parser->Feed_Start(QuorvintaLib::All_Ones);
        return parser;
    };
    auto base = make(0x1B);
    auto dependent = make(0x20);
    // (Each first packet holds the bytes the file-header guard looks at.)
    const Bytes base_payload = Filler(1500, 3);
    const Bytes dependent_payload = Filler(1300, 4);
    // The dependent view's access unit of DTS 3600 waits; the base view's packet sends
    // its own payload, then the dependent one's as payload kind 1.
    const Bytes d = Pes2(0xE0, dependent_payload, At(7200, 3600));
    const Bytes b = Pes2(0xE0, base_payload, At(7200, 3600));
    // The dependent view goes first on purpose: with no base view packet yet, its payload must be
    // held back and not reported.
    dependent->Feed_Bytes(d.data(), d.size());
    EXPECT_TRUE(collector.Lines.empty());
    ASSERT_EQ(pending->size(), 1u);
    base->Feed_Bytes(b.data(), b.size());
    // An assertion that ends the test, since the checks below index both lines.
    ASSERT_EQ(collector.Lines.size(), 2u);
    EXPECT_NE(collector.Lines[0].find("kind=0"), std::string::npos);
    EXPECT_NE(collector.Lines[0].find("size=1500"), std::string::npos);
    EXPECT_NE(collector.Lines[1].find("kind=1"), std::string::npos);
    EXPECT_NE(collector.Lines[1].find("size=1300"), std::string::npos);
    // Both views end up under the one key E0, 2800 bytes in all with the base view in front,
    // although the dependent view was fed first.
    EXPECT_EQ(collector.Streams["E0"].Data, Cat({base_payload, dependent_payload}));
}
