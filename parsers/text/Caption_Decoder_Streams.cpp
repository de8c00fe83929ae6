/*
 * Copies the results of a caption decoder into its host. The decoder is concluded before its
 * streams are counted, so that any it has made by then are included, and copying stops when the
 * host can make no more.
 */
#include "parsers/text/Caption_Decoder_Streams.h"

#include "config/Field_Index.h"

namespace QuorvintaLib {

void Absorb_Caption_Decoder(File__Analyze& host, File__Analyze& decoder)
{
    if (!decoder.Is_Recognised())
        return;
    File__Analyze::Conclude_Child(&host, &decoder);
    const std::int32_t id = std::int32_t(Field_Text::ID);
    const std::uint32_t count = decoder.Count_Items(Stream_Text);
    for (std::uint32_t t = 0; t < count; ++t) {
        const std::int32_t created = host.Create_Stream(Stream_Text);
        if (created < 0)
            break;
        host.Absorb_Parser_Stream(t, &decoder, Stream_Text, std::uint32_t(created));
        host.Put_Field(Stream_Text, std::uint32_t(created), id, decoder.Read_Field(Stream_Text, t, id), true);
    }
}

} // namespace QuorvintaLib
