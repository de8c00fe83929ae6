// Reader__Base: the interface of the input readers. A reader delivers the bytes of
// one input to an analysis instance through the instance's push operations.
#pragma once

#include "util/WideText.h"

#include <cstdint>

namespace QuorvintaLib {

class Quorvinta_Internal;

class Reader__Base {
public:
    Reader__Base() = default;
    Reader__Base(const Reader__Base&) = delete;
    Reader__Base& operator=(const Reader__Base&) = delete;
    // Owners delete readers through this destructor.
    virtual ~Reader__Base() = default;

    // Opens the named input and reads it; nonzero when something was analysed.
    virtual int Try_Open(Quorvinta_Internal* instance, const OrnLib::WideText& name) = 0;
    // Continues reading after a pause; 0 when there is nothing to read.
    virtual int Keep_Reading(Quorvinta_Internal*) { return 0; }
    // Moves the input (method 0 byte offset, 1 per ten thousand, 2 nanoseconds,
    // 3 frame number); 0 when the reader cannot.
    virtual int Reposition(Quorvinta_Internal*, int /*method*/, std::uint64_t /*value*/,
                           std::uint64_t /*stream_id*/)
    {
        return 0;
    }
};

} // namespace QuorvintaLib
