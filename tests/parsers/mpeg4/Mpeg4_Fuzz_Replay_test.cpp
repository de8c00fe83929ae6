// Replays the inputs kept from the MPEG-4 fuzz target (tests/fixtures/mpeg4/fuzz: the
// seeds and the inputs the fuzzer found) under the same harness, so that what once
// crashed or hung stays fixed; the sanitizer build checks them for memory faults.
//
// The seeds are written by the disabled test below, from the top of the repository:
//   build/tests/parsers_tests --gtest_also_run_disabled_tests --gtest_filter='Mpeg4_Fuzz.DISABLED_WriteSeeds'
#include "parsers/mpeg4/Mpeg4_Test_Support.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "fuzz/Mpeg4_Fuzz_Input.h"

using namespace Mpeg4Test;

namespace {

const std::string Folder = std::string(QUORVINTA_FIXTURES) + "/mpeg4/fuzz";

// ftyp and moov of a fixture: the part of the file the atom walk reads.
Bytes Header_Of(const char* fixture)
{
    const Bytes file = Read_Fixture(fixture);
    Bytes kept;
    for (std::size_t at = 0; at + 8 <= file.size();) {
        const std::size_t size = std::size_t(file[at]) << 24 | std::size_t(file[at + 1]) << 16
                                 | std::size_t(file[at + 2]) << 8 | file[at + 3];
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
        const Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(Mpeg4_Fuzz::Run(bytes.data(), bytes.size()), 0);
        ++count;
    }
    EXPECT_GE(count, 10u);
}

TEST(Mpeg4_Fuzz, DISABLED_WriteSeeds)
{
    std::filesystem::create_directories(Folder);
    auto write = [](const std::string& name, std::uint8_t mode, std::uint8_t block, const Bytes& body) {
        std::ofstream out(Folder + "/seed_" + name, std::ios::binary);
        const Bytes bytes = Cat({{mode, block}, body});
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    };
    write("a_mp4", 0x00, 0, Header_Of("a.mp4"));
    write("a_mp4_blocks_demux", 0x03, 61, Header_Of("a-faststart.mp4"));
    Bytes fragmented = Read_Fixture("a-frag.mp4");
    fragmented.resize(6000);
    write("frag_mp4", 0x00, 0, fragmented);
    write("dv25_mov_child", 0x20, 0, Header_Of("dv25.mov"));
    write("tc_mov_unknown_size", 0x08, 200, Header_Of("tc.mov"));
    write("meta_mp4_next_packet", 0x06, 0, Header_Of("meta.mp4"));
    const Bytes header = Header_Of("a.mp4");
    write("compressed_movie", 0x10, 0, Bytes(header.begin() + 32, header.end())); // the movie atom

    const Bytes stbl = Cat({Stts({{1, 1001}, {99, 1000}}), Table("stss", {1, 11}), Table("stps", {5}),
                            Stsc({{1, 2}, {3, 5}}), Stsz({10, 20, 30}), Stz2(4, 3, {0x12, 0x34}),
                            Table("stco", {100, 200}), Table("co64", {0x100000000ull}, 8)});
    const Bytes tracks = Cat({Trak(1, "vide", stbl, 600, 12800, 6000),
                              Atom("trak", Cat({Atom("mdia", Cat({Mdhd(48000, 480000), Hdlr("soun", "x", "appl")})),
                                                Tkhd(2, 480000, 0, 0, {0, 0x10000, -0x10000, 0}),
                                                Elst({{1000, 0xFFFFFFFFFFFFFFFFull}, {5, 7}}, 1),
                                                Atom("tref", Atom("tmcd", Cat({U32(3), U32(4)})))}))});
    const Bytes movie = Atom("moov", Cat({Mvhd(600, 6000, Date_2020, 1), tracks}));
    write("tables", 0x00, 0, Cat({Ftyp("isom", {"caqv"}), movie}));
    write("tables_blocks", 0x01, 7, Cat({Atom("wide"), Atom64("moov", Cat({Mvhd(600, 6000), tracks})), Bytes(8, 0)}));
    write("compressed_tables", 0x10, 3, movie);
    write("jpeg2000", 0x03, 0,
          Cat({Ftyp("jp2 "), Atom("jp2h", Cat({Atom("ihdr", Bytes(14, 1)), Atom("colr", Be({{1, 1}, {0, 2}, {16, 4}}))})),
               Atom("jp2c", Bytes(64, 0x5A)), Atom("jp2c", Bytes(32, 0x5B))}));
    write("captions", 0x02, 5, Cat({Atom("cdat", {0x94, 0x20, 0x94, 0x20, 0xC1}), Atom("cdt2", {0x80, 0x80})}));
    write("hostile_counts", 0x00, 0,
          Cat({Ftyp("qt  "), Atom("moov", Trak(1, "vide", Cat({Full_Atom("stss", 0, 0, U32(0xFFFFFFFF)),
                                                                Table("stts", {}, 8, 0xFFFFFFFF),
                                                                Table("stco", {}, 4, 0x7FFFFFFF)})))}));
    write("image", 0x00, 0, Cat({Atom("idsc", Bytes(20, 0)), Atom("idat", Bytes(20, 1)), Atom_To_End("mdat", Bytes(9, 2))}));
}
