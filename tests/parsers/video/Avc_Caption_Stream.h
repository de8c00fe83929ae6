// Makes a byte stream with captions from one without (avc-cc.h264 from avc-gop.h264):
// before the first slice of each picture an SEI NAL unit with one ATSC A/53 cc_data
// message (user_data_registered_itu_t_t35, country 0xB5, provider 0x0031, "GA94",
// user_data_type_code 3) whose one cc triplet holds the picture's display index in its
// two bytes. The display index is read from the stream with a reader of its own: the
// pictures before the current IDR picture plus pic_order_cnt_lsb / 2, which holds for
// streams of closed groups with frames two order counts apart (x264's).
#pragma once

#include <cstdint>
#include <vector>

#include "parsers/video/Nal_Writer.h"

namespace AvcTest {

class Caption_Stream_Maker {
public:
    // The input's NAL units, in order, without their start codes.
    static std::vector<NalTest::Bytes> Split_Units(const NalTest::Bytes& stream)
    {
        std::vector<NalTest::Bytes> units;
        std::size_t start = 0;
        bool in_unit = false;
        for (std::size_t i = 0; i + 3 <= stream.size(); ++i) {
            if (stream[i] == 0 && stream[i + 1] == 0 && stream[i + 2] == 1) {
                if (in_unit)
                    units.emplace_back(stream.begin() + start, stream.begin() + Trim_End(stream, start, i));
                start = i + 3;
                in_unit = true;
                i += 2;
            }
        }
        if (in_unit)
            units.emplace_back(stream.begin() + start, stream.end());
        return units;
    }

    // The stream with the captions, and the display index of each picture in coding order.
    NalTest::Bytes Make(const NalTest::Bytes& stream)
    {
        std::vector<NalTest::Bytes> out;
        std::uint32_t pictures = 0;
        std::uint32_t period_start = 0;
        for (const NalTest::Bytes& unit : Split_Units(stream)) {
            const std::uint8_t type = unit[0] & 0x1F;
            if (type == 7)
                Read_Sps(Unescape(unit));
            if ((type == 1 || type == 5) && unit.size() > 1 && (unit[1] & 0x80)) { // first_mb_in_slice 0
                if (type == 5)
                    period_start = pictures;
                const std::uint32_t index = period_start + Poc_Lsb(Unescape(unit), type == 5) / 2;
                Display_Indexes.push_back(index);
                out.push_back(NalTest::Sei({{4, NalTest::Cc_Data_Payload(std::uint8_t(index >> 8), std::uint8_t(index))}}));
                ++pictures;
            }
            out.push_back(unit);
        }
        return NalTest::Annex_B(out);
    }

    std::vector<std::uint32_t> Display_Indexes;

private:
    // The end of a unit: before the zero bytes that precede the next start code.
    static std::size_t Trim_End(const NalTest::Bytes& stream, std::size_t start, std::size_t end)
    {
        while (end > start && stream[end - 1] == 0)
            --end;
        return end;
    }

    static NalTest::Bytes Unescape(const NalTest::Bytes& unit)
    {
        NalTest::Bytes out;
        unsigned zeros = 0;
        for (std::uint8_t b : unit) {
            if (zeros >= 2 && b == 3) {
                zeros = 0;
                continue;
            }
            out.push_back(b);
            zeros = b == 0 ? zeros + 1 : 0;
        }
        return out;
    }

    struct Reader {
        const NalTest::Bytes& Bytes;
        std::size_t Bit = 8; // after the NAL header
        std::uint32_t Take(unsigned count)
        {
            std::uint32_t value = 0;
            for (unsigned i = 0; i < count; ++i, ++Bit)
                value = value << 1 | (Bit / 8 < Bytes.size() ? (Bytes[Bit / 8] >> (7 - Bit % 8)) & 1 : 0);
            return value;
        }
        std::uint32_t Ue()
        {
            unsigned zeros = 0;
            while (Take(1) == 0 && zeros < 32)
                ++zeros;
            return (1u << zeros) - 1 + Take(zeros);
        }
    };

    void Read_Sps(const NalTest::Bytes& unit)
    {
        Reader r{unit};
        const std::uint32_t profile_idc = r.Take(8);
        r.Take(16); // constraint flags, level_idc
        r.Ue();     // seq_parameter_set_id
        if (profile_idc == 100 || profile_idc == 110 || profile_idc == 122 || profile_idc == 244) {
            if (r.Ue() == 3) // chroma_format_idc
                r.Take(1);
            r.Ue();
            r.Ue();
            r.Take(2); // no scaling matrices in the streams this reads
        }
        Log2_Max_Frame_Num = r.Ue() + 4;
        r.Ue(); // pic_order_cnt_type, 0
        Log2_Max_Poc_Lsb = r.Ue() + 4;
    }

    std::uint32_t Poc_Lsb(const NalTest::Bytes& unit, bool idr) const
    {
        Reader r{unit};
        r.Ue(); // first_mb_in_slice
        r.Ue(); // slice_type
        r.Ue(); // pic_parameter_set_id
        r.Take(Log2_Max_Frame_Num);
        if (idr)
            r.Ue(); // idr_pic_id
        return r.Take(Log2_Max_Poc_Lsb);
    }

    unsigned Log2_Max_Frame_Num = 4;
    unsigned Log2_Max_Poc_Lsb = 4;
};

} // namespace AvcTest
