// The URL reader: loading, configuration of a transfer, feeding and the read loop.
//
// Deprecated options of the library are used only as fallbacks for older libraries
// that lack their replacements.
#define CURL_DISABLE_DEPRECATION 1

#include "engine/Reader_libcurl.h"

#include "config/Event_Builders.h"
#include "config/Options_Global.h"
#include "engine/Curl_Library.h"
#include "engine/Quorvinta_Internal.h"

#include <cmath>
#include <ctime>
#include <string_view>
#include <vector>

namespace QuorvintaLib {

using OrnLib::SyncLockHolder;
using OrnLib::WideText;

namespace {

constexpr std::uint64_t No_Position = ~std::uint64_t(0);
constexpr std::uint32_t Status_Bit_Recognised = 1u << 0;
constexpr std::uint32_t Status_Bit_Populated = 1u << 1;
constexpr std::uint32_t Status_Bit_Done = 1u << 3;

// Message codes of the security messages.
constexpr std::uint32_t Code_No_Secure_Connections = 0xF1010101;
constexpr std::uint32_t Code_No_Known_Hosts_Support = 0xF1010102;
constexpr std::uint32_t Code_Ssh_Fingerprint = 0xF1010103;
constexpr std::uint32_t Code_Ssl_Certificate = 0xF1010104;

// The protocols this reader is made for, and those a redirect may lead to: a
// redirect must not turn an HTTP transfer into one of a local file or of another
// service.
constexpr const char* Transfer_Protocols[] = {"http", "https", "ftp", "ftps", "sftp", "scp"};
constexpr long Transfer_Protocol_Bits =
    CURLPROTO_HTTP | CURLPROTO_HTTPS | CURLPROTO_FTP | CURLPROTO_FTPS | CURLPROTO_SFTP | CURLPROTO_SCP;
constexpr const char* Redirect_Protocols[] = {"http", "https"};
constexpr long Redirect_Protocol_Bits = CURLPROTO_HTTP | CURLPROTO_HTTPS;

// How long a multi-mode wait lasts at most: the worker's stop and the deadline are
// looked at between two waits.
constexpr int Multi_Wait_Ms = 100;

const Curl_Library& Lib()
{
    return Curl_Library::Get();
}

std::int64_t Now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

bool Deadline_Passed(const Curl_Transfer& transfer)
{
    return transfer.Deadline != 0 && Now() >= transfer.Deadline;
}

// The parser needs nothing more: done, or populated when that is enough.
bool Parser_Satisfied(const Curl_Transfer& transfer)
{
    return (transfer.Last_Status & Status_Bit_Done)
        || (transfer.Stop_After_Filled && (transfer.Last_Status & Status_Bit_Populated));
}

WideText Scheme_Of(const WideText& url)
{
    std::size_t colon = url.find(u':');
    if (colon == WideText::npos)
        return {};
    WideText scheme = url.substr(0, colon);
    scheme.Lowercase_In_Place();
    return scheme;
}

void Log(const WideText& url, const WideText& text, std::uint32_t code)
{
    Global_Options().Deliver_Log_Text(Reader_libcurl::Url_Without_Password(url) + u", " + text, code);
}

// The library's text for a failed call: its error buffer, or the text of the code.
// The library may quote the URL it was given: the password goes from it too.
WideText Library_Text(Curl_Transfer& transfer, CURLcode code)
{
    WideText text;
    if (transfer.Error_Text[0]) {
        transfer.Error_Text[sizeof transfer.Error_Text - 1] = 0;
        text = WideText::Construct_Utf8(transfer.Error_Text);
    } else if (const char* message = Lib().Easy_Strerror(code)) {
        text = WideText::Construct_Utf8(message);
    }
    const WideText clean = Reader_libcurl::Url_Without_Password(transfer.Url);
    if (clean != transfer.Url) {
        text.Replace_Text(transfer.Url, clean, 0, WideText::Option_Replace_All);
        // "user:password@" as the library may print the user information alone: the
        // password ran from the first ":" of the authority to its "@".
        const std::size_t authority = transfer.Url.find(u"://") + 3;
        const std::size_t colon = transfer.Url.find(u':', authority);
        const std::size_t removed = transfer.Url.size() - clean.size();
        if (authority >= 3 && colon != WideText::npos && colon + removed < transfer.Url.size())
            text.Replace_Text(transfer.Url.substr(authority, colon + removed + 1 - authority),
                              clean.substr(authority, colon + 1 - authority), 0, WideText::Option_Replace_All);
    }
    return text;
}

void Log_Transfer_Error(Curl_Transfer& transfer, CURLcode code)
{
    Log(transfer.Url, Library_Text(transfer, code), 0);
    transfer.Error_Text[0] = 0;
}

// The protocol names of the list that the loaded library supports, comma-separated.
std::string Supported_Protocols(const char* const* wanted, std::size_t count)
{
    const curl_version_info_data* info = Lib().Version_Info(CURLVERSION_NOW);
    std::string list;
    for (std::size_t i = 0; i < count; ++i) {
        bool supported = false;
        for (const char* const* name = info ? info->protocols : nullptr; name && *name; ++name)
            if (std::string_view(*name) == wanted[i])
                supported = true;
        if (!supported)
            continue;
        if (!list.empty())
            list += ',';
        list += wanted[i];
    }
    return list;
}

// Called by the library about once a second, data or not: a stop of the worker or
// the end of the time to live also ends a transfer that receives nothing.
int On_Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* transfer = static_cast<Curl_Transfer*>(user);
    return Deadline_Passed(*transfer) || transfer->Instance->Worker_Stop_Asked() ? 1 : 0;
}

bool Frame_Pending(Quorvinta_Internal* instance)
{
    SyncLockHolder hold(instance->Instance_Lock);
    return instance->Config.Frame_Pending;
}

void Release(Curl_Transfer& transfer)
{
    const Curl_Library& lib = Lib();
    if (transfer.Multi) {
        if (transfer.Easy)
            lib.Multi_Remove_Handle(transfer.Multi, transfer.Easy);
        lib.Multi_Cleanup(transfer.Multi);
        transfer.Multi = nullptr;
    }
    if (transfer.Easy) {
        lib.Easy_Cleanup(transfer.Easy);
        transfer.Easy = nullptr;
    }
    if (transfer.Header_List) {
        lib.Slist_Free_All(transfer.Header_List);
        transfer.Header_List = nullptr;
    }
}

} // namespace

Reader_libcurl::~Reader_libcurl()
{
    if (Transfer)
        Release(*Transfer);
}

int Reader_libcurl::Try_Open(Quorvinta_Internal* instance, const WideText& name)
{
    if (!instance)
        return 0;
    switch (Curl_Library::Load()) {
    case Curl_Library::Not_Found:
        Log(name, u"Libcurl library is not found", 0);
        return 0;
    case Curl_Library::Incomplete:
        Log(name, u"Libcurl library is not correctly loaded", 0);
        return 0;
    case Curl_Library::Loaded:
        break;
    }
    Start_Event start = Make_Start_Event(No_Position);
    instance->Config.Deliver_Event(&start, sizeof start);
    return Start_Transfer(name, instance);
}

int Reader_libcurl::Start_Transfer(const WideText& name, Quorvinta_Internal* instance)
{
    if (Transfer)
        Release(*Transfer);
    Transfer = std::make_unique<Curl_Transfer>();
    Curl_Transfer& t = *Transfer;
    const Curl_Library& lib = Lib();

    Options_Global& settings = Global_Options();
    const WideText ssl[7] = {
        settings.Read_Ssl_CertificateFileName(),         settings.Read_Ssl_CertificateFormat(),
        settings.Read_Ssl_PrivateKeyFileName(),          settings.Read_Ssl_PrivateKeyFormat(),
        settings.Read_Ssl_CertificateAuthorityFileName(), settings.Read_Ssl_CertificateAuthorityPath(),
        settings.Read_Ssl_CertificateRevocationListFileName(),
    };
    for (std::size_t i = 0; i < 7; ++i)
        t.Ssl_Texts[i] = ssl[i].Encode_Utf8();
    t.Ssl_Ignore_Security = settings.Read_Ssl_IgnoreSecurity();
    const Ssh_Files ssh = Find_Ssh_Files();
    t.Ssh_Texts[0] = ssh.Known_Hosts;
    t.Ssh_Texts[1] = ssh.Public_Key;
    t.Ssh_Texts[2] = ssh.Private_Key;
    t.Ssh_Ignore_Security = settings.Read_Ssh_IgnoreSecurity();

    // A transfer that could not be configured in full is released: in next-packet
    // mode the caller goes on pulling, and a later read must not run it without the
    // settings that failed (its security ones among them).
    auto fail = [&] {
        Release(t);
        return 0;
    };
    t.Easy = lib.Easy_Init();
    if (!t.Easy)
        return 0;
    if (instance->Config.Read_NextPacket()) {
        t.Multi = lib.Multi_Init();
        if (!t.Multi || lib.Multi_Add_Handle(t.Multi, t.Easy) != CURLM_OK)
            return fail();
        t.Multi_Mode = true;
    }
    t.Instance = instance;
    t.Url = name;
    t.Stop_After_Filled = instance->Config.Read_StopAfterFilled();

    const double time_to_live = instance->Config.Read_TimeToLive();
    if (time_to_live != 0 && std::isfinite(time_to_live))
        t.Deadline = Now() + static_cast<std::int64_t>(std::fmax(std::fmin(time_to_live, 1e15), -1e15));

    if (!Configure(t))
        return fail();
    return Keep_Reading(instance);
}

int Reader_libcurl::Configure(Curl_Transfer& t)
{
    const Curl_Library& lib = Lib();
    Options_PerFile& config = t.Instance->Config;

    // Texts go to the library in UTF-8, the encoding of URLs (RFC 3986, section 2.5)
    // and of file names here; a zero unit would cut a text short, and a line break
    // in a header would start another one.
    if (t.Url.find(u'\0') != WideText::npos) {
        Log_Transfer_Error(t, CURLE_URL_MALFORMAT);
        return 0;
    }
    const std::string user_agent = config.Read_Curl_Option(u"UserAgent").Encode_Utf8();
    if (!user_agent.empty())
        lib.Easy_Setopt(t.Easy, CURLOPT_USERAGENT, user_agent.c_str());
    const std::string proxy = config.Read_Curl_Option(u"Proxy").Encode_Utf8();
    if (!proxy.empty())
        lib.Easy_Setopt(t.Easy, CURLOPT_PROXY, proxy.c_str());
    const WideText headers = config.Read_Curl_Option(u"HttpHeader");
    if (!headers.empty()) {
        // Lines split on CR LF only: a header value may hold quotes of its own.
        std::size_t start = 0;
        while (start <= headers.size()) {
            std::size_t end = headers.find(u"\r\n", start);
            if (end == WideText::npos)
                end = headers.size();
            WideText line = headers.substr(start, end - start);
            if (!line.empty() && line.find_first_of(std::u16string_view(u"\r\n\0", 3)) == WideText::npos)
                if (curl_slist* list = lib.Slist_Append(t.Header_List, line.Encode_Utf8().c_str()))
                    t.Header_List = list;
            start = end + 2;
        }
        lib.Easy_Setopt(t.Easy, CURLOPT_HTTPHEADER, t.Header_List);
    }

    const std::string url = t.Url.Encode_Utf8();
    lib.Easy_Setopt(t.Easy, CURLOPT_URL, url.c_str());
    lib.Easy_Setopt(t.Easy, CURLOPT_FOLLOWLOCATION, 1L);
    lib.Easy_Setopt(t.Easy, CURLOPT_MAXREDIRS, 3L);
    lib.Easy_Setopt(t.Easy, CURLOPT_WRITEFUNCTION, &Reader_libcurl::Receive_Bytes);
    lib.Easy_Setopt(t.Easy, CURLOPT_WRITEDATA, &t);
    lib.Easy_Setopt(t.Easy, CURLOPT_ERRORBUFFER, t.Error_Text);
    // An HTTP error status ends the transfer: its page is not the resource.
    lib.Easy_Setopt(t.Easy, CURLOPT_FAILONERROR, 1L);
    // The reader may run on a worker thread: no signals for name-resolution timeouts.
    lib.Easy_Setopt(t.Easy, CURLOPT_NOSIGNAL, 1L);
    lib.Easy_Setopt(t.Easy, CURLOPT_XFERINFOFUNCTION, &On_Progress);
    lib.Easy_Setopt(t.Easy, CURLOPT_XFERINFODATA, &t);
    lib.Easy_Setopt(t.Easy, CURLOPT_NOPROGRESS, 0L);

    // Protocols: the list form where the library has it, else the bit form. A library
    // that can do neither could be led anywhere: no transfer then.
    const std::string protocols = Supported_Protocols(Transfer_Protocols, std::size(Transfer_Protocols));
    CURLcode limited = lib.Easy_Setopt(t.Easy, CURLOPT_PROTOCOLS_STR, protocols.c_str());
    if (limited == CURLE_UNKNOWN_OPTION)
        limited = lib.Easy_Setopt(t.Easy, CURLOPT_PROTOCOLS, Transfer_Protocol_Bits);
    if (limited != CURLE_OK) {
        Log_Transfer_Error(t, limited);
        return 0;
    }
    const std::string redirects = Supported_Protocols(Redirect_Protocols, std::size(Redirect_Protocols));
    CURLcode redirect_limited = lib.Easy_Setopt(t.Easy, CURLOPT_REDIR_PROTOCOLS_STR, redirects.c_str());
    if (redirect_limited == CURLE_UNKNOWN_OPTION)
        redirect_limited = lib.Easy_Setopt(t.Easy, CURLOPT_REDIR_PROTOCOLS, Redirect_Protocol_Bits);
    if (redirect_limited != CURLE_OK)
        lib.Easy_Setopt(t.Easy, CURLOPT_FOLLOWLOCATION, 0L);
    t.Error_Text[0] = 0;

    const WideText scheme = Scheme_Of(t.Url);
    if (scheme == u"sftp" || scheme == u"scp") {
        struct Key_Option {
            const std::string& File;
            CURLoption Option;
        };
        const Key_Option keys[] = {{t.Ssh_Texts[1], CURLOPT_SSH_PUBLIC_KEYFILE},
                                   {t.Ssh_Texts[2], CURLOPT_SSH_PRIVATE_KEYFILE}};
        for (const Key_Option& key : keys) {
            if (key.File.empty())
                continue;
            CURLcode result = lib.Easy_Setopt(t.Easy, key.Option, key.File.c_str());
            if (result == CURLE_UNKNOWN_OPTION) {
                Log(t.Url, u"The Curl library you use has no support for secure connections.",
                    Code_No_Secure_Connections);
                t.Error_Text[0] = 0;
                return 0;
            }
            if (result != CURLE_OK) {
                Log_Transfer_Error(t, result);
                return 0;
            }
        }
        if (!t.Ssh_Ignore_Security) {
            CURLcode result = lib.Easy_Setopt(t.Easy, CURLOPT_SSH_KNOWNHOSTS, t.Ssh_Texts[0].c_str());
            if (result == CURLE_UNKNOWN_OPTION) {
                Log(t.Url,
                    u"The Curl library you use has no support for known_host security file, transfer would not be secure.",
                    Code_No_Known_Hosts_Support);
                t.Error_Text[0] = 0;
                return 0;
            }
            if (result != CURLE_OK) {
                Log_Transfer_Error(t, result);
                return 0;
            }
        }
    } else if (scheme == u"ftps") {
        static constexpr CURLoption Ssl_Options[7] = {
            CURLOPT_SSLCERT, CURLOPT_SSLCERTTYPE, CURLOPT_SSLKEY, CURLOPT_SSLKEYTYPE,
            CURLOPT_CAINFO,  CURLOPT_CAPATH,      CURLOPT_CRLFILE,
        };
        for (std::size_t i = 0; i < 7; ++i) {
            if (t.Ssl_Texts[i].empty())
                continue;
            CURLcode result = lib.Easy_Setopt(t.Easy, Ssl_Options[i], t.Ssl_Texts[i].c_str());
            if (result != CURLE_OK) {
                Log_Transfer_Error(t, result);
                return 0;
            }
        }
        if (t.Ssl_Ignore_Security) {
            for (CURLoption option : {CURLOPT_SSL_VERIFYPEER, CURLOPT_SSL_VERIFYHOST}) {
                CURLcode result = lib.Easy_Setopt(t.Easy, option, 0L);
                if (result != CURLE_OK) {
                    Log_Transfer_Error(t, result);
                    return 0;
                }
            }
        }
    }
    return 1;
}

std::size_t Reader_libcurl::Receive_Bytes(char* bytes, std::size_t item_size, std::size_t item_count, void* user)
{
    auto* t = static_cast<Curl_Transfer*>(user);
    const std::size_t count = item_size * item_count; // the library gives item size 1
    Quorvinta_Internal* instance = t->Instance;
    if (!t->Started) {
        std::uint64_t size = No_Position;
        const Curl_Library& lib = Lib();
        curl_off_t length = -1;
        if (lib.Easy_Getinfo(t->Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK) {
            if (length >= 0)
                size = static_cast<std::uint64_t>(length);
        } else {
            double old_length = -1;
            if (lib.Easy_Getinfo(t->Easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD, &old_length) == CURLE_OK
                && old_length >= 0 && old_length < 1.8e19)
                size = static_cast<std::uint64_t>(old_length);
        }
        instance->Input_Start(size, t->Url);
        t->Started = true;
    }
    t->Last_Status = instance->Input_Bytes(reinterpret_cast<const std::uint8_t*>(bytes), count);
    // Answering another count than was given stops the transfer (CURLE_WRITE_ERROR):
    // the parser needs nothing more, the time is up, the worker is to stop, or the
    // parser wants bytes from elsewhere (the read loop restarts the transfer there).
    // Stopping once populated spares the rest of the download, as the local-file
    // reader spares the rest of the file.
    if (Parser_Satisfied(*t) || Deadline_Passed(*t) || instance->Worker_Stop_Asked()
        || instance->Input_Wanted_Position() != No_Position)
        return count == 0 ? 1 : 0;
    return count;
}

int Reader_libcurl::Restart_At(Curl_Transfer& t, std::uint64_t position)
{
    const Curl_Library& lib = Lib();
    if (position > static_cast<std::uint64_t>(INT64_MAX))
        return 0;
    // A duplicate keeps the whole configuration.
    CURL* duplicate = lib.Easy_Duphandle(t.Easy);
    if (!duplicate)
        return 0;
    if (t.Multi_Mode)
        lib.Multi_Remove_Handle(t.Multi, t.Easy);
    lib.Easy_Cleanup(t.Easy);
    t.Easy = duplicate;
    if (t.Multi_Mode)
        lib.Multi_Add_Handle(t.Multi, t.Easy);
    if (lib.Easy_Setopt(t.Easy, CURLOPT_RESUME_FROM_LARGE, static_cast<curl_off_t>(position)) == CURLE_OK)
        t.Instance->Input_Start_At(No_Position, position);
    return 1;
}

int Reader_libcurl::Keep_Reading(Quorvinta_Internal* instance)
{
    if (!Transfer || !Transfer->Easy || !instance)
        return 0;
    Curl_Transfer& t = *Transfer;
    const Curl_Library& lib = Lib();
    t.Stop_After_Filled = instance->Config.Read_StopAfterFilled();
    auto done = [&] { return Parser_Satisfied(t); };
    auto end_step = [&] {
        if (!(t.Last_Status & Status_Bit_Recognised))
            return 0;
        instance->Input_End();
        return Frame_Pending(instance) ? 2 : 1;
    };

    bool pending;
    {
        SyncLockHolder hold(instance->Instance_Lock);
        pending = instance->Config.Frame_Pending;
        instance->Config.Frame_Pending = false;
    }
    if (pending) {
        t.Last_Status = instance->Input_Bytes(nullptr, 0);
        if (Frame_Pending(instance))
            return 2;
        if (instance->Worker_Stop_Asked())
            return 1;
        if (done())
            return end_step();
    }

    int result = CURLE_WRITE_ERROR;
    for (;;) {
        if (done() || Deadline_Passed(t) || result != CURLE_WRITE_ERROR)
            break;
        const std::uint64_t wanted = instance->Input_Wanted_Position();
        if (wanted != No_Position && !Restart_At(t, wanted))
            return 0;

        if (t.Multi_Mode) {
            bool ended = false;
            for (;;) {
                int running = 0;
                CURLMcode code = lib.Multi_Perform(t.Multi, &running);
                if (code == CURLM_OK || code == CURLM_CALL_MULTI_PERFORM) {
                    if (Frame_Pending(instance))
                        return 2;
                    if (running == 0) {
                        ended = true;
                        break;
                    }
                    if (instance->Worker_Stop_Asked() || Deadline_Passed(t))
                        break;
                    // Wait for the sockets instead of calling again at once.
                    if (code == CURLM_OK) {
                        int ready = 0;
                        lib.Multi_Wait(t.Multi, nullptr, 0, Multi_Wait_Ms, &ready);
                    }
                    continue;
                }
                if (running == 0)
                    ended = true;
                break;
            }
            if (ended) {
                if (instance->Input_Wanted_Position() == No_Position)
                    return end_step();
            }
            result = CURLE_WRITE_ERROR;
        } else {
            result = lib.Easy_Perform(t.Easy);
            if (result != CURLE_OK && result != CURLE_WRITE_ERROR
                && !(result == CURLE_ABORTED_BY_CALLBACK && (Deadline_Passed(t) || instance->Worker_Stop_Asked()))) {
                const WideText scheme = Scheme_Of(t.Url);
                // 51 is the code of older libraries for a peer that failed verification.
                const bool verification = result == CURLE_PEER_FAILED_VERIFICATION || result == 51;
                if (verification && (scheme == u"sftp" || scheme == u"scp")) {
                    Log(t.Url, u"The remote server's SSH fingerprint was deemed not OK (not in your known_host file).",
                        Code_Ssh_Fingerprint);
                    t.Error_Text[0] = 0;
                } else if (verification && (scheme == u"https" || scheme == u"ftps")) {
                    Log(t.Url, u"The remote server's SSL certificate was deemed not OK.", Code_Ssl_Certificate);
                    t.Error_Text[0] = 0;
                } else {
                    Log_Transfer_Error(t, static_cast<CURLcode>(result));
                }
            }
        }

        if (Frame_Pending(instance))
            return 2;
        if (instance->Worker_Stop_Asked())
            break;
    }
    return end_step();
}

int Reader_libcurl::Reposition(Quorvinta_Internal* instance, int method, std::uint64_t value, std::uint64_t stream_id)
{
    if (!instance)
        return 0;
    int result = instance->Input_Jump(method, value, stream_id);
    if ((result == 0 || result == 1) && Transfer)
        Transfer->Last_Status = 0;
    return result;
}

} // namespace QuorvintaLib
