// Linked_File_Entry: one media file, or one group of files read as one input, that a
// playlist, package or container references. The owner fills one, appends a copy to
// its File__Linked_Files and discards its own.
#pragma once

#include "framework/Frame_Index.h"
#include "framework/Nested_Analysis.h"
#include "framework/Stream_Tables.h"
#include "util/TextList.h"
#include "util/WideText.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace QuorvintaLib {

using OrnLib::WideText;

struct Linked_File_Entry {
    static constexpr std::uint32_t No_Position = 0xFFFFFFFFu;
    static constexpr std::uint64_t No_Id = ~std::uint64_t(0);
    static constexpr std::uint64_t No_Size = ~std::uint64_t(0);

    Linked_File_Entry() { File_Names.Use_Separator(0, u","); }
    Linked_File_Entry(const Linked_File_Entry& other) { *this = other; }
    Linked_File_Entry& operator=(const Linked_File_Entry& other)
    {
        if (this == &other)
            return *this;
        // An open analysis belongs to one entry: a copy starts closed.
        File_Names = other.File_Names;
        Source = other.Source;
        Stream_Kind = other.Stream_Kind;
        Stream_Pos = other.Stream_Pos;
        Menu_Pos = other.Menu_Pos;
        Id = other.Id;
        Frame_Rate = other.Frame_Rate;
        Start_Time = other.Start_Time;
        Known_Size = other.Known_Size;
        Circular = other.Circular;
        Progress = other.Progress;
        Extra_Fields = other.Extra_Fields;
        Status = other.Status;
        Index = other.Index;
        Opened = other.Opened;
        Finished = other.Finished;
        return *this;
    }
    Linked_File_Entry(Linked_File_Entry&&) = default;
    Linked_File_Entry& operator=(Linked_File_Entry&&) = default;

    OrnLib::TextList File_Names;            // separator ","; several names are one input
    WideText Source;                        // the first name as the owner gave it
    std::int32_t Stream_Kind = Stream_None; // kind of the owner stream reserved for it
    std::uint32_t Stream_Pos = No_Position;
    std::uint32_t Menu_Pos = No_Position;   // the Menu stream made for it when merging
    std::uint64_t Id = No_Id;               // put in front of the nested stream ids
    double Frame_Rate = 0;                  // frames per second given by the owner; 0 none
    std::uint64_t Start_Time = 0;           // nanoseconds; kept for the MXF owner
    std::uint64_t Known_Size = No_Size;     // its files' size, kept after release
    bool Circular = false;                  // leads back to a referencing file
    std::uint32_t Progress = 0;             // 1/10000; 10000 finished and released
    std::map<std::string, WideText> Extra_Fields; // written into every stream it fills
    std::unique_ptr<Nested_Analysis> Instance;    // while open
    std::uint32_t Status = 0;               // last answer of the nested packet pull
    Frame_Index_Stream Index;               // seek points handed to the nested analysis

    // The kind of the reserved stream; Stream_None for none (and for a value out of range).
    StreamCategory Kind() const
    {
        return Stream_Kind >= 0 && Stream_Kind < std::int32_t(Stream_None) ? StreamCategory(Stream_Kind) : Stream_None;
    }
    bool Has_Reserved_Stream() const { return Kind() != Stream_None && Stream_Pos != No_Position; }

    // Bookkeeping of the stepping: opened once (never again), and finished (its input
    // exhausted, merged, or given up as missing or circular).
    bool Opened = false;
    bool Finished = false;
};

} // namespace QuorvintaLib
