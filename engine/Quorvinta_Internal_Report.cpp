// The report of one stream ("Inform"), composed from the instance's own queries.
#include "engine/Quorvinta_Internal.h"

#include "config/Options_Global.h"
#include "engine/Report_Composer.h"

namespace QuorvintaLib {

namespace {

// One stream of an instance as the composer reads it. Every read goes through the
// instance's queries, which take Instance_Lock again inside the composition's hold.
class Instance_Stream : public Report_Source {
public:
    Instance_Stream(Quorvinta_Internal& instance, StreamCategory kind, std::uint32_t position)
        : Instance(instance), Kind(kind), Position(position)
    {
    }

    std::size_t Field_Count() const override { return Instance.Tally(Kind, Position); }
    WideText Field(std::size_t index, std::size_t info) const override
    {
        return Instance.Field_By_Index(Kind, Position, static_cast<std::uint32_t>(index),
                                       static_cast<std::uint32_t>(info));
    }
    WideText Field_Named(const WideText& name) const override
    {
        return Instance.Field_By_Name(Kind, Position, name, 1, 0);
    }
    WideText Catalog_Value(const WideText& name) const override
    {
        std::size_t index = Global_Options().Field_Definitions_Of_Kind(Kind)->Row_Where(0, name);
        if (index == OrnLib::TextGrid::npos)
            return {};
        return Instance.Field_By_Index(Kind, Position, static_cast<std::uint32_t>(index), 1);
    }

private:
    Quorvinta_Internal& Instance;
    StreamCategory Kind;
    std::uint32_t Position;
};

} // namespace

WideText Quorvinta_Internal::Compose_Report(StreamCategory kind, std::uint32_t position)
{
    OrnLib::SyncLockHolder hold(Instance_Lock);
    if (kind >= Stream_None || position >= Tally(kind))
        return {};
    return Compose_Stream_Report(Instance_Stream(*this, kind, position), kind);
}

} // namespace QuorvintaLib
