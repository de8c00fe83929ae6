// The URL reader, against a local HTTP server (tests/engine/range_http_server.py, run
// with python3; the tests that need it are skipped without python3), and without the
// transfer library.
#include "Engine_Test_Support.h"
#include "Http_Test_Server.h"

#include "config/Options_Global.h"
#include "engine/Curl_Library.h"
#include "engine/Parser_Registry.h"
#include "engine/Reader_libcurl.h"
#include "tools/make_dv_lib.h"

#include <csignal>
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Engine_Test {
namespace {

constexpr std::uint64_t Media_Size = 300000;

// The recording parser, also noting the size the input was started with.
std::uint64_t Started_Size = 0;
class Sized_Recording_Parser : public Recording_Parser {
protected:
    void On_Input_Start() override { Started_Size = Input_Size; }
};

class Reader_libcurl_Test : public Folder_Test {
protected:
    void SetUp() override
    {
        Folder_Test::SetUp();
        Recording::Reset();
        Started_Size = 0;
        std::filesystem::create_directories(Native("www"));
        media = Position_Bytes(Media_Size);
        Write_File("www/media.bin", media);
        if (!server.Start(Native("www"), Native("requests.log")))
            GTEST_SKIP() << "python3 is not available: the HTTP reader tests are skipped";
    }

    // Analyses the URL with the recording parser forced.
    std::uint32_t Run(Quorvinta_Internal& instance, const std::string& url,
                      std::initializer_list<std::pair<const char16_t*, WideText>> options = {})
    {
        events.Attach(instance);
        EXPECT_EQ(U8(instance.Apply_Option(u"File_ForceParser", u"Recording")), "");
        for (const auto& [key, value] : options)
            EXPECT_EQ(U8(instance.Apply_Option(key, value)), "") << U8(key);
        return instance.Run_On_Name(W(url));
    }

    // The requests the server saw: method and path, then the headers.
    std::vector<std::vector<std::string>> Requests()
    {
        std::ifstream in(Native("requests.log"));
        std::vector<std::vector<std::string>> requests;
        std::string line;
        while (std::getline(in, line)) {
            std::vector<std::string> fields;
            std::size_t start = 0;
            for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
                fields.push_back(line.substr(start, tab - start));
            fields.push_back(line.substr(start));
            requests.push_back(fields);
        }
        return requests;
    }
    static std::string Header(const std::vector<std::string>& request, const std::string& name)
    {
        for (const std::string& field : request)
            if (field.rfind(name + ": ", 0) == 0)
                return field.substr(name.size() + 2);
        return {};
    }
    // Every block the parser saw holds the media's bytes at its position.
    void Expect_Blocks_Match_Media()
    {
        for (const Recording::Block& block : Recording::Current().Blocks) {
            ASSERT_LE(block.Position + block.First_Bytes.size(), media.size());
            EXPECT_EQ(block.First_Bytes, media.substr(block.Position, block.First_Bytes.size())) << block.Position;
        }
    }

    Scoped_Parser_Registration recording{{"Recording_Parser", {u"Recording"}, Make<Sized_Recording_Parser>, 0, 0}};
    Http_Server server;
    Event_Log events;
    Log_Capture logs;
    std::string media;
};

TEST_F(Reader_libcurl_Test, ReadsAWholeFile)
{
    Quorvinta_Internal instance;
    EXPECT_EQ(Run(instance, server.Url("media.bin")), 1u) << logs.All();
    const Recording& r = Recording::Current();
    EXPECT_EQ(r.Bytes, media);
    EXPECT_EQ(Started_Size, Media_Size); // from the content length
    Expect_Blocks_Match_Media();
    EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"CompleteName")), server.Url("media.bin"));
    EXPECT_EQ(instance.Progress_Permyriad(), 10000);
    // Announced first with its size unknown.
    ASSERT_FALSE(events.Values_Of(Start_Event_Word).empty());
    EXPECT_EQ(events.Values_Of(Start_Event_Word)[0], ~std::uint64_t(0));
    EXPECT_EQ(logs.All(), "");
}

TEST_F(Reader_libcurl_Test, JumpsRestartTheTransferWithResume)
{
    // Far ahead, then back to the start: each stops the transfer and resumes it at the
    // wanted byte.
    Recording::Current().Jumps = {250000, 16, 0};
    Recording::Current().Stop_After_Jumps = true;
    Quorvinta_Internal instance;
    EXPECT_EQ(Run(instance, server.Url("media.bin")), 1u) << logs.All();

    const Recording& r = Recording::Current();
    ASSERT_GE(r.Blocks.size(), 3u);
    EXPECT_EQ(r.Blocks[0].Position, 0u);
    std::vector<std::uint64_t> positions;
    for (const Recording::Block& block : r.Blocks)
        positions.push_back(block.Position);
    EXPECT_NE(std::find(positions.begin(), positions.end(), 250000u), positions.end());
    EXPECT_NE(std::find(positions.begin(), positions.end(), 16u), positions.end());
    Expect_Blocks_Match_Media();

    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(Header(requests[0], "Range"), "");
    EXPECT_EQ(Header(requests[1], "Range"), "bytes=250000-");
    EXPECT_EQ(Header(requests[2], "Range"), "bytes=16-");
    EXPECT_EQ(Header(requests[3], "Range"), ""); // from byte 0 again: no range needed
    EXPECT_EQ(events.Values_Of(Moved_Event_Word), (std::vector<std::uint64_t>{250000, 16, 0}));
    EXPECT_EQ(positions.back(), 0u);
    EXPECT_EQ(logs.All(), "");
}

TEST_F(Reader_libcurl_Test, NextPacketModeReadsThroughTheMultiInterface)
{
    Recording::Current().Jumps = {200000};
    Quorvinta_Internal instance;
    Run(instance, server.Url("media.bin"), {{u"File_NextPacket", u"1"}});
    // Reading pauses once the format is recognised, in the middle of the transfer; the
    // caller pulls the rest.
    EXPECT_LT(Recording::Current().Bytes.size(), Media_Size);
    int pulls = 0;
    while ((instance.Input_Pull_Packet() & 0x100) && pulls < 1000)
        ++pulls;
    EXPECT_LT(pulls, 1000);
    const Recording& r = Recording::Current();
    ASSERT_FALSE(r.Blocks.empty());
    EXPECT_EQ(r.Blocks.back().Position + r.Blocks.back().Length, Media_Size);
    EXPECT_NE(r.Bytes.find(media.substr(200000, 1000)), std::string::npos);
    Expect_Blocks_Match_Media();
    ASSERT_EQ(Requests().size(), 2u);
    EXPECT_EQ(Header(Requests()[1], "Range"), "bytes=200000-");
}

// Raw DV through the URL reader with its frames delivered: pulled packet by packet (the
// transfer pauses after every frame), it gives the fields and events of the same
// analysis without pauses.
TEST_F(Reader_libcurl_Test, DvPulledPacketByPacketGivesWhatOneRunGives)
{
    DvGen::Options dv;
    ASSERT_EQ(DvGen::Parse_Args({"--system", "pal", "--frames", "3", "--rec-date", "2004-07-09", "out.dv"}, dv), "");
    std::string bytes;
    DvGen::Write_Stream(dv, [&](const std::uint8_t* data, std::size_t size) {
        bytes.append(reinterpret_cast<const char*>(data), size);
    });
    Write_File("www/in.dv", bytes);

    const std::uint8_t saved_demux = Global_Options().Read_Demux();
    const float saved_speed = Global_Options().Read_ParseSpeed();
    auto analyse = [&](bool next_packet) {
        Quorvinta_Internal instance;
        Event_Log log;
        log.Attach(instance);
        EXPECT_EQ(U8(instance.Apply_Option(u"ParseSpeed", u"1.0")), "");
        EXPECT_EQ(U8(instance.Apply_Option(u"Demux", u"container")), "");
        EXPECT_EQ(U8(instance.Apply_Option(u"File_Demux_Unpacketize", u"1")), "");
        if (next_packet) {
            EXPECT_EQ(U8(instance.Apply_Option(u"File_NextPacket", u"1")), "");
        }
        EXPECT_EQ(instance.Run_On_Name(W(server.Url("in.dv"))), 1u) << logs.All();
        for (int pulls = 0; next_packet && pulls < 100; ++pulls)
            if (!(instance.Input_Pull_Packet() & 0x100))
                break;
        std::string text;
        for (std::size_t kind = 0; kind < Stream_Kind_Count; ++kind)
            for (std::uint32_t stream = 0, count = instance.Tally(StreamCategory(kind)); stream < count; ++stream)
                for (std::uint32_t field = 0, fields = instance.Tally(StreamCategory(kind), stream); field < fields;
                     ++field) {
                    const std::string value = U8(instance.Field_By_Index(StreamCategory(kind), stream, field, 1));
                    if (!value.empty())
                        text += U8(instance.Field_By_Index(StreamCategory(kind), stream, field, 0)) + "=" + value + "\n";
                }
        std::lock_guard<std::mutex> hold(log.Lock);
        for (const Event_Log::Entry& entry : log.Entries)
            text += std::to_string(entry.Word) + " " + std::to_string(entry.Size) + " " + std::to_string(entry.Value)
                    + "\n";
        return text;
    };
    const std::string whole = analyse(false);
    const std::string pulled = analyse(true);
    Global_Options().Write_Demux(saved_demux);
    Global_Options().Write_ParseSpeed(saved_speed);

    EXPECT_NE(whole.find("Format=DV\n"), std::string::npos);
    EXPECT_NE(whole.find("OverallBitRate=28800000\n"), std::string::npos);
    EXPECT_NE(whole.find("Recorded_Date=2004-07-09"), std::string::npos);
    std::size_t frames = 0; // version-3 payload records of this platform's size
    const std::string frame_record = std::to_string(0x00AF0003) + " " + std::to_string(sizeof(Payload_Event)) + " ";
    for (std::size_t at = whole.find(frame_record); at != std::string::npos; at = whole.find(frame_record, at + 1))
        ++frames;
    EXPECT_EQ(frames, 3u);
    EXPECT_EQ(whole, pulled);
    EXPECT_EQ(logs.All(), "");
}

TEST_F(Reader_libcurl_Test, SizeUnknownWithoutContentLength)
{
    Quorvinta_Internal instance;
    EXPECT_EQ(Run(instance, server.Url("nolength/media.bin")), 1u) << logs.All();
    EXPECT_EQ(Recording::Current().Bytes, media);
    EXPECT_EQ(Started_Size, ~std::uint64_t(0));
}

TEST_F(Reader_libcurl_Test, PasswordNeverShown)
{
    const std::string authority = "127.0.0.1:" + std::to_string(server.Port);
    {
        // An error page is not the resource: the transfer fails and says so.
        Quorvinta_Internal instance;
        EXPECT_EQ(Run(instance, "http://user:pw@" + authority + "/missing.bin"), 0u);
        EXPECT_TRUE(Recording::Current().Bytes.empty());
    }
    {
        Quorvinta_Internal instance;
        EXPECT_EQ(Run(instance, "http://user:se%40cret@" + authority + "/media.bin"), 1u) << logs.All();
        EXPECT_EQ(U8(instance.Field_By_Name(Stream_General, 0, u"CompleteName")),
                  "http://user@" + authority + "/media.bin");
        // The credentials went to the server (Basic "user:se@cret").
        ASSERT_FALSE(Requests().empty());
        EXPECT_EQ(Header(Requests().back(), "Authorization"), "Basic dXNlcjpzZUBjcmV0");
    }
    {
        // An "@" in the password, unencoded: the library refuses the URL.
        Quorvinta_Internal instance;
        EXPECT_EQ(Run(instance, "http://user:p@ss@" + authority + "/media.bin"), 0u);
    }
    const std::string all = logs.All();
    EXPECT_NE(all.find("http://user@" + authority + "/missing.bin, The requested URL returned error: 404\n"),
              std::string::npos) << all;
    EXPECT_NE(all.find("http://user@" + authority + "/media.bin, "), std::string::npos) << all;
    for (const char* secret : {"pw", "p@ss", ":p@", ":p", "se%40cret", "se@cret"})
        EXPECT_EQ(all.find(secret), std::string::npos) << secret << " in " << all;
}

TEST_F(Reader_libcurl_Test, RedirectsOnlyToHttp)
{
    {
        Quorvinta_Internal instance;
        EXPECT_EQ(Run(instance, server.Url("redirect?to=" + server.Url("media.bin"))), 1u) << logs.All();
        EXPECT_EQ(Recording::Current().Bytes, media);
    }
    Recording::Reset();
    for (const std::string& target : {"file://" + Native("www/media.bin"), std::string("dict://127.0.0.1:1/x")}) {
        Quorvinta_Internal instance;
        EXPECT_EQ(Run(instance, server.Url("redirect?to=" + target)), 0u) << target;
    }
    EXPECT_TRUE(Recording::Current().Bytes.empty());
    EXPECT_EQ(logs.Messages.size(), 2u) << logs.All();
}

TEST_F(Reader_libcurl_Test, OnlyTheReadersProtocols)
{
    for (const std::string& url : {"file://" + Native("www/media.bin"), "dict://127.0.0.1:" + std::to_string(server.Port) + "/x",
                                  "gopher://127.0.0.1:" + std::to_string(server.Port) + "/x"}) {
        Quorvinta_Internal instance;
        EXPECT_EQ(Run(instance, url), 0u) << url;
    }
    EXPECT_TRUE(Recording::Current().Bytes.empty());
    EXPECT_TRUE(Requests().empty());
    EXPECT_EQ(logs.Messages.size(), 3u) << logs.All();
}

TEST_F(Reader_libcurl_Test, CurlOptionsAreSent)
{
    Quorvinta_Internal instance;
    Run(instance, server.Url("media.bin"),
        {{u"File_Curl", u"HttpHeader,X-First: one, \"quoted\"\r\nX-Second: two\r\n"},
         {u"File_Curl", u"UserAgent,Tester/1.0"}});
    const auto requests = Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(Header(requests[0], "User-Agent"), "Tester/1.0");
    EXPECT_EQ(Header(requests[0], "X-First"), "one, \"quoted\"");
    EXPECT_EQ(Header(requests[0], "X-Second"), "two");
    auto first = std::find(requests[0].begin(), requests[0].end(), "X-First: one, \"quoted\"");
    auto second = std::find(requests[0].begin(), requests[0].end(), "X-Second: two");
    EXPECT_LT(first, second);
}

// Neither answer ends by itself within a minute, and a transfer that the server ends
// early fails with an error: only a stop of the reader ends it without one.
TEST_F(Reader_libcurl_Test, TimeToLiveEndsSlowAndStalledTransfers)
{
    for (const char* path : {"slow/media.bin", "stall/media.bin"}) {
        Recording::Reset();
        Quorvinta_Internal instance;
        Run(instance, server.Url(path), {{u"File_TimeToLive", u"1"}});
        EXPECT_LT(Recording::Current().Bytes.size(), media.size()) << path;
        EXPECT_EQ(Recording::Current().Bytes, media.substr(0, Recording::Current().Bytes.size())) << path;
    }
    EXPECT_EQ(logs.All(), "");
}

TEST_F(Reader_libcurl_Test, ClosingStopsAWorkerWaitingForData)
{
    {
        Quorvinta_Internal instance;
        events.Attach(instance);
        instance.Apply_Option(u"File_ForceParser", u"Recording");
        instance.Apply_Option(u"Thread", u"1");
        instance.Run_On_Name(W(server.Url("stall/media.bin")));
        Until([this] { return !Requests().empty(); }); // the worker waits for the body
    } // closed while the server sends nothing
    EXPECT_TRUE(Recording::Current().Bytes.empty());
    EXPECT_EQ(logs.All(), ""); // stopped, not ended by the server a minute later
}

TEST_F(Reader_libcurl_Test, QueryDuringANetworkReadIsAnsweredBeforeTheNextBlock)
{
    Scoped_Parser_Registration naming{{"Block_Naming_Parser", {u"Block_Naming"}, Make<Block_Naming_Parser>, 0, 0}};
    Block_Gate::Current().Reset(2);
    Quorvinta_Internal instance;
    instance.Apply_Option(u"File_ForceParser", u"Block_Naming");
    instance.Apply_Option(u"Thread", u"1");
    instance.Run_On_Name(W(server.Url("media.bin")));
    Gate_Opener opener;
    Block_Gate::Current().Wait_Held();
    std::string answer;
    std::thread host([&] { answer = U8(instance.Field_By_Name(Stream_General, 0, u"Comment")); });
    Until([&] { return instance.Instance_Lock.Waiting() == 1; });
    Block_Gate::Current().Release();
    host.join();
    EXPECT_EQ(answer, "block 2");
}

TEST_F(Reader_libcurl_Test, UntrustedCertificateIsSaid)
{
    // A certificate of its own, made for the test, that nothing trusts.
    const std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -keyout '" +
                                Native("key.pem") + "' -out '" + Native("cert.pem") + "' >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0)
        GTEST_SKIP() << "openssl is not available: the HTTPS test is skipped";
    Http_Server tls;
    ASSERT_TRUE(tls.Start(Native("www"), Native("tls.log"), Native("cert.pem"), Native("key.pem")));
    const std::string url = "https://u:pw@127.0.0.1:" + std::to_string(tls.Port) + "/media.bin";
    for (const char16_t* ignore : {u"0", u"1"}) {
        // Security cannot be switched off for HTTPS.
        Global_Options().Apply_Option(u"Ssl_IgnoreSecurity", ignore);
        Quorvinta_Internal instance;
        EXPECT_EQ(Run(instance, url), 0u);
    }
    Global_Options().Apply_Option(u"Ssl_IgnoreSecurity", u"0");
    EXPECT_TRUE(Recording::Current().Bytes.empty());
    ASSERT_EQ(logs.Messages.size(), 2u) << logs.All();
    for (const auto& m : logs.Messages) {
        EXPECT_EQ(m.Text, "https://u@127.0.0.1:" + std::to_string(tls.Port) +
                              "/media.bin, The remote server's SSL certificate was deemed not OK.");
        EXPECT_EQ(m.Code, 0xF1010104u);
    }
}

// Describes its streams fully at the first block, and would read on.
class Populating_Parser : public Recording_Parser {
protected:
    void On_Raw_Buffer() override
    {
        Recording_Parser::On_Raw_Buffer();
        Populate_Streams();
    }
};

TEST_F(Reader_libcurl_Test, StopAfterFilledEndsTheDownload)
{
    Scoped_Parser_Registration populating{{"Populating_Parser", {u"Populating"}, Make<Populating_Parser>, 0, 0}};
    Quorvinta_Internal instance;
    instance.Apply_Option(u"File_StopAfterFilled", u"1");
    instance.Apply_Option(u"File_ForceParser", u"Populating");
    EXPECT_EQ(instance.Run_On_Name(W(server.Url("slow/media.bin"))), 1u) << logs.All();
    EXPECT_GT(Recording::Current().Bytes.size(), 0u);
    EXPECT_LT(Recording::Current().Bytes.size(), 20000u);
    EXPECT_EQ(logs.All(), "");
}

// ---- Without a server ------------------------------------------------------------------

class Curl_Library_Test : public ::testing::Test {
protected:
    void TearDown() override { Curl_Library::Use_Name_For_Tests(nullptr); }
    Log_Capture logs;
    Event_Log events;
};

TEST_F(Curl_Library_Test, MissingLibraryIsSaidOncePerUrl)
{
    Curl_Library::Use_Name_For_Tests("libquorvinta-no-such-transfer-library.so.4");
    for (int i = 0; i < 2; ++i) {
        Quorvinta_Internal instance;
        events.Attach(instance);
        EXPECT_EQ(instance.Run_On_Name(u"http://user:secret@127.0.0.1:9/media.bin"), 0u);
    }
    ASSERT_EQ(logs.Messages.size(), 2u);
    for (const auto& m : logs.Messages) {
        EXPECT_EQ(m.Text, "http://user@127.0.0.1:9/media.bin, Libcurl library is not found");
        EXPECT_EQ(m.Code, 0u);
    }
    EXPECT_TRUE(events.Values_Of(Start_Event_Word).empty());

    // A library without the entry points (the compression library is always there).
    Curl_Library::Use_Name_For_Tests("libz.so.1");
    Quorvinta_Internal instance;
    EXPECT_EQ(instance.Run_On_Name(u"ftp://127.0.0.1:9/x"), 0u);
    ASSERT_EQ(logs.Messages.size(), 3u);
    EXPECT_EQ(logs.Messages[2].Text, "ftp://127.0.0.1:9/x, Libcurl library is not correctly loaded");

    // Loaded again by name once it is there.
    Curl_Library::Use_Name_For_Tests(nullptr);
    EXPECT_EQ(Curl_Library::Load(), Curl_Library::Loaded);
}

// A transfer whose security settings could not be given to the library never runs,
// not even when the caller pulls packets after the failed open.
TEST_F(Curl_Library_Test, FailedConfigurationLeavesNothingToPull)
{
    Silent_Listener listener;
    ASSERT_GT(listener.Port, 0);
    const std::string url = "ftps://127.0.0.1:" + std::to_string(listener.Port) + "/x";
    // Longer than the library takes for a text option: refused.
    Global_Options().Apply_Option(u"Ssl_CertificateFormat", WideText(8000001, u'P'));
    {
        Quorvinta_Internal instance;
        EXPECT_EQ(U8(instance.Apply_Option(u"File_NextPacket", u"1")), "");
        EXPECT_EQ(U8(instance.Apply_Option(u"File_TimeToLive", u"2")), ""); // bounds a transfer that would run
        instance.Run_On_Name(W(url));
        EXPECT_EQ(instance.Input_Pull_Packet() & 0x100, 0u);
    }
    Global_Options().Apply_Option(u"Ssl_CertificateFormat", u"");
    ASSERT_EQ(logs.Messages.size(), 1u) << logs.All();
    EXPECT_EQ(logs.Messages[0].Text.rfind(url + ", ", 0), 0u) << logs.Messages[0].Text;
    EXPECT_FALSE(listener.Connected());
}

// The SSL settings reach an "ftps" transfer: a certificate authority file that is not
// there fails it before the server is heard.
TEST_F(Curl_Library_Test, SslSettingsReachFtps)
{
    Silent_Listener listener;
    ASSERT_GT(listener.Port, 0);
    const std::string url = "ftps://127.0.0.1:" + std::to_string(listener.Port) + "/x";
    const std::string authority_file = "/nonexistent-quorvinta-test/ca.pem";
    Global_Options().Apply_Option(u"Ssl_CertificateAuthorityFileName", W(authority_file));
    {
        Quorvinta_Internal instance;
        EXPECT_EQ(U8(instance.Apply_Option(u"File_TimeToLive", u"5")), "");
        EXPECT_EQ(instance.Run_On_Name(W(url)), 0u);
    }
    Global_Options().Apply_Option(u"Ssl_CertificateAuthorityFileName", u"");
    ASSERT_EQ(logs.Messages.size(), 1u) << logs.All();
    EXPECT_EQ(logs.Messages[0].Text.rfind(url + ", ", 0), 0u) << logs.Messages[0].Text;
    EXPECT_NE(logs.Messages[0].Text.find(authority_file), std::string::npos) << logs.Messages[0].Text;
    EXPECT_EQ(logs.Messages[0].Code, 0u);
}

TEST(Reader_libcurl_Texts, UrlWithoutPassword)
{
    const std::pair<const char*, const char*> cases[] = {
        {"http://user:p@ss@host/f", "http://user@host/f"},
        {"sftp://user:pw@host:22/dir/f", "sftp://user@host:22/dir/f"},
        {"http://host/a:b@c", "http://host/a:b@c"},           // "@" in the path: no user information
        {"http://host?q=a:b@c", "http://host?q=a:b@c"},
        {"http://user@host:80/", "http://user@host:80/"},     // no password
        {"http://user:@host/", "http://user@host/"},
        {"https://a:b@c@d:e@host#x@y", "https://a@host#x@y"},
        {"http://[::1]:80/x@y", "http://[::1]:80/x@y"},
        {"not a url user:pw@host", "not a url user:pw@host"},
    };
    for (const auto& [url, shown] : cases)
        EXPECT_EQ(U8(Reader_libcurl::Url_Without_Password(W(url))), shown) << url;
}

// Changes HOME and the current folder for one test, and puts them back.
class Ssh_Files_Test : public Folder_Test {
protected:
    void SetUp() override
    {
        Folder_Test::SetUp();
        const char* home = std::getenv("HOME");
        had_home = home != nullptr;
        if (home)
            saved_home = home;
        saved_folder = std::filesystem::current_path();
        std::filesystem::create_directories(Native("home/.ssh"));
        std::filesystem::create_directories(Native("work"));
        std::filesystem::current_path(Native("work"));
        for (const char* name : {"work/id_rsa", "work/id_rsa.pub", "work/known_hosts"})
            Write_File(name, "key");
    }
    void TearDown() override
    {
        std::filesystem::current_path(saved_folder);
        if (had_home)
            ::setenv("HOME", saved_home.c_str(), 1);
        else
            ::unsetenv("HOME");
        Options_Global& g = Global_Options();
        g.Write_Ssh_PublicKeyFileName(u"");
        g.Write_Ssh_PrivateKeyFileName(u"");
        g.Write_Ssh_KnownHostsFileName(u""); // the option keeps a name given before
        Folder_Test::TearDown();
    }

    bool had_home = false;
    std::string saved_home;
    std::filesystem::path saved_folder;
};

TEST_F(Ssh_Files_Test, HomeKeysWhenPresentAndNeverTheCurrentFolder)
{
    ::setenv("HOME", Native("home").c_str(), 1);
    Reader_libcurl::Ssh_Files files = Reader_libcurl::Find_Ssh_Files();
    EXPECT_EQ(files.Public_Key, "");
    EXPECT_EQ(files.Private_Key, "");
    EXPECT_EQ(files.Known_Hosts, Native("home/.ssh/known_hosts")); // named even when missing

    Write_File("home/.ssh/id_rsa.pub", "key");
    files = Reader_libcurl::Find_Ssh_Files();
    EXPECT_EQ(files.Public_Key, Native("home/.ssh/id_rsa.pub"));
    EXPECT_EQ(files.Private_Key, "");

    Global_Options().Apply_Option(u"Ssh_PrivateKeyFileName", u"~/keys/mine");
    Global_Options().Apply_Option(u"Ssh_KnownHostsFileName", u"$HOME/hosts");
    files = Reader_libcurl::Find_Ssh_Files();
    EXPECT_EQ(files.Private_Key, Native("home/keys/mine"));
    EXPECT_EQ(files.Known_Hosts, Native("home/hosts"));

    // Without HOME: no key from the current folder, and no host trusted; names under
    // the home folder name nothing (not "~" or "$HOME" in the current folder).
    std::filesystem::create_directories(Native("work/~/keys"));
    Write_File("work/~/keys/mine", "key");
    std::filesystem::create_directories(Native("work/$HOME"));
    Write_File("work/$HOME/hosts", "hosts");
    ::unsetenv("HOME");
    files = Reader_libcurl::Find_Ssh_Files();
    EXPECT_EQ(files.Private_Key, "");
    EXPECT_EQ(files.Known_Hosts, "/dev/null");
    Global_Options().Write_Ssh_PrivateKeyFileName(u"");
    Global_Options().Write_Ssh_KnownHostsFileName(u"");
    files = Reader_libcurl::Find_Ssh_Files();
    EXPECT_EQ(files.Public_Key, "");
    EXPECT_EQ(files.Private_Key, "");
    EXPECT_EQ(files.Known_Hosts, "/dev/null");
    ::setenv("HOME", "", 1);
    EXPECT_EQ(Reader_libcurl::Find_Ssh_Files().Known_Hosts, "/dev/null");
    EXPECT_EQ(U8(Reader_libcurl::Expand_Home(u"~/x")), "~/x");
}

TEST_F(Ssh_Files_Test, ExpandHome)
{
    ::setenv("HOME", "/home/u", 1);
    const std::pair<const char16_t*, const char*> cases[] = {
        {u"$HOME/.ssh/id_rsa", "/home/u/.ssh/id_rsa"}, {u"~/k", "/home/u/k"},
        {u"/etc/$HOME", "/etc/$HOME"},                 {u"a~", "a~"},
        {u"", ""},
    };
    for (const auto& [text, expanded] : cases)
        EXPECT_EQ(U8(Reader_libcurl::Expand_Home(text)), expanded) << U8(text);
}

} // namespace
} // namespace Engine_Test
