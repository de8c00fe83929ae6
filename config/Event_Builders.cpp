/*
 * Fills the fixed-layout event records. Each builder value-initialises its struct, so reserved
 * fields go out as zero, then sets the event word and the one value it carries, and returns the
 * record by value.
 */
#include "config/Event_Builders.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace QuorvintaLib {

Start_Event Make_Start_Event(std::uint64_t Total_Size)
{
    Start_Event record{};
    record.Event_Word = Start_Event_Word;
    record.Total_Size = Total_Size;
    return record;
}

End_Event Make_End_Event(std::uint64_t End_Position)
{
    End_Event record{};
    record.Event_Word = End_Event_Word;
    record.End_Position = End_Position;
    return record;
}

Moved_Event Make_Moved_Event(std::uint64_t New_Position)
{
    Moved_Event record{};
    record.Event_Word = Moved_Event_Word;
    record.New_Position = New_Position;
    return record;
}

Accepted_Event Make_Accepted_Event(const OrnLib::WideText& Parser_Name)
{
    Accepted_Event record{};
    record.Event_Word = Accepted_Event_Word;
    std::string name = Parser_Name.Encode_Local();
    // Copies at most 15 bytes, so the last stays zero from the initialisation and the name is
    // terminated: a 20-byte name keeps its first 15.
    std::memcpy(record.Parser_Name, name.data(), std::min<std::size_t>(name.size(), sizeof record.Parser_Name - 1));
    return record;
}

} // namespace QuorvintaLib
