// Every fixture file, pushed through the push interface with its name in blocks of many
// sizes (1 byte for the smaller ones, odd sizes, the whole input in one block, and all
// but the last byte and then that byte), gives the fields it gives by name. The
// fixtures are shared out among shards, each a test of its own, so that CTest runs
// them side by side.
//
// QUORVINTA_PUSH_SWEEP_FILES (a list of files separated by ':') sweeps those files
// instead of the fixtures, and QUORVINTA_PUSH_SWEEP_BYTE_LIMIT sets the largest input
// pushed one byte at a time (64 KiB unless set): a full run over larger files.
#include "Push_Sweep_Support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace Push_Sweep;
namespace fs = std::filesystem;

constexpr unsigned Shard_Count = 24;

// Inputs whose description by name comes from more than their own bytes, or that no
// byte identifies; relative to the fixture folder. A folder name covers all below it.
struct Exception {
    const char* Path;
    const char* Reason;
};
const Exception Exceptions[] = {
    {"README", "the fixtures' list, not media"},
    {"image_archive/seq", "numbered images: by name, the sequence of files is described as one stream"},
    {"image_archive/film/seq", "numbered images: by name, the sequence of files is described as one stream"},
};

bool Is_Excepted(const std::string& relative)
{
    for (const Exception& exception : Exceptions) {
        const std::string path = exception.Path;
        if (relative == path || relative.starts_with(path + "/"))
            return true;
    }
    return false;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> items;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            items.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return items;
}

// The swept inputs: the fixture files (fuzz inputs, scripts and lists aside), sorted.
const std::vector<std::string>& Swept_Files()
{
    static const std::vector<std::string> files = [] {
        std::vector<std::string> found;
        if (const char* listed = std::getenv("QUORVINTA_PUSH_SWEEP_FILES"); listed && *listed)
            return Split(listed, ':');
        const fs::path root = QUORVINTA_FIXTURES;
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
            // Fuzz inputs are no media files: they are replayed by the fuzz tests.
            if (it->is_directory() && it->path().filename().string().find("fuzz") != std::string::npos) {
                it.disable_recursion_pending();
                continue;
            }
            if (!it->is_regular_file())
                continue;
            const std::string relative = fs::relative(it->path(), root).generic_string();
            const std::string extension = it->path().extension().string();
            if (extension == ".py" || Is_Excepted(relative))
                continue;
            found.push_back(it->path().string());
        }
        std::sort(found.begin(), found.end());
        return found;
    }();
    return files;
}

std::uint64_t Byte_Limit()
{
    if (const char* limit = std::getenv("QUORVINTA_PUSH_SWEEP_BYTE_LIMIT"); limit && *limit)
        return std::strtoull(limit, nullptr, 10);
    return 65536;
}

class Push_Sweep_Shard : public ::testing::TestWithParam<unsigned> {};

TEST_P(Push_Sweep_Shard, Pushed_Fields_Equal_Those_By_Name)
{
    const std::vector<std::string>& files = Swept_Files();
    for (std::size_t i = GetParam(); i < files.size(); i += Shard_Count) {
        const std::string& path = files[i];
        const std::vector<std::uint8_t> input = Read_All(path);
        const std::string by_name = Fields_By_Name(path);
        for (std::size_t block : Push_Block_Sizes(input.size(), input.size() <= Byte_Limit())) {
            const std::string pushed = Fields_Pushed(input, path, block);
            const std::string difference = First_Difference(by_name, pushed);
            if (!difference.empty())
                ADD_FAILURE() << path << " pushed in blocks of " << (block ? block : input.size()) << ", "
                              << difference;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Push_Sweep_Shard, ::testing::Range(0u, Shard_Count));

} // namespace
