// Writes the MPEG-4 Visual syntax the tests need where no fixture reaches (ISO/IEC
// 14496-2 6.2): start-code elements, the visual object sequence and visual object, a
// video object layer from a table of fields with plain defaults (320 x 240, 25 VOPs a
// second), the group of VOP, VOP headers written with the layer's values, and user data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "parsers/video/File_Mpeg4v.h"
#include "parsers/video/Nal_Writer.h"

namespace Mpeg4vTest {

using NalTest::Bit_Writer;
using NalTest::Bytes;
using NalTest::Concat;
using QuorvintaLib::Mpeg4v_Complexity;

// next_start_code(): a 0, then 1s to the byte boundary (a whole 0x7F when aligned).
inline Bytes Stuffed(Bit_Writer& writer)
{
    // This bit is written before the alignment test, so an already aligned writer still gains a
    // whole byte, while one at 13 bits gains 0, 1, 1.
    writer.Bit(false);
    while (writer.Bit_Count() % 8)
        writer.Bit(true);
    return writer.Take();
}

// Puts the 00 00 01 prefix and the code before the payload, which is copied unescaped: a 00 00 01
// inside it would read as another element.
inline Bytes Element(std::uint8_t start_code, const Bytes& payload = {})
{
    Bytes out{0, 0, 1, start_code};
    out.insert(out.end(), payload.begin(), payload.end());
    return out;
}

inline Bytes Visual_Object_Sequence(std::uint8_t profile_and_level_indication)
{
    return Element(0xB0, {profile_and_level_indication});
}

struct Vo_Fields {
    std::uint8_t Verid = 0; // 0: no is_visual_object_identifier
    std::uint8_t Type = 1;  // video
    bool Colour = false;
    std::uint8_t Colour_Primaries = 1;
    std::uint8_t Transfer = 1;
    std::uint8_t Matrix = 1;
    bool Stuffing = true; // next_start_code() after the header
};

// Types other than 1 and 2 carry no video_signal_type bit. With the defaults the six header bits
// 000010 are closed by 0 and 1, which gives the single byte 0x09.
inline Bytes Visual_Object(const Vo_Fields& f = {})
{
    Bit_Writer w;
    w.Bit(f.Verid != 0);
    if (f.Verid != 0)
        w.Bits(f.Verid, 4).Bits(1, 3); // visual_object_priority
    w.Bits(f.Type, 4);
    if (f.Type == 1 || f.Type == 2) {
        w.Bit(f.Colour); // video_signal_type
        if (f.Colour)
            w.Bits(5, 3).Bit(false).Bit(true).Bits(f.Colour_Primaries, 8).Bits(f.Transfer, 8).Bits(f.Matrix, 8);
    }
    // Pads with 0 bits, and adds nothing when already aligned, so the defaults give 0x08 here
    // instead of the stuffed 0x09.
    if (!f.Stuffing) {
        while (w.Bit_Count() % 8)
            w.Bit(false);
        return Element(0xB5, w.Take());
    }
    return Element(0xB5, Stuffed(w));
}

struct Vol_Fields {
    std::uint8_t Verid = 0;         // 0: no is_object_layer_identifier
    // Not written by the layer. It only decides which fields are present while Verid is 0, so it
    // has to agree with the visual object placed before the layer.
    std::uint8_t Default_Verid = 1; // the visual object's
    std::uint8_t Aspect_Ratio_Info = 1;
    std::uint8_t Par_Width = 0;
    std::uint8_t Par_Height = 0;
    bool Control = true;
    std::uint8_t Chroma_Format = 1;
    bool Low_Delay = false;
    bool Vbv = false;
    std::uint8_t Shape = 0;
    std::uint8_t Shape_Extension = 0;
    std::uint16_t Resolution = 25;
    bool Fixed_Rate = true;
    // Written in Increment_Bits() bits, so its range depends on Resolution: 5 bits at 25.
    std::uint32_t Fixed_Increment = 1;
    std::uint16_t Width = 320;
    std::uint16_t Height = 240;
    bool Interlaced = false;
    std::uint8_t Sprite_Enable = 0;
    std::uint8_t Warping_Points = 0;
    std::uint8_t Bits_Per_Pixel = 8;
    bool Quant_Type = false;
    // A matrix of fewer than 64 values needs its closing 0 in the vector, because the writer adds
    // none.
    std::vector<std::uint8_t> Intra_Matrix;     // loaded when not empty; written as given
    std::vector<std::uint8_t> Non_Intra_Matrix;
    std::vector<std::uint8_t> Gray_Intra_Matrix; // each component's; loaded when not empty
    bool Quarter_Sample = false;
    bool Estimation = false;
    std::uint8_t Estimation_Method = 0;
    // Read only when Estimation is set; Flags_Of builds the value.
    std::uint32_t Complexity_Flags = 0; // bit n: Mpeg4v_Complexity n
    bool Data_Partitioned = false;
    bool Reversible_Vlc = false;
    bool Newpred = false;
    bool Reduced_Resolution = false;
    bool Marker_Zero = false; // the marker after vop_time_increment_resolution written 0

    std::uint8_t Layer_Verid() const { return Verid ? Verid : Default_Verid; }
    // The bits needed to hold Resolution - 1, at least one. For 25, 24 >> 4 is still 1 and 24 >> 5
    // is 0, so the result is 5; a resolution of 1 gives 1. The layer and its VOPs must both use
    // this width, or the fields after the increment shift.
    std::uint8_t Increment_Bits() const
    {
        // Without this exit, 0 - 1 would wrap to 32 one bits and the loop would reach a shift by
        // 32, which is undefined.
        if (Resolution == 0)
            return 0;
        std::uint8_t bits = 1;
        while ((std::uint32_t(Resolution) - 1) >> bits)
            ++bits;
        return bits;
    }
    bool Has(Mpeg4v_Complexity flag) const { return (Complexity_Flags >> unsigned(flag)) & 1; }
};

// Flags are combined with OR, so their order and repeats do not matter.
inline std::uint32_t Flags_Of(std::initializer_list<Mpeg4v_Complexity> flags)
{
    std::uint32_t out = 0;
    for (Mpeg4v_Complexity flag : flags)
        out |= 1u << unsigned(flag);
    return out;
}

inline Bytes Video_Object_Layer(const Vol_Fields& f = {}, std::uint8_t start_code = 0x20)
{
    using F = Mpeg4v_Complexity;
    // The version in force, not the written Verid, selects the optional fields below and the width
    // of sprite_enable. A parser that assumes another version would lose its place in the bits.
    const std::uint8_t verid = f.Layer_Verid();
    Bit_Writer w;
    w.Bit(false).Bits(1, 8); // random_accessible_vol, video_object_type_indication
    w.Bit(f.Verid != 0);
    if (f.Verid != 0)
        w.Bits(f.Verid, 4).Bits(1, 3);
    w.Bits(f.Aspect_Ratio_Info, 4);
    if (f.Aspect_Ratio_Info == 15)
        w.Bits(f.Par_Width, 8).Bits(f.Par_Height, 8);
    w.Bit(f.Control);
    if (f.Control) {
        w.Bits(f.Chroma_Format, 2).Bit(f.Low_Delay).Bit(f.Vbv);
        // Bit rate, buffer size and occupancy are each split in two parts, with marker bits set to
        // 1 between them; the block takes 79 bits.
        if (f.Vbv)
            w.Bits(1000, 15).Bit(true).Bits(0, 15).Bit(true).Bits(100, 15).Bit(true).Bits(0, 3).Bits(50, 11).Bit(true)
                .Bits(0, 15).Bit(true);
    }
    w.Bits(f.Shape, 2);
    if (f.Shape == 3 && verid != 1)
        w.Bits(f.Shape_Extension, 4);
    w.Bit(true).Bits(f.Resolution, 16).Bit(!f.Marker_Zero).Bit(f.Fixed_Rate);
    if (f.Fixed_Rate)
        w.Bits(f.Fixed_Increment, f.Increment_Bits());
    // A binary-only layer ends here, so size, interlacing, sprite, matrix and estimation settings
    // have no effect on its bytes.
    if (f.Shape == 2) {
        if (verid != 1)
            w.Bit(false); // scalability
        w.Bit(true);      // resync_marker_disable
        return Element(start_code, Stuffed(w));
    }
    if (f.Shape == 0)
        w.Bit(true).Bits(f.Width, 13).Bit(true).Bits(f.Height, 13).Bit(true);
    // Version 1 has one bit for sprite_enable, so the value 2 needs a layer version other than 1.
    w.Bit(f.Interlaced).Bit(true).Bits(f.Sprite_Enable, verid == 1 ? 1 : 2);
    if (f.Sprite_Enable == 1)
        for (int i = 0; i < 4; ++i)
            w.Bits(16, 13).Bit(true);
    if (f.Sprite_Enable == 1 || f.Sprite_Enable == 2) {
        w.Bits(f.Warping_Points, 6).Bits(0, 2).Bit(false);
        if (f.Sprite_Enable == 1)
            w.Bit(false);
    }
    if (verid != 1 && f.Shape != 0)
        w.Bit(true); // sadct_disable
    w.Bit(f.Bits_Per_Pixel != 8);
    if (f.Bits_Per_Pixel != 8)
        w.Bits(5, 4).Bits(f.Bits_Per_Pixel, 4);
    if (f.Shape == 3)
        w.Bits(0, 3);
    w.Bit(f.Quant_Type);
    if (f.Quant_Type) {
        // The intra matrix comes first. Each matrix has its own load flag, and an empty vector
        // writes just a 0 flag.
        for (const auto* matrix : {&f.Intra_Matrix, &f.Non_Intra_Matrix}) {
            w.Bit(!matrix->empty());
            for (std::uint8_t value : *matrix)
                w.Bits(value, 8);
        }
        if (f.Shape == 3) {
            // The count comes from the parser's own function, so writer and parser go through the
            // same number of components.
            const std::uint8_t components = QuorvintaLib::File_Mpeg4v::Aux_Comp_Count(f.Shape_Extension);
            for (std::uint8_t c = 0; c < components; ++c) {
                w.Bit(!f.Gray_Intra_Matrix.empty());
                for (std::uint8_t value : f.Gray_Intra_Matrix)
                    w.Bits(value, 8);
                w.Bit(false);
            }
        }
    }
    if (verid != 1)
        w.Bit(f.Quarter_Sample);
    w.Bit(!f.Estimation);
    if (f.Estimation) {
        w.Bits(f.Estimation_Method, 2);
        // Writes one group of estimation flags in list order. The leading bit is inverted: 1 means
        // the group is absent. With only Dct_Coefs set, its group becomes 0 1 0 0 0 and each other
        // group a single 1.
        auto group = [&](std::initializer_list<F> flags) {
            bool any = false;
            for (F flag : flags)
                any = any || f.Has(flag);
            w.Bit(!any);
            if (any)
                for (F flag : flags)
                    w.Bit(f.Has(flag));
        };
        // Methods 2 and 3 write nothing beyond the method number itself.
        if (f.Estimation_Method <= 1) {
            group({F::Opaque, F::Transparent, F::Intra_Cae, F::Inter_Cae, F::No_Update, F::Upsampling});
            group({F::Intra_Blocks, F::Inter_Blocks, F::Inter4v_Blocks, F::Not_Coded_Blocks});
            w.Bit(true);
            group({F::Dct_Coefs, F::Dct_Lines, F::Vlc_Symbols, F::Vlc_Bits});
            group({F::Apm, F::Npm, F::Interpolate_Mc_Q, F::Forw_Back_Mc_Q, F::Halfpel2, F::Halfpel4});
            w.Bit(true);
            if (f.Estimation_Method == 1)
                group({F::Sadct, F::Quarterpel});
        }
    }
    w.Bit(true).Bit(f.Data_Partitioned); // resync_marker_disable
    if (f.Data_Partitioned)
        w.Bit(f.Reversible_Vlc);
    if (verid != 1) {
        w.Bit(f.Newpred);
        if (f.Newpred)
            w.Bits(0, 3);
        w.Bit(f.Reduced_Resolution);
    }
    w.Bit(false); // scalability
    return Element(start_code, Stuffed(w));
}

// The fields take 20 bits and the stuffing four more, so the payload is three bytes; 0:00:00 gives
// 00 10 27.
inline Bytes Group_Of_Vop(std::uint8_t hours, std::uint8_t minutes, std::uint8_t seconds)
{
    Bit_Writer w;
    w.Bits(hours, 5).Bits(minutes, 6).Bit(true).Bits(seconds, 6).Bit(true).Bit(false);
    return Element(0xB3, Stuffed(w));
}

struct Vop_Fields {
    std::uint8_t Type = 0; // 0 I, 1 P, 2 B, 3 S
    // Written in unary, as that many 1 bits and a closing 0.
    std::uint32_t Modulo_Time_Base = 0;
    std::uint32_t Increment = 0;
    bool Coded = true;
    bool Top_Field_First = true;
    // Added to uncoded VOPs as well.
    std::size_t Payload = 24; // bytes of "macroblock data" after the header
};

// A VOP written with the layer's values; the complexity counters are written as 0.
inline Bytes Vop(const Vol_Fields& layer, const Vop_Fields& f = {})
{
    using F = Mpeg4v_Complexity;
    // With default layer and fields, the header is 14 bits plus two padding 1s: 0x10 0x63.
    Bit_Writer w;
    w.Bits(f.Type, 2);
    for (std::uint32_t i = 0; i < f.Modulo_Time_Base; ++i)
        w.Bit(true);
    w.Bit(false).Bit(true).Bits(f.Increment, layer.Increment_Bits()).Bit(true).Bit(f.Coded);
    if (f.Coded) {
        if (layer.Newpred) {
            // The identifier is three bits wider than the increment, 8 bits at a resolution of 25,
            // and capped at 15 once the increment takes more than 12.
            const unsigned bits = std::min(layer.Increment_Bits() + 3, 15);
            w.Bits(0, bits).Bit(false).Bit(true);
        }
        if (layer.Shape != 2 && (f.Type == 1 || (f.Type == 3 && layer.Sprite_Enable == 2)))
            w.Bit(false); // vop_rounding_type
        if (layer.Reduced_Resolution && layer.Shape == 0 && f.Type <= 1)
            w.Bit(false);
        if (layer.Shape != 2) {
            if (layer.Estimation && layer.Estimation_Method == 0 && (f.Type != 3 || layer.Sprite_Enable == 1)) {
                // The row for the VOP type decides which enabled counters take up space. A P VOP
                // with Dct_Coefs and Vlc_Bits set gets 8 + 4 zero bits; Interpolate_Mc_Q adds bits
                // to B and S VOPs but not to P.
                static const std::vector<F> by_type[4] = {
                    {F::Opaque, F::Transparent, F::Intra_Cae, F::Inter_Cae, F::No_Update, F::Upsampling,
                     F::Intra_Blocks, F::Not_Coded_Blocks, F::Dct_Coefs, F::Dct_Lines, F::Vlc_Symbols, F::Vlc_Bits,
                     F::Sadct},
                    {F::Opaque, F::Transparent, F::Intra_Cae, F::Inter_Cae, F::No_Update, F::Upsampling,
                     F::Intra_Blocks, F::Not_Coded_Blocks, F::Dct_Coefs, F::Dct_Lines, F::Vlc_Symbols, F::Vlc_Bits,
                     F::Inter_Blocks, F::Inter4v_Blocks, F::Apm, F::Npm, F::Forw_Back_Mc_Q, F::Halfpel2,
                     F::Halfpel4, F::Sadct, F::Quarterpel},
                    {F::Opaque, F::Transparent, F::Intra_Cae, F::Inter_Cae, F::No_Update, F::Upsampling,
                     F::Intra_Blocks, F::Not_Coded_Blocks, F::Dct_Coefs, F::Dct_Lines, F::Vlc_Symbols, F::Vlc_Bits,
                     F::Inter_Blocks, F::Inter4v_Blocks, F::Apm, F::Npm, F::Forw_Back_Mc_Q, F::Halfpel2,
                     F::Halfpel4, F::Interpolate_Mc_Q, F::Sadct, F::Quarterpel},
                    {F::Intra_Blocks, F::Not_Coded_Blocks, F::Dct_Coefs, F::Dct_Lines, F::Vlc_Symbols, F::Vlc_Bits,
                     F::Inter_Blocks, F::Inter4v_Blocks, F::Apm, F::Npm, F::Forw_Back_Mc_Q, F::Halfpel2,
                     F::Halfpel4, F::Interpolate_Mc_Q},
                };
                // The version 2 counters are in the layer's header for method 1 only.
                for (F counter : by_type[f.Type & 3])
                    if (layer.Has(counter) && counter != F::Sadct && counter != F::Quarterpel)
                        w.Bits(0, counter == F::Vlc_Bits ? 4 : 8);
            }
            w.Bits(0, 3); // intra_dc_vlc_thr
            if (layer.Interlaced)
                w.Bit(f.Top_Field_First).Bit(false);
        }
    }
    // Stand-in macroblock data: no two zero bytes in a row.
    while (w.Bit_Count() % 8)
        w.Bit(true);
    Bytes payload = w.Take();
    // The values run from 0x55 to 0x94 and then repeat, so no zero byte occurs and the filler
    // cannot form a start code.
    for (std::size_t i = 0; i < f.Payload; ++i)
        payload.push_back(std::uint8_t(0x55 + i % 64));
    return Element(0xB6, payload);
}

inline Bytes User_Data(const std::string& text) { return Element(0xB2, Bytes(text.begin(), text.end())); }

// The headers of a stream: sequence (Advanced Simple@L1), visual object and layer.
inline Bytes Stream_Headers(const Vol_Fields& layer = {}, std::uint8_t profile = 0xF1)
{
    // The visual object is written without an identifier, so a layer that needs version 2 fields
    // should set its own Verid. Element(0x00) is the bare video object start code that precedes
    // the layer.
    return Concat({Visual_Object_Sequence(profile), Visual_Object(), Element(0x00), Video_Object_Layer(layer)});
}

} // namespace Mpeg4vTest
