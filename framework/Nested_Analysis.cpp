#include "framework/Nested_Analysis.h"

#include "config/Options_PerFile.h"
#include "framework/File__Analyze.h"

#include <algorithm>
#include <atomic>

namespace QuorvintaLib {

namespace {

std::atomic<Nested_Analysis_Maker> Maker{nullptr};

} // namespace

Nested_Analysis_Maker Register_Nested_Analysis_Maker(Nested_Analysis_Maker maker) { return Maker.exchange(maker); }

void Register_Nested_Analysis_Maker_Once(Nested_Analysis_Maker maker)
{
    Nested_Analysis_Maker none = nullptr;
    Maker.compare_exchange_strong(none, maker);
}

std::unique_ptr<Nested_Analysis> Make_Nested_Analysis()
{
    const Nested_Analysis_Maker maker = Maker.load();
    return maker ? maker() : nullptr;
}

std::unique_ptr<Nested_Analysis> Make_Measuring_Analysis()
{
    std::unique_ptr<Nested_Analysis> nested = Make_Nested_Analysis();
    if (nested) {
        nested->Apply_Option(u"File_KeepInfo", u"1");
        nested->Apply_Option(u"ParseSpeed", u"0");
        nested->Apply_Option(u"Demux", u"");
    }
    return nested;
}

std::uint32_t Nested_Analysis::Run_On_Names(const OrnLib::TextList& names)
{
    // The analysis splits its name on "," in this format, quotes respected: the join
    // quotes every name that holds one.
    OrnLib::TextList list;
    list.Use_Separator(0, u",");
    list.Assign_Items(names);
    Apply_Option(u"File_FileNameFormat", u"CSV");
    return Run_On_Name(list.Join());
}

std::uint32_t Nested_Analysis::Run_On_Input_Of(const File__Analyze& owner)
{
    const Options_PerFile* config = owner.Config;
    if (config && config->File_Names.size() > 1)
        return Run_On_Names(config->File_Names);
    if (owner.File_Name.empty())
        return 0;
    // A URL is reached as the owner reaches it (user agent, proxy, extra headers).
    if (config && owner.File_Name.find(u"://") != WideText::npos)
        for (const auto& [name, value] : config->Read_Curl_Options())
            Apply_Option(WideText(u"File_Curl,") + name, value);
    return Run_On_Name(owner.File_Name);
}

void Nested_Analysis::Deliver_Events_To_Owner(const File__Analyze& owner, std::uint64_t own_level_id)
{
    if (!owner.Config)
        return;
    if (owner.Config->Has_Event_Receiver())
        Apply_Option(u"File_Event_CallBackFunction", owner.Config->Receiver_Text());

    // One row per level of the owner's chain, "id,digits,parser id", outermost first; a
    // level without id (no digits) says -1.
    const std::uint32_t levels = std::min(owner.Level_Count, File__Analyze::Level_Chain_Size);
    if (levels == 0)
        return;
    WideText rows;
    for (std::uint32_t i = 0; i < levels; ++i) {
        const std::uint64_t id = i + 1 == levels ? own_level_id : owner.Level_Ids[i];
        if (i != 0)
            rows += u"\r\n";
        rows += owner.Level_Id_Digits[i] == 0 ? WideText(u"-1") : WideText::Text_Of_U64(id);
        rows += u",";
        rows += WideText::Text_Of_U64(owner.Level_Id_Digits[i]);
        rows += u",";
        rows += WideText::Text_Of_U64(owner.Level_Source_Ids[i]);
    }
    Apply_Option(u"File_SubFile_IDs_Set", rows);
}

} // namespace QuorvintaLib
