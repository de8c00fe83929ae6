// Writes the H.264-style bit syntax the video tests need where no fixture reaches: a
// bit writer with fixed-width and Exp-Golomb codes (ITU-T H.264 9.1), the insertion of
// emulation prevention bytes (7.4.1), NAL units behind start codes or length fields,
// and sequence and picture parameter sets from a table of fields with plain defaults.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace NalTest {

using Bytes = std::vector<std::uint8_t>;

class Bit_Writer {
public:
    Bit_Writer& Bits(std::uint64_t value, unsigned count)
    {
        for (unsigned i = count; i > 0; --i)
            Bit((value >> (i - 1)) & 1);
        return *this;
    }
    Bit_Writer& Bit(bool value)
    {
        if (Used % 8 == 0)
            Out.push_back(0);
        if (value)
            Out.back() |= std::uint8_t(0x80 >> (Used % 8));
        ++Used;
        return *this;
    }
    // ue(v): the value + 1 in binary behind as many zeros as it has bits less one.
    Bit_Writer& Ue(std::uint64_t value)
    {
        const std::uint64_t code = value + 1;
        unsigned length = 0;
        while ((code >> length) > 1)
            ++length;
        Bits(0, length);
        return Bits(code, length + 1);
    }
    // se(v): 0, 1, -1, 2, -2 ... as ue 0, 1, 2, 3, 4.
    Bit_Writer& Se(std::int64_t value) { return Ue(value > 0 ? std::uint64_t(2 * value - 1) : std::uint64_t(-2 * value)); }
    Bit_Writer& Byte_Run(std::initializer_list<std::uint8_t> bytes)
    {
        for (std::uint8_t b : bytes)
            Bits(b, 8);
        return *this;
    }
    // rbsp_trailing_bits: a one, then zeros to the byte boundary.
    Bit_Writer& Trailing()
    {
        Bit(true);
        while (Used % 8)
            Bit(false);
        return *this;
    }
    Bytes Take() const { return Out; }
    std::uint64_t Bit_Count() const { return Used; }

private:
    Bytes Out;
    std::uint64_t Used = 0;
};

// The RBSP with an emulation prevention byte after every two zeros that precede a byte
// of at most 3 (and after two zeros at the end).
inline Bytes Escape(const Bytes& rbsp)
{
    Bytes out;
    unsigned zeros = 0;
    for (std::uint8_t b : rbsp) {
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    if (zeros >= 2)
        out.push_back(3);
    return out;
}

// A NAL unit: its header byte, then the payload (escaped unless told otherwise).
inline Bytes Nal(std::uint8_t nal_ref_idc, std::uint8_t nal_unit_type, const Bytes& rbsp, bool escape = true)
{
    Bytes out{std::uint8_t(nal_ref_idc << 5 | nal_unit_type)};
    const Bytes payload = escape ? Escape(rbsp) : rbsp;
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

// An Annex B byte stream: the first unit behind 00 00 00 01, the others behind 00 00 01.
inline Bytes Annex_B(std::initializer_list<Bytes> units, bool four_byte_first = true)
{
    Bytes out;
    bool first = true;
    for (const Bytes& unit : units) {
        if (first && four_byte_first)
            out.push_back(0);
        out.insert(out.end(), {0, 0, 1});
        out.insert(out.end(), unit.begin(), unit.end());
        first = false;
    }
    return out;
}

inline Bytes Annex_B(const std::vector<Bytes>& units)
{
    Bytes out;
    for (const Bytes& unit : units) {
        out.insert(out.end(), {0, 0, 0, 1});
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

// NAL units behind big-endian lengths of `length_size` bytes (1 to 4).
inline Bytes Length_Prefixed(std::initializer_list<Bytes> units, unsigned length_size)
{
    Bytes out;
    for (const Bytes& unit : units) {
        for (unsigned i = length_size; i > 0; --i)
            out.push_back(std::uint8_t(unit.size() >> (8 * (i - 1))));
        out.insert(out.end(), unit.begin(), unit.end());
    }
    return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

// ---- Parameter sets -------------------------------------------------------------------

struct Hrd_Fields {
    std::uint32_t Bit_Rate_Scale = 0;
    std::uint32_t Cpb_Size_Scale = 0;
    struct Schedule {
        std::uint32_t Bit_Rate_Value_Minus1 = 0;
        std::uint32_t Cpb_Size_Value_Minus1 = 0;
        bool Cbr = false;
    };
    std::vector<Schedule> Schedules{Schedule{}};
    std::uint32_t Cpb_Cnt_Minus1 = 0xFFFFFFFF; // all ones: the schedule count less one
};

struct Vui_Fields {
    bool Aspect = false;
    std::uint32_t Aspect_Ratio_Idc = 1;
    std::uint32_t Sar_Width = 0;
    std::uint32_t Sar_Height = 0;
    bool Video_Signal = false;
    std::uint32_t Video_Format = 5;
    bool Colour = false;
    std::uint32_t Colour_Primaries = 1;
    std::uint32_t Transfer = 1;
    std::uint32_t Matrix = 1;
    bool Timing = true;
    std::uint32_t Num_Units_In_Tick = 1;
    std::uint32_t Time_Scale = 50;
    bool Fixed_Frame_Rate = true;
    bool Nal_Hrd = false;
    Hrd_Fields Nal;
    bool Vcl_Hrd = false;
    Hrd_Fields Vcl;
    bool Pic_Struct = false;
    bool Restriction = true;
};

struct Sps_Fields {
    std::uint32_t Profile_Idc = 100;
    std::uint32_t Level_Idc = 30;
    std::uint32_t Id = 0;
    std::uint32_t Chroma_Format_Idc = 1;
    bool Separate_Colour_Plane = false;
    std::uint32_t Bit_Depth_Luma_Minus8 = 0;
    std::uint32_t Bit_Depth_Chroma_Minus8 = 0;
    // Scaling lists: for each list present, the deltas written (a final 0 delta ends one).
    std::vector<std::vector<std::int32_t>> Scaling_Lists;
    std::uint32_t Log2_Max_Frame_Num_Minus4 = 0;
    std::uint32_t Poc_Type = 0;
    std::uint32_t Log2_Max_Poc_Lsb_Minus4 = 2;
    std::uint32_t Poc_Cycle = 0; // order type 1
    std::uint32_t Max_Num_Ref_Frames = 4;
    std::uint32_t Width_Mbs_Minus1 = 19;  // 320 pixels
    std::uint32_t Height_Mbs_Minus1 = 14; // 240 lines
    bool Frame_Mbs_Only = true;
    bool Mbaff = false;
    bool Crop = false;
    std::uint32_t Crop_Left = 0, Crop_Right = 0, Crop_Top = 0, Crop_Bottom = 0;
    bool Has_Vui = true;
    Vui_Fields Vui;
    bool Trailing = true; // rbsp_trailing_bits
};

inline void Write_Hrd(Bit_Writer& w, const Hrd_Fields& hrd)
{
    w.Ue(hrd.Cpb_Cnt_Minus1 != 0xFFFFFFFF ? hrd.Cpb_Cnt_Minus1 : hrd.Schedules.size() - 1);
    w.Bits(hrd.Bit_Rate_Scale, 4).Bits(hrd.Cpb_Size_Scale, 4);
    for (const auto& s : hrd.Schedules)
        w.Ue(s.Bit_Rate_Value_Minus1).Ue(s.Cpb_Size_Value_Minus1).Bit(s.Cbr);
    w.Bits(23, 5).Bits(23, 5).Bits(23, 5).Bits(24, 5);
}

inline void Write_Vui(Bit_Writer& w, const Vui_Fields& v)
{
    w.Bit(v.Aspect);
    if (v.Aspect) {
        w.Bits(v.Aspect_Ratio_Idc, 8);
        if (v.Aspect_Ratio_Idc == 255)
            w.Bits(v.Sar_Width, 16).Bits(v.Sar_Height, 16);
    }
    w.Bit(false); // overscan_info_present_flag
    w.Bit(v.Video_Signal);
    if (v.Video_Signal) {
        w.Bits(v.Video_Format, 3).Bit(false).Bit(v.Colour);
        if (v.Colour)
            w.Bits(v.Colour_Primaries, 8).Bits(v.Transfer, 8).Bits(v.Matrix, 8);
    }
    w.Bit(false); // chroma_loc_info_present_flag
    w.Bit(v.Timing);
    if (v.Timing)
        w.Bits(v.Num_Units_In_Tick, 32).Bits(v.Time_Scale, 32).Bit(v.Fixed_Frame_Rate);
    w.Bit(v.Nal_Hrd);
    if (v.Nal_Hrd)
        Write_Hrd(w, v.Nal);
    w.Bit(v.Vcl_Hrd);
    if (v.Vcl_Hrd)
        Write_Hrd(w, v.Vcl);
    if (v.Nal_Hrd || v.Vcl_Hrd)
        w.Bit(false); // low_delay_hrd_flag
    w.Bit(v.Pic_Struct);
    w.Bit(v.Restriction);
    if (v.Restriction) // as x264 writes it: six values after the flag
        w.Bit(true).Ue(0).Ue(0).Ue(16).Ue(16).Ue(2).Ue(4);
}

// seq_parameter_set_data as a bit writer, so that a subset set can go on after it.
inline Bit_Writer Sps_Data(const Sps_Fields& s)
{
    Bit_Writer w;
    w.Bits(s.Profile_Idc, 8).Bits(0, 8).Bits(s.Level_Idc, 8).Ue(s.Id);
    const std::uint32_t p = s.Profile_Idc;
    if (p == 100 || p == 110 || p == 122 || p == 244 || p == 44 || p == 83 || p == 86 || p == 118 || p == 128) {
        w.Ue(s.Chroma_Format_Idc);
        if (s.Chroma_Format_Idc == 3)
            w.Bit(s.Separate_Colour_Plane);
        w.Ue(s.Bit_Depth_Luma_Minus8).Ue(s.Bit_Depth_Chroma_Minus8).Bit(false);
        w.Bit(!s.Scaling_Lists.empty());
        if (!s.Scaling_Lists.empty()) {
            const std::size_t lists = s.Chroma_Format_Idc != 3 ? 8 : 12;
            for (std::size_t i = 0; i < lists; ++i) {
                const bool present = i < s.Scaling_Lists.size() && !s.Scaling_Lists[i].empty();
                w.Bit(present);
                if (present)
                    for (std::int32_t delta : s.Scaling_Lists[i])
                        w.Se(delta);
            }
        }
    }
    w.Ue(s.Log2_Max_Frame_Num_Minus4).Ue(s.Poc_Type);
    if (s.Poc_Type == 0)
        w.Ue(s.Log2_Max_Poc_Lsb_Minus4);
    else if (s.Poc_Type == 1) {
        w.Bit(false).Se(0).Se(0).Ue(s.Poc_Cycle);
        for (std::uint32_t i = 0; i < s.Poc_Cycle && i < 300; ++i)
            w.Se(1);
    }
    w.Ue(s.Max_Num_Ref_Frames).Bit(false).Ue(s.Width_Mbs_Minus1).Ue(s.Height_Mbs_Minus1).Bit(s.Frame_Mbs_Only);
    if (!s.Frame_Mbs_Only)
        w.Bit(s.Mbaff);
    w.Bit(true); // direct_8x8_inference_flag
    w.Bit(s.Crop);
    if (s.Crop)
        w.Ue(s.Crop_Left).Ue(s.Crop_Right).Ue(s.Crop_Top).Ue(s.Crop_Bottom);
    w.Bit(s.Has_Vui);
    if (s.Has_Vui)
        Write_Vui(w, s.Vui);
    return w;
}

inline Bytes Sps_Rbsp(const Sps_Fields& s)
{
    Bit_Writer w = Sps_Data(s);
    if (s.Trailing)
        w.Trailing();
    return w.Take();
}

inline Bytes Sps(const Sps_Fields& s = {}) { return Nal(3, 7, Sps_Rbsp(s)); }

// A subset sequence parameter set: for the multiview profiles (118, 128) the MVC
// extension begins with bit_equal_to_one and num_views_minus1 (the rest is not read by
// the parser and not written here); other profiles get some extension bits.
inline Bytes Subset_Sps(const Sps_Fields& s, std::uint32_t num_views_minus1 = 1)
{
    Bit_Writer w = Sps_Data(s);
    if (s.Profile_Idc == 118 || s.Profile_Idc == 128)
        w.Bit(true).Ue(num_views_minus1);
    else
        w.Bits(0x2D, 6);
    w.Trailing();
    return Nal(3, 15, w.Take());
}

struct Pps_Fields {
    std::uint32_t Id = 0;
    std::uint32_t Sps_Id = 0;
    bool Cabac = true;
    std::uint32_t Num_Slice_Groups_Minus1 = 0;
    std::uint32_t Slice_Group_Map_Type = 0;
    std::uint32_t Pic_Size_In_Map_Units_Minus1 = 0; // map type 6
    std::uint32_t Slice_Group_Ids = 0;               // map type 6: ids actually written
    bool Weighted_Pred = false;
    bool Tail = true; // transform_8x8_mode_flag and after
    bool Transform_8x8 = true;
    bool Scaling_Matrix = false;
};

inline Bytes Pps_Rbsp(const Pps_Fields& p)
{
    Bit_Writer w;
    w.Ue(p.Id).Ue(p.Sps_Id).Bit(p.Cabac).Bit(false).Ue(p.Num_Slice_Groups_Minus1);
    if (p.Num_Slice_Groups_Minus1 > 0) {
        w.Ue(p.Slice_Group_Map_Type);
        if (p.Slice_Group_Map_Type == 6) {
            w.Ue(p.Pic_Size_In_Map_Units_Minus1);
            const unsigned id_bits = p.Num_Slice_Groups_Minus1 < 2 ? 1 : p.Num_Slice_Groups_Minus1 < 4 ? 2 : 3;
            for (std::uint32_t i = 0; i < p.Slice_Group_Ids; ++i)
                w.Bits(1, id_bits);
        }
    }
    w.Ue(0).Ue(0).Bit(p.Weighted_Pred).Bits(0, 2).Se(0).Se(0).Se(0).Bit(true).Bit(false).Bit(false);
    if (p.Tail) {
        w.Bit(p.Transform_8x8).Bit(p.Scaling_Matrix);
        if (p.Scaling_Matrix)
            for (int i = 0; i < (p.Transform_8x8 ? 8 : 6); ++i) {
                w.Bit(i == 0); // one list, whose first delta ends it
                if (i == 0)
                    w.Se(-8);
            }
        w.Se(0);
    }
    w.Trailing();
    return w.Take();
}

inline Bytes Pps(const Pps_Fields& p = {}) { return Nal(3, 8, Pps_Rbsp(p)); }

// An access unit delimiter of primary_pic_type 0, and a slice header start.
inline Bytes Aud() { return Nal(0, 9, {0x10}); }
inline Bytes Idr_Slice() { return Nal(3, 5, {0x88, 0x84, 0x00, 0x33, 0xFF}); }

// ---- Slices ----------------------------------------------------------------------------

// A slice header (ITU-T H.264 7.3.3) as far as dec_ref_pic_marking, for the SPS and PPS
// written with the same fields, then a little slice data. The NAL unit type is 5 for an
// IDR slice, else 1 (or what Nal_Type says).
struct Slice_Fields {
    bool Idr = false;
    std::uint8_t Nal_Type = 0;     // 0: 5 or 1 from Idr
    std::uint8_t Nal_Ref_Idc = 2;  // 0: a picture nothing refers to
    std::uint32_t First_Mb = 0;
    std::uint32_t Slice_Type = 7;  // 7 I, 5 P, 6 B (all slices of the picture alike)
    std::uint32_t Pps_Id = 0;
    std::uint32_t Frame_Num = 0;
    bool Field = false;            // field_pic_flag (an SPS without frame_mbs_only_flag)
    bool Bottom = false;
    std::uint32_t Poc_Lsb = 0;     // order type 0
    bool Override = false;         // num_ref_idx_active_override_flag with these counts
    std::uint32_t L0_Minus1 = 0;
    std::uint32_t L1_Minus1 = 0;
    // A pred_weight_table without weights (a PPS with weighted prediction); at most 41
    // entries per list are written.
    bool Weights = false;
    // memory_management_control_operation values (adaptive marking), each followed by
    // the values it takes (0).
    std::vector<std::uint32_t> Mmco;
};

inline Bytes Slice_Rbsp(const Sps_Fields& sps, const Slice_Fields& s, std::uint8_t nal_type)
{
    Bit_Writer w;
    w.Ue(s.First_Mb).Ue(s.Slice_Type).Ue(s.Pps_Id).Bits(s.Frame_Num, sps.Log2_Max_Frame_Num_Minus4 + 4);
    if (!sps.Frame_Mbs_Only) {
        w.Bit(s.Field);
        if (s.Field)
            w.Bit(s.Bottom);
    }
    if (nal_type == 5)
        w.Ue(0); // idr_pic_id
    if (sps.Poc_Type == 0)
        w.Bits(s.Poc_Lsb, sps.Log2_Max_Poc_Lsb_Minus4 + 4);
    const std::uint32_t kind = s.Slice_Type % 5;
    if (kind == 1)
        w.Bit(true); // direct_spatial_mv_pred_flag
    if (kind == 0 || kind == 1 || kind == 3) {
        w.Bit(s.Override);
        if (s.Override) {
            w.Ue(s.L0_Minus1);
            if (kind == 1)
                w.Ue(s.L1_Minus1);
        }
    }
    if (kind != 2 && kind != 4)
        for (std::uint32_t list = 0; list < (kind == 1 ? 2u : 1u); ++list)
            w.Bit(false); // ref_pic_list_modification_flag_lX
    if (s.Weights) {
        const bool chroma = sps.Chroma_Format_Idc != 0 && !sps.Separate_Colour_Plane;
        w.Ue(0); // luma_log2_weight_denom
        if (chroma)
            w.Ue(0);
        for (std::uint32_t list = 0; list < (kind == 1 ? 2u : 1u); ++list) {
            const std::uint32_t count = std::min<std::uint32_t>(list == 0 ? s.L0_Minus1 : s.L1_Minus1, 40) + 1;
            for (std::uint32_t i = 0; i < count; ++i)
                w.Bit(false).Bits(0, chroma ? 1 : 0); // no luma weight, no chroma weight
        }
    }
    if (s.Nal_Ref_Idc != 0) {
        if (nal_type == 5) {
            w.Bit(false).Bit(false);
        } else {
            w.Bit(!s.Mmco.empty());
            for (std::uint32_t operation : s.Mmco) {
                w.Ue(operation);
                if (operation == 1 || operation == 2 || operation == 4 || operation == 6)
                    w.Ue(0);
                if (operation == 3)
                    w.Ue(0).Ue(0);
            }
            if (!s.Mmco.empty())
                w.Ue(0);
        }
    }
    w.Ue(0).Se(0).Bits(0x5A5, 11); // cabac_init_idc, slice_qp_delta, then some slice data
    return w.Trailing().Take();
}

inline Bytes Slice(const Sps_Fields& sps, const Slice_Fields& s)
{
    const std::uint8_t type = s.Nal_Type ? s.Nal_Type : s.Idr ? 5 : 1;
    return Nal(s.Nal_Ref_Idc, type, Slice_Rbsp(sps, s, type));
}

// ---- SEI -------------------------------------------------------------------------------

struct Sei_Message {
    std::uint32_t Type;
    Bytes Payload;
};

// payloadType and payloadSize as runs of 0xFF and a last byte.
inline void Sei_Number(Bytes& out, std::uint32_t value)
{
    for (; value >= 255; value -= 255)
        out.push_back(0xFF);
    out.push_back(std::uint8_t(value));
}

inline Bytes Sei_Rbsp(std::initializer_list<Sei_Message> messages)
{
    Bytes out;
    for (const Sei_Message& m : messages) {
        Sei_Number(out, m.Type);
        Sei_Number(out, std::uint32_t(m.Payload.size()));
        out.insert(out.end(), m.Payload.begin(), m.Payload.end());
    }
    out.push_back(0x80); // rbsp_stop_one_bit
    return out;
}

inline Bytes Sei(std::initializer_list<Sei_Message> messages) { return Nal(0, 6, Sei_Rbsp(messages)); }

// user_data_registered_itu_t_t35 with ATSC A/53 cc_data: one cc triplet holding `a`, `b`.
inline Bytes Cc_Data_Payload(std::uint8_t a, std::uint8_t b)
{
    return {0xB5, 0x00, 0x31, 'G', 'A', '9', '4', 0x03, 0x41, 0xFF, 0xFC, a, b, 0xFF};
}

} // namespace NalTest
