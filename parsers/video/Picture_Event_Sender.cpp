// Filling and sending a Picture_Event.
#include "parsers/video/Picture_Event_Sender.h"

#include <algorithm>

#include "config/Event_Records.h"
#include "config/Options_PerFile.h"
#include "framework/File__Analyze.h"

namespace QuorvintaLib {

void Send_Picture_Event(const File__Analyze& parser, std::uint64_t first_macroblock, std::uint8_t picture_type)
{
    // Tested before anything is filled, so a parse without a receiver pays only for this check at
    // each picture. A parser without a Config counts as having no receiver.
    if (!parser.Config || !parser.Config->Has_Event_Receiver())
        return;
    // Zeroed first, so that a member not assigned below is delivered as zero and not as stack
    // contents.
    Picture_Event event{};
    event.Event_Word = Picture_Event_Word;
    event.Position = parser.Input_Position();
    event.Clock_Time = parser.Frame_Info.Clock_Time;
    event.Show_Time = parser.Frame_Info.Show_Time;
    // Unlike a payload record, an unknown decoding time stays unknown.
    event.Decode_Time = parser.Frame_Info.Decode_Time;
    event.Frame_Duration = parser.Frame_Info.Frame_Duration;
    // Capped, so that the count never announces more than Level_Chain_Size entries behind the
    // three pointers below, which lead into the parser's own arrays and are not copies.
    event.Level_Count = std::min<std::uint32_t>(parser.Level_Count, File__Analyze::Level_Chain_Size);
    event.Level_Ids = parser.Level_Ids.data();
    event.Level_Id_Digits = parser.Level_Id_Digits.data();
    event.Level_Source_Ids = parser.Level_Source_Ids.data();
    event.Frame_Count = parser.Frame_Count;
    event.Field_Count = parser.Field_Count;
    event.First_Macroblock = first_macroblock;
    event.Picture_Type = picture_type;
    parser.Config->Deliver_Event(&event, sizeof event);
}

} // namespace QuorvintaLib
