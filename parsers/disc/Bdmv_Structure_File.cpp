#include "parsers/disc/Bdmv_Structure_File.h"

#include <algorithm>

#include "parsers/disc/Guarded_Nested.h"
#include "parsers/disc/Linked_File_Resolver.h"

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

    std::unique_ptr<Nested_Analysis> nested = Make_Guarded_Nested(identity, owner_name);
    if (!nested)
        return nullptr;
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
