/*
 * Adapts an analysis instance to the stream interface of the framework, so that a parser can read
 * the streams of a nested analysis. Each query converts its wide indexes to the narrower types of
 * the instance and passes straight through, with nothing cached, so answers follow the current
 * state of the instance.
 */
#include "engine/Instance_Stream_Source.h"

#include "engine/Quorvinta_Internal.h"

#include <limits>

namespace QuorvintaLib {

namespace {

// Clamps instead of truncating: 4294967296 would be cut to 0 and name the first stream, whereas
// here it becomes 4294967294.
std::uint32_t Narrow(std::size_t value)
{
    return value > std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max() - 1
                                                              : static_cast<std::uint32_t>(value);
}

// Values outside the known categories become Stream_None, so no invalid enumerator reaches the
// instance.
StreamCategory Kind_Of(std::size_t kind)
{
    return kind < Stream_None ? static_cast<StreamCategory>(kind) : Stream_None;
}

class Instance_Stream_Source : public Stream_Source {
public:
    explicit Instance_Stream_Source(Quorvinta_Internal* nested) : Nested(nested) {}

    std::size_t Stream_Count(std::size_t kind) override { return Nested->Tally(Kind_Of(kind)); }
    std::size_t Field_Count(std::size_t kind, std::size_t position) override
    {
        return Nested->Tally(Kind_Of(kind), Narrow(position));
    }
    WideText Field_Value(std::size_t kind, std::size_t position, std::size_t field) override
    {
        // The last argument chooses what is read of the field: 1 for its value, 0 for its name.
        return Nested->Field_By_Index(Kind_Of(kind), Narrow(position), Narrow(field), 1);
    }
    WideText Field_Name(std::size_t kind, std::size_t position, std::size_t field) override
    {
        return Nested->Field_By_Index(Kind_Of(kind), Narrow(position), Narrow(field), 0);
    }
    bool Fields_Are_Catalog_Rows() override { return true; }

private:
    // Not owned, and never null when built through the function below.
    Quorvinta_Internal* Nested;
};

} // namespace

std::unique_ptr<Stream_Source> Make_Instance_Stream_Source(Quorvinta_Internal* instance)
{
    return instance ? std::make_unique<Instance_Stream_Source>(instance) : nullptr;
}

} // namespace QuorvintaLib
