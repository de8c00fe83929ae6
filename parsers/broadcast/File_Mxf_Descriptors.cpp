// File_Mxf: the essence descriptor sets (SMPTE 377M generic descriptors, SMPTE 381M
// MPEG-2 video, SMPTE 382M AES3 and wave audio, SMPTE 422M JPEG 2000, SMPTE 436M VBI and
// ANC data, the multiple descriptor). Each reader chooses by the local tag and hands the
// tags it does not know to the reader of the more general set; the record is the
// descriptor under the set's instance UID.
#include "parsers/broadcast/File_Mxf.h"

#include <limits>

namespace QuorvintaLib {

namespace {

// MPEG-2 video descriptor properties, 06 0E 2B 34 01 01 01 05 04 01 06 02 01 xx 00 00.
constexpr std::uint64_t Mpeg2_Property_High = 0x060E2B3401010105ull;
// Byte 13 of the label, the xx above, is masked out, so one compare accepts the whole family of
// properties. A low half of 0x0401060201080000 becomes 0x0401060201000000 and matches; the switch
// on byte 13 then tells the members apart.
constexpr std::uint64_t Mpeg2_Property_Low_Mask = 0xFFFFFFFFFF00FFFFull;
constexpr std::uint64_t Mpeg2_Property_Low = 0x0401060201000000ull;

// ISO/IEC 13818-2 profile_and_level_indication: names of the profiles 1 to 5 and of the
// levels 4, 6, 8 and 10.
constexpr const char* Mpeg2_Profile_Names[] = {"", "High", "Spatially Scalable", "SNR Scalable", "Main", "Simple"};
// The level codes have gaps, so the names are searched by code, while the profile names are
// indexed directly.
struct Level_Name {
    std::uint8_t Level;
    const char* Name;
};
constexpr Level_Name Mpeg2_Level_Names[] = {{4, "High"}, {6, "High 1440"}, {8, "Main"}, {10, "Low"}};

WideText Utf8_Text(const char* text) { return WideText::Text_Of_Utf8(text); }

// Looks the text up with find, so that asking does not create an empty ScanType entry. The mere
// presence of that entry decides elsewhere whether heights are still to be doubled.
bool Scan_Is(const File_Mxf::Descriptor& d, const char16_t* value)
{
    const auto it = d.Infos.find("ScanType");
    return it != d.Infos.end() && it->second == value;
}

// Turns field heights into frame heights, 540 into 1080. 0xFFFFFFFF marks a height not read yet
// and has to stay as it is: doubled, it would wrap to 0xFFFFFFFE and pass for a real height.
void Double_Heights(File_Mxf::Descriptor& d)
{
    for (std::uint32_t* height : {&d.Height, &d.Height_Display, &d.Height_Display_Offset})
        if (*height != 0xFFFFFFFF)
            *height *= 2;
}

// Fills a text only while it is empty, so it can run after each property of a set without
// replacing a value stored earlier.
void Default_Text(File_Mxf::Descriptor& d, const char* name, const char16_t* value)
{
    WideText& text = d.Infos[name];
    if (text.empty())
        text = value;
}

} // namespace

// The record is looked up anew on each call, under the UID held at that moment. Properties
// therefore reach their own record only once Current_InstanceUID is that of the set being read.
File_Mxf::Descriptor& File_Mxf::Current_Descriptor() { return Descriptors[Current_InstanceUID]; }

// Counts one more stream. -1 stands for a count not started, so the first call goes from -1
// through 0 to 1 and the second gives 2. At the largest int32 the count stays put, as a signed
// overflow would be undefined.
void File_Mxf::Raise_Streams_Countdown()
{
    if (Streams_Countdown == -1)
        Streams_Countdown = 0;
    if (Streams_Countdown < std::numeric_limits<std::int32_t>::max())
        ++Streams_Countdown;
}

// For properties without a fixed size: the length given with the local tag is passed over whole.
void File_Mxf::Skip_Property_Value() { Pass_Bytes_Strict(Local_Length); }

// Edit units divided by edit units per second, in milliseconds: 250 units at a rate of 25 give
// 10000. The caller must have both values, and a rate other than 0. The two properties come in
// either order, so the one read second makes the call.
void File_Mxf::Write_Duration_Info(Descriptor& d)
{
    d.Infos["Duration"] = WideText::Text_Of_F64(double(d.ContainerDuration) / d.SampleRate * 1000, 0);
}

// Reads a height and doubles it when the scan type is already known to be interlaced. If the scan
// type comes later, the height is kept as read and Double_Heights corrects it then. Callers still
// have to test the element before storing the result.
void File_Mxf::Take_Interlaced_Height(std::uint32_t& out)
{
    Take_U32_BE(out);
    if (Scan_Is(Current_Descriptor(), u"Interlaced"))
        out *= 2;
}

// ---- Generic descriptor ------------------------------------------------------------------

void File_Mxf::Read_GenericDescriptor_Property()
{
    // Most cases first take the value and store it only if the element is still sound, so a
    // property cut short leaves the record as it was. SampleRate is the exception.
    switch (Local_Tag) {
    case 0x2F01: { // Locators
        Descriptor& d = Current_Descriptor();
        // Cleared before reading, so a repeated property replaces the list instead of adding to
        // it.
        d.Locators.clear();
        Read_Uid_Batch(&d.Locators);
        break;
    }
    case 0x3001: { // SampleRate
        std::uint32_t numerator;
        std::uint32_t denominator;
        Take_U32_BE(numerator);
        Take_U32_BE(denominator);
        // A zero denominator gives a rate of 0, which the duration code takes as no rate.
        // 30000/1001 gives 29.970.
        const double rate = denominator ? double(numerator) / double(denominator) : 0;
        Descriptor& d = Current_Descriptor();
        d.SampleRate = rate; // kept also from a property read short
        if (!Current_Element_Is_Sound())
            break;
        d.Infos["FrameRate"] = WideText::Text_Of_F64(rate, 3);
        // The duration may have been read before the rate; its text could not be worked out until
        // now.
        if (rate != 0 && d.ContainerDuration != All_Ones)
            Write_Duration_Info(d);
        break;
    }
    case 0x3002: { // ContainerDuration
        std::uint64_t value;
        Take_U64_BE(value);
        // A duration of 0 is not stored, so a value read earlier stays.
        if (!Current_Element_Is_Sound() || value == 0)
            break;
        Descriptor& d = Current_Descriptor();
        d.ContainerDuration = value;
        // Without a rate yet, the text is left to the SampleRate case.
        if (d.SampleRate != 0)
            Write_Duration_Info(d);
        break;
    }
    case 0x3004: { // EssenceContainer
        Unsigned128 label;
        Take_Ul(label);
        if (!Current_Element_Is_Sound())
            break;
        Descriptor& d = Current_Descriptor();
        d.EssenceContainer = label;
        d.Infos["Format_Settings_Wrapping"] = Utf8_Text(
            Mxf_EssenceContainer_Wrapping(Label_Byte(label, 13), Label_Byte(label, 14), Label_Byte(label, 15)));
        break;
    }
    case 0x3005: { // Codec
        Unsigned128 label;
        // Read only to move past the label; nothing is kept.
        Take_Ul(label);
        break;
    }
    case 0x3006: { // LinkedTrackID
        std::uint32_t value;
        Take_U32_BE(value);
        if (Current_Element_Is_Sound()) {
            Descriptor& d = Current_Descriptor();
            // The first value wins: 0xFFFFFFFF marks an unset ID, and a later LinkedTrackID for
            // the same record is ignored.
            if (d.LinkedTrackID == 0xFFFFFFFF)
                d.LinkedTrackID = value;
        }
        break;
    }
    default:
        Read_Generic_Property();
        break;
    }
}

// ---- Picture descriptors -------------------------------------------------------------------

void File_Mxf::Read_GenericPictureDescriptor_Property()
{
    switch (Local_Tag) {
    case 0x3201: { // PictureEssenceCoding
        Unsigned128 label;
        Take_Ul(label);
        if (Current_Element_Is_Sound())
            Set_Essence_Compression(label, Stream_Video);
        break;
    }
    case 0x3202: { // StoredHeight
        std::uint32_t value;
        Take_Interlaced_Height(value);
        Descriptor& d = Current_Descriptor();
        // The stored height serves only until a sampled height is known, whereas SampledHeight
        // overwrites without a test. So 1088 stored and 1080 sampled end as 1080 in either order.
        if (Current_Element_Is_Sound() && d.Height == 0xFFFFFFFF)
            d.Height = value;
        break;
    }
    case 0x3203: { // StoredWidth
        std::uint32_t value;
        Take_U32_BE(value);
        Descriptor& d = Current_Descriptor();
        // As for the height: the stored width never replaces one already there.
        if (Current_Element_Is_Sound() && d.Width == 0xFFFFFFFF)
            d.Width = value;
        break;
    }
    case 0x3204: // SampledHeight
        Store_Picture_Value(&Descriptor::Height, true);
        break;
    case 0x3205: // SampledWidth
        Store_Picture_Value(&Descriptor::Width, false);
        break;
    case 0x3206: // SampledXOffset
    case 0x3207: // SampledYOffset
    case 0x3211: // ImageAlignmentOffset
    case 0x3213: // ImageStartOffset
    case 0x3214: // ImageEndOffset
    case 0x3216: // StoredF2Offset
    case 0x3217: // DisplayF2Offset
        Pass_Bytes(4);
        break;
    case 0x3208: // DisplayHeight
        Store_Picture_Value(&Descriptor::Height_Display, true);
        break;
    case 0x3209: // DisplayWidth
        Store_Picture_Value(&Descriptor::Width_Display, false);
        break;
    case 0x320A: // DisplayXOffset
        Store_Picture_Value(&Descriptor::Width_Display_Offset, false);
        break;
    case 0x320B: // DisplayYOffset
        Store_Picture_Value(&Descriptor::Height_Display_Offset, true);
        break;
    case 0x320C: { // FrameLayout
        std::uint8_t layout;
        Take_U8(layout);
        if (!Current_Element_Is_Sound())
            break;
        Descriptor& d = Current_Descriptor();
        // Layouts 1, 4 and 255 count as interlaced; the other values, 0 included, as progressive.
        const bool interlaced = layout == 1 || layout == 4 || layout == 255;
        // A height read before the layout was stored as read: it is doubled once here.
        if (layout != 0 && !d.Infos.count("ScanType") && interlaced)
            Double_Heights(d);
        // Set only after the test above, which relies on the entry being absent. From here on
        // Take_Interlaced_Height doubles new heights itself, and a second FrameLayout finds the
        // entry and does not double again.
        d.Infos["ScanType"] = interlaced ? u"Interlaced" : u"Progressive";
        break;
    }
    case 0x320D: { // VideoLineMap: the item length is not used
        std::uint32_t count;
        std::uint32_t item_length;
        Take_U32_BE(count);
        Take_U32_BE(item_length);
        // The count is widened before the multiplication: 0x40000000 items times 4 would wrap to 0
        // in 32 bits and nothing would be passed over.
        Pass_Bytes(std::uint64_t(count) * 4);
        break;
    }
    case 0x320E: { // AspectRatio
        std::uint32_t numerator;
        std::uint32_t denominator;
        Take_U32_BE(numerator);
        Take_U32_BE(denominator);
        // A zero denominator or numerator gives 0, and the test below then leaves any earlier
        // ratio alone. 16/9 is written as 1.778.
        const double ratio = denominator ? double(numerator) / double(denominator) : 0;
        if (Current_Element_Is_Sound() && ratio != 0) {
            Descriptor& d = Current_Descriptor();
            d.DisplayAspectRatio = ratio;
            d.Infos["DisplayAspectRatio"] = WideText::Text_Of_F64(ratio, 3);
        }
        break;
    }
    case 0x320F: // AlphaTransparency
    case 0x3212: // FieldDominance
    case 0x3215: // SignalStandard
        Pass_Bytes(1);
        break;
    case 0x3210: { // TransferCharacteristic
        Unsigned128 label;
        Take_Ul(label);
        break;
    }
    case 0x3218: { // ActiveFormatDescriptor
        std::uint8_t value;
        Take_U8(value);
        if (Current_Element_Is_Sound())
            Current_Descriptor().ActiveFormat = value;
        break;
    }
    default:
        Read_GenericDescriptor_Property();
        break;
    }
    Descriptor& d = Current_Descriptor();
    // Reached after each property handled here or handed down to the generic reader. Setting
    // StreamKind makes the test fail from then on, so this place raises the count at most once per
    // record. Tags that a more specific reader handles itself do not get here.
    if (d.StreamKind == Stream_None) {
        d.StreamKind = Stream_Video;
        Raise_Streams_Countdown();
    }
}

// Reads a 32-bit value into the field named by the member pointer, replacing what was there. With
// height set, the value goes through the interlaced doubling; widths and the subsampling factors
// must be passed with false, or they would be doubled too.
void File_Mxf::Store_Picture_Value(std::uint32_t Descriptor::*field, bool height)
{
    std::uint32_t value;
    if (height)
        Take_Interlaced_Height(value);
    else
        Take_U32_BE(value);
    if (Current_Element_Is_Sound())
        Current_Descriptor().*field = value;
}

// Replaces label, kind and both texts without any test, so the caller must have checked that the
// label was read in full.
void File_Mxf::Set_Essence_Compression(const Unsigned128& label, StreamCategory kind)
{
    Descriptor& d = Current_Descriptor();
    d.EssenceCompression = label;
    d.StreamKind = kind;
    d.Infos["Format"] = Utf8_Text(Mxf_EssenceCompression_Name(label));
    d.Infos["Format_Version"] = Utf8_Text(Mxf_EssenceCompression_Version(label));
}

void File_Mxf::Read_CDCIDescriptor_Property()
{
    switch (Local_Tag) {
    case 0x3301: { // ComponentDepth
        std::uint32_t value;
        Take_U32_BE(value);
        // A depth of 0 says nothing and must not replace a depth already written.
        if (Current_Element_Is_Sound() && value != 0)
            Current_Descriptor().Infos["BitDepth"] = WideText::Text_Of_U32(value);
        break;
    }
    case 0x3302: // HorizontalSubsampling
        Store_Picture_Value(&Descriptor::SubSampling_Horizontal, false);
        // Both factors are needed for the text and they come in either order, so it is worked out
        // again after each of them.
        if (Current_Element_Is_Sound())
            Fill_Chroma_Subsampling(Current_Descriptor());
        break;
    case 0x3308: // VerticalSubsampling
        Store_Picture_Value(&Descriptor::SubSampling_Vertical, false);
        if (Current_Element_Is_Sound())
            Fill_Chroma_Subsampling(Current_Descriptor());
        break;
    case 0x3303: // ColorSiting
    case 0x330B: // ReversedByteOrder
        Pass_Bytes(1);
        break;
    case 0x3304: // BlackRefLevel
    case 0x3305: // WhiteRefLevel
    case 0x3306: // ColorRange
    case 0x3309: // AlphaSampleDepth
        Pass_Bytes(4);
        break;
    case 0x3307: // PaddingBits
        Pass_Bytes(2);
        break;
    default:
        Read_GenericPictureDescriptor_Property();
        break;
    }
    // Runs for tags handled here and for those handed down, so one property of any kind is enough
    // to give the set a color space; a text already present stays.
    Default_Text(Current_Descriptor(), "ColorSpace", u"YUV");
}

void File_Mxf::Read_RGBADescriptor_Property()
{
    switch (Local_Tag) {
    case 0x3401: // PixelLayout: the set loop passes over the rest
    case 0x3403: // Palette
    case 0x3404: // PaletteLayout
    case 0x3406: // ComponentMaxRef
    case 0x3407: // ComponentMinRef
    case 0x3408: // AlphaMaxRef
    case 0x3409: // AlphaMinRef
        Pass_Bytes(4);
        break;
    case 0x3405: // ScanningDirection
        Pass_Bytes(1);
        break;
    default:
        Read_GenericPictureDescriptor_Property();
        break;
    }
    // Same default as in the CDCI reader, with RGB. The two readers do not call each other, so a
    // set gets one default or the other.
    Default_Text(Current_Descriptor(), "ColorSpace", u"RGB");
}

void File_Mxf::Read_MPEG2VideoDescriptor_Property()
{
    // The properties of this set are recognized by the label the primer gives for a local tag, not
    // by the tag itself. A tag absent from the primer is read as one of the CDCI or picture tags.
    const auto mapped = Primer.find(Local_Tag);
    if (mapped == Primer.end()) {
        Read_CDCIDescriptor_Property();
        return;
    }
    const Unsigned128& label = mapped->second;
    if (label.High != Mpeg2_Property_High || (label.Low & Mpeg2_Property_Low_Mask) != Mpeg2_Property_Low)
        return;
    // Byte 13, counted from 0, is the one the mask left out: a low half of 0x04010602010A0000
    // selects 0x0A, ProfileAndLevel.
    switch (Label_Byte(label, 13)) {
    case 0x02: // SingleSequence
    case 0x03: // ConstantBFrames
    case 0x05: // LowDelay
    case 0x06: // ClosedGOP
    case 0x07: // IdenticalGOP
        Pass_Bytes(1);
        break;
    case 0x04: { // CodedContentType
        std::uint8_t code;
        Take_U8(code);
        if (!Current_Element_Is_Sound())
            break;
        Descriptor& d = Current_Descriptor();
        // Whichever of this property and FrameLayout comes first does the doubling. If FrameLayout
        // has already turned 540 into 1080, the ScanType entry exists and code 2 leaves 1080 as it
        // is.
        if (code == 2 && !d.Infos.count("ScanType"))
            Double_Heights(d);
        d.Infos["ScanType"] = code == 1 ? u"Progressive" : code == 2 ? u"Interlaced" : u"";
        break;
    }
    case 0x08: // MaxGOP
        Pass_Bytes(2);
        break;
    case 0x09: { // BPictureCount
        std::uint16_t count;
        Take_U16_BE(count);
        if (Current_Element_Is_Sound())
            Current_Descriptor().Has_B_Frames = count != 0;
        break;
    }
    case 0x0A: { // ProfileAndLevel
        std::uint8_t value;
        Take_U8(value);
        // Bits 6 to 4 hold the profile and bits 3 to 0 the level; bit 7 is dropped. 0x48 gives
        // profile 4 and level 8, written as Main@Main. If either part is 0, no text is written.
        const std::uint8_t profile = (value >> 4) & 0x07;
        const std::uint8_t level = value & 0x0F;
        if (Current_Element_Is_Sound() && profile != 0 && level != 0)
            Current_Descriptor().Infos["Format_Profile"] = Mpeg2_Profile_And_Level_Text(profile, level);
        break;
    }
    case 0x0B: { // BitRate
        std::uint32_t value;
        Take_U32_BE(value);
        if (Current_Element_Is_Sound())
            Current_Descriptor().Infos["BitRate"] = WideText::Text_Of_U32(value);
        break;
    }
    default:
        break;
    }
}

// Joins profile and level with an @. Three bits allow profiles up to 7 but the table ends at 5, so
// 6 and 7 are written as numbers, and so are levels without a name: profile 4 with level 5 gives
// Main@5. Profile 0 would give an empty name; the caller keeps it out.
WideText File_Mxf::Mpeg2_Profile_And_Level_Text(std::uint8_t profile, std::uint8_t level)
{
    WideText text = profile < std::size(Mpeg2_Profile_Names) ? Utf8_Text(Mpeg2_Profile_Names[profile])
                                                               : WideText::Text_Of_U8(profile);
    text += u"@";
    for (const Level_Name& name : Mpeg2_Level_Names)
        if (name.Level == level)
            return text + Utf8_Text(name.Name);
    return text + WideText::Text_Of_U8(level);
}

// Moves past the codestream parameters without storing them. Other tags go straight to
// Read_Generic_Property, not through the picture reader, so reading this set does not raise the
// stream count here.
void File_Mxf::Read_JPEG2000SubDescriptor_Property()
{
    // Local tags as they stand: this set's tags are not looked up in the primer.
    switch (Local_Tag) {
    case 0x8001: // Rsiz
    case 0x800A: // Csiz
        Pass_Bytes(2);
        break;
    case 0x8002: // Xsiz
    case 0x8003: // Ysiz
    case 0x8004: // XOsiz
    case 0x8005: // YOsiz
    case 0x8006: // XTsiz
    case 0x8007: // YTsiz
    case 0x8008: // XTOsiz
    case 0x8009: // YTOsiz
        Pass_Bytes(4);
        break;
    case 0x800B: // PictureComponentSizing: Ssiz, XRsiz, YRsiz per component
        Pass_Batch(3, false);
        break;
    default:
        Read_Generic_Property();
        break;
    }
}

// ---- Sound descriptors ---------------------------------------------------------------------

void File_Mxf::Read_GenericSoundDescriptor_Property()
{
    switch (Local_Tag) {
    case 0x3D01: { // QuantizationBits
        std::uint32_t value;
        Take_U32_BE(value);
        // A value of 0 is taken as not given: neither the number nor the text is touched.
        if (Current_Element_Is_Sound() && value != 0) {
            Descriptor& d = Current_Descriptor();
            d.QuantizationBits = value;
            d.Infos["BitDepth"] = WideText::Text_Of_U32(value);
        }
        break;
    }
    case 0x3D02: // Locked
    case 0x3D04: // AudioRefLevel
    case 0x3D05: // ElectroSpatialFormulation
    case 0x3D0C: // DialNorm
        Pass_Bytes(1);
        break;
    case 0x3D03: { // AudioSamplingRate: a text only
        std::uint32_t numerator;
        std::uint32_t denominator;
        Take_U32_BE(numerator);
        Take_U32_BE(denominator);
        const double rate = denominator ? double(numerator) / double(denominator) : 0;
        if (Current_Element_Is_Sound())
            Current_Descriptor().Infos["SamplingRate"] = WideText::Text_Of_F64(rate, 0);
        break;
    }
    case 0x3D06: { // SoundEssenceCompression
        Unsigned128 label;
        Take_Ul(label);
        if (!Current_Element_Is_Sound())
            break;
        Set_Essence_Compression(label, Stream_Audio);
        // SMPTE 382M big-endian PCM: 04 02 02 01 7E.
        if (std::uint32_t(label.Low >> 32) == 0x04020201 && Label_Byte(label, 12) == 0x7E)
            Current_Descriptor().Infos["Format_Settings_Endianness"] = u"Big";
        break;
    }
    case 0x3D07: { // ChannelCount
        std::uint32_t value;
        Take_U32_BE(value);
        if (Current_Element_Is_Sound()) {
            Descriptor& d = Current_Descriptor();
            d.ChannelCount = value;
            d.Infos["Channel(s)"] = WideText::Text_Of_U32(value);
        }
        break;
    }
    default:
        Read_GenericDescriptor_Property();
        break;
    }
    Descriptor& d = Current_Descriptor();
    // Tags that the wave and AES3 readers handle themselves end there, so the stream is counted at
    // the first property that reaches this reader, such as ChannelCount. Later ones find
    // StreamKind set.
    if (d.StreamKind == Stream_None) {
        d.StreamKind = Stream_Audio;
        Raise_Streams_Countdown();
    }
}

// Supplies the two values by which Choose_Piece_Size cuts clip-wrapped PCM into edit units: the
// byte rate and the size of a sample frame.
void File_Mxf::Read_WaveDescriptor_Property()
{
    switch (Local_Tag) {
    case 0x3D09: { // AvgBps
        std::uint32_t value;
        Take_U32_BE(value);
        if (Current_Element_Is_Sound()) {
            Descriptor& d = Current_Descriptor();
            // Widened before the multiplication, as 0x20000000 bytes per second times 8 no longer
            // fits 32 bits. 192000 bytes per second are written as 1536000.
            d.Infos["BitRate"] = WideText::Text_Of_U64(std::uint64_t(value) * 8);
            // Divided by SampleRate, this is the size of an edit unit in a clip: 192000 bytes at
            // 25 units per second make 7680.
            d.Byte_Rate = value;
        }
        break;
    }
    case 0x3D0A: { // BlockAlign
        std::uint16_t value;
        Take_U16_BE(value);
        // Piece ends are rounded down to a multiple of this. At 192000 bytes per second and
        // 30000/1001 units, the first end is 6406 and becomes 6404 with a BlockAlign of 4. With 0
        // or 0xFFFF, Choose_Piece_Size does not cut by byte rate.
        if (Current_Element_Is_Sound())
            Current_Descriptor().BlockAlign = value;
        break;
    }
    case 0x3D0B: // SequenceOffset
        Pass_Bytes(1);
        break;
    case 0x3D29: // PeakEnvelopeVersion
    case 0x3D2A: // PeakEnvelopeFormat
    case 0x3D2B: // PointsPerPeakValue
    case 0x3D2C: // PeakEnvelopeBlockSize
    case 0x3D2D: // PeakChannels
    case 0x3D2E: // PeakFrames
        Pass_Bytes(4);
        break;
    case 0x3D2F: // PeakOfPeaksPosition
    case 0x3D30: // PeakEnvelopeTimestamp
        Pass_Bytes(8);
        break;
    case 0x3D31: // PeakEnvelopeData
        Skip_Property_Value();
        break;
    case 0x3D32: // ChannelAssignment
        Pass_Bytes(16);
        break;
    default:
        Read_GenericSoundDescriptor_Property();
        break;
    }
}

// Tags go down the chain AES3, wave, sound, generic until a reader knows them. A tag handled here
// never reaches the others, so each tag is consumed once.
void File_Mxf::Read_AES3Descriptor_Property()
{
    switch (Local_Tag) {
    case 0x3D08: // AuxBitsMode
    case 0x3D0D: // Emphasis
        Pass_Bytes(1);
        break;
    case 0x3D0F: // BlockStartOffset
        Pass_Bytes(2);
        break;
    case 0x3D10: // ChannelStatusMode
    case 0x3D11: // FixedChannelStatusData
    case 0x3D12: // UserDataMode
    case 0x3D13: // FixedUserData
        Skip_Property_Value();
        break;
    default:
        Read_WaveDescriptor_Property();
        break;
    }
}

// ---- Multiple and data descriptors -----------------------------------------------------------

void File_Mxf::Read_MultipleDescriptor_Property()
{
    // Other tags go directly to the generic reader, which does not raise the stream count: the
    // multiple descriptor itself is not a stream, the descriptors it lists are counted when their
    // own sets are read.
    if (Local_Tag == 0x3F01) // SubDescriptorUIDs
        Read_Uid_Batch(&Current_Descriptor().SubDescriptors);
    else
        Read_GenericDescriptor_Property();
}

void File_Mxf::Read_DataDescriptor_Property()
{
    Read_GenericDescriptor_Property();
    Descriptor& d = Current_Descriptor();
    // Data_Kind, not StreamKind, tells here whether the record has been counted; StreamKind is
    // left alone. The first property finds 0 and raises the count, later ones find 7 and do not.
    if (d.Data_Kind == 0) {
        d.Data_Kind = 7;
        Raise_Streams_Countdown();
    }
}

} // namespace QuorvintaLib
