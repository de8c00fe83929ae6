// File_Ibi: the reader of IBI frame-index documents (see Ibi_Format.h). As the parser of
// an IBI file it describes the file (General "Format" "Ibi", one Video stream per
// indexed stream) and answers queries by frame number; embedded in another parser it
// fills that parser's Frame_Index from the bytes of the "file_ibi" option.
#pragma once

#include <cstdint>

#include "framework/File__Analyze.h"
#include "parsers/disc/Frame_Index.h"

namespace QuorvintaLib {

class File_Ibi : public File__Analyze {
public:
    File_Ibi();
    // Fills `target` (kept by the caller) instead of an index of its own.
    explicit File_Ibi(Frame_Index* target);
    ~File_Ibi() override;

    // The query by frame number: the name is a decimal frame number; the answer describes
    // the index entry that holds it, or is empty.
    const WideText& Field_Info_Named(StreamCategory kind, std::uint32_t position, const WideText& name,
                                     std::uint32_t info_kind = 1, std::uint32_t search_column = 0) override;

    Frame_Index* Index = nullptr;
    bool Owns_Index = false;
    WideText Answer;
    std::uint64_t Current_Stream_Id = ~std::uint64_t(0);

protected:
    void On_Format_Confirmed() override;
    void On_Conclude() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;

private:
    void Header_Child();
    void Stream_Child();
    void Read_DocType();
    void Read_Stream_Id();
    void Read_Value_List(std::uint64_t list);
    void Read_Compressed();
    // The stream record of the stream element being read, created when missing; null
    // when nothing may be stored (no index, format not confirmed, too many streams).
    Frame_Index_Stream* Current_Stream();
    void Store(Frame_Index_Stream& stream, std::size_t entry, std::uint64_t list, std::uint64_t value);
    bool Whole_Or_Wait();

    // Compressed blocks inflated so far, nested depth and inflated bytes of the whole
    // document (shared with the readers of nested blocks).
    unsigned Compressed_Depth = 0;
    std::uint64_t* Inflated_Total = nullptr;
    std::uint64_t Own_Inflated_Total = 0;
    // The current stream element wrote into the record without id.
    bool Unnamed_Written = false;
    // An unknown top-level element was met: nothing more is read.
    bool Reading_Ended = false;
};

// Registers the IBI codec with the framework (seeks by index, the frame count from the
// index, the "IBI" field). Runs at start-up whenever this parser is linked in; callers may
// also call it explicitly. Idempotent.
void Install_Ibi_Codec();

} // namespace QuorvintaLib
