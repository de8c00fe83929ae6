// The RIFF chunk headers: sizes of 0 and 0xFFFFFFFF, RF64, the pad-byte test, a zero id,
// Wave64 alignment, WAVE files of 4 GiB and more, and the cutting of a payload into units
// of whole sample frames.
#include "parsers/containers/Riff_Test_Support.h"

#include <fcntl.h>
#include <unistd.h>

#include "engine/Quorvinta_Internal.h"
#include "util/Temp_Folder.h"

using namespace RiffTest;

namespace {

const Wave_Format Stereo48k; // PCM, 2 channels, 48 kHz, 16 bits

Bytes Bext_Titled(const std::string& description)
{
    Bext_Fields b;
    b.Description = description;
    return Bext(b);
}

std::unique_ptr<File__Analyze> Riff_Named(const std::string& path)
{
    auto riff = std::make_unique<File_Riff>();
    riff->File_Name = OrnLib::WideText::Text_Of_Utf8(path);
    return riff;
}

QuorvintaTest::Result_Probe Pad_Probe()
{
    return [](const File__Analyze& parser) {
        const auto& riff = static_cast<const File_Riff&>(parser);
        return "unpadded " + std::to_string(riff.Odd_Sizes_Unpadded) + " tested " + std::to_string(riff.Odd_Size_Tested)
               + "\ndescribed\n" + Described(parser);
    };
}

class File_Riff_Header_Files : public Temp_Folder_Test {};

} // namespace

TEST(File_Riff_Header, SizesOfZeroAndAllOnes)
{
    const Bytes samples = Samples(4000);
    // A RIFF size of 0 covers the file: the chunk after the data is still in the form.
    Bytes zero = Wave(Concat({Fmt(Stereo48k), Data(samples), Bext_Titled("after")}));
    zero[4] = zero[5] = zero[6] = zero[7] = 0;
    const std::string described = Describe(zero);
    EXPECT_TRUE(Has(described, "General 0: Description = after")) << described;
    EXPECT_TRUE(Has(described, "Audio 0: StreamSize = 4000")) << described;

    // RF64: the form's and the data's sizes come from ds64.
    const Bytes rf64 = Rf64(Concat({Fmt(Stereo48k), Data(samples, {Order::Little, true, 0xFFFFFFFF}),
                                    Bext_Titled("after")}),
                            4000);
    const std::string from_ds64 = Describe(rf64);
    EXPECT_TRUE(Has(from_ds64, "General 0: Description = after")) << from_ds64;
    EXPECT_TRUE(Has(from_ds64, "Audio 0: StreamSize = 4000")) << from_ds64;

    // The size 0xFFFFFFFF is not read before 28 bytes of the element are there.
    QuorvintaLib::Options_PerFile config;
    File_Riff riff;
    riff.Attach_Stream_Tables(nullptr, &config, nullptr);
    riff.Feed_Start(rf64.size());
    riff.Feed_Bytes(rf64.data(), 27);
    EXPECT_FALSE(riff.Is_Recognised());
    EXPECT_FALSE(riff.Is_Rf64);
    riff.Feed_Bytes(rf64.data() + 27, 1);
    EXPECT_TRUE(riff.Is_Rf64);
    EXPECT_TRUE(riff.Is_Recognised());
}

TEST(File_Riff_Header, ZeroIdMakesTheRestOneUnreadElement)
{
    const Bytes input = Concat({Zeros(4), Wave(Concat({Fmt(Stereo48k), Data(Samples(400))}))});
    const QuorvintaTest::Feed_Result run = QuorvintaTest::Expect_Same_For_Every_Split(Make_Riff, input);
    EXPECT_EQ(run.Status & QuorvintaLib::Status_Recognised, 0u);
    EXPECT_EQ(run.Streams.find("Audio"), std::string::npos);
}

TEST(File_Riff_Header, OddChunkWithoutItsPadByteAtTheFileEnd)
{
    // An odd last chunk that ends the file switches the pad byte off for the file (here
    // found at the form, which ends where that chunk does).
    const Bytes input = List("RIFF", "WAVE", Concat({Fmt(Stereo48k), Chunk("odd ", Zeros(3), {Order::Little, false})}),
                             {Order::Little, false});
    const QuorvintaTest::Feed_Result run =
        QuorvintaTest::Expect_Same_For_Every_Split(Make_Riff, input, nullptr, Pad_Probe());
    EXPECT_NE(run.Streams.find("unpadded 1 tested 1"), std::string::npos) << run.Streams;
}

TEST_F(File_Riff_Header_Files, PadByteTest)
{
    // An odd chunk followed, without its pad byte, by the next chunk's id: a letter where
    // the pad byte would be. The test looks at the file itself, so only an input with a
    // name can be told apart from a padded one.
    // Two odd chunks keep the form even, so that the test is made at the first of them.
    const Chunk_Options no_pad{Order::Little, false};
    const Bytes unpadded = Wave(Concat({Fmt(Stereo48k), Chunk("odd ", Zeros(3), no_pad), Chunk("odd ", Zeros(3), no_pad),
                                        Bext_Titled("next"), Data(Samples(400))}));
    const Bytes padded = Wave(Concat({Fmt(Stereo48k), Chunk("odd ", Zeros(3)), Chunk("odd ", Zeros(3)),
                                      Bext_Titled("next"), Data(Samples(400))}));
    Write_File("unpadded.wav", std::string(unpadded.begin(), unpadded.end()));
    Write_File("padded.wav", std::string(padded.begin(), padded.end()));
    const struct {
        const char* Name;
        const Bytes& Input;
        bool Named;
        const char* Flags;
        bool Read_Next;
    } cases[] = {
        {"unpadded, named", unpadded, true, "unpadded 1 tested 1", true},
        {"padded, named", padded, true, "unpadded 0 tested 1", true},
        {"padded, pushed", padded, false, "unpadded 0 tested 1", true},
        // Without a name the byte cannot be looked at: the pad byte is assumed, and the
        // chunk after it is not found where it is.
        {"unpadded, pushed", unpadded, false, "unpadded 0 tested 1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::string path = Native(c.Input.size() == unpadded.size() ? "unpadded.wav" : "padded.wav");
        const QuorvintaTest::Feed_Result run = QuorvintaTest::Expect_Same_For_Every_Split(
            c.Named ? QuorvintaTest::Parser_Factory([&] { return Riff_Named(path); }) : QuorvintaTest::Parser_Factory(Make_Riff),
            c.Input, nullptr, Pad_Probe());
        EXPECT_NE(run.Streams.find(c.Flags), std::string::npos) << run.Streams;
        EXPECT_EQ(Has(run.Streams, "General 0: Description = next"), c.Read_Next) << run.Streams;
    }
}

TEST(File_Riff_Header, Wave64ChunksAreAlignedToEightBytes)
{
    // An 18-byte format makes a 42-byte chunk, followed by 6 pad bytes.
    Wave_Format format = Stereo48k;
    format.Has_Extension = true;
    const Bytes fmt = W64_Chunk("fmt ", Format_Body(format));
    ASSERT_EQ(fmt.size(), 48u);
    const Bytes input = W64(Concat({fmt, W64_Chunk("data", Samples(1920))}));
    const std::string described = Describe(input);
    EXPECT_TRUE(Has(described, "General 0: Format = Wave64")) << described;
    EXPECT_TRUE(Has(described, "Audio 0: StreamSize = 1920")) << described;
    EXPECT_TRUE(Has(described, "Audio 0: Duration = 10")) << described;

    // A data chunk that claims more than the file holds: its payload ends with the file.
    const Bytes claiming = W64(Concat({fmt, W64_Chunk("data", Samples(1920), true, 1u << 30)}));
    EXPECT_TRUE(Has(Describe(claiming), "Audio 0: StreamSize = 1920"));
}

TEST(File_Riff_Header, UnitsOfWholeSampleFrames)
{
    // 176400 bytes a second in blocks of 4, 25 units a second: 7056 bytes each; the last
    // unit is shortened to whole blocks, and the two bytes that do not make a block go
    // as a unit of their own, so that the chunk after the payload is read.
    QuorvintaTest::Global_Settings_Guard settings;
    settings.With_Demux(2).With_Parse_Speed(1.0f);
    Wave_Format format;
    format.Rate = 44100;
    format.Byte_Rate = 176400;
    const Bytes input = Wave(Concat({Fmt(format), Data(Samples(7056 * 2 + 1002)), Bext_Titled("after")}));
    Unit_Log log;
    const auto setup = [&](QuorvintaLib::Options_PerFile& config) { log.Register(config); };
    const std::string described = Describe(input, setup);
    EXPECT_TRUE(Has(described, "General 0: Description = after")) << described;

    log.Units.clear();
    QuorvintaTest::Feed_In_Blocks(Make_Riff, input, 0, setup);
    ASSERT_EQ(log.Units.size(), 4u);
    const std::size_t sizes[] = {7056, 7056, 1000, 2};
    const std::uint64_t times[] = {0, 40000000, 80000000, 80000000};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(log.Units[i].Payload.size(), sizes[i]) << i;
        EXPECT_EQ(log.Units[i].Decode, times[i]) << i;
    }
}

TEST_F(File_Riff_Header_Files, WaveOfFiveGibibytesWithoutDs64)
{
    // A sparse file: a WAVE header whose 32-bit sizes wrapped, then zeros up to 5 GiB.
    // Its form and its payload run to the end of the file, and at the default parse
    // speed only the first 64 KiB of the payload are cut.
    const std::uint64_t size = 5ull << 30;
    Bytes header = Wave(Concat({Fmt(Stereo48k), Data({})}));
    const std::uint64_t data_size = size - header.size();
    for (int i = 0; i < 4; ++i) {
        header[4 + i] = std::uint8_t((size - 8) >> (8 * i));
        header[header.size() - 4 + i] = std::uint8_t(data_size >> (8 * i));
    }
    const std::string path = Native("big.wav");
    Write_File("big.wav", std::string(header.begin(), header.end()));
    ASSERT_EQ(::truncate(path.c_str(), off_t(size)), 0);

    QuorvintaTest::Global_Settings_Guard settings;
    settings.With_Demux(2).With_Parse_Speed(0.5f);
    QuorvintaLib::Quorvinta_Internal instance;
    Unit_Log log;
    log.Register(instance.Config);
    ASSERT_EQ(instance.Run_On_Name(Wide("big.wav")), 1u);
    const auto field = [&](StreamCategory kind, const char16_t* name) {
        return instance.Field_By_Name(kind, 0, name).Encode_Utf8();
    };
    EXPECT_EQ(field(Stream_General, u"Format"), "Wave");
    EXPECT_EQ(field(Stream_Audio, u"StreamSize"), std::to_string(data_size));
    EXPECT_EQ(field(Stream_Audio, u"Duration"), std::to_string(data_size * 8000 / 1536000));
    std::uint64_t delivered = 0;
    for (const Unit& u : log.Units)
        delivered += u.Payload.size();
    EXPECT_EQ(delivered, 9u * 7680);
}
