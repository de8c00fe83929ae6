// One fuzz input of the VC-1 and H.263 parsers. It leads with the three bytes of
// Fuzz_Support::Input_Head (byte 0 the road and flags, byte 1 the block size, byte 2 the
// choice of a generated stream when bit 1 of byte 0 is set); byte 0's own bits:
//   bit 0: 0 VC-1, 1 H.263
//   bits 4-5, VC-1: 0 pushed into an analysis instance with "File_ForceParser" "Vc1"
//                   (bit 6: next-packet mode); 1 fed to a top-level File_Vc1 (bit 6: a
//                   jump back half-way); 2 a child of the test parent with whole-buffer
//                   elements (bit 6: raw frames, no synchronisation); 3 a child in the
//                   4-byte header mode, blocks as fed
//   bits 4-5, H.263: 0 a top-level parser made by its registry name "H263" (bit 6: a
//                   jump back); 1 pushed into an analysis instance with "H263" forced;
//                   2 and 3 a child of the test parent with whole-buffer elements
// Generated streams (choice modulo their count): advanced-profile streams of the VC-1
// test writer (progressive, interlaced with pulldown, field pictures, a 4-byte main
// profile header) and H.263 pictures of the H.263 test writer (QCIF, PLUSPTYPE).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/Parser_Registry.h"
#include "fuzz/Fuzz_Support.h"
#include "parsers/video/File_H263.h"
#include "parsers/video/File_Vc1.h"
#include "tests/parsers/video/H263_Writer.h"
#include "tests/parsers/video/Vc1_Writer.h"
#include "tests/parsers/video/Video_Test_Parent.h"

namespace Vc1_H263_Fuzz {

using namespace QuorvintaLib;

inline const std::vector<std::uint8_t>& Generated(std::uint8_t choice)
{
    static const std::vector<std::vector<std::uint8_t>> streams = [] {
        std::vector<std::vector<std::uint8_t>> out;
        out.push_back(Vc1Test::Stream(Vc1Test::Sequence_Header{}, Vc1Test::Ip_Frames(12, 40)));
        Vc1Test::Sequence_Header interlaced;
        interlaced.Interlace = interlaced.Pulldown = interlaced.Tfcntrflag = true;
        interlaced.Framerateind = true;
        interlaced.Framerateexp = 0x03BF;
        std::vector<Vc1Test::Frame> frames(12);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            frames[i].Type = i % 3 == 0 ? Vc1Test::Ptype::P : Vc1Test::Ptype::B;
            frames[i].Coding_Mode = std::uint8_t(i % 3);
            frames[i].Fptype = std::uint8_t(i % 8);
            frames[i].Tff = i % 2;
            frames[i].Rff = i % 4 == 1;
        }
        out.push_back(Vc1Test::Stream(interlaced, frames));
        out.push_back(Vc1Test::Struct_C(4));
        out.push_back(H263Test::Stream({0, 1, 2, 3, 5, 6, 7, 8, 9, 10}, 30));
        std::vector<std::uint8_t> plus;
        for (int i = 0; i < 10; ++i) {
            H263Test::Picture p;
            p.Temporal_Reference = std::uint8_t(i * 2);
            p.Source_Format = 7;
            p.Ufep = i == 0 ? 1 : std::uint8_t(i % 3);
            p.Extended_Format = 6;
            p.Par_Code = 15;
            p.Epar_Width = 16;
            p.Epar_Height = 9;
            const auto bytes = H263Test::Picture_Bytes(p);
            plus.insert(plus.end(), bytes.begin(), bytes.end());
        }
        out.push_back(plus);
        return out;
    }();
    return streams[choice % streams.size()];
}

// A child of the test parent, fed in blocks of `block` (0: whole).
inline void Feed_Child(std::unique_ptr<File__Analyze> child, const std::vector<std::uint8_t>& input, std::size_t block)
{
    VideoTest::Video_Test_Parent parent(std::move(child), input.size());
    parent.Config.Register_Receiver(Fuzz_Support::Receiver_Text());
    parent.Start();
    parent.Feed_Fixed(input, block ? block : std::max<std::size_t>(input.size(), 1));
    parent.Conclude();
    Fuzz_Support::Read_Every_Field(*parent.Child);
}

inline void Run_Vc1(const Fuzz_Support::Input_Head& head)
{
    const bool flag = head.Mode & 0x40;
    switch ((head.Mode >> 4) & 3) {
    case 0:
        Fuzz_Support::Push(head.Input, head.Step, flag, u"Vc1");
        break;
    case 1:
        Fuzz_Support::Feed_New<File_Vc1>(head.Input, head.Step, flag);
        break;
    case 2: {
        auto vc1 = std::make_unique<File_Vc1>();
        vc1->Whole_Buffer_Elements = true;
        if (flag) {
            vc1->Raw_Frames = true;
            vc1->Needs_Sync = false;
        }
        Feed_Child(std::move(vc1), head.Input, head.Step);
        break;
    }
    default: {
        auto vc1 = std::make_unique<File_Vc1>();
        vc1->Whole_Buffer_Elements = true;
        vc1->Wmv3_Header_Mode = true;
        vc1->Needs_Sync = false;
        Feed_Child(std::move(vc1), head.Input, head.Step);
        break;
    }
    }
}

inline void Run_H263(const Fuzz_Support::Input_Head& head)
{
    switch ((head.Mode >> 4) & 3) {
    case 0: {
        Options_PerFile config;
        Fuzz_Support::Register(config);
        const std::unique_ptr<File__Analyze> parser(Parser_Registry::Make_Named(u"H263"));
        if (!parser)
            return;
        parser->Attach_Stream_Tables(nullptr, &config, nullptr);
        parser->Feed_Start(head.Input.size());
        Fuzz_Support::Feed(*parser, head.Input, head.Step, head.Mode & 0x40);
        Fuzz_Support::Read_Every_Field(*parser);
        break;
    }
    case 1:
        Fuzz_Support::Push(head.Input, head.Step, head.Mode & 0x40, u"H263");
        break;
    default: {
        auto h263 = std::make_unique<File_H263>();
        h263->Whole_Buffer_Elements = true;
        Feed_Child(std::move(h263), head.Input, head.Step);
        break;
    }
    }
}

// Runs one input; always 0.
inline int Run(const std::uint8_t* data, std::size_t size)
{
    Fuzz_Support::Input_Head head;
    if (!Fuzz_Support::Begin(data, size, Generated, head))
        return 0;
    if (head.Mode & 1)
        Run_H263(head);
    else
        Run_Vc1(head);
    return 0;
}

} // namespace Vc1_H263_Fuzz
