// The Video stream File_Avc describes from its parameter sets: picture size and crop,
// aspect ratios, frame rate and its mode, standard and colour description, buffer sizes
// and bit-rate mode, entropy coding, reference frames, chroma format and bit depth,
// several and subset sets; and the profile names.
#include "parsers/video/Avc_Test_Support.h"
#include "parsers/video/AvcProfile_Name.h"

using namespace AvcTest;
using namespace NalTest;

namespace {

// Feeds one sequence set and one picture set without a slice, so the values checked come from the
// parameter sets alone.
Avc_Run Describe(const Sps_Fields& sps, const Pps_Fields& pps = {}) { return Run_Every_Split(Annex_B({Sps(sps), Pps(pps)})); }

struct Field_Case {
    const char* Name;
    std::function<void(Sps_Fields&)> Change;
    std::vector<std::pair<const char*, const char*>> Fields; // empty value: absent
};

void Check(const Field_Case& c, const Avc_Run& run)
{
    // EXPECT_EQ rather than ASSERT_EQ lets one run report each wrong field of a case.
    for (const auto& [key, value] : c.Fields)
        EXPECT_EQ(run[std::string("Video/0/") + key], value) << key;
}

void Run_Cases(std::initializer_list<Field_Case> cases)
{
    for (const Field_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Fresh fields for each case, so that no change carries over to the next one.
        Sps_Fields fields;
        c.Change(fields);
        Check(c, Describe(fields));
    }
}

} // namespace

TEST(Avc_Description, PictureSizeAndCrop)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Crop offsets count units, not samples. In 4:2:0 a unit is 2 samples wide and 2 lines high,
    // or 4 lines high when the stream may hold fields.
    Run_Cases({
        {"1920 x 1080 from 1088 lines cropped by 8",
         [](Sps_Fields& s) {
             s.Width_Mbs_Minus1 = 119;
             s.Height_Mbs_Minus1 = 67;
             s.Crop = true;
             // 68 macroblock rows are 1088 lines; 4 units of 2 lines take away 8 and leave 1080.
             s.Crop_Bottom = 4;
         },
         {{"Width", "1920"}, {"Height", "1080"}, {"DisplayAspectRatio", "1.778"}}},
        {"field-coded: two fields of 240 lines, crop in field units",
         [](Sps_Fields& s) {
             s.Frame_Mbs_Only = false;
             s.Crop = true;
             // The 15 rows now count per field, so the frame has 2 x 240 = 480 lines. Two units of
             // 4 lines leave 472.
             s.Crop_Top = 2;
         },
         {{"Height", "472"}, {"ScanType", ""}}},
        {"a crop as wide as the picture",
         [](Sps_Fields& s) {
             s.Crop = true;
             // 160 units of 2 samples are the whole 320, so no picture is left. Both sizes and the
             // display ratio must go, while the pixel ratio and the format, which do not depend on
             // the size, stay.
             s.Crop_Right = 160;
         },
         {{"Width", ""}, {"Height", ""}, {"DisplayAspectRatio", ""}, {"PixelAspectRatio", "1.000"}, {"Format", "AVC"}}},
        {"a width beyond 32 bits",
         [](Sps_Fields& s) { s.Width_Mbs_Minus1 = 0xFFFFFFFE; },
         {{"Width", ""}, {"Height", ""}, {"DisplayAspectRatio", ""}, {"Format_Profile", "High@L3.0"}}},
        {"crop offsets near 2^32 do not wrap",
         [](Sps_Fields& s) {
             s.Crop = true;
             s.Crop_Left = 0x7FFFFFFF;
             // Left and right together are 0xFFFFFFFE units, or 0x1FFFFFFFC samples. In 32 bits
             // that would wrap to -4 and give a believable width of 324 instead of none.
             s.Crop_Right = 0x7FFFFFFF;
         },
         {{"Width", ""}, {"Height", ""}}},
        {"4:4:4 crops in whole samples",
         [](Sps_Fields& s) {
             s.Chroma_Format_Idc = 3;
             s.Crop = true;
             // A unit is one sample here: 320 - 10 = 310, where 4:2:0 would give 300.
             s.Crop_Right = 10;
         },
         {{"Width", "310"}, {"Colorimetry", "4:4:4"}}},
        {"separate colour planes crop as monochrome",
         [](Sps_Fields& s) {
             s.Chroma_Format_Idc = 3;
             s.Separate_Colour_Plane = true;
             s.Crop = true;
             // Separately coded planes have a crop unit of one line, as monochrome has: 240 - 10 =
             // 230.
             s.Crop_Bottom = 10;
         },
         {{"Height", "230"}}},
    });
}

TEST(Avc_Description, ChromaFormatNamesAndUnknownValues)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Ten units take 20 samples off where chroma is halved in width and 10 where it is not, so the
    // width shows which unit was used. 4:2:0 and 4:2:2 differ only in the vertical unit and give
    // the same width. Above 3 only the value 5 is expected to have a name.
    struct Case {
        std::uint32_t Chroma_Format_Idc;
        const char* Colorimetry;
        const char* Width; // with 10 crop units on the right
    } cases[] = {
        {0, "monochrome", "310"}, {1, "4:2:0", "300"}, {2, "4:2:2", "300"}, {3, "4:4:4", "310"},
        // No crop unit is known above 3: the crop is not applied.
        {4, "", "320"},           {5, "Reserved", "320"}, {200, "", "320"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Chroma_Format_Idc);
        Sps_Fields fields;
        fields.Chroma_Format_Idc = c.Chroma_Format_Idc;
        fields.Crop = true;
        fields.Crop_Right = 10;
        const Avc_Run run = Describe(fields);
        EXPECT_EQ(run["Video/0/Colorimetry"], c.Colorimetry);
        EXPECT_EQ(run["Video/0/Width"], c.Width);
        // The colour space does not follow the chroma format: it stays YUV even for monochrome and
        // for values without a name.
        EXPECT_EQ(run["Video/0/ColorSpace"], "YUV");
    }
}

TEST(Avc_Description, AspectRatios)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Display is Pixel times 320 / 240: code 2 is 12:11, so 1.091 becomes 1.455. The explicit
    // width and height count only with code 255. Code 0, a code past the table and an explicit
    // ratio with a zero in it are expected to fall back to square pixels.
    struct Case {
        std::uint32_t Idc, Sar_Width, Sar_Height;
        const char* Pixel;
        const char* Display;
    } cases[] = {
        {0, 0, 0, "1.000", "1.333"},     {1, 0, 0, "1.000", "1.333"},   {2, 0, 0, "1.091", "1.455"},
        {13, 0, 0, "1.616", "2.155"},    {16, 0, 0, "2.000", "2.667"},  {17, 0, 0, "1.000", "1.333"},
        {255, 4, 3, "1.333", "1.778"},   {255, 0, 0, "1.000", "1.333"}, {255, 40, 0, "1.000", "1.333"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Idc);
        Sps_Fields fields;
        // Without this flag the VUI carries no aspect code, and the values set below would not
        // reach the stream.
        fields.Vui.Aspect = true;
        fields.Vui.Aspect_Ratio_Idc = c.Idc;
        fields.Vui.Sar_Width = c.Sar_Width;
        fields.Vui.Sar_Height = c.Sar_Height;
        const Avc_Run run = Describe(fields);
        EXPECT_EQ(run["Video/0/PixelAspectRatio"], c.Pixel);
        EXPECT_EQ(run["Video/0/DisplayAspectRatio"], c.Display);
    }
}

TEST(Avc_Description, FrameRateAndItsMode)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // A frame normally lasts two ticks, so the rate is time scale / units in tick / 2. A fixed
    // rate leaves FrameRate_Mode absent; only the variable one is named.
    Run_Cases({
        {"two ticks per frame", [](Sps_Fields&) {}, {{"FrameRate", "25.000"}, {"FrameRate_Mode", ""}}},
        // Without the fixed rate the tick still gives the nominal rate; a quotient above
        // 300 frames a second is a clock tick, no rate.
        {"variable", [](Sps_Fields& s) { s.Vui.Fixed_Frame_Rate = false; },
         {{"FrameRate", "25.000"}, {"FrameRate_Mode", "VFR"}}},
        {"variable, 300 frames a second",
         [](Sps_Fields& s) {
             s.Vui.Fixed_Frame_Rate = false;
             // 600 / 1 / 2 = 300, the highest rate still accepted, so this case pins the limit as
             // inclusive.
             s.Vui.Time_Scale = 600;
         },
         {{"FrameRate", "300.000"}, {"FrameRate_Mode", "VFR"}}},
        {"variable, a 90 kHz tick",
         [](Sps_Fields& s) {
             s.Vui.Fixed_Frame_Rate = false;
             // 180000 / 1 / 2 = 90000, far above the limit: the rate is left out but the mode is
             // still written.
             s.Vui.Time_Scale = 180000;
         },
         {{"FrameRate", ""}, {"FrameRate_Mode", "VFR"}}},
        {"a time scale of 0", [](Sps_Fields& s) { s.Vui.Time_Scale = 0; },
         {{"FrameRate", ""}, {"FrameRate_Mode", ""}}},
        {"no timing", [](Sps_Fields& s) { s.Vui.Timing = false; }, {{"FrameRate", ""}}},
        {"field-coded, frame numbers of order type 2 count one tick per frame",
         [](Sps_Fields& s) {
             s.Frame_Mbs_Only = false;
             // Order type 2 drops the division by two, so the 50 ticks a second give 50 frames.
             // The next case changes only the field coding and keeps 25, which shows that the
             // order type makes the difference.
             s.Poc_Type = 2;
         },
         {{"FrameRate", "50.000"}}},
        {"field-coded, order type 0", [](Sps_Fields& s) { s.Frame_Mbs_Only = false; }, {{"FrameRate", "25.000"}}},
        {"30000/1001",
         [](Sps_Fields& s) {
             s.Vui.Num_Units_In_Tick = 1001;
             // 60000 / 1001 / 2 = 29.970.
             s.Vui.Time_Scale = 60000;
         },
         {{"FrameRate", "29.970"}}},
    });
}

TEST(Avc_Description, StandardAndColourDescription)
{
    QuorvintaTest::Global_Settings_Guard restore;
    auto colour = [](std::uint32_t format, std::uint32_t primaries, std::uint32_t transfer, std::uint32_t matrix) {
        // The returned function runs after `colour` has returned, so it has to capture the codes
        // by value; references to the parameters would dangle.
        return [=](Sps_Fields& s) {
            // The colour description is nested in the signal type in the VUI, so both flags are
            // needed for the three codes to be written.
            s.Vui.Video_Signal = true;
            s.Vui.Video_Format = format;
            s.Vui.Colour = true;
            s.Vui.Colour_Primaries = primaries;
            s.Vui.Transfer = transfer;
            s.Vui.Matrix = matrix;
        };
    };
    // The arguments are video format, primaries, transfer and matrix, in that order. The three
    // colour tables are looked up separately, so one code may lack a name while another has one,
    // as in the unspecified case.
    Run_Cases({
        {"PAL, BT.709", colour(1, 1, 1, 1),
         {{"Standard", "PAL"}, {"colour_primaries", "BT.709"}, {"transfer_characteristics", "BT.709"},
          {"matrix_coefficients", "BT.709"}}},
        {"component, BT.601", colour(0, 5, 6, 6),
         {{"Standard", "Component"}, {"colour_primaries", "BT.601 PAL"}, {"transfer_characteristics", "BT.601"},
          {"matrix_coefficients", "BT.601"}}},
        // Unspecified codes and codes past the tables have no name; matrix 0 is RGB.
        {"unspecified", colour(5, 2, 2, 0),
         {{"Standard", ""}, {"colour_primaries", ""}, {"transfer_characteristics", ""}, {"matrix_coefficients", "RGB"}}},
        {"past the tables", colour(6, 9, 13, 9),
         {{"Standard", "Reserved"}, {"colour_primaries", ""}, {"transfer_characteristics", ""},
          {"matrix_coefficients", ""}}},
        {"no signal type", [](Sps_Fields&) {}, {{"Standard", ""}, {"colour_primaries", ""}}},
    });
}

TEST(Avc_Description, BufferSizesAndBitRateMode)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Each schedule: bit_rate_value_minus1, cpb_size_value_minus1, cbr_flag; the scales
    // are 0: (value + 1) x 64 bit/s and (value + 1) x 16 bits.
    auto schedules = [](std::vector<Hrd_Fields::Schedule> nal, std::vector<Hrd_Fields::Schedule> vcl) {
        // Captured by value for the same reason as in the colour test: the schedule lists are
        // parameters that end with the call.
        return [=](Sps_Fields& s) {
            // An empty list means that this kind of HRD is absent, so the flag and the list cannot
            // disagree.
            s.Vui.Nal_Hrd = !nal.empty();
            s.Vui.Nal.Schedules = nal;
            s.Vui.Vcl_Hrd = !vcl.empty();
            s.Vui.Vcl.Schedules = vcl;
        };
    };
    // 999 and 99 stand for 1000 x 64 = 64000 bit/s and 100 x 16 = 1600 bits. Buffer sizes are
    // listed one per schedule, NAL before VCL, with equal ones repeated. The mode needs schedules
    // that agree on cbr_flag, and of these cases a maximum rate is expected only where the VBR
    // schedules share one rate.
    Run_Cases({
        // The nominal rate of a stream this short stands for its bit rate (completion rules).
        {"one CBR schedule", schedules({{999, 99, true}}, {}),
         {{"BufferSize", "1600"}, {"BitRate_Mode", "CBR"}, {"BitRate", "64000"}, {"BitRate_Maximum", ""}}},
        {"VBR schedules of two rates", schedules({{999, 99, false}, {1999, 199, false}}, {}),
         {{"BufferSize", "1600 / 3200"}, {"BitRate_Mode", "VBR"}, {"BitRate_Maximum", ""}}},
        {"mixed cbr_flags", schedules({{999, 99, true}, {999, 99, false}}, {}),
         {{"BufferSize", "1600 / 1600"}, {"BitRate_Mode", ""}, {"BitRate_Nominal", ""}, {"BitRate_Maximum", ""}}},
        {"NAL then VCL, equal", schedules({{999, 99, false}}, {{999, 199, false}}),
         {{"BufferSize", "1600 / 3200"}, {"BitRate_Mode", "VBR"}, {"BitRate_Maximum", "64000"}}},
        {"no HRD", [](Sps_Fields&) {}, {{"BufferSize", ""}, {"BitRate_Mode", ""}}},
    });
}

TEST(Avc_Description, CodingSettingsAndBitDepth)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Only the entropy coding differs from the defaults: the settings text loses its CABAC part
    // and keeps the reference frames, while the separate CABAC fields say No instead of vanishing.
    const Avc_Run cavlc = Describe({}, {.Cabac = false});
    EXPECT_EQ(cavlc["Video/0/Format_Settings"], "4 Ref Frames");
    EXPECT_EQ(cavlc["Video/0/Format_Settings_CABAC"], "No");
    EXPECT_EQ(cavlc["Video/0/Codec_Settings_CABAC"], "No");
    Run_Cases({
        {"no reference frame", [](Sps_Fields& s) { s.Max_Num_Ref_Frames = 0; },
         {{"Format_Settings", "CABAC"}, {"Format_Settings_RefFrames", ""}, {"Codec_Settings", "CABAC"}}},
        {"10 bits", [](Sps_Fields& s) {
             s.Profile_Idc = 110;
             s.Bit_Depth_Luma_Minus8 = 2;
             // The depth is 8 + 2 = 10 and is given only when luma and chroma agree. The next case
             // raises luma alone, and BitDepth is then absent.
             s.Bit_Depth_Chroma_Minus8 = 2;
         },
         {{"BitDepth", "10"}, {"Format_Profile", "High 10@L3.0"}}},
        {"luma and chroma of different depths", [](Sps_Fields& s) { s.Bit_Depth_Luma_Minus8 = 2; }, {{"BitDepth", ""}}},
        {"progressive frames", [](Sps_Fields&) {}, {{"ScanType", "Progressive"}, {"Interlacement", "PPF"}}},
    });
}

TEST(Avc_Description, SeveralAndSubsetSequenceSets)
{
    QuorvintaTest::Global_Settings_Guard restore;
    // Each set writes its values: fields written without replacing get both, the aspect
    // ratios are those of the set described last.
    Sps_Fields second;
    // A different id makes this a second set beside set 0; with the same id it would take that
    // set's place.
    second.Id = 1;
    second.Width_Mbs_Minus1 = 39;
    // 40 x 30 macroblocks are 640 x 480, the same shape as set 0, so the display ratio of 1.778
    // below comes from the 4:3 samples alone.
    second.Height_Mbs_Minus1 = 29;
    second.Vui.Aspect = true;
    second.Vui.Aspect_Ratio_Idc = 14; // 4:3 samples
    const Avc_Run two = Run_Every_Split(Annex_B({Sps(), Sps(second), Pps()}));
    // Two sequence sets still describe one Video stream; their values are joined in its fields.
    EXPECT_EQ(two["Video/count"], "1");
    EXPECT_EQ(two["Video/0/Format"], "AVC / AVC");
    EXPECT_EQ(two["Video/0/Format_Profile"], "High@L3.0 / High@L3.0");
    EXPECT_EQ(two["Video/0/Width"], "320 / 640");
    EXPECT_EQ(two["Video/0/Height"], "240 / 480");
    EXPECT_EQ(two["Video/0/PixelAspectRatio"], "1.333");
    EXPECT_EQ(two["Video/0/DisplayAspectRatio"], "1.778");
    // Only the picture set of set 0 exists: set 1 writes no entropy coding.
    EXPECT_EQ(two["Video/0/Format_Settings"], "CABAC / 4 Ref Frames / 4 Ref Frames");

    Sps_Fields multiview;
    multiview.Profile_Idc = 128;
    multiview.Level_Idc = 41;
    // No plain sequence set is present, so the subset set alone has to yield the description. The
    // picture set must still find it, which the CABAC field below shows. The argument 1 goes with
    // a count of two views.
    const Avc_Run subset_only = Run_Every_Split(Annex_B({Subset_Sps(multiview, 1), Pps()}));
    EXPECT_EQ(subset_only["Video/0/Format_Profile"], "Stereo High@L4.1");
    EXPECT_EQ(subset_only["Video/0/MultiView_Count"], "2");
    EXPECT_EQ(subset_only["Video/0/Width"], "320");
    EXPECT_EQ(subset_only["Video/0/Format_Settings_CABAC"], "Yes");
}

TEST(Avc_Description, ProfileNames)
{
    // The function is called directly, without a stream. The last three codes are not in the table
    // and must give "Unknown", not a null pointer or an empty name.
    struct Case {
        std::uint8_t Profile_Idc;
        const char* Name;
    } cases[] = {
        {44, "CAVLC 4:4:4 Intra"}, {66, "Baseline"},     {77, "Main"},       {83, "Scalable Baseline"},
        {86, "Scalable High"},     {88, "Extended"},     {100, "High"},      {110, "High 10"},
        {118, "Multiview High"},   {122, "High 4:2:2"},  {128, "Stereo High"}, {144, "High 4:4:4"},
        {244, "High 4:4:4 Predictive"}, {0, "Unknown"},  {101, "Unknown"},   {255, "Unknown"},
    };
    // The cast makes a failure print the code as a number; a std::uint8_t would be printed as a
    // character.
    for (const Case& c : cases)
        EXPECT_STREQ(QuorvintaLib::AvcProfile_Name(c.Profile_Idc), c.Name) << int(c.Profile_Idc);

    // The level is the code divided by ten with one decimal, so 31 reads 3.1. Codes that are no
    // defined level, such as 255, are formatted the same way and not rejected.
    struct Level_Case {
        std::uint8_t Level_Idc;
        const char* Text;
    } levels[] = {{9, "Main@L0.9"}, {10, "Main@L1.0"}, {31, "Main@L3.1"}, {255, "Main@L25.5"}};
    for (const Level_Case& c : levels) {
        QuorvintaLib::Avc_Seq_Parameter_Set set;
        // Fixed at 77 so that the part before the @ stays "Main" and only the level varies.
        set.profile_idc = 77;
        set.level_idc = c.Level_Idc;
        EXPECT_EQ(File_Avc::Profile_Text(set).Encode_Utf8(), c.Text);
    }
}
