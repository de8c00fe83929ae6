// File_Vc1: the sequence header, the entry-point header and the head of each frame
// (SMPTE 421M 6.1, 6.2 and 7.1.1, and the simple/main-profile header of Annex J).
#include <cmath>

#include "parsers/video/File_Vc1.h"
#include "parsers/video/Picture_Event_Sender.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint8_t Frame_Code = 0x0D;
constexpr std::uint8_t Entry_Point_Code = 0x0E;
constexpr std::uint8_t Sequence_Header_Code = 0x0F;

// Picture types inside the parser.
enum : std::uint8_t { Type_I = 0, Type_P = 1, Type_B = 2, Type_BI = 3, Type_Skipped = 4, Type_Unknown = 0xFF };

// The first field's picture type by fptype (SMPTE 421M table 106).
constexpr std::uint8_t First_Field_Types[8] = {Type_I, Type_I, Type_P, Type_P, Type_B, Type_B, Type_BI, Type_BI};

// The picture record's type by the parser's.
std::uint8_t Record_Type(std::uint8_t type)
{
    switch (type) {
    case Type_I:
        return Picture_Type_I;
    case Type_P:
        return Picture_Type_P;
    case Type_B:
    case Type_BI:
        return Picture_Type_B;
    case Type_Skipped:
        return Picture_Type_Skipped;
    default:
        return Picture_Type_Other;
    }
}

bool Is_Reference(std::uint8_t type) { return type == Type_I || type == Type_P; }

} // namespace

// Closes the sequence and entry-point readers. It reports only by distrusting the element, so
// callers test Current_Element_Is_Sound() before they store anything. Zero padding of any length
// passes, but one nonzero byte in it rejects the header.
void File_Vc1::Check_Trailing_Bits()
{
    Expect_Bit_One();
    Bits_Stop();
    while (Element_Cursor < Element_Length && Buffer[Parse_Offset + Element_Cursor] == 0)
        ++Element_Cursor;
    if (Element_Cursor != Element_Length)
        Distrust_Current_Element();
}

// Known_Ids is replaced, so it holds just what may come next, while Wanted_Start_Codes only gains
// entries here: a code once wanted stays wanted.
void File_Vc1::Set_Next_Ids(std::initializer_list<std::uint8_t> codes)
{
    Known_Ids.clear();
    for (std::uint8_t code : codes) {
        Known_Ids.insert(code);
        Wanted_Start_Codes[code] = true;
    }
}

// 0 stands for an unknown duration, and Read_Frame_Header() then leaves the times unadvanced. At
// 25 frames per second the result is 40000000.
std::uint64_t File_Vc1::Frame_Duration_Ns() const
{
    return Sequence.framerate_flag && Header_Frame_Rate != 0 ? Round_Half_Up(1000000000.0 / Header_Frame_Rate) : 0;
}

// ---- Sequence header ----------------------------------------------------------------

void File_Vc1::Read_Sequence_Header()
{
    // The fields are read into copies and stored only after the trailing bits check out, so a
    // damaged header leaves the earlier values in force.
    Vc1_Sequence_Values s = Sequence;
    std::vector<std::uint32_t> buffer_sizes = Buffer_Sizes;
    Bits_Start();
    Take_Bits_U8(2, s.profile);
    if (s.profile == 2) {
        Distrust_Whole_Element();
        return;
    }
    if (s.profile < 2) {
        // The 2 profile bits and these 29 make 31; Check_Trailing_Bits() takes the 32nd, which
        // completes the 4-byte header.
        Pass_Bits_Long(29); // the rest of STRUCT_C; its last bit is the trailing one
    } else {
        bool flag = false;
        Take_Bits_U8(3, s.level);
        Take_Bits_U8(2, s.colordiff_format);
        Pass_Bits(3 + 5 + 1); // frmrtq_postproc, bitrtq_postproc, postprocflag
        Take_Bits_U16(12, s.max_coded_width);
        Take_Bits_U16(12, s.max_coded_height);
        Take_Bit(s.pulldown);
        Take_Bit(s.interlace);
        Take_Bit(s.tfcntrflag);
        Pass_Bit(); // finterpflag
        Pass_Bit(); // reserved
        Take_Bit(s.psf);
        Take_Bit(flag); // display_ext
        if (flag) {
            Pass_Bits_Long(14 + 14); // disp_horiz_size, disp_vert_size
            Take_Bit(flag);          // aspect_ratio_flag
            if (flag) {
                Take_Bits_U8(4, s.aspect_ratio);
                if (s.aspect_ratio == 15) {
                    Take_Bits_U8(8, s.aspect_horiz_size);
                    Take_Bits_U8(8, s.aspect_vert_size);
                }
            }
            Take_Bit(s.framerate_flag);
            if (s.framerate_flag) {
                Take_Bit(s.framerateind);
                if (s.framerateind) {
                    Take_Bits_U16(16, s.framerateexp);
                } else {
                    Take_Bits_U8(8, s.frameratenr);
                    Take_Bits_U8(4, s.frameratedr);
                }
            }
            Take_Bit(flag); // color_format_flag
            if (flag)
                Pass_Bits_Long(24); // color_prim, transfer_char, matrix_coef
        }
        Take_Bit(s.hrd_param_flag);
        if (s.hrd_param_flag) {
            std::uint8_t buffer_size_exponent = 0;
            Take_Bits_U8(5, s.hrd_num_leaky_buckets);
            Pass_Bits(4); // bitrate_exponent
            Take_Bits_U8(4, buffer_size_exponent);
            buffer_sizes.clear();
            for (std::uint8_t i = 0; i < s.hrd_num_leaky_buckets && Current_Element_Is_Sound(); ++i) {
                std::uint16_t hrd_buffer = 0;
                Pass_Bits(16); // hrd_rate
                Take_Bits_U16(16, hrd_buffer);
                // With hrd_buffer 999 and an exponent of 3 this stores 1000 << 4, or 16000.
                buffer_sizes.push_back(std::uint32_t((std::uint64_t(hrd_buffer) + 1) << (buffer_size_exponent + 1)));
            }
        }
    }
    Check_Trailing_Bits();
    if (!Current_Element_Is_Sound())
        return;

    Sequence = s;
    Buffer_Sizes = std::move(buffer_sizes);
    Set_Next_Ids({Frame_Code, Entry_Point_Code});
    if (s.framerate_flag) {
        if (s.framerateind) {
            // The field counts steps of 1/32 frame per second, less one: 799 gives 800 * 0.03125 =
            // 25.
            Header_Frame_Rate = float((std::uint32_t(s.framerateexp) + 1) * 0.03125);
        } else if (const std::uint32_t denominator = Vc1FrameRate_Denominator(s.frameratedr)) {
            // A denominator of 0 marks an unlisted frameratedr and keeps the earlier rate. An
            // unlisted frameratenr gives a rate of 0, which Frame_Duration_Ns() takes as unknown.
            Header_Frame_Rate = float(Vc1FrameRate_Numerator(s.frameratenr)) / float(denominator);
        }
    }
    // In this mode the header is all there is to read, so it both confirms the format and ends the
    // parsing. Otherwise this reader leaves confirmation to later elements.
    if (Wmv3_Header_Mode) {
        if (!Is_Recognised())
            Confirm_Format();
        Enough_Seen();
    }
}

// ---- Entry-point header -------------------------------------------------------------

void File_Vc1::Read_Entry_Point()
{
    // The layout depends on the stored Sequence: a wrong bucket count would shift all the bits
    // after the hrd_full bytes. With no optional part the header is 6 + 1 + 6 + 3 = 16 bits, and
    // the stop bit opens a third byte.
    bool extended_mv = false, flag = false;
    Bits_Start();
    Pass_Bits(6); // broken_link, closed_entry, panscan_flag, refdist_flag, loopfilter, fastuvmc
    Take_Bit(extended_mv);
    Pass_Bits(2 + 1 + 1 + 2); // dquant, vstransform, overlap, quantizer
    if (Sequence.hrd_param_flag)
        for (std::uint8_t i = 0; i < Sequence.hrd_num_leaky_buckets && Current_Element_Is_Sound(); ++i)
            Pass_Bits(8); // hrd_full
    Take_Bit(flag); // coded_size_flag
    if (flag)
        Pass_Bits_Long(12 + 12); // coded_width, coded_height
    if (extended_mv)
        Pass_Bit(); // extended_dmv
    Take_Bit(flag); // range_mapy_flag
    if (flag)
        Pass_Bits(3);
    Take_Bit(flag); // range_mapuv_flag
    if (flag)
        Pass_Bits(3);
    Check_Trailing_Bits();
    if (!Current_Element_Is_Sound())
        return;

    // Only right after a sequence header; the format is recognised all the same.
    Distrust_If_Id_Unlisted();
    // The id check above must come first, because this call replaces the list of expected ids.
    Set_Next_Ids({Frame_Code});
    if (!Is_Recognised())
        Confirm_Format();
}

// ---- Frame header -------------------------------------------------------------------

void File_Vc1::Record_Field_Pair(std::uint8_t picture_type, bool tff, bool rff)
{
    ++(tff ? Top_Field_First_Count : Bottom_Field_First_Count);
    if (Field_Pattern.size() >= Field_Pattern_Size)
        return;
    if (Is_Reference(picture_type) || picture_type == Type_Skipped) {
        // The previous reference frame is displayed after the frames decoded after it.
        const auto add = [&](const Field_Pair& pair) {
            if (Field_Pattern.size() < Field_Pattern_Size)
                Field_Pattern[Field_Pattern_Key++] = pair;
        };
        // Frames decoded as I P B P are flushed so: the first P releases I, the second releases B
        // and then the first P, which gives the display order I B P. The second P waits at the
        // front for the next reference or skipped frame.
        for (std::size_t i = 1; i < Pending_Field_Pairs.size(); ++i)
            add(Pending_Field_Pairs[i]);
        if (!Pending_Field_Pairs.empty())
            add(Pending_Field_Pairs.front());
        Pending_Field_Pairs.clear();
    }
    // No more pairs wait than the pattern they go to can take: frames that are all B or
    // BI pictures would otherwise grow the list without end.
    if (Pending_Field_Pairs.size() < Field_Pattern_Size)
        Pending_Field_Pairs.emplace_back(tff, rff);
}

void File_Vc1::Read_Frame_Header()
{
    // Lowering the budget to the count before this frame makes the test further down succeed, so a
    // stream shorter than the budget still gets populated.
    if (Input_Size != All_Ones && Current_Entry().End == Input_Size)
        Frame_Budget = Frame_Count; // the last frame populates
    ++Frame_Count;
    ++Frame_Count_This_Block;
    if (Frame_Number != All_Ones)
        ++Frame_Number;

    const Vc1_Sequence_Values& s = Sequence;
    std::uint8_t type = Type_Unknown;
    bool bit = false;
    Bits_Start();
    if (s.profile == 3) {
        std::uint8_t mode = 0; // progressive
        // Bit 0 is progressive, 10 frame-interlaced and 11 field-interlaced; progressive sequences
        // carry no such bits and stay at mode 0.
        if (s.interlace) {
            Take_Bit(bit);
            if (bit) {
                Take_Bit(bit);
                mode = bit ? 2 : 1;
            }
        }
        ++Coding_Mode_Counts[mode];
        if (mode == 2) {
            std::uint8_t fptype = 0;
            Take_Bits_U8(3, fptype);
            type = Current_Element_Is_Sound() ? First_Field_Types[fptype & 7] : std::uint8_t(Type_I);
        } else {
            // ptype: 0 P, 10 B, 110 I, 1110 BI, 1111 skipped.
            static constexpr std::uint8_t By_Ones[5] = {Type_P, Type_B, Type_I, Type_BI, Type_Skipped};
            std::uint8_t ones = 0;
            // Counts leading ones and stops at the first zero, or at four ones, which have no
            // closing zero. For 110 the count goes 1, 2, 2, and index 2 is Type_I.
            for (bit = true; ones < 4 && bit; ones = std::uint8_t(ones + bit)) {
                Take_Bit(bit);
            }
            type = By_Ones[ones];
        }
    }
    if (Reference_Frames_Seen < 2 && Is_Reference(type))
        ++Reference_Frames_Seen;

    const std::uint64_t duration = Frame_Duration_Ns();
    if (Frame_Info.Decode_Time != All_Ones && duration)
        Frame_Info.Decode_Time = Sat_Add(Frame_Info.Decode_Time, duration);
    if (Frame_Info.Show_Time != All_Ones) {
        if (First_Show_Time == All_Ones && type == Type_I)
            First_Show_Time = Frame_Info.Show_Time;
        // The block's time is taken only from a reference frame that comes first in it. The
        // duration added next turns it into that frame's end: 1 s at 25 frames per second becomes
        // 1.04 s. Later frames of the block extend it once two references were seen; a B frame
        // that opens a block does not.
        if (Is_Reference(type) && Frame_Count_This_Block <= 1)
            Last_Show_Time = Frame_Info.Show_Time;
        if (duration && (Is_Reference(type) || (Frame_Count_This_Block >= 2 && Reference_Frames_Seen == 2)))
            Last_Show_Time = Sat_Add(Last_Show_Time, duration);
    }

    if (s.profile == 3) {
        // A skipped frame has no tfcntr byte; passing one would eat its repeat flags.
        if (s.tfcntrflag && type != Type_Skipped)
            Pass_Bits(8); // tfcntr
        if (s.pulldown) {
            if (s.interlace && !s.psf) {
                bool tff = false, rff = false;
                Take_Bit(tff);
                Take_Bit(rff);
                if (Current_Element_Is_Sound())
                    Record_Field_Pair(type, tff, rff);
            } else {
                Pass_Bits(2); // rptfrm
            }
        }
    }
    Bits_Stop();
    Pass_Rest_Of_Element(); // the picture data, cut to the frame's head

    if (Current_Element_Is_Sound()) {
        // Known_Ids must be read before it is replaced. A frame that was not announced is
        // distrusted, yet the next one is then listed, and this one still counts toward the budget
        // and is sent.
        const bool listed = Known_Ids.count(Frame_Code) != 0;
        Set_Next_Ids({Frame_Code, Sequence_Header_Code});
        if (!listed)
            Distrust_Current_Element();
        if (!Is_Populated() && Frame_Count >= Frame_Budget) {
            Populate_Streams();
            if (!Is_Child && Parse_Speed < 1.0f)
                Enough_Seen();
        }
        Send_Picture_Event(*this, 0, Record_Type(type));
    }
    // Sync is given up after every frame, sound or not, so the next element is looked for anew.
    In_Sync = false;
}

} // namespace QuorvintaLib
