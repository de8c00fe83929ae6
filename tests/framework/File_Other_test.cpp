// The rare-format probe gives the same answer however its input arrives in blocks.
#include "Feed_Helper.h"

#include "framework/File_Other.h"

#include <string>

namespace QuorvintaTest {
namespace {

std::vector<std::uint8_t> Bytes_Of(const std::string& text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

std::unique_ptr<File__Analyze> Make_Other()
{
    return std::make_unique<QuorvintaLib::File_Other>();
}

// A magic that lies past the first block was skipped when that block was held alone:
// the probe refused a file it names when given the file whole.
TEST(File_Other, MagicBeyondTheFirstBlockIsWaitedFor)
{
    struct Case {
        const char* Label;
        std::string Content;
        const char* Expected; // a line of the whole-input result; null: refused
    };
    std::string sega(300, '\0');
    sega.replace(256, 4, "SEGA");
    std::string gameboy(400, '\x01');
    gameboy.replace(260, 4, "\xCE\xED\x66\x66");
    std::string supe(700, ' ');
    supe.replace(640, 4, "EAMG");
    // A later row after the rows that look further: decided once those are ruled out.
    std::string lynx = std::string("\x80\x08", 2) + std::string(900, '\0');
    const Case cases[] = {
        {"megadrive", sega, "Format = MegaDrive"},
        {"gameboy", gameboy, "Format = GameBoy"},
        {"supermegadrive", supe, "Format = SupeMegaDrive"},
        {"lynx", lynx, "Format = Lynx"},
        {"megadrive cut short", sega.substr(0, 258), nullptr},
        {"nothing", std::string(1000, '\0'), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Label);
        const std::vector<std::uint8_t> input = Bytes_Of(c.Content);
        const Feed_Result whole = Feed_In_Blocks(Make_Other, input, 0);
        // Streams, events and status; a refusal's byte count depends on what was held.
        for (std::size_t block : Split_Sizes(input.size())) {
            const Feed_Result split = Feed_In_Blocks(Make_Other, input, block);
            EXPECT_EQ(split.Status, whole.Status) << "blocks of " << block;
            EXPECT_EQ(First_Difference(whole.Streams + whole.Events, split.Streams + split.Events), "")
                << "blocks of " << block;
        }
        if (c.Expected) {
            EXPECT_NE(whole.Streams.find(c.Expected), std::string::npos) << whole.Text();
            EXPECT_TRUE(whole.Status & QuorvintaLib::Status_Recognised);
        } else {
            EXPECT_FALSE(whole.Status & QuorvintaLib::Status_Recognised);
        }
    }
}

} // namespace
} // namespace QuorvintaTest
