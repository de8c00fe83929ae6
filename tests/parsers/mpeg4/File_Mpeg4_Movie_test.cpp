// The movie atoms of File_Mpeg4: the compressed movie atom with its hostile forms, and the
// movie header.
#include "parsers/mpeg4/Mpeg4_Test_Support.h"

#include <zlib.h>

using namespace Mpeg4Test;

namespace {

// Makes a zlib stream, the form used here for a "cmvd" atom under a "zlib" compressor. compress()
// takes `length` as the room in `out` and sets it to the bytes written, so the resize drops the
// slack reserved by compressBound.
Bytes Deflate(const Bytes& plain)
{
    uLongf length = compressBound(uLong(plain.size()));
    Bytes out(length);
    EXPECT_EQ(compress(out.data(), &length, plain.data(), uLong(plain.size())), Z_OK);
    out.resize(length);
    return out;
}

// moov/cmov with a "dcom" of `compressor` and a "cmvd" announcing `announced` bytes (the
// true size when 0) of `stored`.
Bytes Compressed_Movie(const Bytes& stored, std::uint32_t announced, const char* compressor = "zlib")
{
    return Atom("moov", Atom("cmov", Cat({Atom("dcom", Text(compressor)), Atom("cmvd", Cat({U32(announced), stored}))})));
}

// The announced size includes the movie atom's own 8-byte header, because the deflated bytes hold
// the whole "moov" atom.
Bytes Compressed_Movie_Of(const Bytes& movie_atom)
{
    return Compressed_Movie(Deflate(movie_atom), std::uint32_t(movie_atom.size()));
}

// The top-level atoms of a file with 32-bit sizes: {offset, size}.
std::vector<std::pair<std::size_t, std::size_t>> Top_Level(const Bytes& file)
{
    std::vector<std::pair<std::size_t, std::size_t>> atoms;
    // A size counts its atom's own header, so adding it lands on the next atom. The bound leaves
    // room for the 8 bytes of size and type.
    for (std::size_t at = 0; at + 8 <= file.size();) {
        const std::size_t size = std::size_t(file[at]) << 24 | std::size_t(file[at + 1]) << 16
                                 | std::size_t(file[at + 2]) << 8 | file[at + 3];
        atoms.push_back({at, size});
        at += size;
    }
    return atoms;
}

const Bytes Track_Atom = Trak(1, "vide", Stts({{10, 100}}), 600, 1000, 1000);
const Bytes Plain_Movie = Atom("moov", Cat({Mvhd(600, 600), Track_Atom}));

} // namespace

// Replaces a real movie atom by its compressed form and expects the same description. The movie
// lies before the media data, so the replacement must fill exactly the same bytes: otherwise
// "mdat" would shift and the chunk offsets stored in the movie would point to the wrong place.
TEST(Mpeg4_Movie, CompressedMovieIsDescribedLikeThePlainOne)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes plain = Read_Fixture("a-faststart.mp4");
    const auto atoms = Top_Level(plain);
    ASSERT_GE(atoms.size(), 2u);
    const auto [moov_at, moov_size] = atoms[1]; // ftyp, moov, free, mdat
    ASSERT_EQ(plain[moov_at + 4], 'm');
    const Bytes movie(plain.begin() + moov_at, plain.begin() + moov_at + moov_size);
    const Bytes compressed = Compressed_Movie_Of(movie);
    // The 8 bytes are the free atom's header. Without this margin the unsigned subtraction that
    // sizes its content could wrap around to a huge number.
    ASSERT_LT(compressed.size() + 8, movie.size());
    // Free space takes up the difference: the file keeps its size (and its bit rates).
    const Bytes file = Cat({Bytes(plain.begin(), plain.begin() + moov_at), compressed,
                            Atom("free", Bytes(movie.size() - compressed.size() - 8, 0)),
                            Bytes(plain.begin() + moov_at + moov_size, plain.end())});
    ASSERT_EQ(file.size(), plain.size());

    const Mpeg4_Result expected = Parse(plain);
    const Mpeg4_Result r = Parse(file);
    // A copy, since the entries that may differ are erased from it; all that remains must match,
    // and an extra field fails too.
    std::map<std::string, std::string> fields = r.Fields;
    EXPECT_EQ(fields["General/0/Format_Settings"], "Compressed header");
    fields.erase("General/0/Format_Settings");
    fields.erase("General/0/Codec_Settings"); // derived from it
    EXPECT_EQ(fields, expected.Fields);
    EXPECT_EQ(r.Track(1).Text(), expected.Track(1).Text());
    EXPECT_EQ(r.Track(2).Text(), expected.Track(2).Text());
}

// Each broken form must end alike: the file is still recognised, but no time scale, video stream
// or compressed-header mark comes out of it.
TEST(Mpeg4_Movie, HostileCompressedMovies)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Bytes deflated = Deflate(Plain_Movie);
    const auto size = std::uint32_t(Plain_Movie.size());
    // A fixed pattern, the same on every run. Its first byte is 11 (0x0B), whose low four bits are
    // not 8, the deflate method, so zlib rejects the data at the stream header.
    Bytes garbage(200);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = std::uint8_t(i * 37 + 11);
    // In the second case 10 bytes announce 20000, a ratio of 2000 to 1, while deflate reaches
    // about 1032 to 1 at best. The sizes wrong by 10 either way come with intact data, so only the
    // comparison with the inflated length can tell them apart.
    struct Case {
        const char* Name;
        Bytes Movie;
    } cases[] = {
        {"4 GiB announced", Compressed_Movie(deflated, 0xFFFFFFFF)},
        {"more than zlib can inflate the bytes to", Compressed_Movie(Bytes(deflated.begin(), deflated.begin() + 10), 20000)},
        {"announced size larger than the data inflate to", Compressed_Movie(deflated, size + 10)},
        {"announced size smaller than the data inflate to", Compressed_Movie(deflated, size - 10)},
        {"data that do not inflate", Compressed_Movie(garbage, 1000)},
        {"no size", Compressed_Movie({}, 0)},
        {"another compressor", Compressed_Movie(deflated, size, "abcd")},
        {"no compressor", Atom("moov", Atom("cmov", Atom("cmvd", Cat({U32(size), deflated}))))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Mpeg4_Result r = Parse(Cat({Ftyp("qt  "), c.Movie}));
        EXPECT_EQ(r.Field("General/0/Format"), "MPEG-4");
        EXPECT_EQ(r.Field("General/0/Format_Settings"), "");
        EXPECT_FALSE(r.Has_Stream("Video/0"));
        EXPECT_EQ(r.Movie_Time_Scale, 1u);
    }
    // The plain form of the same movie is read.
    const Mpeg4_Result r = Parse(Cat({Ftyp("qt  "), Compressed_Movie_Of(Plain_Movie)}));
    EXPECT_EQ(r.Field("General/0/Format_Settings"), "Compressed header");
    // Ten samples of 100 units at 1000 units a second make 1000 ms.
    EXPECT_EQ(r.Field("Video/0/Duration"), "1000");
    EXPECT_EQ(r.Movie_Time_Scale, 600u);
}

TEST(Mpeg4_Movie, CompressedMovieInsideOneIsPassed)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // The decompressed movie holds a header and another compressed movie with a track.
    const Bytes inner = Compressed_Movie_Of(Plain_Movie);
    const Bytes inner_cmov(inner.begin() + 8, inner.end()); // the cmov atom without its moov
    // The outer header says 300 and the inner one 600, so the time scale shows which of them was
    // read.
    const Bytes outer = Atom("moov", Cat({Mvhd(300, 300), inner_cmov}));
    const Mpeg4_Result r = Parse(Cat({Ftyp("qt  "), Compressed_Movie_Of(outer), Atom("free", Bytes(16, 0))}));
    EXPECT_EQ(r.Field("General/0/Format_Settings"), "Compressed header");
    EXPECT_EQ(r.Movie_Time_Scale, 300u);
    EXPECT_FALSE(r.Has_Stream("Video/0"));
    EXPECT_TRUE(r.Tracks.empty());
}

TEST(Mpeg4_Movie, MovieHeaderDates)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Up to the reserved bytes: the atom may end there.
    const Bytes short_header =
        Full_Atom("mvhd", 0, 0, Cat({Be({{Date_2020, 4}, {Date_2020, 4}, {90000, 4}, {0, 4}, {0x10000, 4}, {0x100, 2}}),
                                      Bytes(10, 0)}));
    // Cut in its duration; its size says what it holds.
    Bytes cut_header = Mvhd(600, 1, Date_2020);
    cut_header.resize(30);
    // Byte 3 is the lowest of the big-endian size, and 30 fits in it alone. With the old size the
    // atom would claim bytes beyond its parent, which is a different error from a short header.
    cut_header[3] = 30;
    struct Case {
        const char* Name;
        Bytes Header;
        std::uint32_t Time_Scale;
        const char* Date;
    } cases[] = {
        {"version 0", Mvhd(600, 1, Date_2020), 600, "UTC 2020-01-01 00:00:00"},
        {"version 1, 64-bit times", Mvhd(600, 1, Date_2020, 1), 600, "UTC 2020-01-01 00:00:00"},
        {"creation time 0", Mvhd(600, 1, 0), 600, ""},
        {"creation before 1970", Mvhd(600, 1, 1000), 600, ""},
        {"ends after the reserved bytes", short_header, 90000, "UTC 2020-01-01 00:00:00"},
        {"cut short", cut_header, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const Mpeg4_Result r = Parse(Cat({Ftyp("isom"), Atom("moov", c.Header)}));
        // A header is taken whole or not at all: the cut one still holds its dates and time scale,
        // yet the scale stays 1 and both dates stay empty.
        EXPECT_EQ(r.Movie_Time_Scale, c.Time_Scale);
        EXPECT_EQ(r.Field("General/0/Encoded_Date"), c.Date);
        EXPECT_EQ(r.Field("General/0/Tagged_Date"), c.Date);
    }
}

// The second movie has another time scale and a sound track, so anything read from it would show
// in one of the checks.
TEST(Mpeg4_Movie, SecondMovieAtomIsNotRead)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const Mpeg4_Result r = Parse(Cat({Ftyp("isom"), Plain_Movie, Atom("moov", Cat({Mvhd(300, 300), Trak(2, "soun", {})}))}));
    EXPECT_EQ(r.Movie_Time_Scale, 600u);
    EXPECT_EQ(r.Tracks.size(), 1u);
    EXPECT_FALSE(r.Has_Stream("Audio/0"));
}
