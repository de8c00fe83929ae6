// AVC tracks of MP4 files: the parser the sample entry and its 'avcC' box give the
// track (configuration record, then length-prefixed samples), through the analysis and
// fed by a container stand-in with the same bytes.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "engine/Quorvinta_Internal.h"
#include "parsers/mpeg4/Mpeg4_Test_Support.h"
#include "parsers/video/Avc_Duplicate_Support.h"

using QuorvintaLib::Stream_Video;

namespace {

const std::vector<std::pair<const char16_t*, const char*>> Expected_Video = {
    {u"Format", "AVC"},
    {u"Format_Profile", "High@L1.3"},
    {u"Format_Settings_CABAC", "Yes"},
    {u"Format_Settings_RefFrames", "4"},
    {u"ScanType", "Progressive"},
    {u"Encoded_Library/Name", "x264"},
    {u"MuxingMode", ""},
};

// The payload of the first 'avcC' box (its version byte first).
std::size_t Avc_Config_Offset(const NalTest::Bytes& file, std::size_t& size)
{
    const NalTest::Bytes name = {'a', 'v', 'c', 'C'};
    const auto found = std::search(file.begin(), file.end(), name.begin(), name.end());
    EXPECT_NE(found, file.end());
    const std::size_t at = std::size_t(found - file.begin());
    // The four bytes before the name hold the box size, which counts its own 8-byte header: a size
    // of 58 leaves a payload of 50. The payload starts right after the name, hence at + 4.
    size = std::size_t(AvcTest::Big_Endian(&file[at - 4], 4)) - 8;
    return at + 4;
}

// Each call parses the file afresh in its own instance, so one field read cannot affect the next.
std::string Run_File(const std::string& path, const char16_t* field)
{
    QuorvintaLib::Quorvinta_Internal instance;
    EXPECT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(path)), 1u);
    return instance.Field_By_Name(Stream_Video, 0, field).Encode_Utf8();
}

} // namespace

TEST(Mpeg4_Avc_Track, FieldsFromTheRecordAndTheSamples)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const std::string path = std::string(QUORVINTA_FIXTURES) + "/mpeg4/a.mp4";
    QuorvintaLib::Quorvinta_Internal instance;
    ASSERT_EQ(instance.Run_On_Name(OrnLib::WideText::Text_Of_Utf8(path)), 1u);
    for (const auto& [name, value] : Expected_Video)
        EXPECT_EQ(instance.Field_By_Name(Stream_Video, 0, name).Encode_Utf8(), value)
            << OrnLib::WideText(name).Encode_Utf8();
}

TEST(Mpeg4_Avc_Track, ARecordThatDisagreesWithItsSpsGivesTheMuxingText)
{
    QuorvintaTest::Global_Settings_Guard restore;
    NalTest::Bytes file = Mpeg4Test::Read_Fixture("a.mp4");
    std::size_t size = 0;
    const std::size_t record = Avc_Config_Offset(file, size);
    file[record + 1] = 77; // AVCProfileIndication
    file[record + 3] = 30; // AVCLevelIndication
    const auto path = std::filesystem::temp_directory_path() / ("avc_muxing_" + std::to_string(getpid()) + ".mp4");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before Run_File opens it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
    EXPECT_EQ(Run_File(path.string(), u"MuxingMode"), "Container profile=Main@3.0");
    EXPECT_EQ(Run_File(path.string(), u"Format_Profile"), "High@L1.3");
    // The checks above are EXPECT, not ASSERT, so a failed comparison still reaches this removal.
    std::filesystem::remove(path);
}

TEST(Mpeg4_Avc_Track, TheSameBytesFedByAContainerStandIn)
{
    QuorvintaTest::Global_Settings_Guard restore;
    const NalTest::Bytes file = Mpeg4Test::Read_Fixture("a.mp4");
    std::size_t size = 0;
    const std::size_t record_at = Avc_Config_Offset(file, size);
    const NalTest::Bytes record(file.begin() + std::ptrdiff_t(record_at),
                                file.begin() + std::ptrdiff_t(record_at + size));
    // The video samples, from the chunk offsets, chunk runs and sample sizes of track 1.
    const auto tables = Mpeg4Test::Parse(file);
    const auto& track = tables.Track(1);
    std::vector<NalTest::Bytes> samples;
    std::size_t sample = 0;
    for (std::size_t chunk = 0; chunk < track.stco.size(); ++chunk) {
        std::uint32_t per_chunk = 0;
        // FirstChunk counts from 1 and chunk from 0, and the last run that matches wins, so runs
        // must be in ascending order. With runs (1, 3) and (4, 2), chunk index 2 takes 3 samples
        // and index 3 takes 2.
        for (const auto& run : track.stsc)
            if (run.FirstChunk <= chunk + 1)
                per_chunk = run.SamplesPerChunk;
        std::uint64_t offset = track.stco[chunk];
        // Samples lie back to back within a chunk, so offset restarts per chunk while sample runs
        // on through the whole track.
        for (std::uint32_t i = 0; i < per_chunk && sample < track.stsz_Total.size(); ++i, ++sample) {
            const std::uint64_t length = track.stsz_Total[sample];
            ASSERT_LE(offset + length, file.size());
            samples.emplace_back(file.begin() + std::ptrdiff_t(offset), file.begin() + std::ptrdiff_t(offset + length));
            offset += length;
        }
    }
    ASSERT_EQ(samples.size(), 50u);

    // The record first, with the settings of a record in its whole form; each sample one
    // block, or cut into blocks of 7 bytes.
    for (const std::size_t split : {std::size_t(0), std::size_t(7)}) {
        SCOPED_TRACE(split);
        QuorvintaTest::Ensure_Global_Defaults();
        VideoTest::Video_Test_Parent parent(AvcTest::Make_Record_First(true)(), QuorvintaLib::All_Ones);
        parent.Start();
        parent.Feed_Block(record.data(), record.size(), 0);
        // Positions continue from the record as one unbroken stream; they are not the samples'
        // offsets in the file.
        std::uint64_t position = record.size();
        for (const auto& unit : samples)
            for (std::size_t done = 0; done < unit.size();) {
                // A 20-byte sample goes in as 7, 7 and 6 bytes; a split of 0 sends it whole.
                const std::size_t length = split ? std::min(split, unit.size() - done) : unit.size();
                parent.Feed_Block(unit.data() + done, length, position);
                position += length;
                done += length;
            }
        parent.Conclude();
        for (const auto& [name, value] : Expected_Video)
            EXPECT_EQ(parent.Child->Read_Field_Named(Stream_Video, 0, OrnLib::WideText(name).Encode_Utf8().c_str())
                          .Encode_Utf8(),
                      value)
                << OrnLib::WideText(name).Encode_Utf8();
    }
}
