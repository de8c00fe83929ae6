// Sound sample entries of File_Mpeg4 (versions 0 to 2, the codec identification, the
// parser a track gets) and the atoms inside them: wave and its children, chan, dac3,
// dec3, damr, alac and the protection of an encrypted entry.
#include "parsers/mpeg4/Mpeg4_Entry_Test_Support.h"

using namespace Mpeg4Test;

namespace {

// Builds sound sample descriptions byte by byte, wraps them in a movie of one sound track and
// compares what the parser reports with expected values. The small builders make binary blocks
// that the tests hang under a sample entry. Parse_Sound then returns named stream fields, the
// track's record and a text describing the parser the track received. In the table-driven tests a
// new case is a new row. The demultiplexing setting has to be chosen before the parse, since the
// same "twos" entry ends with no parser without it and with a plain one under it.
Mpeg4_Result Parse_Sound(const Bytes& stsd, std::uint32_t media_scale = 1000)
{
    return Parse_Recorded(Movie_Of_Track("soun", stsd, {}, {}, 1, media_scale));
}

// A WAVEFORMATEX, little-endian, with its extra size.
Bytes Wave_Format(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate, std::uint32_t bytes_per_second,
                  std::uint16_t bits)
{
    Bytes out;
    // Each pair is a value and its width in bytes, written lowest byte first, so tag 0x0161
    // becomes 61 01. The widths add up to 18 bytes. The fixed 4 is the block alignment, and the
    // closing 0 is the extra size, meaning that no codec data follows. The first pair spells out
    // its type because the type of the list is deduced from it.
    for (auto [value, size] : {std::pair<std::uint64_t, int>{tag, 2}, {channels, 2}, {rate, 4}, {bytes_per_second, 4},
                               {4, 2}, {bits, 2}, {0, 2}})
        for (int i = 0; i < size; ++i)
            out.push_back(std::uint8_t(value >> (8 * i)));
    return out;
}

// An "esds" of an AAC stream: ES_Descriptor{DecoderConfig{0x40, DecoderSpecificInfo}}.
Bytes Aac_Esds(const Bytes& specific_info = {0x11, 0x90})
{
    // Descriptors are built from the inside out, because each one states the size of what it
    // holds. With the default two bytes, dsi takes 4 bytes, config 13 + 4 = 17 and es 5 + 17 = 22.
    // Sizes are written as one byte, and MPEG-4 keeps the top bit of a size byte as a continuation
    // flag, so each must stay below 128.
    const Bytes dsi = Cat({U8(0x05), U8(specific_info.size()), specific_info});
    const Bytes config = Cat({U8(0x40), U8(0x15), U8(0), U16(0), U32(160000), U32(128000), dsi});
    const Bytes es = Cat({U16(1), U8(0), U8(0x04), U8(config.size()), config});
    return Full_Atom("esds", 0, 0, Cat({U8(0x03), U8(es.size()), es}));
}

} // namespace

TEST(Mpeg4_Sound_Entry, VersionsAndCodecs)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes ms55 = Sound_Entry("ms\x00U", 2, 16, 44100);
    // "ms" and the WAVE format tag 0x0055, written with the zero byte.
    Bytes ms_entry = ms55;
    // Bytes 0 to 3 of the entry are its size and 4 to 7 its code, so index 6 is the third
    // character. A zero inside a string literal ends it for code that reads it as a C string,
    // hence the byte is set by hand. The letter U is 0x55, the low byte of the tag.
    ms_entry[6] = 0;
    const Bytes owma = Sound_Entry("owma", 2, 16, 44100, Wave_Format(0x0161, 2, 44100, 16000, 16));
    Bytes version3 = Sound_Entry("twos", 2, 16, 44100);
    // The version is a 16-bit big-endian number after the 8-byte atom header and the 8 bytes
    // common to sample entries. Its low byte is therefore at index 17.
    version3[8 + 8 + 1] = 3;
    struct Case {
        const char* Name;
        Bytes Stsd;
        // Matters to the "lpcm" row: its entry gives a sampling rate of 1, and the expected 96000
        // comes from this scale instead. The other rows keep 1000, which must not leak into their
        // rates.
        std::uint32_t Media_Scale;
        // An empty expected text means that the field must not be filled. The mp4a row uses this
        // for BitDepth, although its entry declares 16 bits.
        std::vector<std::pair<const char*, const char*>> Fields;
        // Bytes per sample across the channels for PCM: "twos" gives 2 x 16 / 8 = 4, and "in24"
        // gives 2 x 24 / 8 = 6 because its code overrides the 16 bits declared. The compressed
        // formats in the table expect 1, which leaves sizes from the sample table unscaled.
        std::uint64_t Multiplier;
        const char* Parser; // start of the track's parser text
    } cases[] = {
        {"twos, version 0", Stsd({Sound_Entry("twos", 2, 16, 44100)}), 1000,
         {{"Codec", "twos"}, {"Codec/CC", "twos"}, {"Format", "PCM"}, {"Channel(s)", "2"}, {"BitDepth", "16"},
          {"SamplingRate", "44100"}},
         4, "none"},
        // Mono PCM at an even stream position opens a pair of channels.
        {"raw, version 1, mono", Stsd({Sound_Entry("raw ", 1, 8, 22050, {}, 1)}), 1000,
         {{"Codec", "PCM"}, {"Codec/CC", "raw "}, {"Channel(s)", "1"}, {"BitDepth", "8"}, {"SamplingRate", "22050"}},
         1, "ChannelGrouping fed= kind=2 group=0/2/3/22050/- demux=4"},
        {"in24 declaring 16 bits", Stsd({Sound_Entry("in24", 2, 16, 48000)}), 1000, {{"BitDepth", "24"}}, 6, "none"},
        {"samr: narrowband whatever it says", Stsd({Sound_Entry("samr", 2, 16, 44100)}), 1000,
         {{"Format", "AMR"}, {"SamplingRate", "8000"}, {"Channel(s)", "1"}}, 1, "none"},
        {"lpcm of rate 1: the media time scale", Stsd({Sound_Entry("lpcm", 2, 24, 1)}), 96000,
         {{"SamplingRate", "96000"}}, 6, "none"},
        {"mp4a version 2", Stsd({Sound_Entry_V2("mp4a", 48000.9, 2, 16)}), 1000,
         {{"SamplingRate", "48000"}, {"Channel(s)", "2"}, {"BitDepth", ""}, {"Codec/CC", "mp4a"}}, 1,
         "Aac fed= kind=2 aac=2/2/48000/pass"},
        {"ms and a WAVE format tag", Stsd({ms_entry}), 1000,
         {{"CodecID", "55"}, {"Codec", "55"}, {"Codec/CC", "55"}, {"Format", "MPEG Audio"}, {"BitDepth", ""}}, 1,
         "none"},
        // The entry's code, then the WAVE format tag it holds.
        {"owma", Stsd({owma}), 1000,
         {{"Codec", "owma / 161"}, {"CodecID", "owma / 161"}, {"BitRate", "128000"}, {"SamplingRate", "44100"},
          {"BitDepth", "16"}},
         1, "none"},
        {"version 3 is passed", Stsd({version3}), 1000, {{"Codec", ""}, {"Channel(s)", ""}}, 1, "none"},
        {"a second entry changes nothing",
         Stsd({Sound_Entry("twos", 2, 16, 44100), Sound_Entry_V2("mp4a", 32000, 6, 16)}), 1000,
         {{"Codec", "twos"}, {"Channel(s)", "2"}, {"SamplingRate", "44100"}}, 4, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Mpeg4_Result r = Parse_Sound(c.Stsd, c.Media_Scale);
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(r.Field(std::string("Audio/0/") + name), value) << name;
        EXPECT_EQ(r.Track(1).stsz_Sample_Multiplier, c.Multiplier);
        EXPECT_TRUE(Has_Words(Parser_Of(r, 1), c.Parser));
    }
}

TEST(Mpeg4_Sound_Entry, CodecIdentifiersDescribeThroughTheirParsers)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The log of parsers made is shared between parses, so entries left by an earlier test could
    // satisfy the searches below. It has to be emptied before the first parse.
    Recording_Stand_In::Made().clear();
    // The parse results are dropped on purpose, as the log is what counts here. The three codes
    // lead to the names searched for below: "twos" to Pcm, "samr" to Amr and "ima4" to Adpcm.
    Parse_Sound(Stsd({Sound_Entry("twos", 2, 16, 44100)}));
    Parse_Sound(Stsd({Sound_Entry("samr", 1, 16, 8000)}));
    Parse_Sound(Stsd({Sound_Entry("ima4", 1, 16, 8000)}));
    const std::string made = Recording_Stand_In::Made();
    // The search proves that each name occurs in the log, not how often or in which order.
    for (const char* codec : {"Pcm", "Amr", "Adpcm"})
        EXPECT_NE(made.find(codec), std::string::npos) << codec << " in " << made;
}

TEST(Mpeg4_Sound_Entry, DemultiplexedTracksGetAPlainParser)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Must come before the parse. The same "twos" entry expects "none" in the table of
    // VersionsAndCodecs, so the plain parser is the effect of this setting.
    restore.With_Demux(2);
    const Mpeg4_Result r = Parse_Sound(Stsd({Sound_Entry("twos", 2, 16, 44100)}));
    EXPECT_TRUE(Has_Words(Parser_Of(r, 1), "plain"));
    EXPECT_NE(Parser_Of(r, 1).find("done"), std::string::npos); // concluded with the container
    EXPECT_NE(r.Extra.find("must_parse=1"), std::string::npos);
}

TEST(Mpeg4_Sound_Entry, EncryptedEntryConcludesItsParserBeforeAnySample)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The parser of the entry itself, and the one an esds makes after it (MPEG audio,
    // fed nothing): both concluded at once.
    const Bytes sinf = Atom("sinf", Cat({Atom("frma", Text("mp4a")), Full_Atom("schm", 0, 0, Cat({Text("cenc"), U32(0x10000)}))}));
    // Stays in force for both parses of this test.
    restore.With_Demux(2);
    Mpeg4_Result r = Parse_Sound(Stsd({Sound_Entry("enca", 2, 16, 48000, sinf)}));
    EXPECT_EQ(r.Field("Audio/0/Encryption"), "Encrypted");
    EXPECT_TRUE(Has_Words(Parser_Of(r, 1), "plain done"));
    EXPECT_EQ(r.Field("Audio/0/Format"), "mp4a"); // the protected content's codec, from sinf/frma

    // The layout of Aac_Esds without a DecoderSpecificInfo, so nothing can be fed to the parser it
    // creates. The config takes 13 bytes and the descriptor around it 18. The first byte is the
    // object type, which comes back as the CodecID "6B".
    const Bytes config = Cat({U8(0x6B), U8(0x15), U8(0), U16(0), U32(0), U32(0)});
    const Bytes es = Cat({U16(1), U8(0), U8(0x04), U8(config.size()), config});
    const Bytes esds = Full_Atom("esds", 0, 0, Cat({U8(0x03), U8(es.size()), es}));
    r = Parse_Sound(Stsd({Sound_Entry("enca", 2, 16, 48000, esds)}));
    // The parser made for the esds must take the place of the plain one, and must be concluded as
    // well.
    EXPECT_TRUE(Has_Words(Parser_Of(r, 1), "Mpega fed= done"));
    EXPECT_EQ(r.Field("Audio/0/CodecID"), "6B");
}

TEST(Mpeg4_Sound_Entry, ChannelLayouts)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A negative count means "as many as there are labels". It is 64-bit so that an announced
    // 0xFFFFFFFF stays the positive number 4294967295 and is not mistaken for the default of -1.
    auto chan = [](std::uint32_t tag, std::uint32_t bitmap, std::vector<std::uint32_t> labels, std::int64_t count = -1) {
        // A 12-byte head is followed by 20 bytes per description: the label, a zero word and 12
        // more zero bytes. An announced count above the real one makes the parser run into the end
        // of the atom, where it must keep the labels it has read.
        Bytes body = Cat({U32(tag), U32(bitmap), U32(count < 0 ? labels.size() : std::uint64_t(count))});
        for (std::uint32_t label : labels)
            body = Cat({body, U32(label), U32(0), Bytes(12, 0)});
        return Full_Atom("chan", 0, 0, body);
    };
    struct Case {
        const char* Name;
        Bytes Chan;
        // The entry itself declares 2 channels, so 3 or 6 can come only from the atom. Tag
        // 0x650006 holds 0x65 = 101 in its upper half and the count 6 in its lower half, while the
        // bitmap 0x3F has six bits set. An empty bitmap and an unknown tag fall back to the
        // entry's 2.
        const char* Channels;
        // One label without a known position empties this text as a whole, while the layout keeps
        // its place with a question mark: labels 1 and 40 give "" here and "L ?" there.
        const char* Positions;
        const char* Layout;
    } cases[] = {
        {"layout tag 101 with 6 channels", chan(0x650006, 0, {}), "6", "Front: L R", "L R"},
        {"the bitmap", chan(0x10000, 0x3F, {}), "6", "Front: L C R, Back: L R, LFE", "L R C LFE Ls Rs"},
        {"an empty bitmap", chan(0x10000, 0, {}), "2", "Front: L R", "L R"},
        {"labels 1, 2, 3", chan(0, 0, {1, 2, 3}), "3", "Front: L C R", "L R C"},
        {"a label above 31: no positions", chan(0, 0, {1, 40}), "2", "", "L ?"},
        {"0xFFFFFFFF descriptions announced", chan(0, 0, {1, 2}, 0xFFFFFFFF), "2", "Front: L R", "L R"},
        {"a tag out of every table", chan(0x20, 0, {}), "2", "Front: L R", "L R"},
    };
    // Stereo QuickTime sound with no positions of its own is named plain left and right.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Mpeg4_Result r = Parse_Sound(Stsd({Sound_Entry("sowt", 2, 16, 48000, c.Chan)}));
        EXPECT_EQ(r.Field("Audio/0/Channel(s)"), c.Channels);
        EXPECT_EQ(r.Field("Audio/0/ChannelPositions"), c.Positions);
        EXPECT_EQ(r.Field("Audio/0/ChannelLayout"), c.Layout);
    }
}

TEST(Mpeg4_Sound_Entry, DecoderConfigurationAtoms)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Vendor code, version, mode set and two single bytes, 9 bytes in all. The versions 0 and 2
    // differ in effect: version 0 is stored but left out of the readable name ("FFMpeg"), while
    // version 2 is shown as "Nokia Revision 2".
    const Bytes damr_v0 = Atom("damr", Cat({Text("FFMP"), U8(0), U16(0x81FF), U8(0), U8(1)}));
    const Bytes damr_v2 = Atom("damr", Cat({Text("noki"), U8(2), U16(0x81FF), U8(0), U8(1)}));
    const Bytes alac = Atom("alac", Cat({U32(0), U32(4096), U8(0), U8(24), U8(40), U8(10), U8(14), U8(2), U16(255),
                                         U32(0), U32(1411200), U32(44100)}));
    Bytes alac_short = alac;
    // Drops the last 4 bytes, the sampling rate, taking the atom from 36 to 32 bytes. The size
    // field is lowered to match, so the atom itself stays well formed and just its content has the
    // wrong length. The low size byte is enough, as 36 - 4 needs no borrow. The entry's own 16
    // bits must then stand instead of 24.
    alac_short.resize(alac.size() - 4);
    alac_short[3] -= 4;
    struct Case {
        const char* Name;
        Bytes Stsd;
        std::vector<std::pair<const char*, const char*>> Fields;
        // The bytes after "fed=" are those the parser received, in hexadecimal: 0x10, 0x3D, 0xC0
        // reads 103DC0. The row with two entries expects them once, so the second atom must not be
        // fed. The "sac3" row expects a parser that was fed nothing. Where an esds came first, its
        // AAC parser stays and dac3 and dec3 leave it alone.
        const char* Parser;
    } cases[] = {
        {"damr version 0", Stsd({Sound_Entry("samr", 1, 16, 8000, damr_v0)}),
         {{"Encoded_Library/Name", "FFMpeg"}, {"Encoded_Library/Version", "0"}, {"Encoded_Library", "FFMpeg 0"},
          {"Encoded_Library/String", "FFMpeg"}},
         "none"},
        {"damr version 2", Stsd({Sound_Entry("samr", 1, 16, 8000, damr_v2)}),
         {{"Encoded_Library", "Nokia 2"}, {"Encoded_Library/String", "Nokia Revision 2"}}, "none"},
        {"wave/samr", Stsd({Sound_Entry("samr", 1, 16, 8000, Atom("wave", Atom("samr", Cat({Text("appl"), U8(1)}))))}),
         {{"Encoded_Library/String", "Apple Revision 1"}}, "none"},
        {"alac", Stsd({Sound_Entry("alac", 2, 16, 44100, alac)}),
         {{"BitDepth", "24"}, {"Channel(s)", "2"}, {"BitRate_Nominal", "1411200"}, {"SamplingRate", "44100"}}, "none"},
        {"alac of a wrong size", Stsd({Sound_Entry("alac", 2, 16, 44100, alac_short)}),
         {{"BitDepth", "16"}, {"BitRate_Nominal", ""}}, "none"},
        {"dac3", Stsd({Sound_Entry("ac-3", 2, 16, 48000, Atom("dac3", {0x10, 0x3D, 0xC0}))}), {{"Channel(s)", ""}},
         "Ac3 fed=103DC0 kind=2 dac3"},
        {"dac3 of a second entry",
         Stsd({Sound_Entry("ac-3", 2, 16, 48000, Atom("dac3", {0x10, 0x3D, 0xC0})),
               Sound_Entry("ac-3", 2, 16, 48000, Atom("dac3", {0x10, 0x3D, 0xC0}))}),
         {{"Channel(s)", ""}}, "Ac3 fed=103DC0 kind=2 dac3"},
        {"dec3", Stsd({Sound_Entry("ec-3", 2, 16, 48000, Atom("dec3", {0x03, 0x00, 0x20, 0x0F, 0x00}))}), {},
         "Ac3 fed=0300200F00 kind=2 dec3 budget=2"},
        {"dac3 and dec3 keep the parser an esds made",
         Stsd({Sound_Entry("mp4a", 2, 16, 48000,
                           Cat({Aac_Esds(), Atom("dac3", {0x10, 0x3D, 0xC0}), Atom("dec3", {0x03, 0x00})}))}),
         {{"Format", "AAC"}}, "Aac fed=1190"},
        {"sac3: version 1", Stsd({Sound_Entry("sac3", 2, 16, 48000, Atom("dac3", {0x01, 0x00, 0x55}))}), {},
         "Ac3 fed= kind=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Mpeg4_Result r = Parse_Sound(c.Stsd);
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(r.Field(std::string("Audio/0/") + name), value) << name;
        EXPECT_TRUE(Has_Words(Parser_Of(r, 1), c.Parser));
    }
}

TEST(Mpeg4_Sound_Entry, WaveChildren)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes enda = Atom("enda", U16(1));
    // Built from bytes rather than from a string literal, so the zero byte of the tag survives and
    // needs no patching, unlike in the two codes below.
    const Bytes frma_ms = Atom("frma", Cat({Text("ms"), U16(0x0055)}));
    Bytes wfx = Atom("ms\x00\x11", Wave_Format(0x11, 5, 44100, 22050, 4));
    wfx[6] = 0;
    struct Case {
        const char* Name;
        Bytes Entry;
        // The WAVEFORMATEX row shows two conversions: 5 channels are reported as 6, and 22050
        // bytes per second become 22050 x 8 = 176400 bits per second. The "enda" value counts for
        // PCM and must leave AAC without an endianness.
        std::vector<std::pair<const char*, const char*>> Fields;
    } cases[] = {
        {"enda on PCM", Sound_Entry("twos", 2, 16, 44100, Atom("wave", enda)), {{"Format_Settings_Endianness", "Little"}}},
        {"enda on AAC", Sound_Entry("mp4a", 2, 16, 44100, Atom("wave", Cat({Aac_Esds(), enda}))),
         {{"Format", "AAC"}, {"Format_Settings_Endianness", ""}}},
        {"frma naming a WAVE tag", Sound_Entry("mp4a", 2, 16, 44100, Atom("wave", frma_ms)),
         {{"CodecID", "55"}, {"Codec", "55"}, {"Codec/CC", "55"}, {"Format", "MPEG Audio"}}},
        {"frma naming a code", Sound_Entry("mp4a", 2, 16, 44100, Atom("wave", Atom("frma", Text("ima4")))),
         {{"CodecID", "ima4"}, {"Codec/CC", "ima4"}, {"Format", "ADPCM"}}},
        {"a WAVEFORMATEX of 5 channels", Sound_Entry("ms\x00\x11", 2, 4, 44100, Atom("wave", wfx)),
         {{"Channel(s)", "6"}, {"SamplingRate", "44100"}, {"BitRate_Nominal", "176400"}}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Restores the zero in the third character of an "ms" code, as for wfx above. The loop
        // takes its cases by non-const reference for this. The "mp4a" entries fail the second
        // comparison and stay as they are.
        if (c.Entry[4] == 'm' && c.Entry[5] == 's')
            c.Entry[6] = 0;
        const Mpeg4_Result r = Parse_Sound(Stsd({c.Entry}));
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(r.Field(std::string("Audio/0/") + name), value) << name;
    }
}
