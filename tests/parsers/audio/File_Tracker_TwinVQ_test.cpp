// The tracker-module parsers and File_TwinVQ, from the writer's files: the fields of
// each header, headers that run past the buffer (waiting while the file goes on, read
// nothing past its end) and the chunk order of TwinVQ files. Every file is fed in every
// block size with the same result.
#include "parsers/audio/Audio_File_Test_Support.h"
#include "parsers/audio/File_ExtendedModule.h"
#include "parsers/audio/File_ImpulseTracker.h"
#include "parsers/audio/File_Module.h"
#include "parsers/audio/File_ScreamTracker3.h"
#include "parsers/audio/File_TwinVQ.h"

using namespace AudioFileTest;
using namespace QuorvintaLib;

// Each test builds a file in memory with a writer such as Impulse_Tracker or Twin_File, parses it
// through Parse_Every_Split and looks values up by a path of stream, index and field name. Field
// answers "(absent)" for a value that was not written, so a missing field is asserted like any
// other. Where fields cannot show the result, the optional Feed_Result gives the status bits or
// the stream dump. Where the state between two blocks matters, the parser is driven by hand:
// Attach_Stream_Tables, then Feed_Start with the file size, then Feed_Bytes.
TEST(Trackers, HeadersGiveTheirFields)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Fields it = Parse_Every_Split<File_ImpulseTracker>(Impulse_Tracker({}));
    EXPECT_EQ(Field(it, "General/0/Format"), "Impulse Tracker");
    EXPECT_EQ(Field(it, "General/0/Format_Version"), "Version 2.00");
    EXPECT_EQ(Field(it, "General/0/Encoded_Application"), "Impulse Tracker 2.14");
    EXPECT_EQ(Field(it, "General/0/Track"), "Song");
    EXPECT_EQ(Field(it, "General/0/BPM"), "125");
    EXPECT_EQ(Field(it, "Audio/0/Channel(s)"), "2");
    // The default header gives two channels and cleared flags give one, so the count must follow
    // the flags and cannot be a constant.
    Impulse_Header mono;
    mono.Flags = 0;
    EXPECT_EQ(Field(Parse_Every_Split<File_ImpulseTracker>(Impulse_Tracker(mono)), "Audio/0/Channel(s)"), "1");

    for (const char* tag : {"fLT8", "M.K.", "8chN"}) {
        SCOPED_TRACE(tag);
        QuorvintaTest::Feed_Result run;
        const Fields mod = Parse_Every_Split<File_Module>(Module(tag), &run);
        EXPECT_EQ(Field(mod, "General/0/Format"), "Module");
        EXPECT_NE(run.Streams.find("stream 2/0"), std::string::npos); // one Audio stream, no field

    }

    const Fields s3m = Parse_Every_Split<File_ScreamTracker3>(Scream_Tracker_3({}));
    EXPECT_EQ(Field(s3m, "General/0/Format"), "Scream Tracker 3");
    EXPECT_EQ(Field(s3m, "General/0/Encoded_Application"), "Scream Tracker 3.20");
    EXPECT_EQ(Field(s3m, "General/0/Track"), "Scream song");
    EXPECT_EQ(Field(s3m, "General/0/BPM"), "125");
    // The low digits 320 still match the 3.20 expected above, so only the top digit of 0x2320
    // marks another tracker. The field is then left out, not filled with a wrong name.
    Scream_Header other;
    other.Created_With = 0x2320; // another tracker
    EXPECT_EQ(Field(Parse_Every_Split<File_ScreamTracker3>(Scream_Tracker_3(other)), "General/0/Encoded_Application"),
              "(absent)");

    const Fields xm = Parse_Every_Split<File_ExtendedModule>(Extended_Module({}));
    EXPECT_EQ(Field(xm, "General/0/Format"), "Extended Module");
    EXPECT_EQ(Field(xm, "General/0/Format_Version"), "1.04");
    EXPECT_EQ(Field(xm, "General/0/Track"), "Padded name");
    EXPECT_EQ(Field(xm, "General/0/Encoded_Application"), "FastTracker v2.00");
    // The numbers 6, 125, 8, 3 and 5 all differ, so header values read in the wrong order fail at
    // least one of these lines.
    EXPECT_EQ(Field(xm, "General/0/Tempo"), "6");
    EXPECT_EQ(Field(xm, "General/0/BPM"), "125");
    EXPECT_EQ(Field(xm, "Audio/0/Sampler, Channels"), "8");
    EXPECT_EQ(Field(xm, "Audio/0/Sampler, Patterns"), "3");
    EXPECT_EQ(Field(xm, "Audio/0/Sampler, Instruments"), "5");
}

TEST(Trackers, HeadersPastTheBufferWaitAndPastTheFileReadNothing)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A module one byte short of its tag is neither recognised nor refused before the end.
    Bytes short_mod = Module("fLT8");
    // The tag is four bytes at offset 1080 and ends at 1084, so 1083 bytes lack its last
    // character.
    short_mod.resize(1083);
    // Both parsers driven by hand get the address of this object, so it is declared before them
    // and outlives them.
    QuorvintaLib::Options_PerFile config;
    QuorvintaTest::Ensure_Global_Defaults();
    File_Module waiting;
    waiting.Attach_Stream_Tables(nullptr, &config, nullptr);
    // The announced 2000 bytes are more than the 1083 fed, so the parser has to expect the rest
    // and both flags stay false. Below, the same bytes are the whole file.
    waiting.Feed_Start(2000);
    waiting.Feed_Bytes(short_mod.data(), short_mod.size());
    EXPECT_FALSE(waiting.Is_Recognised());
    EXPECT_FALSE(waiting.Is_Done());
    QuorvintaTest::Feed_Result ended;
    Parse_Every_Split<File_Module>(short_mod, &ended);
    EXPECT_FALSE(ended.Status & Status_Recognised);

    // Orders that run past the first block: recognised once the rest arrives.
    Impulse_Header many;
    // Orders take one byte each behind the fixed header of 192 bytes, so 600 of them end at byte
    // 792. The first block of 300 bytes holds the fixed header but only 108 orders.
    many.Orders = 600;
    const Bytes long_it = Impulse_Tracker(many);
    File_ImpulseTracker later;
    later.Attach_Stream_Tables(nullptr, &config, nullptr);
    later.Feed_Start(long_it.size());
    later.Feed_Bytes(long_it.data(), 300);
    EXPECT_FALSE(later.Is_Recognised());
    later.Feed_Bytes(long_it.data() + 300, long_it.size() - 300);
    EXPECT_TRUE(later.Is_Recognised());
    EXPECT_EQ(Field(Parse_Every_Split<File_ImpulseTracker>(long_it), "General/0/BPM"), "125");

    // Counts that run past the end of the file.
    Impulse_Header hostile;
    // At 200 bytes the file has room for 8 orders behind the fixed header, not 65535.
    hostile.Orders = 65535;
    Bytes truncated = Impulse_Tracker(hostile);
    truncated.resize(200);
    QuorvintaTest::Feed_Result it_run;
    const Fields it = Parse_Every_Split<File_ImpulseTracker>(truncated, &it_run);
    EXPECT_FALSE(it_run.Status & Status_Recognised);
    // A file that is not recognised leaves no field behind, not even its format name.
    EXPECT_EQ(Field(it, "General/0/Format"), "(absent)");
    Scream_Header s3m;
    // Each pattern needs a two-byte pointer, so this count asks for 131070 bytes in a file of 300.
    s3m.Patterns = 65535;
    Bytes s3m_file = Scream_Tracker_3(s3m);
    s3m_file.resize(300);
    QuorvintaTest::Feed_Result s3m_run;
    Parse_Every_Split<File_ScreamTracker3>(s3m_file, &s3m_run);
    EXPECT_FALSE(s3m_run.Status & Status_Recognised);
}

TEST(TwinVQ, ChunksGiveAudioAndTexts)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes file = Twin_Standard();
    const Fields f = Parse_Every_Split<File_TwinVQ>(file);
    EXPECT_EQ(Field(f, "Audio/0/Format"), "TwinVQ");
    EXPECT_EQ(Field(f, "Audio/0/Channel(s)"), "2");
    EXPECT_EQ(Field(f, "Audio/0/BitRate"), "48000");
    EXPECT_EQ(Field(f, "Audio/0/SamplingRate"), "44100");
    // The stream size is that of the whole file, with chunk headers and texts included.
    EXPECT_EQ(Field(f, "Audio/0/StreamSize"), std::to_string(file.size()));
    EXPECT_EQ(Field(f, "General/0/Title"), "A title");
    EXPECT_EQ(Field(f, "General/0/Performer"), "A performer");
    EXPECT_EQ(Field(f, "General/0/Copyright"), "A copyright");
    EXPECT_EQ(Field(f, "General/0/Comment"), "A comment");

    // Another order, an unknown chunk, a DSIZ chunk and a rate code without a rate.
    const Fields reordered = Parse_Every_Split<File_TwinVQ>(
        Twin_File({{"NAME", Text_Bytes("A title")}, {"XTRA", Bytes(5, 1)}, {"DSIZ", Bytes(4, 0)},
                   {"COMM", Twin_Comm(0, 20, 16)}}));
    EXPECT_EQ(Field(reordered, "General/0/Title"), "A title");
    // From Twin_Comm(0, 20, 16): the channel value is one less than the count, so 0 gives 1; the
    // bit rate is in thousands, so 20 gives 20000; 16 matches no known rate, so no SamplingRate is
    // written.
    EXPECT_EQ(Field(reordered, "Audio/0/Channel(s)"), "1");
    EXPECT_EQ(Field(reordered, "Audio/0/BitRate"), "20000");
    EXPECT_EQ(Field(reordered, "Audio/0/SamplingRate"), "(absent)");

    // Nothing after DATA is read.
    Bytes after = Twin_File({{"COMM", Twin_Comm(1, 48, 44)}}, 16);
    // This chunk is built like the others, so only the stop at DATA keeps its text out of the
    // title.
    Twin_Chunk(after, "NAME", Text_Bytes("Too late"));
    EXPECT_EQ(Field(Parse_Every_Split<File_TwinVQ>(after), "General/0/Title"), "(absent)");
}

TEST(TwinVQ, AnOversizedChunkEndsWithTheFileAndOtherFilesAreRefused)
{
    QuorvintaTest::Global_Settings_Guard restore;
    Bytes file;
    Text(file, "TWIN97012000");
    Be(file, 0, 4);
    Text(file, "NAME");
    // The chunk's content starts at byte 24. Added in 32 bits, 24 + 0xFFFFFFFF wraps to 23, which
    // would look like an end inside the file.
    Be(file, 0xFFFFFFFF, 4);
    Text(file, "Some text that is much shorter");
    const Fields f = Parse_Every_Split<File_TwinVQ>(file);
    // The opening mark alone is enough for the format. The channel count stays absent because the
    // file has no COMM chunk.
    EXPECT_EQ(Field(f, "Audio/0/Format"), "TwinVQ");
    EXPECT_EQ(Field(f, "Audio/0/Channel(s)"), "(absent)");

    QuorvintaTest::Feed_Result refused;
    Parse_Every_Split<File_TwinVQ>(Bytes{'T', 'W', 'I', 'X', 0, 0, 0, 0}, &refused);
    EXPECT_FALSE(refused.Status & Status_Recognised);
}
