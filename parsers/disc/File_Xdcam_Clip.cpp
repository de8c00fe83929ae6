/*
 * Reports an XDCAM clip from its NonRealTimeMeta description and the essence file beside it.
 * Check_File_Header writes the description's own dates and duration first, then has Essence_Name
 * find the essence and Merge_Essence analyse it and absorb its streams. The order matters: the
 * merge may empty fields already written, so they are saved and restored around it, and the device
 * and total size are written afterwards. Without a usable essence the description's fields still
 * stand and the format stays confirmed.
 */
#include "parsers/disc/File_Xdcam_Clip.h"

#include "framework/Nested_Analysis.h"
#include "parsers/disc/Folder_Entry_Lookup.h"
#include "parsers/disc/Guarded_Nested.h"
#include "parsers/disc/Linked_File_Resolver.h"
#include "parsers/disc/Xml_List_Text.h"
#include "util/FilePath.h"

#include <string_view>

namespace QuorvintaLib {

namespace {

const char* Attribute_Of(const tinyxml2::XMLElement* root, const char* element, const char* attribute)
{
    const tinyxml2::XMLElement* found = root->FirstChildElement(element);
    return found ? found->Attribute(attribute) : nullptr;
}

std::uint64_t Decimal_Of(const char* text)
{
    const WideText value = Xml_Wide(text);
    // Text that is not all digits gives 0, which the caller takes as "no value".
    return value.Is_Digits() ? value.Parse_U64() : 0;
}

// The fields the description gives that the essence's merge may empty.
constexpr const char* Kept_Fields[] = {"Recorded_Date", "Tagged_Date", "Duration"};

} // namespace

bool File_Xdcam_Clip::Check_File_Header()
{
    tinyxml2::XMLDocument document;
    if (!Load_Whole_Xml_File(&document))
        return false;
    const tinyxml2::XMLElement* root = document.FirstChildElement("NonRealTimeMeta");
    if (!root) {
        Refuse_Format();
        return false;
    }
    Confirm_Format();
    Put_Field_Named(Stream_General, 0, "Format", u"XDCAM Clip");
    if (root->FirstChildElement("CreationDate"))
        Put_Field_Named(Stream_General, 0, "Recorded_Date", Xml_Wide(Attribute_Of(root, "CreationDate", "value")));
    if (root->FirstChildElement("LastUpdate"))
        Put_Field_Named(Stream_General, 0, "Tagged_Date", Xml_Wide(Attribute_Of(root, "LastUpdate", "value")));
    const std::uint64_t frames = Decimal_Of(Attribute_Of(root, "Duration", "value"));
    const std::uint64_t rate = Decimal_Of(Attribute_Of(root, "LtcChangeTable", "tcFps"));
    // The duration is in milliseconds: 250 frames at a tcFps of 25 give 10000. The test on rate
    // also keeps the division from having a zero divisor.
    if (frames != 0 && rate != 0)
        Put_Field_Named_F32(Stream_General, 0, "Duration", float(double(frames) * 1000 / double(rate)), 0);

    // An input of unknown size counts as 0, so that All_Ones does not enter the sum with the
    // essence's size.
    const std::uint64_t own_size = Input_Size == All_Ones ? 0 : Input_Size;
    std::uint64_t size = own_size;
    const WideText essence = Essence_Name();
    if (!essence.empty())
        Merge_Essence(essence, size);

    // Written after the merge, so the description's device is put on top of whatever the essence's
    // streams brought.
    if (const tinyxml2::XMLElement* device = root->FirstChildElement("Device")) {
        // One of the two alone is written alone; neither, nothing.
        const WideText maker = Xml_Wide(device->Attribute("manufacturer"));
        const WideText model = Xml_Wide(device->Attribute("modelName"));
        const WideText application = maker.empty() || model.empty() ? maker + model : maker + u" " + model;
        if (!application.empty())
            Put_Field_Named(Stream_General, 0, "Encoded_Application", application, true);
    }
    // Merge_Essence changes size only when it has absorbed an essence, so equal values mean there
    // is no total to write.
    if (size != own_size)
        Put_Field_Named_U64(Stream_General, 0, "FileSize", size, true);
    return true;
}

WideText File_Xdcam_Clip::Essence_Name() const
{
    static constexpr std::u16string_view ending = u"M01.XML";
    // The ending is compared with its case, and at least six characters must stand before it,
    // folder included.
    if (File_Name.size() <= 12 || !std::u16string_view(File_Name).ends_with(ending))
        return WideText();
    const WideText base(File_Name.substr(0, File_Name.size() - ending.size()));
    const WideText folder = OrnLib::FilePath::Directory_Part(base);
    // For "/c/C0001M01.XML" the base is "/c/C0001", the folder "/c" and the clip "C0001"; the
    // extra 1 skips the slash, which is absent when there is no folder.
    const WideText clip(base.substr(folder.empty() ? 0 : folder.size() + 1));
    // The order sets the preference: with both files present the MXF is taken.
    for (const char16_t* extension : {u".MXF", u".MP4"}) {
        const WideText found = Find_Folder_Entry(folder, clip + extension, Folder_Entry_Kind::Regular_File, clip.size());
        if (!found.empty())
            return folder.empty() ? found : WideText(folder + u"/" + found);
    }
    return WideText();
}

void File_Xdcam_Clip::Merge_Essence(const WideText& essence, std::uint64_t& size)
{
    // The essence is opened only as a regular file of the description's folder, links
    // resolved, and not when it leads back along the chain of analyses.
    const Linked_File_Resolver resolver(File_Name, false);
    WideText admitted;
    OrnLib::File_Identity identity;
    // This and the next two early returns leave size and the description's fields untouched, as
    // nothing has been absorbed yet.
    if (!resolver.Admit_Local(essence, admitted, identity))
        return;
    std::unique_ptr<Nested_Analysis> nested = Make_Guarded_Nested(identity, File_Name);
    if (!nested)
        return;
    nested->Run_On_Name(admitted);
    if (nested->Tally(Stream_General) == 0)
        return;

    // The values must be copied before the absorption, since afterwards an emptied field can no
    // longer be read back.
    WideText kept[std::size(Kept_Fields)];
    for (std::size_t i = 0; i < std::size(Kept_Fields); ++i)
        kept[i] = Read_Field_Named(Stream_General, 0, Kept_Fields[i]);
    Absorb_Instance_Streams(nested.get());
    // Only fields left empty are restored; a value present after the merge stays. A Duration of
    // 10000 from the description thus returns if the essence gave none.
    for (std::size_t i = 0; i < std::size(Kept_Fields); ++i)
        if (Read_Field_Named(Stream_General, 0, Kept_Fields[i]).empty() && !kept[i].empty())
            Put_Field_Named(Stream_General, 0, Kept_Fields[i], kept[i], true);

    if (Count_Items(Stream_Video) != 0)
        Put_Field_Named(Stream_Video, 0, "Source", essence);
    // The sum starts from the description's own size: 2000 bytes plus an essence of 5000000 give
    // 5002000.
    size = Sat_Add(size, nested->Field_By_Name(Stream_General, 0, u"FileSize", 1, 0).Parse_U64());
    const WideText commercial = nested->Field_By_Name(Stream_General, 0, u"Format_Commercial_IfAny", 1, 0);
    Put_Field_Named(Stream_General, 0, "Format_Commercial_IfAny", commercial);
    if (!commercial.empty()) {
        WideText name = commercial;
        // The prefix is removed so that it is not repeated: "XDCAM HD422" becomes "XDCAM Clip
        // HD422".
        name.Replace_Text(u"XDCAM ", u"");
        Put_Field_Named(Stream_General, 0, "Format_Commercial", u"XDCAM Clip " + name, true);
    }
}

} // namespace QuorvintaLib
