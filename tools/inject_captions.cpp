// inject_captions: writes ATSC A/53 captions into an H.264 Annex B stream or an MPEG-2
// video elementary stream (see inject_captions --help).
#include "tools/inject_captions_lib.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>

namespace {

const char Help[] =
    "inject_captions INPUT OUTPUT [options]\n"
    "  Writes A/53 cc_data before the first slice of every picture of INPUT (H.264 Annex B\n"
    "  or MPEG-2 video elementary stream, found from its first start code).\n"
    "  --field1 \"9420 9420 ...\"  CEA-608 words for field 1, one per picture from picture 0\n"
    "  --field2 \"...\"            the same for field 2\n"
    "  --service P:S:TEXT        at picture P one DTVCC packet for service S: define\n"
    "                            window 0, TEXT, display window 0 (repeatable)\n"
    "  --side FILE               also writes each picture's cc_data, 16-bit length first\n"
    "  --afd \"41 F8\"             MPEG-2: also \"DTG1\" afd_data with these bytes; without a\n"
    "                            caption option, no cc_data is written\n";

// Splits at whitespace and appends one byte pair per word, high byte first: "9420" becomes {0x94,
// 0x20}. A false return leaves the earlier pairs in `out`; a word that does not start as a number
// makes stoul throw, which main catches with the other option errors.
bool Words(const std::string& text, std::vector<std::array<std::uint8_t, 2>>& out)
{
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        if (word.size() != 4)
            return false;
        const unsigned long value = std::stoul(word, nullptr, 16);
        out.push_back({std::uint8_t(value >> 8), std::uint8_t(value)});
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace CaptionInject;
    std::vector<std::string> args(argv + 1, argv + argc);
    std::vector<std::string> files;
    std::vector<std::array<std::uint8_t, 2>> field_1, field_2;
    std::map<std::size_t, Picture_Captions> captions;
    std::string side;
    Inject_Extras extras;
    bool caption_options = false;
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            // An option that stands last without its value matches none of the value branches and
            // ends in the final else as a bad option.
            const bool has_value = i + 1 < args.size();
            if (a == "--help") {
                std::fputs(Help, stdout);
                return 0;
            } else if (a == "--field1" && has_value) {
                caption_options = true;
                if (!Words(args[++i], field_1))
                    throw std::invalid_argument("--field1");
            } else if (a == "--field2" && has_value) {
                caption_options = true;
                if (!Words(args[++i], field_2))
                    throw std::invalid_argument("--field2");
            } else if (a == "--service" && has_value) {
                caption_options = true;
                const std::string& v = args[++i];
                const std::size_t c1 = v.find(':');
                // A missing first colon makes c2 npos as well, so the one test below covers both.
                // "12:1:Hi" gives c1 = 2 and c2 = 4, hence picture 12, service 1 and "Hi"; further
                // colons stay in the text.
                const std::size_t c2 = c1 == std::string::npos ? c1 : v.find(':', c1 + 1);
                if (c2 == std::string::npos)
                    throw std::invalid_argument("--service");
                const std::size_t picture = std::stoul(v.substr(0, c1));
                const unsigned long service = std::stoul(v.substr(c1 + 1, c2 - c1 - 1));
                // The extended service number has six bits, so 63 is the highest; 0 is the null
                // service header used as padding.
                if (service < 1 || service > 63)
                    throw std::invalid_argument("--service");
                // Packets for the same picture add up in option order. A service block holds 31
                // code bytes at most: 7 define the window and 2 display it, which leaves 22 for
                // the text.
                captions[picture].Packets.push_back(
                    Dtvcc_Packet(Text_Block(std::uint8_t(service), v.substr(c2 + 1))));
            } else if (a == "--afd" && has_value) {
                std::istringstream bytes(args[++i]);
                for (std::string b; bytes >> b;)
                    extras.Afd.push_back(std::uint8_t(std::stoul(b, nullptr, 16)));
                // Inject takes an empty Afd as no AFD wanted, so an empty value is refused here.
                if (extras.Afd.empty())
                    throw std::invalid_argument("--afd");
            } else if (a == "--side" && has_value) {
                side = args[++i];
            } else if (a.rfind("--", 0) != 0) {
                files.push_back(a);
            } else {
                throw std::invalid_argument(a);
            }
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "inject_captions: bad option %s (inject_captions --help)\n", e.what());
        return 1;
    }
    if (files.size() != 2) {
        std::fputs(Help, stderr);
        return 1;
    }
    // Word k goes to picture k, joining any packets that --service has already put there. A
    // repeated --field1 continues the same list, so its words follow on.
    for (std::size_t k = 0; k < field_1.size(); ++k)
        captions[k].Field_1.push_back(field_1[k]);
    for (std::size_t k = 0; k < field_2.size(); ++k)
        captions[k].Field_2.push_back(field_2[k]);

    std::ifstream in(files[0], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "inject_captions: cannot read %s\n", files[0].c_str());
        return 1;
    }
    // The extra parentheses keep this from being parsed as a function declaration.
    const Bytes stream((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Bytes> payloads;
    // With --afd alone no cc_data is written. With no option at all, every picture gets cc_data
    // with a count of 0.
    extras.Captions = caption_options || extras.Afd.empty();
    const Bytes out = Inject(stream, captions, &payloads, extras);
    std::ofstream file(files[1], std::ios::binary);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    if (!side.empty()) {
        // Payloads come in picture order, so record k belongs to picture k; with --afd alone there
        // are none and the side file is empty.
        const Bytes prefixed = Length_Prefixed(payloads);
        std::ofstream s(side, std::ios::binary);
        s.write(reinterpret_cast<const char*>(prefixed.data()), std::streamsize(prefixed.size()));
        if (!s)
            return 1;
    }
    // A failed open of the output also shows here, because writing to a failed stream does
    // nothing.
    return file ? 0 : 1;
}
