// The DTVCC transport and SCTE 20 carriers, each started as a child and fed one user-data
// payload per call, as the video parsers feed them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "framework/Feed_Helper.h"
#include "parsers/text/File_DtvccTransport.h"
#include "parsers/text/File_Eia608.h"
#include "parsers/text/File_Eia708.h"
#include "parsers/text/File_Scte20.h"
#include "parsers/video/Video_Test_Parent.h"
#include "tools/inject_captions_lib.h"

using CaptionInject::Bytes;
using QuorvintaLib::File__Analyze;
using QuorvintaLib::File_DtvccTransport;
using QuorvintaLib::File_Eia708;
using QuorvintaLib::File_Scte20;
using QuorvintaLib::Stream_Text;

namespace {

// A carrier started as a child of a container stand-in, fed one payload per call.
template <class Carrier> struct Carrier_Run {
    // Get() casts Parent.Child back to Carrier without a check, which holds because the child is
    // created here with that very type.
    VideoTest::Video_Test_Parent Parent{std::make_unique<Carrier>()};
    std::uint64_t Position = 0;

    Carrier_Run() { QuorvintaTest::Ensure_Global_Defaults(); }
    Carrier& Get() { return static_cast<Carrier&>(*Parent.Child); }
    void Start() { Parent.Start(); }
    // The payload goes in whole as one block at the current Position, so a test decides where
    // payloads end by how it splits its calls.
    void Feed(const Bytes& payload)
    {
        Parent.Feed_Block(payload.data(), payload.size(), Position);
        Position += payload.size() + 16; // other bytes of the video between payloads
    }
    // "ID/MuxingMode/Format" of each Text stream, after the conclusion.
    std::vector<std::string> Streams()
    {
        // The streams are read after the conclusion, so this ends the run: checks on decoders and
        // byte counts come before it, and no Feed follows it.
        Parent.Conclude();
        std::vector<std::string> out;
        Carrier& carrier = Get();
        for (std::uint32_t i = 0; i < carrier.Count_Items(Stream_Text); ++i)
            out.push_back(carrier.Read_Field_Named(Stream_Text, i, "ID").Encode_Utf8() + "/"
                          + carrier.Read_Field_Named(Stream_Text, i, "MuxingMode").Encode_Utf8() + "/"
                          + carrier.Read_Field_Named(Stream_Text, i, "Format").Encode_Utf8());
        return out;
    }
    // Gives 0 both for a slot whose decoder was never made and for one that got no bytes; check
    // Decoders[slot] itself where the difference matters.
    std::uint64_t Fed_To(std::size_t slot)
    {
        return Get().Decoders[slot] ? Get().Decoders[slot]->Bytes_Fed : 0;
    }
};

struct Entry {
    // In cc_data the low two bits are cc_type and 0x04 is cc_valid, under five marker bits: 0xFC
    // is a valid field 1 pair, 0xFD field 2, 0xFE DTVCC packet data, 0xFF a DTVCC packet start.
    std::uint8_t Flags; // the byte before the pair
    std::uint8_t A, B;
};

// cc_data with the header byte given (process_cc_data_flag, cc_count), the entries, the
// marker byte.
Bytes Cc_Data(std::uint8_t header, const std::vector<Entry>& entries)
{
    Bytes out{header, 0xFF};
    for (const Entry& e : entries)
        out.insert(out.end(), {e.Flags, e.A, e.B});
    out.push_back(0xFF);
    return out;
}
// The count shares its byte with the flags, so three entries give 0xC3. It has five bits: 31
// entries is the limit, and 32 would set bit 0x20 and leave a count of 0.
Bytes Cc_Data(const std::vector<Entry>& entries) { return Cc_Data(std::uint8_t(0xC0 | entries.size()), entries); }

// DVD-Video form: the entry count, then the entries.
Bytes Dvd_Data(const std::vector<Entry>& entries)
{
    Bytes out{std::uint8_t(entries.size())};
    for (const Entry& e : entries)
        out.insert(out.end(), {e.Flags, e.A, e.B});
    return out;
}

// CEA-608 words (odd parity) that open caption channel 1 of their field: resume caption
// loading, "Hi", end of caption.
const std::vector<std::array<std::uint8_t, 2>> Opening_Words = {{0x94, 0x20}, {0xC8, 0xE9}, {0x94, 0x2F}};

// `flags` picks the field and thereby the expected channel: 0xFC opens CC1 and 0xFD opens CC3 with
// the same three words, six bytes in all.
std::vector<Entry> Words_As(std::uint8_t flags)
{
    std::vector<Entry> entries;
    for (const auto& w : Opening_Words)
        entries.push_back({flags, w[0], w[1]});
    return entries;
}

// The entries of one DTVCC packet: cc_type 3, then cc_type 2.
std::vector<Entry> Packet_Entries(const Bytes& packet)
{
    std::vector<Entry> entries;
    // Bytes are taken in pairs, so an odd last byte would be left out, and an empty packet gives
    // no entries. The first pair alone is marked as the packet start.
    for (std::size_t i = 0; i + 1 < packet.size(); i += 2)
        entries.push_back({std::uint8_t(i == 0 ? 0xFF : 0xFE), packet[i], packet[i + 1]});
    return entries;
}

const Bytes Service_1 = CaptionInject::Dtvcc_Packet(CaptionInject::Text_Block(1, "Hi"));

// Records what the CEA-708 decoder is given: its cc_type and the bytes fed so far, per pass.
class Recording_708 : public File_Eia708 {
public:
    // Not owned, and used without a null check: it must be set before the first feed, as
    // Recording_Dtvcc does when it makes the decoder.
    std::vector<std::string>* Log = nullptr;
    void On_Raw_Buffer() override
    {
        // Written before the base class handles the pass, so "r" tells that an earlier pass had
        // recognised the stream. "2:6r" is cc_type 2, six bytes fed with this pass included,
        // already recognised.
        Log->push_back(std::to_string(Cc_Type) + ":" + std::to_string(Bytes_Fed) + (Is_Recognised() ? "r" : ""));
        File_Eia708::On_Raw_Buffer();
    }
};

class Recording_Dtvcc : public File_DtvccTransport {
public:
    std::vector<std::string> Log;

protected:
    std::unique_ptr<File__Analyze> Make_Decoder(std::size_t slot) override
    {
        // Slot 2 is the CEA-708 decoder; the two CEA-608 slots keep the decoders the carrier
        // normally makes.
        if (slot != 2)
            return File_DtvccTransport::Make_Decoder(slot);
        auto decoder = std::make_unique<Recording_708>();
        decoder->Log = &Log;
        return decoder;
    }
};

} // namespace

// ---- DTVCC transport -----------------------------------------------------------------------

TEST(Dtvcc_Transport, SlotsStreamsAndMuxingModes)
{
    struct Case {
        const char* Name;
        std::uint32_t Format;
        std::vector<Bytes> Payloads;
        std::vector<std::string> Streams;
        // By slot: CEA-608 field 1, CEA-608 field 2, CEA-708. A decoder can exist without a
        // stream, as in "no channel opened", where the pair 0x80 0x80 is mere padding.
        std::array<bool, 3> Decoders;
    };
    // Format 1 is the cc_data form and 2 the DVD-Video form. "not valid" clears bit 0x04 of the
    // flags (0xF8, 0xFA), so not even a decoder is made.
    const Case cases[] = {
        {"field 1 only", 1, {Cc_Data(Words_As(0xFC))}, {"CC1/DTVCC Transport/EIA-608"}, {true, false, false}},
        {"DVD-Video", 2,
         {Dvd_Data({{0xFE, 0x94, 0x20}, {0xFF, 0x94, 0x20}, {0xFE, 0xC8, 0xE9}, {0xFF, 0xC8, 0xE9}, {0xFE, 0x94, 0x2F},
                    {0xFF, 0x94, 0x2F}})},
         {"CC1/DVD-Video/EIA-608", "CC3/DVD-Video/EIA-608"},
         {true, true, false}},
        // Slot order, whatever order the pairs came in.
        {"slot order", 1,
         {Cc_Data(Words_As(0xFD)), Cc_Data(Packet_Entries(Service_1)), Cc_Data(Words_As(0xFC)), Cc_Data({})},
         {"CC1/DTVCC Transport/EIA-608", "CC3/DTVCC Transport/EIA-608", "1/DTVCC Transport/EIA-708"},
         {true, true, true}},
        // cc_valid 0: passed over.
        {"not valid", 1, {Cc_Data({{0xF8, 0x94, 0x20}, {0xFA, 0x00, 0x00}})}, {}, {false, false, false}},
        {"no channel opened", 1, {Cc_Data({{0xFC, 0x80, 0x80}})}, {}, {true, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Carrier_Run<File_DtvccTransport> run;
        // Set before Start() and before the first payload, since it decides how the payload bytes
        // are laid out.
        run.Get().Format = c.Format;
        run.Start();
        for (const Bytes& payload : c.Payloads)
            run.Feed(payload);
        for (std::size_t slot = 0; slot < 3; ++slot)
            EXPECT_EQ(bool(run.Get().Decoders[slot]), c.Decoders[slot]) << slot;
        // The cast relies on slots 0 and 1 holding CEA-608 decoders; the test for null is needed
        // because several cases make none. Field_Number counts from 0.
        if (run.Get().Decoders[0]) {
            EXPECT_EQ(static_cast<QuorvintaLib::File_Eia608&>(*run.Get().Decoders[0]).Field_Number, 0);
        }
        if (run.Get().Decoders[1]) {
            EXPECT_EQ(static_cast<QuorvintaLib::File_Eia608&>(*run.Get().Decoders[1]).Field_Number, 1);
        }
        // The carrier counts as recognised once a decoder exists, even when no caption channel was
        // opened and the stream list stays empty.
        EXPECT_EQ(run.Get().Is_Recognised(), c.Decoders[0] || c.Decoders[1] || c.Decoders[2]);
        EXPECT_EQ(run.Streams(), c.Streams);
    }
}

TEST(Dtvcc_Transport, DamagedPayloads)
{
    struct Case {
        const char* Name;
        Bytes Payload;
        std::uint64_t Fed; // bytes the field-1 decoder got
        bool Recognised;
    };
    const Entry pair{0xFC, 0x94, 0x20};
    // 0xFC with its top bit cleared; cc_valid and cc_type are unchanged, so the marker alone makes
    // the difference.
    const Entry bad_marker{0x7C, 0x94, 0x20};
    // 0x82 has a count of 2 but bit 0x40 clear, so nothing is fed. 0xDF claims 31 entries where
    // one whole entry and two bytes of a second follow, so the decoder gets 2 bytes.
    const Case cases[] = {
        {"process_cc_data_flag 0", Cc_Data(0x82, {pair, pair}), 0, false},
        {"first marker bit 0 ends the payload", Cc_Data({pair, bad_marker, pair}), 2, true},
        {"cc_count beyond the payload", Bytes{0xDF, 0xFF, 0xFC, 0x94, 0x20, 0xFC, 0x94}, 2, true},
        {"empty payload", Bytes{}, 0, false},
        {"header only", Bytes{0xC5}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Carrier_Run<File_DtvccTransport> run;
        run.Get().Format = 1;
        run.Start();
        run.Feed(c.Payload);
        EXPECT_EQ(run.Fed_To(0), c.Fed);
        EXPECT_EQ(run.Get().Is_Recognised(), c.Recognised);
        // Nothing of a damaged payload is held: the next one is read from its own start.
        run.Feed(Cc_Data({pair}));
        // Bytes_Fed runs on over payloads, so one good pair adds exactly 2: a case that fed 2
        // bytes must now stand at 4. Held remains would shift the pair and change the sum.
        EXPECT_EQ(run.Fed_To(0), c.Fed + 2);
    }
    // DVD-Video: the two bits before cc_type must be 1.
    Carrier_Run<File_DtvccTransport> dvd;
    dvd.Get().Format = 2;
    dvd.Start();
    // 0xFA has bit 0x04 clear. The entry is refused and ends the payload, so the good third entry
    // is not fed either and the count stays at 2.
    dvd.Feed(Dvd_Data({{0xFE, 0x94, 0x20}, {0xFA, 0x94, 0x20}, {0xFE, 0x94, 0x20}}));
    EXPECT_EQ(dvd.Fed_To(0), 2u);
}

TEST(Dtvcc_Transport, PacketStartGivesTheDecoderAnEmptyFeedFirst)
{
    Carrier_Run<Recording_Dtvcc> run;
    run.Get().Format = 1;
    run.Start();
    // Packet data before any packet start: passed over, the decoder unrecognised.
    run.Feed(Cc_Data({{0xFE, 0x21, 'A'}}));
    ASSERT_TRUE(run.Get().Decoders[2]);
    EXPECT_FALSE(run.Get().Decoders[2]->Is_Recognised());
    EXPECT_FALSE(run.Get().Is_Recognised() && run.Get().Decoders[2]->Is_Recognised());
    // Header 0x02 announces a packet of 4 bytes in all: itself, the block header 0x21 (service 1,
    // one byte), 'A', and a 0x00 that fills it up.
    run.Feed(Cc_Data({{0xFF, 0x02, 0x21}, {0xFE, 'A', 0x00}}));
    EXPECT_TRUE(run.Get().Decoders[2]->Is_Recognised());
    // "2:2" is the stray pair. The packet start then brings an empty feed, "4:2", with cc_type 4
    // and the byte count unchanged, before its own pair "3:4"; recognition comes during that pass,
    // so "2:6r" is the first with the mark.
    EXPECT_EQ(run.Get().Log, (std::vector<std::string>{"2:2", "4:2", "3:4", "2:6r"}));
    EXPECT_EQ(run.Streams(), std::vector<std::string>{"1/DTVCC Transport/EIA-708"});
}

TEST(Dtvcc_Transport, SideFileOfTheInjectedStream)
{
    // Each picture's cc_data of tests/fixtures/text/cc.h264, as the AVC parser hands it on.
    std::ifstream in(std::filesystem::path(QUORVINTA_SOURCE_DIR) / "tests/fixtures/text/cc.side", std::ios::binary);
    ASSERT_TRUE(in);
    const Bytes side((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Carrier_Run<File_DtvccTransport> run;
    run.Get().Format = 1;
    run.Get().Aspect_Ratio = 4.0 / 3;
    run.Start();
    std::size_t payloads = 0;
    // The file is a row of records, a 16-bit big-endian length and then that many bytes. A single
    // byte left at the end would stop the loop unread; the payload count below is fixed for that
    // file.
    for (std::size_t at = 0; at + 2 <= side.size();) {
        const std::size_t length = std::size_t(side[at]) << 8 | side[at + 1];
        // Stops the test on a record that runs past the end, before the iterators below could be
        // formed outside the buffer.
        ASSERT_LE(at + 2 + length, side.size());
        run.Feed(Bytes(side.begin() + std::ptrdiff_t(at + 2), side.begin() + std::ptrdiff_t(at + 2 + length)));
        at += 2 + length;
        ++payloads;
    }
    EXPECT_EQ(payloads, 60u);
    EXPECT_EQ(run.Streams(), (std::vector<std::string>{"CC1/DTVCC Transport/EIA-608", "1/DTVCC Transport/EIA-708",
                                                       "3/DTVCC Transport/EIA-708"}));
}

// ---- Aspect ratios a carrier hands down ------------------------------------------------------

TEST(Dtvcc_Transport, AspectRatiosKeepScreensBounded)
{
    struct Case {
        double Ratio;
        std::size_t Width;
        std::uint8_t Origin; // of a relative window at anchor horizontal 255
    };
    // The expected numbers fit 24 columns per unit of ratio, with the ratio held to 1 to 2.5 and
    // 4:3 used when it is not finite. For 16:9, 24 x 16 / 9 = 42.67 gives width 42, and 255 % of
    // 42.67 = 108.8 gives origin 108, so the origin comes from the uncut width.
    const Case cases[] = {
        {65535, 60, 153},
        {0.001, 24, 61},
        {std::numeric_limits<double>::infinity(), 32, 81},
        {std::numeric_limits<double>::quiet_NaN(), 32, 81},
        {16.0 / 9, 42, 108},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Ratio);
        Carrier_Run<File_DtvccTransport> run;
        run.Get().Format = 1;
        run.Get().Aspect_Ratio = c.Ratio;
        run.Start();
        // A visible relative window at the right edge, 2 x 32, with text.
        const Bytes block = CaptionInject::Service_Block(1, {0x98, 0x20, 0x80, 0xFF, 0x01, 0x1F, 0x00, 'A', 'B'});
        // The block defines window 0 (0x98): 0x20 visible, 0x80 relative, 0xFF anchor horizontal
        // 255, 0x01 and 0x1F row and column counts less one, 0x00 no styles; then the text.
        run.Feed(Cc_Data(Packet_Entries(CaptionInject::Dtvcc_Packet(block))));
        // The decoder is inspected without a conclusion, so a second packet start is sent first;
        // it brings the empty feed that precedes a new packet.
        run.Feed(Cc_Data(Packet_Entries(CaptionInject::Dtvcc_Packet({}))));
        auto& decoder = static_cast<File_Eia708&>(*run.Get().Decoders[2]);
        // Services is indexed by service number, so service 1 needs two elements. These are
        // ASSERTs because the lines after them index and dereference what they check.
        ASSERT_EQ(decoder.Services.size(), 2u);
        const auto& service = *decoder.Services[1];
        ASSERT_EQ(service.Screen.size(), 15u);
        EXPECT_EQ(service.Screen[0].size(), c.Width);
        ASSERT_TRUE(service.Windows[0]);
        EXPECT_EQ(service.Windows[0]->Column_Origin, c.Origin);
        // The window asks for 32 columns but is cut to the screen: at width 24 it keeps 24.
        EXPECT_EQ(service.Windows[0]->Column_Count, std::min<std::size_t>(32, c.Width));
        // Written into the window; on the screen only where it lies on the screen.
        EXPECT_EQ(service.Windows[0]->Cells[0][1].Character, u'B');
        std::u16string screen;
        for (const auto& row : service.Screen)
            for (const auto& cell : row)
                if (cell.Character != u' ')
                    screen += cell.Character;
        // Each origin lies beyond its screen width (153 against 60, 61 against 24, 108 against
        // 42), so the text stays in the window's cells and no screen cell may change.
        EXPECT_EQ(screen, u"");
    }
}

// ---- SCTE 20 -------------------------------------------------------------------------------

namespace {

struct Scte20_Entry {
    std::uint8_t Field;
    std::uint8_t A, B; // CEA-608 bytes, written bit-reversed
};

// ANSI/SCTE 20 user data (after the 0x03 user_data_type_code).
Bytes Scte20_Data(const std::vector<Scte20_Entry>& entries)
{
    Bytes out;
    std::uint32_t bits = 0;
    std::uint32_t count = 0;
    // Writes the low `n` bits of `value`, highest first, and moves a byte to `out` after every
    // eighth bit; `bits` and `count` carry the unfinished byte over from call to call.
    auto put = [&](std::uint32_t value, std::uint32_t n) {
        for (std::uint32_t i = n; i-- > 0;) {
            bits = bits << 1 | ((value >> i) & 1);
            if (++count == 8) {
                out.push_back(std::uint8_t(bits));
                bits = count = 0;
            }
        }
    };
    // SCTE 20 sends caption bytes lowest bit first while `put` writes the highest first, so they
    // are turned round here: 0x94 becomes 0x29.
    auto reversed = [](std::uint8_t b) {
        std::uint8_t r = 0;
        for (int i = 0; i < 8; ++i)
            r = std::uint8_t(r << 1 | ((b >> i) & 1));
        return r;
    };
    put(0, 7);
    put(1, 1); // vbi_data_flag
    // Five bits, so at most 31 entries can be announced. Each entry below takes 2 + 2 + 5 + 8 + 8
    // + 1 = 26 bits and so does not start on a byte boundary.
    put(std::uint32_t(entries.size()), 5);
    for (const Scte20_Entry& e : entries) {
        put(0, 2);
        put(e.Field, 2);
        put(21, 5);
        put(reversed(e.A), 8);
        put(reversed(e.B), 8);
        put(1, 1);
    }
    put(0, 4);
    // Pads to a whole byte; `put` sets `count` back to 0 on the eighth bit, which ends the loop.
    // Three entries make 8 + 5 + 78 + 4 = 95 bits, so one bit is added and the result is 12 bytes.
    while (count)
        put(0, 1);
    return out;
}

std::vector<Scte20_Entry> Scte20_Words(std::uint8_t field)
{
    std::vector<Scte20_Entry> entries;
    for (const auto& w : Opening_Words)
        entries.push_back({field, w[0], w[1]});
    return entries;
}

} // namespace

TEST(Scte20, FieldsGoToTheDecoderOfTheirField)
{
    struct Case {
        const char* Name;
        std::uint8_t Structure;
        std::uint8_t Progressive;
        std::uint8_t Top_Field_First;
        std::uint8_t Field;
        std::vector<std::string> Streams;
    };
    // In an interlaced frame, field number and Top_Field_First together choose the decoder: field
    // 1 is the top field only when the top comes first. A field picture goes by its structure and
    // a progressive one to CC1, whatever the field number. Field 0 or an unusable structure yields
    // nothing.
    const Case cases[] = {
        {"frame, field 1, top first", 3, 0, 1, 1, {"CC1/SCTE 20/EIA-608"}},
        {"frame, field 2, top first", 3, 0, 1, 2, {"CC3/SCTE 20/EIA-608"}},
        {"frame, field 2, bottom first", 3, 0, 0, 2, {"CC1/SCTE 20/EIA-608"}},
        {"frame, field 1, bottom first", 3, 0, 0, 1, {"CC3/SCTE 20/EIA-608"}},
        {"bottom field picture", 2, 0, 1, 1, {"CC3/SCTE 20/EIA-608"}},
        {"top field picture", 1, 0, 0, 2, {"CC1/SCTE 20/EIA-608"}},
        {"progressive", 3, 1, 1, 2, {"CC1/SCTE 20/EIA-608"}},
        {"field_number 0", 3, 0, 1, 0, {}},
        {"structure not given", 255, 0, 1, 1, {}},
        {"structure 0", 0, 0, 1, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Carrier_Run<File_Scte20> run;
        run.Start();
        // The picture values must be in place before Feed, because the payload itself does not say
        // which field its numbers mean.
        run.Get().Picture_Structure = c.Structure;
        run.Get().Progressive = c.Progressive;
        run.Get().Top_Field_First = c.Top_Field_First;
        run.Feed(Scte20_Data(Scte20_Words(c.Field)));
        EXPECT_EQ(run.Get().Is_Recognised(), !c.Streams.empty());
        EXPECT_EQ(run.Streams(), c.Streams);
    }
}

TEST(Scte20, ShortPayloadsAndNoVbiData)
{
    Carrier_Run<File_Scte20> run;
    run.Start();
    run.Get().Picture_Structure = 3;
    run.Get().Top_Field_First = 1;
    Bytes whole = Scte20_Data(Scte20_Words(1));
    run.Feed(Bytes{0x00, 0x00});                            // vbi_data_flag 0
    // Five bytes are 40 bits; the 13 header bits and one 26-bit entry end at bit 39, so the second
    // entry is cut off after its first bit.
    run.Feed(Bytes(whole.begin(), whole.begin() + 5));      // the first entry only
    EXPECT_EQ(run.Fed_To(0), 2u);
    run.Feed(whole);
    // Two bytes from the cut payload plus six from the whole one; the repeated first word does not
    // keep CC1 from opening.
    EXPECT_EQ(run.Fed_To(0), 8u);
    EXPECT_EQ(run.Streams(), std::vector<std::string>{"CC1/SCTE 20/EIA-608"});
}

TEST(Caption_Carriers, PositionResetResetsTheDecoders)
{
    Carrier_Run<File_DtvccTransport> run;
    run.Get().Format = 1;
    run.Start();
    // Half a packet held by the CEA-708 decoder, then a jump: the half is dropped, and the
    // next packet is read from its own start.
    const Bytes packet = CaptionInject::Dtvcc_Packet(CaptionInject::Text_Block(1, "Hi"));
    std::vector<Entry> entries = Packet_Entries(packet);
    // Three entries are the first six bytes of the packet, which must be longer than that for the
    // decoder to be left waiting.
    run.Feed(Cc_Data(std::vector<Entry>(entries.begin(), entries.begin() + 3)));
    run.Get().Reset_Position();
    // Service 2 here against service 1 in the dropped half, so the stream ID tells which packet
    // was read.
    run.Feed(Cc_Data(Packet_Entries(CaptionInject::Dtvcc_Packet(CaptionInject::Text_Block(2, "Hi")))));
    run.Feed(Cc_Data(Packet_Entries(CaptionInject::Dtvcc_Packet({}))));
    // A stream "1" would mean the half packet survived the jump; a missing "2" would mean the new
    // packet was taken as its continuation.
    EXPECT_EQ(run.Streams(), std::vector<std::string>{"2/DTVCC Transport/EIA-708"});
}
