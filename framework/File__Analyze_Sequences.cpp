// File sequences: numbered names and the input they form together.
#include "framework/File__Analyze_Sequences.h"

#include "config/Options_PerFile.h"
#include "framework/File__Analyze.h"
#include "util/DiskFile.h"
#include "util/FilePath.h"

namespace QuorvintaLib {

using OrnLib::WideText;

namespace {

constexpr std::size_t Minimum_Sequence = 24;
constexpr std::size_t Minimum_Referenced_Sequence = 2;

bool Is_Digit(char16_t c) { return c >= u'0' && c <= u'9'; }

// Adds one to a run of decimal digits in place; false when the number would need one
// more digit (999 -> 1000). Working on the digits keeps any width exact, however many
// digits the name holds.
bool Increment_Digits(WideText& digits)
{
    for (std::size_t i = digits.size(); i > 0; --i) {
        if (digits[i - 1] != u'9') {
            ++digits[i - 1];
            return true;
        }
        digits[i - 1] = u'0';
    }
    return false;
}

} // namespace

void Collect_Numbered_Names(OrnLib::TextList& names, bool referenced)
{
    if (names.size() != 1)
        return;
    const WideText first = names[0];
    const WideText name_part = OrnLib::FilePath::Name_Part(first);
    std::size_t digits_start = name_part.size();
    while (digits_start > 0 && Is_Digit(name_part[digits_start - 1]))
        --digits_start;
    if (digits_start == name_part.size())
        return;
    const WideText prefix = name_part.substr(0, digits_start);
    WideText number = name_part.substr(digits_start);

    // The folder is kept as written, separator included, so that a file at the root
    // ("/shot0001.dpx") looks beside itself.
    const std::size_t slash = first.rfind(OrnLib::FilePath::Separator);
    const WideText folder = slash == WideText::npos ? WideText() : WideText(first.substr(0, slash + 1));
    const WideText extension = OrnLib::FilePath::Extension_Part(first);

    while (Increment_Digits(number)) {
        WideText candidate = folder + prefix + number;
        if (!extension.empty())
            candidate += u'.' + extension;
        if (!OrnLib::DiskFile::Path_Exists(candidate))
            break;
        names.push_back(candidate);
    }

    if (names.size() < (referenced ? Minimum_Referenced_Sequence : Minimum_Sequence))
        names.resize(1);
}

void Detect_File_Sequence(File__Analyze& parser)
{
    Options_PerFile* config = parser.Config;
    if (!config || config->File_Names.size() != 1)
        return;
    Collect_Numbered_Names(config->File_Names, config->Read_IsReferenced());
    if (config->File_Names.size() == 1)
        return;

    config->File_Sizes.clear();
    std::uint64_t total = 0;
    for (const WideText& name : config->File_Names) {
        const std::uint64_t size = OrnLib::DiskFile::Size_Of_Path(name);
        config->File_Sizes.push_back(size);
        total = File__Analyze::Sat_Add(total, size);
    }
    config->Total_Size = total;

    parser.Input_Size = total;
    parser.Element_Stack[0].End = total;
    parser.Put_Field_Named(Stream_General, 0, "FileSize", WideText::Text_Of_U64(total), true);
}

} // namespace QuorvintaLib
