/*
 * Checks a file against the chain of referencing files in the current instance settings before
 * making a nested analysis, which is then told its owner. Without settings the chain is empty and
 * the depth 0.
 */
#include "parsers/disc/Guarded_Nested.h"

#include <algorithm>
#include <vector>

#include "config/Instance_Settings.h"
#include "parsers/disc/File__Linked_Files.h"

namespace QuorvintaLib {

std::unique_ptr<Nested_Analysis> Make_Guarded_Nested(const OrnLib::File_Identity& file, const WideText& owner_name)
{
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
    // The depth is tested as it would be one level further down, so the analysis reaching the
    // maximum is not made.
    if (depth + 1 >= File__Linked_Files::Max_Referencing_Depth || file == owner
        || std::find(chain.begin(), chain.end(), file) != chain.end())
        return nullptr;

    std::unique_ptr<Nested_Analysis> nested = Make_Nested_Analysis();
    if (nested)
        nested->Add_Referencing_Files(own);
    return nested;
}

} // namespace QuorvintaLib
