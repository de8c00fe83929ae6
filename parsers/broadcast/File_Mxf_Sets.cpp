// File_Mxf: the structural metadata sets of the header metadata (SMPTE 377M): preface,
// identification, content storage, packages, tracks, sequences, source clips, time-code
// components, descriptive metadata segments and locators. Each reader chooses by the
// local tag of the property; the set loop passes over what a reader leaves unread.
#include "parsers/broadcast/File_Mxf.h"

#include <cstdio>

#include "config/Field_Index.h"

namespace QuorvintaLib {

namespace {

// Puts a field's index, a std::size_t, into the signed 32-bit form in which it is handed to
// Put_Field.
constexpr std::int32_t I(std::size_t field) { return std::int32_t(field); }

// Ties a set's kind to the member function that reads one property of such a set. The rows need
// one common signature, which is why the package and track readers, which take an argument, are
// reached through thin wrappers.
struct Set_Row {
    std::uint8_t Kind; // byte 14 of the set's key
    File_Mxf::Property_Reader Reader;
};

// Header metadata sets, 06 0E 2B 34 02 53 01 01 0D 01 01 01 01 01 xx 00, by xx; the
// descriptor sets are read in File_Mxf_Descriptors.cpp.
constexpr Set_Row Set_Rows[] = {
    {0x0F, &File_Mxf::Read_Sequence_Property},
    {0x11, &File_Mxf::Read_SourceClip_Property},
    {0x14, &File_Mxf::Read_TimecodeComponent_Property},
    {0x18, &File_Mxf::Read_ContentStorage_Property},
    {0x23, &File_Mxf::Read_EssenceContainerData_Property},
    {0x28, &File_Mxf::Read_CDCIDescriptor_Property},
    {0x29, &File_Mxf::Read_RGBADescriptor_Property},
    {0x2F, &File_Mxf::Read_Preface_Property},
    {0x30, &File_Mxf::Read_Identification_Property},
    {0x32, &File_Mxf::Read_NetworkLocator_Property},
    {0x33, &File_Mxf::Read_TextLocator_Property},
    {0x36, &File_Mxf::Read_MaterialPackage_Property},
    {0x37, &File_Mxf::Read_SourcePackage_Property},
    {0x39, &File_Mxf::Read_EventTrack_Property},
    {0x3A, &File_Mxf::Read_StaticTrack_Property},
    {0x3B, &File_Mxf::Read_TimelineTrack_Property},
    {0x41, &File_Mxf::Read_DMSegment_Property},
    {0x42, &File_Mxf::Read_GenericSoundDescriptor_Property},
    {0x44, &File_Mxf::Read_MultipleDescriptor_Property},
    {0x47, &File_Mxf::Read_AES3Descriptor_Property},
    {0x48, &File_Mxf::Read_WaveDescriptor_Property},
    {0x51, &File_Mxf::Read_MPEG2VideoDescriptor_Property},
    {0x5A, &File_Mxf::Read_JPEG2000SubDescriptor_Property},
    {0x5B, &File_Mxf::Read_DataDescriptor_Property}, // VBI
    {0x5C, &File_Mxf::Read_DataDescriptor_Property}, // ANC
};

} // namespace

// A linear search by kind. The kinds in the table are all different, so the order of its rows
// doesn't matter, and a new set needs only a row and a reader.
File_Mxf::Property_Reader File_Mxf::Set_Property_Reader(std::uint8_t set_kind)
{
    for (const Set_Row& row : Set_Rows)
        if (row.Kind == set_kind)
            return row.Reader;
    // A kind without a row gives null, which callers must test before use;
    // Read_Header_Metadata_Set then reads nothing of the set.
    return nullptr;
}

// The last word of the key holds its bytes 12 to 15. The shift drops byte 15 and the cast keeps
// byte 14: a preface key ending in 01 01 2F 00 gives 0x2F and so Read_Preface_Property.
void File_Mxf::Read_Header_Metadata_Set()
{
    if (const Property_Reader reader = Set_Property_Reader(std::uint8_t(Current_Key[3] >> 8)))
        Read_Local_Set(reader);
}

// The rest holds month, day, hour, minute, second and a count of 4 ms steps, hence the last
// factor: 25 gives ".100". No range is checked here; callers refuse a zero month or day.
WideText File_Mxf::Timestamp_Text(std::uint16_t year, const std::uint8_t (&rest)[6])
{
    // Even with every byte at its maximum the text takes 30 characters and a terminator, so it
    // isn't cut.
    char text[48];
    std::snprintf(text, sizeof text, "%u-%02u-%02u %02u:%02u:%02u.%03u", unsigned(year), unsigned(rest[0]),
                  unsigned(rest[1]), unsigned(rest[2]), unsigned(rest[3]), unsigned(rest[4]), unsigned(rest[5]) * 4);
    return WideText::Text_Of_Utf8(text);
}

// ---- Shared properties ---------------------------------------------------------------

void File_Mxf::Read_Generic_Property()
{
    // The fallback of nearly all set readers, for the properties that sets have in common. A tag
    // unknown here too is left unread, for the set loop to pass over.
    switch (Local_Tag) {
    case 0x0102: // GenerationUID
        Pass_Bytes_Strict(16);
        break;
    // The other readers file their values under Current_InstanceUID as it stands at that moment,
    // so it must be in place before they run for a value to reach the right record.
    case 0x3C0A:
        Read_InstanceUID();
        break;
    default:
        break;
    }
}

// Serves sequences, source clips, time-code components and descriptive segments alike: all of them
// keep their duration in Components, under their own InstanceUID.
void File_Mxf::Read_Component_Duration()
{
    // All ones means unknown and leaves the record alone. Other values from 2^63 up turn negative
    // in the cast, and Fill_Component writes no duration for those.
    std::uint64_t value;
    Take_U64_BE(value);
    if (Current_Element_Is_Sound() && value != All_Ones)
        Components[Current_InstanceUID].Duration = std::int64_t(value);
}

// ---- Preface and identification ------------------------------------------------------

void File_Mxf::Read_Preface_Property()
{
    switch (Local_Tag) {
    case 0x3B02: { // LastModifiedDate
        std::uint16_t year;
        std::uint8_t rest[6];
        Take_U16_BE(year);
        for (std::uint8_t& byte : rest)
            Take_U8(byte);
        // A stamp with month or day 0 is no date (writers leave the property zero when
        // they know none): it writes nothing and leaves an earlier date alone.
        if (Current_Element_Is_Sound() && rest[0] != 0 && rest[1] != 0)
            Put_Field(Stream_General, 0, I(Field_General::Encoded_Date), Timestamp_Text(year, rest), true);
        break;
    }
    // The preface's links are filed under Preface_InstanceUID, not Current_InstanceUID;
    // Fill_Preface later starts its walk from that same value.
    case 0x3B03: {
        Unsigned128 uid;
        Take_U128_BE(uid);
        if (Current_Element_Is_Sound())
            Prefaces[Preface_InstanceUID].ContentStorage = uid;
        break;
    }
    case 0x3B05: // Version
        Pass_Bytes(2);
        break;
    case 0x3B06:
        // Indexing the map creates the preface's record before the batch is read, so the record
        // exists even if the batch turns out damaged.
        Read_Uid_Batch(&Prefaces[Preface_InstanceUID].Identifications);
        break;
    case 0x3B07: // ObjectModelVersion
        Pass_Bytes(4);
        break;
    case 0x3B08: {
        Unsigned128 uid;
        Take_U128_BE(uid);
        if (Current_Element_Is_Sound())
            Prefaces[Preface_InstanceUID].PrimaryPackage = uid;
        break;
    }
    // One value for the whole file: the last sound one read becomes the General profile in
    // On_Conclude.
    case 0x3B09: {
        Unsigned128 pattern;
        Take_Ul(pattern);
        if (Current_Element_Is_Sound())
            OperationalPattern = pattern;
        break;
    }
    case 0x3B0A: { // EssenceContainers: the labels are left to the set loop
        // Only the 8 bytes ahead of the labels are read. With 2 labels of 16 bytes, 32 bytes
        // remain for the set loop to pass over.
        std::uint32_t count;
        std::uint32_t item_length;
        Take_U32_BE(count);
        Take_U32_BE(item_length);
        break;
    }
    case 0x3B0B: // DMSchemes
        Pass_Batch(16, false);
        break;
    default:
        Read_Generic_Property();
        // The copy must follow the generic reader, which has just taken in this set's InstanceUID;
        // made earlier, it would keep the UID of the set before. Where several prefaces are read,
        // the last one is the one walked.
        if (Local_Tag == 0x3C0A)
            Preface_InstanceUID = Current_InstanceUID;
        break;
    }
}

void File_Mxf::Read_Identification_Property()
{
    // Shared by the three text properties, with the target chosen by member pointer. The text
    // takes up the whole property, so Local_Length is its size. An unsound read leaves the earlier
    // value in place.
    auto text = [this](WideText Identification::*field) {
        WideText value;
        Take_Text_Utf16_BE(Local_Length, value);
        if (Current_Element_Is_Sound())
            Identifications[Current_InstanceUID].*field = value;
    };
    switch (Local_Tag) {
    case 0x3C01:
        text(&Identification::CompanyName);
        break;
    case 0x3C02:
        text(&Identification::ProductName);
        break;
    case 0x3C03: { // ProductVersion: major, minor, patch, build, release
        std::uint16_t numbers[5];
        for (std::uint16_t& number : numbers)
            Take_U16_BE(number);
        if (Current_Element_Is_Sound()) {
            // Five numbers of up to 5 digits, 4 dots and the terminator need 30 bytes at most. All
            // five are written, zeros included: 4, 2, 1, 0, 1 gives "4.2.1.0.1".
            // Fill_Identification prefers this text to VersionString whenever it isn't empty.
            char version[40];
            std::snprintf(version, sizeof version, "%u.%u.%u.%u.%u", unsigned(numbers[0]), unsigned(numbers[1]),
                          unsigned(numbers[2]), unsigned(numbers[3]), unsigned(numbers[4]));
            Identifications[Current_InstanceUID].ProductVersion = WideText::Text_Of_Utf8(version);
        }
        break;
    }
    case 0x3C04:
        text(&Identification::VersionString);
        break;
    case 0x3C05: // ProductUID
    case 0x3C09: // ThisGenerationUID
        Pass_Bytes_Strict(16);
        break;
    case 0x3C06: // ModificationDate
        Pass_Bytes(8);
        break;
    case 0x3C07: // ToolkitVersion
        Pass_Bytes(10);
        break;
    case 0x3C08: { // Platform
        WideText platform;
        Take_Text_Utf16_BE(Local_Length, platform);
        break;
    }
    // This reader doesn't fall back on Read_Generic_Property, so it needs its own case for the
    // InstanceUID; without it the texts would be filed under another set's UID.
    case 0x3C0A:
        Read_InstanceUID();
        break;
    default:
        break;
    }
}

// ---- Content storage and packages ----------------------------------------------------

void File_Mxf::Read_ContentStorage_Property()
{
    switch (Local_Tag) {
    case 0x1901:
        // The order of the list is kept in the walk: Fill_ContentStorage fills the packages one
        // after the other as they stand here.
        Read_Uid_Batch(&Content_Storages[Current_InstanceUID].Packages);
        break;
    case 0x1902: // EssenceContainerData
        Pass_Batch(16, true);
        break;
    default:
        Read_Generic_Property();
        break;
    }
}

void File_Mxf::Read_EssenceContainerData_Property()
{
    switch (Local_Tag) {
    // A UMID is 32 bytes long, passed here as two halves of 16. Neither is stored.
    case 0x2701: { // LinkedPackageUID, a UMID
        Pass_Bytes_Strict(16);
        Unsigned128 second_half;
        Take_U128_BE(second_half);
        break;
    }
    case 0x3F06: // IndexSID
    case 0x3F07: // BodySID
        Pass_Bytes(4);
        break;
    default:
        Read_Generic_Property();
        break;
    }
}

void File_Mxf::Read_Package_Property(bool source)
{
    switch (Local_Tag) {
    case 0x4401: {
        Umid umid;
        Take_Umid(umid);
        if (Current_Element_Is_Sound())
            Packages[Current_InstanceUID].PackageUID = umid;
        break;
    }
    case 0x4402: { // Name
        WideText name;
        Take_Text_Utf16_BE(Local_Length, name);
        break;
    }
    case 0x4403:
        // Fill_Package goes through these tracks first and turns to the package's descriptor after
        // them.
        Read_Uid_Batch(&Packages[Current_InstanceUID].Tracks);
        break;
    case 0x4404: // PackageModifiedDate
    case 0x4405: // PackageCreationDate
        Pass_Bytes(8);
        break;
    // Only a source package has its descriptor link read. In a material package the tag falls
    // through to the generic reader, which leaves it unread.
    case 0x4701:
        if (source) {
            Unsigned128 uid;
            Take_U128_BE(uid);
            if (Current_Element_Is_Sound())
                Packages[Current_InstanceUID].Descriptor = uid;
            break;
        }
        [[fallthrough]];
    default:
        Read_Generic_Property();
        break;
    }
    // Any property of a source package set marks its record, also one read short.
    if (source)
        Packages[Current_InstanceUID].IsSourcePackage = true;
}

// A material package's record keeps IsSourcePackage untouched. Fill_Package therefore passes it
// by, and Fill_Unreached_Essences counts its tracks as material ones.
void File_Mxf::Read_MaterialPackage_Property() { Read_Package_Property(false); }
void File_Mxf::Read_SourcePackage_Property() { Read_Package_Property(true); }

// ---- Tracks --------------------------------------------------------------------------

void File_Mxf::Read_Track_Property(int kind)
{
    // A static track comes in as 2 and matches neither constant, so edit rate and origin tags in
    // its set go on to the generic reader, which leaves them unread.
    constexpr int Timeline = 0;
    constexpr int Event = 1;
    switch (Local_Tag) {
    case 0x4801: {
        std::uint32_t value;
        Take_U32_BE(value);
        if (Current_Element_Is_Sound()) {
            Track& track = Tracks[Current_InstanceUID];
            // 0xFFFFFFFF stands for "not set". The first track ID read stays, even if the same set
            // is read again, while name, sequence and track number take the latest sound value.
            if (track.TrackID == 0xFFFFFFFF)
                track.TrackID = value;
        }
        return;
    }
    case 0x4802: {
        WideText name;
        Take_Text_Utf16_BE(Local_Length, name);
        if (Current_Element_Is_Sound())
            Tracks[Current_InstanceUID].TrackName = name;
        return;
    }
    case 0x4803: {
        Unsigned128 uid;
        Take_U128_BE(uid);
        if (Current_Element_Is_Sound())
            Tracks[Current_InstanceUID].Sequence = uid;
        return;
    }
    case 0x4804: {
        std::uint32_t value;
        Take_U32_BE(value);
        if (Current_Element_Is_Sound()) {
            Tracks[Current_InstanceUID].TrackNumber = value;
            // A single sound track number, even 0, makes Assign_Track_Numbers leave all tracks as
            // they are; its matching by descriptor kind is for files where no track gave one.
            TrackNumber_Seen = true;
        }
        return;
    }
    case 0x4B01: // EditRate
        if (kind == Timeline) {
            std::uint32_t numerator;
            std::uint32_t denominator;
            Take_U32_BE(numerator);
            Take_U32_BE(denominator);
            if (Current_Element_Is_Sound())
                Tracks[Current_InstanceUID].EditRate = denominator ? double(numerator) / double(denominator) : 0;
            return;
        }
        break;
    case 0x4B02: // Origin
        if (kind == Timeline) {
            Pass_Bytes(8);
            return;
        }
        break;
    case 0x4901: // EventEditRate
    case 0x4902: // EventOrigin
        // Both properties take 8 bytes, the rate as two 32-bit numbers and the origin as one
        // 64-bit number, so one skip does for either.
        if (kind == Event) {
            Pass_Bytes(8);
            return;
        }
        break;
    default:
        break;
    }
    Read_Generic_Property();
}

void File_Mxf::Read_TimelineTrack_Property() { Read_Track_Property(0); }
void File_Mxf::Read_EventTrack_Property() { Read_Track_Property(1); }
void File_Mxf::Read_StaticTrack_Property() { Read_Track_Property(2); }

// ---- Components ----------------------------------------------------------------------

void File_Mxf::Read_Sequence_Property()
{
    switch (Local_Tag) {
    case 0x0201: // DataDefinition
        break;
    case 0x0202:
        Read_Component_Duration();
        break;
    case 0x1001:
        // Index_Walk_Records turns this list round, so that the sequences holding a component can
        // be found from the component.
        Read_Uid_Batch(&Components[Current_InstanceUID].StructuralComponents);
        break;
    default:
        Read_Generic_Property();
        break;
    }
}

void File_Mxf::Read_SourceClip_Property()
{
    switch (Local_Tag) {
    case 0x0201: // DataDefinition
        break;
    case 0x0202:
        Read_Component_Duration();
        break;
    case 0x1101: {
        Umid umid;
        Take_Umid(umid);
        // Index_Walk_Records files the clip under the first half of this UMID.
        if (Current_Element_Is_Sound())
            Components[Current_InstanceUID].SourcePackageID = umid;
        break;
    }
    case 0x1102: {
        std::uint32_t value;
        Take_U32_BE(value);
        if (Current_Element_Is_Sound()) {
            Component& clip = Components[Current_InstanceUID];
            // As with a track's own ID, the first value stays and 0xFFFFFFFF means that none was
            // read.
            if (clip.SourceTrackID == 0xFFFFFFFF)
                clip.SourceTrackID = value;
        }
        break;
    }
    case 0x1201: // StartPosition
        Pass_Bytes(8);
        break;
    default:
        Read_Generic_Property();
        break;
    }
}

// Start time in seconds, which a time seek takes off the requested time. Callers must have both
// the start and a base other than 0. It starts afresh from the frame count, so repeated calls
// don't pile up the drop-frame factor: 107892 frames at base 30 give 3596.4 s, or 3599.9964 s with
// drop-frame.
void File_Mxf::Recompute_Start_Delay()
{
    Start_Delay = double(TimeCode_Start) / double(TimeCode_Base);
    if (TimeCode_DropFrame)
        Start_Delay = Start_Delay * 1001 / 1000;
}

void File_Mxf::Read_TimecodeComponent_Property()
{
    // The start time of the last time-code component read is the one that counts.
    if (Element_Cursor == 4) {
        // A property opens with a 2-byte tag and a 2-byte length, so a cursor of 4 marks the first
        // property of the set, whatever its tag. Without this reset, a start or base of the
        // previous component could be paired with one of this set, and the drop-frame flag, which
        // is otherwise only ever raised, would carry over.
        TimeCode_Start = All_Ones;
        TimeCode_Base = 0;
        TimeCode_DropFrame = false;
        Start_Delay = 0;
    }
    switch (Local_Tag) {
    case 0x0201: // DataDefinition
        break;
    case 0x0202:
        Read_Component_Duration();
        break;
    case 0x1501: { // StartTimecode, in frames
        std::uint64_t value;
        Take_U64_BE(value);
        if (Current_Element_Is_Sound() && value != All_Ones) {
            TimeCode_Start = value;
            // Start and base may come in either order: whichever is read second finds the other in
            // place and computes the delay.
            if (TimeCode_Base != 0)
                Recompute_Start_Delay();
        }
        break;
    }
    case 0x1502: { // RoundedTimecodeBase
        std::uint16_t value;
        Take_U16_BE(value);
        // The base is a divisor in Recompute_Start_Delay, so 0 must not get through; 0xFFFF is
        // refused as well, and the base then stays as it was.
        if (Current_Element_Is_Sound() && value != 0 && value != 0xFFFF) {
            TimeCode_Base = value;
            if (TimeCode_Start != All_Ones)
                Recompute_Start_Delay();
        }
        break;
    }
    case 0x1503: { // DropFrame
        std::uint8_t value;
        Take_U8(value);
        if (Current_Element_Is_Sound() && value != 0 && value != 0xFF) {
            TimeCode_DropFrame = true;
            // Needed when start and base came before this flag. If either is still to come, the
            // delay is 0 here and Recompute_Start_Delay applies the factor later, so the order of
            // the three properties doesn't change the result.
            if (Start_Delay != 0)
                Start_Delay = Start_Delay * 1001 / 1000;
        }
        break;
    }
    default:
        Read_Generic_Property();
        break;
    }
}

void File_Mxf::Read_DMSegment_Property()
{
    switch (Local_Tag) {
    case 0x0201: // DataDefinition
        break;
    case 0x0202:
        // The duration goes to Components, while the segment's framework and track IDs go to
        // Dm_Segments, both under the same UID.
        Read_Component_Duration();
        break;
    case 0x6101: {
        Unsigned128 uid;
        Take_U128_BE(uid);
        if (Current_Element_Is_Sound())
            Dm_Segments[Current_InstanceUID].DMFramework = uid;
        break;
    }
    case 0x6102:
        // Index_Walk_Records lists the segment's framework under each of these track IDs, which
        // lets a track find its descriptive metadata.
        Read_U32_Batch(Dm_Segments[Current_InstanceUID].TrackIDs);
        break;
    default:
        Read_Generic_Property();
        break;
    }
}

// ---- Locators ------------------------------------------------------------------------

void File_Mxf::Read_NetworkLocator_Property()
{
    // A network locator has one property of its own; any other tag goes to the generic reader,
    // which also takes in the InstanceUID that the text is filed under.
    if (Local_Tag != 0x4001) {
        Read_Generic_Property();
        return;
    }
    WideText url;
    Take_Text_Utf16_BE(Local_Length, url);
    if (Current_Element_Is_Sound())
        Locators[Current_InstanceUID].Text = url;
}

void File_Mxf::Read_TextLocator_Property()
{
    if (Local_Tag != 0x4101) {
        Read_Generic_Property();
        return;
    }
    WideText name;
    Take_Text_Utf16_BE(Local_Length, name);
    if (Current_Element_Is_Sound()) {
        // Both locator kinds share one map and one text member, so this flag is what tells a name
        // from a URL.
        Locator& locator = Locators[Current_InstanceUID];
        locator.Text = name;
        locator.IsTextLocator = true;
    }
}

} // namespace QuorvintaLib
