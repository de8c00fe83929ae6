// File_Mxf: the streams, built once the parse concludes. The header metadata are walked
// from the preface down (SMPTE 377M): content storage, each source package, each of its
// tracks with the essence its track number names and the duration of its sequence,
// then the package's descriptor. The identification sets name the writing
// application; the operational pattern becomes the General profile.
#include "parsers/broadcast/File_Mxf.h"

#include <algorithm>

#include "config/Options_PerFile.h"
#include "parsers/disc/File__Linked_Files.h"

namespace QuorvintaLib {

File_Mxf::~File_Mxf()
{
    // The referenced files' analyses go first: they hold on to this parser. The shared
    // ancillary parser is held by its essence records and by Shared_Ancillary alike, and
    // goes with the last of them.
    ReferenceFiles.reset();
    Essences.clear();
    Shared_Ancillary.reset();
}

void File_Mxf::On_Populate_Streams()
{
    for (auto& [number, essence] : Essences)
        if (essence.Parser)
            essence.Parser->Populate_Streams();
}

// ---- Conclusion --------------------------------------------------------------------------

void File_Mxf::On_Conclude()
{
    if (References_Pending) {
        if (ReferenceFiles)
            ReferenceFiles->Process_References();
        if (!(Config && Config->Frame_Pending))
            Fill_Commercial_Names();
        return;
    }

    Finish_Sub_Parsers();
    if (Jump_Pending())
        return;
    // A conclusion that a delivered frame paused runs again from its start: the streams
    // are built by the first.
    if (Streams_Built)
        return;
    Streams_Built = true;
    Index_Walk_Records();
    Assign_Track_Numbers();

    Last_Kind = Stream_None;
    Last_Position = -1;
    Fill_Preface(Preface_InstanceUID);
    Fill_Unreached_Essences();
    Put_Field_Named_Utf8(Stream_General, 0, "Format_Profile", Mxf_OperationalPattern_Name(OperationalPattern));

    Fill_Locators();
    if (Config && Config->Read_NextPacket() && ReferenceFiles && !ReferenceFiles->Entry_List.empty()) {
        References_Pending = true;
        return;
    }
    Fill_Commercial_Names();
    Fill_Encoded_Stream_Sizes();
    Judge_Bit_Rate_Estimate();
}

void File_Mxf::Finish_Sub_Parsers()
{
    // Each sub-parser takes what this parser has read as the whole of its input, so that
    // it gives up the frame it still holds.
    const std::uint64_t size = Input_Size;
    const std::uint64_t reached = Sat_Add(Input_Position(), Element_Cursor);
    for (auto& [number, essence] : Essences) {
        File__Analyze* parser = essence.Parser.get();
        if (!parser || parser->Is_Done())
            continue;
        Input_Size = reached;
        Feed_Bytes_Child(parser, this, nullptr, 0);
        Input_Size = size;
        Conclude_Child(this, parser);
        if (Jump_Pending())
            return;
    }
}

void File_Mxf::Assign_Track_Numbers()
{
    if (TrackNumber_Seen)
        return;
    if (Tracks.empty()) {
        // Essences without any track: their sub-parsers' streams as they are.
        for (auto& [number, essence] : Essences)
            if (essence.Parser) {
                Absorb_Parser_Streams(essence.Parser.get());
                essence.Stream_Finish_Done = true;
            }
        return;
    }
    // No track gave its track number: each track takes the first essence of its
    // descriptor's kind not yet taken. The essences are taken in track-number order, so
    // one cursor per kind walks them once.
    std::map<StreamCategory, std::map<std::uint32_t, Essence>::iterator> cursors;
    for (auto& [uid, track] : Tracks) {
        const Descriptor* descriptor = Descriptor_Linked_To(track.TrackID);
        if (!descriptor || descriptor->StreamKind == Stream_None)
            continue;
        auto [at, fresh] = cursors.try_emplace(descriptor->StreamKind, Essences.begin());
        auto& cursor = at->second;
        while (cursor != Essences.end()
               && (cursor->second.StreamKind != descriptor->StreamKind || cursor->second.Track_Number_Assigned))
            ++cursor;
        if (cursor == Essences.end())
            continue;
        track.TrackNumber = cursor->first;
        cursor->second.Track_Number_Assigned = true;
    }
}

void File_Mxf::Fill_Unreached_Essences()
{
    // One damaged key (of the preface, the content storage or a package) keeps the walk
    // from an essence whose elements were read: it is filled from the track that names
    // it, through that track's source package when one lists it (else with the
    // descriptor linked to the track), or else its sub-parser's streams are taken as
    // they are.
    std::vector<std::uint32_t> numbers;
    for (const auto& [number, essence] : Essences) {
        const File__Analyze* parser = essence.Parser.get();
        if (essence.Stream_Finish_Done || !parser)
            continue;
        std::uint32_t streams = 0;
        for (std::uint32_t kind = Stream_Video; kind < Stream_None; ++kind)
            streams += parser->Count_Items(StreamCategory(kind));
        if (streams != 0)
            numbers.push_back(number);
    }
    // A track of a material package names no essence of its own: one named by such a
    // track alone stays without a stream, as a material package alone yields none.
    std::set<Unsigned128> material_tracks;
    for (const auto& [uid, package] : Packages)
        if (!package.IsSourcePackage)
            material_tracks.insert(package.Tracks.begin(), package.Tracks.end());
    std::set<const File__Analyze*> absorbed;
    for (const std::uint32_t number : numbers) {
        const Unsigned128* track_uid = nullptr;
        bool material = false;
        for (const auto& [uid, track] : Tracks) {
            if (track.TrackNumber != number)
                continue;
            if (material_tracks.count(uid))
                material = true;
            else
                track_uid = &uid; // the last such track, as the essence's track ID is looked up
        }
        if (!track_uid && material)
            continue;
        if (track_uid) {
            const Unsigned128* package_uid = nullptr;
            for (const auto& [uid, package] : Packages)
                if (package.IsSourcePackage && !Walk_Packages_Filled.count(uid)
                    && std::find(package.Tracks.begin(), package.Tracks.end(), *track_uid) != package.Tracks.end()) {
                    package_uid = &uid;
                    break;
                }
            if (package_uid) {
                Fill_Package(*package_uid);
            } else {
                // No package to name the descriptor: the one linked to the track.
                Fill_Track(*track_uid);
                if (const Unsigned128* descriptor = Descriptor_Uid_Linked_To(Tracks[*track_uid].TrackID))
                    Fill_Descriptor(Unsigned128(*descriptor), Unsigned128());
            }
        }
        Essence& essence = Essences[number];
        if (essence.Stream_Finish_Done || !essence.Parser)
            continue;
        if (absorbed.insert(essence.Parser.get()).second) // a shared parser once
            Absorb_Parser_Streams(essence.Parser.get());
        essence.Stream_Finish_Done = true;
    }
}

// ---- Look-ups of the walk ------------------------------------------------------------------

void File_Mxf::Index_Walk_Records()
{
    Walk_Descriptor_By_Link.clear();
    for (const auto& [uid, descriptor] : Descriptors)
        if (descriptor.LinkedTrackID != 0xFFFFFFFF)
            Walk_Descriptor_By_Link.try_emplace(descriptor.LinkedTrackID, uid);

    Walk_Frameworks_By_Track.clear();
    for (const auto& [uid, segment] : Dm_Segments)
        for (std::uint32_t id : segment.TrackIDs)
            Walk_Frameworks_By_Track[id].push_back(segment.DMFramework);

    Walk_Sequences_Of_Component.clear();
    Walk_Clips_By_Package.clear();
    for (const auto& [uid, component] : Components) {
        for (const Unsigned128& part : component.StructuralComponents) {
            std::vector<Unsigned128>& holders = Walk_Sequences_Of_Component[part];
            if (holders.empty() || holders.back() != uid)
                holders.push_back(uid); // a part listed twice in one sequence counts once
        }
        Walk_Clips_By_Package.emplace(component.SourcePackageID.First, uid);
    }
    Walk_Tracks_Of_Sequence.clear();
    for (const auto& [uid, track] : Tracks)
        Walk_Tracks_Of_Sequence[track.Sequence].push_back(uid);

    Walk_Packages_Filled.clear();
    Walk_Descriptors_Filled.clear();
}

const File_Mxf::Unsigned128* File_Mxf::Descriptor_Uid_Linked_To(std::uint32_t track_id) const
{
    if (track_id == 0xFFFFFFFF)
        return nullptr;
    const auto found = Walk_Descriptor_By_Link.find(track_id);
    if (found != Walk_Descriptor_By_Link.end())
        return &found->second;
    return nullptr;
}

File_Mxf::Descriptor* File_Mxf::Descriptor_Linked_To(std::uint32_t track_id)
{
    const Unsigned128* uid = Descriptor_Uid_Linked_To(track_id);
    if (!uid)
        return nullptr;
    const auto found = Descriptors.find(*uid);
    return found != Descriptors.end() ? &found->second : nullptr;
}

void File_Mxf::Link_Descriptor(const Unsigned128& uid, std::uint32_t track_id)
{
    const auto [at, fresh] = Walk_Descriptor_By_Link.try_emplace(track_id, uid);
    if (!fresh && uid < at->second)
        at->second = uid;
}

// ---- The walk ----------------------------------------------------------------------------

void File_Mxf::Fill_Preface(const Unsigned128& uid)
{
    const auto found = Prefaces.find(uid);
    if (found == Prefaces.end())
        return;
    const Preface& preface = found->second;
    Fill_ContentStorage(preface.ContentStorage);
    for (const Unsigned128& identification : preface.Identifications)
        Fill_Identification(identification);
}

void File_Mxf::Fill_ContentStorage(const Unsigned128& uid)
{
    const auto found = Content_Storages.find(uid);
    if (found == Content_Storages.end())
        return;
    for (const Unsigned128& package : found->second.Packages)
        Fill_Package(package);
}

void File_Mxf::Fill_Package(const Unsigned128& uid)
{
    const auto found = Packages.find(uid);
    if (found == Packages.end() || !found->second.IsSourcePackage)
        return;
    // A package the content storage lists twice gives its streams once.
    if (!Walk_Packages_Filled.insert(uid).second)
        return;
    const Package& package = found->second;
    for (const Unsigned128& track : package.Tracks)
        Fill_Track(track);
    Fill_Descriptor(package.Descriptor, uid);
}

void File_Mxf::Fill_Track(const Unsigned128& uid)
{
    const auto found = Tracks.find(uid);
    if (found == Tracks.end() || found->second.Stream_Finish_Done)
        return;
    Last_Kind = Stream_None;
    Last_Position = -1;
    Fill_Essence(found->second.TrackNumber, uid);
    // The essence may have changed the records, but never removes a track.
    Track& track = Tracks[uid];
    if (Last_Kind != Stream_None)
        Fill_Component(track.Sequence, track.EditRate);
    track.Stream_Finish_Done = true;
}

void File_Mxf::Fill_Component(const Unsigned128& uid, double edit_rate)
{
    if (Last_Kind == Stream_None || Last_Position < 0)
        return;
    const auto found = Components.find(uid);
    const std::int64_t duration = found != Components.end() ? found->second.Duration : -1;
    WideText text;
    if (duration >= 0) {
        // A negative duration other than "unknown" (all ones) is damage: nothing is
        // written, and a product past 64 bits neither.
        const std::uint64_t milliseconds = Sat_Mul(std::uint64_t(duration), 1000);
        if (edit_rate == 0 || milliseconds == All_Ones)
            return;
        text = WideText::Text_Of_F64(double(milliseconds) / edit_rate, 0);
    } else if (duration == -1) {
        // A header written before the end was known (an open header, a file written to
        // a pipe) has no duration: the index tables, read from the footer, tell how far
        // the edit units go.
        double seconds = Indexed_Seconds();
        if (!(seconds > 0) && Index_Segments.size() != 0 && Index_Segments.front().IndexEditRate > 0)
            seconds = double(Container_Units()) / Index_Segments.front().IndexEditRate;
        if (!(seconds > 0))
            return;
        text = WideText::Text_Of_F64(seconds * 1000, 0);
    } else {
        return;
    }
    static constexpr StreamCategory With_Duration[] = {Stream_General, Stream_Video, Stream_Audio, Stream_Text,
                                                       Stream_Menu};
    for (StreamCategory kind : With_Duration)
        if (Last_Kind == kind)
            Put_Field_Named(kind, std::uint32_t(Last_Position), "Duration", text, true);
}

std::uint64_t File_Mxf::Indexed_Units() const
{
    std::uint64_t units = 0;
    for (const Index_Segment& segment : Index_Segments)
        units = std::max(units, Sat_Add(segment.IndexStartPosition, segment.IndexDuration));
    return units;
}

std::uint64_t File_Mxf::Edit_Units_Of_Track(const Track* track) const
{
    if (Index_Segments.empty())
        return 0;
    bool all_counted = true;
    for (const Index_Segment& segment : Index_Segments)
        all_counted &= segment.IndexDuration != 0;
    if (all_counted)
        return Indexed_Units();
    // A segment of IndexDuration 0 covers the whole container (writers of constant-size
    // indexes leave it so): the track's duration, in the index's edit units.
    const double index_rate = Index_Segments.front().IndexEditRate;
    if (!track || !(track->EditRate > 0) || !(index_rate > 0))
        return 0;
    const auto sequence = Components.find(track->Sequence);
    if (sequence == Components.end() || sequence->second.Duration < 0)
        return Container_Units();
    return Round_Half_Up(double(sequence->second.Duration) * index_rate / track->EditRate);
}

std::uint64_t File_Mxf::Container_Units() const
{
    // Only a constant-size index whose segments all cover the whole container.
    if (Index_Segments.empty() || Partitions.size() < 2)
        return 0;
    const std::uint32_t unit = Index_Segments.front().EditUnitByteCount;
    for (const Index_Segment& segment : Index_Segments)
        if (segment.IndexDuration != 0 || segment.EditUnitByteCount != unit)
            return 0;
    if (unit == 0)
        return 0;
    // The container's bytes lie between the end of each partition's metadata and the
    // next partition; the footer, read last, closes the last of them.
    std::vector<const Partition*> order;
    for (const Partition& partition : Partitions)
        order.push_back(&partition);
    std::sort(order.begin(), order.end(),
              [](const Partition* a, const Partition* b) { return a->Position < b->Position; });
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i + 1 < order.size(); ++i)
        bytes = Sat_Add(bytes, Sat_Sub(order[i + 1]->Position, Metadata_End(*order[i])));
    return bytes / unit;
}

bool File_Mxf::Constant_Size_Index() const
{
    for (const Index_Segment& segment : Index_Segments)
        if (segment.EditUnitByteCount == 0)
            return false;
    return !Index_Segments.empty();
}

void File_Mxf::Judge_Bit_Rate_Estimate()
{
    // The estimate takes about 2 % off the overall rate for the container. Writers that
    // align their elements with fill (a KAG of 512) spend far more on small edit units:
    // a video rate then estimated would be plainly wrong, and none is better. A full
    // read measures the streams themselves.
    if (Parse_Speed >= 1.0f || Body_Bytes_Read == 0 || Essence_Bytes_Read > Body_Bytes_Read)
        return;
    if (double(Body_Bytes_Read - Essence_Bytes_Read) > 0.02 * double(Body_Bytes_Read))
        No_Video_Bit_Rate_Estimate = true;
}

double File_Mxf::Indexed_Seconds() const
{
    // The furthest edit unit any segment reaches: segments repeated in other partitions
    // or split over several count once.
    double seconds = 0;
    for (const Index_Segment& segment : Index_Segments)
        if (segment.IndexEditRate > 0 && segment.IndexDuration != 0)
            seconds = std::max(seconds, double(Sat_Add(segment.IndexStartPosition, segment.IndexDuration))
                                            / segment.IndexEditRate);
    return seconds;
}

void File_Mxf::Fill_Identification(const Unsigned128& uid)
{
    const auto found = Identifications.find(uid);
    if (found == Identifications.end() || found->second.ProductName.empty())
        return;
    const Identification& identification = found->second;
    WideText library = identification.ProductName;
    if (!identification.CompanyName.empty())
        library = identification.CompanyName + u" " + library;
    const WideText& version =
        identification.ProductVersion.empty() ? identification.VersionString : identification.ProductVersion;
    const WideText application = version.empty() ? library : library + u" " + version;
    Put_Field_Named(Stream_General, 0, "Encoded_Application", application, true);
    Put_Field_Named(Stream_General, 0, "Encoded_Library/Name", library, true);
    Put_Field_Named(Stream_General, 0, "Encoded_Library/Version", version, true);
}

void File_Mxf::Fill_Encoded_Stream_Sizes()
{
    // The kinds that have these fields.
    for (StreamCategory k : {Stream_Video, Stream_Audio, Stream_Text})
        for (std::uint32_t position = 0, count = Count_Items(k); position < count; ++position) {
            if (!Read_Field_Named(k, position, "StreamSize_Encoded").empty())
                continue;
            const WideText bit_rate = Read_Field_Named(k, position, "BitRate_Encoded");
            const WideText duration = Read_Field_Named(k, position, "Duration");
            if (bit_rate.empty() || duration.empty() || duration.Parse_F64() == 0)
                continue;
            Put_Field_Named(k, position, "StreamSize_Encoded",
                            WideText::Text_Of_F64(duration.Parse_F64() / 1000 * (bit_rate.Parse_F64() * 0.125), 3));
        }
}

} // namespace QuorvintaLib
