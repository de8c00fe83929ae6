// File_DvDif: a regular frame taken as one step of the parse, and the read size that
// keeps frames whole in the buffer.
//
// The per-block way makes every 80-byte DIF block an element of the pass: its order is
// checked, its ID read, its body dispatched. In a frame whose blocks all carry the IDs
// their place gives them, the order check cannot fail and the video blocks, nine in ten,
// hold nothing the readers read. Such a frame is one element: its IDs are checked in one
// loop, and only the header, subcode, VAUX and audio blocks go through the block readers,
// each with the state (IDs, parse offset, element window) the per-block way gives it.
// What the per-block way leaves behind (the order-check state, the last block's IDs)
// is set at the end, so that the next block is checked as if every block had been.
#include "parsers/broadcast/File_DvDif.h"

#include <iterator>

#include "config/Options_PerFile.h"
#include "parsers/broadcast/File_DvDif_Layout.h"

namespace QuorvintaLib {

namespace {

using namespace DvDif_Layout;

// Frames asked for in one read once the whole file is parsed: few enough that a read,
// the parse and the frame delivery stay within the processor's cache.
constexpr std::uint64_t Frames_Per_Read = 2;

} // namespace

std::uint64_t File_DvDif::Frame_Step_Bytes() const
{
    // Nothing of the pass may need an element boundary inside the frame: population
    // (the header of a frame start describes the streams), the trust budget (only
    // before population), frame times handed over by a container, the budget check of
    // parse speeds below 1, a pending jump or the end of the parse.
    if (!Frame_Steps.load(std::memory_order_relaxed) || Pack_Only_Id || !Is_Recognised() || !Is_Populated()
        || Is_Done() || Jump_Pending() || Frame_Info_Pending.Has_Time() || (Parse_Speed < 1.0f && !Budget_Check_Done))
        return 0;
    // The order check accepts the first subcode, VAUX, audio and video blocks of the
    // frame as it accepts the blocks after them only after the last ones of a whole
    // sequence (which are also its start values).
    if (Last_Dbn[1] != 1 || Last_Dbn[2] != 2 || Last_Dbn[3] != 8 || Last_Dbn[4] != 134)
        return 0;
    if (Element_Length < Frame_Start_Bytes)
        return 0;
    const std::uint8_t* const p = Buffer + Parse_Offset;
    const std::uint64_t frame = Nominal_Frame_Bytes(p, Element_Length);
    if (frame > Element_Length)
        return 0; // cut by the buffer
    // No cut window starts inside the frame (a frame start off the block grid inside it).
    if (Cut_Frames && Cut_Window_Start < Sat_Add(Sat_Add(Bytes_Parsed, Parse_Offset), frame))
        return 0;
    if (First_Block_Out_Of_Place(p, frame) != frame)
        return 0;
    return frame;
}

void File_DvDif::Read_Frame_Step()
{
    const std::uint64_t frame_offset = Parse_Offset;
    const std::uint64_t frame_position = Input_Position();
    const std::uint64_t blocks = Element_Length / Block_Size; // whole DIF sequences
    Element_Stack_Entry& element = Element_Stack[Level];
    ++Frame_Steps_Taken;
    std::uint64_t last = blocks - 1;
    for (std::uint64_t sequence = 0; sequence < blocks; sequence += Sequence_Blocks) {
        for (const std::uint8_t row : Read_Blocks) {
            const std::uint64_t index = sequence + row;
            const std::uint8_t* const block = Buffer + frame_offset + index * Block_Size;
            const std::uint8_t sct = block[0] >> 5;
            // The transmitting flags of the last header block hide whole blocks.
            if ((sct == 1 && Tf3) || (sct == 2 && Tf2) || (sct == 3 && Tf1))
                continue;
            // The block as its element header leaves it: IDs read, the window on its
            // 77 data bytes.
            Take_Block_Ids(block);
            Frame_Start_Here = index == 0;
            Element_Id = sct;
            element.Id = sct;
            element.End = frame_position + (index + 1) * Block_Size;
            Parse_Offset = frame_offset + index * Block_Size + 3;
            Element_Cursor = 0;
            Element_Length = Block_Data_Bytes;
            switch (sct) {
            case 0:
                Read_Header_Block();
                break;
            case 1:
                Read_Subcode_Block();
                break;
            case 2:
                Read_Vaux_Block();
                break;
            default:
                Read_Audio_Block();
                break;
            }
            Frame_Start_Here = false;
            // A block that lost sync or ended the parse ends the step, where the
            // per-block way would stop after it too.
            if (!In_Sync || Is_Done() || Jump_Pending() || (Config && Config->Frame_Pending) || element.Waiting
                || element.Untrusted) {
                last = index;
                sequence = blocks;
                break;
            }
        }
    }
    Finish_Frame_Step(frame_offset, frame_position, last);
}

void File_DvDif::Take_Block_Ids(const std::uint8_t* block)
{
    Current_Sct = block[0] >> 5;
    Current_Dseq = block[1] >> 4;
    Fsc = (block[1] >> 3) & 1;
    Id1_Bit2 = (block[1] >> 2) & 1;
    Current_Dbn = block[2];
}

void File_DvDif::Finish_Frame_Step(std::uint64_t frame_offset, std::uint64_t frame_position, std::uint64_t last)
{
    const std::uint8_t* const frame = Buffer + frame_offset;
    const std::uint8_t* const block = frame + last * Block_Size;
    // The element header of the last block.
    Take_Block_Ids(block);
    // Its order check: the sequence number of the block before it (a header block sets
    // its own), the section type, and the last block number of each section type.
    if (Current_Sct != 0)
        Previous_Dseq = frame[(last - 1) * Block_Size + 1] >> 4;
    Previous_Sct = Current_Sct;
    std::array<bool, 5> found{};
    std::size_t left = found.size();
    for (std::uint64_t index = last + 1; index-- > 0 && left > 0;) {
        const std::uint8_t* const b = frame + index * Block_Size;
        const std::uint8_t sct = b[0] >> 5;
        if (sct < found.size() && !found[sct]) {
            found[sct] = true;
            Last_Dbn[sct] = b[2];
            --left;
        }
    }
    Verified_Position = frame_position + last * Block_Size;
    Frame_Start_Here = false;
    // The element of the last block, its 3 ID bytes read: the pass goes on after it.
    Element_Id = Current_Sct;
    Element_Stack_Entry& element = Element_Stack[Level];
    element.Id = Current_Sct;
    element.End = frame_position + (last + 1) * Block_Size;
    Parse_Offset = frame_offset + last * Block_Size + 3;
    Header_Length = 3;
    Element_Cursor = 0;
    Element_Length = Block_Data_Bytes;
}

void File_DvDif::On_Pass_Done()
{
    Ask_For_Frames();
}

void File_DvDif::Ask_For_Frames()
{
    // Only a top-level parser reading the whole file: the first analysis reads no more
    // than its first frames, and a container's reader follows the container.
    if (Is_Child || Pack_Only_Id || !Config || !Is_Populated() || Is_Done() || Parse_Speed < 1.0f
        || Last_Frame_Start == All_Ones || Channel_Frame_Bytes == 0)
        return;
    std::uint32_t* const hint = Config->Read_Buffer_Size_Hint_Pointer();
    if (!hint)
        return;
    const std::uint64_t frame = Channel_Frame_Bytes * (Id1_Bit2_Clear_Seen ? 4 : Fsc_Seen ? 2 : 1);
    // The buffer ends where the cutter and the frame step have what they wait for: after
    // a whole frame, and with frame cutting after the next frame's eight start blocks.
    const std::uint64_t beyond = Cut_Frames ? Frame_Start_Bytes : 0;
    const std::uint64_t end = Sat_Add(Buffer_Start, Buffer_Length);
    const std::uint64_t grid = Sat_Add(Last_Frame_Start, beyond);
    const std::uint64_t past = end >= grid ? (end - grid) % frame : (frame - (grid - end) % frame) % frame;
    *hint = std::uint32_t(Frames_Per_Read * frame - past);
}

} // namespace QuorvintaLib
