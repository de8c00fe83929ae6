// Describes one input two ways and prints each description as the fields the printer's
// --stable form shows: by name (Run_On_Name, the local-file reader choosing the parser)
// and pushed through the analysis instance by a caller that holds the bytes (the
// detector choosing the parser), in blocks of a chosen size with the parser's jumps
// served, as a caller does: after each block it asks where the parser wants to go on
// and, for a position inside the input, moves there.
#pragma once

#include "engine/Quorvinta_Internal.h"
#include "framework/Feed_Helper.h"
#include "util/WideText.h"

#include <algorithm>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Push_Sweep {

using OrnLib::WideText;
using namespace QuorvintaLib;

using Option_List = std::vector<std::pair<std::u16string, std::u16string>>;

inline std::vector<std::uint8_t> Read_All(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string Stable_Fields(Quorvinta_Internal& instance) { return QuorvintaTest::Stable_Fields_Of(instance); }

inline void Apply_Options(Quorvinta_Internal& instance, const Option_List& options)
{
    for (const auto& [key, value] : options)
        instance.Apply_Option(WideText(key), WideText(value));
}

inline std::string Fields_By_Name(const std::string& path, const Option_List& options = {})
{
    Quorvinta_Internal instance;
    Apply_Options(instance, options);
    instance.Run_On_Name(WideText::Text_Of_Utf8(path));
    return Stable_Fields(instance);
}

// The block sizes an input is pushed in: 0 (all of it in one block), odd sizes, 1 byte
// when `bytes` is set, and all but the last byte (then that byte). Sizes at or past the
// input's size are left out: they push it in one block too.
inline std::vector<std::size_t> Push_Block_Sizes(std::size_t size, bool bytes)
{
    std::vector<std::size_t> sizes;
    for (std::size_t block : {std::size_t(0), std::size_t(7), std::size_t(188), std::size_t(1000),
                              std::size_t(4099), std::size_t(65536), std::size_t(bytes ? 1 : 0),
                              size > 1 ? size - 1 : 0})
        if ((block == 0 && sizes.empty()) || (block != 0 && block < size))
            sizes.push_back(block);
    return sizes;
}

// Pushes `input` under `name` in blocks of `block` bytes (0: all of it in one block).
inline std::string Fields_Pushed(const std::vector<std::uint8_t>& input, const std::string& name,
                                 std::size_t block, const Option_List& options = {})
{
    Quorvinta_Internal instance;
    Apply_Options(instance, options);
    QuorvintaTest::Push_Into(instance, input, WideText::Text_Of_Utf8(name), block);
    return Stable_Fields(instance);
}

// The field lines that one description has and the other lacks (at most eight of
// each); empty when they are equal.
inline std::string First_Difference(const std::string& by_name, const std::string& pushed)
{
    if (by_name == pushed)
        return "";
    auto lines = [](const std::string& text) {
        std::vector<std::string> all;
        for (std::size_t start = 0; start < text.size();) {
            const std::size_t end = std::min(text.find('\n', start), text.size());
            all.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        std::sort(all.begin(), all.end());
        return all;
    };
    const std::vector<std::string> a = lines(by_name);
    const std::vector<std::string> b = lines(pushed);
    std::vector<std::string> only_a;
    std::vector<std::string> only_b;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::back_inserter(only_a));
    std::set_difference(b.begin(), b.end(), a.begin(), a.end(), std::back_inserter(only_b));
    std::string out;
    auto list = [&out](const char* title, const std::vector<std::string>& items) {
        for (std::size_t i = 0; i < items.size() && i < 8; ++i)
            out += std::string("\n  ") + title + items[i];
        if (items.size() > 8)
            out += std::string("\n  ") + title + "... " + std::to_string(items.size() - 8) + " more";
    };
    list("by name only: ", only_a);
    list("pushed only:  ", only_b);
    return out.empty() ? "\n  the same fields in another order" : out;
}

} // namespace Push_Sweep
