// libFuzzer target of the IBI reader: the bytes are read as an index document embedded
// in a parser (one block, as the "file_ibi" option gives it) and as an IBI file fed in
// blocks; whatever index comes out is written again and read back.
//   fuzz/ibi_fuzz fuzz/corpus/ibi
#include <cstddef>
#include <cstdint>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "parsers/disc/File_Ibi.h"
#include "parsers/disc/Frame_Index.h"
#include "parsers/disc/Ibi_Writer.h"

using namespace QuorvintaLib;

namespace {

void Read_Embedded(const std::uint8_t* data, std::size_t size, Frame_Index& index)
{
    File_Ibi reader(&index);
    reader.Is_Child = true;
    reader.Feed_Start(size);
    reader.Feed_Bytes(data, size);
    if (!reader.Is_Done())
        reader.Conclude_Parsing();
}

void Read_As_File(const std::uint8_t* data, std::size_t size)
{
    Options_PerFile config;
    File_Ibi reader;
    reader.Attach_Stream_Tables(nullptr, &config, nullptr);
    reader.Feed_Start(size);
    // The block size comes from the input, so that splits are explored too.
    const std::size_t block = size ? 1 + data[0] % 97 : 1;
    for (std::size_t at = 0; at < size && !reader.Is_Done(); at += block)
        reader.Feed_Bytes(data + at, std::min(block, size - at));
    reader.Feed_End();
    for (const char16_t* frame : {u"0", u"1", u"25", u"18446744073709551615"})
        reader.Field_Info_Named(Stream_General, 0, WideText(frame));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = (Global_Options().Fill_Defaults(), true);
    (void)ready;

    Frame_Index index;
    Read_Embedded(data, size, index);
    Read_As_File(data, size);

    Ibi_Writer writer;
    writer.Add_Index(index);
    const std::string document = writer.Get_Document();
    Frame_Index again;
    Read_Embedded(reinterpret_cast<const std::uint8_t*>(document.data()), document.size(), again);
    return 0;
}
