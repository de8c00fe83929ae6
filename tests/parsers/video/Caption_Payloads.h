// The caption payloads of a run's demux events, as the event log writes them: the hash
// of each payload of one stream, in order.
#pragma once

#include <cstdint>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace CaptionTest {

// The hash the event log gives a payload.
inline std::string Payload_Hash(const std::vector<std::uint8_t>& bytes)
{
    std::uint64_t hash = 1469598103934665603ull;
    for (std::uint8_t b : bytes)
        hash = (hash ^ b) * 1099511628211ull;
    char text[32];
    std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(hash));
    return text;
}

// The payload hashes of the demux events (newest layout) whose levels are `level`
// ("levels=[4741393400000003/0/129]"), in order.
inline std::vector<std::string> Caption_Payloads(const std::string& events, const std::string& level)
{
    std::vector<std::string> hashes;
    std::istringstream lines(events);
    for (std::string line; std::getline(lines, line);)
        if (line.rfind("payload v3 ", 0) == 0 && line.find(level) != std::string::npos) {
            EXPECT_NE(line.find(" kind=0 "), std::string::npos) << line;
            const std::size_t at = line.find(" data=") + 6;
            hashes.push_back(line.substr(at, 16));
        }
    return hashes;
}

} // namespace CaptionTest
