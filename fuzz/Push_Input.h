// What the fuzz targets that run a parser through the engine share: a receiver that
// reads every byte of every delivered payload (so that a payload outside its buffer is
// seen by the sanitizer), and the push of an input into an analysis instance as a caller
// of the push interface does it: in blocks of `block` bytes (0: the whole input at once),
// wanted positions honoured, and in next-packet mode the parse resumed after every pause
// (the block given again when asked) and the input ended again while a frame waits; then
// every field of every stream is read.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "config/Event_Records.h"
#include "engine/Quorvinta_Internal.h"

namespace Fuzz_Input {

inline std::uint64_t Payload_Sum = 0;

inline void Receive(const unsigned char* record, std::uint32_t size, void*)
{
    using namespace QuorvintaLib;
    std::uint32_t word;
    std::memcpy(&word, record, 4);
    if (Event_Kind(word) != Event_Kind_Payload || size < sizeof(Payload_Event))
        return;
    Payload_Event event;
    std::memcpy(&event, record, sizeof event);
    for (std::uint32_t i = 0; i < event.Payload_Length; ++i)
        Payload_Sum += event.Payload[i];
}

// The registration text of Receive ("File_Event_CallBackFunction").
inline std::string Receiver_Text()
{
    return "CallBack=memory://" + std::to_string(reinterpret_cast<std::uintptr_t>(&Receive));
}

// The sum of the lengths of every field text, so that each is really read.
inline std::uint64_t Push_In_Blocks(QuorvintaLib::Quorvinta_Internal& instance, const std::vector<std::uint8_t>& input,
                                    std::size_t block)
{
    using namespace QuorvintaLib;
    const std::size_t step = block ? block : std::max<std::size_t>(input.size(), 1);
    auto resume = [&](const std::uint8_t* bytes, std::size_t length) {
        for (int pauses = 0; instance.Config.Frame_Pending && pauses < 10000; ++pauses) {
            instance.Config.Frame_Pending = false;
            const bool again = instance.Config.Refeed_Buffer;
            instance.Config.Refeed_Buffer = false;
            instance.Input_Bytes(again ? bytes : nullptr, again ? length : 0);
        }
    };
    std::size_t position = 0;
    for (std::size_t calls = 0; position < input.size() && calls < input.size() + 100; ++calls) {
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
    std::uint64_t sum = 0;
    for (std::size_t kind = 0; kind < Stream_Kind_Count; ++kind) {
        const auto k = StreamCategory(kind);
        for (std::uint32_t stream = 0, count = instance.Tally(k); stream < count; ++stream)
            for (std::uint32_t field = 0, fields = instance.Tally(k, stream); field < fields; ++field)
                sum += instance.Field_By_Index(k, stream, field, 1).size();
    }
    return sum;
}

} // namespace Fuzz_Input
