// The tables that hold what a parser found: one row of field values per stream, the
// extra named fields of each stream, and the values written before their stream exists.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "config/Options_Global.h"
#include "util/TextGrid.h"
#include "util/TextList.h"
#include "util/WideText.h"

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
// Stream_Kind_Count (7) and CodecIdFamily come with the configuration's table look-ups.

// A kind-independent field identity (0 "Format" ... 110 "ServiceProvider").
using CommonField = std::uint32_t;

// One stream: item i is the value of field index i; a row is often shorter than its
// catalog and reads past its end give the empty text.
using StreamRow = OrnLib::TextList;
// The extra fields of one stream, one row per field in the order of first writing:
// cells 0 name, 1 value, 2 empty, 3 flags, 4 translated name.
using StreamExtraGrid = OrnLib::TextGrid;

struct StreamValueTable {
    std::array<std::vector<StreamRow>, Stream_Kind_Count> Kinds;
};

struct StreamExtraTable {
    std::array<std::vector<StreamExtraGrid>, Stream_Kind_Count> Kinds;
};

// Writes that addressed no existing stream: (key, value) rows, the key being a decimal
// field index or a field name.
using PendingFieldList = OrnLib::TextGrid;

} // namespace QuorvintaLib
