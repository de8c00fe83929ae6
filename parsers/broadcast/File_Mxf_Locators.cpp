// File_Mxf: locators (SMPTE 377M network and text locators). A descriptor may say that
// its essence lies in another file; the usable locators become the entries of a
// File__Linked_Files, which opens those files in nested analyses and merges their
// streams into this file's. A locator text is a name taken from the file: it reaches
// the file system only through the linked files' resolution (names under this file's
// folder, regular files, no URL unless the caller allows them, no cycles).
#include "parsers/broadcast/File_Mxf.h"

#include <algorithm>

#include "config/Options_PerFile.h"
#include "parsers/disc/File__Linked_Files.h"

namespace QuorvintaLib {

void File_Mxf::Clean_Locators()
{
    // A single locator names the file itself (or nothing useful): it is not followed.
    if (Locators.size() == 1) {
        Locators.clear();
        return;
    }
    std::set<Unsigned128> listed;
    for (const auto& [uid, descriptor] : Descriptors)
        listed.insert(descriptor.Locators.begin(), descriptor.Locators.end());
    for (auto at = Locators.begin(); at != Locators.end();)
        at = listed.count(at->first) ? std::next(at) : Locators.erase(at);
}

void File_Mxf::Fill_Locators()
{
    if (ReferenceFiles)
        return;
    Clean_Locators();
    if (Locators.empty() || !Config)
        return;
    auto references = std::make_unique<File__Linked_Files>(*this, *Config);
    const std::uint64_t delay = Round_Half_Up(Start_Delay * 1e9);
    for (const auto& [uid, locator] : Locators) {
        if (locator.IsTextLocator || locator.Text.empty())
            continue;
        Linked_File_Entry entry;
        entry.File_Names.push_back(locator.Text);
        entry.Stream_Kind = locator.StreamKind;
        entry.Stream_Pos = locator.StreamPos < 0 ? Linked_File_Entry::No_Position : std::uint32_t(locator.StreamPos);
        if (locator.LinkedTrackID != 0xFFFFFFFF) {
            entry.Id = locator.LinkedTrackID;
        } else if (locator.StreamKind != Stream_None && locator.StreamPos >= 0) {
            const WideText id = Read_Field_Named(locator.StreamKind, std::uint32_t(locator.StreamPos), "ID");
            if (!id.empty())
                entry.Id = id.Parse_U64();
        }
        entry.Start_Time = delay;
        if (locator.StreamKind == Stream_Video)
            for (const auto& [descriptor_uid, descriptor] : Descriptors)
                if (std::find(descriptor.Locators.begin(), descriptor.Locators.end(), uid) != descriptor.Locators.end())
                    entry.Frame_Rate = descriptor.SampleRate; // the last such descriptor
        if (entry.Id < 0xFFFFFFFF)
            for (const auto& [segment_uid, segment] : Dm_Segments) {
                if (std::find(segment.TrackIDs.begin(), segment.TrackIDs.end(), entry.Id) == segment.TrackIDs.end())
                    continue;
                const auto framework = Dms1_Frameworks.find(segment.DMFramework);
                if (framework != Dms1_Frameworks.end())
                    entry.Extra_Fields["Language"] = framework->second.Language;
            }
        references->Entry_List.push_back(std::move(entry));
    }
    // Only text locators or empty names: nothing to open, and seeks stay with this file.
    if (references->Entry_List.empty())
        return;
    ReferenceFiles = std::move(references);
    ReferenceFiles->Process_References();
}

} // namespace QuorvintaLib
