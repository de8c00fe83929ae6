// One fuzz input of the MPEG audio parser and its tag handling (fuzz/mpega_fuzz.cpp),
// replayed by the regression test too. It leads with the head of Fuzz_Support::Begin;
// byte 2 chooses the stream that a damaged input starts from: 0 CBR frames, 1 an ID3v2
// tag, a Xing header with a LAME tag, frames, then APE and ID3v1 tags, 2 a VBRI header
// and MPEG-2 frames behind a Lyrics3 v2 and an ID3v1 tag, 3 MPEG-2.5 frames with a
// Lyrics3 tag. The target's own bits of byte 0:
//   bit 0: fed directly to a File_Mpega (a jump back with bit 5), else pushed into an
//          analysis instance with "Mpega" forced
//   bit 4: next-packet mode (pushed)
// The block size is raised where it would cut the input into more than
// Fuzz_Support::Few_Blocks blocks. Every run ends the input and reads every field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz/Fuzz_Support.h"
#include "parsers/audio/File_Mpega.h"
#include "tests/parsers/audio/Mpega_Writer.h"
#include "tests/parsers/audio/Tag_Writer.h"

namespace Mpega_Fuzz {

using namespace QuorvintaLib;

constexpr std::size_t Choices = 4;

inline const std::vector<std::uint8_t>& Generated(std::uint8_t choice)
{
    static const std::array<std::vector<std::uint8_t>, Choices> files = [] {
        using namespace MpegaTest;
        auto append = [](Bytes& out, const Bytes& more) { out.insert(out.end(), more.begin(), more.end()); };
        Bytes cbr = Frames(12);

        Bytes tagged = TagTest::Build(TagTest::Tag{3, {TagTest::Text("TIT2", "fuzz")}});
        Frame_Shape shape;
        Xing_Shape xing;
        xing.Frames = 10;
        xing.Lame_Fields.Revision_Method = 0x04;
        append(tagged, Frame(shape, Xing_Body(shape, xing)));
        append(tagged, Frames(10));
        append(tagged, TagTest::Build_Ape({TagTest::Item("Title", "ape")}));
        TagTest::Id3v1 id3v1;
        id3v1.Title = "one";
        append(tagged, TagTest::Build(id3v1));

        Frame_Shape mpeg2;
        mpeg2.Version = 2;
        mpeg2.Bit_Rate_Index = 8;
        Bytes vbri = Frame(mpeg2, Vbri_Body(3000, 8, 4, 2));
        append(vbri, Frames(8, mpeg2));
        append(vbri, TagTest::Lyrics3v2({{"LYR", "words", ""}}));
        append(vbri, TagTest::Build(id3v1));

        Frame_Shape mpeg25;
        mpeg25.Version = 0;
        mpeg25.Bit_Rate_Index = 1;
        mpeg25.Sampling_Index = 2;
        mpeg25.Mode = 3;
        Bytes low = Frames(8, mpeg25);
        append(low, TagTest::Lyrics3v1("la la"));
        append(low, TagTest::Build(id3v1));
        return std::array<std::vector<std::uint8_t>, Choices>{cbr, tagged, vbri, low};
    }();
    return files[choice % Choices];
}

inline int Run(const std::uint8_t* data, std::size_t size)
{
    Fuzz_Support::Input_Head head;
    if (!Fuzz_Support::Begin(data, size, Generated, head))
        return 0;
    head.Step = Fuzz_Support::Paced_Step(head.Step, head.Input.size(), Fuzz_Support::Few_Blocks);
    if (head.Mode & 0x01)
        Fuzz_Support::Feed_New<File_Mpega>(head.Input, head.Step, (head.Mode & 0x20) != 0);
    else
        Fuzz_Support::Push(head.Input, head.Step, (head.Mode & 0x10) != 0, u"Mpega");
    return 0;
}

} // namespace Mpega_Fuzz
