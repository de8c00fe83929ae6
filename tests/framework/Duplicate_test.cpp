// Duplicate outputs: request hand-over, memory areas and files.
#include <gtest/gtest.h>

#include <vector>

#include "config/Options_PerFile.h"
#include "framework/File__Duplicate.h"
#include "util/Temp_Folder.h"

namespace QuorvintaTest {
namespace {

using namespace QuorvintaLib;

// Checks how blocks of data are copied to memory areas and files, and how requests for such copies
// pass from the configuration to a host. The target tests call Set_Destination, which takes the
// kind and place from a text, and then Emit_Bytes for each block. Memory tests inspect the area
// and Write_Offset between blocks, while file tests read the files back. The last test queues
// requests in an Options_PerFile and polls a host that records them.
WideText Memory_Text(const void* address, std::uint64_t size)
{
    // The address is written in decimal, the form Set_Destination parses back into Area_Address.
    return WideText::Text_Of_Utf8("memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(address)) + ":"
                                  + std::to_string(size));
}

TEST(Duplicate_Target, Destination_Texts)
{
    Duplicate_Target target;
    target.Set_Destination(u"memory://1048576:65536");
    EXPECT_EQ(target.Kind, Duplicate_Target::Kind_Memory);
    EXPECT_EQ(target.Area_Address, 1048576u);
    EXPECT_EQ(target.Area_Size, 65536u);

    // Without ":" and size, and in any other form, the target stays as it was.
    for (const char16_t* text : {u"memory://2097152", u"memory:2097152:10", u"ftp://x", u""}) {
        target.Set_Destination(text);
        EXPECT_EQ(target.Area_Address, 1048576u) << WideText(text).Encode_Utf8();
        EXPECT_EQ(target.Kind, Duplicate_Target::Kind_Memory);
    }

    // Addresses are full pointer width.
    target.Set_Destination(u"memory://18446744073709551615:1");
    // The text is 2^64 - 1, so a parse through a signed or 32-bit type would not give this value.
    EXPECT_EQ(target.Area_Address, ~std::uintptr_t(0));

    target.Set_Destination(u"file:///tmp/some name.ts");
    EXPECT_EQ(target.Kind, Duplicate_Target::Kind_File);
    EXPECT_EQ(target.File_Name, u"/tmp/some name.ts");
}

// A block that does not fit behind the previous ones goes to the start of the area; one
// larger than the whole area is dropped.
TEST(Duplicate_Target, Memory_Area_Wraps)
{
    std::vector<std::uint8_t> area(65536, 0);
    Duplicate_Target target;
    target.Set_Destination(Memory_Text(area.data(), area.size()));

    // Two blocks of 40000 need 80000 bytes, more than the 65536 of the area, though each fits
    // alone; the 70000 never fit.
    const std::vector<std::uint8_t> first(40000, 0x11), second(40000, 0x22), huge(70000, 0x33);
    target.Emit_Bytes(first.data(), first.size());
    EXPECT_EQ(target.Write_Offset, 40000u);
    EXPECT_EQ(area[0], 0x11);
    EXPECT_EQ(area[40000], 0);

    target.Emit_Bytes(second.data(), second.size());
    // The offset is 40000 again because the second block started at 0. It equals the offset
    // before, so the bytes below are what prove the write.
    EXPECT_EQ(target.Write_Offset, 40000u);
    EXPECT_EQ(area[0], 0x22);
    EXPECT_EQ(area[39999], 0x22);
    // Still zero: the second block was not split to fill the space left behind the first.
    EXPECT_EQ(area[40000], 0);

    target.Emit_Bytes(huge.data(), huge.size());
    // Dropping the oversized block also returns the offset to 0, which is where the next blocks
    // start.
    EXPECT_EQ(target.Write_Offset, 0u);
    for (std::uint8_t byte : area)
        ASSERT_NE(byte, 0x33);

    // Blocks that fit go one behind the other; nothing happens without data.
    target.Emit_Bytes(first.data(), 100);
    target.Emit_Bytes(second.data(), 100);
    target.Emit_Bytes(nullptr, 100);
    target.Emit_Bytes(first.data(), 0);
    // Only the two real blocks count, 100 + 100; the null pointer and the zero size leave the
    // offset alone.
    EXPECT_EQ(target.Write_Offset, 200u);
    EXPECT_EQ(area[99], 0x11);
    EXPECT_EQ(area[100], 0x22);
}

class Duplicate_File : public Temp_Folder_Test {};

TEST_F(Duplicate_File, A_New_File_Grows_With_Every_Block)
{
    {
        // The inner scope destroys the target before the file is read, so the check does not
        // depend on bytes still held by an open file.
        Duplicate_Target target;
        target.Set_Destination(u"file://" + Wide("copy.ts"));
        const std::uint8_t a[] = {'a', 'b'}, b[] = {'c'};
        target.Emit_Bytes(a, sizeof a);
        target.Emit_Bytes(b, sizeof b);
    }
    EXPECT_EQ(Read_File("copy.ts"), "abc");
}

TEST_F(Duplicate_File, An_Existing_File_Is_Not_Overwritten)
{
    Write_File("copy.ts", "earlier");
    const std::uint8_t block[] = {'n', 'e', 'w'};
    {
        Duplicate_Target target;
        target.Set_Destination(u"file://" + Wide("copy.ts"));
        target.Emit_Bytes(block, sizeof block);
        // A second block checks that the refusal lasts beyond the first attempt.
        target.Emit_Bytes(block, sizeof block);
    }
    EXPECT_EQ(Read_File("copy.ts"), "earlier");

    // Appending to it is the caller's choice.
    {
        Duplicate_Target target;
        target.Append_Existing = true;
        target.Set_Destination(u"file://" + Wide("copy.ts"));
        target.Emit_Bytes(block, sizeof block);
    }
    EXPECT_EQ(Read_File("copy.ts"), "earliernew");
}

TEST_F(Duplicate_File, A_Target_Pointed_Elsewhere_Writes_There)
{
    const std::uint8_t block[] = {'x'};
    Duplicate_Target target;
    target.Set_Destination(u"file://" + Wide("one"));
    target.Emit_Bytes(block, 1);
    // The change of destination must end the first file and open the second, with one byte in
    // each.
    target.Set_Destination(u"file://" + Wide("two"));
    target.Emit_Bytes(block, 1);
    // The target is still alive here, so the file is let go explicitly before both are read back.
    target.Drop_File();
    EXPECT_EQ(Read_File("one"), "x");
    EXPECT_EQ(Read_File("two"), "x");
}

// A host that records the requests it is handed; every even one changes its outputs.
class Recording_Host : public File__Duplicate {
public:
    std::vector<WideText> Requests;
    bool Take_Duplicate_Request(const WideText& request) override
    {
        Requests.push_back(request);
        // Requests 2 and 4 return true, 1 and 3 return false.
        return Requests.size() % 2 == 0;
    }
};

TEST(File__Duplicate, Polls_Hand_Over_Each_New_Request_Once)
{
    Options_PerFile config;
    Recording_Host host;
    host.Attach_Stream_Tables(nullptr, &config, nullptr);
    EXPECT_FALSE(host.Poll_Duplicate_Requests());

    config.Add_Copy_Requests(u"memory://1:1");
    config.Add_Copy_Requests(u"file://a.ts");
    config.Add_Copy_Requests(u"file://b.ts");
    EXPECT_TRUE(host.Poll_Duplicate_Requests()); // the second one changed the outputs
    // All three arrived, so the true from the second neither stopped the hand-over nor was
    // overwritten by the false from the third.
    EXPECT_EQ(host.Requests.size(), 3u);

    config.Add_Copy_Requests(u"file://c.ts");
    EXPECT_TRUE(host.Poll_Duplicate_Requests());
    ASSERT_EQ(host.Requests.size(), 4u);
    EXPECT_EQ(host.Requests[3], u"file://c.ts");

    // The queue is empty after a poll, so nothing is handed over twice and the result is false.
    EXPECT_FALSE(host.Poll_Duplicate_Requests());
    EXPECT_EQ(host.Requests.size(), 4u);
}

} // namespace
} // namespace QuorvintaTest
