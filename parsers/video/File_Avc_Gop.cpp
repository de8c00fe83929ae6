// File_Avc: the GOP structure and the field order, read from letters in display order
// (picture types, or T and B for the top and bottom fields), in which a space stands for
// a picture not seen.
#include <string>
#include <vector>

#include "parsers/video/File_Avc.h"

namespace QuorvintaLib {

namespace {

// A text with gaps: when the first gap lies in the second half, what comes before it;
// otherwise the longest run between gaps (the first of equal length).
std::string Longest_Run(const std::string& text)
{
    const std::size_t first_space = text.find(' ');
    if (first_space == std::string::npos)
        return text;
    if (2 * first_space >= text.size())
        return text.substr(0, first_space);
    std::size_t best_start = 0;
    std::size_t best_length = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != ' ')
            continue;
        if (i - start > best_length) {
            best_start = start;
            best_length = i - start;
        }
        start = i + 1;
    }
    return text.substr(best_start, best_length);
}

} // namespace

std::string File_Avc::Gop_Structure_Text(const std::string& letters) const
{
    const std::string text = Longest_Run(letters);

    // One description per group from an I picture to the next.
    std::vector<std::string> groups;
    std::uint64_t total = 0;
    std::uint64_t largest_m = 0;
    std::size_t from = text.find('I');
    while (from != std::string::npos) {
        const std::size_t to = text.find('I', from + 1);
        if (to == std::string::npos)
            break;
        std::vector<std::size_t> references;
        for (std::size_t i = from + 1; i < to; ++i)
            if (text[i] == 'P')
                references.push_back(i);
        // A P picture right before the next I picture is an encoder's closing of the
        // group, not part of its pattern.
        if (references.size() >= 2 && references.front() > from + 1 && references.back() == to - 1)
            references.pop_back();
        const std::uint64_t n = to - from;
        std::string description;
        if (references.empty()) {
            description = "N=" + std::to_string(n);
        } else {
            const std::uint64_t m = references.front() - from;
            bool regular = true;
            for (std::size_t i = 1; i < references.size(); ++i)
                regular = regular && references[i] - references[i - 1] == m;
            if (regular) {
                description = "M=" + std::to_string(m) + ", N=" + std::to_string(n);
                largest_m = std::max(largest_m, m);
            }
        }
        groups.push_back(description);
        total += n;
        from = to;
    }

    // The last group may be cut by the end of what was counted; the first may be the
    // stream's irregular start.
    if (Frame_Count < largest_m + total && !groups.empty())
        groups.pop_back();
    if (groups.size() > 4)
        groups.erase(groups.begin());
    if (groups.size() < 4)
        return std::string();
    for (const std::string& group : groups)
        if (group != groups.front())
            return std::string();
    return groups.front();
}

std::string File_Avc::Field_Order_Text(const std::string& letters)
{
    const std::string text = Longest_Run(letters);
    if (text.rfind("TBTBTBTB", 0) == 0)
        return "TFF";
    if (text.rfind("BTBTBTBT", 0) == 0)
        return "BFF";
    return std::string();
}

} // namespace QuorvintaLib
