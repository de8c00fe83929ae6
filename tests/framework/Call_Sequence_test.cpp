// Random call sequences of the operations a parser may use, from every virtual operation,
// on random input in blocks of several sizes: none may take the pass outside the element
// stack or the buffer, or hang it. (Under the sanitizer build every access is checked;
// here the state after each run is.)
#include <gtest/gtest.h>

#include <random>

#include "Scripted_Parser.h"

using namespace QuorvintaTest;
using namespace QuorvintaLib;

namespace {

// Runs a parser whose handlers make random reads, skips, jumps and status calls on random bytes,
// and checks that the parser's level and offset end within bounds. Run_Seed derives the input and
// the options from one seed and repeats the run for four block sizes. Chaos_Parser draws from its
// own generator in its handlers and overrides, most of which go through Act. The probe then reads
// the parser's state. Both generators start from the seed, so the seed and block in a failure
// message are enough to repeat a run.
class Chaos_Parser : public Scripted_Parser {
public:
    std::mt19937_64 Random;
    // High-water mark of Level, taken on entry to Act, because the level left after the run does
    // not show how deep the stack went.
    std::uint32_t Deepest = 0;

    explicit Chaos_Parser(std::uint64_t seed) : Random(seed)
    {
        File_Header_Read = [this](Scripted_Parser&) { Act(); };
        Element_Header = [this](Scripted_Parser& p) {
            std::uint8_t first;
            p.Take_U8(first);
            // Two headers in three declare a size of 0 to 499, which may be less than the byte
            // just read; the others declare none.
            if (Random() % 3)
                p.Set_Element_Total_Size(Random() % 500);
            Act();
        };
        Element_Body = [this](Scripted_Parser&) { Act(); };
        Raw_Buffer = [this](Scripted_Parser&) {
            if (Random() % 8 == 0)
                Act();
        };
    }

    // Resuming at the end half the time: a jump to the end then rebuilds the stack from
    // inside whichever step asked for it.
    bool Return_After_End() override { return Random() % 2 == 0; }
    bool Cut_Demux_Frame() override
    {
        if (Random() % 3 == 0)
            return false;
        // The cut lies 0 to 63 bytes ahead, without regard to Buffer_Length, so Emit_Cut_Frame has
        // to cope with a point past the buffer.
        Cut_Point = Parse_Offset + Random() % 64;
        Emit_Cut_Frame(1);
        return true;
    }
    bool Find_Sync_Point() override
    {
        // Two bytes must remain because the step below moves up to 2: from offset 5 of 7 it can
        // reach 7, the end, but not pass it.
        if (Parse_Offset + 2 > Buffer_Length)
            return false;
        Parse_Offset += Random() % 3;
        In_Sync = Random() % 4 != 0;
        return true;
    }
    bool Verify_Sync_Point() override
    {
        // Sync loss and the return value are drawn separately, so the caller meets each
        // combination of the two.
        if (Random() % 5 == 0)
            In_Sync = false;
        return Random() % 7 != 0;
    }
    void Check_Parse_Budget() override
    {
        // Targets run up to 9 past Input_Size; the added 10 also keeps the divisor nonzero for an
        // Input_Size of 0.
        if (Random() % 50 == 0)
            Jump_To_Offset(Random() % (Input_Size + 10));
    }

    void Act()
    {
        Deepest = std::max(Deepest, Level);
        // Zero to five operations, so a handler may also read nothing at all.
        const int count = int(Random() % 6);
        for (int i = 0; i < count; ++i) {
            std::uint32_t u32;
            std::uint64_t u64;
            std::string text;
            switch (Random() % 16) {
            case 0: Take_U32_BE(u32); break;
            case 1: Pass_Bytes(Random() % 300); break;
            case 2: Stay_In_Element = true; break;
            case 3:
                if (Random() % 4 == 0)
                    Jump_To_Offset(Random() % (Input_Size + 100));
                break;
            case 4: Distrust_Current_Element(); break;
            case 5: Save_Resume_Point(); break;
            case 6:
                // Element_Cursor can stand past Element_Length after a skip; the unsigned
                // subtraction would then wrap to a huge size.
                if (Element_Cursor <= Element_Length)
                    Emit_Demux_Event(Element_Length - Element_Cursor, Buffer + Parse_Offset + Element_Cursor, 1);
                break;
            case 7: Take_Bytes_Narrow(Random() % 40, text); break;
            case 8:
                Bits_Start();
                Take_Bits_U32(std::uint8_t(Random() % 33), u32);
                Bits_Stop();
                break;
            case 9: Ask_More_Data(); break;
            case 10: Confirm_Format(); break;
            case 11: Take_Ebml_Size(u64); break;
            case 12:
                if (Random() % 10 == 0)
                    Enough_Seen();
                break;
            case 13: Pass_Rest_Of_Element(); break;
            case 14: Keep_Parsing = Random() % 2; break;
            case 15: Take_Var_U64_7Bit(u64); break;
            }
        }
    }
};

void Run_Seed(std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::vector<std::uint8_t> bytes(random() % 5000 + 1);
    for (auto& byte : bytes)
        byte = std::uint8_t(random());
    // The order of these draws is part of what a seed means: reordering them gives each seed
    // different options.
    const bool sync = random() % 2, wait = random() % 2, next_packet = random() % 3 == 0, cut = random() % 3 == 0,
               seekable = random() % 4 != 0;
    for (const std::size_t block : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(333)}) {
        std::uint32_t deepest = 0;
        const auto make = [&]() -> std::unique_ptr<File__Analyze> {
            // The block enters the seed too, so the four runs share their input and options but
            // draw different operations.
            auto parser = std::make_unique<Chaos_Parser>(seed * 7 + block);
            parser->Needs_Sync = sync;
            parser->Wait_For_Whole_Element = wait;
            return parser;
        };
        const auto setup = [&](Options_PerFile& config) {
            config.Write_NextPacket(next_packet);
            config.Write_Demux_Unpacketize(cut);
            config.Write_IsSeekable(seekable);
            config.Buffer_Refeedable = true;
        };
        const auto probe = [&](const File__Analyze& parser) {
            // The cast holds only because make builds a Chaos_Parser. The value is copied out here
            // for the check after the feed.
            deepest = static_cast<const Chaos_Parser&>(parser).Deepest;
            EXPECT_LT(parser.Level, File__Analyze::Element_Stack_Size) << "seed " << seed << " blocks " << block;
            EXPECT_LE(parser.Parse_Offset, parser.Buffer_Length) << "seed " << seed << " blocks " << block;
            return std::string();
        };
        Feed_In_Blocks(make, bytes, block, setup, probe);
        EXPECT_LT(deepest, File__Analyze::Element_Stack_Size) << "seed " << seed << " blocks " << block;
    }
}

} // namespace

TEST(CallSequences, NeverLeaveTheStackOrTheBuffer)
{
    Global_Settings_Guard settings;
    settings.With_Demux(0xFF);
    // 13657 once wrote below entry 0 of the stack: a jump to the end from a header
    // while a resume point was saved.
    for (std::uint64_t seed : {std::uint64_t(13657)})
        Run_Seed(seed);
    // Each seed runs four block sizes, so this loop makes 2000 runs.
    for (std::uint64_t seed = 1; seed <= 500; ++seed)
        Run_Seed(seed);
}
