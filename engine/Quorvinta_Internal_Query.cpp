// Queries on the stream tables of an instance: counts, fields by index and by name,
// and the progress.
#include "engine/Quorvinta_Internal.h"

#include "config/Options_Global.h"
#include "framework/Stream_Catalog.h"

#include <mutex>
#include <string_view>

namespace QuorvintaLib {

using OrnLib::SyncLockHolder;

namespace {

constexpr std::uint32_t Info_Kinds = 9;

struct Legacy_Name {
    std::u16string_view Asked;
    const char16_t* Current;
    bool General_Only;
};

// Names under which fields were once known; callers written for them keep working.
constexpr Legacy_Name Legacy_Names[] = {
    {u"Channels", u"Channel(s)", false},
    {u"Artist", u"Performer", false},
    {u"AspectRatio", u"DisplayAspectRatio", false},
    {u"AspectRatio/String", u"DisplayAspectRatio/String", false},
    {u"Chroma", u"Colorimetry", false},
    {u"PlayTime", u"Duration", false},
    {u"PlayTime/String", u"Duration/String", false},
    {u"PlayTime/String1", u"Duration/String1", false},
    {u"PlayTime/String2", u"Duration/String2", false},
    {u"PlayTime/String3", u"Duration/String3", false},
    {u"BitRate", u"OverallBitRate", true},
    {u"BitRate/String", u"OverallBitRate/String", true},
    {u"BitRate_Minimum", u"OverallBitRate_Minimum", true},
    {u"BitRate_Minimum/String", u"OverallBitRate_Minimum/String", true},
    {u"BitRate_Nominal", u"OverallBitRate_Nominal", true},
    {u"BitRate_Nominal/String", u"OverallBitRate_Nominal/String", true},
    {u"BitRate_Maximum", u"OverallBitRate_Maximum", true},
    {u"BitRate_Maximum/String", u"OverallBitRate_Maximum/String", true},
    {u"AFD", u"ActiveFormatDescription", false},
};

// The current name of a field asked for under an older one (the "_String" spelling
// of the readable forms included), or the name itself.
WideText Current_Field_Name(StreamCategory kind, WideText name)
{
    for (;;) {
        std::size_t underscore = name.find(u"_String");
        if (underscore != WideText::npos) {
            name.replace(underscore, 7, u"/String");
            continue;
        }
        const Legacy_Name* legacy = nullptr;
        for (const Legacy_Name& row : Legacy_Names)
            if (name == row.Asked && (!row.General_Only || kind == Stream_General)) {
                legacy = &row;
                break;
            }
        if (!legacy)
            return name;
        name = legacy->Current;
    }
}

} // namespace

std::uint32_t Quorvinta_Internal::Catalog_Size(StreamCategory kind)
{
    // The catalog has the rows of the field definitions, without their translations.
    return static_cast<std::uint32_t>(Catalog_Of(kind).Rows());
}

void Quorvinta_Internal::Refresh_If_Changed()
{
    if (Parser && (Parser->Status & Status_Changed)) {
        Parser->Refresh_Streams();
        Parser->Status &= ~(Status_Changed | Status_Kind_Changed_Mask);
    }
}

std::uint32_t Quorvinta_Internal::Tally(StreamCategory kind, std::uint32_t stream)
{
    SyncLockHolder hold(Instance_Lock);
    Refresh_If_Changed();
    if (kind >= Stream_None)
        return 0;
    const auto& streams = Stream_Values.Kinds[kind];
    if (stream == All_Streams)
        return static_cast<std::uint32_t>(streams.size());
    if (stream >= streams.size())
        return 0;
    std::size_t extras = stream < Stream_Extras.Kinds[kind].size() ? Stream_Extras.Kinds[kind][stream].size() : 0;
    return static_cast<std::uint32_t>(Catalog_Size(kind) + extras);
}

WideText Quorvinta_Internal::Field_By_Index(StreamCategory kind, std::uint32_t stream, std::uint32_t field,
                                            std::uint32_t info)
{
    SyncLockHolder hold(Instance_Lock);
    Refresh_If_Changed();
    if (kind >= Stream_None || info >= Info_Kinds || stream >= Stream_Values.Kinds[kind].size())
        return {};
    std::uint32_t catalog = Catalog_Size(kind);
    if (field >= catalog) {
        const auto& extras = Stream_Extras.Kinds[kind];
        if (stream >= extras.size() || field - catalog >= extras[stream].size())
            return {};
        const auto& row = extras[stream][field - catalog];
        return info < row.size() ? row[info] : WideText();
    }
    if (info == 1) {
        const auto& row = Stream_Values.Kinds[kind][stream];
        return field < row.size() ? row[field] : WideText();
    }
    if (info == 0)
        return WideText(Catalog_Of(kind).Name(field));
    return Global_Options().Field_Definition_Cell(kind, field, info);
}

WideText Quorvinta_Internal::Field_By_Name(StreamCategory kind, std::uint32_t stream, const WideText& asked,
                                           std::uint32_t info, std::uint32_t search)
{
    const WideText name = Current_Field_Name(kind, asked);

    SyncLockHolder hold(Instance_Lock);
    Refresh_If_Changed();
    if (kind >= Stream_None || info >= Info_Kinds || stream >= Stream_Values.Kinds[kind].size())
        return {};

    if (name == u"Inform") {
        // The composer reads the fields through these same queries; the lock is kept
        // (it may be taken again), so that the report is answered whole before a
        // worker's next block.
        WideText report = Compose_Report(kind, stream);
        auto catalog = Global_Options().Field_Definitions_Of_Kind(kind);
        std::size_t index = catalog->Row_Where(0, u"Inform");
        auto& streams = Stream_Values.Kinds[kind];
        if (index != OrnLib::TextGrid::npos && stream < streams.size()) {
            auto& row = streams[stream];
            if (row.size() <= index)
                row.resize(index + 1);
            row[index] = report;
        }
        if (stream >= streams.size())
            return {};
    }

    // Names are found in the catalog, other columns in the translated definitions; so
    // is an empty name, which a row without cells, named "" in the catalog, never has.
    std::size_t index = OrnLib::TextGrid::npos;
    if (search == 0 && !name.empty()) {
        const std::int32_t row = Catalog_Of(kind).Find(name);
        if (row >= 0)
            index = std::size_t(row);
    } else {
        index = Global_Options().Field_Definitions_Of_Kind(kind)->Row_Where(search, name);
    }
    if (index != OrnLib::TextGrid::npos)
        return Field_By_Index(kind, stream, static_cast<std::uint32_t>(index), info);

    const auto& extras = Stream_Extras.Kinds[kind];
    if (stream < extras.size())
        for (const auto& row : extras[stream])
            if (search < row.size() && row[search] == name)
                return info < row.size() ? row[info] : WideText();
    return {};
}

int Quorvinta_Internal::Progress_Permyriad()
{
    SyncLockHolder hold(Instance_Lock);
    float progress = Config.Read_Progress();
    if (!(progress > 0))
        return 0;
    if (progress >= 1)
        return 10000;
    return static_cast<int>(progress * 10000);
}

} // namespace QuorvintaLib
