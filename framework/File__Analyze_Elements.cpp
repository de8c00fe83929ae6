// The cold paths of the element stack, distrust, the start-code scan, the resume point,
// and the shared header guards (foreign containers, whole-file XML).
#include <algorithm>

#include <tinyxml2.h>

#include "config/Options_PerFile.h"
#include "framework/File__Analyze.h"
#include "framework/Start_Code_Search.h"
#include "util/BitCursor.h"
#include "util/BitStream_LE.h"

namespace QuorvintaLib {

// ---- Element stack -----------------------------------------------------------------------

void File__Analyze_State::Push_Past_Stack_End()
{
    // No entry is left: the would-be child is taken as untrusted content of the deepest
    // level, and the matching pop is absorbed.
    ++Overflow_Depth;
    Element_Stack[Level].Whole = true;
    Element_Stack[Level].Untrusted = true;
}

void File__Analyze::Distrust_Empty_Element() { Distrust_Current_Element(); }

// ---- Reading a copy of the element --------------------------------------------------------

void File__Analyze::Copy_Without(const std::uint8_t* bytes, std::uint64_t from, std::uint64_t to,
                                 const std::vector<std::uint64_t>& dropped, std::vector<std::uint8_t>& out)
{
    out.clear();
    out.reserve(to - from);
    std::uint64_t copied = from;
    for (const std::uint64_t position : dropped) {
        if (position < copied || position >= to)
            continue;
        out.insert(out.end(), bytes + copied, bytes + position);
        copied = position + 1;
    }
    out.insert(out.end(), bytes + copied, bytes + to);
}

File__Analyze::Copy_Read_Saved File__Analyze::Enter_Copy(const std::vector<std::uint8_t>& copy,
                                                         std::uint64_t position, std::uint64_t skipped)
{
    const Copy_Read_Saved saved{Buffer,         Buffer_Length,  Buffer_Start,         Parse_Offset,
                                Element_Cursor, Element_Length, Current_Entry().End};
    ++Copy_Reads;
    Buffer = copy.data();
    Buffer_Length = copy.size();
    Buffer_Start = position;
    Parse_Offset = 0;
    Element_Cursor = Element_Cursor > skipped ? Element_Cursor - skipped : 0;
    Element_Length = copy.size();
    Current_Entry().End = Sat_Add(position, copy.size());
    return saved;
}

std::uint64_t File__Analyze::Leave_Copy(const Copy_Read_Saved& saved)
{
    const std::uint64_t reached = std::min(Element_Cursor, Element_Length);
    if (Copy_Reads != 0)
        --Copy_Reads;
    Bits->Bind_Buffer(nullptr, 0);
    Bits_LE->Bind_Buffer(nullptr, 0);
    Buffer = saved.Buffer;
    Buffer_Length = saved.Buffer_Length;
    Buffer_Start = saved.Buffer_Start;
    Parse_Offset = saved.Parse_Offset;
    Element_Cursor = saved.Element_Cursor;
    Element_Length = saved.Element_Length;
    Current_Entry().End = saved.Element_End;
    return reached;
}

// ---- Distrust ----------------------------------------------------------------------------

void File__Analyze::Distrust_Current_Element()
{
    Element_Cursor = Element_Length;
    Bits->Bind_Buffer(nullptr, 0);
    Element_Stack_Entry& entry = Element_Stack[Level];
    if (!entry.Untrusted) {
        if (!entry.Whole) {
            // Cut by the buffer end: read again, from its header, with more bytes.
            entry.Waiting = true;
            return;
        }
        entry.Untrusted = true;
        In_Sync = false;
        if (!Is_Populated() && Trust_Budget > 0)
            --Trust_Budget;
    }
    if (Trust_Budget == 0 && !Is_Recognised())
        Refuse_Inline();
}

void File__Analyze::Distrust_Whole_Element()
{
    Element_Stack[Level].Waiting = false;
    Element_Stack[Level].Whole = true;
    Distrust_Current_Element();
}

bool File__Analyze::Distrust_If_Id_Unlisted()
{
    if (Known_Ids.count(Element_Id))
        return true;
    Distrust_Current_Element();
    return false;
}

// ---- Start-code scan ---------------------------------------------------------------------

bool File__Analyze::Sync_On_Start_Code()
{
    const std::uint64_t n = Buffer_Length;
    const std::uint64_t p = Sync_Position_If(Buffer, Parse_Offset, n, Is_Start_Code_Prefix);
    Parse_Offset = p;
    if (n - p < 3)
        return false;
    In_Sync = true;
    return true;
}

// ---- Resume point ------------------------------------------------------------------------

void File__Analyze::Save_Resume_Point()
{
    Resume_Level = Level;
    Resume_Ids.resize(Level + 1);
    Resume_Ends.resize(Level + 1);
    for (std::uint32_t i = 0; i <= Level; ++i) {
        Resume_Ids[i] = Element_Stack[i].Id;
        Resume_Ends[i] = Element_Stack[i].End;
    }
    Resume_Position = Sat_Add(Input_Position(), Element_Cursor);
}

void File__Analyze::Return_To_Resume_Point()
{
    if (!Return_After_End())
        return;
    // The steps of the pass that hold levels of the old stack see this and let go.
    ++Stack_Rebuilds;
    Close_All_Levels();
    const std::uint32_t target = std::min<std::uint32_t>(Resume_Level, Element_Stack_Size - 1);
    while (Level < target) {
        Push_Element();
        Stay_In_Element = true;
    }
    for (std::uint32_t i = 0; i <= Level && i < Resume_Ids.size(); ++i) {
        Element_Stack[i].Id = Resume_Ids[i];
        Element_Stack[i].End = Resume_Ends[i];
    }
    Resume_Ids.clear();
    Resume_Ends.clear();
    if (!Jump_Pending())
        Wanted_Position = Resume_Position;
}

// ---- Header guards -----------------------------------------------------------------------

bool File__Analyze::Refuse_Foreign_Containers()
{
    // Too few bytes to tell. A top-level parser waits for more, unless the whole input
    // is in the buffer, so that the answer does not depend on how the input is cut. A
    // child's blocks are its container's units (a decoder configuration of a few bytes):
    // it would wait for them until its parent's input ends, so they pass untested.
    if (Buffer_Length < 768) {
        if (Is_Child)
            return true;
        return Input_Size != All_Ones && Sat_Add(Buffer_Start, Buffer_Length) >= Input_Size;
    }
    const std::uint8_t* b = Buffer;
    auto starts = [b](const char* sig, std::size_t len) { return std::memcmp(b, sig, len) == 0; };
    const bool gxf = b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == 0 && b[4] == 1 && b[14] == 0xE1 && b[15] == 0xE2;
    if (starts("KW-DIRAC", 8) || starts("RIFF", 4) || starts("FWS", 3) || starts("FLV", 3)
        || starts("\x7F" "ELF", 4) || starts("DPG0", 4) || starts("\x30\x26\xB2\x75", 4) || starts("MZ", 2)
        || starts("\x1A\x45\xDF\xA3", 4) || gxf || std::memcmp(b + 4, "ftyp", 4) == 0
        || std::memcmp(b + 4, "free", 4) == 0 || std::memcmp(b + 4, "mdat", 4) == 0
        || std::memcmp(b + 4, "skip", 4) == 0) {
        Refuse_Inline();
        return false;
    }
    // An MPEG transport stream (188-byte packets, or 192 with a 4-byte prefix) is left to
    // its own parser: done without refusing.
    for (std::uint64_t i = 0; i < 188; ++i) {
        if (b[i] == 0x47) {
            if (b[i + 188] == 0x47 && b[i + 376] == 0x47 && b[i + 564] == 0x47) {
                Status |= Status_Done;
                return false;
            }
            break;
        }
    }
    for (std::uint64_t i = 4; i < 196; ++i) {
        if (b[i] == 0x47) {
            // The last packet start may lie past a short buffer: then it is no match.
            if (i + 576 < Buffer_Length && b[i + 192] == 0x47 && b[i + 384] == 0x47 && b[i + 576] == 0x47) {
                Status |= Status_Done;
                return false;
            }
            break;
        }
    }
    return true;
}

bool File__Analyze::Load_Whole_Xml_File(void* xml_document)
{
    if (Input_Size < 32 || Input_Size > 0x100000) {
        Refuse_Inline();
        return false;
    }
    if (Buffer_Start != 0 || Buffer_Length < Input_Size)
        return false; // wait for the whole input
    const std::uint8_t* b = Buffer;
    const std::size_t n = std::size_t(Input_Size);
    auto at = [b, n](std::size_t offset, const char* sig, std::size_t len) {
        return offset + len <= n && std::memcmp(b + offset, sig, len) == 0;
    };
    WideText text;
    const char* bytes = reinterpret_cast<const char*>(b);
    if (at(0, "<?xml", 5)) {
        text.Decode_Utf8_Counted(bytes, n);
    } else if (at(0, "\xEF\xBB\xBF<?xml", 8)) {
        text.Decode_Utf8_Counted(bytes + 3, n - 3);
    } else if (at(0, "<\0?\0x\0m\0l\0", 10)) {
        text.Decode_Utf16_LE_Counted(bytes, n);
    } else if (at(0, "\xFF\xFE<\0?\0x\0m\0l\0", 12)) {
        text.Decode_Utf16_LE_Counted(bytes + 2, n - 2);
    } else if (at(0, "\0<\0?\0x\0m\0l", 10)) {
        text.Decode_Utf16_BE_Counted(bytes, n);
    } else if (at(0, "\xFE\xFF\0<\0?\0x\0m\0l", 12)) {
        text.Decode_Utf16_BE_Counted(bytes + 2, n - 2);
    } else {
        Refuse_Inline();
        return false;
    }
    const std::string utf8 = text.Encode_Utf8();
    auto* document = static_cast<tinyxml2::XMLDocument*>(xml_document);
    if (!document || document->Parse(utf8.data(), utf8.size()) != tinyxml2::XML_SUCCESS) {
        Refuse_Format();
        return false;
    }
    return true;
}

} // namespace QuorvintaLib
