// The MPEG-4 Visual headers: profile names, the layer's picture, time base, matrices and
// shape test, the visual object's colour description and its end, and the start codes
// each header expects and reads from then on.
#include "parsers/video/Mpeg4v_Test_Support.h"
#include "parsers/video/Mpeg4vProfileLevel_Name.h"

using namespace Mpeg4vTest;

namespace {

// Whole elements, one block each, to a child told that blocks end elements: the state
// lines after each block, and the elements distrusted in it (the trust budget, computed
// again for every block, is made large and counted down).
struct Step {
    // Keyed by state name. A copy, so it keeps this block's values after later elements have
    // changed the child.
    std::map<std::string, std::string> Lines;
    std::uint32_t Distrusted = 0;
};
std::vector<Step> Feed_Elements(const std::vector<Bytes>& elements, const Setup& setup = nullptr)
{
    QuorvintaTest::Ensure_Global_Defaults();
    auto child = Make(setup);
    // With this set the end of a block closes its element, so the last element is read too,
    // without waiting for a further start code. It is set before the child moves into the parent
    // and starts.
    child->Whole_Buffer_Elements = true;
    child->Trust_Multiplier = 1000;
    // The parent owns the child from here on and the local pointer is empty, so the loop reaches
    // the parser through parent.Child.
    VideoTest::Video_Test_Parent parent(std::move(child));
    parent.Start();
    std::vector<Step> steps;
    std::uint64_t position = 0;
    for (const Bytes& element : elements) {
        parent.Feed_Block(element.data(), element.size(), position);
        position += element.size();
        Step step;
        // Taken after each block because the next element replaces the list of expected codes. The
        // stream is not concluded, so these are states in mid-stream.
        step.Lines = AvcTest::Line_Map(State_Lines(*parent.Child));
        // An untouched budget is 2000 under the multiplier of 1000, and each distrust takes one
        // off: 1999 left gives 1. The subtraction is unsigned, so if the budget's base changes
        // this figure must change with it.
        step.Distrusted = 2000 - parent.Child->Trust_Budget;
        steps.push_back(step);
    }
    return steps;
}

} // namespace

TEST(Mpeg4v_Names, ProfileAndLevel)
{
    const struct {
        std::uint8_t Code;
        const char* Name;
    } cases[] = {
        {0x01, "Simple@L1"},       {0x03, "Simple@L3"},          {0x07, ""},
        {0x08, "Simple@L0"},       {0x15, "AVC"},                {0x7F, "AVC"},
        {0xB4, "Advanced Coding Efficiency@L4"},                 {0xE8, "Core Studio@L4"},
        {0xF1, "Advanced Simple@L1"}, {0xF6, ""},                {0xF7, "Advanced Simple@L3b"},
        {0xF8, "Fine Granularity Scalable@L0"},                  {0xF9, "Fine Granularity Scalable@L1"},
        {0xFA, "Fine Granularity Scalable@L2"},                  {0xFB, "Fine Granularity Scalable@L3"},
        {0xFC, "Fine Granularity Scalable@L4"},                  {0xFD, "Fine Granularity Scalable@L5"},
        {0xFE, ""},                {0x00, ""},
    };
    // EXPECT_STREQ tells a null pointer from an empty text, so a code without a name must give ""
    // and not null.
    for (const auto& c : cases)
        EXPECT_STREQ(QuorvintaLib::Mpeg4vProfileLevel_Name(c.Code), c.Name) << int(c.Code);

    // In the description; a code without a name writes an empty profile.
    const Bytes stream = Concat({Visual_Object_Sequence(0x07), Visual_Object(), Video_Object_Layer(),
                                 Vop(Vol_Fields{})});
    const Mpeg4v_Run run = Child_Every_Split(stream);
    EXPECT_EQ(run["Video/0/Format"], "MPEG-4 Visual");
    // The format is still reported when the profile has no name, so an unknown level code does not
    // stop the stream from being described.
    EXPECT_EQ(run["Video/0/Format_Profile"], "");
}

TEST(Mpeg4v_Headers, TimeIncrementBitsAndAuxiliaryComponents)
{
    // The width holds the values 0 to resolution - 1, with a minimum of one bit: 16 needs 4 bits
    // (0 to 15), 17 needs 5, and 32768 still fits in 15. A resolution of 0 gives 0 bits. The pairs
    // on both sides of a power of two catch an error of one.
    const std::pair<std::uint16_t, std::uint8_t> bits[] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {16, 4}, {17, 5},
                                                           {25, 5}, {30000, 15}, {32768, 15}, {65535, 16}};
    for (const auto& [resolution, expected] : bits)
        EXPECT_EQ(File_Mpeg4v::Increment_Bits_Of(resolution), expected) << resolution;
    // The index is the shape extension; the last three entries have no auxiliary component.
    const std::uint8_t aux[16] = {1, 1, 2, 2, 3, 1, 2, 1, 1, 2, 3, 2, 3, 0, 0, 0};
    for (std::uint8_t extension = 0; extension < 16; ++extension)
        EXPECT_EQ(File_Mpeg4v::Aux_Comp_Count(extension), aux[extension]) << int(extension);
    // 16 is the first value past the table and must give 0, not a read beyond its end.
    EXPECT_EQ(File_Mpeg4v::Aux_Comp_Count(16), 0);
}

TEST(Mpeg4v_Headers, PictureAspectAndFrameRate)
{
    // The expected values are texts because they are compared with the report and the state lines
    // as written, rounding included.
    struct Case {
        const char* Name;
        Vol_Fields Layer;
        const char* Pixel_Aspect;
        const char* Display_Aspect;
        const char* Frame_Rate;
        const char* Increment_Bits;
    };
    // Applies one change to a default layer, so each case below states only what differs from
    // 320x240 at 25 ticks a second.
    auto layer = [](auto change) {
        Vol_Fields f;
        change(f);
        return f;
    };
    // The display aspect is the pixel aspect times width over height: 12:11 gives 1.091, and
    // 1.0909 x 320 / 240 gives 1.455. A reserved code or an extended ratio with height 0 falls
    // back to square pixels. The frame rate is resolution over fixed increment, 30000 / 1001 =
    // 29.970, and stays empty for these two VOPs when the layer has no fixed rate.
    const Case cases[] = {
        {"square", {}, "1.000", "1.333", "25.000", "5"},
        {"12:11", layer([](Vol_Fields& f) { f.Aspect_Ratio_Info = 2; }), "1.091", "1.455", "25.000", "5"},
        {"10:11", layer([](Vol_Fields& f) { f.Aspect_Ratio_Info = 3; }), "0.909", "1.212", "25.000", "5"},
        {"16:11", layer([](Vol_Fields& f) { f.Aspect_Ratio_Info = 4; }), "1.455", "1.939", "25.000", "5"},
        {"40:33", layer([](Vol_Fields& f) { f.Aspect_Ratio_Info = 5; }), "1.212", "1.616", "25.000", "5"},
        {"reserved", layer([](Vol_Fields& f) { f.Aspect_Ratio_Info = 7; }), "1.000", "1.333", "25.000", "5"},
        {"extended 16:9",
         layer([](Vol_Fields& f) { f.Aspect_Ratio_Info = 15, f.Par_Width = 16, f.Par_Height = 9; }), "1.778", "2.370",
         "25.000", "5"},
        {"extended, no height",
         layer([](Vol_Fields& f) { f.Aspect_Ratio_Info = 15, f.Par_Width = 16, f.Par_Height = 0; }), "1.000",
         "1.333", "25.000", "5"},
        {"NTSC", layer([](Vol_Fields& f) { f.Resolution = 30000, f.Fixed_Increment = 1001; }), "1.000", "1.333",
         "29.970", "15"},
        {"16 a second", layer([](Vol_Fields& f) { f.Resolution = 16, f.Fixed_Increment = 1; }), "1.000", "1.333",
         "16.000", "4"},
        {"no fixed rate", layer([](Vol_Fields& f) { f.Fixed_Rate = false; }), "1.000", "1.333", "", "5"},
        {"portrait, vbv", layer([](Vol_Fields& f) { f.Width = 240, f.Height = 320, f.Vbv = true; }), "1.000", "0.750",
         "25.000", "5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The VOPs after the layer read their increments with its width.
        Vop_Fields second;
        second.Type = 1;
        // One tick after the first VOP. The writer and the parser must agree on the width of this
        // field, or the bits that follow it are read out of place.
        second.Increment = 1;
        const Bytes stream = Concat({Stream_Headers(c.Layer), Vop(c.Layer), Vop(c.Layer, second)});
        const Mpeg4v_Run run = Child_Every_Split(stream);
        EXPECT_EQ(run["Video/0/Width"], std::to_string(c.Layer.Width));
        EXPECT_EQ(run["Video/0/Height"], std::to_string(c.Layer.Height));
        EXPECT_EQ(run["Video/0/PixelAspectRatio"], c.Pixel_Aspect);
        EXPECT_EQ(run["Video/0/DisplayAspectRatio"], c.Display_Aspect);
        EXPECT_EQ(run["Video/0/FrameRate"], c.Frame_Rate);
        EXPECT_EQ(run["#increment_bits"], c.Increment_Bits);
        EXPECT_EQ(run["#p"], "1") << "the second VOP was read";
        EXPECT_EQ(run["Video/0/ChromaSubsampling"], "4:2:0");
        EXPECT_EQ(run["Video/0/BitDepth"], "8");
    }
}

TEST(Mpeg4v_Headers, EachHeaderSetsTheStartCodesExpectedAndRead)
{
    // 0xB4 is read by no one: the first synchronisation alone.
    const std::vector<Bytes> elements = {
        Element(0xB4),      Visual_Object_Sequence(0xF1), Visual_Object(), Element(0x00), Video_Object_Layer(),
        Group_Of_Vop(0, 0, 0), Vop(Vol_Fields{}),          Element(0xB1),
    };
    // One row per element above, in the same order. The codes are in decimal: 32 is the first
    // layer code, 176 (0xB0) and 177 (0xB1) start and end the sequence, 178 is user data, 179 a
    // group of VOP, 181 a visual object and 182 a VOP. Listed is replaced by each header with what
    // may follow it, while Wanted, the codes that are read at all, only grows from row to row.
    const struct {
        const char* Listed;
        const char* Wanted;
    } expected[] = {
        {"32", "0,32,176,181,185-255"},
        {"177-178,181", "0,32,176-178,181,185-255"},
        {"0-46,178", "0-36,176-178,181,185-255"},
        {"0-46,178", "0-36,176-178,181,185-255"}, // video_object_start_code changes nothing
        {"0-30,178-179,182", "0-36,176-179,181-182,185-255"},
        {"0-30,182", "0-36,176-179,181-182,185-255"},
        {"0-46,177,179,181-182", "0-36,176-179,181-182,185-255"},
        {"176", "0-36,176-179,181-182,185-255"},
    };
    std::vector<Step> steps = Feed_Elements(elements);
    // Stops the test on a mismatch, since the loop indexes the expected rows by step.
    ASSERT_EQ(steps.size(), std::size(expected));
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE("after element " + std::to_string(i));
        EXPECT_EQ(steps[i].Lines["#listed"], expected[i].Listed);
        EXPECT_EQ(steps[i].Lines["#wanted"], expected[i].Wanted);
        // Every element here comes in an order its predecessor allows, so none may cost trust.
        EXPECT_EQ(steps[i].Distrusted, 0u);
    }
    EXPECT_EQ(steps.back().Lines["#recognised"], "1");

    // Start codes not wanted yet are passed unread: a group of VOP before any layer.
    std::vector<Step> early = Feed_Elements({Visual_Object_Sequence(0xF1), Group_Of_Vop(1, 2, 3)});
    // The value while no group of VOP has been read. Code 179 enters the wanted codes only with
    // the layer, so the time 1, 2, 3 is never taken.
    EXPECT_EQ(early.back().Lines["#first_gov"], "-1");
    EXPECT_EQ(early.back().Distrusted, 0u);
}

TEST(Mpeg4v_Headers, AHeaderNotExpectedIsDistrustedAndKeepsItsValues)
{
    Vol_Fields wide;
    wide.Width = 640;
    wide.Height = 480;
    // A second layer right after a group of VOP, and a group of VOP right after a visual
    // object.
    std::vector<Step> steps =
        Feed_Elements({Visual_Object_Sequence(0xF1), Visual_Object(), Video_Object_Layer(), Group_Of_Vop(0, 0, 5),
                       Video_Object_Layer(wide), Visual_Object(), Group_Of_Vop(0, 0, 7)});
    // After the group of VOP only 0-30 and 182 are expected, so a layer costs one distrust. Layer
    // codes are still wanted, so it is read all the same and its 640 replaces the earlier width.
    // The count covers this block alone.
    EXPECT_EQ(steps[4].Distrusted, 1u);
    EXPECT_EQ(steps[4].Lines["#width"], "640");
    EXPECT_EQ(steps[4].Lines["#listed"], "0-30,178-179,182");
    // The visual object before it expects 0-46 and 178, not 179. The group is still read, and its
    // time and its own list of expected codes take effect as usual.
    EXPECT_EQ(steps[6].Distrusted, 1u);
    EXPECT_EQ(steps[6].Lines["#last_gov"], "7");
    EXPECT_EQ(steps[6].Lines["#listed"], "0-30,182");
}

TEST(Mpeg4v_Headers, TheLayerShapeMustBePlausible)
{
    // These cases put the limit between 10:1, which passes (100x10), and 20:1, which fails in
    // either direction (100x5, 5x100). A zero side fails as well.
    const struct {
        std::uint16_t Width, Height;
        bool Passes;
    } cases[] = {{320, 240, true}, {240, 320, true}, {100, 5, false}, {5, 100, false}, {100, 10, true},
                 {0, 240, false}, {320, 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.Width) + "x" + std::to_string(c.Height));
        Vol_Fields layer;
        layer.Width = c.Width;
        layer.Height = c.Height;
        std::vector<Step> steps = Feed_Elements({Visual_Object_Sequence(0xF1), Visual_Object(), Video_Object_Layer(layer)});
        EXPECT_EQ(steps.back().Distrusted, c.Passes ? 0u : 1u);
        EXPECT_EQ(steps.back().Lines["#recognised"], c.Passes ? "1" : "0");
        EXPECT_EQ(steps.back().Lines["#vol_seen"], c.Passes ? "1" : "0");
        // A refused layer leaves the list as the visual object set it, so another layer is still
        // expected and can be accepted later.
        EXPECT_EQ(steps.back().Lines["#listed"], c.Passes ? "0-30,178-179,182" : "0-46,178");
    }
}

TEST(Mpeg4v_Headers, VisualObjectColourAndItsEnd)
{
    Vo_Fields colour;
    colour.Verid = 2;
    colour.Colour = true;
    colour.Colour_Primaries = 1;
    colour.Transfer = 6;
    colour.Matrix = 1;
    Vol_Fields layer;
    // Must match the Verid written in the visual object above, because the layer's later fields
    // depend on the version in force.
    layer.Default_Verid = 2; // the visual object's
    const Bytes stream = Concat({Visual_Object_Sequence(0xF1), Visual_Object(colour), Video_Object_Layer(layer), Vop(layer)});
    const Mpeg4v_Run run = Child_Every_Split(stream);
    EXPECT_EQ(run["#verid"], "2");
    EXPECT_EQ(run["Video/0/colour_primaries"], "BT.709");
    EXPECT_EQ(run["Video/0/transfer_characteristics"], "BT.601");
    EXPECT_EQ(run["Video/0/matrix_coefficients"], "BT.709");

    // A byte left after the header's boundary (a stuffing byte where the header ended
    // on one): distrusted, its values kept; other object types end after their type.
    Bytes stuffed = Visual_Object(colour);
    stuffed.push_back(0x7F);
    Vo_Fields mesh;
    mesh.Type = 3;
    std::vector<Step> steps = Feed_Elements({Visual_Object_Sequence(0xF1), stuffed, Visual_Object(mesh)});
    EXPECT_EQ(steps[1].Distrusted, 1u);
    EXPECT_EQ(steps[1].Lines["#verid"], "2");
    // Still the list left by the sequence header: the distrusted visual object keeps its values
    // but does not move the expectations on. Code 181 therefore stays expected, and the mesh
    // object after it costs no trust.
    EXPECT_EQ(steps[1].Lines["#listed"], "177-178,181");
    EXPECT_EQ(steps[2].Distrusted, 0u);
    EXPECT_EQ(steps[2].Lines["#listed"], "0-46,178");
}

TEST(Mpeg4v_Headers, QuantisationMatrices)
{
    // The values 8 to 71, none of them 0, so the matrix runs to its full 64 entries with no early
    // end.
    std::vector<std::uint8_t> full(64);
    for (std::size_t i = 0; i < 64; ++i)
        full[i] = std::uint8_t(8 + i);
    std::string full_text;
    for (std::uint8_t v : full) {
        OrnLib::WideText hex;
        full_text += hex.Format_Hex2(v).Encode_Utf8();
    }
    // The text of 8, 16, 24, 0 in hexadecimal: the 0 ends the list and the last value, 24 (0x18),
    // fills the remaining 61 places up to 64.
    std::string repeated = "081018";
    for (int i = 3; i < 64; ++i)
        repeated += "18";

    // Quant_Type false leaves both matrix texts empty. When it is true, a matrix that is not sent
    // reads "Default", and sending either one makes the whole setting "Custom", even one whose
    // first value is 0.
    struct Case {
        const char* Name;
        bool Quant_Type;
        std::vector<std::uint8_t> Intra, Non_Intra;
        const char* Intra_Text;
        const char* Non_Intra_Text;
        const char* Matrix;
        const char* Settings;
    } cases[] = {
        {"H.263", false, {}, {}, "", "", "Default (H.263)", "BVOP"},
        {"MPEG", true, {}, {}, "Default", "Default", "Default (MPEG)", "BVOP"},
        {"intra ends in 0", true, {8, 16, 24, 0}, {}, repeated.c_str(), "Default", "Custom", "BVOP / Custom Matrix"},
        {"both, 64 values", true, {0}, full, "", full_text.c_str(), "Custom", "BVOP / Custom Matrix"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        Vol_Fields layer;
        layer.Quant_Type = c.Quant_Type;
        layer.Intra_Matrix = c.Intra;
        layer.Non_Intra_Matrix = c.Non_Intra;
        const Mpeg4v_Run run = Child_Every_Split(Concat({Stream_Headers(layer), Vop(layer)}));
        EXPECT_EQ(run["#intra_matrix"], c.Intra_Text);
        EXPECT_EQ(run["#non_intra_matrix"], c.Non_Intra_Text);
        EXPECT_EQ(run["Video/0/Format_Settings_Matrix"], c.Matrix);
        EXPECT_EQ(run["Video/0/Codec_Settings_Matrix"], c.Matrix);
        EXPECT_EQ(run["Video/0/Format_Settings"], c.Settings);
        // An empty text (a matrix whose first value is 0) adds nothing.
        std::string data;
        // Only custom matrices are written out, intra first. The third case gives the repeated
        // text, then " / Default"; the fourth has an empty intra text and so gives the 64 values
        // alone, without a separator.
        if (std::string(c.Matrix) == "Custom")
            for (const std::string text : {c.Intra_Text, c.Non_Intra_Text})
                if (!text.empty())
                    data += (data.empty() ? "" : " / ") + text;
        EXPECT_EQ(run["Video/0/Format_Settings_Matrix_Data"], data);
    }

    // A grayscale layer (its size from the rectangular layer before it) with a matrix
    // of its auxiliary component.
    Vol_Fields gray;
    gray.Verid = 2;
    gray.Shape = 3;
    gray.Quant_Type = true;
    // Ended early by its 0, like the intra matrix above. No ordinary matrix is sent, so the
    // "(Gray)" mark can only come from this one.
    gray.Gray_Intra_Matrix = {16, 17, 0};
    const Bytes stream = Concat({Stream_Headers(), Video_Object_Layer(gray, 0x21), Vop(gray)});
    const Mpeg4v_Run run = Child_Every_Split(stream);
    EXPECT_EQ(run["Video/0/Format_Settings_Matrix"], "Custom (Gray)");
    EXPECT_EQ(run["Video/0/Format_Settings"], "BVOP / Custom Matrix (Gray)");
    EXPECT_EQ(run["Video/0/Codec_Settings"].find("Custom Matrix (Gray)") != std::string::npos, true);
    EXPECT_EQ(run["Video/0/Width"], "320");
    // The VOP after the grayscale layer was reached and read as an I-VOP.
    EXPECT_EQ(run["#i"], "1");
}

TEST(Mpeg4v_Headers, CodingToolsOfTheLayer)
{
    auto layer = [](auto change) {
        Vol_Fields f;
        change(f);
        return f;
    };
    // Field names are given without their "Video/0/" prefix, which the loop adds. An empty value
    // expects nothing to be reported, as for chroma code 2, or for data partitioning without
    // complexity estimation. BVOP shows in Format_Settings unless Low_Delay is set, which is why
    // the GMC case reads "GMC2" alone.
    const struct {
        const char* Name;
        Vol_Fields Layer;
        std::vector<std::pair<const char*, const char*>> Fields;
    } cases[] = {
        {"low delay", layer([](Vol_Fields& f) { f.Low_Delay = true; }),
         {{"Format_Settings_BVOP", "No"}, {"Codec_Settings_BVOP", "No"}, {"Format_Settings", ""}}},
        {"GMC", layer([](Vol_Fields& f) { f.Verid = 2, f.Sprite_Enable = 2, f.Warping_Points = 2, f.Low_Delay = true; }),
         {{"Format_Settings", "GMC2"}, {"Format_Settings_GMC", "2"}, {"Codec_Settings_GMC", "2"}}},
        {"quarter-pel", layer([](Vol_Fields& f) { f.Verid = 2, f.Quarter_Sample = true; }),
         {{"Format_Settings", "BVOP / QPel"}, {"Format_Settings_QPel", "Yes"}, {"Codec_Settings_QPel", "Yes"}}},
        {"10-bit, 4:2:2 code", layer([](Vol_Fields& f) { f.Bits_Per_Pixel = 10, f.Chroma_Format = 2; }),
         {{"BitDepth", "10"}, {"Colorimetry", ""}, {"ChromaSubsampling", ""}}},
        {"data partitioned", layer([](Vol_Fields& f) {
             f.Estimation = true, f.Estimation_Method = 2, f.Data_Partitioned = true, f.Reversible_Vlc = true;
         }),
         {{"data_partitioned", "Yes"}, {"reversible_vlc", "Yes"}}},
        {"no complexity estimation", layer([](Vol_Fields& f) { f.Data_Partitioned = true; }),
         {{"data_partitioned", ""}, {"reversible_vlc", ""}}},
        {"newpred, reduced resolution", layer([](Vol_Fields& f) { f.Verid = 2, f.Newpred = true, f.Reduced_Resolution = true; }),
         {{"Format_Settings_GMC", "0"}, {"Width", "320"}}},
        {"interlaced", layer([](Vol_Fields& f) { f.Interlaced = true; }),
         {{"ScanType", "Interlaced"}, {"ScanOrder", "TFF"}, {"Interlacement", "TFF"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Vop_Fields p;
        // A layer with global motion compensation (sprite mode 2) gets an S-VOP, type 3, as its
        // second picture; the others get a P-VOP, type 1.
        p.Type = c.Layer.Sprite_Enable == 2 ? 3 : 1;
        p.Increment = 1;
        const Mpeg4v_Run run = Child_Every_Split(Concat({Stream_Headers(c.Layer), Vop(c.Layer), Vop(c.Layer, p)}));
        for (const auto& [name, value] : c.Fields)
            EXPECT_EQ(run[std::string("Video/0/") + name], value) << name;
        EXPECT_EQ(run["#frames"], "2");
        EXPECT_EQ(std::stoi(run["#i"]) + std::stoi(run["#p"]) + std::stoi(run["#s"]), 2) << "both VOPs read";
    }

    // The display flags of the statistics fields keep them out of the default report.
    QuorvintaTest::Ensure_Global_Defaults();
    VideoTest::Video_Test_Parent parent(std::make_unique<File_Mpeg4v>());
    parent.Start();
    // Taken by position: index 4 is the "data partitioned" case, the one that reports both fields.
    // A case inserted before it would shift the index.
    Vol_Fields partitioned = cases[4].Layer;
    const Bytes stream = Concat({Stream_Headers(partitioned), Vop(partitioned)});
    parent.Feed_Whole(stream);
    parent.Conclude();
    const auto* extras = parent.Child->Stream_Extras->Of(QuorvintaLib::Stream_Video, 0);
    // Stops here if the video stream has no extra fields, since the loop dereferences the pointer.
    ASSERT_NE(extras, nullptr);
    std::size_t hidden = 0;
    for (const auto& row : *extras)
        if (row[0] == u"data_partitioned" || row[0] == u"reversible_vlc") {
            // In each row, column 0 is the field's name and column 3 its display flags.
            EXPECT_EQ(row[3], u"N NT");
            ++hidden;
        }
    // Without this count the loop would also pass if neither field had been written.
    EXPECT_EQ(hidden, 2u);
}
