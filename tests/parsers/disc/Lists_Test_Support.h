// What the tests of the list parsers share: the fixtures copied into a folder per test
// (the MXF essences of tests/fixtures/mxf among them), the analysis of a list by the
// engine with every nested analysis recorded (its name and options), and the feed of a
// list in every block size with its entries as a part of the result.
#pragma once

#include "parsers/disc/Linked_Files_Test_Support.h"
#include "parsers/disc/File__Linked_List.h"
#include "parsers/video/Video_Fixture_Report.h"

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ListsTest {

using namespace Linked_Test;
using Fields = std::map<std::string, std::string>;

inline const std::string Lists_Fixtures = std::string(QUORVINTA_FIXTURES) + "/disc/lists";
inline const std::string Mxf_Fixtures = std::string(QUORVINTA_FIXTURES) + "/mxf";

inline std::string Get(const Fields& f, const std::string& key)
{
    const auto found = f.find(key);
    return found == f.end() ? "(absent)" : found->second;
}

inline std::string Read_All(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The entries of a list parser, one line each, for the split comparisons.
inline std::string Entries_Of(const File__Analyze& parser)
{
    const auto* list = dynamic_cast<const File__Linked_List*>(&parser);
    if (!list || !list->Linked)
        return "no list\n";
    std::string text = "list digits=" + std::to_string(list->Level_Id_Digits[0]) +
                       " parser=" + std::to_string(list->Level_Source_Ids[0]) + "\n";
    for (const Linked_File_Entry& entry : list->Linked->Entry_List)
        text += "entry id=" + (entry.Id == Linked_File_Entry::No_Id ? std::string("none") : std::to_string(entry.Id)) +
                " source=" + U8(entry.Source) + " circular=" + std::to_string(entry.Circular) + "\n";
    return text;
}

class Lists : public Engine_Test::Folder_Test {
protected:
    void SetUp() override
    {
        Folder_Test::SetUp();
        // The gate compares folders with their links resolved.
        char* real = ::realpath(root.c_str(), nullptr);
        ASSERT_NE(real, nullptr);
        root = real;
        std::free(real);
        Install_Nested_Analysis_Maker();
    }

    // A fixture file or folder (relative to tests/fixtures/disc/lists) copied to `to`.
    void Copy_Fixture(const std::string& from, const std::string& to)
    {
        Copy_From(Lists_Fixtures + "/" + from, to);
    }
    void Copy_From(const std::string& source, const std::string& to)
    {
        std::filesystem::create_directories(std::filesystem::path(Native(to)).parent_path());
        std::filesystem::copy(source, Native(to),
                              std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    }
    // The two P2 MXF files beside a list in `folder` ("" for the test folder).
    void Copy_Essences(const std::string& folder)
    {
        const std::string at = folder.empty() ? "" : folder + "/";
        Copy_From(Mxf_Fixtures + "/dv25-atom.mxf", at + "dv25-atom.mxf");
        Copy_From(Mxf_Fixtures + "/pcm-atom.mxf", at + "pcm-atom.mxf");
    }

    // The report of the engine's analysis of `relative`; every nested analysis recorded.
    Fields Report(const std::string& relative, const char16_t* forced = nullptr)
    {
        record = Nested_Record();
        Recording_Scope recording(record);
        Quorvinta_Internal instance;
        if (forced) {
            EXPECT_EQ(U8(instance.Apply_Option(u"File_ForceParser", forced)), "");
        }
        instance.Run_On_Name(Wide(relative));
        return VideoTest::Fields_Of(instance);
    }

    // The names the nested analyses were run on, relative to the test folder.
    std::vector<std::string> Runs() const
    {
        std::vector<std::string> runs;
        for (std::string run : record.All_Runs()) {
            for (std::size_t at; (at = run.find(root + "/")) != std::string::npos;)
                run.erase(at, root.size() + 1);
            runs.push_back(run);
        }
        return runs;
    }

    // The list fed to a parser of class `Parser` whole and in every block size, its
    // nested analyses run as in the engine (and recorded, for Runs): streams, events and
    // entries the same each time. Returns the whole run's entries, also kept in `entries`.
    template <class Parser> std::string Same_For_Every_Split(const std::string& relative)
    {
        const std::string bytes = Read_All(Native(relative));
        const WideText name = Wide(relative);
        record = Nested_Record();
        Recording_Scope recording(record);
        const auto make = [name] {
            auto parser = std::make_unique<Parser>();
            parser->File_Name = name;
            return std::unique_ptr<File__Analyze>(std::move(parser));
        };
        const QuorvintaTest::Feed_Result whole = QuorvintaTest::Expect_Same_For_Every_Split(
            make, std::vector<std::uint8_t>(bytes.begin(), bytes.end()), nullptr, Entries_Of);
        const std::size_t list = whole.Streams.find("list digits=");
        entries = list == std::string::npos ? whole.Streams : whole.Streams.substr(list);
        return entries;
    }

    Nested_Record record;
    std::string entries;
};

} // namespace ListsTest
