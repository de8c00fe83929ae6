// File__Linked_List: the base of the parsers whose file is a list of media files (asset
// maps, clip indexes, playlists, manifests, image-sequence and camera clip
// descriptions). The header test of each reads the whole list, describes it in the
// General stream and fills the entries of its File__Linked_Files; this base owns that
// object, opens and merges the entries when the parser concludes and forwards seeks to
// them.
//
// Every name such a parser takes from its list goes into an entry unchanged: only
// File__Linked_Files resolves it, through its gate.
#pragma once

#include "framework/File__Analyze.h"
#include "parsers/disc/Linked_File_Entry.h"

#include <memory>

namespace QuorvintaLib {

class File__Linked_Files;

class File__Linked_List : public File__Analyze {
public:
    File__Linked_List();
    ~File__Linked_List() override;

    void On_Conclude() override;
    int Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id) override;

    // Null until the header test accepts the file.
    std::unique_ptr<File__Linked_Files> Linked;

protected:
    // Confirms the format, writes General "Format" and makes the File__Linked_Files.
    void Accept_List(const char16_t* format);
    // Appends `entry` to the list (nothing without a list).
    void Add_Entry(Linked_File_Entry& entry);
    std::size_t Entry_Count() const;
    // The number of the next entry: the entries so far plus one.
    std::uint64_t Entry_Number() const { return Entry_Count() + 1; }
};

} // namespace QuorvintaLib
