// What the AES3 tests share: a File_Aes3 made with the settings of a case, fed whole and
// in blocks, its fields by "Kind/position/name", and the spdif fixtures.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include "framework/Feed_Helper.h"
#include "parsers/audio/Aes3_Writer.h"
#include "parsers/audio/Audio_File_Test_Support.h"
#include "parsers/audio/Dts_Test_Support.h"
#include "parsers/audio/File_Aes3.h"

namespace Aes3Test {

using DtsTest::Fields_Of;
using Fields = std::map<std::string, std::string>;
using Setting = std::function<void(QuorvintaLib::File_Aes3&)>;

inline QuorvintaTest::Parser_Factory Maker(const Setting& set = nullptr)
{
    return AudioFileTest::Maker_With<QuorvintaLib::File_Aes3>(set);
}
inline std::string Path(const std::string& name) { return AudioFileTest::Fixture_Path(name); }
inline Bytes Read_File(const std::string& name) { return AudioFileTest::Read_Fixture(name); }
inline std::string Get(const Fields& fields, const std::string& key) { return AudioFileTest::Field(fields, key); }

struct Expected {
    const char* Key; // under "Audio/0/" unless it starts with a kind ("General/0/...")
    const char* Value;
};

inline void Expect_Fields(const Fields& fields, std::initializer_list<Expected> expected)
{
    for (const Expected& e : expected) {
        const std::string key = e.Key;
        bool named = false;
        for (const char* kind : {"General/", "Audio/", "Text/", "Menu/"})
            named = named || key.rfind(kind, 0) == 0;
        EXPECT_EQ(Get(fields, named ? key : "Audio/0/" + key), e.Value) << key;
    }
}

// The whole-input run, checked to be the same for every block size.
inline Fields Parse_Every_Split(const Bytes& input, const Setting& set = nullptr)
{
    return Fields_Of(QuorvintaTest::Expect_Same_For_Every_Split(Maker(set), input).Streams);
}

// The same for a parse that ends at its first burst: the framework counts the frames of
// a lone audio stream as its frame number when the buffer reaches the input end, which
// depends on the block size there; that write (the FrameCount lines and the changed bit
// of the status) is left out of the comparison.
inline Fields Parse_Every_Split_Ending_Early(const Bytes& input)
{
    const auto without_count = [](std::string text) {
        std::string out;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("status=", 0) == 0) {
                const unsigned long status = std::stoul(line.substr(7), nullptr, 16) & ~0x4ul;
                line = "status=" + std::to_string(status) + line.substr(line.find(' '));
            }
            if (line.find("  FrameCount = ") != 0)
                out += line + "\n";
        }
        return out;
    };
    const QuorvintaTest::Feed_Result whole = QuorvintaTest::Feed_In_Blocks(Maker(), input, 0);
    for (std::size_t block : QuorvintaTest::Split_Sizes(input.size())) {
        if (block == 0 || block >= input.size())
            continue;
        const QuorvintaTest::Feed_Result split = QuorvintaTest::Feed_In_Blocks(Maker(), input, block);
        EXPECT_EQ(QuorvintaTest::First_Difference(without_count(whole.Text()), without_count(split.Text())), "")
            << "blocks of " << block << " bytes";
    }
    return Fields_Of(whole.Streams);
}

// The AC-3 frames of ac3-51.ac3 (1536 bytes each).
inline std::vector<Bytes> Ac3_Frames(std::size_t count)
{
    const Bytes all = Read_File("ac3-51.ac3");
    std::vector<Bytes> frames;
    for (std::size_t i = 0; i < count && (i + 1) * 1536 <= all.size(); ++i)
        frames.emplace_back(all.begin() + std::ptrdiff_t(i * 1536), all.begin() + std::ptrdiff_t((i + 1) * 1536));
    return frames;
}

// The payload events of the newest layout, one line each.
inline std::vector<std::string> Payload_Lines(const QuorvintaTest::Event_Log& log)
{
    std::vector<std::string> lines;
    for (const std::string& line : log.Lines)
        if (line.rfind("payload v3 ", 0) == 0)
            lines.push_back(line);
    return lines;
}

// A File_Aes3 fed as a container's child: one block per element given.
struct Child_Run {
    std::unique_ptr<QuorvintaLib::File_Aes3> Parser = std::make_unique<QuorvintaLib::File_Aes3>();
    QuorvintaLib::Options_PerFile Config;
    QuorvintaTest::Event_Log Log;

    explicit Child_Run(const Setting& set = nullptr, std::uint64_t size = QuorvintaLib::All_Ones)
    {
        QuorvintaTest::Ensure_Global_Defaults();
        QuorvintaTest::Register_Log(Config, Log);
        Parser->Attach_Stream_Tables(nullptr, &Config, nullptr);
        Parser->Is_Child = true;
        if (set)
            set(*Parser);
        Parser->Feed_Start(size);
    }
    // Each block in pieces of at most `piece` bytes (0: whole).
    void Feed(const Bytes& block, std::size_t piece = 0)
    {
        if (piece == 0 || piece >= block.size()) {
            Parser->Feed_Bytes(block.data(), block.size());
            return;
        }
        for (std::size_t at = 0; at < block.size(); at += piece)
            Parser->Feed_Bytes(block.data() + at, std::min(piece, block.size() - at));
    }
    Fields Finish()
    {
        Parser->Feed_End();
        return Fields_Of(QuorvintaTest::Dump_Streams(*Parser));
    }
};

} // namespace Aes3Test
