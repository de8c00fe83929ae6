// Choice of the parser for a local file: by the format table's extension column, by a
// forced format name, and by trying every class in turn down to the probes.
#include "Engine_Test_Support.h"
#include "Push_Sweep_Support.h"

#include "engine/Detector_Hook.h"
#include "engine/Parser_Registry.h"
#include "framework/File_Other.h"
#include "framework/File_Unknown.h"
#include "framework/File__MultipleParsing.h"
#include "util/FilePath.h"

#include <chrono>
#include <filesystem>
#include <fstream>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace Engine_Test {
namespace {

using namespace std::string_literals;

class Parser_Selection_Test : public Folder_Test {};

const std::string Tagged_Content = "QTST" + std::string(60, 'x');

TEST_F(Parser_Selection_Test, ExtensionSelectsTheParserNamedInTheFormatTable)
{
    // "Mpeg4" is the parser column of the MPEG-4 and QuickTime rows; the test parser
    // stands in for it and is not in the trial order, so only the extension reaches it.
    Scoped_Parser_Registration stand_in({"Tagged_Parser", {u"Mpeg4"}, Make<Tagged_Parser>, 0, 0});
    for (const char* name : {"clip.mp4", "CLIP.MP4", "movie.mov"}) {
        Quorvinta_Internal instance;
        EXPECT_EQ(instance.Run_On_Name(Write_File(name, Tagged_Content)), 1u) << name;
        EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"Format")), "QTest") << name;
    }

    // Another extension does not reach it: the trial ends in the null parser.
    Quorvinta_Internal instance;
    EXPECT_EQ(instance.Run_On_Name(Write_File("clip.xyz", Tagged_Content)), 1u);
    EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"Format")), "");
}

TEST_F(Parser_Selection_Test, ForcedFormatNameSelectsItsRow)
{
    Scoped_Parser_Registration stand_in({"Tagged_Parser", {u"Mpeg4"}, Make<Tagged_Parser>, 0, 0});
    Quorvinta_Internal instance;
    EXPECT_EQ(U8(instance.Apply_Option(u"File_ForceParser", u"MPEG-4")), "");
    EXPECT_EQ(instance.Run_On_Name(Write_File("clip.xyz", Tagged_Content)), 1u);
    EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"Format")), "QTest");
}

TEST_F(Parser_Selection_Test, ExtensionParserThatRefusesFallsBackToTheTrial)
{
    Scoped_Parser_Registration stand_in({"Tagged_Parser", {u"Mpeg4"}, Make<Tagged_Parser>, 0, 0});
    Quorvinta_Internal instance;
    EXPECT_EQ(instance.Run_On_Name(Write_File("not_really.mp4", "BZh91AY&SY" + std::string(40, 'z'))), 1u);
    EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"Format")), "BZip2");
}

TEST_F(Parser_Selection_Test, TrialOrderReachesARegisteredClass)
{
    // Placed before the probes, as a real class would be.
    Scoped_Parser_Registration tried({"Tagged_Parser", {}, Make<Tagged_Parser>, 0, 50});
    Quorvinta_Internal instance;
    EXPECT_EQ(instance.Run_On_Name(Write_File("clip.xyz", Tagged_Content)), 1u);
    EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"Format")), "QTest");
    EXPECT_EQ(instance.Tally(Stream_Audio), 1u);
}

TEST_F(Parser_Selection_Test, UnrecognisedFilesEndInOneGeneralStreamWithTheirSize)
{
    struct Case {
        const char* Name;
        std::string Content;
    };
    const Case cases[] = {
        {"empty.xyz", ""},
        {"short.xyz", "tiny"},
        {"note.txt", "Nothing but a line of text that no parser knows.\n"},
        {"no_extension", std::string(100000, 'q')},
    };
    for (const Case& c : cases) {
        Quorvinta_Internal instance;
        EXPECT_EQ(instance.Run_On_Name(Write_File(c.Name, c.Content)), 1u) << c.Name;
        EXPECT_EQ(instance.Tally(Stream_General), 1u) << c.Name;
        for (std::uint32_t kind = Stream_Video; kind < Stream_None; ++kind)
            EXPECT_EQ(instance.Tally(StreamCategory(kind)), 0u) << c.Name;
        EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"FileSize")), std::to_string(c.Content.size()))
            << c.Name;
        EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"Format")), "") << c.Name;
        EXPECT_EQ(instance.Progress_Permyriad(), 10000) << c.Name;
    }
}

// The first file stays open from one class of the trial to the next, and each class
// reads it from its first byte; once a class has taken it (the null parser at the
// latest), the file is closed as after any analysis.
TEST_F(Parser_Selection_Test, TrialReadsEachClassFromTheStartAndLeavesNoFileOpen)
{
    const auto open_files = [] {
        std::size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd"))
            ++count;
        return count;
    };
    struct Case {
        const char* Name;
        std::string Content;
        const char* Format;
    };
    const Case cases[] = {
        {"unknown.xyz", std::string(100000, 'q'), ""},
        // The extension's parser reads the file before it refuses it.
        {"not_really.mp4", "BZh91AY&SY" + std::string(70000, 'z'), "BZip2"},
        {"late.xyz", "BZh91AY&SY" + std::string(40, 'z'), "BZip2"},
    };
    for (const Case& c : cases) {
        const WideText name = Write_File(c.Name, c.Content);
        const std::size_t before = open_files();
        Quorvinta_Internal instance;
        EXPECT_EQ(instance.Run_On_Name(name), 1u) << c.Name;
        EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"Format")), c.Format) << c.Name;
        EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"FileSize")), std::to_string(c.Content.size()))
            << c.Name;
        EXPECT_EQ(open_files(), before) << c.Name;
    }
}

// Refuses every input, after writing Content (when there is one) over the file it is
// given, once per analysis, and giving it a write time two seconds later than it had.
class Rewriting_Parser : public File__Analyze {
public:
    static inline std::string Content;
    static inline bool Done = false;

protected:
    void On_Raw_Buffer() override
    {
        if (!Done && !Content.empty()) {
            Done = true;
            std::string native;
            ASSERT_TRUE(OrnLib::FilePath::To_Native(File_Name, native));
            const auto written = std::filesystem::last_write_time(native);
            {
                std::ofstream out(native, std::ios::binary | std::ios::in);
                out.write(Content.data(), std::streamsize(Content.size()));
            }
            std::filesystem::last_write_time(native, written + std::chrono::seconds(2));
        }
        Refuse_Format();
    }
};

// The bytes one class of the trial read are given again to the next only while the file
// is unchanged: a file rewritten (in place, or grown) by the time a class comes is read
// as it is then.
TEST_F(Parser_Selection_Test, TrialClassReadsTheFileAsItIsAtItsTurn)
{
    Scoped_Parser_Registration rewriting({"Rewriting_Parser", {}, Make<Rewriting_Parser>, 0, 40});
    Scoped_Parser_Registration tagged({"Tagged_Parser", {}, Make<Tagged_Parser>, 0, 50});
    struct Case {
        const char* Label;
        std::string Before;
        std::string After;
    };
    const Case cases[] = {
        {"same size", "QXXX" + std::string(60, 'x'), Tagged_Content},
        {"grown", "QXXX", Tagged_Content},
        {"past the first block", "QXXX" + std::string(70000, 'x'), Tagged_Content},
    };
    for (const Case& c : cases) {
        Rewriting_Parser::Content = c.After;
        Rewriting_Parser::Done = false;
        Quorvinta_Internal instance;
        EXPECT_EQ(instance.Run_On_Name(Write_File("rewritten.xyz", c.Before)), 1u) << c.Label;
        EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"Format")), "QTest") << c.Label;
        EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"FileSize")),
                  std::to_string(std::max(c.Before.size(), c.After.size())))
            << c.Label;
    }
}

// A class after the first gets the file's first block as the first class read it, and
// every later byte from where that block ended.
TEST_F(Parser_Selection_Test, LaterTrialClassReadsTheWholeFileInOrder)
{
    Scoped_Parser_Registration refusing({"Rewriting_Parser", {}, Make<Rewriting_Parser>, 0, 40});
    Scoped_Parser_Registration recording({"Recording_Parser", {}, Make<Recording_Parser>, 0, 50});
    Recording::Reset();
    Rewriting_Parser::Content.clear();
    std::string content(150000, '\0');
    for (std::size_t i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 + i / 251);
    Quorvinta_Internal instance;
    EXPECT_EQ(instance.Run_On_Name(Write_File("long.xyz", content)), 1u);
    EXPECT_TRUE(Recording::Current().Bytes == content);
    ASSERT_FALSE(Recording::Current().Blocks.empty());
    EXPECT_EQ(Recording::Current().Blocks.front().Position, 0u);
}

TEST_F(Parser_Selection_Test, ProbeNamesRareFormatsByTheirMagicNumber)
{
    std::string sega(300, '\0');
    sega.replace(256, 4, "SEGA");
    struct Case {
        const char* Label;
        std::string Content;
        StreamCategory Kind;
        const char* Format; // null: no "Format" anywhere
    };
    const Case cases[] = {
        {"bzip2", "BZh91AY&SY" + std::string(10, 'x'), Stream_General, "BZip2"},
        // The bzip2 probe, tried before the magic-number probe, takes every "BZ" file.
        {"bzip1", "BZ0" + std::string(20, 'x'), Stream_General, "BZip2"},
        {"gzip", std::string("\x1F\x8B\x08\x00", 4) + std::string(20, 'x'), Stream_General, "GZip"},
        {"midi", "MThd" + std::string(20, '\0'), Stream_General, "MIDI"},
        {"dirac", "KW-DIRAC" + std::string(20, '\0'), Stream_Video, "Dirac"},
        {"webp", "RIFF\x10\x00\x00\x00WEBPVP8 "s + std::string(10, '\0'), Stream_Image, "WebP"},
        {"amv", "RIFF\x10\x00\x00\x00" "AMV LIST"s + std::string(10, '\0'), Stream_General, "AMV"},
        {"zwf", std::string("Z\0W\0F\0", 6) + std::string(20, 'x'), Stream_Audio, "ZWF"},
        {"srt", "1\n\r00:00:01,000 --> 00:00:02,000\n", Stream_Text, "SRT"},
        {"megadrive", sega, Stream_General, "MegaDrive"},
        {"megadrive cut short", sega.substr(0, 258), Stream_General, nullptr},
        {"tar magic only at 257", std::string(257, '\0') + "ustar" + std::string(10, '\0'), Stream_General, nullptr},
        // The magic-number probe wants 16 bytes (a MIDI or bzip2 header would be taken
        // by its own parser first).
        {"fifteen bytes", std::string("Z\0W\0F\0", 6) + "012345678", Stream_General, nullptr},
    };
    for (const Case& c : cases) {
        Quorvinta_Internal instance;
        EXPECT_EQ(instance.Run_On_Name(Write_File("probe.xyz", c.Content)), 1u) << c.Label;
        EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"FileSize")), std::to_string(c.Content.size()))
            << c.Label;
        if (!c.Format) {
            EXPECT_EQ(instance.Tally(Stream_General), 1u) << c.Label;
            EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"Format")), "") << c.Label;
            continue;
        }
        EXPECT_EQ(U8(instance.Field_By_Name(c.Kind, 0, u"Format")), c.Format) << c.Label;
        if (c.Kind != Stream_General) {
            EXPECT_EQ(instance.Tally(c.Kind), 1u) << c.Label;
        }
    }
}

TEST_F(Parser_Selection_Test, ShortenProbeWritesTheVersionByte)
{
    Quorvinta_Internal instance;
    EXPECT_EQ(instance.Run_On_Name(Write_File("a.xyz", std::string("ajkg\x02", 5) + std::string(20, '\0'))), 1u);
    EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"Format_Version")), "2");
    EXPECT_EQ(U8(instance.Field_By_Name(Stream_Audio, 0, u"Format")), "Shorten");
}

TEST_F(Parser_Selection_Test, MissingNamesAnalyseNothing)
{
    Quorvinta_Internal instance;
    EXPECT_EQ(instance.Run_On_Name(Wide("absent.mp4")), 0u);
    EXPECT_EQ(instance.Run_On_Name(u""), 0u);
    EXPECT_EQ(instance.Run_On_Name(Wide("*.mp4")), 0u);
    EXPECT_EQ(instance.Tally(Stream_General), 0u);
    // Folders and URLs are not read yet: nothing is analysed and the run ends.
    EXPECT_EQ(instance.Run_On_Name(W(root)), 0u);
    EXPECT_EQ(instance.Run_On_Name(u"http://example.invalid/a.mp4"), 0u);
    EXPECT_EQ(instance.Progress_Permyriad(), 10000);
}

std::atomic<int> Counted_Builds{0};
File__Analyze* Make_Counted()
{
    ++Counted_Builds;
    return new Tagged_Parser;
}
File__Analyze* Make_Counted_Too()
{
    ++Counted_Builds;
    return new Tagged_Parser;
}

TEST_F(Parser_Selection_Test, FileThatCannotBeOpenedIsNotTriedByEveryClass)
{
    // A socket is an entry that exists but that no one can open as a file (root
    // included).
    const std::string path = Native("socket.xyz");
    int socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(socket, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    const WideText name = W(path);
    Scoped_Parser_Registration first({"Counted", {}, Make_Counted, 0, 1});
    Scoped_Parser_Registration second({"Counted", {}, Make_Counted_Too, 0, 2});
    Counted_Builds = 0;
    Quorvinta_Internal instance;
    EXPECT_EQ(instance.Run_On_Name(name), 0u);
    // Every class would fail the same way, each open with its retry after a second: the
    // first class of the trial order (the BDAV form of the transport-stream parser) is
    // the only one tried, and the counted classes after it are never built.
    EXPECT_EQ(Counted_Builds, 0);
    EXPECT_EQ(instance.Tally(Stream_General), 0u);
    ::close(socket);
}

// Files of IEC 61937 bursts reach the AES3 parser before the AC-3 parser, whose frame
// test also takes the byte-swapped frames inside the bursts: by trial (no extension names
// them) and pushed in one block through the detector they read as with the parser forced.
TEST_F(Parser_Selection_Test, BurstFilesReachAes3BeforeAc3)
{
    for (const char* name : {"ac3.spdif", "eac3.spdif"}) {
        const std::string path = std::string(QUORVINTA_FIXTURES) + "/audio/" + name;
        const std::string forced = Push_Sweep::Fields_By_Name(path, {{u"File_ForceParser", u"Aes3"}});
        EXPECT_NE(forced.find("General 0: Format = AES3\n"), std::string::npos) << name;
        EXPECT_EQ(Push_Sweep::First_Difference(forced, Push_Sweep::Fields_By_Name(path)), "") << name << " by trial";
        EXPECT_EQ(Push_Sweep::First_Difference(forced, Push_Sweep::Fields_Pushed(Push_Sweep::Read_All(path), path, 0)),
                  "")
            << name << " pushed";
    }
}

// AC-3 files, straight and byte-swapped, still go to AC-3 when no extension names them.
TEST_F(Parser_Selection_Test, Ac3FilesWithoutExtensionStayAc3)
{
    // The fields that name the file's extension aside.
    const auto without_extension = [](const std::string& fields) {
        std::string kept;
        for (std::size_t start = 0; start < fields.size();) {
            const std::size_t end = fields.find('\n', start) + 1;
            const std::string line = fields.substr(start, end - start);
            if (line.find(": FileExtension = ") == std::string::npos && line.find(": FileNameExtension = ") == std::string::npos)
                kept += line;
            start = end;
        }
        return kept;
    };
    for (const char* stem : {"ac3-51", "ac3-51-swab"}) {
        const std::string path = std::string(QUORVINTA_FIXTURES) + "/audio/" + stem + ".ac3";
        const std::vector<std::uint8_t> bytes = Push_Sweep::Read_All(path);
        const std::string by_extension = without_extension(Push_Sweep::Fields_By_Name(path));
        EXPECT_NE(by_extension.find("General 0: Format = AC-3\n"), std::string::npos) << stem;
        const WideText copy = Write_File(stem, std::string(bytes.begin(), bytes.end()));
        EXPECT_EQ(Push_Sweep::First_Difference(by_extension, without_extension(Push_Sweep::Fields_By_Name(U8(copy)))),
                  "")
            << stem;
    }
}

TEST(Parser_Registry_Test, NamesAreComparedExactly)
{
    Quorvinta_Internal instance;
    EXPECT_TRUE(instance.Make_Parser_Named(u"Other"));
    EXPECT_NE(dynamic_cast<File_Other*>(instance.Parser.get()), nullptr);
    for (const char16_t* refused : {u"other", u"Other ", u"", u"Unknown", u"DvdDif", u"Mkv", u"pcx"}) {
        EXPECT_FALSE(instance.Make_Parser_Named(refused)) << U8(refused);
        EXPECT_EQ(instance.Parser, nullptr);
        EXPECT_FALSE(instance.Detecting);
    }
}

TEST(Parser_Registry_Test, TrialOrderEndsInTheProbeThenTheNullParser)
{
    std::vector<Parser_Factory> order = Parser_Registry::Trial_Order();
    ASSERT_GE(order.size(), 2u);
    std::unique_ptr<File__Analyze> last(order.back()());
    std::unique_ptr<File__Analyze> before(order[order.size() - 2]());
    EXPECT_NE(dynamic_cast<File_Unknown*>(last.get()), nullptr);
    EXPECT_NE(dynamic_cast<File_Other*>(before.get()), nullptr);

    // The probe is the detector's last candidate; the null parser is no candidate.
    std::vector<File__Analyze*> candidates = Parser_Registry::Build_Detection_Candidates();
    ASSERT_FALSE(candidates.empty());
    EXPECT_NE(dynamic_cast<File_Other*>(candidates.back()), nullptr);
    for (File__Analyze* candidate : candidates) {
        EXPECT_EQ(dynamic_cast<File_Unknown*>(candidate), nullptr);
        delete candidate;
    }
}

// A detector built without arguments, like the one an analysis instance starts, holds
// one candidate of every class the registry lists for detection, in that order.
TEST(Parser_Registry_Test, DetectorWithoutArgumentsHoldsTheRegistryCandidates)
{
    Scoped_Parser_Registration late({"Tagged_Parser", {u"Tagged"}, Make<Tagged_Parser>, 89, 0});
    const std::size_t expected = Parser_Registry::Detection_Order().size();
    File__MultipleParsing detector;
    ASSERT_EQ(detector.Candidates.size(), expected);
    EXPECT_NE(dynamic_cast<Tagged_Parser*>(detector.Candidates[expected - 2].get()), nullptr);
    EXPECT_NE(dynamic_cast<File_Other*>(detector.Candidates.back().get()), nullptr);

    std::unique_ptr<File__Analyze> made(Make_Detector());
    EXPECT_EQ(static_cast<File__MultipleParsing*>(made.get())->Candidates.size(), expected);
}

TEST(Parser_Registry_Test, RegisteredRowsTakePlaceByPosition)
{
    Scoped_Parser_Registration late({"Tagged_Parser", {u"Tagged"}, Make<Tagged_Parser>, 89, 90});
    std::vector<Parser_Factory> trial = Parser_Registry::Trial_Order();
    ASSERT_GE(trial.size(), 3u);
    EXPECT_EQ(trial[trial.size() - 3], &Make<Tagged_Parser>);
    std::vector<Parser_Factory> detection = Parser_Registry::Detection_Order();
    ASSERT_GE(detection.size(), 2u);
    EXPECT_EQ(detection[detection.size() - 2], &Make<Tagged_Parser>);

    std::unique_ptr<File__Analyze> made(Parser_Registry::Make_Named(u"Tagged"));
    EXPECT_NE(dynamic_cast<Tagged_Parser*>(made.get()), nullptr);
}

} // namespace
} // namespace Engine_Test
