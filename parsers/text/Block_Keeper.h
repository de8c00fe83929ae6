// The common part of the ancillary-data stand-ins: recognised at the first
// bytes, they create no stream and keep what they are fed, each block with the frame
// times it came with and the values its creator had set at that moment, so that a
// parent's hand-over can be followed. The real parsers take their places under the same
// class names.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class Block_Keeper : public File__Analyze {
public:
    struct Fed_Block {
        std::vector<std::uint8_t> Bytes;
        QuorvintaLib::Frame_Info Times;
        std::string Members; // the creator's values, as Member_Text gives them
    };
    std::vector<Fed_Block> Fed;
    // What a test follows is small; a long stream keeps its first blocks only.
    static constexpr std::size_t Fed_Limit = 65536;

    void On_Raw_Buffer() override
    {
        if (!Is_Recognised())
            Confirm_Format();
        if (Element_Length == 0 || Fed.size() >= Fed_Limit)
            return;
        const std::uint8_t* bytes = Buffer + Parse_Offset;
        Fed.push_back({std::vector<std::uint8_t>(bytes, bytes + Element_Length), Frame_Info, Member_Text()});
        Element_Cursor = Element_Length;
    }

protected:
    // The values the creator sets, as "name=value" words.
    virtual std::string Member_Text() const = 0;
};

} // namespace QuorvintaLib
