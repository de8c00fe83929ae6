// A container stand-in for the video parser tests (and the video fuzz target): it
// starts a video parser as its child, with whatever creation members the test set on
// it, and feeds it the way a container does: the whole input as one block, blocks of a
// fixed size, blocks of listed sizes, or the frames of an IVF file one per block. The
// block's position in the input is given as the parent's element position, as a
// container's is.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "config/Options_PerFile.h"
#include "framework/File__Analyze.h"

namespace VideoTest {

using QuorvintaLib::File__Analyze;

class Video_Test_Parent {
public:
    // `input_size`: what the parent says its file size is (all ones: not known).
    explicit Video_Test_Parent(std::unique_ptr<File__Analyze> child, std::uint64_t input_size = QuorvintaLib::All_Ones)
        : Child(std::move(child)), Input_Size(input_size)
    {
    }

    // Attaches the parent to its configuration and starts the child; the test may set
    // options and a receiver on Config first.
    void Start()
    {
        Parent.Attach_Stream_Tables(nullptr, &Config, nullptr);
        Parent.Feed_Start(Input_Size);
        File__Analyze::Feed_Start_Child(Child.get(), &Parent, Input_Size);
    }

    void Feed_Block(const std::uint8_t* bytes, std::size_t length, std::uint64_t position)
    {
        if (Child->Is_Done())
            return;
        Parent.Buffer_Start = position;
        File__Analyze::Feed_Bytes_Child(Child.get(), &Parent, bytes, length);
    }

    void Feed_Whole(const std::vector<std::uint8_t>& input) { Feed_Sizes(input, {input.size()}); }
    void Feed_Fixed(const std::vector<std::uint8_t>& input, std::size_t size) { Feed_Sizes(input, {size}); }

    // Blocks of the listed sizes in turn, the last size repeating; a size of 0 feeds an
    // empty block (the child goes on with what it holds).
    void Feed_Sizes(const std::vector<std::uint8_t>& input, std::vector<std::size_t> sizes)
    {
        if (sizes.empty())
            sizes.push_back(input.size());
        std::size_t position = 0;
        for (std::size_t i = 0; position < input.size() && !Child->Is_Done(); ++i) {
            const std::size_t size = sizes[std::min(i, sizes.size() - 1)];
            if (size == 0 && i + 1 >= sizes.size())
                break; // an empty block repeated would never end
            const std::size_t length = std::min(size, input.size() - position);
            Feed_Block(input.data() + position, length, position);
            position += length;
        }
    }

    // The frames of an IVF file (a 32-byte "DKIF" header, then per frame a 12-byte header
    // with the little-endian frame size), one block each; false when the input is not
    // IVF. A frame cut by the end of the input is fed as far as it goes.
    bool Feed_Ivf_Frames(const std::vector<std::uint8_t>& input)
    {
        if (input.size() < 32 || input[0] != 'D' || input[1] != 'K' || input[2] != 'I' || input[3] != 'F')
            return false;
        const std::size_t header = std::max<std::size_t>(32, input[6] | input[7] << 8);
        std::size_t position = header;
        while (position + 12 <= input.size() && !Child->Is_Done()) {
            const std::size_t size = std::size_t(input[position]) | std::size_t(input[position + 1]) << 8
                                     | std::size_t(input[position + 2]) << 16 | std::size_t(input[position + 3]) << 24;
            position += 12;
            const std::size_t length = std::min(size, input.size() - position);
            Feed_Block(input.data() + position, length, position);
            position += length;
        }
        return true;
    }

    void Conclude() { File__Analyze::Conclude_Child(&Parent, Child.get()); }

    QuorvintaLib::Options_PerFile Config;
    File__Analyze Parent;
    std::unique_ptr<File__Analyze> Child;
    std::uint64_t Input_Size;
};

} // namespace VideoTest
