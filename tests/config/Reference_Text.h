// Readers for the notations of the reference data in Builtin_Table_Expected.cpp:
// markdown tables of quoted cells, lists of keys grouped under labels, and lists of
// quoted pairs.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Reference_Text {

// Quoted texts use the escapes \r, \n and \\; nothing else is escaped.
inline std::string Unescape(std::string_view s)
{
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == 'r' || s[i + 1] == 'n' || s[i + 1] == '\\')) {
            out += s[i + 1] == 'r' ? '\r' : s[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

inline std::string_view Trim(std::string_view s)
{
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

// A markdown table: one row per "| ... |" line after the header and its rule line.
// A quoted cell gives its text, an empty cell the empty text, any other cell (a note
// such as "left to the implementer") no value.
struct Md_Table {
    std::vector<std::string> Header;
    std::vector<std::vector<std::optional<std::string>>> Rows;

    std::size_t Column(std::string_view name) const
    {
        for (std::size_t i = 0; i < Header.size(); ++i)
            if (Header[i] == name)
                return i;
        return Header.size();
    }
};

inline std::vector<std::string_view> Md_Cells(std::string_view line)
{
    std::vector<std::string_view> cells;
    line = Trim(line);
    if (line.size() < 2 || line.front() != '|' || line.back() != '|')
        return cells;
    line = line.substr(1, line.size() - 2);
    // Cells never hold "|".
    std::size_t start = 0;
    for (;;) {
        std::size_t bar = line.find('|', start);
        cells.push_back(Trim(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start)));
        if (bar == std::string_view::npos)
            break;
        start = bar + 1;
    }
    return cells;
}

inline Md_Table Parse_Md(std::string_view text)
{
    Md_Table t;
    std::size_t line_no = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        auto cells = Md_Cells(text.substr(start, end - start));
        if (line_no == 0) {
            for (auto c : cells)
                t.Header.emplace_back(c);
        } else if (line_no >= 2 && !cells.empty()) {
            std::vector<std::optional<std::string>> row;
            for (auto c : cells) {
                if (c.empty())
                    row.emplace_back(std::string());
                else if (c.size() >= 2 && c.front() == '"' && c.back() == '"')
                    row.emplace_back(Unescape(c.substr(1, c.size() - 2)));
                else
                    row.emplace_back(std::nullopt);
            }
            t.Rows.push_back(std::move(row));
        }
        ++line_no;
        start = end + 1;
    }
    return t;
}

// 'label: "k1", "k2"; label: "k3".' where a label is any words and quoted texts up to
// ": " (the quoted texts, or the word "empty" for an empty text, are its values).
struct Group {
    std::vector<std::string> Labels;
    std::vector<std::string> Keys;
};

inline std::vector<Group> Parse_Groups(std::string_view text)
{
    std::vector<Group> groups;
    Group current;
    bool in_keys = false;
    for (std::size_t i = 0; i < text.size();) {
        char c = text[i];
        if (c == '"') {
            std::size_t close = text.find('"', i + 1);
            std::string q(text.substr(i + 1, close - i - 1));
            (in_keys ? current.Keys : current.Labels).push_back(q);
            i = close + 1;
        } else if (!in_keys && text.substr(i, 5) == "empty" && (i == 0 || text[i - 1] == ' ')) {
            current.Labels.emplace_back();
            i += 5;
        } else if (!in_keys && c == ':') {
            in_keys = true;
            ++i;
        } else if (in_keys && (c == ';' || c == '.')) {
            groups.push_back(std::move(current));
            current = Group();
            in_keys = false;
            ++i;
        } else {
            ++i;
        }
    }
    return groups;
}

// '"k" "v"; "k" "v".' after the first ": " of the text.
inline std::vector<std::pair<std::string, std::string>> Parse_Pairs(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    std::size_t i = text.find(": ");
    i = i == std::string_view::npos ? 0 : i + 2;
    std::vector<std::string> quoted;
    while ((i = text.find('"', i)) != std::string_view::npos) {
        std::size_t close = text.find('"', i + 1);
        quoted.emplace_back(Unescape(text.substr(i + 1, close - i - 1)));
        i = close + 1;
        if (quoted.size() == 2) {
            pairs.emplace_back(quoted[0], quoted[1]);
            quoted.clear();
        }
    }
    return pairs;
}

// "a b, c d." as word pairs.
inline std::vector<std::pair<std::string, std::string>> Parse_Word_Pairs(std::string_view text)
{
    std::vector<std::pair<std::string, std::string>> pairs;
    if (!text.empty() && text.back() == '.')
        text.remove_suffix(1);
    std::size_t start = 0;
    for (;;) {
        std::size_t comma = text.find(", ", start);
        std::string_view item = text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        std::size_t space = item.find(' ');
        pairs.emplace_back(std::string(item.substr(0, space)), std::string(item.substr(space + 1)));
        if (comma == std::string_view::npos)
            break;
        start = comma + 2;
    }
    return pairs;
}

} // namespace Reference_Text
