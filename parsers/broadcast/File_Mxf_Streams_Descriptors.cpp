// File_Mxf: what a source package's essence descriptor says, written into the stream
// the package's track made (or into a stream made for it when none matches): the
// picture size and its display window, the aspect ratio, the frame rate, the active
// format, the PCM bit rate and the descriptor's other texts; and the links of its
// locators to that stream.
#include "parsers/broadcast/File_Mxf.h"

#include "parsers/text/AfdBarData_Names.h"

namespace QuorvintaLib {

namespace {

WideText Decimal(std::uint64_t value) { return WideText::Text_Of_U64(value); }

// Marks a number that was never set: track links, track IDs, sizes and offsets are tested against
// it before use, since Decimal would otherwise write it into a field as 4294967295.
constexpr std::uint32_t Unknown = 0xFFFFFFFF;

// Gives null for an absent name, so callers can tell absent from empty. The pointer aims into the
// descriptor's own Infos and must not be kept past an erase of that entry.
const WideText* Info_Of(const File_Mxf::Descriptor& descriptor, const char* name)
{
    const auto found = descriptor.Infos.find(name);
    return found != descriptor.Infos.end() ? &found->second : nullptr;
}

} // namespace

// Works by recursion: a descriptor with sub-descriptors only groups them, so its own fields are
// not written and each sub-descriptor is filled in its place. One without them is matched to a
// stream, which Find_Descriptor_Stream leaves in Last_Kind and Last_Position; the later steps work
// on that pair.
void File_Mxf::Fill_Descriptor(const Unsigned128& uid, const Unsigned128& package_uid)
{
    const auto found = Descriptors.find(uid);
    if (found == Descriptors.end())
        return;
    // A descriptor is filled once, however often it is listed, even among its own
    // sub-descriptors.
    if (!Walk_Descriptors_Filled.insert(uid).second)
        return;
    Descriptor& descriptor = found->second;
    if (!descriptor.SubDescriptors.empty()) {
        if (Descriptor_Depth >= Maximum_Descriptor_Depth)
            return;
        ++Descriptor_Depth;
        // The loop runs over a copy, so it stays valid whatever the recursive calls do to the
        // descriptor records.
        const std::vector<Unsigned128> subs = descriptor.SubDescriptors;
        for (const Unsigned128& sub : subs)
            Fill_Descriptor(sub, package_uid);
        // Undone after the loop, so the counter measures nesting and not the number of
        // descriptors: ten siblings at one level cost one step of depth.
        --Descriptor_Depth;
        return;
    }

    Find_Descriptor_Stream(uid, descriptor, package_uid);

    for (const Unsigned128& locator_uid : descriptor.Locators) {
        const auto locator = Locators.find(locator_uid);
        if (locator == Locators.end() || locator->second.IsTextLocator || locator->second.Text.empty())
            continue;
        // The link is the search result as it stands, position -1 included. The track ID is read
        // after the search because the search itself may have set it.
        locator->second.StreamKind = Last_Kind;
        locator->second.StreamPos = Last_Position;
        locator->second.LinkedTrackID = descriptor.LinkedTrackID;
    }

    // With a single essence, an unmatched descriptor goes to the only Video stream, else to the
    // only Audio stream, whatever kind it declares. One Video and eight Audio streams give the
    // Video stream; no Video and one Audio give the Audio stream.
    if (Last_Position == -1 && Essences.size() == 1) {
        if (Count_Items(Stream_Video) == 1) {
            Last_Kind = Stream_Video;
            Last_Position = 0;
        } else if (Count_Items(Stream_Audio) == 1) {
            Last_Kind = Stream_Audio;
            Last_Position = 0;
        }
    }
    // A position that names no stream (a record's hint gone stale) is none: its writes
    // would wait for the next stream made, whatever it is.
    if (Last_Kind == Stream_None || Last_Position < 0 || std::uint32_t(Last_Position) >= Count_Items(Last_Kind))
        return;
    // Reads its target from Last_Kind and Last_Position without checking them, so it must stay
    // behind the range test above.
    Fill_Descriptor_Fields(descriptor);

    const StreamCategory kind = Last_Kind;
    const std::uint32_t position = std::uint32_t(Last_Position);
    // Tested after the descriptor's fields are in, so a Format they supplied wins. The container
    // label concerns the file as a whole and can be pinned on a stream only when there is one
    // descriptor and one stream of the kind.
    if (Read_Field_Named(kind, position, "Format").empty() && Descriptors.size() == 1 && Count_Items(kind) == 1)
        Put_Field_Named_Utf8(kind, position, "Format", Mxf_EssenceContainer_Name(Container_Ul), true);
}

// Tries the surest match first and stops at the first that applies: the recorded position, the
// linked track's ID, the lone stream of a lone descriptor. After these, an unlinked descriptor is
// traced through the clips of its package, and a linked one gets a new stream. The result is left
// in Last_Kind and Last_Position; -1 means no stream was found.
void File_Mxf::Find_Descriptor_Stream(const Unsigned128& uid, Descriptor& descriptor, const Unsigned128& package_uid)
{
    // A recorded position is taken without a range test here; Fill_Descriptor makes that test
    // before anything is written.
    Last_Kind = descriptor.StreamKind;
    Last_Position = descriptor.StreamPos;
    if (Last_Position != -1)
        return;

    // The stream whose ID is the linked track's.
    const StreamCategory kind = descriptor.StreamKind;
    if (descriptor.LinkedTrackID != Unknown && kind < Stream_None) {
        const WideText id = Decimal(descriptor.LinkedTrackID);
        for (std::uint32_t p = 0, count = Count_Items(kind); p < count; ++p)
            if (Read_Field_Named(kind, p, "ID") == id) {
                Last_Position = std::int32_t(p);
                return;
            }
    }
    // One descriptor and one stream of its kind belong together even when the IDs differ or no
    // track is linked.
    if (kind < Stream_None && Descriptors.size() == 1 && Count_Items(kind) == 1) {
        Last_Position = 0;
        return;
    }

    if (descriptor.LinkedTrackID == Unknown) {
        // The tracks whose sequences hold a source clip of this package: the stream with
        // a track's ID, or one made for it when the essence is elsewhere (the
        // descriptor's locators name it).
        const auto package = Packages.find(package_uid);
        if (package == Packages.end())
            return;
        // The walk climbs from the clips that refer to the package to the sequences holding each
        // clip, then to the tracks owning each sequence. A gap at one level skips that branch
        // only.
        const auto clips = Walk_Clips_By_Package.equal_range(package->second.PackageUID.First);
        for (auto clip = clips.first; clip != clips.second; ++clip) {
            const auto sequences = Walk_Sequences_Of_Component.find(clip->second);
            if (sequences == Walk_Sequences_Of_Component.end())
                continue;
            for (const Unsigned128& sequence : sequences->second) {
                const auto tracks = Walk_Tracks_Of_Sequence.find(sequence);
                if (tracks == Walk_Tracks_Of_Sequence.end())
                    continue;
                for (const Unsigned128& track_uid : tracks->second) {
                    const Track& track = Tracks[track_uid];
                    const WideText id = Decimal(track.TrackID);
                    // Reset for each track, so a match from an earlier track is not mistaken for
                    // this one's. What remains after the loops is therefore the outcome of the
                    // last track visited.
                    Last_Kind = Stream_None;
                    Last_Position = -1;
                    // No early exit: if several streams carry the ID, the last one in kind and
                    // position order is kept, unlike the search by linked track above, which takes
                    // the first.
                    for (std::uint32_t k = Stream_Video; k < Stream_None; ++k)
                        for (std::uint32_t p = 0, count = Count_Items(StreamCategory(k)); p < count; ++p)
                            if (Read_Field_Named(StreamCategory(k), p, "ID") == id) {
                                Last_Kind = StreamCategory(k);
                                Last_Position = std::int32_t(p);
                            }
                    if (Last_Kind != Stream_None || descriptor.Locators.empty() || kind == Stream_None)
                        continue;
                    Create_Stream(kind);
                    if (track.TrackID == Unknown || Last_Position < 0)
                        continue;
                    // Only the first track to get here becomes the descriptor's link; later ones
                    // still get their stream but leave the link alone.
                    if (descriptor.LinkedTrackID == Unknown) {
                        descriptor.LinkedTrackID = track.TrackID;
                        Link_Descriptor(uid, track.TrackID);
                    }
                    Put_Field_Named(kind, std::uint32_t(Last_Position), "ID", Decimal(track.TrackID));
                    Put_Field_Named(kind, std::uint32_t(Last_Position), "Title", track.TrackName);
                }
            }
        }
        return;
    }

    // A linked track without a stream (its essence is in another file): a stream of its
    // own, numbered apart from another descriptor linked to the same track.
    if (!Locators.empty())
        if (const Unsigned128* first = Descriptor_Uid_Linked_To(descriptor.LinkedTrackID); first && *first < uid)
            ++Duplicate_LinkedTrackID_Count;
    if (kind == Stream_None)
        return;
    // The ID is the track number plus the running duplicate count: track 2 gives "2" while the
    // count is 0 and "3" once it is 1. The sum is made in 64 bits so that it cannot wrap at 32.
    const std::int32_t created = Create_Stream(kind);
    if (created >= 0)
        Put_Field_Named(kind, std::uint32_t(created), "ID",
                        Decimal(std::uint64_t(descriptor.LinkedTrackID) + Duplicate_LinkedTrackID_Count));
}

// Stored sizes fill empty fields first, because the display sizes are then compared with what the
// stream holds. With an empty Height, a stored 1088 and a display height of 1080, Height becomes
// 1088, then Height_Original takes 1088 and Height ends as 1080.
void File_Mxf::Fill_Picture_Size(Descriptor& descriptor, std::uint32_t position)
{
    const StreamCategory v = Stream_Video;
    if (descriptor.Width != Unknown && Read_Field_Named(v, position, "Width").empty())
        Put_Field_Named(v, position, "Width", Decimal(descriptor.Width), true);
    if (descriptor.Width_Display != Unknown
        && descriptor.Width_Display != Read_Field_Named(v, position, "Width").Parse_U64()) {
        // Saved before Width is replaced below, or the stored width would be lost.
        Put_Field_Named(v, position, "Width_Original", Read_Field_Named(v, position, "Width"), true);
        if (Read_Field_Named(v, position, "PixelAspectRatio_Original").empty())
            Put_Field_Named(v, position, "PixelAspectRatio_Original", Read_Field_Named(v, position, "PixelAspectRatio"),
                            true);
        // This ratio went with the replaced width. The copy above is made only while
        // PixelAspectRatio_Original is empty, so when the height changes too, the second pass does
        // not overwrite the saved ratio with the field erased here.
        Erase_Field_Named(v, position, "PixelAspectRatio");
        Put_Field_Named(v, position, "Width", Decimal(descriptor.Width_Display), true);
        if (descriptor.Width_Display_Offset != Unknown)
            Put_Field_Named(v, position, "Width_Offset", Decimal(descriptor.Width_Display_Offset), true);
    }
    if (descriptor.Height != Unknown && Read_Field_Named(v, position, "Height").empty())
        Put_Field_Named(v, position, "Height", Decimal(descriptor.Height), true);
    if (descriptor.Height_Display != Unknown
        && descriptor.Height_Display != Read_Field_Named(v, position, "Height").Parse_U64()) {
        Put_Field_Named(v, position, "Height_Original", Read_Field_Named(v, position, "Height"), true);
        if (Read_Field_Named(v, position, "PixelAspectRatio_Original").empty())
            Put_Field_Named(v, position, "PixelAspectRatio_Original", Read_Field_Named(v, position, "PixelAspectRatio"),
                            true);
        Erase_Field_Named(v, position, "PixelAspectRatio");
        Put_Field_Named(v, position, "Height", Decimal(descriptor.Height_Display), true);
        if (descriptor.Height_Display_Offset != Unknown)
            Put_Field_Named(v, position, "Height_Offset", Decimal(descriptor.Height_Display_Offset), true);
    }
}

void File_Mxf::Fill_Descriptor_Fields(Descriptor& descriptor)
{
    const StreamCategory kind = Last_Kind;
    const std::uint32_t position = std::uint32_t(Last_Position);
    const bool video = kind == Stream_Video;
    const bool audio = kind == Stream_Audio;
    // Reads the stream afresh at each call, so the tests below see values written by the steps
    // before them.
    auto field = [&](const char* name) { return Read_Field_Named(kind, position, name); };

    // Interlaced 625-line pictures stored as two fields of 576 lines whose heights were
    // given per frame.
    const WideText* scan = Info_Of(descriptor, "ScanType");
    // Must come before Fill_Picture_Size, which uses the corrected value: a stream with Height 576
    // is left as it is, and one with no height ends with Height 576 and Height_Original 1152.
    if (scan && *scan == u"Interlaced" && descriptor.Height == 1152 && descriptor.Height_Display == 1152
        && descriptor.Width == 720)
        descriptor.Height_Display = 576;
    // The picture fields concern a picture descriptor's stream only.
    if (video)
        Fill_Picture_Size(descriptor, position);
    // Removed from the descriptor itself, so the loop below cannot write a frame rate into an
    // Audio stream.
    if (audio)
        descriptor.Infos.erase("FrameRate");
    // Fills gaps only: a value the stream already has stays. The video steps further down are the
    // exceptions, where the descriptor's depth, frame rate or aspect ratio replaces it.
    for (const auto& [name, value] : descriptor.Infos)
        if (field(name.c_str()).empty())
            Put_Field_Named(kind, position, name.c_str(), value, true);
    // The DV parser cannot read the depth from the DIF stream and assumes one for some
    // systems; the descriptor's ComponentDepth (SMPTE 377M CDCI) is the writer's word.
    if (video && field("Format") == u"DV")
        if (const WideText* depth = Info_Of(descriptor, "BitDepth"); depth && depth->Parse_U64() != 0)
            Put_Field_Named(kind, position, "BitDepth", *depth, true);

    // Goes before the general PCM formula, which would use the declared channels and depth; here
    // the sampling rate alone decides, so 48000 gives 12288000.
    if (audio && field("BitRate").empty() && field("Format") == u"PCM"
        && field("Format_Settings_Wrapping").find(u"D-10") != WideText::npos) {
        const std::uint64_t rate = field("SamplingRate").Parse_U64();
        if (rate != 0)
            Put_Field_Named(kind, position, "BitRate", Decimal(Sat_Mul(rate, 256)));
    }
    // Depth by rate by channels: 24 bits, 48000 Hz and 2 channels give 2304000. If one of them is
    // zero, no bit rate is written.
    if (audio && field("BitRate").empty() && field("Format") == u"PCM") {
        const std::uint64_t channels = field("Channel(s)").Parse_U64();
        const std::uint64_t rate = field("SamplingRate").Parse_U64();
        const std::uint64_t depth = field("BitDepth").Parse_U64();
        if (channels != 0 && rate != 0 && depth != 0)
            Put_Field_Named(kind, position, "BitRate", Decimal(Sat_Mul(Sat_Mul(depth, rate), channels)));
    }
    if (!video)
        return;

    if (field("BitRate").empty())
        Put_Field_Named(kind, position, "BitRate", field("BitRate_Nominal"));
    // A stream without a frame rate got the descriptor's in the loop above, so the texts are equal
    // and no original is recorded. The comparison is between texts: "25" and "25.000" count as
    // different.
    if (const WideText* rate = Info_Of(descriptor, "FrameRate"); rate && *rate != field("FrameRate")) {
        Put_Field_Named(kind, position, "FrameRate_Original", field("FrameRate"));
        Put_Field_Named(kind, position, "FrameRate", *rate, true);
    }
    if (const WideText* ratio = Info_Of(descriptor, "DisplayAspectRatio");
        ratio && !ratio->empty() && *ratio != field("DisplayAspectRatio")) {
        // Read before the fields change, as it becomes the original ratio below. The pixel ratio
        // is dropped because it went with the old display ratio.
        const WideText previous = field("DisplayAspectRatio");
        Erase_Field_Named(kind, position, "PixelAspectRatio");
        Put_Field_Named(kind, position, "DisplayAspectRatio", *ratio, true);
        Put_Field_Named(kind, position, "DisplayAspectRatio_Original", previous);
    }
    if (descriptor.ActiveFormat != 0xFF && field("ActiveFormatDescription").empty()) {
        const std::uint8_t code = descriptor.ActiveFormat;
        Put_Field_Named(kind, position, "ActiveFormatDescription", Decimal(code));
        if (code < 16) {
            // The same code has a different name for each picture shape, so the ratio picks the
            // table: 1.333 uses the 4:3 names and 1.778 the 16:9 names. It is read after the
            // descriptor's own ratio was applied above. A ratio outside both ranges, such as 2.35,
            // gets no name.
            const float ratio = float(field("DisplayAspectRatio").Parse_F64());
            if (ratio > 1.32f && ratio < 1.3466667f)
                Put_Field_Named_Utf8(kind, position, "ActiveFormatDescription/String", AfdBarData_Name_4_3(code), true);
            else if (ratio > 1.76f && ratio < 1.7955556f)
                Put_Field_Named_Utf8(kind, position, "ActiveFormatDescription/String", AfdBarData_Name_16_9(code),
                                     true);
        }
        // Falls back to the bare number when no name was written, for instance for a code of 16 or
        // more.
        if (field("ActiveFormatDescription/String").empty())
            Put_Field_Named(kind, position, "ActiveFormatDescription/String", Decimal(code));
    }
}

} // namespace QuorvintaLib
