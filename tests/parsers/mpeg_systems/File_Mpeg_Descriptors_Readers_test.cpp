// The descriptor readers: what each writes into the stream state, in which loops, and
// how the hostile forms are bounded.
#include "parsers/mpeg_systems/Ts_Test_Support.h"
#include "parsers/mpeg_systems/Ts_Writer.h"

using namespace TsTest;
using QuorvintaLib::MpegTs_DvbEvent;
using QuorvintaLib::MpegTs_ProgramRecord;
using QuorvintaLib::MpegTs_TransportRecord;
using TsWriter::Descriptor;

namespace {

// Where a descriptor loop stands: its table, which loop of the table it is, and the identifiers
// around it. The defaults describe the ES loop of a PMT, for PID 0x100 of program 1. The tests
// fill it by position, as in {0x4E, false, false, true} for an event loop, so reordering the first
// four members would silently change their meaning.
struct Loop_Place {
    std::uint8_t Table_Id = 0x02;
    bool Es_Loop = true;
    bool Program_Loop = false;
    bool Event_Loop = false;
    std::uint16_t Elementary_Pid = 0x100;
    std::uint8_t Stream_Type = 0x06;
    std::uint16_t Table_Id_Extension = 1;
    std::uint16_t Program_Number = 1;
    std::uint16_t Transport_Stream_Id = 1;
    std::uint16_t Event_Id = 0;
    // The PID the section itself came on, as opposed to Elementary_Pid, the stream described. The
    // cue and ATSC event tests find their records through it.
    std::uint16_t Pid = 0;
};

// Runs one loop over `state` (transport 1 current) at the given place.
void Run_Loop(MpegTs_StreamState& state, const Loop_Place& place, const Bytes& loop)
{
    // Only a state without a transport gets one, so several loops run over one state add to the
    // same transport.
    if (state.Transport_Stream_Id == MpegTs_StreamState::No_Transport)
        state.Transport_Stream_Id = 1;
    // A table that exists is kept, so a state prepared with 256 records stays at that size.
    if (state.Pids.empty())
        state.Create_Pid_Records(MpegTs_StreamState::Pid_Count); // as the transport-stream parser does
    // The parser writes through a pointer into the caller's state, where the tests look for the
    // results. The callback puts the place into the parser's fields, which decide the record each
    // fact goes to.
    Descriptor_Run run(place.Table_Id, loop, [&](File_Mpeg_Descriptors& d) {
        d.Stream_State = &state;
        d.In_Es_Loop = place.Es_Loop;
        d.In_Program_Loop = place.Program_Loop;
        d.In_Event_Loop = place.Event_Loop;
        d.Elementary_Pid = place.Elementary_Pid;
        d.Stream_Type = place.Stream_Type;
        d.Table_Id_Extension = place.Table_Id_Extension;
        d.Program_Number = place.Program_Number;
        d.Transport_Stream_Id = place.Transport_Stream_Id;
        d.Event_Id = place.Event_Id;
        d.Pid = place.Pid;
    });
}

// The outer loop of a PMT, whose facts belong to the program and not to one stream.
Loop_Place Program_Info() { return Loop_Place{0x02, false, true}; }

} // namespace

// ---- ISO/IEC 13818-1 descriptors ---------------------------------------------------------

TEST(Mpeg_Descriptor_Readers, StreamFactsOfAnEsLoop)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The first video_stream byte holds a multiple-rate flag, a four-bit frame rate code and the
    // MPEG-1-only flag. 0x1C is 0 0011 1 00: code 3, 25 frames a second, complete in one byte.
    // 0x28 has the MPEG-1 flag clear, so two more bytes are due, and without them nothing is
    // written. 0x98 has the first flag set and gives no single rate; its next bytes give Main@High
    // (0x44) and 4:2:2 (the top bits 10 of 0x9F).
    struct Case {
        const char* Name;
        // In the audio_stream byte 0x60 the ID bit is 1, the layer bits are 10 for Layer 2, and
        // the variable rate flag is 0, hence CBR. A language code of zeros still writes Language,
        // as an empty text, while its type 0 writes no Language_More.
        Bytes Loop;
        std::map<std::u16string, std::string> Infos; // "<absent>" for a key not written
    } cases[] = {
        {"video_stream of one byte 0x28: runs short", Descriptor(0x02, {0x28}),
         {{u"FrameRate", "<absent>"}, {u"Format_Version", "<absent>"}}},
        {"video_stream 0x1C: MPEG-1 only",
         Descriptor(0x02, {0x1C}),
         {{u"FrameRate", "25.000"},
          {u"Format_Version", "Version 1"},
          {u"Colorimetry", "4:2:0"},
          {u"Format_Profile", "Main@Low"},
          {u"Codec_Profile", "Main@Low"}}},
        {"video_stream Main@High 4:2:2, multiple frame rates",
         Descriptor(0x02, {0x98, 0x44, 0x9F}),
         {{u"FrameRate", "<absent>"}, {u"Format_Profile", "Main@High"}, {u"Colorimetry", "4:2:2"}}},
        {"audio_stream ID 1 layer 2",
         Descriptor(0x03, {0x60}),
         {{u"Codec", "MPA1L2"},
          {u"Format", "MPEG Audio"},
          {u"Format_Version", "Version 1"},
          {u"Format_Profile", "Layer 2"},
          {u"BitRate_Mode", "CBR"}}},
        {"ISO 639 fra, hearing impaired",
         Descriptor(0x0A, {'f', 'r', 'a', 2}),
         {{u"Language", "fr"}, {u"Language_More", "Hearing impaired"}}},
        {"ISO 639 code 0", Descriptor(0x0A, {0, 0, 0, 0}), {{u"Language", ""}, {u"Language_More", "<absent>"}}},
        {"AVC 77/31", Descriptor(0x28, {77, 0x40, 31, 0x3F}), {{u"Format", "AVC"}, {u"Format_Profile", "Main@L3.1"}}},
        {"AVC cut after level", Descriptor(0x28, {77, 0x40, 31}), {{u"Format", "<absent>"}}},
        {"maximum bit rate on the stream", Descriptor(0x0E, {0xC0, 0x09, 0xC4}), {{u"BitRate_Maximum", "1000000"}}},
        {"MPEG-4 audio profile", Descriptor(0x1C, {0x51}), {{u"Format_Profile", "LC@L2"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // A new state for each case, since a key left by one case would hide that the next did not
        // write it.
        MpegTs_StreamState state;
        Run_Loop(state, Loop_Place{}, c.Loop);
        for (const auto& [key, value] : c.Infos)
            EXPECT_EQ(Info(state.Pid(0x100).Infos, key.c_str()), value) << U8(QuorvintaLib::WideText(key.c_str()));
    }
}

TEST(Mpeg_Descriptor_Readers, DescriptorsOutsideAnEsLoopNameNoStream)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // In a program_info loop, a CAT or another table: the ES record of whatever PID the
    // section parser last saw is left alone.
    const Bytes loop = [] {
        // These four tags all write to the ES record when they stand in the ES loop of a PMT, as
        // other tests here show, so an empty record below is due to the place alone.
        Bytes b = Descriptor(0x1C, {0x51});
        TsWriter::Append(b, Descriptor(0x0A, {'f', 'r', 'a', 0}));
        TsWriter::Append(b, Descriptor(0x28, {77, 0x40, 31, 0x3F}));
        TsWriter::Append(b, Descriptor(0x6A, {0x00}));
        return b;
    }();
    // Elementary_Pid stays 0x100 in all four places, like a value left over from an earlier
    // section. One CAT place even has Es_Loop set: the flag alone is not enough, the table_id
    // counts too.
    for (const Loop_Place& place : {Program_Info(), Loop_Place{0x01, false}, Loop_Place{0x01, true},
                                    Loop_Place{0x42, false, true}}) {
        SCOPED_TRACE(int(place.Table_Id));
        MpegTs_StreamState state;
        Run_Loop(state, place, loop);
        EXPECT_TRUE(state.Pid(0x100).Infos.empty());
        // The AC-3 descriptor 0x6A would have set the kind to audio.
        EXPECT_EQ(state.Pid(0x100).Descriptor_Kind, QuorvintaLib::Stream_None);
    }
}

TEST(Mpeg_Descriptor_Readers, ProgramFacts)
{
    QuorvintaTest::Global_Settings_Guard restore;
    MpegTs_StreamState state;
    // The program_info loop: a registration and a maximum bit rate of 2500 x 400.
    Bytes info = Descriptor(0x05, {'C', 'U', 'E', 'I'});
    TsWriter::Append(info, Descriptor(0x0E, {0xC0, 0x09, 0xC4}));
    Run_Loop(state, Program_Info(), info);
    const MpegTs_ProgramRecord& program = state.Program(1);
    EXPECT_EQ(program.Registration, QuorvintaLib::Mpeg_Code4("CUEI"));
    EXPECT_EQ(Info(program.Infos, u"BitRate_Maximum"), "1000000");

    // Two KLVA streams; BSSD kept on stream_type 0x06, dropped on 0x81.
    for (std::uint16_t pid : {0x101, 0x102}) {
        Loop_Place es;
        es.Elementary_Pid = pid;
        // Both streams are in program 1, and each run adds its PID to the same text: 0x101 and
        // 0x102 become "257 / 258".
        Run_Loop(state, es, Descriptor(0x05, {'K', 'L', 'V', 'A'}));
    }
    EXPECT_EQ(Info(state.Program(1).Infos, u"KLVA_PID"), "257 / 258");
    for (std::uint8_t stream_type : {0x81, 0x06}) {
        Loop_Place es;
        // Gives each stream_type its own PID, 0x281 and 0x206, so a registration kept for one
        // cannot show up on the other.
        es.Elementary_Pid = 0x200 + stream_type;
        es.Stream_Type = stream_type;
        Run_Loop(state, es, Descriptor(0x05, {'B', 'S', 'S', 'D'}));
        EXPECT_EQ(state.Pid(es.Elementary_Pid).Es_Registration,
                  stream_type == 0x81 ? 0u : QuorvintaLib::Mpeg_Code4("BSSD"));
    }

    // The copyright of a Manzanita multiplexer names the library, in any loop.
    Run_Loop(state, Loop_Place{0x01, false}, Descriptor(0x0D, {'M', 'A', 'N', 'Z', 1}));
    EXPECT_EQ(Info(state.Current_Transport().Infos, u"Encoded_Library"), "Manzanita Systems");

    // FMC: the last entry's ES_ID.
    Run_Loop(state, Loop_Place{}, Descriptor(0x1F, {0, 5, 0, 0, 7, 0}));
    // The entries are three bytes each, a 16-bit ES_ID and a channel number: 5 comes first, then 7
    // overwrites it.
    EXPECT_EQ(state.Pid(0x100).Es_Id, 7);
    EXPECT_EQ(state.Pid(0x100).Es_Id_Known, 1);
}

// The system ID is recorded for both systems, but only 0x4B13 marks the payload as encrypted. A CA
// descriptor by itself therefore does not prove encryption.
TEST(Mpeg_Descriptor_Readers, ConditionalAccess)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        std::uint16_t System;
        std::uint8_t Encrypted;
    } cases[] = {{0x4B13, 1}, {0x0B00, 0}};
    for (const Case& c : cases) {
        MpegTs_StreamState state;
        // The CA_PID is the low 13 bits of the last two bytes, under three reserved ones: 0xE1
        // 0x2C gives 0x12C, which is 300.
        Run_Loop(state, Loop_Place{},
                 Descriptor(0x09, {std::uint8_t(c.System >> 8), std::uint8_t(c.System), 0xE0 | 0x01, 0x2C}));
        EXPECT_EQ(state.Pid(0x100).Ca_System_Id, c.System);
        EXPECT_EQ(state.Pid(0x100).Payload_Encrypted, c.Encrypted);
        // CA_PID 300 carries sections now, with no table wanted yet.
        EXPECT_EQ(state.Pid(300).Kind, QuorvintaLib::MpegTs_Kind_Psi);
        // One set for each value of the 8-bit table_id.
        EXPECT_EQ(state.Pid(300).Table_Sets.size(), 256u);
        EXPECT_FALSE(state.Pid(300).Scan_Tables());
    }
    // In a CAT: only the CA_PID's role.
    MpegTs_StreamState state;
    Run_Loop(state, Loop_Place{0x01, false}, Descriptor(0x09, {0x4B, 0x13, 0xE0, 0x20}));
    EXPECT_EQ(state.Pid(0x20).Kind, QuorvintaLib::MpegTs_Kind_Psi);
    EXPECT_EQ(state.Pid(0x100).Ca_System_Id, 0);
}

TEST(Mpeg_Descriptor_Readers, CaPidsOutsideAProgramStreamTableAreNotTouched)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A program_stream_map's state holds 256 records: CA_PID 300 or 8191 names none.
    for (std::uint16_t ca_pid : {300, 8191}) {
        MpegTs_StreamState state;
        // Has to come before Run_Loop, which fills in a table only if there is none. The records
        // are numbered 0 to 255: stream_id 0xE0 has one, a CA_PID of 300 has not.
        state.Create_Pid_Records(256);
        Loop_Place es;
        es.Elementary_Pid = 0xE0;
        // The shift binds tighter than the OR, so 8191 becomes 0xFF 0xFF and 300 becomes 0xE1
        // 0x2C.
        Run_Loop(state, es, Descriptor(0x09, {0x0B, 0x00, std::uint8_t(0xE0 | ca_pid >> 8), std::uint8_t(ca_pid)}));
        // The table must not grow to make room for the CA_PID, yet the system ID of the stream
        // itself is still stored.
        EXPECT_EQ(state.Pids.size(), 256u);
        EXPECT_EQ(state.Pid(0xE0).Ca_System_Id, 0x0B00);
    }
}

TEST(Mpeg_Descriptor_Readers, InitialObjectDescriptor)
{
    QuorvintaTest::Global_Settings_Guard restore;
    MpegTs_StreamState state;
    // Content the child cannot parse: an empty pair under ES_ID 0.
    Run_Loop(state, Loop_Place{}, Descriptor(0x1D, {0x10, 0x01, 0x55, 0x55, 0x55}));
    // A reference into the state: clearing it further down empties the state's own map, so a
    // second parse of the same label would show.
    auto& configs = state.Current_Transport().Es_Id_Configs;
    // The count is checked first because configs[0] would itself add a missing entry.
    ASSERT_EQ(configs.count(0), 1u);
    EXPECT_EQ(configs[0].Codec_Parser, nullptr);
    EXPECT_EQ(configs[0].Sl_Config, nullptr);
    // An IOD of a label already parsed is not parsed again.
    configs.clear();
    // The second byte is the label, 1 as before. The nested payload below uses label 2, or it
    // would be skipped in the same way.
    Run_Loop(state, Loop_Place{}, Descriptor(0x1D, {0x10, 0x01, 0x55}));
    EXPECT_TRUE(configs.empty());

    // ES descriptors nested as deep as 255 bytes allow (a descriptor cannot hold 1000
    // levels): bounded by the MPEG-4 descriptor parser.
    Bytes nested;
    // Builds from the inside out: each turn wraps the result so far in five bytes, a tag, a
    // length, a 16-bit ES_ID and a flags byte. The length counts the three bytes after it plus the
    // content, and up to 127 it fits one byte, whose top bit would announce another. The size runs
    // 0, 5, ... and stops at 125, which is 25 levels.
    while (nested.size() + 3 <= 127) {
        Bytes level{0x03, std::uint8_t(nested.size() + 3), 0x00, 0x01, 0x00};
        TsWriter::Append(level, nested);
        nested = level;
    }
    Bytes payload{0x10, 0x02};
    TsWriter::Append(payload, nested);
    Run_Loop(state, Loop_Place{}, Descriptor(0x1D, payload));
    // The levels all carry ES_ID 1, and however many are read, one entry is left.
    EXPECT_EQ(configs.size(), 1u);
}

// ---- DVB descriptors ---------------------------------------------------------------------

TEST(Mpeg_Descriptor_Readers, DvbNumberTexts)
{
    // These fields are BCD, so each hex digit is a decimal one: 0x0130 is 1 h 30 min, not 304.
    // Orbital positions count tenths of a degree. Frequencies count units of 10 kHz: 1175000 x
    // 10000 Hz = 11750000000.
    EXPECT_EQ(U8(QuorvintaLib::Dvb_BcdOffset_Text(0x0130)), "01:30:00");
    EXPECT_EQ(U8(QuorvintaLib::Dvb_BcdOffset_Text(0x1245)), "12:45:00");
    EXPECT_EQ(U8(QuorvintaLib::Dvb_OrbitalPosition_Text(0x0192)), "19.2");
    EXPECT_EQ(U8(QuorvintaLib::Dvb_OrbitalPosition_Text(0x0130)), "13.0");
    EXPECT_EQ(U8(QuorvintaLib::Dvb_Frequency_Text(0x01175000)), "11750000000");
}

// A first byte below 0x20 selects the character table and is not part of the text. 0x10 takes two
// more bytes as the table number: with 00 02, 0xB9 is read as ISO-8859-2 and comes out as C5 A1 in
// UTF-8. 0x05 stands alone, so the text after it is just "A".
TEST(Mpeg_Descriptor_Readers, ServiceNames)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        const char* Name;
        Loop_Place Place;
        Bytes Provider;
        Bytes Service_Name;
        const char* Expected_Provider;
        const char* Expected_Name;
    } cases[] = {
        // 0xB9 is s-caron in ISO-8859-2, superscript one in Windows-1252.
        {"table 2: ISO-8859-2", Loop_Place{0x42, false, true}, {0x10, 0x00, 0x02, 'A', 0xB9}, {'N'}, "A\xC5\xA1", "N"},
        {"table 1: local code page", Loop_Place{0x42, false, true}, {0x10, 0x00, 0x01, 'A', 0xB9}, {'N'},
         "A\xC2\xB9", "N"},
        // Too short for its table number: an empty text, and the fields after it still read.
        {"selector without its table number", Loop_Place{0x42, false, true}, {0x10, 'A'}, {'N'}, "", "N"},
        {"another selector", Loop_Place{0x42, false, true}, {0x05, 'A'}, {'N'}, "A", "N"},
        {"an empty name", Loop_Place{0x42, false, true}, {'P'}, {}, "P", ""},
        {"in an ES loop: nothing", Loop_Place{0x02, true, false}, {'P'}, {'N'}, "<absent>", "<absent>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MpegTs_StreamState state;
        Run_Loop(state, c.Place, TsWriter::Service(0x01, c.Provider, c.Service_Name));
        // Transport 1 is the one Run_Loop selects, and program 1 is the default of Loop_Place.
        const auto& infos = state.Transports[1].Programs[1].Infos;
        EXPECT_EQ(Info(infos, u"ServiceProvider"), c.Expected_Provider);
        EXPECT_EQ(Info(infos, u"ServiceName"), c.Expected_Name);
        if (c.Place.Program_Loop) {
            EXPECT_EQ(Info(infos, u"ServiceType"), "digital television");
        }
    }
}

TEST(Mpeg_Descriptor_Readers, EventTexts)
{
    QuorvintaTest::Global_Settings_Guard restore;
    MpegTs_StreamState state;
    Loop_Place event{0x4E, false, false, true};
    event.Event_Id = 9;
    // A short event, then two content descriptors: 0x12 and 0x40, then 0x20.
    Bytes loop = TsWriter::Short_Event("fre", "Journal", "");
    TsWriter::Append(loop, Descriptor(0x54, {0x12, 0x00, 0x40, 0x00}));
    TsWriter::Append(loop, Descriptor(0x54, {0x20, 0x00}));
    Run_Loop(state, event, loop);
    // Events are filed by table_id, then by event_id: 0x4E and 9.
    const MpegTs_DvbEvent& stored = state.Transports[1].Programs[1].Dvb_Epg[0x4E][9];
    EXPECT_EQ(U8(stored.Name), "fr:Journal");
    // The language prefix is written even when the text after it is empty.
    EXPECT_EQ(U8(stored.Short_Text), "fr:");
    // The high four bits are the genre and the low four its subdivision: 0x12 is
    // adventure/western/war, 0x40 sports, 0x20 news. The list runs on across both content
    // descriptors because they stand in one loop; a later run over the same event starts it anew.
    EXPECT_EQ(U8(stored.Genres), "adventure/western/war, sports, news/current affairs");
    EXPECT_EQ(state.Transports[1].Programs[1].Epg_Changed, 1);
    EXPECT_EQ(state.Dvb_Epg_Changed, 1);
    // The event's loop read again (a new version): its genres are replaced.
    Run_Loop(state, event, Descriptor(0x54, {0xF0, 0x00}));
    EXPECT_EQ(U8(state.Transports[1].Programs[1].Dvb_Epg[0x4E][9].Genres), "user defined");

    // A short event outside an event loop or an event table: nothing.
    for (const Loop_Place& place : {Loop_Place{0x4E, false}, Loop_Place{0x42, false, true, true}}) {
        MpegTs_StreamState other;
        Run_Loop(other, place, TsWriter::Short_Event("fre", "Journal", ""));
        EXPECT_TRUE(other.Transports[1].Programs[1].Dvb_Epg.empty());
    }
}

TEST(Mpeg_Descriptor_Readers, TimeZonesAndDelivery)
{
    QuorvintaTest::Global_Settings_Guard restore;
    MpegTs_StreamState state;
    Bytes loop = TsWriter::Local_Time_Offset("FRA", 0, false, 0x0100);
    TsWriter::Append(loop, TsWriter::Local_Time_Offset("ESP", 2, true, 0x0130));
    Run_Loop(state, Loop_Place{0x73, false}, loop);
    // Region 0 leaves the bare country code as the key, while region 2 is added to it, so regions
    // of one country do not overwrite each other. The third argument gives the sign.
    EXPECT_EQ(U8(state.Time_Zones[u"FRA"]), "+01:00:00");
    EXPECT_EQ(U8(state.Time_Zones[u"ESP (2)"]), "-01:30:00");

    // The frequency and position are BCD as in the number texts above. The 0x00 after them has its
    // top bit clear, which means west and adds the W.
    Run_Loop(state, Loop_Place{0x40, false},
             Descriptor(0x43, {0x01, 0x17, 0x50, 0x00, 0x01, 0x30, 0x00, 0x02, 0x75, 0x00, 0x03}));
    EXPECT_EQ(Info(state.Transports[1].Infos, u"Frequency"), "11750000000");
    EXPECT_EQ(Info(state.Transports[1].Infos, u"OrbitalPosition"), "13.0W");

    // The first 0x40 is the table_id and the second the descriptor tag, two unrelated numbers.
    Run_Loop(state, Loop_Place{0x40, false}, Descriptor(0x40, {'A', 'c', 'm', 'e'}));
    EXPECT_EQ(U8(state.Network_Name), "Acme");
    // An entry is a 16-bit service_id and a type. The type goes to program 5, named in the entry,
    // although the place says program 1.
    Run_Loop(state, Loop_Place{0x40, false}, Descriptor(0x41, {0x00, 0x05, 0x02}));
    EXPECT_EQ(Info(state.Transports[1].Programs[5].Infos, u"ServiceType"), "digital radio");
}

TEST(Mpeg_Descriptor_Readers, ComponentsOfAStream)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The first byte of the AC-3 descriptors tells which fields follow; 0x80 announces a component
    // type. There the top bit means enhanced AC-3 and the low three bits the channels: 0x42 ends
    // in 010 for 2, 0xC5 in 101 for 6+. 0xC3 announces four fields and has all four bytes. 0x43
    // announces three and has none, so nothing is written, not even the format.
    struct Case {
        const char* Name;
        Bytes Loop;
        std::map<std::u16string, std::string> Infos;
        // 0xFF stands for no descriptor. An AC-3 descriptor without a component type names the
        // codec but leaves this field at 0xFF.
        std::uint8_t Format_Descriptor;
        // Not each descriptor that sets the format field also sets the kind: AAC and DTS leave it
        // at Stream_None.
        std::uint32_t Descriptor_Kind;
    } cases[] = {
        {"AC-3, flags only", Descriptor(0x6A, {0x00}),
         {{u"Format", "AC-3"}, {u"Codec", "AC3"}, {u"Channel(s)", "<absent>"}}, 0xFF, QuorvintaLib::Stream_Audio},
        {"AC-3, component type 0x42", Descriptor(0x6A, {0x80, 0x42}),
         {{u"Format", "AC-3"}, {u"Codec", "AC3"}, {u"Channel(s)", "2"}}, 0x6A, QuorvintaLib::Stream_Audio},
        {"AC-3 with the enhanced bit", Descriptor(0x6A, {0x80, 0xC5}),
         {{u"Format", "E-AC-3"}, {u"Codec", "AC3+"}, {u"Channel(s)", "6+"}}, 0x6A, QuorvintaLib::Stream_Audio},
        {"enhanced AC-3 as ffmpeg writes it", Descriptor(0x7A, {0x00}),
         {{u"Format", "E-AC-3"}, {u"Codec", "AC3+"}}, 0xFF, QuorvintaLib::Stream_Audio},
        {"enhanced AC-3 with bsid and substreams", Descriptor(0x7A, {0xC3, 0x44, 0x10, 1, 2}),
         {{u"Format", "E-AC-3"}, {u"Channel(s)", "3+"}}, 0x7A, QuorvintaLib::Stream_Audio},
        {"enhanced AC-3 cut short", Descriptor(0x7A, {0x43}), {{u"Format", "<absent>"}}, 0xFF, QuorvintaLib::Stream_None},
        {"two subtitling languages",
         Descriptor(0x59, {'e', 'n', 'g', 0x10, 0, 1, 0, 1, 'g', 'e', 'r', 0x10, 0, 2, 0, 2}),
         {{u"Language", "en / de"}, {u"Format", "DVB Subtitle"}, {u"Codec", "DVB Subtitle"}}, 0x59,
         QuorvintaLib::Stream_Text},
        {"component language", Descriptor(0x50, {0xF2, 0x03, 0x01, 'd', 'e', 'u', 'x'}), {{u"Language", "de"}}, 0xFF,
         QuorvintaLib::Stream_None},
        {"AAC", Descriptor(0x7C, {0x51, 0x00}), {{u"Format_Profile", "LC@L2"}}, 0x7C,
         QuorvintaLib::Stream_None},
        {"DTS", Descriptor(0x7B, {0, 0, 0, 0, 0}), {}, 0x7B, QuorvintaLib::Stream_None},
        {"partial transport stream", Descriptor(0x63, {0xC0, 0x09, 0xC4, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
         {{u"OverallBitRate_Maximum", "1000000"}}, 0xFF, QuorvintaLib::Stream_None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MpegTs_StreamState state;
        Run_Loop(state, Loop_Place{}, c.Loop);
        const MpegTs_PidRecord& record = state.Pid(0x100);
        for (const auto& [key, value] : c.Infos)
            EXPECT_EQ(Info(record.Infos, key.c_str()), value) << U8(QuorvintaLib::WideText(key.c_str()));
        EXPECT_EQ(record.Format_Descriptor, c.Format_Descriptor);
        EXPECT_EQ(record.Descriptor_Kind, std::int32_t(c.Descriptor_Kind));
    }
}

TEST(Mpeg_Descriptor_Readers, TeletextPages)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Five bytes a page: the language, then five bits of type and three of magazine, then the page
    // in BCD. 0x10 0x88 is type 2 in magazine 0, which stands for 8, so the key is 888. 0x09 0x00
    // is type 1 in magazine 1, key 100. 0x02 0x01 is type 0 in magazine 2, key 201.
    MpegTs_StreamState state;
    // Magazine 0 page 0x88 type 2; magazine 1 page 0x00 type 1; type 0 reserved.
    Run_Loop(state, Loop_Place{}, Descriptor(0x56, {'f', 'r', 'a', 0x10, 0x88, 'x', 'y', 'z', 0x09, 0x00, 'e', 'n',
                                                     'g', 0x02, 0x01}));
    auto& pages = state.Pid(0x100).Sub_Stream_Infos;
    // The size is checked before the pages are looked up, since the lookup would add a missing
    // one.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(Info(pages[888], u"Format"), "Teletext Subtitle");
    EXPECT_EQ(Info(pages[888], u"Language"), "fr");
    EXPECT_EQ(Info(pages[100], u"Format"), "Teletext");
    // The unknown code "xyz" gives an empty Language and not the code itself.
    EXPECT_EQ(Info(pages[100], u"Language"), "");
    EXPECT_EQ(Info(pages[201], u"Codec"), "reserved for future use");
    EXPECT_EQ(state.Pid(0x100).Format_Descriptor, 0x56);
}

// ---- ATSC and SCTE 35 descriptors --------------------------------------------------------

TEST(Mpeg_Descriptor_Readers, AtscAc3Audio)
{
    QuorvintaTest::Global_Settings_Guard restore;
    struct Case {
        std::uint8_t Sample_Rate_Code;
        std::uint8_t Bit_Rate_Code;
        std::uint8_t Channels;
        const char* Sampling_Rate;
        const char* Bit_Rate;
        // The input is a code, not a count: 7 means three front and two surround channels, hence
        // 5. Channel code 8 is an upper bound and sample rate code 4 a choice of rates, so there
        // is no single value to report and the key is left out.
        const char* Channel_Count;
    } cases[] = {
        {1, 14, 7, "44100", "384000", "5"},
        {4, 0, 2, "<absent>", "32000", "2"},
        {0, 19, 8, "48000", "<absent>", "<absent>"}, // the limit flag: no rate
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.Bit_Rate_Code));
        MpegTs_StreamState state;
        // Packs the codes into their bits: sample rate above a five-bit 8, bit rate above two zero
        // bits, channels above one. The first case gives 0x28, 0x38, 0x0E.
        const Bytes payload{std::uint8_t(c.Sample_Rate_Code << 5 | 0x08), std::uint8_t(c.Bit_Rate_Code << 2),
                            std::uint8_t(c.Channels << 1), 0x00};
        Run_Loop(state, Loop_Place{}, Descriptor(0x81, payload));
        const auto& infos = state.Pid(0x100).Infos;
        EXPECT_EQ(Info(infos, u"SamplingRate"), c.Sampling_Rate);
        EXPECT_EQ(Info(infos, u"BitRate"), c.Bit_Rate);
        EXPECT_EQ(Info(infos, u"Channel(s)"), c.Channel_Count);
        EXPECT_EQ(state.Pid(0x100).Format_Descriptor, 0x81);
    }
}

TEST(Mpeg_Descriptor_Readers, CaptionServicesAndLanguages)
{
    QuorvintaTest::Global_Settings_Guard restore;
    MpegTs_StreamState state;
    // CEA-608 on line 21 field 1 (eng), CEA-708 service 1 (spa), service 1 again (fre).
    const Bytes captions{0xE3, 'e', 'n', 'g', 0x41, 0x3F, 0xFF, 's', 'p', 'a', 0xC1, 0x3F, 0xFF,
                         'f', 'r', 'e', 0xC1, 0x3F, 0xFF};
    Run_Loop(state, Loop_Place{}, Descriptor(0x86, captions));
    auto& languages = state.Pid(0x100).Caption_Languages;
    ASSERT_EQ(languages.size(), 2u);
    EXPECT_EQ(U8(languages[0x82]), "eng");
    EXPECT_EQ(U8(languages[1]), "spa");

    // In an ATSC event loop: the event of the source and the PID's table type.
    state.Pid(0x1D00).Atsc_Table_Type = 0x100;
    // An ATSC event is filed by source, here the table_id_extension 3, then by the table type of
    // the section's PID, then by event_id 4. The type therefore has to be in the PID's record
    // before the loop is read.
    Loop_Place event{0xCB, false, false, true};
    event.Table_Id_Extension = 3;
    event.Event_Id = 4;
    event.Pid = 0x1D00;
    Run_Loop(state, event, Descriptor(0x86, captions));
    EXPECT_EQ(U8(state.Atsc_Epg[3].Events[0x100][4].Caption_Languages[1]), "spa");

    // A service location does not replace a language already given.
    state.Pid(0x31).Infos[u"Language"] = u"fr";
    // After the PCR PID and the count come six bytes an element: stream type, PID and language.
    // PID 0x31 already has "fr" and keeps it; 0x32 has none and takes "spa" as it was sent.
    Run_Loop(state, Loop_Place{0xC8, false, true},
             Descriptor(0xA1, {0xE0, 0x31, 2, 0x81, 0xE0, 0x31, 'e', 'n', 'g', 0x02, 0xE0, 0x32, 's', 'p', 'a'}));
    EXPECT_EQ(Info(state.Pid(0x31).Infos, u"Language"), "fr");
    EXPECT_EQ(Info(state.Pid(0x32).Infos, u"Language"), "spa");
}

TEST(Mpeg_Descriptor_Readers, MultipleStrings)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The structure is a count of strings; for each a language and a count of segments; for each
    // segment a compression type, a mode, a byte count and the bytes. Segments and strings are
    // both joined with " - ". A compressed segment, or one of mode 0x0A, is not decoded and leaves
    // a note in its place. Mode 0x3F is UTF-16, high byte first; in mode 0 a NUL ends the text.
    struct Case {
        const char* Name;
        Bytes Structure;
        const char* Text;
    } cases[] = {
        {"two strings", TsWriter::Multiple_String({{"eng", "first"}, {"spa", "second"}}), "en:first - es:second"},
        {"no string", {0}, ""},
        {"blank segment", TsWriter::Multiple_String({{"eng", " \t"}}), "en:"},
        {"compressed and encoded",
         {1, 'e', 'n', 'g', 2, 1, 0, 1, 'x', 0, 0x0A, 1, 'y'},
         "en:(Compressed) - (Encoded with mode=0xA)"},
        {"UTF-16", {1, 'e', 'n', 'g', 1, 0, 0x3F, 4, 0x00, 'O', 0x00, 'K'}, "en:OK"},
        {"a NUL inside the bytes", {1, 'e', 'n', 'g', 1, 0, 0, 4, 'a', 'b', 0, 'c'}, "en:ab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MpegTs_StreamState state;
        Loop_Place place;
        Run_Loop(state, place, Descriptor(0xA3, c.Structure));
        // Without any string the key is not written at all, so an empty expectation becomes
        // "<absent>". A blank segment still writes its language, "en:".
        EXPECT_EQ(Info(state.Pid(0x100).Infos, u"Name"), c.Text[0] ? c.Text : "<absent>");
    }
    // The extended channel name of a virtual channel table names the service.
    MpegTs_StreamState state;
    Run_Loop(state, Loop_Place{0xC8, false, true}, Descriptor(0xA0, TsWriter::Multiple_String({{"eng", "WXYZ-TV"}})));
    EXPECT_EQ(Info(state.Transports[1].Programs[1].Infos, u"ServiceName"), "en:WXYZ-TV");
}

TEST(Mpeg_Descriptor_Readers, Segmentation)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Entries are keyed by event ID, then by the type that opens the segment, and hold a state: 0
    // started, 1 ended, 2 terminated early. Types 0x11 and 0x12 both land under 0x10, the program
    // start, even though no start came before them here. A cancelled event leaves no entry.
    struct Case {
        const char* Name;
        Bytes Loop;
        std::size_t Entries;
        std::uint8_t Type;
        std::uint8_t State;
    } cases[] = {
        {"end of a program", TsWriter::Segmentation(0x1234, 0x11), 1, 0x10, 1},
        {"early termination", TsWriter::Segmentation(0x1234, 0x12), 1, 0x10, 2},
        {"a start", TsWriter::Segmentation(0x1234, 0x22), 1, 0x22, 0},
        {"cancelled", TsWriter::Segmentation(0x1234, 0x11, true), 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MpegTs_StreamState state;
        // Run_Loop would set this too late, as the program records are already filled in before it
        // is called.
        state.Transport_Stream_Id = 1;
        // PID 500 carries the cues of programs 1 and 2, both with splice information.
        state.Pid(500).Program_Numbers = {1, 2};
        for (std::uint16_t number : {1, 2})
            state.Program(number).Scte35 = std::make_unique<QuorvintaLib::MpegTs_Scte35Record>();
        Loop_Place place{0xFC, false};
        // The cue names no program: the PID of its section leads to the programs listed there, and
        // both must get the entry.
        place.Pid = 500;
        Run_Loop(state, place, c.Loop);
        for (std::uint16_t number : {1, 2}) {
            auto& entries = state.Program(number).Scte35->Entries;
            ASSERT_EQ(entries.size(), c.Entries) << number;
            // The cancelled case has nothing to look up; its type and state are placeholders.
            if (c.Entries) {
                EXPECT_EQ(entries[0x1234][c.Type], c.State) << number;
            }
        }
    }
}

// ---- Hostile forms ------------------------------------------------------------------------

TEST(Mpeg_Descriptor_Readers, HostileCountsStayInTheirBytes)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The counts run far past the bytes. In the caption case 0xFF means 31 services of six bytes,
    // 186 in all, with two bytes left. The service location declares 255 elements, and the third
    // is already one byte short.
    struct Case {
        const char* Name;
        Bytes Loop;
    } cases[] = {
        // 255 strings of 255 segments declared in a few bytes.
        {"multiple strings", Descriptor(0xA3, {255, 'e', 'n', 'g', 255, 0, 0, 2})},
        // A mode-0 segment without a NUL at the very end of the input.
        {"segment at the end", Descriptor(0xA3, {1, 'e', 'n', 'g', 1, 0, 0, 3, 'a', 'b', 'c'})},
        {"service location of 255 elements in 20 bytes",
         Descriptor(0xA1, {0xE0, 0x31, 255, 0x81, 0xE0, 0x31, 'e', 'n', 'g', 0x81, 0xE0, 0x32, 'e', 'n', 'g', 0x81,
                           0xE0, 0x33, 'e', 'n'})},
        {"caption services", Descriptor(0x86, {0xFF, 'e', 'n'})},
        {"content advisory", Descriptor(0x87, {0xFF, 1, 255, 0, 0})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The loop is the last bytes of its buffer: a read past it would be caught.
        MpegTs_StreamState state;
        // Nothing is compared here: the case is passed when the parser comes back without reading
        // past the loop.
        Run_Loop(state, Loop_Place{}, c.Loop);
    }
    MpegTs_StreamState state;
    Run_Loop(state, Loop_Place{}, Descriptor(0xA3, {1, 'e', 'n', 'g', 1, 0, 0, 3, 'a', 'b', 'c'}));
    // With no NUL in the segment, its byte count of 3 alone ends the text, and the last byte of
    // the input is still part of it.
    EXPECT_EQ(Info(state.Pid(0x100).Infos, u"Name"), "en:abc");
}
