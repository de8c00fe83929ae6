// MXF locators: the files named by the network locators of the descriptors, opened and
// merged through the linked files, and names that must not reach the file system.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "engine/Quorvinta_Internal.h"
#include "parsers/broadcast/Mxf_Stream_Builder.h"
#include "parsers/broadcast/Mxf_Test_Support.h"
#include "util/Temp_Folder.h"

using namespace MxfTest;

namespace {

using OrnLib::WideText;

// A multiple descriptor with two sound sub-descriptors linked to tracks 2 and 3, each
// listing one network locator (`first`, `second`); with `single`, only the first
// sub-descriptor and its locator.
Bytes With_Locators(const std::string& first, const std::string& second, bool single = false)
{
    // The small numbers are the identifiers that tie the sets together: 30 lists 31 and 32, which
    // list locators 40 and 41. A number changed in one place must be changed where it is listed
    // too, or the chain to the file name breaks.
    Metadata_Def m;
    m.Packages = {Package_Def{20, true, 1, {}, 30}};
    m.Descriptors = {{30, Set_Multiple_Descriptor, Local_Set().Uid_Batch(0x3F01, single ? std::vector<std::uint64_t>{31}
                                                                                         : std::vector<std::uint64_t>{31, 32})},
                     {31, Set_Sound_Descriptor, Local_Set().U32(0x3006, 2).U32(0x3D07, 1).Uid_Batch(0x2F01, {40})}};
    m.More = Set(Set_Network_Locator, Local_Set().Uid(0x3C0A, 40).Text(0x4001, first));
    // The batch of descriptor 30 was already cut down to 31 for the single case, so leaving out 32
    // and 41 here creates no reference to a set that is absent. `second` is then unused.
    if (!single) {
        m.Descriptors.push_back({32, Set_Sound_Descriptor, Local_Set().U32(0x3006, 3).U32(0x3D07, 1).Uid_Batch(0x2F01, {41})});
        Append(m.More, Set(Set_Network_Locator, Local_Set().Uid(0x3C0A, 41).Text(0x4001, second)));
    }
    return Minimal_File(Metadata(m));
}

// What one run leaves behind. The vectors run in parallel, one element per audio stream.
// Seek_Answer is empty both for an accepted seek and when no seek was asked for, so it tells
// something only after a run with `seek` set.
struct Analysed {
    std::uint32_t Audio = 0;
    std::vector<std::string> Source, Source_Info, Id, Format;
    std::string Seek_Answer;
};

class Mxf_Locators : public Temp_Folder_Test {
protected:
    // The stream closes when the function returns, so the file is complete before an analysis
    // opens it. Writing to a name again replaces the old content, which lets a loop reuse one
    // name.
    void Write(const std::string& name, const Bytes& bytes) const
    {
        std::ofstream out(Native(name), std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Runs a fresh instance on a file of the temporary folder and copies out the audio fields.
    // With `seek`, next-packet mode is switched on before the file is opened, and the fields are
    // read after the pulls.
    Analysed Analyse(const std::string& name, bool seek = false) const
    {
        QuorvintaLib::Quorvinta_Internal instance;
        Analysed out;
        if (seek) {
            EXPECT_EQ(instance.Apply_Option(u"File_NextPacket", u"1").Encode_Utf8(), "");
        }
        instance.Run_On_Name(Wide(name));
        if (seek) {
            out.Seek_Answer = instance.Apply_Option(u"File_Seek", u"Frame=1").Encode_Utf8();
            // The pull happens in the condition, so the body stays empty. Pulling ends when bit
            // 0x100 is missing from the result, and the limit of 2000 keeps an endless supply of
            // packets from hanging the test.
            for (int pulls = 0; pulls < 2000 && (instance.Input_Pull_Packet() & 0x100); ++pulls) {
            }
        }
        out.Audio = instance.Tally(QuorvintaLib::Stream_Audio);
        for (std::uint32_t i = 0; i < out.Audio; ++i) {
            auto field = [&](const char16_t* f) {
                return instance.Field_By_Name(QuorvintaLib::Stream_Audio, i, f).Encode_Utf8();
            };
            out.Source.push_back(field(u"Source"));
            out.Source_Info.push_back(field(u"Source_Info"));
            out.Id.push_back(field(u"ID"));
            out.Format.push_back(field(u"Format"));
        }
        return out;
    }
};

} // namespace

TEST_F(Mxf_Locators, TwoLocatorsOpenAndMergeTheirFiles)
{
    const Bytes pcm = Read_Fixture("pcm-atom.mxf");
    Write("a.mxf", pcm);
    Write("b.mxf", pcm);
    Write("main.mxf", With_Locators("a.mxf", "b.mxf"));
    const Analysed r = Analyse("main.mxf");
    // Stops here on a wrong count, because Format[0] is indexed further down.
    ASSERT_EQ(r.Audio, 2u);
    EXPECT_EQ(r.Source, (std::vector<std::string>{"a.mxf", "b.mxf"}));
    EXPECT_EQ(r.Source_Info, (std::vector<std::string>{"", ""}));
    // The descriptors' LinkedTrackIDs in front of the referenced files' own track IDs.
    EXPECT_EQ(r.Id, (std::vector<std::string>{"2-2", "3-2"}));
    EXPECT_EQ(r.Format[0], "PCM");

    // A seek goes to the referenced files.
    EXPECT_EQ(Analyse("main.mxf", true).Seek_Answer, "");

    // A single locator: nothing is opened, whatever it names.
    Write("single.mxf", With_Locators("a.mxf", "", true));
    // a.mxf does exist in the folder by now, so an empty Source cannot come from a missing file.
    const Analysed single = Analyse("single.mxf");
    for (const std::string& source : single.Source)
        EXPECT_EQ(source, "");
}

TEST_F(Mxf_Locators, NamesOutsideTheFolderOpenNothing)
{
    const Bytes pcm = Read_Fixture("pcm-atom.mxf");
    Make_Folder("media");
    // "../c.mxf" therefore names a real, readable file, and "Missing" below shows that the name
    // was refused rather than not found.
    Write("c.mxf", pcm); // only in the parent folder of the referencing file
    // Opening a FIFO for reading blocks until a writer comes, so an attempt to open this one would
    // hang instead of failing quietly.
    ASSERT_EQ(::mkfifo(Native("media/fifo.mxf").c_str(), 0600), 0);

    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address{};
    // The port stays 0 from the zeroed structure, so bind picks a free one; getsockname then reads
    // it back for the URL.
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length), 0);
    // Once listening, the kernel completes connections into the queue without an accept, so an
    // attempt made during an analysis is still there to be found at the end.
    ASSERT_EQ(::listen(listener, 4), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/b.mxf";

    // Four kinds of name in two files: an absolute path, a parent folder, a FIFO and a URL. They
    // go in pairs because a file with a single locator opens nothing anyway.
    const std::pair<std::string, std::string> cases[] = {{"/etc/passwd", "../c.mxf"}, {"fifo.mxf", url}};
    for (const auto& [first, second] : cases) {
        SCOPED_TRACE(first + " " + second);
        Write("media/main.mxf", With_Locators(first, second));
        const Analysed r = Analyse("media/main.mxf");
        ASSERT_EQ(r.Audio, 2u);
        // The two streams come from the descriptors and stay; only what the referenced files would
        // have added, such as Format, is empty.
        EXPECT_EQ(r.Source_Info, (std::vector<std::string>{"Missing", "Missing"}));
        EXPECT_EQ(r.Format, (std::vector<std::string>{"", ""}));
    }
    // Nobody came to the listening socket.
    ::fcntl(listener, F_SETFL, O_NONBLOCK);
    // With the socket non-blocking, an empty queue makes accept return -1 at once. A queued
    // connection would give a descriptor of 0 or more and fail the check.
    EXPECT_LT(::accept(listener, nullptr, nullptr), 0);
    ::close(listener);
}
