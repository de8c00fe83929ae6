#include "parsers/disc/File_SequenceInfo.h"

#include "util/FilePath.h"
#include "util/Folder.h"

#include <tinyxml2.h>

#include <sys/stat.h>

namespace QuorvintaLib {

using OrnLib::FilePath;
using OrnLib::Folder;

namespace {

// An existing entry that is not a folder, its name taken literally: folder and image
// names may hold "*", "?" or "[", which are no patterns here.
bool Names_File(const WideText& name)
{
    std::string native;
    struct stat status;
    return FilePath::To_Native(name, native) && ::stat(native.c_str(), &status) == 0 && !S_ISDIR(status.st_mode);
}

WideText Padded(std::uint64_t number, std::size_t digits)
{
    WideText text = WideText::Text_Of_U64(number);
    if (text.size() < digits)
        text.insert(0, digits - text.size(), u'0');
    return text;
}

bool Begins_With(const WideText& text, const WideText& head)
{
    return text.size() >= head.size() && text.compare(0, head.size(), head) == 0;
}

} // namespace

File_SequenceInfo::File_SequenceInfo()
{
    Level_Id_Digits[0] = 0;
    Level_Source_Ids[0] = 0;
}

bool File_SequenceInfo::Check_File_Header()
{
    tinyxml2::XMLDocument document;
    if (!Load_Whole_Xml_File(&document))
        return false;
    if (!document.FirstChildElement("SEQUENCEINFO")) {
        Refuse_Format();
        return false;
    }
    Accept_List(u"SequenceInfo");

    Linked_File_Entry entry;
    entry.Stream_Kind = Stream_Video;
    const WideText base = FilePath::Directory_Part(File_Name);
    const std::size_t last_slash = base.rfind(FilePath::Separator);
    if (last_slash != WideText::npos) {
        // The images are named after the folder that holds the description.
        const WideText own_name(base.substr(last_slash + 1));
        const WideText prefix = base + u"/" + own_name + u"_";
        std::size_t width = 0;
        for (std::size_t zeros = 1; zeros <= 8 && width == 0; ++zeros)
            if (Folder::Is_Folder(prefix + WideText(zeros, u'0')))
                width = zeros;
        for (std::uint64_t n = 0; width != 0 && n < Number_Limit; ++n) {
            const WideText folder = prefix + Padded(n, width);
            if (!Folder::Is_Folder(folder))
                break;
            Add_Folder_Images(base, folder, own_name + u"_", entry.File_Names);
        }
    }
    if (!entry.File_Names.empty())
        Add_Entry(entry);
    return true;
}

void File_SequenceInfo::Add_Folder_Images(const WideText& base, const WideText& folder, const WideText& head,
                                          OrnLib::TextList& names) const
{
    // The probe: the first image is head + digits + "." + extension; the digit count and
    // the extension are found from the folder's listing, its names compared as text.
    OrnLib::TextList listing = Folder::List_Files(folder);
    for (WideText& name : listing)
        name = WideText(name.substr(name.rfind(FilePath::Separator) + 1));
    WideText extension;
    std::size_t digits = 0;
    bool probe_ok = false;
    for (std::size_t j = 1; j < Digit_Limit; ++j) {
        const WideText first = head + WideText(j, u'0') + u".";
        std::size_t matches = 0;
        WideText match;
        for (const WideText& name : listing)
            if (Begins_With(name, first)) {
                ++matches;
                match = name;
            }
        if (matches >= 2)
            break; // two images could start the sequence: this folder is not probed
        if (matches == 1) {
            extension = FilePath::Extension_Part(match);
            digits = j;
            probe_ok = true;
            break;
        }
    }

    const auto image = [&](std::uint64_t number, std::size_t width) {
        return head + Padded(number, width) + u"." + extension;
    };
    std::uint64_t first_number = 0;
    if (!probe_ok || digits >= 9) {
        // The numbering may go on from the previous folder's.
        first_number = names.size();
        const std::size_t shortest = WideText::Text_Of_U64(first_number).size();
        digits = 0;
        for (std::size_t width = shortest; width < Digit_Limit && digits == 0; ++width)
            if (Names_File(folder + u"/" + image(first_number, width)))
                digits = width;
        if (digits == 0 || digits >= 9)
            return;
    }

    const WideText relative_folder(folder.substr(base.size() + 1));
    for (std::uint64_t m = first_number; m < Number_Limit; ++m) {
        const WideText name = image(m, digits);
        if (!Names_File(folder + u"/" + name))
            break;
        names.push_back(relative_folder + u"/" + name);
    }
}

} // namespace QuorvintaLib
