// Readable forms of field values ("/String" siblings), the snapping of frame rates and
// bit rates to their standard values, and the General title fields.
#include "framework/Stream_Fields.h"

#include "config/Field_Index.h"
#include "config/Options_Global.h"
#include "framework/Common_Fields.h"
#include "framework/Stream_Value_Rules.h"

namespace QuorvintaLib {

namespace {

WideText Translate(const WideText& text) { return Global_Options().Translate_Text(text); }

} // namespace

// Fills up to four text rows that follow the duration field, with one text for each item of a
// separated list. The value is copied first because the writes below go to the same stream it was
// read from.
void Stream_Fields::Derive_Duration_Texts(std::uint32_t kind, std::uint32_t position, std::int32_t field)
{
    const WideText value = Stored(kind, position, field);
    if (value.empty())
        return;
    const Stream_Catalog& catalog = Catalog_Of(kind);
    // The texts go into the rows right after the field, found by offset. The catalog is asked
    // about each offset, since a field with fewer siblings is followed by unrelated fields that
    // must not be erased or written.
    auto own = [&](std::int32_t offset) { return catalog.Has_Sibling(std::size_t(field), std::size_t(offset)); };
    // Old texts are erased before the loop because its writes pass false, not the replacing true
    // used elsewhere, once for each item of the value.
    for (std::int32_t offset = 1; offset <= 4; ++offset)
        if (own(offset))
            Erase_Field(kind, position, field + offset);
    const Duration_Words words{Translate(u"h"), Translate(u"mn"), Translate(u"s"), Translate(u"ms")};
    for (const WideText& item : Split_Items(value, Tag_Separator_Text)) {
        // Read in 64 bits: durations past 2^31 ms (24.8 days) keep their true texts.
        const Duration_Texts t = Duration_Texts_Of(item.Parse_S64(), words);
        // Indexed by sibling offset minus one, so offsets 1 and 3 both get the short text. With
        // the untranslated words, 5025678 gives "1h 23mn" at offsets 1 and 3, "1h 23mn 45s 678ms"
        // at 2 and "01:23:45.678" at 4.
        const WideText* texts[] = {&t.Short, &t.Long, &t.Short, &t.Clock};
        for (std::int32_t i = 0; i < 4; ++i)
            if (own(i + 1))
                Put_Field(kind, position, field + 1 + i, *texts[i], false);
    }
}

// Writes four precisions of one size at offsets 2 to 5, then the main text at offset 1 and, when a
// share of the file can be given, at offset 6. The value is read as a single number, not split
// into items as durations are.
void Stream_Fields::Derive_Size_Texts(std::uint32_t kind, std::uint32_t position, std::int32_t field)
{
    const WideText value = Stored(kind, position, field);
    if (value.empty())
        return;
    const Stream_Catalog& catalog = Catalog_Of(kind);
    auto own = [&](std::int32_t offset) { return catalog.Has_Sibling(std::size_t(field), std::size_t(offset)); };
    Options_Global& options = Global_Options();

    const Size_Scale scale = Scale_Size(value.Parse_S64());
    WideText texts[4];
    for (std::int32_t i = 0; i < 4; ++i) {
        // The texts are built even when the catalog has no row for them, because texts[2] is
        // needed again below for the main text.
        texts[i] = options.Translate_Amount(WideText::Text_Of_F32(scale.Amount, std::uint8_t(scale.Decimals[i])),
                                            scale.Unit, !scale.Is_Count);
        if (own(i + 2))
            Put_Field(kind, position, field + 2 + i, texts[i], true);
    }

    // The share compares this size with the FileSize of General stream 0. A file size that is not
    // above zero skips the share, which also prevents a division by zero.
    const float size = float(Stored(kind, position, field).Parse_F64());
    const float file_size = float(Stored(Stream_General, 0, std::int32_t(Field_General::FileSize)).Parse_F64());
    const std::int32_t proportion = catalog.Proportion_Of(std::size_t(field));
    if (file_size > 0 && proportion >= 0) {
        const float percent = size * 100 / file_size;
        // A size of 26214400 in a file of 104857600 is 25 percent: the proportion row gets 0.25
        // and "(25%)" is added to the size text. A size larger than the file gets no share and
        // falls through to the plain text at the end.
        if (percent <= 100) {
            Put_Field(kind, position, proportion, WideText::Text_Of_F64(double(size / file_size), 5), true);
            const WideText text = texts[2] + u" (" + WideText::Text_Of_F64(double(percent), 0) + u"%)";
            if (own(6))
                Put_Field(kind, position, field + 6, text, true);
            if (own(1))
                Put_Field(kind, position, field + 1, text, true);
            return;
        }
    }
    if (own(1))
        Put_Field(kind, position, field + 1, texts[2], true);
}

// Writes a scaled text with unit for each item of a rate or frequency. Exact_Audio_Kilo_Text is
// asked first, and Kilo_Form_Of rounds whatever that table does not hold.
void Stream_Fields::Derive_Kilo_Texts(std::uint32_t kind, std::uint32_t position, std::int32_t field)
{
    const WideText value = Stored(kind, position, field);
    if (value.empty())
        return;
    const Stream_Catalog& catalog = Catalog_Of(kind);
    if (!catalog.Has_Sibling(std::size_t(field), 1))
        return;
    Options_Global& options = Global_Options();
    // Erased first, as the loop adds one text per item with false as the last argument.
    Erase_Field(kind, position, field + 1);
    const WideText unit(catalog.Unit(std::size_t(field)));
    const bool audio = kind == Stream_Audio;
    const bool pcm_like_bit_rate = audio && field == std::int32_t(Field_Audio::BitRate)
                                   && Is_Pcm_Like_Format(Stored(kind, position, std::int32_t(Field_Audio::Format)));
    const bool sampling_rate = audio && field == std::int32_t(Field_Audio::SamplingRate);
    for (const WideText& item : Split_Items(value, Tag_Separator_Text)) {
        // Read in 64 bits: a rate past 4 Gbit/s still gives its own text, not "0".
        const std::uint64_t n = item.empty() || item[0] == u'-' ? 0 : item.Parse_U64();
        // An item with no number that is empty or begins above '9' is a word and is passed on
        // through translation. "0" and "-5" also have n == 0 but begin with '0' and '-', so they
        // stay numbers and are scaled as 0.
        if (n == 0 && (item.empty() || item[0] > u'9')) {
            Put_Field(kind, position, field + 1, Translate(item), false);
            continue;
        }
        // This must come before the general scaling, which rounds: a sampling rate of 11025 is
        // "11.025" here, but Kilo_Form_Of would make it "11.0".
        const WideText exact = Exact_Audio_Kilo_Text(sampling_rate, pcm_like_bit_rate, n);
        if (!exact.empty()) {
            Put_Field(kind, position, field + 1, options.Translate_Amount(exact, Prefixed_Unit(unit, u'K'), true),
                      false);
            continue;
        }
        const Kilo_Form form = Kilo_Form_Of(n);
        Put_Field(kind, position, field + 1,
                  options.Translate_Amount(form.Amount, Prefixed_Unit(unit, form.Prefix), true), false);
    }
}

// Translates the whole value in one piece, without splitting it into items, and replaces the text
// in the next row.
void Stream_Fields::Derive_Translated_Text(std::uint32_t kind, std::uint32_t position, std::int32_t field)
{
    // "Compilation/String" carries this unit but is followed by another field: a text is
    // written only into the field's own "/String" row.
    if (!Catalog_Of(kind).Has_Sibling(std::size_t(field), 1))
        return;
    Put_Field(kind, position, field + 1, Translate(Stored(kind, position, field)), true);
}

// Adds the catalog's unit to each item without scaling the number. Unlike the duration, size and
// kilo texts, an empty value does not return early: it has no items, so the old text is just
// erased.
void Stream_Fields::Derive_Unit_Texts(std::uint32_t kind, std::uint32_t position, std::int32_t field)
{
    const Stream_Catalog& catalog = Catalog_Of(kind);
    const WideText unit(catalog.Unit(std::size_t(field)));
    if (unit.empty() || !catalog.Has_Sibling(std::size_t(field), 1))
        return;
    Options_Global& options = Global_Options();
    const WideText value = Stored(kind, position, field);
    Erase_Field(kind, position, field + 1);
    for (const WideText& item : Split_Items(value, Tag_Separator_Text))
        Put_Field(kind, position, field + 1, options.Translate_Amount(item, unit, false), false);
}

void Stream_Fields::Snap_Frame_Rate(std::uint32_t position, std::int32_t field)
{
    const double rate = Stored(Stream_Video, position, field).Parse_F64();
    const double standard = Snap_Frame_Rate_Value(rate);
    if (standard != rate)
        Put_Field(Stream_Video, position, field, WideText::Text_Of_F64(standard, 3), true);
}

// The two standard rates apply to the format "AVC" alone, so the stream's Format must already be
// filled when this runs.
void Stream_Fields::Snap_Avc_Bit_Rate(std::uint32_t position, std::int32_t field)
{
    if (Stored(Stream_Video, position, std::int32_t(Field_Video::Format)) != u"AVC")
        return;
    const std::uint64_t rate = Stored(Stream_Video, position, field).Parse_U64();
    const std::uint64_t standard = Snap_Avc_Bit_Rate_Value(rate);
    if (standard != rate)
        Put_Field(Stream_Video, position, field, WideText::Text_Of_U64(standard), true);
}

// Picks the table of standard rates from the stream's format and codec fields, so those must be
// stored before the rate is snapped. An MPEG audio rate of 127500 lies within 125440 to 130560 and
// becomes 128000.
void Stream_Fields::Snap_Audio_Bit_Rate(std::uint32_t position, std::int32_t field)
{
    using namespace Field_Audio;
    Options_Global& options = Global_Options();
    Audio_Rate_Facts facts;
    facts.Format = Stored(Stream_Audio, position, std::int32_t(Format));
    facts.Codec = Stored(Stream_Audio, position, std::int32_t(Codec));
    facts.Codec_String = Stored(Stream_Audio, position, std::int32_t(Codec_String));
    facts.Codec_Name = options.Lookup_Codec_Of_Kind(Stream_Audio, facts.Codec, 1);
    facts.Codec_Format = options.Lookup_Codec_Of_Kind(Stream_Audio, facts.Codec, 4);
    const Audio_Rate_Family family = Audio_Rate_Family_Of(facts);
    // Without a known family there is no table to snap to, and the rate stays as stored.
    if (family == Audio_Rate_Family::None)
        return;
    const std::uint64_t rate = Stored(Stream_Audio, position, field).Parse_U64();
    const std::uint64_t standard = Snap_Audio_Bit_Rate_Value(family, rate);
    // A variable MPEG audio or AAC rate is an average: no standard rate applies (an AAC
    // encoder's VBR stream measured at 130.5 kb/s is not one of 132.3 kb/s).
    if ((family == Audio_Rate_Family::Mpeg_Audio || family == Audio_Rate_Family::Aac)
        && Read_Named(Stream_Audio, position, u"BitRate_Mode") == u"VBR")
        return;
    if (standard != rate)
        Put_Field(Stream_Audio, position, field, WideText::Text_Of_U64(standard), true);
}

// Copies titles both ways between Title and Movie or Track in General stream 0, then turns a genre
// number into a name. Names are read afresh at each step, so the second loop sees what the first
// one wrote.
void Stream_Fields::Settle_Title_Fields()
{
    if (!Has_Stream(Stream_General, 0))
        return;
    // The title, "/More" and "/Url" names of each group, in that order.
    static const WideText Title[3] = {u"Title", u"Title/More", u"Title/Url"};
    static const WideText Movie[3] = {u"Movie", u"Movie/More", u"Movie/Url"};
    static const WideText Track[3] = {u"Track", u"Track/More", u"Track/Url"};
    static const WideText Genre = u"Genre";
    // One video stream is enough to make the title a Movie; otherwise it goes to Track.
    const bool movie = Stream_Count(Stream_Video) > 0;
    const WideText* const own = movie ? Movie : Track;
    auto get = [&](const WideText& name) { return Read_Named(Stream_General, 0, name); };
    auto put = [&](const WideText& name, const WideText& value) { Put_Named(Stream_General, 0, name, value, false); };

    // Title -> Movie or Track, for the title and its "/More" and "/Url" parts.
    for (std::size_t part = 0; part < 3; ++part) {
        const WideText title = get(Title[part]);
        // A part is copied only if both Movie and Track lack it, so a name given by the file is
        // not joined by a second one.
        if (!title.empty() && get(Movie[part]).empty() && get(Track[part]).empty())
            put(own[part], title);
    }
    // Movie, then Track -> Title.
    for (std::size_t part = 0; part < 3; ++part) {
        // Movie comes first and wins: once it has filled the Title part, the fresh read of Title
        // below is no longer empty and Track is passed over.
        for (const WideText* from : {Movie, Track}) {
            const WideText source = get(from[part]);
            if (get(Title[part]).empty() && !source.empty())
                put(Title[part], source);
        }
    }
    // A numeric genre (ID3v1 genre numbers) becomes its name.
    const WideText genre = get(Genre);
    // Up to three characters starting with a digit are taken as a number and padded to three
    // digits for the key: "7" gives "Genre_007", "17" gives "Genre_017" and "117" gives
    // "Genre_117".
    if (!genre.empty() && genre.size() <= 3 && genre[0] >= u'0' && genre[0] <= u'9') {
        const WideText key = WideText(genre.size() == 1 ? u"Genre_00" : genre.size() == 2 ? u"Genre_0" : u"Genre_")
                             + genre;
        Put_Named(Stream_General, 0, Genre, Translate(key), true);
    }
}

} // namespace QuorvintaLib
