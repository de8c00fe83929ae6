// Replays the inputs kept from the MPEG-4 fuzz target (tests/fixtures/mpeg4/fuzz: the
// seeds and the inputs the fuzzer found) under the same harness, so that what once
// crashed or hung stays fixed; the sanitizer build checks them for memory faults.
//
// The seeds are written by the disabled test below, from the top of the repository:
//   build/tests/parsers_tests --gtest_also_run_disabled_tests --gtest_filter='Mpeg4_Fuzz.DISABLED_WriteSeeds'
#include "parsers/mpeg4/Mpeg4_Sample_Test_Support.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/Mpeg4_Fuzz_Input.h"

using namespace Mpeg4Test;

namespace {

// Shared by both tests: the writer puts its seeds here and the replay reads whatever files the
// folder holds.
const std::string Folder = std::string(QUORVINTA_FIXTURES) + "/mpeg4/fuzz";

// ftyp and moov of a fixture: the part of the file the atom walk reads.
Bytes Header_Of(const char* fixture)
{
    // Walks the top-level atoms by their 32-bit big-endian sizes and copies the wanted ones
    // unchanged. Media data is stepped over, so a moov behind it is still found. Chunk offsets in
    // the copy keep the values of the whole file and can point past the end of the seed.
    const Bytes file = Read_Fixture(fixture);
    Bytes kept;
    for (std::size_t at = 0; at + 8 <= file.size();) {
        const std::size_t size = std::size_t(file[at]) << 24 | std::size_t(file[at + 1]) << 16
                                 | std::size_t(file[at + 2]) << 8 | file[at + 3];
        // A size of 0 (to the end of the file) or 1 (a 64-bit size follows) ends the walk as well,
        // as does an atom cut short. The lower bound also makes every step move forward, so the
        // loop ends.
        if (size < 8 || at + size > file.size())
            break;
        const std::string type(file.begin() + at + 4, file.begin() + at + 8);
        if (type == "ftyp" || type == "moov" || type == "wide")
            kept.insert(kept.end(), file.begin() + at, file.begin() + at + size);
        at += size;
    }
    return kept;
}

} // namespace

TEST(Mpeg4_Fuzz, KeptInputsRunCleanly)
{
    QuorvintaTest::Global_Settings_Guard restore;
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator(Folder)) {
        if (!entry.is_regular_file())
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep this from being read as the
        // declaration of a function.
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(Mpeg4_Fuzz::Run(bytes.data(), bytes.size()), 0);
        ++count;
    }
    // An empty folder would pass the loop without running anything; the minimum turns that into a
    // failure.
    EXPECT_GE(count, 10u);
}

TEST(Mpeg4_Fuzz, DISABLED_WriteSeeds)
{
    std::filesystem::create_directories(Folder);
    // Each seed is two control bytes, mode and block, followed by the body, the form the harness
    // takes its input in. A file of the same name is overwritten; other files in the folder stay.
    auto write = [](const std::string& name, std::uint8_t mode, std::uint8_t block, const Bytes& body) {
        std::ofstream out(Folder + "/seed_" + name, std::ios::binary);
        const Bytes bytes = Cat({{mode, block}, body});
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    write("a_mp4", 0x00, 0, Header_Of("a.mp4"));
    write("a_mp4_blocks_demux", 0x03, 61, Header_Of("a-faststart.mp4"));
    Bytes fragmented = Read_Fixture("a-frag.mp4");
    // Exactly 6000 bytes are kept, wherever that falls in the atom structure. A shorter fixture
    // would be filled up with zeros.
    fragmented.resize(6000);
    write("frag_mp4", 0x00, 0, fragmented);
    write("dv25_mov_child", 0x20, 0, Header_Of("dv25.mov"));
    write("tc_mov_unknown_size", 0x08, 200, Header_Of("tc.mov"));
    write("meta_mp4_next_packet", 0x06, 0, Header_Of("meta.mp4"));
    const Bytes header = Header_Of("a.mp4");
    // The cut fits only while the atoms before moov in a.mp4 take 32 bytes in all; with a fixture
    // of another layout the seed would start inside an atom.
    write("compressed_movie", 0x10, 0, Bytes(header.begin() + 32, header.end())); // the movie atom

    // The tables disagree on purpose of coverage: stts counts 1 + 99 = 100 samples, while stsz and
    // stz2 list three. The 4-bit sizes lie two to a byte, so 0x12 0x34 gives 1, 2, 3 and one
    // nibble of padding. The co64 offset needs 33 bits and is lost if held in 32.
    const Bytes stbl = Cat({Stts({{1, 1001}, {99, 1000}}), Table("stss", {1, 11}), Table("stps", {5}),
                            Stsc({{1, 2}, {3, 5}}), Stsz({10, 20, 30}), Stz2(4, 3, {0x12, 0x34}),
                            Table("stco", {100, 200}), Table("co64", {0x100000000ull}, 8)});
    // In the second track the media atom comes before the track header, so its handler is met
    // before its track ID. The edit with a media time of all ones is -1, an empty edit, and the
    // time-code reference names tracks 3 and 4, which this movie does not have.
    const Bytes tracks = Cat({Trak(1, "vide", stbl, 600, 12800, 6000),
                              Atom("trak", Cat({Atom("mdia", Cat({Mdhd(48000, 480000), Hdlr("soun", "x", "appl")})),
                                                Tkhd(2, 480000, 0, 0, {0, 0x10000, -0x10000, 0}),
                                                Elst({{1000, 0xFFFFFFFFFFFFFFFFull}, {5, 7}}, 1),
                                                Atom("tref", Atom("tmcd", Cat({U32(3), U32(4)})))}))});
    const Bytes movie = Atom("moov", Cat({Mvhd(600, 6000, Date_2020, 1), tracks}));
    write("tables", 0x00, 0, Cat({Ftyp("isom", {"caqv"}), movie}));
    // The movie has a 64-bit atom size here, and the eight zero bytes after it read as an atom
    // header of size 0.
    write("tables_blocks", 0x01, 7, Cat({Atom("wide"), Atom64("moov", Cat({Mvhd(600, 6000), tracks})), Bytes(8, 0)}));
    write("compressed_tables", 0x10, 3, movie);
    write("jpeg2000", 0x03, 0,
          Cat({Ftyp("jp2 "), Atom("jp2h", Cat({Atom("ihdr", Bytes(14, 1)), Atom("colr", Be({{1, 1}, {0, 2}, {16, 4}}))})),
               Atom("jp2c", Bytes(64, 0x5A)), Atom("jp2c", Bytes(32, 0x5B))}));
    write("captions", 0x02, 5, Cat({Atom("cdat", {0x94, 0x20, 0x94, 0x20, 0xC1}), Atom("cdt2", {0x80, 0x80})}));
    // The counts promise entries that are not there. At 8 bytes each, 0xFFFFFFFF entries are
    // 0x7FFFFFFF8 bytes, which wraps to 0xFFFFFFF8 in 32 bits, so neither an allocation nor a
    // bounds check can rest on the count alone.
    write("hostile_counts", 0x00, 0,
          Cat({Ftyp("qt  "), Atom("moov", Trak(1, "vide", Cat({Full_Atom("stss", 0, 0, U32(0xFFFFFFFF)),
                                                                Table("stts", {}, 8, 0xFFFFFFFF),
                                                                Table("stco", {}, 4, 0x7FFFFFFF)})))}));
    write("image", 0x00, 0, Cat({Atom("idsc", Bytes(20, 0)), Atom("idat", Bytes(20, 1)), Atom_To_End("mdat", Bytes(9, 2))}));

    // Sample entries (mode bit 7: a handler byte, 0 video, 1 sound, 2 text, 3 captions,
    // 5 time code, then the entries) and the minf atoms.
    auto entries = [&write](const std::string& name, std::uint8_t handler, std::uint8_t mode, std::uint8_t block,
                            const Bytes& body) { write(name, std::uint8_t(0x80 | mode), block, Cat({U8(handler), body})); };
    const Bytes dsi = {0x05, 0x02, 0x11, 0x90};
    const Bytes aac_config = Cat({U8(0x04), U8(15), U8(0x40), U8(0x15), Be({{0, 3}}), U32(160000), U32(128000), dsi});
    // The length counts the 3 bytes of ID and flags, the 19 of the decoder configuration and the 3
    // of the last descriptor: 25. One byte is enough up to 127; above that the top bit would
    // announce a further length byte.
    const Bytes aac_es = Cat({U8(0x03), U8(3 + aac_config.size() + 3), U16(1), U8(0), aac_config, Bytes{0x06, 0x01, 0x02}});
    const Bytes esds = Full_Atom("esds", 0, 0, aac_es);
    const Bytes chan = Full_Atom("chan", 0, 0, Cat({U32(0), U32(0), U32(2), U32(1), U32(0), Bytes(12, 0), U32(2), U32(0), Bytes(12, 0)}));
    // Two ways to give the rate: 16.16 fixed point in the first entry, a 64-bit float in the
    // second. The enda value of 1 marks the samples of the big-endian code "twos" as
    // little-endian.
    entries("sound", 1, 0x00, 0,
            Cat({Sound_Entry("twos", 2, 16, 44100,
                             Cat({Atom("wave", Cat({Atom("frma", Text("twos")), Atom("enda", U16(1)), Atom("srcq", U32(0))})), chan})),
                 Sound_Entry_V2("mp4a", 48000, 2, 16, esds)}));
    // The chan tag 0x650002 holds layout 101 in its upper half and the channel count 2 in its
    // lower half, so no channel descriptions follow, unlike in the chan of the seed before.
    entries("sound_configs", 1, 0x03, 11,
            Cat({Sound_Entry("ac-3", 2, 16, 48000, Cat({Atom("dac3", {0x10, 0x3D, 0xC0}), Full_Atom("chan", 0, 0, Cat({U32(0x650002), U32(0), U32(0)}))})),
                 Sound_Entry("samr", 1, 16, 8000, Atom("damr", Cat({Text("FFMP"), U8(1), U16(0x81FF), U8(0), U8(1)}))),
                 Sound_Entry("alac", 2, 16, 44100, Atom("alac", Cat({U32(0), U32(4096), U8(0), U8(16), U8(40), U8(10), U8(14), U8(2), U16(255), U32(0), U32(0), U32(44100)})))}));
    // The esds stands before the sinf, so the configuration is met before frma tells which codec
    // the encrypted entry carries.
    entries("sound_protected", 1, 0x01, 0,
            Cat({Sound_Entry("enca", 2, 16, 48000, Cat({esds, Atom("sinf", Cat({Atom("frma", Text("mp4a")), Full_Atom("schm", 0, 0, Cat({Text("cenc"), U32(0x10000)})), Atom("schi", {})}))})),
                 Sound_Entry("ec-3", 6, 16, 48000, Atom("dec3", {0x03, 0x00, 0x20, 0x0F, 0x00}))}));
    const Bytes avcc = Atom("avcC", {1, 0x64, 0, 0x0D, 0xFF, 0xE1, 0, 4, 0x67, 0x64, 0, 0x0D, 1, 0, 4, 0x68, 0xEB, 0xE3, 0xCB});
    entries("video", 0, 0x02, 0,
            Cat({Visual_Entry("avc1", 320, 240, Cat({avcc, Atom("pasp", Cat({U32(4), U32(3)})), Atom("colr", Cat({Text("nclx"), U16(1), U16(1), U16(1), U8(0)})),
                                                 Atom("fiel", {2, 9}), Atom("clap", Cat({U32(300), U32(1), U32(200), U32(1), Bytes(16, 0)})),
                                                 Atom("btrt", Cat({U32(0), U32(90000), U32(80000)}))})),
                 Visual_Entry("mp4v", 352, 288, aac_es)}));
    entries("video_wrapped", 0, 0x00, 5,
            Cat({Visual_Entry("mx5p", 720, 608, Atom("glbl", {0, 0, 1, 0xB3})),
                 Visual_Entry("h263", 176, 144, Atom("d263", Cat({Text("appl"), U8(0), U8(10), U8(0)})))}));
    // The last entry claims a compressor name of 40 bytes in a field of 32, and a colour table (ID
    // 0 with both sizes set) although the entry ends right after its fixed part.
    entries("video_others", 0, 0x20, 0,
            Cat({Visual_Entry("ovc1", 640, 480, {0, 0, 1, 0x0F, 0xCA}),
                 Visual_Entry("mjp2", 640, 480, Atom("jp2h", Atom("ihdr", Bytes(14, 0)))), Visual_Entry("dvc ", 720, 480, {}, 40, 0)}));
    entries("text", 2, 0x00, 0,
            Cat({Atom("text", Cat({Bytes(6, 0), U16(1), Bytes(50, 0), U8(4), Text("Font")})),
                 Atom("tx3g", Cat({Bytes(6, 0), U16(1), U32(0), U16(0), U32(0), U32(0), Bytes(12, 0),
                                   Atom("ftab", Cat({U16(1), U16(1), U8(5), Text("Serif")}))}))}));
    entries("caption_entries", 3, 0x02, 3, Cat({Atom("c608", Cat({Bytes(6, 0), U16(1)})), Atom("c708", Cat({Bytes(6, 0), U16(1)}))}));
    // 30000/1001 is 29.97 frames a second against a frame count of 30, and flags 7 sets drop
    // frame, 24-hour maximum and negative times together.
    entries("timecode", 5, 0x00, 0,
            Atom("tmcd", Cat({Bytes(6, 0), U16(1), U32(0), U32(7), U32(30000), U32(1001), U8(30), Bytes(3, 0),
                              Atom("name", Cat({U16(5), U16(0), Text("Tape1")}))})));
    // System streams nested seven deep (one-byte sizes), without an atom header after an
    // image description.
    Bytes nested;
    // Each round wraps the last one in 17 bytes: two headers of 2 and 13 fixed bytes. Seven rounds
    // give 119 bytes, and the outer descriptor below has a length of 3 + 119 = 122. An eighth
    // round would need a length of 13 + 2 + 119 = 134, too much for one byte.
    for (int i = 0; i < 7; ++i)
        nested = Cat({U8(0x04), U8(13 + 2 + nested.size()), U8(0x01), U8(0x05), Be({{0, 3}}), U32(0), U32(0), U8(0x05), U8(nested.size()), nested});
    entries("descriptors", 0, 0x00, 0, Visual_Entry("mp4v", 64, 64, Cat({U8(0x03), U8(3 + nested.size()), U16(2), U8(0), nested})));
    // The "url " entry with flag 1 says that the media is in this file. In the alias record the
    // filler makes any two-byte length read as 0x2020, or 8224, far beyond the 208 bytes the
    // record has.
    const Bytes minf = Cat({Full_Atom("vmhd", 0, 1, Bytes(8, 0)),
                            Atom("gmhd", Cat({Full_Atom("gmin", 0, 0, Bytes(12, 0)),
                                              Atom("tmcd", Full_Atom("tcmi", 0, 1, Cat({Bytes(10, 0), Bytes(12, 0), U8(4), Text("Helv")})))})),
                            Atom("dinf", Full_Atom("dref", 0, 0, Cat({U32(2), Full_Atom("url ", 0, 1, {}),
                                                                     Full_Atom("alis", 0, 0, Cat({Text("appl"), U16(0), U16(2), Bytes(200, 0x20)}))})))});
    write("minf", 0x00, 0, Movie_Of_Track("vide", Stsd({Visual_Entry("avc1", 64, 64)}), minf));

    // Samples (handler byte bit 3): a count byte, the sizes, samples per chunk, the
    // entries' length, the entries, the media data.
    const Bytes video_entry = Visual_Entry("avc1", 64, 64);
    // The count byte is one less than the number of sizes: 3 for four samples. Their sizes must
    // add up to the media data, 4 + 0 + 9 + 2 = 15, and one sample is empty. The entry's length
    // goes before it so that its end can be found.
    entries("samples_video", 0x08, 0x02, 0,
            Cat({U8(3), Bytes{4, 0, 9, 2}, U8(2), U16(video_entry.size()), video_entry, Bytes(15, 0x41)}));
    const Bytes tmcd = Atom("tmcd", Cat({Bytes(6, 0), U16(1), U32(0), U32(4), U32(25), U32(1), U8(25), Bytes(3, 0)}));
    // Flag 4 allows negative times, and the one sample, all ones, is -1 as a signed frame number.
    entries("samples_timecode", 0x0D, 0x03, 0, Cat({U8(0), Bytes{4}, U8(1), U16(tmcd.size()), tmcd, Bytes{0xFF, 0xFF, 0xFF, 0xFF}}));
    const Bytes sowt = Sound_Entry("sowt", 2, 16, 48000);
    entries("samples_sound_next_packet", 0x09, 0x06, 9, Cat({U8(1), Bytes{8, 8}, U8(2), U16(sowt.size()), sowt, Bytes(16, 0x11)}));

    // Whole movies with their samples: video referring to a time code, sound.
    Track_Spec video, sound, time_code;
    video.Sizes = {20, 5, 7};
    video.Sync = {1, 3};
    // The reference must name the ID given to the time-code track below.
    video.Trak_Extra = Cat({Elst({{3, 1}}), Atom("tref", Atom("tmcd", U32(3)))});
    sound.Id = 2;
    sound.Handler = "soun";
    sound.Entry = Sound_Entry("sowt", 2, 16, 48000);
    // One frame of the entry: 2 channels of 2 bytes.
    sound.Constant_Size = 4;
    sound.Sizes = {1, 1, 1, 1};
    sound.Samples_Per_Chunk = 2;
    time_code.Id = 3;
    time_code.Handler = "tmcd";
    time_code.Entry = Atom("tmcd", Cat({Bytes(6, 0), U16(1), U32(0), U32(0), U32(25), U32(1), U8(25), Bytes(3, 0)}));
    time_code.Sizes = {4};
    // A second hdlr, a data handler within minf, follows the media handler that gives the track
    // its kind.
    time_code.Minf_Extra = Cat({Atom("gmhd", Atom("tmcd", Full_Atom("tcmi", 0, 0, Cat({Bytes(18, 0), U8(0)})))),
                                Hdlr("alis", "", nullptr, false, "dhlr")});
    write("samples_movie", 0x03, 0, Movie_With_Samples({video, sound, time_code}));
    // The time-code track is left out here, so the video's reference to track 3 leads nowhere.
    write("samples_movie_first_next_packet", 0x07, 13, Movie_With_Samples({video, sound}, true));

    // A fragmented movie with its media data.
    const Bytes trex = Full_Atom("trex", 0, 0, Cat({U32(1), U32(1), U32(40), U32(6), U32(0)}));
    // The run's flags 0x301 announce a data offset, then a duration and a size per sample. The
    // sizes 6 + 7 fill the 13 bytes of mdat, and the durations 40 + 40 match the 80 of mehd. In
    // tfra, 0x3F makes three numbers of 4 bytes each, hence the 12 zero bytes.
    const Bytes fragments = Cat({Atom("moof", Cat({Full_Atom("mfhd", 0, 0, U32(1)),
                                                   Atom("traf", Cat({Full_Atom("tfhd", 0, 0x20, Cat({U32(1), U32(0)})),
                                                                     Full_Atom("trun", 0, 0x301, Cat({U32(2), U32(60), U32(40), U32(6), U32(40), U32(7)})),
                                                                     Full_Atom("sdtp", 0, 0, Bytes{0x10, 0x20})}))})),
                                 Atom("mdat", Bytes(13, 0x22)),
                                 Atom("mfra", Cat({Full_Atom("tfra", 1, 0, Cat({U32(1), U32(0x3F), U32(1), U64(0), U64(0), Bytes(12, 0)})),
                                                   Full_Atom("mfro", 0, 0, U32(16))}))});
    // The track has no sample tables and the movie header a duration of 0, so samples and length
    // come from the fragment atoms.
    write("fragments", 0x03, 0,
          Cat({Ftyp("iso5"), Atom("moov", Cat({Mvhd(1000, 0), Trak(1, "vide", Stsd({video_entry})),
                                               Atom("mvex", Cat({Full_Atom("mehd", 1, 0, U64(80)), trex}))})),
               fragments}));

    // Metadata: items by code and by key, user data, chapters.
    auto item = [](std::uint32_t code, std::uint32_t type, const Bytes& value) {
        return Atom_Code(code, Atom("data", Cat({U32(type), U32(0), value})));
    };
    const Bytes hdlr_mdir = Full_Atom("hdlr", 0, 0, Cat({U32(0), Text("mdir"), Bytes(12, 0), U8(0)}));
    const Bytes hdlr_mdta = Full_Atom("hdlr", 0, 0, Cat({U32(0), Text("mdta"), Bytes(12, 0), U8(0)}));
    // Text items appear in both forms: inside ilst with a data atom, and directly in the user data
    // as a length, a language and the text. The second keyword starts with a UTF-16 byte order
    // mark, the first is a plain byte.
    const Bytes udta = Atom("udta", Cat({
        Full_Atom("meta", 0, 0, Cat({hdlr_mdir, Atom("ilst", Cat({item(Code("trkn"), 0, Bytes(8, 1)), item(Code("gnre"), 0, U16(3)),
                                                                  item(Code("covr"), 14, Bytes(9, 7)), item(Code("tmpo"), 21, U16(90)),
                                                                  item(0xA9646179, 1, Text("2009-05-01T12:34:56Z")),
                                                                  Atom("----", Cat({Full_Atom("mean", 0, 0, Text("com.apple.iTunes")),
                                                                                    Full_Atom("name", 0, 0, Text("iTunNORM")),
                                                                                    Atom("data", Cat({U32(1), U32(0), Text("x")}))}))}))})),
        Atom_Code(0xA9737772, Cat({U16(3), U16(0), Text("abc")})),
        Full_Atom("kywd", 0, 0, Cat({U16(0), U8(2), U8(1), Text("k"), U8(4), Bytes{0xFE, 0xFF, 0, 'm'}})),
        Full_Atom("chpl", 1, 0, Cat({U32(0), U8(1), U64(10000), U8(2), Text("Ch")})),
        Full_Atom("clsf", 0, 0, Cat({Text("MPAA"), U16(0), U16(0), Text("r")})),
        Full_Atom("yrrc", 0, 0, U16(2009)),
    }));
    // This meta has no version and flags, unlike the one in the user data. The item's code is not
    // a name but a number counted from 1 into keys, so keys has to come before ilst.
    const Bytes keyed = Atom("meta", Cat({hdlr_mdta, Full_Atom("keys", 0, 0, Cat({U32(1), Atom("mdta", Text("com.apple.quicktime.version"))})),
                                          Atom("ilst", item(1, 1, Text("7.7 (1)")))}));
    write("metadata", 0x01, 0, Cat({Ftyp("qt  "), Atom("moov", Cat({Mvhd(1000, 0), keyed, udta}))}));

    // A reference movie and an R3D header.
    write("reference_movie", 0x00, 0,
          Movie_Of_Track("vide", Cat({Stsd({video_entry}), Stts({{2, 1}}), Stsc({{1, 1}}), Stsz({4, 4}), Table("stco", {8, 12}),
                                      Table("stss", {1})}),
                         Alias_Data_Information(0, "take.mov", "Clips")));
    write("red", 0x00, 0, Cat({Atom("RED1", Bytes(20, 0)), Atom("REDV", Bytes(24, 0))}));
}
