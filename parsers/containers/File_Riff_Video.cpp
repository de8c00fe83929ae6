// File_Riff: the stream formats of AVI streams other than audio: video (a
// BITMAPINFOHEADER, Riff_Bitmap_Info.cpp) with the AVC codec bytes behind it, DV of
// type 1 ("iavs", whole DV frames with their audio, and the DVINFO record), MIDI and
// text.
#include "parsers/containers/File_Riff.h"

#include "parsers/broadcast/File_DvDif.h"
#include "parsers/containers/Riff_Bitmap_Info.h"
#include "parsers/containers/Riff_Codec_Makers.h"

namespace QuorvintaLib {

namespace {

constexpr std::uint64_t Dvinfo_Size = 32;
constexpr std::uint64_t Bitmap_Info_And_Dvinfo_Size = 72;
constexpr std::uint64_t Text_Format_Size = 32;
constexpr std::uint64_t Text_Format_Name_Size = 10;

// The DVINFO record (IEC 61834-4): the packs fed to a DV parser in pack-only mode, and
// the words passed between them.
constexpr struct {
    std::uint8_t Pack_Id; // 0: 8 bytes passed
} Dvinfo_Layout[] = {{0x50}, {0x51}, {0}, {0x60}, {0x61}};

} // namespace

void File_Riff::Avi_Strf_Vids()
{
    Riff_StreamRecord& record = Stream_At(Current_Stream_Id);
    const std::size_t before = record.Parsers.size();
    const Riff_Bitmap_Info info = Riff_Read_Bitmap_Info(*this, record.Parsers);
    record.Compression = info.Compression;
    record.Stream_Kind = info.Kind;
    for (std::size_t i = before; i < record.Parsers.size(); ++i)
        if (record.Parsers[i])
            Feed_Start_Child(record.Parsers[i].get(), this, Input_Size);
    if (Element_Cursor >= Element_Length)
        return;
    if (info.Format == u"AVC" && record.Parsers.size() > before)
        Avi_Strf_Vids_Avc();
    else
        Pass_Bytes(Element_Length - Element_Cursor);
}

void File_Riff::Avi_Strf_Vids_Avc()
{
    // The codec bytes are parameter sets behind start codes, or an AVC decoder
    // configuration record (ISO/IEC 14496-15 5.2.4.1) for NAL units behind lengths.
    Push_Element();
    Riff_StreamRecord& record = Stream_At(Current_Stream_Id);
    std::unique_ptr<File__Analyze>& slot = record.Parsers.back();
    const std::uint64_t start = Element_Cursor;
    Feed_Child_Rest_Of_Element(slot.get());
    if (!slot->Is_Recognised()) {
        Element_Cursor = start;
        Riff_Codec_Settings settings;
        settings.Whole_Frames = true;
        settings.Config_Record_First = true;
        settings.Length_Prefixed = true;
        slot.reset(Make_Riff_Codec_Parser(Riff_Codec::Avc, settings));
        if (slot) {
            Feed_Start_Child(slot.get(), this, Input_Size);
            Feed_Child_Rest_Of_Element(slot.get());
        }
    }
    Pop_Element();
}

void File_Riff::Avi_Strf_Iavs()
{
    // A video header may come before the DVINFO record.
    if (Element_Length == Bitmap_Info_And_Dvinfo_Size) {
        Push_Element();
        Element_Length = Element_Cursor + 40;
        Avi_Strf_Vids();
        Element_Length = Bitmap_Info_And_Dvinfo_Size;
        Pop_Element();
    }
    if (Element_Length < Dvinfo_Size)
        return;

    Dvinfo_Parser = std::make_unique<File_DvDif>();
    Feed_Start_Child(Dvinfo_Parser.get(), this, Input_Size);
    for (const auto& word : Dvinfo_Layout) {
        if (word.Pack_Id == 0) {
            Pass_Bytes(8);
            continue;
        }
        Dvinfo_Parser->Pack_Only_Id = word.Pack_Id;
        Feed_Child_Bytes(Dvinfo_Parser.get(), 4);
    }
    if (Element_Cursor < Element_Length)
        Pass_Bytes(8);
    Conclude_Child(this, Dvinfo_Parser.get());

    Riff_StreamRecord& record = Stream_At(Current_Stream_Id);
    Create_Stream(Stream_Video);
    File__Analyze* dv = Make_Riff_Codec_Parser(Riff_Codec::DvDif, {});
    if (dv) {
        record.Parsers.emplace_back(dv);
        Feed_Start_Child(dv, this, Input_Size);
    }
}

void File_Riff::Avi_Strf_Mids()
{
    const auto audio = std::uint32_t(Create_Stream(Stream_Audio));
    Put_Field_Named(Stream_Audio, audio, "Format", u"MIDI");
    Put_Field_Named(Stream_Audio, audio, "Codec", u"Midi");
}

void File_Riff::Avi_Strf_Txts()
{
    WideText format;
    if (Element_Length != 0) {
        Take_Text_Local(Text_Format_Name_Size, format);
        Pass_Bytes(Text_Format_Size - Text_Format_Name_Size);
    }
    if (Element_Cursor != Element_Length || !Current_Element_Is_Sound()) {
        if (Current_Element_Is_Sound())
            Distrust_Current_Element();
        return;
    }
    const auto text = std::uint32_t(Create_Stream(Stream_Text));
    if (Element_Length != 0) {
        Put_Field_Named(Stream_Text, text, "Format", format);
        return;
    }
    if (File__Analyze* parser = Make_Riff_Codec_Parser(Riff_Codec::OtherText, {})) {
        Riff_StreamRecord& record = Stream_At(Current_Stream_Id);
        record.Parsers.emplace_back(parser);
        Feed_Start_Child(parser, this, Input_Size);
    }
}

} // namespace QuorvintaLib
