/*
 * Routes caption byte pairs to one decoder per slot and copies the decoders' text streams into the
 * carrier. A decoder is made when its slot is first fed and is kept across a position reset. A
 * refresh and the conclusion both empty the carrier's text streams and rebuild them in slot order,
 * so repeated calls do not pile up duplicates.
 */
#include "parsers/text/Caption_Carrier.h"

#include "config/Field_Index.h"
#include "parsers/text/File_Eia608.h"
#include "parsers/text/File_Eia708.h"

namespace QuorvintaLib {

std::unique_ptr<File__Analyze> Caption_Carrier::Make_Cea_Decoder(std::size_t slot)
{
    if (slot == Slot_708)
        return std::make_unique<File_Eia708>();
    auto decoder = std::make_unique<File_Eia608>();
    decoder->Field_Number = std::uint8_t(slot);
    return decoder;
}

File__Analyze& Caption_Carrier::Decoder_Of(std::size_t slot)
{
    auto& decoder = Decoders[slot];
    if (!decoder) {
        // Make_Decoder must return a parser for the slot, since the result is dereferenced below.
        decoder = Make_Decoder(slot);
        Feed_Start_Child(decoder.get(), this, Input_Size);
    }
    return *decoder;
}

void Caption_Carrier::Feed_Pair(std::size_t slot, const std::uint8_t* pair)
{
    File__Analyze& decoder = Decoder_Of(slot);
    const std::uint64_t element_id = Element_Id;
    // The demux event is sent with the slot as Element_Id, so the id is swapped for the call and
    // then restored. The event goes out even when the decoder is done and takes no more bytes.
    Element_Id = slot;
    Emit_Demux_Event(2, pair, 0);
    Element_Id = element_id;
    if (decoder.Is_Done())
        return;
    if (decoder.Takes_Container_Times) {
        // The carrier's times, without the duration.
        QuorvintaLib::Frame_Info times;
        times.Clock_Time = Frame_Info.Clock_Time;
        times.Show_Time = Frame_Info.Show_Time;
        times.Decode_Time = Frame_Info.Decode_Time;
        decoder.Frame_Info_Next = times;
    }
    Feed_Bytes_Child(&decoder, this, pair, 2);
    if (!Is_Recognised())
        Confirm_Format();
}

void Caption_Carrier::Fill_Decoder_Streams(std::size_t slot)
{
    File__Analyze* decoder = Decoders[slot].get();
    if (!decoder)
        return;
    if (decoder->Is_Recognised())
        decoder->Refresh_Streams();
    for (std::uint32_t i = 0; i < decoder->Count_Items(Stream_Text); ++i) {
        const std::int32_t created = Create_Stream(Stream_Text);
        if (created < 0)
            return;
        const std::uint32_t position = std::uint32_t(created);
        Absorb_Parser_Stream(i, decoder, Stream_Text, position);
        // Written after the absorption, so that the copied fields do not have the last word on the
        // muxing mode and the ID.
        Put_Muxing_Mode(position);
        Put_Field_Named(Stream_Text, position, "ID", decoder->Read_Field_Named(Stream_Text, i, "ID"), true);
    }
}

void Caption_Carrier::Put_Muxing_Mode(std::uint32_t position)
{
    Put_Field_Named(Stream_Text, position, "MuxingMode", Muxing_Mode(), true);
}

void Caption_Carrier::Remove_Text_Streams()
{
    // Runs from the last to the first, so that a removal does not shift a stream still to be
    // removed.
    for (std::uint32_t count = Count_Items(Stream_Text); count > 0; --count)
        Remove_Stream(Stream_Text, count - 1);
}

void Caption_Carrier::On_Refresh_Streams()
{
    Remove_Text_Streams();
    for (std::size_t slot = 0; slot < Slot_Count; ++slot)
        if (const File__Analyze* decoder = Decoders[slot].get();
            decoder && decoder->Is_Populated() && decoder->Count_Items(Stream_Text) > 0)
            Fill_Decoder_Streams(slot);
}

void Caption_Carrier::On_Conclude()
{
    Remove_Text_Streams();
    for (std::size_t slot = 0; slot < Slot_Count; ++slot)
        if (File__Analyze* decoder = Decoders[slot].get(); decoder && decoder->Is_Recognised()) {
            // Concluded before the copy, so that what the decoder fills in at its end is included.
            Conclude_Child(this, decoder);
            Fill_Decoder_Streams(slot);
        }
}

void Caption_Carrier::On_Position_Reset()
{
    for (auto& decoder : Decoders)
        if (decoder) {
            decoder->Reset_Position();
            // Bytes left from before the jump must not be joined to those of the new position.
            decoder->Discard_Buffer();
        }
}

} // namespace QuorvintaLib
