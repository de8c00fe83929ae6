// Helpers of the configuration tests: texts from UTF-8 and a fresh temporary folder.
#pragma once

#include "util/WideText.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdlib.h>
#include <string>

#include <gtest/gtest.h>

// Each test built on the fixture works in its own directory: SetUp creates it and keeps the path
// in root, the file helpers resolve relative names against root, and TearDown deletes the whole
// tree.
inline OrnLib::WideText W(const char* utf8) { return OrnLib::WideText::Text_Of_Utf8(utf8); }
inline std::string U8(const OrnLib::WideText& text) { return text.Encode_Utf8(); }

class Config_Folder_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorvinta_config_XXXXXX";
        // mkdtemp replaces the six X characters in place, so pattern has to be a writable string
        // and holds the real path only afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override
    {
        // With an error_code, remove_all reports filesystem errors there instead of throwing, so a
        // failed cleanup does not fail the test.
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string Native(const std::string& relative) const { return root + "/" + relative; }
    OrnLib::WideText Wide(const std::string& relative) const { return W(Native(relative).c_str()); }
    void Write_File(const std::string& relative, const std::string& bytes) const
    {
        // Replaces an existing file; parent folders below root must already exist.
        std::ofstream out(Native(relative), std::ios::binary);
        out.write(bytes.data(), std::streamsize(bytes.size()));
    }
    std::string Read_File(const std::string& relative) const
    {
        // A missing file also reads as empty text; Exists tells the two apart.
        std::ifstream in(Native(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    bool Exists(const std::string& relative) const { return std::filesystem::exists(Native(relative)); }

    std::string root;
};
