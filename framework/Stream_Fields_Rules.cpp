// The rules that every stored write runs for the field just written: aspect ratios,
// the commercial format name, the General per-kind lists, readable and translated
// texts, table expansions, bit rates, delays, languages and frame rates.
#include "framework/Stream_Fields.h"

#include "config/Field_Index.h"
#include "config/Options_Global.h"
#include "framework/Common_Fields.h"
#include "framework/Stream_Value_Rules.h"

namespace QuorvintaLib {

namespace {

// Gives a negative index where a kind has no such field; L10 and L15 test for that before they use
// the result.
std::int32_t Common(std::uint32_t identity, std::uint32_t kind) { return Locate_Common_Field(identity, kind); }

// Catalog indexes are unsigned while field arguments are signed, since a negative field stands for
// "none"; this cast keeps comparisons and calls in the signed type.
constexpr std::int32_t I(std::size_t index) { return std::int32_t(index); }

// The length is tested first, so a text shorter than the prefix simply fails. An empty prefix
// matches every text.
bool Begins_With(const WideText& text, std::u16string_view prefix)
{
    return text.size() >= prefix.size() && std::u16string_view(text).substr(0, prefix.size()) == prefix;
}

// The text is itself the lookup key. Callers detect a missing translation by the result still
// beginning with the prefix they put in the key.
WideText Translate(const WideText& text) { return Global_Options().Translate_Text(text); }

} // namespace

// ---- Rules for every parser ----------------------------------------------------------

void Stream_Fields::Rules_For_Every_Parser(std::uint32_t kind, std::uint32_t position, std::int32_t field,
                                           const WideText& value, bool replace)
{
    // E1: the resolution mirrors the bit depth.
    if (field == Common(Common_BitDepth, kind))
        Put_Field(kind, position, Common(Common_Resolution, kind), WideText(Stored(kind, position, field)), true);

    // Field indexes belong to one kind, so video and image each need their own branch even where
    // the rule reads the same.
    if (kind == Stream_Video) {
        using namespace Field_Video;
        // Unlike E1, which copies the whole stored text, this passes on the value and the replace
        // flag of the write, so the second field joins or replaces just as the first did.
        if (field == I(Colorimetry))  // E2
            Put_Field(kind, position, I(ChromaSubsampling), value, replace);
        // Deriving only into an empty field also ends the recursion: the ratio written here runs
        // the rules again, but E4 then finds the display ratio already stored and does not write
        // back.
        if (field == I(DisplayAspectRatio) && Stored(kind, position, I(PixelAspectRatio)).empty())  // E3
            Pixel_Ratio_From_Display(kind, position, I(DisplayAspectRatio), I(PixelAspectRatio), I(Width), I(Height));
        // The inverse of E3, ended in the same way: by the time the derived display ratio runs E3,
        // the pixel ratio is already stored.
        if (field == I(PixelAspectRatio) && Stored(kind, position, I(DisplayAspectRatio)).empty())  // E4
            Display_Ratio_From_Pixel(kind, position, I(DisplayAspectRatio), I(PixelAspectRatio), I(Width), I(Height));
    } else if (kind == Stream_Image) {
        using namespace Field_Image;
        if (field == I(DisplayAspectRatio) && Stored(kind, position, I(PixelAspectRatio)).empty())  // E5
            Pixel_Ratio_From_Display(kind, position, I(DisplayAspectRatio), I(PixelAspectRatio), I(Width), I(Height));
        if (field == I(PixelAspectRatio) && Stored(kind, position, I(DisplayAspectRatio)).empty())  // E6
            Display_Ratio_From_Pixel(kind, position, I(DisplayAspectRatio), I(PixelAspectRatio), I(Width), I(Height));
    }

    // E7: the commercial name follows the format unless a parser gives one.
    if (field == Common(Common_Format, kind) || field == Common(Common_Format_Commercial_IfAny, kind))
        Put_Field(kind, position, Common(Common_Format_Commercial, kind), value, true);
}

// Divides the display ratio by width over height. The size must already be stored when the ratio
// is written, because E3 and E5 react to the ratio field and not to a later width or height.
void Stream_Fields::Pixel_Ratio_From_Display(std::uint32_t kind, std::uint32_t position, std::int32_t dar,
                                             std::int32_t par, std::int32_t width, std::int32_t height)
{
    const WideText& dar_text = Stored(kind, position, dar);
    float d = dar_text.Parse_F32();
    const float w = Stored(kind, position, width).Parse_F32();
    const float h = Stored(kind, position, height).Parse_F32();
    // A zero height or width would make the division meaningless, and a zero display ratio carries
    // no information, so the target stays empty.
    if (d == 0 || w == 0 || h == 0)
        return;
    // The rounded texts of the two common ratios stand for the exact ratios.
    if (dar_text == u"1.778")
        d = 16.0f / 9;
    else if (dar_text == u"1.333")
        d = 4.0f / 3;
    // Example: 720x576 with "1.333" uses 4/3, and 1.33333 / 1.25 gives "1.067". The rounded text
    // taken literally would give 1.0664 and so "1.066". The division runs in double and is
    // narrowed only at the end.
    const float ratio = float(double(d) / (double(w) / double(h)));
    Put_Field(kind, position, par, WideText::Text_Of_F32(ratio, 3), false);
}

// Multiplies the pixel ratio by width over height, the inverse of the function above. The stored
// pixel ratio is snapped first, so its rounding is not carried into the result; the stored text
// itself is not changed here.
void Stream_Fields::Display_Ratio_From_Pixel(std::uint32_t kind, std::uint32_t position, std::int32_t dar,
                                             std::int32_t par, std::int32_t width, std::int32_t height)
{
    const float p = Snap_Pixel_Aspect_Ratio(Stored(kind, position, par).Parse_F32());
    const float w = Stored(kind, position, width).Parse_F32();
    const float h = Stored(kind, position, height).Parse_F32();
    if (p == 0 || w == 0 || h == 0)
        return;
    // Example: a snapped pixel ratio of 1 at 1920x1080 gives 1.7778, written as "1.778".
    const float ratio = float(double(p) * (double(w) / double(h)));
    Put_Field(kind, position, dar, WideText::Text_Of_F32(ratio, 3), false);
}

// ---- Lists, readable texts and table expansions -----------------------------------------

void Stream_Fields::Translated_Sibling(std::uint32_t kind, std::uint32_t position, std::int32_t sibling,
                                       const WideText& prefix, const WideText& value, bool replace)
{
    // The key is prefix plus value, for example "Interlaced_" + value. If no translation exists
    // the key comes back, and the raw value is shown instead so that the prefix never reaches the
    // reader.
    WideText text = Translate(prefix + value);
    if (Begins_With(text, prefix))
        text = value;
    // The caller's replace flag is passed on, so the readable sibling is joined or replaced in
    // step with the field it describes.
    Put_Field(kind, position, sibling, text, replace);
}

// Here value is what this one write passed in, while Stored gives the row's content, which can
// hold several joined items. Each rule picks one of the two on purpose, so they are not
// interchangeable. L2 to L7 run only when readable texts are switched on; the other rules run
// regardless.
void Stream_Fields::Rules_Lists_And_Texts(std::uint32_t kind, std::uint32_t position, std::int32_t field,
                                          const WideText& value, bool replace)
{
    const Stream_Catalog& catalog = Catalog_Of(kind);
    const Known_Fields& known = catalog.Known();
    const std::int32_t format = Common(Common_Format, kind);
    const std::int32_t hint = Common(Common_CodecID_Hint, kind);

    // L1: General keeps one list per kind of the streams' formats, codecs and languages.
    if (kind != Stream_General && Has_Stream(Stream_General, 0)
        && (field == Common(Common_Codec_String, kind) || field == known.Language_String || field == format
            || field == hint)) {
        const bool formats = field == format || field == hint;
        WideText a, b;
        // The lists are rebuilt from all streams of the kind on each write. A stream without a
        // value still adds its separator, so an item's place in the list remains the stream's
        // position.
        for (std::size_t i = 0, n = Stream_Count(kind); i < n; ++i) {
            const std::uint32_t p = std::uint32_t(i);
            // A written hint also lands in the format branch, where the plain list must show
            // formats; hence the format is read here instead of the hint.
            a += Stored(kind, p, field == hint ? format : field);
            a += Tag_Separator_Text;
            if (formats) {
                b += Stored(kind, p, format);
                const WideText& h = Stored(kind, p, hint);
                // The hint follows its format in parentheses, as in "MPEG Audio (MP3)". A stream
                // without a hint shows the bare format.
                if (!h.empty())
                    b += u" (" + h + u")";
                b += Tag_Separator_Text;
            }
        }
        // Drops the separator after the last item. This counts on Tag_Separator_Text being three
        // characters long; change both together.
        if (!a.empty())
            a.resize(a.size() - 3);
        if (!b.empty())
            b.resize(b.size() - 3);
        // The list's field name is built from the kind name stored in the first stream, so that
        // item must be filled before the formats are written.
        const WideText name = Stored(kind, 0, known.StreamKind);
        if (field == Common(Common_Codec_String, kind)) {
            Put_Named(Stream_General, 0, name + u"_Codec_List", a, true);
        } else if (field == known.Language_String) {
            Put_Named(Stream_General, 0, name + u"_Language_List", a, true);
        } else {
            // Both lists are written with replace because they were just rebuilt in full; joining
            // would repeat the earlier items.
            Put_Named(Stream_General, 0, name + u"_Format_List", a, true);
            Put_Named(Stream_General, 0, name + u"_Format_WithHint_List", b, true);
        }
    }

    if (Global_Options().Read_ReadByHuman()) {
        // L2: readable siblings by unit.
        switch (catalog.Unit_Of(std::size_t(field))) {
        case Unit_Class::Byte: Derive_Size_Texts(kind, position, field); break;
        case Unit_Class::Kilo: Derive_Kilo_Texts(kind, position, field); break;
        case Unit_Class::Millisecond: Derive_Duration_Texts(kind, position, field); break;
        case Unit_Class::Yes: Derive_Translated_Text(kind, position, field); break;
        default: Derive_Unit_Texts(kind, position, field); break;
        }

        // L3: bit-rate mode text.
        if ((kind == Stream_General && field == I(Field_General::OverallBitRate_Mode))
            || (kind != Stream_General && field == Common(Common_BitRate_Mode, kind))) {
            // Building the sibling's name from the catalog name lets the same lines serve
            // General's OverallBitRate_Mode and the BitRate_Mode of the other kinds.
            const WideText sibling = WideText(catalog.Name(std::size_t(field))) + u"/String";
            // The text below covers all stored items but is written without replace, so the old
            // text has to go first or the new one would be joined to it.
            Erase_Named(kind, position, sibling);
            // Each item is a separate translation key, so a joined list has to be split before the
            // lookup and joined again afterwards.
            std::vector<WideText> parts = Split_Items(Stored(kind, position, field), Tag_Separator_Text);
            for (WideText& part : parts)
                part = Translate(u"BitRate_Mode_" + part);
            WideText text = Join_Items(parts, Tag_Separator_Text);
            // When the first item has no translation, the joined text starts with the key prefix;
            // the written value is used in its place.
            if (Begins_With(text, u"BitRate_Mode_"))
                text = value;
            Put_Named(kind, position, sibling, text, false);
        }

        // L4: encoder text.
        if (field >= 0
            && (field == known.Encoded_Library || field == known.Encoded_Library_Name
                || field == known.Encoded_Library_Version || field == known.Encoded_Library_Date)) {
            // All three parts are read whichever of them was just written, so parsers may write
            // them in any order and the text settles once the last one arrives.
            const WideText n = Stored(kind, position, known.Encoded_Library_Name);
            const WideText v = Stored(kind, position, known.Encoded_Library_Version);
            const WideText d = Stored(kind, position, known.Encoded_Library_Date);
            WideText text;
            // Example: name "Enc" and version "2.1" without a date give "Enc 2.1"; a date would
            // follow in parentheses. Version and date are used only together with a name.
            if (!n.empty()) {
                text = n;
                if (!v.empty())
                    text += u" " + v;
                if (!d.empty())
                    text += u" (" + d + u")";
            } else {
                // Without a name the raw library text stands in, and version and date are left
                // out.
                text = Stored(kind, position, known.Encoded_Library);
            }
            Put_Named(kind, position, u"Encoded_Library/String", text, true);
        }

        // L5: translated video texts.
        if (kind == Stream_Video) {
            using namespace Field_Video;
            // At most one branch applies, since a write concerns a single field. Scan type and
            // scan order share the "Interlaced_" keys.
            if (field == I(Format_Settings_Matrix))
                Translated_Sibling(kind, position, I(Format_Settings_Matrix_String), u"Format_Settings_Matrix_", value,
                                   replace);
            else if (field == I(ScanType))
                Translated_Sibling(kind, position, I(ScanType_String), u"Interlaced_", value, replace);
            else if (field == I(ScanOrder))
                Translated_Sibling(kind, position, I(ScanOrder_String), u"Interlaced_", value, replace);
            else if (field == I(FrameRate_Mode))
                Translated_Sibling(kind, position, I(FrameRate_Mode_String), u"FrameRate_Mode_", value, replace);
            else if (field == I(Interlacement)) {
                // Only a text of exactly three characters is treated as a code and gets the key
                // prefix, for example "TFF" becomes "Interlaced_TFF". Any other length is looked
                // up as it stands.
                const WideText s = Stored(kind, position, field);
                Put_Field(kind, position, I(Interlacement_String),
                          Translate(s.size() == 3 ? WideText(u"Interlaced_" + s) : s), replace);
                // An empty translation would leave the readable field blank, so the stored text is
                // put there instead.
                if (Stored(kind, position, I(Interlacement_String)).empty())
                    Put_Field(kind, position, I(Interlacement_String), s, true);
            }
        }

        // L6 and L7: compression mode and delay source texts.
        if (field == Common(Common_Compression_Mode, kind))
            Translated_Sibling(kind, position, Common(Common_Compression_Mode_String, kind), u"Compression_Mode_",
                               value, replace);
        if (field == Common(Common_Delay_Source, kind))
            Translated_Sibling(kind, position, Common(Common_Delay_Source_String, kind), u"Delay_Source_", value,
                               replace);
    }

    // L8: the first format written anywhere is the file's format, unless one is set.
    if (field == format && Has_Stream(Stream_General, 0) && Stored(Stream_General, 0, I(Field_General::Format)).empty())
        Put_Field(Stream_General, 0, I(Field_General::Format), value, false);

    // L9: identifier text.
    if (field == known.ID)
        Put_Field(kind, position, known.ID_String, value, replace);

    // L10: format expansion from the built-in format table.
    if (field == format) {
        Options_Global& options = Global_Options();
        // Copied rather than referenced, because the writes below run further rules while this
        // text is still needed for the next lookups.
        const WideText f = Stored(kind, position, field);
        struct Pair { std::int32_t Target; std::size_t Column; };
        // Each pair names a target field and the format table column that fills it. Menu streams
        // get -1 for the media type and the compression mode, which the loop skips.
        const Pair pairs[] = {
            {Common(Common_Format_Info, kind), 5},
            {Common(Common_Format_Url, kind), 8},
            {kind != Stream_Menu ? Common(Common_InternetMediaType, kind) : -1, 7},
            {kind != Stream_Menu ? Common(Common_Compression_Mode, kind) : -1, 9},
        };
        for (const Pair& pair : pairs) {
            if (pair.Target < 0)
                continue;
            const WideText cell = options.Lookup_Format(f, pair.Column);
            if (cell.empty())
                continue;  // an empty cell would only erase an empty target
            // A value that a parser already supplied wins over the table unless the format itself
            // is being replaced. Going through Put_Field matters: a compression mode filled here
            // also gets its readable text from L6.
            if (Stored(kind, position, pair.Target).empty() || replace)
                Put_Field(kind, position, pair.Target, cell, true);
        }
        // Order matters for the last two writes: writing Codec runs L12, which can set
        // Codec_String from the codec table, and the Codec_String write after it puts the plain
        // format text back.
        if (kind == Stream_General) {
            using namespace Field_General;
            Put_Field(kind, position, I(Format_Extensions), WideText(options.Lookup_Format(value, 6)), true);
            Put_Field(kind, position, I(Format_String), value, true);
            Put_Field(kind, position, I(Codec), value, true);
            Put_Field(kind, position, I(Codec_String), value, true);
        }
    }

    // L11: the General codec fields mirror the format fields, without rules.
    if (kind == Stream_General) {
        using namespace Field_General;
        // Stays -1 when the written field has no codec counterpart. Format_Extensions written by
        // L10 passes through here too, which is how Codec_Extensions gets filled.
        std::int32_t mirror = -1;
        if (field == I(Format_Info))
            mirror = I(Codec_Info);
        else if (field == I(Format_Url))
            mirror = I(Codec_Url);
        else if (field == I(Format_Extensions))
            mirror = I(Codec_Extensions);
        else if (field == I(Format_Settings))
            mirror = I(Codec_Settings);
        // Set_Item neither joins nor runs rules, so the mirror takes the written value as it is
        // and starts no chain of its own.
        if (mirror >= 0)
            Set_Item(Stream_General, 0, mirror, value);
    }

    // L12: codec expansion from the built-in codec table.
    if (field == Common(Common_Codec, kind)) {
        Options_Global& options = Global_Options();
        const WideText c = Stored(kind, position, field);
        // A non-empty name is the sign that the codec table knows this identifier. If it does not,
        // the written value becomes the readable codec and the family, info and URL fields are not
        // touched.
        const WideText name = options.Lookup_Codec_Of_Kind(kind, c, 1);
        if (!name.empty()) {
            Put_Field(kind, position, Common(Common_Codec_String, kind), name, true);
            Put_Named(kind, position, u"Codec/Family", WideText(options.Lookup_Codec_Of_Kind(kind, c, 4)), true);
            Put_Field(kind, position, Common(Common_Codec_Info, kind), WideText(options.Lookup_Codec_Of_Kind(kind, c, 6)),
                      true);
            Put_Field(kind, position, Common(Common_Codec_Url, kind), WideText(options.Lookup_Codec_Of_Kind(kind, c, 7)),
                      true);
        } else {
            Put_Field(kind, position, Common(Common_Codec_String, kind), value, true);
        }
    }

    // L13: a description that only repeats the identifier's information goes.
    if (field == Common(Common_CodecID_Info, kind)
        && value == Stored(kind, position, Common(Common_CodecID_Description, kind)))
        Erase_Field(kind, position, Common(Common_CodecID_Description, kind));
}

// ---- Derived values -----------------------------------------------------------------------

void Stream_Fields::Clear_Zero_Delay_Texts(std::uint32_t kind, std::uint32_t position, std::int32_t target)
{
    // Clears the readable texts straight in the row, so no rule runs and the zero in the target
    // field itself remains. Only offsets that the catalog marks as siblings are touched, which
    // protects unrelated neighbours, and a row too short to hold an offset has nothing to clear.
    if (Stored(kind, position, target).Parse_S64() != 0)
        return;
    // A zero delay says nothing worth reading.
    for (std::int32_t offset = 1; offset <= 4; ++offset)
        if (Catalog_Of(kind).Has_Sibling(std::size_t(target), std::size_t(offset)))
            if (StreamRow* row = Row_Of(kind, position); row && std::size_t(target + offset) < row->size())
                (*row)[target + offset].clear();
}

void Stream_Fields::Delays_Against_Video(std::uint32_t kind, std::uint32_t position, std::int32_t field,
                                         const WideText& value, bool replace, bool video0)
{
    auto target_of = [video0](std::uint32_t k) -> std::int32_t {
        if (k == Stream_Audio)
            return I(video0 ? Field_Audio::Video0_Delay : Field_Audio::Video_Delay);
        if (k == Stream_Text)
            return I(video0 ? Field_Text::Video0_Delay : Field_Text::Video_Delay);
        return -1;
    };
    auto delay_of = [](std::uint32_t k) -> std::int32_t {
        return k == Stream_Audio ? I(Field_Audio::Delay) : k == Stream_Text ? I(Field_Text::Delay) : -1;
    };
    // Differences of two delays from the file are checked: an overflow writes nothing.
    auto difference = [](const WideText& a, const WideText& b) -> std::optional<WideText> {
        const auto d = Checked_Sub(a.Parse_S64(), b.Parse_S64());
        if (!d)
            return std::nullopt;
        return WideText::Text_Of_S64(*d);
    };

    // Step 1: the first video stream's delay is written; every other stream follows.
    if (kind == Stream_Video && position == 0 && field == I(Field_Video::Delay)) {
        for (std::uint32_t k : {std::uint32_t(Stream_Audio), std::uint32_t(Stream_Text)}) {
            for (std::size_t i = 0, n = Stream_Count(k); i < n; ++i) {
                const std::uint32_t p = std::uint32_t(i);
                const WideText delay = Stored(k, p, delay_of(k));
                if (delay.empty())
                    continue;
                if (auto d = difference(delay, value)) {
                    Put_Field(k, p, target_of(k), *d, true);
                    Clear_Zero_Delay_Texts(k, p, target_of(k));
                }
            }
        }
    }

    const bool audio_delay_written = kind == Stream_Audio && field == I(Field_Audio::Delay);
    const bool text_delay_written = kind == Stream_Text && field == I(Field_Text::Delay);
    if ((!audio_delay_written && !text_delay_written) || !Has_Stream(Stream_Video, 0))
        return;
    const WideText video_delay = Stored(Stream_Video, 0, I(Field_Video::Delay));

    // Step 2: an audio delay, item by item against the first video stream's.
    if (audio_delay_written) {
        const WideText audio_delay = Stored(kind, position, field);
        if (audio_delay.empty() || video_delay.empty())
            return;
        const std::int32_t target = target_of(kind);
        if (replace)
            Erase_Field(kind, position, target);
        const std::vector<WideText> a = Split_Items(audio_delay, Tag_Separator_Text);
        const std::vector<WideText> v = Split_Items(video_delay, Tag_Separator_Text);
        if (a.empty() || a.size() > v.size())
            return;
        const std::size_t i = a.size() - 1;
        if (auto d = difference(a[i], v[i])) {
            Put_Field(kind, position, target, *d, false);
            if (v.size() == 1)
                Clear_Zero_Delay_Texts(kind, position, target);
        }
    }

    // Step 3: a text delay against the first video stream's.
    if (text_delay_written) {
        if (Stored(kind, position, field).empty() || video_delay.empty())
            return;
        const std::int32_t target = target_of(kind);
        if (auto d = difference(value, video_delay)) {
            Put_Field(kind, position, target, *d, true);
            Clear_Zero_Delay_Texts(kind, position, target);
        }
    }
}

void Stream_Fields::Language_Rule(std::uint32_t kind, std::uint32_t position, std::int32_t field)
{
    const Stream_Catalog& catalog = Catalog_Of(kind);
    // The texts are rewritten below without replace, so old ones are erased first. This happens
    // before normalising, which means no stale text survives on either path.
    for (std::int32_t offset = 1; offset <= 5; ++offset)
        if (catalog.Has_Sibling(std::size_t(field), std::size_t(offset)))
            Erase_Field(kind, position, field + offset);

    Options_Global& options = Global_Options();
    Language_Lookups lookups;
    // The language helpers reach the option tables only through these callbacks. They capture
    // local references and must not outlive this call.
    lookups.Shorten = [&](const WideText& code) { return WideText(options.Shorten_Language_Code(code)); };
    lookups.Lengthen = [&](const WideText& code) { return WideText(options.Lengthen_Language_Code(code)); };
    lookups.Find_Code = [&](const WideText& name) { return options.Find_Language_Code(name); };
    lookups.Translate = [&](const WideText& key) { return options.Translate_Text(key); };

    const WideText stored = Stored(kind, position, field);
    const WideText normalized = Normalize_Language(stored, lookups);
    // The recursion ends because the second run finds nothing left to change. Normalize_Language
    // must therefore return its own results unchanged, or this would never stop.
    if (normalized != stored) {
        // The write runs this rule again on the normalised value.
        Put_Field(kind, position, field, normalized, true);
        return;
    }
    const Language_Texts texts = Language_Texts_Of(normalized, lookups);
    // The order of this array is the order of the catalog's siblings at offsets 2 to 5: name,
    // two-letter code, three-letter code, tag. Reordering either side would put texts into the
    // wrong fields.
    const WideText* lists[] = {&texts.Name, &texts.Code2, &texts.Code3, &texts.Tag};
    for (std::int32_t i = 0; i < 4; ++i)
        if (catalog.Has_Sibling(std::size_t(field), std::size_t(i + 2)))
            Put_Field(kind, position, field + 2 + i, *lists[i], false);
    // Offset 1 repeats the name from offset 2, so this has to come after the loop that fills it.
    if (catalog.Has_Sibling(std::size_t(field), 1))
        Put_Field(kind, position, field + 1, WideText(Stored(kind, position, field + 2)), false);
}

void Stream_Fields::Aspect_Ratio_Name(std::uint32_t kind, std::uint32_t position, std::int32_t field)
{
    // A ratio with a known name is shown by that name; any other is shown with three decimals, so
    // 2.5 without a name would read "2.500".
    const float ratio = Stored(kind, position, field).Parse_F32();
    const char16_t* name = Display_Aspect_Ratio_Name(ratio);
    WideText text = name ? WideText(name) : WideText::Text_Of_F32(ratio, 3);
    const std::size_t point = text.find(u'.');
    // Only the first point is replaced, which is enough because the text holds a single ratio. A
    // name without a point, such as "16:9", passes through unchanged.
    if (point != WideText::npos)
        text.replace(point, 1, Translate(u"  Config_Text_FloatSeparator"));
    // French uses a slash, so "4:3" becomes "4/3". Texts containing ":1", such as "2.35:1", keep
    // their colon.
    if (Translate(u"  Language_ISO639") == u"fr" && text.find(u":1") == WideText::npos) {
        const std::size_t colon = text.find(u':');
        if (colon != WideText::npos)
            text[colon] = u'/';
    }
    Put_Field(kind, position, field + 1, text, true);
}

void Stream_Fields::Rules_Derived_Values(std::uint32_t kind, std::uint32_t position, std::int32_t field,
                                         const WideText& value, bool replace)
{
    // L14: a nominal or maximum bit rate within a few percent is the bit rate.
    const std::int32_t bit_rate = Common(Common_BitRate, kind);
    const std::int32_t nominal = Common(Common_BitRate_Nominal, kind);
    const std::int32_t maximum = Common(Common_BitRate_Maximum, kind);
    if (field == bit_rate || field == nominal) {
        // Example: bit rate 1000 and nominal 980 lie within 950 to 1050, so the nominal goes and
        // the bit rate becomes 980. A missing bit rate counts as 0, and the empty range then
        // matches nothing.
        const float b = Read_Named(kind, position, u"BitRate").Parse_F32();
        const WideText n_text = Read_Named(kind, position, u"BitRate_Nominal");
        const float n = n_text.Parse_F32();
        if (0.95f * b < n && n < 1.05f * b) {
            // The erase must come before the write: storing BitRate runs this rule again, and with
            // the nominal still present the test would succeed once more. The copied text keeps
            // the value available after the erase.
            Erase_Named(kind, position, u"BitRate_Nominal");
            Put_Named(kind, position, u"BitRate", n_text, true);
        }
    }
    if (field == bit_rate || field == maximum) {
        // The bit rate is read again because the block above may have just changed it. Here the
        // band is 1 percent around the maximum: for 1000, a bit rate between 990 and 1010 becomes
        // the maximum's text.
        const float b = Read_Named(kind, position, u"BitRate").Parse_F32();
        const WideText m_text = Read_Named(kind, position, u"BitRate_Maximum");
        const float m = m_text.Parse_F32();
        if (0.99f * m < b && b < 1.01f * m) {
            Erase_Named(kind, position, u"BitRate_Maximum");
            Put_Named(kind, position, u"BitRate", m_text, true);
        }
    }

    // L15: a new file size redoes the share of every stream's size.
    if (kind == Stream_General && field == I(Field_General::FileSize)) {
        // The input size is swapped for the written one while the shares are derived, then put
        // back. An early return between these points would leave the parser with the wrong size.
        const std::uint64_t saved = S.Input_Size ? *S.Input_Size : Unknown_Size;
        if (S.Input_Size)
            *S.Input_Size = value.Parse_U64();
        // General is left out because the rule concerns the streams inside the file. A kind
        // without a size field gives a negative index, which ends its loop at once.
        for (std::uint32_t k = Stream_Video; k <= Stream_Image; ++k) {
            const std::int32_t size_field = Common(Common_StreamSize, k);
            for (std::size_t i = 0, n = Stream_Count(k); size_field >= 0 && i < n; ++i)
                Derive_Size_Texts(k, std::uint32_t(i), size_field);
        }
        if (S.Input_Size)
            *S.Input_Size = saved;
    }

    // L16: delays relative to the first video stream.
    Delays_Against_Video(kind, position, field, value, replace, false);
    // The same steps again, now filling the Video0_Delay fields.
    Delays_Against_Video(kind, position, field, value, replace, true);

    // L17: language codes and their texts.
    if (field == Common(Common_Language, kind))
        Language_Rule(kind, position, field);

    // L18: a service name loses a leading language code ("eng:Name").
    if (field == Common(Common_ServiceName, kind) || field == Common(Common_ServiceProvider, kind)) {
        const WideText text = Stored(kind, position, field);
        const std::size_t colon = text.find(u':');
        // Example: in "eng:Name" the colon is at 3, so "Name" remains. A colon elsewhere, or a
        // text containing " - ", is taken as part of the name. Set_Item avoids running the rules
        // again on the shortened text.
        if (text.find(u" - ") == WideText::npos && (colon == 2 || colon == 3))
            Set_Item(kind, position, field, text.substr(colon + 1));
    }

    if (kind == Stream_Video) {
        using namespace Field_Video;
        // L19: video frame rates.
        if (field == I(FrameRate) || field == I(FrameRate_Nominal)) {
            const float f = Stored(kind, position, I(FrameRate)).Parse_F32();
            const WideText n_text = Stored(kind, position, I(FrameRate_Nominal));
            const float n = n_text.Parse_F32();
            // Half a percent either way: with a rate of 25.010 and a nominal of 25.000, the range
            // 24.885 to 25.135 holds, so the nominal goes. Its text takes over only when the frame
            // rate itself was written; a matching nominal that arrives later is just dropped.
            if (0.995f * f < n && n < 1.005f * f) {
                Erase_Field(kind, position, I(FrameRate_Nominal));
                if (field == I(FrameRate))
                    Put_Field(kind, position, I(FrameRate), n_text, true);
            }
        }
        if (field == I(FrameRate) || field == I(FrameRate_Nominal) || field == I(FrameRate_Original)) {
            // Snapping comes before the comparisons because it can make two rates equal that
            // differed as written. An original rate that was just written is kept even if it
            // equals the frame rate.
            Snap_Frame_Rate(position, field);
            if (Stored(kind, position, I(FrameRate_Nominal)) == Stored(kind, position, I(FrameRate)))
                Erase_Field(kind, position, I(FrameRate_Nominal));
            if (field != I(FrameRate_Original)
                && Stored(kind, position, I(FrameRate_Original)) == Stored(kind, position, I(FrameRate)))
                Erase_Field(kind, position, I(FrameRate_Original));
        }
        // L20: display aspect ratio names.
        if (field == I(DisplayAspectRatio) || field == I(DisplayAspectRatio_Original))
            Aspect_Ratio_Name(kind, position, field);
        // L21: bits per pixel and frame.
        if (field == I(BitRate) || field == I(BitRate_Nominal) || field == I(Width) || field == I(Height)
            || field == I(FrameRate)) {
            // The nominal bit rate serves as a fallback, so the figure can be computed before the
            // real bit rate is known and is replaced once that is written.
            float b = Stored(kind, position, I(BitRate)).Parse_F32();
            if (b == 0)
                b = Stored(kind, position, I(BitRate_Nominal)).Parse_F32();
            const std::int64_t w = Stored(kind, position, I(Width)).Parse_S32();
            const std::int64_t h = Stored(kind, position, I(Height)).Parse_S32();
            const float rate = Stored(kind, position, I(FrameRate)).Parse_F32();
            // Sizes from the file: a negative or overflowing product is no picture.
            const auto pixels = Checked_Mul(w, h);
            if (pixels && w > 0 && h > 0) {
                // Example: 5000000 bit/s at 1920x1080 and 25 frames gives 5000000 / 51840000,
                // written as "0.096". Without a frame rate the product is 0 and nothing is
                // written, which also avoids the division by zero.
                const float x = float(double(*pixels) * double(rate));
                if (b != 0 && x > 0)
                    Put_Field(kind, position, I(Bits__Pixel_Frame_), WideText::Text_Of_F32(b / x, 3), true);
            }
        }
        // L23: video bit rates.
        if (field == I(BitRate) || field == I(BitRate_Nominal))
            Snap_Avc_Bit_Rate(position, field);
    } else if (kind == Stream_Image) {
        using namespace Field_Image;
        // Images take only the ratio naming from the video rules; the frame rate and bit rate
        // steps are confined to the video branch.
        if (field == I(DisplayAspectRatio) || field == I(DisplayAspectRatio_Original))  // L20
            Aspect_Ratio_Name(kind, position, field);
    } else if (kind == Stream_Audio) {
        using namespace Field_Audio;
        // L22: AMR is mono.
        if (field == I(CodecID) && Stored(kind, position, I(Channel_s_)).empty()
            && (value == u"samr" || value == u"sawb" || value == u"7A21" || value == u"7A22"))
            Put_Field(kind, position, I(Channel_s_), u"1", true);
        // L23: audio bit rates.
        if (field == I(BitRate) || field == I(BitRate_Nominal))
            Snap_Audio_Bit_Rate(position, field);
    }
}

} // namespace QuorvintaLib
