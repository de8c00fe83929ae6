// File_SequenceInfo: the description a camera or a scanner writes beside an image
// sequence kept in numbered folders: ".../take1/take1.xml" with the images in
// ".../take1/take1_0000/take1_0000.dpx", "take1_0001.dpx", ..., then
// ".../take1/take1_0001/...". The description's content is not read: the images are
// found from its own location, and become one Video entry listing them folder by
// folder, with names relative to the description's folder.
#pragma once

#include "parsers/disc/File__Linked_List.h"
#include "util/TextList.h"

namespace QuorvintaLib {

class File_SequenceInfo : public File__Linked_List {
public:
    File_SequenceInfo();
    bool Check_File_Header() override;

    // Digit counts are below this; numbers below 10^9.
    static constexpr std::size_t Digit_Limit = 10;
    static constexpr std::uint64_t Number_Limit = 1000000000;

private:
    // The images of numbered folder `folder` (a full name), appended to `names` relative
    // to the description's folder `base`.
    void Add_Folder_Images(const WideText& base, const WideText& folder, const WideText& head,
                           OrnLib::TextList& names) const;
};

} // namespace QuorvintaLib
