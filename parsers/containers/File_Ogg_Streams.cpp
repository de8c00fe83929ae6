// File_Ogg: the description of the logical streams and the conclusion of their parsers.
#include "parsers/containers/File_Ogg.h"

#include "config/Field_Index.h"

namespace QuorvintaLib {

namespace {

// "1234 (0x4D2)": the form of every stream "ID/String".
WideText Decimal_Hex_Text(std::uint64_t value)
{
    WideText text = WideText::Text_Of_U64(value);
    text += u" (0x";
    text += WideText::Text_Of_U64(value, 16);
    text += u")";
    return text;
}

} // namespace

// Runs over the records in ascending serial order and skips those without a parser, which are
// serials first met in the end phase. Stream_Kind and Stream_Pos are stored here for On_Conclude,
// which uses them to find the stream again.
void File_Ogg::On_Populate_Streams()
{
    const bool pages = !Sized_Packets && !Xiph_Laced;
    for (auto& [serial, record] : Streams) {
        File_Ogg_SubElement* const sub = record.Parser.get();
        if (!sub)
            continue;
        sub->Populate_Streams();
        Absorb_Parser_Streams(sub);
        Absorb_Parser_Stream(0, sub, Stream_General, 0);
        record.Stream_Kind = sub->Stream_Kind;
        // The stream just merged is taken to be the last of its kind, so the count must be read
        // before the next record adds its own: with two audio streams now present the position is
        // 1. A kind with no stream gives 0 - 1 = -1.
        record.Stream_Pos = record.Stream_Kind == Stream_None ? -1 : std::int32_t(Count_Items(record.Stream_Kind)) - 1;

        // Only page headers carry granule positions; in the other two framings the rate stays 0.
        // An audio codec that gives no rate falls back to its sampling rate, one granule per
        // sample.
        if (pages) {
            record.Granule_Rate = sub->Granule_Rate;
            if (record.Stream_Kind == Stream_Audio && record.Granule_Rate == 0 && record.Stream_Pos >= 0)
                record.Granule_Rate =
                    Read_Field(Stream_Audio, std::uint32_t(record.Stream_Pos), std::int32_t(Field_Audio::SamplingRate))
                        .Parse_U64();
        }
        if (Is_Child)
            continue;

        // Milliseconds: 480000 granules at 48000 per second give 10000. A Last_Granule of 0 also
        // means that no position was read after End_First_Pass reset it for the jump, so no
        // duration is written.
        if (record.Stream_Kind == Stream_Audio && record.Stream_Pos >= 0 && record.Last_Granule != 0
            && record.Granule_Rate != 0)
            Put_Field_U64(Stream_Audio, std::uint32_t(record.Stream_Pos), std::int32_t(Field_Audio::Duration),
                          Round_Half_Up(double(record.Last_Granule) * 1000.0 / double(record.Granule_Rate)), 10, true);
        // A serial without a stream of its own (skeleton, unknown) is named in General.
        StreamCategory kind = record.Stream_Kind;
        std::int32_t position = record.Stream_Pos;
        if (kind == Stream_None) {
            kind = Stream_General;
            position = 0;
        }
        if (position < 0)
            continue;
        Put_Field_Named(kind, std::uint32_t(position), "ID", WideText::Text_Of_U64(serial));
        Put_Field_Named(kind, std::uint32_t(position), "ID/String", Decimal_Hex_Text(serial), true);
    }

    Put_Field(Stream_General, 0, std::int32_t(Field_General::Format), u"OGG", true);
    if (Count_Items(Stream_Video) == 0 && Count_Items(Stream_Image) == 0)
        Put_Field(Stream_General, 0, std::int32_t(Field_General::InternetMediaType), u"audio/ogg", true);
}

// A record that On_Populate_Streams never placed still has Stream_None and -1, and passes on its
// General fields alone.
void File_Ogg::On_Conclude()
{
    for (auto& stream : Streams) {
        Ogg_StreamRecord& record = stream.second;
        File_Ogg_SubElement* const sub = record.Parser.get();
        if (!sub)
            continue;
        Conclude_Child(this, sub);
        if (record.Stream_Kind != Stream_None && record.Stream_Pos >= 0)
            Absorb_Parser_Stream(0, sub, record.Stream_Kind, std::uint32_t(record.Stream_Pos));
        Absorb_Parser_Stream(0, sub, Stream_General, 0);
    }
    // A top-level parse of a file needs them no more.
    if (!File_Name.empty())
        Streams.clear();
}

} // namespace QuorvintaLib
