// Construction, destruction and the default bodies of the virtual operations.
#include "framework/File__Analyze.h"

#include "config/Instance_Settings.h"
#include "config/Options_Global.h"
#include "config/Options_PerFile.h"

namespace QuorvintaLib {

File__Analyze::File__Analyze()
{
    Config_Slot = &Config;
    Level_Ids.fill(0);
    Level_Id_Digits.fill(0);
    Level_Source_Ids.fill(0);
    Element_Stack[0] = Element_Stack_Entry{0, Input_Size, false, false, false};

    // The settings a parser works with are those in force when it is built: those of
    // the analysis that builds it where it keeps its own (a nested analysis), else the
    // process-wide ones. Each accessor reads under the global lock.
    Demux_Mask = Effective_Demux();
    Parse_Speed = Effective_Parse_Speed();
    Line_Separator = Global_Options().Read_LineSeparator();
    const std::uint64_t maximum_offset = Effective_Detection_Limit();
    Scan_Limit = maximum_offset ? maximum_offset : 0x100000;
    Give_Up_Limit = Scan_Limit > All_Ones - 0x4000000 ? All_Ones : Scan_Limit + 0x4000000;
    Budget_Check_Done = Parse_Speed == 1.0f;
}

File__Analyze::~File__Analyze()
{
    if (!Is_Child)
        delete Index_Stream;
}

void File__Analyze::On_Format_Confirmed() {}
void File__Analyze::On_Populate_Streams() {}
void File__Analyze::On_Refresh_Streams() {}
void File__Analyze::On_Conclude() {}
bool File__Analyze::Find_Sync_Point()
{
    In_Sync = true;
    return true;
}
bool File__Analyze::Verify_Sync_Point() { return true; }
void File__Analyze::On_First_Sync() {}
void File__Analyze::On_Pass_Done() {}
void File__Analyze::On_Input_End() {}
bool File__Analyze::Pass_Would_Wait() { return false; }
int File__Analyze::Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id)
{
    if (Is_Child)
        return -1;
    return Seek_By_Index(method, value, stream_id);
}
bool File__Analyze::Check_File_Header() { return true; }
void File__Analyze::Read_File_Header() {}
bool File__Analyze::Check_Element_Header() { return true; }
void File__Analyze::Read_Element_Header()
{
    Set_Element_Total_Size(Element_Length);
}
void File__Analyze::Read_Element_Body() {}
void File__Analyze::Check_Parse_Budget() {}
bool File__Analyze::Return_After_End() { return false; }
bool File__Analyze::Cut_Demux_Frame() { return true; }

void File__Analyze::Short_Read() { Distrust_Current_Element(); }

std::uint64_t File__Analyze::Id_Of_Element_At_Depth(std::uint32_t depth) const
{
    return depth < Element_Stack_Size ? Element_Stack[depth].Id : 0;
}

} // namespace QuorvintaLib
