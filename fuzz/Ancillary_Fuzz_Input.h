// One fuzz input of the ancillary data parser (SMPTE 291), the caption distribution packet
// parser behind it and the AFD and bar data parser. Layout:
//   byte 0     bit 0: Ten_Bit_Words; bit 1: With_Checksum; bit 2: Hold_Cdp;
//              bit 3: Feed_At_Once; bit 4: must-synchronise (a stream of flagged packets);
//              bit 5: the second mode: every payload goes straight to a File_Cdp and to
//              a File_AfdBarData instead; bit 6: delivery of payloads (demux);
//              bit 7 (second mode): File_Cdp::Final_Cut
//   bytes 1-8  the aspect ratio, bytes 9-16 the frame rate: any doubles (raw,
//              little-endian), 0, NaN and infinities included
//   then records, each a flags byte, a 16-bit big-endian length and that many bytes (one
//   feed each, at a decoding time one frame of 40 ms after the one before):
//              first mode: bit 0: the creator gives the aspect ratio and frame rate before
//              the feed (else it sets both to 0); bit 1: a position reset first;
//              bit 2: after the feed the oldest AFD payload goes to a File_AfdBarData
//              (Format 3) and is removed, as the MPEG video parser does; bit 3: an empty
//              call after the feed
//              second mode: bits 0-1: File_AfdBarData::Format; bits 2-3: Coded_Aspect
//              (0, 1, 255, 7); bit 4: a position reset of both first
// Every run concludes the parsers and reads every field of them and of the decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/Fuzz_Support.h"
#include "parsers/text/File_AfdBarData.h"
#include "parsers/text/File_Ancillary.h"
#include "parsers/text/File_Cdp.h"
#include "tests/parsers/video/Video_Test_Parent.h"

namespace Ancillary_Fuzz {

using namespace QuorvintaLib;

constexpr std::size_t Header_Size = 17;
constexpr std::uint64_t Frame_Ns = 40000000;

inline void Read_Captions(File_Cdp& cdp)
{
    Fuzz_Support::Read_Every_Field(cdp);
    for (const auto& decoder : cdp.Decoders)
        if (decoder)
            Fuzz_Support::Read_Every_Field(*decoder);
}

inline int Run(const std::uint8_t* data, std::size_t size)
{
    if (size < Header_Size)
        return 0;
    const std::uint8_t mode = data[0];
    double aspect = 0;
    double rate = 0;
    std::memcpy(&aspect, data + 1, sizeof aspect);
    std::memcpy(&rate, data + 9, sizeof rate);
    const bool direct = mode & 0x20;

    std::unique_ptr<File__Analyze> first;
    if (direct) {
        auto cdp = std::make_unique<File_Cdp>();
        cdp->Final_Cut = (mode >> 7) & 1;
        cdp->Aspect_Ratio = aspect;
        first = std::move(cdp);
    } else {
        auto ancillary = std::make_unique<File_Ancillary>();
        ancillary->Ten_Bit_Words = mode & 1;
        ancillary->With_Checksum = (mode >> 1) & 1;
        ancillary->Hold_Cdp = (mode >> 2) & 1;
        ancillary->Feed_At_Once = (mode >> 3) & 1;
        ancillary->Needs_Sync = (mode & 0x10) != 0;
        first = std::move(ancillary);
    }
    if (mode & 0x40)
        first->Demux_Mask = 0xFF;
    VideoTest::Video_Test_Parent parent(std::move(first), size);
    Fuzz_Support::Register(parent.Config);
    parent.Start();
    // The AFD parser: the second mode's, or the one the MPEG video parser would own.
    VideoTest::Video_Test_Parent afd_parent(std::make_unique<File_AfdBarData>(), size);
    auto& afd = static_cast<File_AfdBarData&>(*afd_parent.Child);
    afd.Format = 3;
    afd_parent.Start();

    std::size_t at = Header_Size;
    std::uint64_t frame = 0;
    while (at + 3 <= size) {
        const std::uint8_t flags = data[at];
        const std::size_t length = std::min<std::size_t>(std::size_t(data[at + 1]) << 8 | data[at + 2], size - at - 3);
        at += 3;
        parent.Child->Frame_Info_Next.Decode_Time = frame * Frame_Ns;
        if (direct) {
            static constexpr std::uint8_t aspects[4] = {0, 1, 255, 7};
            afd.Format = flags & 3;
            afd.Coded_Aspect = aspects[(flags >> 2) & 3];
            if (flags & 0x10) {
                parent.Child->Reset_Position();
                afd.Reset_Position();
            }
            parent.Feed_Block(data + at, length, at);
            afd_parent.Feed_Block(data + at, length, at);
        } else {
            auto& ancillary = static_cast<File_Ancillary&>(*parent.Child);
            ancillary.Aspect_Ratio = flags & 1 ? aspect : 0;
            ancillary.Frame_Rate = flags & 1 ? rate : 0;
            if (flags & 2)
                ancillary.Reset_Position();
            parent.Feed_Block(data + at, length, at);
            if ((flags & 4) && !ancillary.Pending_Afd.empty()) {
                const std::vector<std::uint8_t>& payload = ancillary.Pending_Afd.front();
                afd_parent.Feed_Block(payload.data(), payload.size(), at);
                ancillary.Pending_Afd.pop_front();
            }
            if (flags & 8)
                parent.Feed_Block(nullptr, 0, at + length);
        }
        at += length;
        ++frame;
    }
    parent.Conclude();
    afd_parent.Conclude();
    Fuzz_Support::Read_Every_Field(*parent.Child);
    Fuzz_Support::Read_Every_Field(afd);
    if (auto* cdp = dynamic_cast<File_Cdp*>(parent.Child.get()))
        Read_Captions(*cdp);
    if (auto* ancillary = dynamic_cast<File_Ancillary*>(parent.Child.get()); ancillary && ancillary->Cdp_Parser)
        Read_Captions(*ancillary->Cdp_Parser);
    return 0;
}

} // namespace Ancillary_Fuzz
