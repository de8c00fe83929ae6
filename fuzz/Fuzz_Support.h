// What the fuzz targets of the parsers share: a receiver that reads every byte of every
// delivered frame (so that a payload outside the buffer is seen by the sanitizer), edits
// that damage a good stream, a reader-like feeding loop, the push interface of an
// analysis instance, and reading every field at the end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "config/Options_Global.h"
#include "config/Options_PerFile.h"
#include "engine/Quorvinta_Internal.h"

namespace Fuzz_Support {

using namespace QuorvintaLib;

inline std::uint64_t Payload_Sum = 0;

// The harness's own loops over delivered bytes are left out of the coverage hooks: a hook
// on every byte of every frame cost more than the parse itself, and the coverage of a
// harness loop tells the fuzzer nothing. AddressSanitizer still checks every read. Not
// inlined: the hooks are added after inlining, to the caller's code.
#if defined(__clang__)
#define FUZZ_SUPPORT_NO_COVERAGE __attribute__((noinline, no_sanitize("coverage")))
#else
#define FUZZ_SUPPORT_NO_COVERAGE
#endif

#if defined(__SANITIZE_ADDRESS__)
#define FUZZ_SUPPORT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define FUZZ_SUPPORT_ASAN 1
#endif
#endif
#if defined(FUZZ_SUPPORT_ASAN)
#include <sanitizer/asan_interface.h>
#endif

#if defined(__clang__)
#define FUZZ_SUPPORT_NO_ASAN __attribute__((no_sanitize("address")))
#else
#define FUZZ_SUPPORT_NO_ASAN
#endif

// FNV-1a steps over the whole 8-byte words of `length` bytes, each folded once more.
// Only called on a span AddressSanitizer has found wholly addressable, so the loads need
// no check of their own (a check on each word cost as much as the hash).
FUZZ_SUPPORT_NO_COVERAGE FUZZ_SUPPORT_NO_ASAN inline std::uint64_t Hash_Words(const std::uint8_t* bytes,
                                                                              std::size_t length, std::uint64_t hash)
{
    for (std::size_t i = 0; i + 8 <= length; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, bytes + i, 8);
        hash = (hash ^ word) * 1099511628211ull;
        hash ^= hash >> 32;
    }
    return hash;
}

// A hash of `length` bytes, every byte read: Hash_Words, then the last bytes one by one.
// Under AddressSanitizer the whole span is checked first, and a span not wholly
// addressable is read byte by byte, where the sanitizer reports the first byte outside it
// (a word read across the end of a buffer could pass its check).
FUZZ_SUPPORT_NO_COVERAGE inline std::uint64_t Hash_Bytes(const std::uint8_t* bytes, std::size_t length)
{
#if defined(FUZZ_SUPPORT_ASAN)
    const bool addressable = __asan_region_is_poisoned(const_cast<std::uint8_t*>(bytes), length) == nullptr;
#else
    const bool addressable = true;
#endif
    std::uint64_t hash = 1469598103934665603ull;
    std::size_t i = 0;
    if (addressable) {
        hash = Hash_Words(bytes, length, hash);
        i = length & ~std::size_t(7);
    }
    for (; i < length; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

// Reads every byte of every delivered payload and the level ids of every picture event.
inline void Receive(const unsigned char* record, std::uint32_t size, void*)
{
    std::uint32_t word;
    std::memcpy(&word, record, 4);
    if (Event_Kind(word) == Event_Kind_Payload && size >= sizeof(Payload_Event)) {
        Payload_Event event;
        std::memcpy(&event, record, sizeof event);
        Payload_Sum += Hash_Bytes(event.Payload, event.Payload_Length);
    } else if (word == Picture_Event_Word && size >= sizeof(Picture_Event)) {
        Picture_Event event;
        std::memcpy(&event, record, sizeof event);
        for (std::uint32_t i = 0; i < event.Level_Count; ++i)
            Payload_Sum += event.Level_Ids[i] + event.Level_Id_Digits[i] + event.Level_Source_Ids[i];
    }
}

// The registration text of Receive ("File_Event_CallBackFunction").
inline WideText Receiver_Text()
{
    return WideText::Text_Of_Utf8("CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Receive)));
}

inline void Register(Options_PerFile& config)
{
    config.Register_Receiver(Receiver_Text());
}

// `buffer` resized to `size` bytes for new contents, its allocation kept when it holds
// them: an input of megabytes made anew at every execution is a fresh mapping under
// AddressSanitizer, and touching its pages cost more than filling them. The bytes of the
// allocation past `size` are poisoned, so that a read past the end of the input is still
// reported at its first byte.
inline void Resize_Kept(std::vector<std::uint8_t>& buffer, std::size_t size)
{
#if defined(FUZZ_SUPPORT_ASAN)
    if (buffer.capacity() != 0)
        __asan_unpoison_memory_region(buffer.data(), buffer.capacity());
#endif
    buffer.resize(size);
#if defined(FUZZ_SUPPORT_ASAN)
    __asan_poison_memory_region(buffer.data() + size, buffer.capacity() - size);
#endif
}

// Edits of 5 bytes: kind, 3-byte position (modulo the size), value. Kinds: set a byte,
// xor a byte, drop a byte run, insert a zero run, cut the stream there.
// The stream is edited as runs of a few KiB, so that an edit moves the bytes of one run
// and not the rest of a stream of megabytes (under AddressSanitizer a move is a byte
// loop, and a few hundred edits of a generated stream cost more than its parse). A run
// stays a view of the stream until an edit touches it, and the result is put together
// from the views and the edited runs.
// `out` is sized with Resize_Kept.
// Left out of the coverage hooks, as the harness's other loops: a hook on each step of
// the search for an edit's run cost more than the edits, and tells the fuzzer nothing
// of the parser.
FUZZ_SUPPORT_NO_COVERAGE inline void Damaged(const std::vector<std::uint8_t>& stream, const std::uint8_t* edits,
                                             std::size_t count, std::vector<std::uint8_t>& out)
{
    constexpr std::size_t Run_Bytes = 4096;
    using Bytes = std::vector<std::uint8_t>;
    struct Run {
        std::size_t From = 0;   // where its bytes lie in the stream, while not edited
        std::size_t Length = 0; // their count, while not edited
        bool Edited = false;
        Bytes Own;              // its bytes once edited
        std::size_t Size() const { return Edited ? Own.size() : Length; }
    };
    std::vector<Run> runs;
    runs.reserve(stream.size() / Run_Bytes + 1);
    for (std::size_t start = 0; start < stream.size(); start += Run_Bytes)
        runs.push_back(Run{start, std::min(Run_Bytes, stream.size() - start), false, {}});
    // The bytes of run `r`, made anew with `drop` bytes at `offset` left out and `zeros`
    // zero bytes put there instead; copied with memcpy, since AddressSanitizer's move of
    // overlapping bytes (vector insert and erase) is a byte loop.
    auto edited = [&](std::size_t r, std::size_t offset = 0, std::size_t drop = 0, std::size_t zeros = 0) -> Bytes& {
        Run& run = runs[r];
        const std::uint8_t* const from = run.Edited ? run.Own.data() : stream.data() + run.From;
        const std::size_t tail = run.Size() - offset - drop;
        if (run.Edited && drop == 0 && zeros == 0)
            return run.Own;
        Bytes bytes(offset + zeros + tail);
        if (offset != 0)
            std::memcpy(bytes.data(), from, offset);
        if (tail != 0)
            std::memcpy(bytes.data() + offset + zeros, from + offset + drop, tail);
        run.Own = std::move(bytes);
        run.Edited = true;
        return run.Own;
    };
    std::size_t size = stream.size();
    for (std::size_t i = 0; i + 5 <= count && size != 0; i += 5) {
        const std::size_t position =
            ((std::size_t(edits[i + 1]) << 16) | (std::size_t(edits[i + 2]) << 8) | edits[i + 3]) * 7 % size;
        const std::uint8_t value = edits[i + 4];
        // The run that holds byte `position`, and the byte's offset in it.
        std::size_t r = 0;
        std::size_t offset = position;
        while (offset >= runs[r].Size())
            offset -= runs[r++].Size();
        switch (edits[i] % 5) {
        case 0:
            edited(r)[offset] = value;
            break;
        case 1:
            edited(r)[offset] ^= value;
            break;
        case 2: {
            std::size_t left = std::min(size, position + value + 1) - position;
            size -= left;
            for (std::size_t k = r; left != 0; ++k, offset = 0) {
                const std::size_t n = std::min(left, runs[k].Size() - offset);
                edited(k, offset, n);
                left -= n;
            }
            break;
        }
        case 3: {
            Bytes& run = edited(r, offset, 0, std::size_t(value) + 1);
            size += std::size_t(value) + 1;
            if (run.size() > 2 * Run_Bytes) {
                Run tail{0, 0, true, Bytes(run.size() - Run_Bytes)};
                std::memcpy(tail.Own.data(), run.data() + Run_Bytes, tail.Own.size());
                run.resize(Run_Bytes);
                runs.insert(runs.begin() + std::ptrdiff_t(r + 1), std::move(tail));
            }
            break;
        }
        default:
            if (runs[r].Edited)
                runs[r].Own.resize(offset);
            else
                runs[r].Length = offset;
            runs.resize(r + 1);
            size = position;
            break;
        }
    }
    // Copied with memcpy: AddressSanitizer's own move of a range insert is a byte loop.
    Resize_Kept(out, size);
    std::size_t at = 0;
    for (const Run& run : runs) {
        if (run.Size() != 0)
            std::memcpy(out.data() + at, run.Edited ? run.Own.data() : stream.data() + run.From, run.Size());
        at += run.Size();
    }
}

inline std::vector<std::uint8_t> Damaged(const std::vector<std::uint8_t>& stream, const std::uint8_t* edits,
                                         std::size_t count)
{
    std::vector<std::uint8_t> out;
    Damaged(stream, edits, count, out);
    return out;
}

// Every field of every stream of `parser`, so that each text is really read. A stream's
// field count is asked once: each count looks its catalog up again.
inline void Read_Every_Field(const File__Analyze& parser)
{
    for (std::size_t kind = 0; kind < Stream_Kind_Count; ++kind) {
        const auto k = StreamCategory(kind);
        for (std::uint32_t position = 0, count = parser.Count_Items(k); position < count; ++position)
            for (std::uint32_t field = 0, fields = parser.Count_Items(k, position); field < fields; ++field)
                Payload_Sum += parser.Field_Info_At(k, position, field, 1).size();
    }
}

// The most blocks an input is cut into. Every block costs a pass of the parser, which
// mostly reads the header it waits on again: an input of tens of kilobytes in blocks of
// a few bytes cost thousands of passes, most of an execution. Blocks of at least 1/1024
// of the input still cut its elements at every offset of their headers, since the
// elements lie at every offset of the blocks; inputs up to 1024 blocks are cut as asked.
constexpr std::size_t Most_Blocks = 1024;
// The same for the audio and container targets, whose parsers read a waiting header or
// element again from its start at every block (1-byte blocks over a 4 KiB AAC input
// cost five times the parse of the whole): small inputs still go byte by byte.
constexpr std::size_t Few_Blocks = 64;

// The block size to feed `size` bytes in for a wanted `block` (0: the whole input at
// once, left 0): `block`, or the odd size that cuts the input into about `most_blocks`.
inline std::size_t Paced_Step(std::size_t block, std::size_t size, std::size_t most_blocks = Most_Blocks)
{
    if (block == 0 || size <= block * most_blocks)
        return block;
    return std::max(block, (size / most_blocks) | 1);
}

// The size of the blocks an input of `size` bytes is fed in when `block` is asked for
// (0: the whole input at once).
inline std::size_t Step_Of(std::size_t block, std::size_t size)
{
    return block ? Paced_Step(block, size) : std::max<std::size_t>(size, 1);
}

// The bytes fed to `parser` in blocks of Step_Of(block) bytes, as a reader feeds them:
// wanted positions are honoured, the parse is resumed after every next-packet pause, and
// the input ended at last. With `jump`, once half is read: `half_way` when given (a seek
// request, say), else a jump a third of the way back.
inline void Feed(File__Analyze& parser, const std::vector<std::uint8_t>& input, std::size_t block, bool jump,
                 const std::function<void(File__Analyze&)>& half_way = nullptr)
{
    const std::size_t step = Step_Of(block, input.size());
    std::size_t position = 0;
    bool jumped = false;
    std::size_t guard = 0;
    // Jumps back may read parts of the input again: a few rounds at most.
    while (position < input.size() && !parser.Is_Done() && guard++ < 4 * input.size() + 100) {
        if (jump && !jumped && position >= input.size() / 2 && parser.Is_Recognised()) {
            jumped = true;
            if (half_way) {
                half_way(parser);
            } else {
                parser.Jump_To_Offset(input.size() / 3);
                parser.Reset_Position();
            }
        }
        if (parser.Wanted_Position != All_Ones) {
            position = std::size_t(std::min<std::uint64_t>(parser.Wanted_Position, input.size()));
            parser.Buffer_Start = position;
            parser.Wanted_Position = All_Ones;
            continue;
        }
        const std::size_t length = std::min(step, input.size() - position);
        parser.Feed_Bytes(input.data() + position, length);
        // Next-packet pauses: the caller comes straight back, with the block again when
        // the parser asks for it.
        for (int pauses = 0; parser.Config && parser.Config->Frame_Pending && pauses < 10000; ++pauses) {
            parser.Config->Frame_Pending = false;
            const bool again = parser.Config->Refeed_Buffer;
            parser.Config->Refeed_Buffer = false;
            parser.Feed_Bytes(again ? input.data() + position : nullptr, again ? length : 0);
        }
        position += length;
    }
    parser.Feed_End();
    // A pause at the end: the input is ended again once the parse was resumed.
    for (int pauses = 0; parser.Config && parser.Config->Frame_Pending && pauses < 10000; ++pauses) {
        parser.Config->Frame_Pending = false;
        parser.Feed_Bytes(nullptr, 0);
        if (!parser.Config->Frame_Pending)
            parser.Feed_End();
    }
}

// The bytes pushed into an analysis instance in blocks of Step_Of(block), as a caller
// of the push interface does: wanted positions are honoured, and in next-packet mode the
// parse is resumed after every pause (the block given again when asked) and the input
// ended again while a frame waits.
// The input's size is announced unless `size_known` is false.
inline void Push_Into(Quorvinta_Internal& instance, const std::vector<std::uint8_t>& input, std::size_t block,
                      bool size_known = true, const std::function<void(Quorvinta_Internal&)>& half_way = nullptr)
{
    instance.Input_Start(size_known ? input.size() : All_Ones, WideText());
    const std::size_t step = Step_Of(block, input.size());
    auto resume = [&](const std::uint8_t* bytes, std::size_t length) {
        for (int pauses = 0; instance.Config.Frame_Pending && pauses < 10000; ++pauses) {
            instance.Config.Frame_Pending = false;
            const bool again = instance.Config.Refeed_Buffer;
            instance.Config.Refeed_Buffer = false;
            instance.Input_Bytes(again ? bytes : nullptr, again ? length : 0);
        }
    };
    std::size_t position = 0;
    bool asked = false;
    for (std::size_t calls = 0; position < input.size() && calls < input.size() + 100; ++calls) {
        // Once, half way through: the caller's request (a seek), then on from wherever
        // the parser wants to be.
        if (half_way && !asked && position >= input.size() / 2) {
            asked = true;
            half_way(instance);
        }
        const std::uint64_t wanted = instance.Input_Wanted_Position();
        if (wanted != All_Ones) {
            position = std::size_t(std::min<std::uint64_t>(wanted, input.size()));
            instance.Input_Position_Note(position);
            continue;
        }
        const std::size_t length = std::min(step, input.size() - position);
        instance.Input_Bytes(input.data() + position, length);
        resume(input.data() + position, length);
        position += length;
    }
    for (int ends = 0; instance.Input_End() == 0 && instance.Config.Frame_Pending && ends < 10000; ++ends)
        resume(nullptr, 0);
}

// A hash of a text, every unit read (Hash_Bytes over its units).
inline std::uint64_t Hash_Text(const WideText& text)
{
    return Hash_Bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size() * sizeof(char16_t));
}

// Every field of every stream of an analysis instance, so that each text is really read:
// those of each kind's first stream through the queries, the other streams' in the
// instance's own tables, which the queries answer from (a query per field takes the
// instance's lock and copies the text: a third of a run of an input of dozens of
// streams).
inline void Read_Every_Field(Quorvinta_Internal& instance)
{
    for (std::size_t kind = 0; kind < Stream_Kind_Count; ++kind) {
        const auto k = StreamCategory(kind);
        const std::uint32_t count = instance.Tally(k); // the tables brought up to date
        for (std::uint32_t field = 0, fields = count ? instance.Tally(k, 0) : 0; field < fields; ++field)
            Payload_Sum += instance.Field_By_Index(k, 0, field, 1).size();
        for (std::uint32_t stream = 1; stream < count && stream < instance.Stream_Values.Kinds[kind].size(); ++stream) {
            for (const WideText& text : instance.Stream_Values.Kinds[kind][stream])
                Payload_Sum += Hash_Text(text);
            if (stream < instance.Stream_Extras.Kinds[kind].size())
                for (const auto& extra : instance.Stream_Extras.Kinds[kind][stream])
                    if (extra.size() > 1)
                        Payload_Sum += Hash_Text(extra[1]);
        }
    }
}

// The same with `parser` forced and the frames delivered to Receive, then every field read.
inline void Push(const std::vector<std::uint8_t>& input, std::size_t block, bool next_packet, const char16_t* parser,
                 const std::function<void(Quorvinta_Internal&)>& half_way = nullptr)
{
    Quorvinta_Internal instance;
    instance.Apply_Option(u"File_Event_CallBackFunction", Receiver_Text());
    instance.Apply_Option(u"File_ForceParser", parser);
    if (Global_Options().Read_Demux())
        instance.Apply_Option(u"File_Demux_Unpacketize", u"1");
    if (next_packet)
        instance.Apply_Option(u"File_NextPacket", u"1");
    Push_Into(instance, input, block, true, half_way);
    Read_Every_Field(instance);
}

// An input of a target that feeds generated streams too. It leads with three bytes:
// byte 0 its road and flags (bit 1: a generated stream damaged by the data as edits,
// else the data themselves; bit 2: parse speed 1, else 0.5; bit 3: frame delivery at the
// container level; the other bits are the target's), byte 1 the block size (97 times
// larger for a generated stream), byte 2 the target's choice of stream.
struct Input_Head {
    std::uint8_t Mode = 0;
    std::uint8_t Choice = 0;
    std::vector<std::uint8_t> Input; // what is fed
    std::size_t Step = 0;            // in blocks of this size (0: whole)
};

// Reads an input, with `base` giving the generated stream of a choice, and makes the
// global settings of bits 2 and 3; false for an input shorter than its head.
inline bool Begin(const std::uint8_t* data, std::size_t size,
                  const std::function<const std::vector<std::uint8_t>&(std::uint8_t)>& base, Input_Head& head)
{
    if (size < 3)
        return false;
    head.Mode = data[0];
    head.Choice = data[2];
    const bool generated = (head.Mode & 0x02) != 0;
    head.Step = generated ? std::size_t(data[1]) * 97 : data[1];
    head.Input = generated ? Damaged(base(head.Choice), data + 3, size - 3) : std::vector<std::uint8_t>(data + 3, data + size);
    Options_Global& global = Global_Options();
    global.Fill_Defaults();
    global.Write_ParseSpeed(head.Mode & 0x04 ? 1.0f : 0.5f);
    global.Write_Demux(head.Mode & 0x08 ? 2 : 0);
    return true;
}

// A new `Parser` fed `input` in blocks of `step` (a jump back with `jump`, as Feed), its
// frames delivered to Receive, then every field read; `setup` makes the per-file options,
// `half_way` replaces the jump back (as Feed).
template <typename Parser>
inline void Feed_New(const std::vector<std::uint8_t>& input, std::size_t step, bool jump,
                     const std::function<void(Options_PerFile&)>& setup = nullptr,
                     const std::function<void(File__Analyze&)>& half_way = nullptr)
{
    Options_PerFile config;
    Register(config);
    if (setup)
        setup(config);
    Parser parser;
    parser.Attach_Stream_Tables(nullptr, &config, nullptr);
    parser.Feed_Start(input.size());
    Feed(parser, input, step, jump, half_way);
    Read_Every_Field(parser);
}

} // namespace Fuzz_Support
