// The stream tables: every stream a parser describes is a row of field values of one
// of seven kinds, plus the extra named fields of that stream; values written while no
// stream is addressed wait in the pending list for the next stream created.
#pragma once

#include "config/Options_Global.h"  // Stream_Kind_Count, CodecIdFamily
#include "framework/Common_Fields.h"
#include "util/TextGrid.h"
#include "util/TextList.h"
#include "util/WideText.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace QuorvintaLib {

using OrnLib::WideText;

// The seven stream kinds, in report order; Stream_None (7) is "no stream" and also the
// number of kinds.
enum StreamCategory : std::uint32_t {
    Stream_General = 0,
    Stream_Video = 1,
    Stream_Audio = 2,
    Stream_Text = 3,
    Stream_Chapters = 4,
    Stream_Image = 5,
    Stream_Menu = 6,
    Stream_None = 7,
};

// Stream_Kind_Count (7) and CodecIdFamily come with the configuration's table look-ups;
// CommonField with its identities from framework/Common_Fields.h.

// The shared empty text that read-only look-ups answer when nothing is found.
inline const WideText& Stream_Empty_Text() { return OrnLib::Empty_Text(); }

// One stream: item i is the value of field index i. A row grows with empty items when
// a field past its end is written, so it is often shorter than its catalog.
using StreamRow = OrnLib::TextList;

// The extra fields of one stream, one row per field in the order of first writing:
// cells 0 the name, 1 the value, 2 empty, 3 the flags ("Y NT"), 4 the name in the
// interface language. For queries by index, extra field k of a stream has the field
// index (catalog row count of the kind) + k.
using StreamExtraGrid = OrnLib::TextGrid;
inline constexpr std::size_t Extra_Cell_Count = 5;

struct StreamValueTable {
    std::array<std::vector<StreamRow>, Stream_Kind_Count> Kinds;

    std::size_t Stream_Count(std::size_t kind) const { return kind < Stream_Kind_Count ? Kinds[kind].size() : 0; }
    // The stored value, or the shared empty text past the end of the row or the table.
    const WideText& Value(std::size_t kind, std::size_t position, std::size_t field) const;
};

struct StreamExtraTable {
    std::array<std::vector<StreamExtraGrid>, Stream_Kind_Count> Kinds;

    // The stream's extra fields, or null when the stream does not exist.
    const StreamExtraGrid* Of(std::size_t kind, std::size_t position) const;
    StreamExtraGrid* Of(std::size_t kind, std::size_t position);
};

// A write that addressed no existing stream, replayed into the next stream created.
// A write by index keeps its index and a write by name its name, so a name made of
// digits is replayed as the name it was, not as an index.
struct PendingField {
    bool By_Index = false;
    std::size_t Index = 0;  // when By_Index
    WideText Key;           // the decimal index, or the field name
    WideText Value;
};
using PendingFieldList = std::vector<PendingField>;

} // namespace QuorvintaLib
