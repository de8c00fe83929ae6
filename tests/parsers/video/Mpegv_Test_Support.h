// Helpers of the MPEG video parser tests: the parser's fields and state as named lines,
// and runs that feed an input whole and in every split size, as a top parser and, for
// small inputs, as a container's child. The generic pieces (fixtures, line maps, the
// comparison without the end event) are those of the AVC tests.
#pragma once

#include "parsers/video/Avc_Test_Support.h"
#include "parsers/text/File_AfdBarData.h"
#include "parsers/text/File_DtvccTransport.h"
#include "parsers/text/File_Scte20.h"
#include "parsers/video/File_Mpegv.h"
#include "parsers/video/Mpegv_Writer.h"

namespace MpegvTest {

using AvcTest::Avc_Run;
using AvcTest::Line_Map;
using AvcTest::List_Of;
using AvcTest::Read_Fixture;
using QuorvintaLib::File__Analyze;
using QuorvintaLib::File_Mpegv;

// Every field (AvcTest::State_Lines writes the fields of any parser) and the state:
// the start codes some flag wants, the frames counted, the distrusted slices.
inline std::string State_Lines(const File__Analyze& parser)
{
    std::string out = AvcTest::State_Lines(parser);
    const auto* mpegv = dynamic_cast<const File_Mpegv*>(&parser);
    if (!mpegv)
        return out;
    std::vector<std::size_t> wanted;
    for (std::size_t code = 0; code < mpegv->Wanted_Start_Codes.size(); ++code)
        if (mpegv->Wanted_Start_Codes[code])
            wanted.push_back(code);
    // The three flags (bits 0 to 2) of the picture, first slice, user data, sequence
    // header, extension and group start codes.
    out += "#flags=";
    for (std::uint8_t code : {0x00, 0x01, 0xB2, 0xB3, 0xB5, 0xB8})
        out += std::to_string(mpegv->Wanted_Start_Codes[code]);
    out += "\n#wanted=" + List_Of(wanted) + "\n#frames=" + std::to_string(mpegv->Frame_Count)
           + "\n#distrusted_slices=" + std::to_string(mpegv->Slices_Distrusted)
           + "\n#recognised=" + std::to_string(mpegv->Is_Recognised())
           + "\n#frame_ns=" + std::to_string(mpegv->Frame_Duration_Ns)
           + "\n#ignore_time_codes=" + std::to_string(mpegv->Ignore_Time_Codes)
           + "\n#decode_ns=" + std::to_string(mpegv->Frame_Info.Decode_Time)
           + "\n#bit_rate=" + std::to_string(mpegv->Bit_Rate_Value) + (mpegv->Bit_Rate_Value_Constant ? " constant" : "")
           + "\n#records=" + std::to_string(mpegv->Picture_Records.size()) + " base "
           + std::to_string(mpegv->Records_Base) + "\n#longer=" + std::to_string(mpegv->Wants_Longer_Parse) + "\n";
    // The SCTE 20 blocks each record keeps: record, blocks, bytes held.
    std::string kept_chunks;
    for (std::size_t index = 0; index < mpegv->Picture_Records.size(); ++index)
        if (const auto& record = mpegv->Picture_Records[index]; record && !record->Scte20_Chunks.empty()) {
            std::size_t bytes = 0;
            for (const auto& chunk : record->Scte20_Chunks)
                bytes += chunk.size();
            kept_chunks += (kept_chunks.empty() ? "" : " ") + std::to_string(index) + ":"
                           + std::to_string(record->Scte20_Chunks.size()) + ":" + std::to_string(bytes);
        }
    out += "#scte20_kept=" + kept_chunks + "\n";
    // Which caption and active-format children were made, their members and the bytes
    // they were handed.
    const std::pair<const char*, const File__Analyze*> children[] = {
        {"atsc", mpegv->Atsc_Caption_Parser.get()}, {"dvd", mpegv->Dvd_Caption_Parser.get()},
        {"scte20", mpegv->Scte20_Parser.get()},     {"dtg1", mpegv->Dtg1_Afd_Parser.get()},
        {"bar", mpegv->Atsc_Bar_Parser.get()}};
    for (const auto& [name, child] : children) {
        if (!child)
            continue;
        out += std::string("#") + name + "_made=1\n";
        std::string members;
        if (const auto* afd = dynamic_cast<const QuorvintaLib::File_AfdBarData*>(child))
            members = "format=" + std::to_string(afd->Format) + " coded_aspect=" + std::to_string(afd->Coded_Aspect);
        if (const auto* dtvcc = dynamic_cast<const QuorvintaLib::File_DtvccTransport*>(child))
            members = "format=" + std::to_string(dtvcc->Format) + " aspect=" + std::to_string(dtvcc->Aspect_Ratio);
        if (const auto* scte20 = dynamic_cast<const QuorvintaLib::File_Scte20*>(child))
            members = "structure=" + std::to_string(scte20->Picture_Structure) + " progressive="
                      + std::to_string(scte20->Progressive) + " top_field_first=" + std::to_string(scte20->Top_Field_First);
        out += std::string("#") + name + "_members=" + members + "\n#" + name + "_bytes=" + std::to_string(child->Bytes_Fed)
               + "\n";
    }
    return out;
}

using Mpegv_Setup = std::function<void(File_Mpegv&)>;

inline QuorvintaTest::Parser_Factory Make_Mpegv(const Mpegv_Setup& setup = nullptr)
{
    return [setup] {
        auto parser = std::make_unique<File_Mpegv>();
        if (setup)
            setup(*parser);
        return std::unique_ptr<File__Analyze>(parser.release());
    };
}

// A child of the test parent fed `input` in blocks of `sizes`, then concluded.
inline std::string Child_Run(const Bytes& input, const Mpegv_Setup& setup, const std::vector<std::size_t>& sizes,
                             const QuorvintaTest::Config_Setup& config = nullptr)
{
    QuorvintaTest::Ensure_Global_Defaults();
    VideoTest::Video_Test_Parent parent(Make_Mpegv(setup)(), input.size());
    QuorvintaTest::Event_Log log;
    QuorvintaTest::Register_Log(parent.Config, log);
    if (config)
        config(parent.Config);
    parent.Start();
    parent.Feed_Sizes(input, sizes);
    parent.Conclude();
    return "status=" + std::to_string(parent.Child->Status) + "\n" + State_Lines(*parent.Child) + log.Text();
}

// A top-level File_Mpegv over `input`, whole and in every split size (the same streams,
// fields, state and events each time); inputs below the foreign-container guard's 768
// bytes are also run as a child, whole and in blocks of 1, 3 and 7 bytes.
inline Avc_Run Run_Every_Split(const Bytes& input, const Mpegv_Setup& setup = nullptr,
                               const QuorvintaTest::Config_Setup& config = nullptr)
{
    const auto make = Make_Mpegv(setup);
    const auto whole = QuorvintaTest::Feed_In_Blocks(make, input, 0, config, State_Lines);
    for (std::size_t block : QuorvintaTest::Split_Sizes(input.size())) {
        if (block == 0 || block >= input.size())
            continue;
        const auto split = QuorvintaTest::Feed_In_Blocks(make, input, block, config, State_Lines);
        EXPECT_EQ(QuorvintaTest::First_Difference(AvcTest::Comparable(whole), AvcTest::Comparable(split)), "")
            << "blocks of " << block << " bytes";
    }
    if (input.size() < 768) {
        const std::string child = Child_Run(input, setup, {input.size()}, config);
        for (std::size_t block : {1, 3, 7})
            EXPECT_EQ(QuorvintaTest::First_Difference(child, Child_Run(input, setup, {block}, config)), "")
                << "child in blocks of " << block;
    }
    Avc_Run run;
    run.Lines = Line_Map(whole.Streams);
    run.Events = whole.Events;
    run.Status = whole.Status;
    return run;
}

// The same as a child only, whole: what a container hands over, described at its end.
inline Avc_Run Child_Of(const Bytes& input, const Mpegv_Setup& setup = nullptr,
                        const QuorvintaTest::Config_Setup& config = nullptr)
{
    Avc_Run run;
    run.Lines = Line_Map(Child_Run(input, setup, {input.size()}, config));
    return run;
}

} // namespace MpegvTest
