// File_Mxf: the records of the header metadata, keyed by instance UID, and the readers
// shared by the set readers (instance UIDs, batches, UMIDs).
#include "parsers/broadcast/File_Mxf.h"

namespace QuorvintaLib {

namespace {

// The record filled under the all-zero UID (before its set's InstanceUID was read) goes
// to the set's own UID, replacing what was there.
template <class Map> void Rekey_Zero_Record(Map& records, const OrnLib::Unsigned128& uid)
{
    const auto zero = records.find(OrnLib::Unsigned128());
    if (zero == records.end())
        return;
    records[uid] = std::move(zero->second);
    records.erase(zero);
}

} // namespace

void File_Mxf::Read_InstanceUID()
{
    Take_U128_BE(Current_InstanceUID);
    // An all-zero InstanceUID names the records already under it: nothing moves.
    if (!Current_Element_Is_Sound() || Current_InstanceUID.Is_Zero())
        return;
    // Properties read before the InstanceUID of their set (it may come anywhere in the
    // set) were stored under the zero UID.
    Rekey_Zero_Record(Prefaces, Current_InstanceUID);
    Rekey_Zero_Record(Identifications, Current_InstanceUID);
    Rekey_Zero_Record(Content_Storages, Current_InstanceUID);
    Rekey_Zero_Record(Packages, Current_InstanceUID);
    Rekey_Zero_Record(Tracks, Current_InstanceUID);
    Rekey_Zero_Record(Descriptors, Current_InstanceUID);
    Rekey_Zero_Record(Locators, Current_InstanceUID);
    const auto zero = Components.find(Unsigned128());
    if (zero != Components.end()) {
        Merge_Component(zero->second, Components[Current_InstanceUID]);
        Components.erase(zero);
    }
}

void File_Mxf::Merge_Component(const Component& source, Component& target)
{
    if (source.Duration != -1)
        target.Duration = source.Duration;
    if (!source.SourcePackageID.Is_Zero())
        target.SourcePackageID = source.SourcePackageID;
    if (source.SourceTrackID != 0xFFFFFFFF)
        target.SourceTrackID = source.SourceTrackID;
    if (!source.StructuralComponents.empty())
        target.StructuralComponents = source.StructuralComponents;
}

bool File_Mxf::Item_In_Property(std::uint64_t size) const
{
    return Element_Cursor <= Property_End && size <= Property_End - Element_Cursor;
}

// The count of a batch never drives the loop past the property: items stop at the first
// one the property does not hold. A property that runs past the element is read up to
// the element's end, where the short read distrusts the element.
void File_Mxf::Read_Uid_Batch(std::vector<Unsigned128>* target)
{
    std::uint32_t count;
    std::uint32_t item_length; // items are 16 bytes apart whatever it says
    Take_U32_BE(count);
    Take_U32_BE(item_length);
    for (std::uint32_t i = 0; i < count && Current_Element_Is_Sound() && Item_In_Property(16); ++i) {
        Unsigned128 uid;
        Take_U128_BE(uid);
        if (target && Current_Element_Is_Sound())
            target->push_back(uid);
    }
}

void File_Mxf::Read_U32_Batch(std::vector<std::uint32_t>& target)
{
    std::uint32_t count;
    std::uint32_t item_length;
    Take_U32_BE(count);
    Take_U32_BE(item_length);
    for (std::uint32_t i = 0; i < count && Current_Element_Is_Sound() && Item_In_Property(4); ++i) {
        std::uint32_t value;
        Take_U32_BE(value);
        if (Current_Element_Is_Sound())
            target.push_back(value);
    }
}

void File_Mxf::Pass_Batch(std::uint64_t item_size, bool strict)
{
    std::uint32_t count;
    std::uint32_t item_length;
    Take_U32_BE(count);
    Take_U32_BE(item_length);
    for (std::uint32_t i = 0; i < count && Current_Element_Is_Sound() && Item_In_Property(item_size); ++i) {
        Push_Element();
        if (strict)
            Pass_Bytes_Strict(item_size);
        else
            Pass_Bytes(item_size);
        Pop_Element();
    }
}

void File_Mxf::Take_Umid(Umid& out)
{
    Take_U128_BE(out.First);
    Take_U128_BE(out.Second);
}

} // namespace QuorvintaLib
