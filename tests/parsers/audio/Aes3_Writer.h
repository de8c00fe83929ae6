// Writes SMPTE 337M bursts for the AES3 tests: the words of a burst (Pa Pb Pc Pd, the
// payload packed into words of 16, 20 or 24 bits, zero stuffing to the period), placed
// into any word form (container bits, byte order); SMPTE 331M AES3 elements and SMPTE
// 302M payloads made from PCM.
#pragma once

#include <cstdint>
#include <vector>

namespace Aes3Test {

using Bytes = std::vector<std::uint8_t>;

struct Word_Form {
    unsigned Container_Bits; // 16, 20, 24 or 32
    unsigned Stream_Bits;    // 16, 20 or 24
    char Endianness;         // 'B' or 'L'
};

// The words of one burst of `data_type` carrying `payload`, followed by zero words up to
// `period_words` words (two words per sample pair). `pd_bits` overrides the length code.
inline std::vector<std::uint32_t> Burst_Words(unsigned stream_bits, std::uint8_t data_type, const Bytes& payload,
                                              std::size_t period_words, std::int64_t pd_bits = -1)
{
    const std::uint32_t pa = stream_bits == 16 ? 0xF872 : stream_bits == 20 ? 0x6F872 : 0x96F872;
    const std::uint32_t pb = stream_bits == 16 ? 0x4E1F : stream_bits == 20 ? 0x54E1F : 0xA54E1F;
    const std::uint32_t pc = std::uint32_t(data_type & 0x1F) << (stream_bits - 16);
    const std::uint32_t pd = pd_bits >= 0 ? std::uint32_t(pd_bits) : std::uint32_t(payload.size() * 8);
    std::vector<std::uint32_t> words = {pa, pb, pc, pd};
    // The payload, most significant bit first, in words of stream_bits.
    std::uint64_t acc = 0;
    unsigned bits = 0;
    for (std::uint8_t byte : payload) {
        acc = acc << 8 | byte;
        bits += 8;
        if (bits >= stream_bits) {
            words.push_back(std::uint32_t(acc >> (bits - stream_bits)) & ((1u << stream_bits) - 1));
            bits -= stream_bits;
        }
    }
    if (bits > 0)
        words.push_back(std::uint32_t(acc << (stream_bits - bits)) & ((1u << stream_bits) - 1));
    if (words.size() % 2)
        words.push_back(0);
    while (words.size() < period_words)
        words.push_back(0);
    return words;
}

// Words of stream_bits placed in containers, data in the upper bits; a 20-bit container
// packs two words in 5 bytes.
inline Bytes Place_Words(const std::vector<std::uint32_t>& words, const Word_Form& form)
{
    Bytes out;
    if (form.Container_Bits == 20) {
        for (std::size_t i = 0; i + 1 < words.size(); i += 2) {
            const std::uint64_t pair = std::uint64_t(words[i]) << 20 | words[i + 1];
            for (int b = 4; b >= 0; --b)
                out.push_back(std::uint8_t(pair >> (8 * b)));
        }
        return out;
    }
    const unsigned bytes = form.Container_Bits / 8;
    for (std::uint32_t word : words) {
        const std::uint32_t value = word << (form.Container_Bits - form.Stream_Bits);
        for (unsigned b = 0; b < bytes; ++b) {
            const unsigned shift = form.Endianness == 'B' ? 8 * (bytes - 1 - b) : 8 * b;
            out.push_back(std::uint8_t(value >> shift));
        }
    }
    return out;
}

// Bursts of the frames, one per period, in a word form.
inline Bytes Burst_Stream(const std::vector<Bytes>& frames, std::uint8_t data_type, const Word_Form& form,
                          std::size_t period_words)
{
    Bytes out;
    for (const Bytes& frame : frames) {
        const Bytes burst = Place_Words(Burst_Words(form.Stream_Bits, data_type, frame, period_words), form);
        out.insert(out.end(), burst.begin(), burst.end());
    }
    return out;
}

// SMPTE 302M: bytes go least significant bit first.
inline std::uint8_t Reverse_Bits(std::uint8_t v)
{
    std::uint8_t r = 0;
    for (int b = 0; b < 8; ++b)
        if (v & (1 << b))
            r |= std::uint8_t(0x80 >> b);
    return r;
}

// One SMPTE 302M payload of little-endian PCM (2 bytes per sample for 16 bits, else 3 with
// 20-bit samples in the upper bits), channels_code 0 (2 channels), bits_code 0, 1 or 2.
inline Bytes Smpte302_Payload(const Bytes& pcm, std::uint8_t channels_code, std::uint8_t bits_code)
{
    const unsigned sample = bits_code == 0 ? 2 : 3;
    const unsigned pair_in = 2 * sample;
    const unsigned pair_out = 5 + bits_code;
    const std::size_t pairs = pcm.size() / pair_in;
    Bytes out(4 + pairs * pair_out);
    const std::uint32_t size = std::uint32_t(pairs * pair_out);
    const std::uint32_t header = size << 16 | std::uint32_t(channels_code) << 14 | std::uint32_t(bits_code) << 4;
    for (int b = 0; b < 4; ++b)
        out[b] = std::uint8_t(header >> (24 - 8 * b));
    for (std::size_t p = 0; p < pairs; ++p) {
        const std::uint8_t* s = pcm.data() + p * pair_in;
        std::uint8_t* o = out.data() + 4 + p * pair_out;
        const auto le = [&](unsigned at) {
            return sample == 2 ? std::uint32_t(s[at] | s[at + 1] << 8) : std::uint32_t(s[at] | s[at + 1] << 8 | s[at + 2] << 16);
        };
        const std::uint32_t a = le(0);
        const std::uint32_t b = le(sample);
        // The inverse of the layout the parser reads (see Convert_302m_Pair).
        if (bits_code == 0) {
            o[0] = Reverse_Bits(std::uint8_t(a));
            o[1] = Reverse_Bits(std::uint8_t(a >> 8));
            o[2] = Reverse_Bits(std::uint8_t(b << 4));
            o[3] = Reverse_Bits(std::uint8_t(b >> 4));
            o[4] = Reverse_Bits(std::uint8_t(b >> 12)) & 0xF0;
        } else if (bits_code == 1) {
            o[0] = Reverse_Bits(std::uint8_t(a >> 4));
            o[1] = Reverse_Bits(std::uint8_t(a >> 12));
            o[2] = Reverse_Bits(std::uint8_t(a >> 20)) & 0xF0;
            o[3] = Reverse_Bits(std::uint8_t(b >> 4));
            o[4] = Reverse_Bits(std::uint8_t(b >> 12));
            o[5] = Reverse_Bits(std::uint8_t(b >> 20)) & 0xF0;
        } else {
            o[0] = Reverse_Bits(std::uint8_t(a));
            o[1] = Reverse_Bits(std::uint8_t(a >> 8));
            o[2] = Reverse_Bits(std::uint8_t(a >> 16));
            o[3] = Reverse_Bits(std::uint8_t(b << 4)) & 0x0F;
            o[4] = Reverse_Bits(std::uint8_t(b >> 4));
            o[5] = Reverse_Bits(std::uint8_t(b >> 12));
            o[6] = Reverse_Bits(std::uint8_t(b >> 20)) & 0xF0;
        }
    }
    return out;
}

// One SMPTE 331M AES3 element: the 4-byte header, then 8 subframes of 4 bytes per sample,
// each channel's 24 audio bits in bits 4 to 27 of a little-endian word.
inline Bytes Aes3_Element(const std::vector<std::uint32_t>& samples_by_channel_interleaved, std::uint8_t valid_flags)
{
    const std::size_t samples = samples_by_channel_interleaved.size() / 8;
    Bytes out = {0x00, std::uint8_t(samples), std::uint8_t(samples >> 8), valid_flags};
    for (std::size_t i = 0; i < samples * 8; ++i) {
        const std::uint32_t word = (samples_by_channel_interleaved[i] & 0xFFFFFF) << 4;
        for (int b = 0; b < 4; ++b)
            out.push_back(std::uint8_t(word >> (8 * b)));
    }
    return out;
}

} // namespace Aes3Test
