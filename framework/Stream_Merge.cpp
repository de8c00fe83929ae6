// Merging the streams of a sub-parser or of a nested analysis into this
// parser's streams. What the container says of picture size, aspect ratios, frame
// rate, delay and source stays in the main field; the sub-parser's differing value
// goes to the matching "_Original" field.
#include "framework/Stream_Fields.h"

#include "framework/Stream_Value_Rules.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

namespace QuorvintaLib {

namespace {

// Fields of a nested instance's General stream that describe the referenced file,
// not the content, and are never copied.
bool Describes_Referenced_File(std::u16string_view name)
{
    // Every one of them begins with "C" or "F".
    if (name.empty() || (name[0] != u'C' && name[0] != u'F'))
        return false;
    static const char16_t* const names[] = {
        u"CompleteName", u"FolderName", u"FileName", u"FileExtension", u"Format", u"Format/String",
        u"Format/Info", u"Format/Extensions", u"Codec", u"Codec/String", u"Codec/Extensions", u"FileSize",
        u"FileSize/String", u"FileSize/String1", u"FileSize/String2", u"FileSize/String3", u"FileSize/String4",
        u"File_Created_Date", u"File_Created_Date_Local", u"File_Modified_Date", u"File_Modified_Date_Local",
    };
    return std::any_of(std::begin(names), std::end(names), [&](const char16_t* n) { return name == n; });
}

// The first eight fields of every kind are bookkeeping ("Count" to "StreamOrder").
constexpr std::size_t First_Content_Field = 8;

// How the merge of a nested instance writes each catalog row of a kind, read by
// number: into the row itself, or by its name (a name an earlier row holds too names
// that earlier row), or not at all (a General field of the referenced file).
enum class Row_Write : std::uint8_t { Same_Row, By_Name, Never };

const std::vector<Row_Write>& Row_Writes(std::uint32_t kind)
{
    static const std::array<std::vector<Row_Write>, Stream_None> writes = [] {
        std::array<std::vector<Row_Write>, Stream_None> made;
        for (std::uint32_t k = 0; k < Stream_None; ++k) {
            const Stream_Catalog& catalog = Catalog_Of(k);
            for (std::size_t row = 0; row < catalog.Rows(); ++row) {
                const std::u16string_view name = catalog.Name(row);
                made[k].push_back(k == Stream_General && Describes_Referenced_File(name) ? Row_Write::Never
                                  : !name.empty() && catalog.Find(name) == std::int32_t(row) ? Row_Write::Same_Row
                                                                                            : Row_Write::By_Name);
            }
        }
        return made;
    }();
    return writes[kind];
}

// Streams are appended one by one up to a requested position; a position this far past
// the last stream is a caller's mistake, not a stream to wait for.
constexpr std::size_t Max_Streams_Appended = 0x10000;

} // namespace

std::size_t Stream_Fields::Absorb_Instance_Streams(Stream_Source& instance)
{
    std::size_t total = 0;
    for (std::uint32_t kind = Stream_General; kind < Stream_None; ++kind) {
        const std::size_t count = instance.Stream_Count(kind);
        total += count;
        for (std::size_t j = 0; j < count; ++j) {
            const std::uint32_t p = std::uint32_t(j);
            if (!Has_Stream(kind, p) && Create_Stream(kind, 0xFFFFFFFF) < 0)
                continue;
            if (!Has_Stream(kind, p))
                continue;
            // Every field is put, the empty ones too: an empty value erases the field.
            const std::vector<Row_Write>& rows = Row_Writes(kind);
            const std::size_t by_number = instance.Fields_Are_Catalog_Rows() ? rows.size() : 0;
            for (std::size_t k = 0, n = instance.Field_Count(kind, j); k < n; ++k) {
                if (k < by_number && rows[k] != Row_Write::By_Name) {
                    if (rows[k] == Row_Write::Same_Row)
                        Put_Field(kind, p, std::int32_t(k), instance.Field_Value(kind, j, k), true);
                    continue;
                }
                const WideText name = instance.Field_Name(kind, j, k);
                if (kind == Stream_General && Describes_Referenced_File(name))
                    continue;
                Put_Named(kind, p, name, instance.Field_Value(kind, j, k), true);
            }
        }
    }
    return total;
}

std::size_t Stream_Fields::Absorb_Instance_Stream(Stream_Source& instance, std::uint32_t kind,
                                                  std::uint32_t instance_position, std::uint32_t position)
{
    for (std::size_t k = First_Content_Field, n = instance.Field_Count(kind, instance_position); k < n; ++k) {
        const WideText value = instance.Field_Value(kind, instance_position, k);
        if (!value.empty())
            Put_Named(kind, position, instance.Field_Name(kind, instance_position, k), value, true);
    }
    return 1;
}

std::size_t Stream_Fields::Absorb_Parser_Streams(Stream_Fields& source)
{
    std::size_t merged = 0;
    for (std::uint32_t kind = Stream_Video; kind < Stream_None; ++kind) {
        for (std::size_t s = 0, n = source.Stream_Count(kind); s < n; ++s) {
            const std::int32_t created = Create_Stream(kind, 0xFFFFFFFF);
            if (created < 0)
                continue;
            merged += Absorb_Parser_Stream(std::uint32_t(s), source, kind, std::uint32_t(created), true);
        }
    }
    return merged;
}

std::size_t Stream_Fields::Absorb_Parser_Stream(std::uint32_t source_position, Stream_Fields& source,
                                                std::uint32_t kind, std::uint32_t position, bool overwrite)
{
    if (!Recognised() || !source.S.Values || kind >= Stream_None || !source.Has_Stream(kind, source_position))
        return 0;
    if (position >= Stream_Count(kind) + Max_Streams_Appended)
        return 0;
    while (!Has_Stream(kind, position))
        if (Create_Stream(kind, 0xFFFFFFFF) < 0)
            return 0;

    auto now = [&](std::u16string_view name) { return Read_Named(kind, position, name); };
    auto put = [&](const char16_t* name, const WideText& value) { Put_Named(kind, position, name, value, true); };

    // The destination's own values, taken before anything is copied.
    struct Kept { const char16_t* Field; const char16_t* Original; WideText Value; };
    std::vector<Kept> video;
    if (kind == Stream_Video)
        for (auto [field, original] : {std::pair{u"Width", u"Width_Original"}, {u"Height", u"Height_Original"},
                                       {u"PixelAspectRatio", u"PixelAspectRatio_Original"},
                                       {u"DisplayAspectRatio", u"DisplayAspectRatio_Original"},
                                       {u"FrameRate", u"FrameRate_Original"},
                                       {u"FrameRate_Mode", u"FrameRate_Mode_Original"}})
            video.push_back({field, original, now(field)});
    const WideText source_kept = now(u"Source"), source_kind_kept = now(u"Source_Kind"),
                   source_info_kept = now(u"Source_Info");

    // A delay the sub-parser took from its container replaces the container's own.
    bool delay_kept = false;
    WideText delay, delay_settings, delay_source;
    if (source.Read_Named(kind, source_position, u"Delay_Source") == u"Container") {
        put(u"Delay_Original", now(u"Delay"));
        Erase_Named(kind, position, u"Delay");
        put(u"Delay_Original_Source", now(u"Delay_Source"));
        Erase_Named(kind, position, u"Delay_Source");
        // The sub-parser stream's own format decides, whatever its position.
        if (!source.Read_Named(kind, source_position, u"Format").empty()) {
            put(u"Delay_Original_Settings", now(u"Delay_Settings"));
            Erase_Named(kind, position, u"Delay_Settings");
        }
    } else {
        delay_kept = true;
        delay = now(u"Delay");
        delay_settings = now(u"Delay_Settings");
        delay_source = now(u"Delay_Source");
    }

    const std::size_t catalog_rows = Catalog_Of(kind).Rows();
    const std::size_t source_count = source.Field_Count(kind, source_position);
    const StreamExtraGrid* source_extras = source.Extras_Of(kind, source_position);
    // The catalog's fields read in place: most of a stream's fields are empty, and a write
    // copies its value first. The source's row itself where the source has tables of its
    // own, which no write here moves; through the checked reads otherwise.
    const StreamRow* source_row =
        source.S.Values != S.Values ? &source.S.Values->Kinds[kind][source_position] : nullptr;
    const std::size_t catalog_end = std::min(catalog_rows, source_count);
    const std::size_t read_end = source_row ? std::min(catalog_end, source_row->size()) : catalog_end;
    for (std::size_t i = First_Content_Field; i < read_end; ++i) {
        const WideText& value = source_row ? (*source_row)[i] : source.Stored(kind, source_position, std::int32_t(i));
        if (!value.empty() && (overwrite || Stored(kind, position, std::int32_t(i)).empty()))
            Put_Field(kind, position, std::int32_t(i), value, true);
    }
    for (std::size_t i = std::max(catalog_rows, First_Content_Field); i < source_count; ++i) {
        if (!source_extras || i - catalog_rows >= source_extras->size())
            break;
        const OrnLib::TextList extra = (*source_extras)[i - catalog_rows];
        if (extra.size() < 2 || extra[0].empty() || extra[1].empty())
            continue;
        // An extra field is matched by its name: extra numbering differs between streams.
        if (!overwrite && !Read_Named(kind, position, extra[0]).empty())
            continue;
        Put_Named(kind, position, extra[0], extra[1], true);
        if (StreamExtraGrid* grid = Extras_Of(kind, position))
            for (auto& own : *grid)
                if (!own.empty() && own[0] == extra[0]) {
                    own.resize(std::max(own.size(), Extra_Cell_Count));
                    own[3] = extra.size() > 3 ? extra[3] : WideText();
                    break;
                }
    }

    for (const Kept& k : video) {
        const WideText current = now(k.Field);
        if (!k.Value.empty() && k.Value != current) {
            put(k.Original, current);
            put(k.Field, k.Value);
        }
    }
    if (delay_kept && !delay_source.empty() && delay_source != now(u"Delay_Source")) {
        put(u"Delay_Original", now(u"Delay"));
        put(u"Delay", delay);
        put(u"Delay_Original_Settings", now(u"Delay_Settings"));
        put(u"Delay_Settings", delay_settings);
        put(u"Delay_Original_Source", now(u"Delay_Source"));
        put(u"Delay_Source", delay_source);
    }
    if (!source_kept.empty() && source_kept != now(u"Source")) {
        put(u"Source_Original", now(u"Source"));
        put(u"Source", source_kept);
        put(u"Source_Original_Kind", now(u"Source_Kind"));
        put(u"Source_Kind", source_kind_kept);
        put(u"Source_Original_Info", now(u"Source_Info"));
        put(u"Source_Info", source_info_kept);
    }
    Write_Count(kind, position);
    return 1;
}

} // namespace QuorvintaLib
