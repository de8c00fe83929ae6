// A parser's stream state without a parser: the tables, the pending list and the
// members the field operations read, with a few helpers for the tests.
#pragma once

#include "config/Field_Index.h"
#include "config/Options_Global.h"
#include "framework/Stream_Fields.h"

#include <gtest/gtest.h>

#include <string>

namespace Stream_Test {

using namespace QuorvintaLib;

inline std::string U8(const WideText& t) { return t.Encode_Utf8(); }

struct Parser_State {
    StreamValueTable Values;
    StreamExtraTable Extras;
    PendingFieldList Pending;
    std::uint32_t Status = Stream_Fields::Status_Recognised;
    bool Is_Child = false;
    std::uint64_t Input_Size = Stream_Fields::Unknown_Size;
    WideText File_Name;
    StreamCategory Last_Kind = Stream_None;
    std::int32_t Last_Position = -1;

    Stream_Fields Fields()
    {
        return Stream_Fields(Stream_Field_State{&Values, &Extras, &Pending, &Status, Is_Child, &Input_Size,
                                                &File_Name, &Last_Kind, &Last_Position});
    }
    std::string Get(std::uint32_t kind, std::uint32_t position, const char* name)
    {
        return U8(Fields().Read_Field_Named(kind, position, name));
    }
    void Put(std::uint32_t kind, std::uint32_t position, const char* name, const char16_t* value, bool replace = false)
    {
        Fields().Put_Field_Named(kind, position, name, WideText(value), replace);
    }
    std::int32_t Create(std::uint32_t kind, std::uint32_t position = 0xFFFFFFFF)
    {
        return Fields().Create_Stream(kind, position);
    }
};

// Global settings as the defaults leave them; each test may change them.
class Stream_Fields_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        Options_Global& o = Global_Options();
        o.Fill_Defaults();
        o.Write_ReadByHuman(true);
        o.Write_TagSeparator(u" / ");
    }
    void TearDown() override
    {
        Options_Global& o = Global_Options();
        o.Write_ReadByHuman(true);
        o.Write_TagSeparator(u" / ");
    }
    // A recognised top parser with its General stream, as format confirmation leaves it.
    Parser_State P;
    void With_General() { P.Create(Stream_General); }
};

} // namespace Stream_Test
