// A fresh folder per test under the system's temporary folder, removed with
// its content afterwards (symbolic links are removed, never followed).
#pragma once

#include "util/WideText.h"

#include <cstdlib>
#include <iterator>
#include <stdlib.h>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

class Temp_Folder_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orn_util_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        root = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }

    // Native path of a name under the folder.
    std::string Native(const std::string& relative) const { return root + "/" + relative; }
    // The same as a text.
    OrnLib::WideText Wide(const std::string& relative) const
    {
        return OrnLib::WideText::Text_Of_Utf8(Native(relative));
    }
    void Write_File(const std::string& relative, const std::string& bytes) const
    {
        std::ofstream out(Native(relative), std::ios::binary);
        out << bytes;
    }
    std::string Read_File(const std::string& relative) const
    {
        std::ifstream in(Native(relative), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Make_Folder(const std::string& relative) const
    {
        std::filesystem::create_directories(Native(relative));
    }

    std::string root;
};
