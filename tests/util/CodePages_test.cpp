// The built-in code-page tables against the published mappings (golden files made
// with iconv, see tests/fixtures/README).
#include "util/CodePages.h"
#include "util/WideText.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

using OrnLib::WideText;

namespace {

// Byte -> unit; bytes the code page leaves undefined are absent.
std::map<unsigned, char16_t> Load_Golden(const std::string& name)
{
    std::ifstream in(std::string(QUORVINTA_FIXTURES) + "/codepages/" + name);
    std::map<unsigned, char16_t> table;
    std::string byte_text, unit_text;
    while (in >> byte_text >> unit_text) {
        if (unit_text != "-")
            table[std::stoul(byte_text, nullptr, 16)] = char16_t(std::stoul(unit_text, nullptr, 16));
    }
    return table;
}

TEST(CodePages, Latin2MatchesPublishedMapping)
{
    auto golden = Load_Golden("iso8859-2.txt");
    ASSERT_EQ(golden.size(), 256u);
    for (unsigned b = 1; b < 256; ++b) {
        const char bytes[2] = {char(b), 0};
        EXPECT_EQ(WideText().Decode_Latin2(bytes), std::u16string(1, golden[b])) << std::hex << b;
    }
}

TEST(CodePages, Cp1252DecodeMatchesPublishedMapping)
{
    auto golden = Load_Golden("cp1252.txt");
    ASSERT_EQ(golden.size(), 251u); // 81, 8D, 8F, 90 and 9D are undefined
    for (unsigned b = 1; b < 256; ++b) {
        const char bytes[2] = {char(b), 0};
        auto found = golden.find(b);
        // Undefined bytes stand for the C1 control of their own value.
        char16_t expected = found != golden.end() ? found->second : char16_t(b);
        EXPECT_EQ(WideText().Decode_Local(bytes), std::u16string(1, expected)) << std::hex << b;
    }
}

TEST(CodePages, Cp1252EncodeIsTheInverseAndElseQuestionMark)
{
    auto golden = Load_Golden("cp1252.txt");
    std::map<char16_t, unsigned> inverse;
    for (auto [byte, unit] : golden)
        inverse[unit] = byte;
    for (unsigned b : {0x81u, 0x8Du, 0x8Fu, 0x90u, 0x9Du})
        inverse[char16_t(b)] = b;
    for (unsigned u = 1; u <= 0xFFFF; ++u) {
        auto found = inverse.find(char16_t(u));
        std::string expected = found != inverse.end() ? std::string(1, char(found->second)) : "?";
        ASSERT_EQ(WideText(1, char16_t(u)).Encode_Local(), expected) << std::hex << u;
    }
}

} // namespace
