// One fuzz input of the caption carriers (DTVCC transport, SCTE 20) and the CEA-608 and
// CEA-708 decoders behind them. Layout:
//   byte 0     bits 0-1: the carrier: 1 DTVCC transport in DVD-Video form (Format 2),
//                        2 SCTE 20, else DTVCC transport of A/53 cc_data (Format 1)
//              bit 2: "file_eia708_displayemptystream"; bit 3: "file_eia608_displayemptystream"
//              bit 4: delivery of the carrier's payloads (demux)
//   bytes 1-8  the aspect ratio handed to the DTVCC carrier: any double (raw, little-endian),
//              NaN and infinities included
//   then records, each a flags byte, a length byte and that many payload bytes (one
//   user-data payload per feed, as the video parsers give them):
//              flags bits 0-1: SCTE 20 picture structure; bit 2: structure not given (255)
//              bit 3: progressive; bit 4: top field first
//              bit 5: a position reset before the payload; bit 6: streams refreshed after it
// Every run concludes the carrier and reads every field of it and of its decoders, and
// the receiver reads every byte of every delivered payload.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "fuzz/Fuzz_Support.h"
#include "parsers/text/File_DtvccTransport.h"
#include "parsers/text/File_Scte20.h"
#include "tests/parsers/video/Video_Test_Parent.h"

namespace Captions_Fuzz {

using namespace QuorvintaLib;

inline int Run(const std::uint8_t* data, std::size_t size)
{
    if (size < 9)
        return 0;
    const std::uint8_t mode = data[0];
    double aspect = 0;
    std::memcpy(&aspect, data + 1, sizeof aspect);

    std::unique_ptr<File__Analyze> carrier;
    File_Scte20* scte20 = nullptr;
    if ((mode & 3) == 2) {
        auto made = std::make_unique<File_Scte20>();
        scte20 = made.get();
        carrier = std::move(made);
    } else {
        auto made = std::make_unique<File_DtvccTransport>();
        made->Format = (mode & 3) == 1 ? 2 : 1;
        made->Aspect_Ratio = aspect;
        carrier = std::move(made);
    }
    if (mode & 0x10)
        carrier->Demux_Mask = 0xFF;

    VideoTest::Video_Test_Parent parent(std::move(carrier), size);
    Fuzz_Support::Register(parent.Config);
    if (mode & 4)
        parent.Config.Apply_Option(u"file_eia708_displayemptystream", u"1");
    if (mode & 8)
        parent.Config.Apply_Option(u"file_eia608_displayemptystream", u"1");
    parent.Start();

    std::size_t at = 9;
    while (at + 2 <= size) {
        const std::uint8_t flags = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        at += 2;
        if (scte20) {
            scte20->Picture_Structure = flags & 4 ? 255 : flags & 3;
            scte20->Progressive = (flags >> 3) & 1;
            scte20->Top_Field_First = (flags >> 4) & 1;
        }
        if (flags & 0x20)
            parent.Child->Reset_Position();
        parent.Feed_Block(data + at, length, at);
        if (flags & 0x40)
            parent.Child->Refresh_Streams();
        at += length;
    }
    parent.Conclude();
    Fuzz_Support::Read_Every_Field(*parent.Child);
    if (auto* captions = dynamic_cast<Caption_Carrier*>(parent.Child.get()))
        for (const auto& decoder : captions->Decoders)
            if (decoder)
                Fuzz_Support::Read_Every_Field(*decoder);
    return 0;
}

} // namespace Captions_Fuzz
