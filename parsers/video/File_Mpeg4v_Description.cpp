// File_Mpeg4v: the description of the Video stream from the headers, the VOP counters,
// the encoder texts and the camera block.
#include <iterator>
#include <string>

#include "config/Options_Global.h"
#include "parsers/video/File_Mpeg4v.h"
#include "parsers/video/Mpeg4vProfileLevel_Name.h"
#include "parsers/video/VideoColour_Names.h"

namespace QuorvintaLib {

namespace {

// Pixel aspect ratio by aspect_ratio_info 1 to 5 (ISO/IEC 14496-2 table 6-12); 15 is
// extended_PAR, every other value is taken as square.
constexpr double Pixel_Aspect[6] = {1.0, 1.0, 12.0 / 11, 10.0 / 11, 16.0 / 11, 40.0 / 33};

WideText Utf8(const char* text) { return WideText::Text_Of_Utf8(text); }

} // namespace

// The stream must exist first, as nearly everything after it writes to Video stream 0.
// Describe_Coding_Tools has to run before the B-VOP block further down, which reads back the
// Format_Settings text built there.
void File_Mpeg4v::On_Populate_Streams()
{
    Create_Stream(Stream_Video);
    Put_Field_Named(Stream_Video, 0, "Format", u"MPEG-4 Visual");
    Put_Field_Named(Stream_Video, 0, "Codec", u"MPEG-4V");
    if (Header.profile_and_level_indication != 0) {
        const WideText profile = Utf8(Mpeg4vProfileLevel_Name(Header.profile_and_level_indication));
        Put_Field_Named(Stream_Video, 0, "Format_Profile", profile);
        Put_Field_Named(Stream_Video, 0, "Codec_Profile", profile);
    }
    Describe_Picture();
    Describe_Coding_Tools();
    if (!Library_Text.empty()) {
        Put_Field_Named(Stream_Video, 0, "Encoded_Library", Library_Text);
        Put_Field_Named(Stream_Video, 0, "Encoded_Library/Name", Library_Name);
        Put_Field_Named(Stream_Video, 0, "Encoded_Library/Version", Library_Version);
        Put_Field_Named(Stream_Video, 0, "Encoded_Library/Date", Library_Date);
    }
    Describe_Camera_Metadata();

    if (Vol_Seen && Header.video_object_layer_shape != 2 && !Header.complexity_estimation_disable) {
        Put_Field_Named(Stream_Video, 0, "data_partitioned", Header.data_partitioned ? u"Yes" : u"No");
        Hide_Extra_Field(u"data_partitioned");
        // The video object layer codes reversible_vlc only when data_partitioned is set, so
        // without partitioning there is no value to report.
        if (Header.data_partitioned) {
            Put_Field_Named(Stream_Video, 0, "reversible_vlc", Header.reversible_vlc ? u"Yes" : u"No");
            Hide_Extra_Field(u"reversible_vlc");
        }
    }

    // Describe_Coding_Tools goes by the header flag alone; here the counted runs take over. With a
    // longest run of 2, Format_Settings_BVOP goes from "Yes" to "2", as the last argument true
    // replaces the value. With no B-VOP counted, the header's answer stays.
    if (Max_B_Vops_In_Row != 0) {
        // "BVOP" becomes "BVOP2" for runs of two; "Codec_Settings_BVOP" stays "Yes".
        WideText settings = Read_Field_Named(Stream_Video, 0, "Format_Settings");
        settings.Replace_Text(u"BVOP", u"BVOP" + WideText::Text_Of_U32(Max_B_Vops_In_Row));
        Put_Field_Named(Stream_Video, 0, "Format_Settings", settings, true);
        Put_Field_Named(Stream_Video, 0, "Format_Settings_BVOP", WideText::Text_Of_U32(Max_B_Vops_In_Row), true);
    }

    // Two VOPs in one block of a container (one chunk of AVI, say) are a packed
    // bitstream. A top-level parser's blocks are the reader's, which say nothing.
    if (Is_Child && Max_Vops_In_Block == 2) {
        Put_Field_Named(Stream_Video, 0, "MuxingMode", Global_Options().Translate_Text(u"MuxingMode_PackedBitstream"));
        Put_Field_Named(Stream_Video, 0, "Codec_Settings", u"Packed Bitstream");
        Put_Field_Named(Stream_Video, 0, "Codec_Settings_PacketBitStream", u"Yes");
    } else {
        // This covers a block maximum of 1 or 3 as well, and a top-level parser whatever its
        // blocks held.
        Put_Field_Named(Stream_Video, 0, "Codec_Settings_PacketBitStream", u"No");
    }
}

void File_Mpeg4v::Describe_Picture()
{
    const Mpeg4v_Header_Values& h = Header;
    // Ticks per second over ticks per VOP: 30000 / 1001 gives 29.970. The increment divides, so it
    // must not be 0. Without a fixed increment nothing is written here, and On_Conclude may fill
    // the field from the measured VOP step if it is still empty.
    if (h.fixed_vop_time_increment != 0 && h.vop_time_increment_resolution != 0)
        Put_Field_Named(Stream_Video, 0, "FrameRate",
                        WideText::Text_Of_F64(double(h.vop_time_increment_resolution) / h.fixed_vop_time_increment, 3));
    if (h.video_object_layer_height != 0) {
        Put_Field_Named(Stream_Video, 0, "Width", WideText::Text_Of_U32(h.video_object_layer_width));
        Put_Field_Named(Stream_Video, 0, "Height", WideText::Text_Of_U32(h.video_object_layer_height));
        double pixel_aspect = 1.0;
        // Values 0 to 5 index the table. 15 takes the ratio coded in the layer unless its height
        // is 0, which cannot divide; that case and 6 to 14 keep 1.0.
        if (h.aspect_ratio_info < std::size(Pixel_Aspect))
            pixel_aspect = Pixel_Aspect[h.aspect_ratio_info];
        else if (h.aspect_ratio_info == 15 && h.par_height != 0)
            pixel_aspect = double(h.par_width) / h.par_height;
        Put_Field_Named(Stream_Video, 0, "PixelAspectRatio", WideText::Text_Of_F64(pixel_aspect, 3), true);
        // Uses the unrounded pixel aspect: 352x288 with aspect_ratio_info 2 gives 352 / 288 * 12 /
        // 11 = 1.333, next to a PixelAspectRatio of 1.091.
        Put_Field_Named(Stream_Video, 0, "DisplayAspectRatio",
                        WideText::Text_Of_F64(double(h.video_object_layer_width) / h.video_object_layer_height
                                                  * pixel_aspect,
                                              3),
                        true);
    }
    Put_Field_Named(Stream_Video, 0, "ColorSpace", u"YUV");
    Put_Field_Named(Stream_Video, 0, "BitDepth", WideText::Text_Of_U32(h.bits_per_pixel));
    // The default 0xFF fails this test, so nothing is written when no chroma format was read; 0, 2
    // and 3 pass an empty text.
    if (h.chroma_format < 4) // only 1 (4:2:0) is defined
        Put_Field_Named(Stream_Video, 0, "Colorimetry", h.chroma_format == 1 ? u"4:2:0" : u"");
    if (h.colour_primaries != 0xFF) {
        const std::uint8_t primaries = h.colour_primaries;
        const std::uint8_t transfer = h.transfer_characteristics;
        // The name functions for primaries and transfer are asked by code less one: primaries 1
        // asks for entry 0 and 8 for entry 7, and codes outside the range give an empty name. The
        // matrix code is passed on as it is.
        Put_Field_Named_Utf8(Stream_Video, 0, "colour_primaries",
                             primaries >= 1 && primaries <= 8 ? VideoColour_PrimariesName(primaries - 1) : "");
        Put_Field_Named_Utf8(Stream_Video, 0, "transfer_characteristics",
                             transfer >= 1 && transfer <= 12 ? VideoColour_TransferName(transfer - 1) : "");
        Put_Field_Named_Utf8(Stream_Video, 0, "matrix_coefficients", VideoColour_MatrixName(h.matrix_coefficients));
    }
    if (h.interlaced) {
        Put_Field_Named(Stream_Video, 0, "ScanType", u"Interlaced");
        // An order is named only when the counts agree: 5 top and 0 bottom give TFF. 5 and 1, or
        // none counted at all, fall to the last branch, which writes no ScanOrder.
        if (Top_Field_First_Count > 0 && Bottom_Field_First_Count == 0) {
            Put_Field_Named(Stream_Video, 0, "ScanOrder", u"TFF");
            Put_Field_Named(Stream_Video, 0, "Interlacement", u"TFF");
        } else if (Bottom_Field_First_Count > 0 && Top_Field_First_Count == 0) {
            Put_Field_Named(Stream_Video, 0, "ScanOrder", u"BFF");
            Put_Field_Named(Stream_Video, 0, "Interlacement", u"BFF");
        } else {
            Put_Field_Named(Stream_Video, 0, "Interlacement", u"Interlaced");
        }
    } else {
        Put_Field_Named(Stream_Video, 0, "ScanType", u"Progressive");
        Put_Field_Named(Stream_Video, 0, "Interlacement", u"PPF");
    }
}

void File_Mpeg4v::Describe_Coding_Tools()
{
    const Mpeg4v_Header_Values& h = Header;
    // Each setting is added to "Format_Settings" and "Codec_Settings", with its own field.
    auto setting = [this](const char16_t* text) {
        Put_Field_Named(Stream_Video, 0, "Format_Settings", text);
        Put_Field_Named(Stream_Video, 0, "Codec_Settings", text);
    };
    auto both = [this](const char* format_field, const char* codec_field, const WideText& value) {
        Put_Field_Named(Stream_Video, 0, format_field, value);
        Put_Field_Named(Stream_Video, 0, codec_field, value);
    };

    // A set low_delay means the stream has no B-VOPs; a clear one only allows them, so "Yes" does
    // not say that one was counted.
    if (h.low_delay) {
        both("Format_Settings_BVOP", "Codec_Settings_BVOP", u"No");
    } else {
        // On_Populate_Streams later looks for this exact word to append the run length, so the two
        // texts must stay the same.
        setting(u"BVOP");
        both("Format_Settings_BVOP", "Codec_Settings_BVOP", u"Yes");
    }

    const WideText points = WideText::Text_Of_U32(h.no_of_sprite_warping_points);
    // 2 points add "GMC2"; 0 adds no setting, but the fields below still get "0". The joined text
    // is a temporary that lives until the call returns, so its pointer holds just that long.
    if (h.no_of_sprite_warping_points != 0)
        setting((u"GMC" + points).c_str());
    both("Format_Settings_GMC", "Codec_Settings_GMC", points);

    if (h.quarter_sample) {
        setting(u"QPel");
        both("Format_Settings_QPel", "Codec_Settings_QPel", u"Yes");
    } else {
        both("Format_Settings_QPel", "Codec_Settings_QPel", u"No");
    }

    const char16_t* matrix = u"Default (MPEG)";
    // The order of the tests decides: without quant_type the H.263 method uses no matrices, so the
    // load flags are not looked at. Grayscale matrices come before the ordinary ones, so a layer
    // with both is named "Custom (Gray)" and its matrix data is not written.
    if (!h.quant_type) {
        matrix = u"Default (H.263)";
    } else if (h.load_intra_quant_mat_grayscale || h.load_nonintra_quant_mat_grayscale) {
        setting(u"Custom Matrix (Gray)");
        matrix = u"Custom (Gray)";
    } else if (h.load_intra_quant_mat || h.load_nonintra_quant_mat) {
        setting(u"Custom Matrix");
        matrix = u"Custom";
        Put_Field_Named(Stream_Video, 0, "Format_Settings_Matrix_Data", Intra_Matrix_Text);
        Put_Field_Named(Stream_Video, 0, "Format_Settings_Matrix_Data", Non_Intra_Matrix_Text);
    }
    both("Format_Settings_Matrix", "Codec_Settings_Matrix", matrix);
}

// Walks the rows in order and compares each key exactly; a row with fewer than two cells, an
// unknown key, or a CamPos or AlmEvent value that is not 16 characters long leaves no field.
void File_Mpeg4v::Describe_Camera_Metadata()
{
    for (const OrnLib::TextList& row : Camera_Metadata) {
        if (row.size() < 2)
            continue;
        const WideText& key = row[0];
        const WideText& value = row[1];
        if (key == u"CamTim") {
            const std::string date = value.Encode_Local();
            WideText recorded;
            recorded.Format_Date_Text(date.data(), date.size());
            Put_Field_Named(Stream_General, 0, "Recorded_Date", recorded);
        } else if (key == u"FrmRate") {
            Put_Field_Named(Stream_Video, 0, "FrameRate", WideText::Text_Of_F64(value.Parse_F64(), 3));
        } else if (key == u"TimStamp") {
            Put_Field_Named(Stream_Video, 0, "Delay", WideText::Text_Of_U64(value.Parse_U64()));
            Put_Field_Named(Stream_Video, 0, "Delay_Source", u"Stream");
        } else if (key == u"CamPos" && value.size() == 16) {
            // Pan, tilt and zoom as three hexadecimal numbers, then the state.
            for (std::size_t from : {3, 7, 11})
                Put_Field_Named(Stream_Video, 0, "Pan / Tilt / Zoom / Status",
                                WideText::Text_Of_U8(WideText(value.substr(from, 4)).Parse_U8(16)));
            // Any other state as the signed value of its byte.
            const std::string state = WideText(value.substr(15, 1)).Encode_Local();
            // Only the first byte of the state counts. "M" gives "Move", "A" gives 65 and a byte
            // of 0xFF gives -1; the cast to signed char keeps that result the same where plain
            // char is unsigned.
            const char byte = state.empty() ? 0 : state[0];
            Put_Field_Named(Stream_Video, 0, "Pan / Tilt / Zoom / Status",
                            byte == 'M'   ? WideText(u"Move")
                            : byte == 'S' ? WideText(u"Stop")
                                          : WideText::Text_Of_S32(static_cast<signed char>(byte)));
        } else if (key == u"AlmEvent" && value.size() == 16) {
            Put_Field_Named(Stream_Video, 0, "Alarm event", value);
        }
    }
}

// The field must have been written before this call: it only marks rows already in the extras
// grid, and does nothing when there is no grid or no row of that name.
void File_Mpeg4v::Hide_Extra_Field(const char16_t* name)
{
    StreamExtraGrid* extras = Stream_Extras ? Stream_Extras->Of(Stream_Video, 0) : nullptr;
    if (!extras)
        return;
    for (OrnLib::TextList& row : *extras)
        if (row.size() >= Extra_Cell_Count && row[0] == name)
            row[3] = u"N NT";
}

} // namespace QuorvintaLib
