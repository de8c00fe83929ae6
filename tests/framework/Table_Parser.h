// A parser that owns its stream tables and per-file settings, recognised from the start,
// so that tests can build streams field by field and run the completion rules on them.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "config/Options_PerFile.h"
#include "framework/File__Analyze.h"

namespace QuorvintaTest {

using namespace QuorvintaLib;

struct Field_Value {
    const char* Name;
    const char16_t* Value;
};

class Table_Parser : public File__Analyze {
public:
    StreamValueTable Values;
    StreamExtraTable Extras;
    Options_PerFile Settings;

    Table_Parser()
    {
        Attach_Stream_Tables(&Values, &Settings, &Extras);
        Confirm_Format(); // creates General stream 0
    }

    // A new stream of the kind (General: stream 0's fields) with the given fields.
    std::uint32_t Add(StreamCategory kind, std::initializer_list<Field_Value> fields)
    {
        return Add(kind, std::vector<Field_Value>(fields));
    }
    std::uint32_t Add(StreamCategory kind, const std::vector<Field_Value>& fields)
    {
        std::uint32_t position = 0;
        if (kind != Stream_General)
            position = std::uint32_t(Create_Stream(kind));
        for (const Field_Value& field : fields)
            Put_Field_Named(kind, position, field.Name, WideText(field.Value));
        return position;
    }

    // Stores a value as it is, past every rule a write runs (values merged from other
    // parsers can reach the tables so).
    void Set_Raw(StreamCategory kind, std::uint32_t position, std::size_t field, const WideText& value)
    {
        Values.Kinds[kind][position].Item_Growing(field) = value;
    }

    std::string Get(StreamCategory kind, std::uint32_t position, const char* name) const
    {
        return Read_Field_Named(kind, position, name).Encode_Utf8();
    }
};

// One stream of a case table, and one field expected after the rules ran ("" for a field
// that must stay or become empty).
struct Stream_Setup {
    StreamCategory Kind;
    std::vector<Field_Value> Fields;
};
struct Expected_Field {
    StreamCategory Kind;
    std::uint32_t Position;
    const char* Name;
    const char* Value;
};

inline void Build_Streams(Table_Parser& parser, const std::vector<Stream_Setup>& streams)
{
    for (const Stream_Setup& stream : streams)
        parser.Add(stream.Kind, stream.Fields);
}

} // namespace QuorvintaTest
