// One fuzz input of the tag parsers (fuzz/tags_fuzz.cpp), replayed by the tag fuzz
// regression test too. It leads with the head of Fuzz_Support::Begin; byte 2 chooses the
// generated tag (ID3v2 of versions 2, 3 and 4 with unsynchronisation, an extended header,
// a data-length indicator and a picture; ID3v1 with "TAG+"; APE tags with and without
// header; Lyrics3 of both versions), which goes to the parser of its kind. The target's
// own bits of byte 0:
//   bits 4-6: the tag parser the data go to when they are not a generated tag (the five
//             kinds, modulo 5)
//   bit 0:    a host file the size of the tag (else 4096 bytes larger)
// The bytes are handed as one tag to the parser through the test host, which concludes
// it and reads every field.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "fuzz/Fuzz_Support.h"
#include "tests/parsers/audio/Tag_Test_Parent.h"
#include "tests/parsers/audio/Tag_Writer.h"

namespace Tags_Fuzz {

using namespace TagTest;

inline const std::vector<std::pair<Tag_Kind, Bytes>>& Seeds()
{
    static const std::vector<std::pair<Tag_Kind, Bytes>> seeds = [] {
        std::vector<std::pair<Tag_Kind, Bytes>> out;
        Frame dli = Text("TIT2", "\xFF\xE0title");
        dli.Unsynchronise = true;
        dli.Data_Length = true;
        Tag v4{4, {dli, Text("TDRC", "2004-05-13T12:34:56"), Txxx("DISCNUMBER", "2"), Text("TCON", "(13)")}};
        v4.Extended = true;
        v4.Padding = 8;
        out.emplace_back(Tag_Kind::Id3v2, Build(v4));
        Tag v3{3,
               {Text("TPE1", "A", Utf16), Described("COMM", "", "c"), Described("USLT", "d", "l"),
                Picture("APIC", "image/png", 3, "p", {1, 2, 3}), Text("TRCK", "3/12"), Text("TYER", "2004"),
                Text("TDAT", "1305"), Text("TIME", "1234")}};
        v3.Unsynchronise = true;
        v3.Extended = true;
        out.emplace_back(Tag_Kind::Id3v2, Build(v3));
        out.emplace_back(Tag_Kind::Id3v2, Build(Tag{2, {Text("TT2", "t"), Described("COM", "", "c"),
                                                        Picture("PIC", "PNG", 3, "", {1}), Text("TCO", "255")}}));
        Frame wxxx{"WXXX", {Utf16}};
        Append(wxxx.Body, Encode(Utf16, "d", true));
        Append(wxxx.Body, "http://u");
        out.emplace_back(Tag_Kind::Id3v2,
                         Build(Tag{3, {wxxx, Frame{"RGAD", {0x3F, 0x7A, 0xE1, 0x48, 0x20, 0x23, 0x42, 0x0C}},
                                       Frame{"SYLT", {0, 'e', 'n', 'g', 2, 1, 'x', 0, 0, 0, 0, 1}},
                                       Frame{"PRIV", {'o', 0, 1}}}}));
        Id3v1 v1{"Title", "Artist", "Album", "1999", "Comment", 7, 17, false, "", "", "", ""};
        out.emplace_back(Tag_Kind::Id3, Build(v1));
        v1.Extended = true;
        v1.Title_More = "more";
        v1.Genre_Text = "Genre";
        out.emplace_back(Tag_Kind::Id3, Build(v1));
        out.emplace_back(Tag_Kind::ApeTag, Build_Ape({Item("Artist", "A"), Item("Track", "3/12"), Item("Other", "o"),
                                                      Item("REPLAYGAIN_TRACK_GAIN", "-1 dB")}));
        out.emplace_back(Tag_Kind::ApeTag, Build_Ape({Item("Title", "t"), Item("Disk", "1/2")}, 1000, false));
        out.emplace_back(Tag_Kind::Lyrics3, Lyrics3v1("la la"));
        out.emplace_back(Tag_Kind::Lyrics3v2, Lyrics3v2({{"IND", "110", ""}, {"EAL", "al", ""}, {"EAR", "ar", ""},
                                                         {"LYR", "l", ""}, {"INF", "i", ""}}));
        return out;
    }();
    return seeds;
}

inline int Run(const std::uint8_t* data, std::size_t size)
{
    Fuzz_Support::Input_Head head;
    const auto& seeds = Seeds();
    if (!Fuzz_Support::Begin(data, size, [&](std::uint8_t choice) -> const Bytes& {
            return seeds[choice % seeds.size()].second;
        }, head))
        return 0;
    const Tag_Kind kind = (head.Mode & 0x02) ? seeds[head.Choice % seeds.size()].first
                                             : Tag_Kind((head.Mode >> 4 & 0x07) % std::uint8_t(Tag_Kind::Count));
    const std::uint64_t host_size = head.Input.size() + ((head.Mode & 0x01) ? 0 : 4096);
    const Tag_Run run = Run_Tag(kind, head.Input, head.Step, host_size ? host_size : 1);
    Fuzz_Support::Payload_Sum += run.Lines.size();
    return 0;
}

} // namespace Tags_Fuzz
