#include "parsers/disc/Bdmv_Structure_File.h"

#include <algorithm>
#include <vector>

#include "config/Instance_Settings.h"
#include "parsers/disc/File__Linked_Files.h"
#include "parsers/disc/Linked_File_Resolver.h"
#include "util/DiskFile.h"

namespace QuorvintaLib {

std::unique_ptr<Nested_Analysis> Run_Bdmv_Structure_File(const WideText& bdmv_folder, const WideText& name,
                                                         const WideText& owner_name, const char16_t* parse_targeted)
{
    if (bdmv_folder.empty() || name.find(u"://") != WideText::npos)
        return nullptr;
    // The resolver's folder is the folder of the name it is given: any name inside the
    // BDMV folder makes that folder the one every file must lie under.
    const Linked_File_Resolver resolver(bdmv_folder + u"/index.bdmv", false);
    WideText admitted;
    OrnLib::File_Identity identity;
    if (!resolver.Admit_Local(name, admitted, identity))
        return nullptr;

    std::vector<OrnLib::File_Identity> chain;
    std::uint32_t depth = 0;
    if (const Instance_Settings* settings = Current_Instance_Settings()) {
        chain = settings->Referencing_Files;
        depth = settings->Referencing_Depth;
    }
    OrnLib::File_Identity owner;
    std::vector<OrnLib::File_Identity> own;
    if (OrnLib::DiskFile::Identity_Of_Path(owner_name, owner))
        own.push_back(owner);
    if (depth + 1 >= File__Linked_Files::Max_Referencing_Depth || identity == owner
        || std::find(chain.begin(), chain.end(), identity) != chain.end())
        return nullptr;

    std::unique_ptr<Nested_Analysis> nested = Make_Nested_Analysis();
    if (!nested)
        return nullptr;
    nested->Add_Referencing_Files(own);
    if (parse_targeted && *parse_targeted)
        nested->Apply_Option(u"File_Bdmv_ParseTargetedFile", parse_targeted);
    nested->Run_On_Name(admitted);
    return nested;
}

bool Is_Bdmv_Clip_Name(const WideText& name)
{
    return name.size() == 5 && std::all_of(name.begin(), name.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; });
}

} // namespace QuorvintaLib
