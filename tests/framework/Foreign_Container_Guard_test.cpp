// The foreign-container guard of raw-stream parsers, as a container's child and at the
// end of short buffers.
#include <gtest/gtest.h>

#include <cstring>

#include "Scripted_Parser.h"

using QuorvintaTest::Scripted_Parser;

// A child's blocks are its container's units: one under 768 bytes (a decoder
// configuration) used to wait for more until the parent's input ended. It is tested
// as it comes, as the guard always did; a top-level parser still waits.
TEST(Foreign_Container_Guard, ChildBlocksUnder768BytesPassUntested)
{
    std::vector<std::uint8_t> riff(40, 0x11);
    std::memcpy(riff.data(), "RIFF", 4);
    for (const bool child : {false, true}) {
        SCOPED_TRACE(child);
        Scripted_Parser parser;
        parser.Is_Child = child;
        parser.Input_Size = 100000; // the parent's: far more is to come
        parser.Buffer = riff.data();
        parser.Buffer_Length = riff.size();
        EXPECT_EQ(parser.Refuse_Foreign_Containers(), child);
        EXPECT_FALSE(parser.Is_Done());
    }
}

// The 192-byte packet test looks 576 bytes past the first 0x47 among the first 196
// bytes: with it at offset 195, a buffer of 768 to 771 bytes holds no such byte. Each
// buffer is its own allocation of that exact size, so that the sanitizer build sees a
// read past it.
TEST(Foreign_Container_Guard, PacketSpacingReadsNothingPastTheBuffer)
{
    for (std::size_t size = 768; size <= 771; ++size) {
        SCOPED_TRACE(size);
        std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[size]);
        std::memset(buffer.get(), 0x11, size);
        for (std::size_t at : {std::size_t(195), std::size_t(195 + 192), std::size_t(195 + 384)})
            buffer[at] = 0x47;
        Scripted_Parser parser;
        parser.Buffer = buffer.get();
        parser.Buffer_Length = size;
        EXPECT_TRUE(parser.Refuse_Foreign_Containers());
        EXPECT_FALSE(parser.Is_Done());
    }
}
