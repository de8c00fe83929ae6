// The tag handling of audio hosts, driven through a test host that recognises "HOST" and
// reads no audio: leading ID3v2 tags, the end-tag search (ID3v1, Lyrics3 of both
// versions, APE) and the jumps that exclude the end tags, the merge of tags found before
// and after recognition, and end tags whose sizes lie. Every input is fed whole and in
// every split (1-byte blocks included for small inputs) with the same result.
#include <gtest/gtest.h>

#include <string>

#include "framework/Feed_Helper.h"
#include "parsers/audio/Tag_Writer.h"
#include "parsers/audio/Tags_Test_Host.h"

using namespace TagTest;
using QuorvintaTest::Feed_In_Blocks;
using QuorvintaTest::Feed_Result;

namespace {

Bytes Audio(std::size_t size)
{
    Bytes out;
    Append(out, "HOST");
    for (std::size_t i = 4; i < size; ++i)
        out.push_back(std::uint8_t(0x40 + i % 7)); // never a tag signature
    return out;
}

Bytes Id3v2_Title(const std::string& frame, const std::string& text, std::size_t padding = 0)
{
    Tag tag{3, {Text(frame, text)}};
    tag.Padding = padding;
    return Build(tag);
}

Bytes Id3v1_Tag(const std::string& title)
{
    Id3v1 tag;
    tag.Title = title;
    return Build(tag);
}

// An APE tag of version 2000 whose size field (items and footer) is `size_field`.
Bytes Ape_Of_Size(std::uint32_t size_field)
{
    const std::size_t value = size_field - 32 - (8 + 8); // one item, key "Comment" and its zero
    return Build_Ape({Item("Comment", std::string(value, 'c'))});
}

std::uint64_t Back_None = 0;

QuorvintaTest::Parser_Factory Host(std::uint64_t back = Back_None)
{
    return [back] {
        auto host = std::make_unique<Tags_Test_Host>();
        host->Back_Bytes = back;
        return host;
    };
}

std::string State_Of(const QuorvintaLib::File__Analyze& parser)
{
    return static_cast<const Tags_Test_Host&>(parser).State();
}

// Streams and helper state must not depend on the split. (The framework's count of bytes
// parsed, and the end event's position, do: a jump to the input's end concludes at once,
// with the bytes of whatever block was being parsed counted.)
Feed_Result Run_Host(const Bytes& input, std::uint64_t back = Back_None)
{
    const Feed_Result whole = Feed_In_Blocks(Host(back), input, 0, nullptr, State_Of);
    for (const std::size_t block : QuorvintaTest::Split_Sizes(input.size())) {
        if (block == 0 || block >= input.size())
            continue;
        const Feed_Result split = Feed_In_Blocks(Host(back), input, block, nullptr, State_Of);
        EXPECT_EQ(QuorvintaTest::First_Difference(whole.Streams, split.Streams), "")
            << "blocks of " << block << " bytes";
    }
    return whole;
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

} // namespace

TEST(Tags_Helper, Leading_Id3v2_Tags)
{
    // 00 00 02 01 in bytes 6 to 9: 257 + 10 bytes; the header test starts after it and the
    // scan limit grows by it.
    Bytes one = Id3v2_Title("TIT2", "Title", 257 - Frame_Bytes(3, Text("TIT2", "Title")).size());
    ASSERT_EQ(one.size(), 267u);
    ASSERT_EQ(Bytes(one.begin() + 6, one.begin() + 10), (Bytes{0, 0, 2, 1}));
    Bytes input = one;
    Append(input, Audio(500));
    Feed_Result run = Run_Host(input);
    EXPECT_TRUE(Has(run.Streams, "header=267 ")) << run.Streams;
    EXPECT_TRUE(Has(run.Streams, "leading=267 ")) << run.Streams;
    EXPECT_TRUE(Has(run.Streams, "scan_limit=" + std::to_string(0x100000 + 267))) << run.Streams;
    EXPECT_TRUE(Has(run.Streams, "Track = Title")) << run.Streams;

    // Two tags: both parsed before the header test. Both come before recognition: the
    // first is kept and merged, the second dropped.
    Bytes two = one;
    const Bytes second = Id3v2_Title("TPE1", "Second");
    Append(two, second);
    Append(two, Audio(500));
    run = Run_Host(two);
    EXPECT_TRUE(Has(run.Streams, "header=" + std::to_string(267 + second.size()) + " ")) << run.Streams;
    EXPECT_TRUE(Has(run.Streams, "leading=" + std::to_string(267 + second.size()) + " ")) << run.Streams;
    EXPECT_TRUE(Has(run.Streams, "Track = Title")) << run.Streams;
    EXPECT_FALSE(Has(run.Streams, "Second")) << run.Streams;
    // The host's own values win over the tag's.
    EXPECT_TRUE(Has(run.Streams, "  Format = Host\n")) << run.Streams;
}

TEST(Tags_Helper, End_Tags_Located_And_Read)
{
    struct Case {
        const char* Name;
        Bytes End;              // the tags behind the audio
        const char* State;      // expected sizes
        const char* Field;      // a field read from them
    };
    Bytes ape_id3v1 = Ape_Of_Size(1000);
    Append(ape_id3v1, Id3v1_Tag("One"));
    Bytes lyrics2_id3v1 = Lyrics3v2({{"LYR", std::string(181, 'l'), ""}});
    Append(lyrics2_id3v1, Id3v1_Tag("Two"));
    Bytes lyrics1_id3v1 = Lyrics3v1("some words");
    Append(lyrics1_id3v1, Id3v1_Tag("Three"));
    Bytes ape1000 = Build_Ape({Item("Title", "Four")}, 1000);
    const Case cases[] = {
        {"ID3v1", Id3v1_Tag("Only"), "end=128 id3v1=128 lyrics3=0 lyrics3v2=0 ape=0", "Title = Only"},
        {"APE 2000 size 1000 and ID3v1", ape_id3v1, "end=1160 id3v1=128 lyrics3=0 lyrics3v2=0 ape=1032",
         "Title = One"},
        {"Lyrics3 v2 000200 and ID3v1", lyrics2_id3v1, "end=343 id3v1=128 lyrics3=0 lyrics3v2=215 ape=0",
         "Title = Two"},
        {"Lyrics3 and ID3v1", lyrics1_id3v1, "end=158 id3v1=128 lyrics3=30 lyrics3v2=0 ape=0", "Title = Three"},
        {"APE 1000 alone", ape1000, "end=50 id3v1=0 lyrics3=0 lyrics3v2=0 ape=50", "Title = Four"},
    };
    ASSERT_EQ(Lyrics3v2({{"LYR", std::string(181, 'l'), ""}}).size(), 215u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes input = Audio(3000);
        Append(input, c.End);
        const Feed_Result run = Run_Host(input);
        EXPECT_TRUE(Has(run.Streams, c.State)) << run.Streams;
        EXPECT_TRUE(Has(run.Streams, c.Field)) << run.Streams;
        // The tags are not taken for audio, and their bytes count in the stream sizes.
        EXPECT_TRUE(Has(run.Streams, "audio=0 tags=" + std::to_string(c.End.size()) + " ")) << run.Streams;
        EXPECT_TRUE(Has(run.Streams, "  StreamSize = " + std::to_string(c.End.size()) + "\n")) << run.Streams;
        EXPECT_TRUE(Has(run.Streams, "  StreamSize = 3000\n")) << run.Streams;
    }
}

TEST(Tags_Helper, Jumps_Exclude_The_End_Tags)
{
    Bytes input = Audio(5000);
    Append(input, Ape_Of_Size(1000));
    Append(input, Id3v1_Tag("End"));
    // The last 700 bytes of audio are passed before the tags.
    Feed_Result run = Run_Host(input, 700);
    EXPECT_TRUE(Has(run.Streams, "audio=700 tags=1160 ")) << run.Streams;
    // Beyond the input: as End_Audio_Keep_Tag_Search.
    run = Run_Host(input, input.size() + 1);
    EXPECT_TRUE(Has(run.Streams, "audio=0 tags=1160 ")) << run.Streams;
    EXPECT_TRUE(Has(run.Streams, "Title = End")) << run.Streams;

    // An input of 100 bytes is never searched, whatever it ends with.
    Bytes small = Audio(100 - 3);
    Append(small, "TAG");
    run = Run_Host(small);
    EXPECT_TRUE(Has(run.Streams, "end=0 id3v1=0 ")) << run.Streams;
}

TEST(Tags_Helper, Search_Ends_With_Small_And_Large_Blocks)
{
    // Audio much longer than the reader's blocks: the search jumps to its windows and
    // waits there for the bytes to come, in 1-byte and 4 KiB blocks alike.
    Bytes input = Audio(300000);
    Append(input, Lyrics3v1("words"));
    Append(input, Ape_Of_Size(2000));
    Append(input, Id3v1_Tag("Far"));
    const Feed_Result whole = Feed_In_Blocks(Host(9000), input, 0, nullptr, State_Of);
    EXPECT_TRUE(Has(whole.Streams, "audio=9000 ")) << whole.Streams;
    EXPECT_TRUE(Has(whole.Streams, "lyrics3=25 lyrics3v2=0 ape=2032")) << whole.Streams;
    for (const std::size_t block : {std::size_t(1), std::size_t(4096)}) {
        const Feed_Result split = Feed_In_Blocks(Host(9000), input, block, nullptr, State_Of);
        EXPECT_EQ(QuorvintaTest::First_Difference(whole.Streams, split.Streams), "") << block;
    }
}

TEST(Tags_Helper, Child_Host_Never_Searches)
{
    Bytes input = Audio(1000);
    Append(input, Id3v1_Tag("Child"));
    QuorvintaTest::Ensure_Global_Defaults();
    QuorvintaLib::Options_PerFile config;
    Tags_Test_Host parent;
    parent.Attach_Stream_Tables(nullptr, &config, nullptr);
    parent.Feed_Start(input.size());
    for (const std::size_t block : {input.size(), std::size_t(7)}) {
        Tags_Test_Host child;
        QuorvintaLib::File__Analyze::Feed_Start_Child(&child, &parent, input.size());
        for (std::size_t at = 0; at < input.size(); at += block)
            QuorvintaLib::File__Analyze::Feed_Bytes_Child(&child, &parent, input.data() + at,
                                                          std::min(block, input.size() - at), true);
        EXPECT_EQ(child.Id3v1_Size, 0u);
        EXPECT_EQ(child.End_Tags_Size, 0u);
        EXPECT_FALSE(child.Tags_Jump_Pending);
        EXPECT_EQ(child.Wanted_Position, QuorvintaLib::All_Ones);
    }
}

TEST(Tags_Helper, Lying_End_Tags_Are_Not_Located)
{
    struct Case {
        const char* Name;
        Bytes End;
        std::size_t Audio;
    };
    // An APE footer of version 1000 with size field 0.
    Bytes ape_zero = Ape_Block(1000, 0, 0, false);
    Append(ape_zero, Id3v1_Tag("Zero"));
    // A Lyrics3 end mark before the ID3v1 tag, and "LYRICSBEGIN" only inside that tag.
    Bytes begin_in_id3v1;
    Append(begin_in_id3v1, "LYRICSEND");
    Append(begin_in_id3v1, Id3v1_Tag("LYRICSBEGIN"));
    // An APE size field of 0x7FFFFFFF.
    Bytes ape_huge = Ape_Block(2000, 0x7FFFFFFF, 1, false);
    Append(ape_huge, Id3v1_Tag("Huge"));
    // Lyrics3 version 2 size digits 999999 in a 2 KB file.
    Bytes lyrics_huge;
    Append(lyrics_huge, "999999LYRICS200");
    Append(lyrics_huge, Id3v1_Tag("Digits"));
    const Case cases[] = {
        {"APE 1000 size 0", ape_zero, 3000},
        {"LYRICSBEGIN inside ID3v1", begin_in_id3v1, 3000},
        {"APE size 0x7FFFFFFF", ape_huge, 3000},
        {"Lyrics3 v2 999999", lyrics_huge, 2000 - lyrics_huge.size()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Bytes input = Audio(c.Audio);
        Append(input, c.End);
        const Feed_Result run = Run_Host(input, c.End.size() - 128 + 10);
        // Only the ID3v1 tag is located; the bogus tag's bytes stay audio.
        EXPECT_TRUE(Has(run.Streams, "end=128 id3v1=128 lyrics3=0 lyrics3v2=0 ape=0")) << run.Streams;
        EXPECT_TRUE(Has(run.Streams, "audio=" + std::to_string(c.End.size() - 128 + 10) + " ")) << run.Streams;
    }
}

TEST(Tags_Helper, Signature_Far_From_The_End_Is_Data)
{
    // "APE" right after the header of an input of 3 MiB: only its end can tell whether it
    // starts the end tags, and that lies beyond what may be held. The host takes it for
    // data, goes on and finds the real end tags.
    Bytes input = Audio(3 * 1024 * 1024);
    std::memcpy(input.data() + 4, "APETAGEX", 8);
    Append(input, Id3v1_Tag("Real"));
    for (const std::size_t block : {std::size_t(0), std::size_t(4096)}) {
        const Feed_Result run = Feed_In_Blocks(Host(), input, block, nullptr, State_Of);
        EXPECT_TRUE(Has(run.Streams, "Title = Real")) << block << run.Streams;
    }
}
