// Reader_libcurl: the reader of a URL. It fetches the resource through the transfer
// library, loaded at run time (Curl_Library), and feeds the bytes to the analysis
// instance through its push interface as they arrive. A jump of the parser stops the
// transfer and restarts it at the wanted byte (a resumed transfer on a duplicate of
// the configured handle); in next-packet mode the transfer runs through the multi
// interface so that reading can pause after each frame.
//
// Transfers are limited to the protocols this reader is made for (HTTP, HTTPS, FTP,
// FTPS, SFTP, SCP), redirects to HTTP and HTTPS. Messages name the URL without the
// password of its user information.
#pragma once

#include "engine/Reader__Base.h"
#include "util/WideText.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include <curl/curl.h>

namespace QuorvintaLib {

class Quorvinta_Internal;

// One transfer; every field is zero or empty when built.
struct Curl_Transfer {
    Quorvinta_Internal* Instance = nullptr;
    CURL* Easy = nullptr;
    char Error_Text[CURL_ERROR_SIZE] = {};          // the library's error text (CURLOPT_ERRORBUFFER)
    CURLM* Multi = nullptr;             // next-packet mode only
    curl_slist* Header_List = nullptr;  // extra HTTP headers
    std::uint32_t Last_Status = 0;      // of the last Input_Bytes: bit 0 recognised, 1 populated, 3 done
    OrnLib::WideText Url;
    // Certificate file, certificate format, private-key file, private-key format,
    // authority file, authority path, revocation list: for "ftps" URLs.
    std::string Ssl_Texts[7];
    bool Ssl_Ignore_Security = false;
    // Known-hosts file, public-key file, private-key file: for "sftp" and "scp" URLs.
    std::string Ssh_Texts[3];
    bool Ssh_Ignore_Security = false;
    bool Stop_After_Filled = false;     // "file_stopafterfilled": populated is enough
    bool Started = false;               // Input_Start was called
    bool Multi_Mode = false;
    std::int64_t Deadline = 0;          // seconds since 1970 after which the transfer stops; 0 none
};

class Reader_libcurl : public Reader__Base {
public:
    Reader_libcurl() = default;
    ~Reader_libcurl() override;

    // Loads the library when needed, announces the input (size unknown), configures
    // the transfer and reads; 0 when the library or the configuration failed.
    int Try_Open(Quorvinta_Internal* instance, const OrnLib::WideText& name) override;
    // 0: the input ended without the format being recognised (or the transfer could
    // not be restarted); 1: recognised and ended, or the worker's stop was seen; 2: a
    // frame is pending in next-packet mode and the next call goes on.
    int Keep_Reading(Quorvinta_Internal* instance) override;
    // The instance's jump; the next Keep_Reading reads again even after the end.
    int Reposition(Quorvinta_Internal* instance, int method, std::uint64_t value,
                   std::uint64_t stream_id) override;

    // Builds and configures the transfer, then reads.
    int Start_Transfer(const OrnLib::WideText& name, Quorvinta_Internal* instance);

    // The write function given to the library.
    static std::size_t Receive_Bytes(char* bytes, std::size_t item_size, std::size_t item_count, void* transfer);

    // The URL without the password of its user information (RFC 3986, section 3.2.1):
    // "sftp://user:p@ss@host/f" gives "sftp://user@host/f".
    static OrnLib::WideText Url_Without_Password(const OrnLib::WideText& url);
    // A leading "$HOME", then a leading "~", replaced by the HOME environment
    // variable when it is set and not empty.
    static OrnLib::WideText Expand_Home(const OrnLib::WideText& text);

    // The SSH files given to a transfer, from the global settings or, when those are
    // empty, the user's ".ssh" folder under HOME (key files only when they exist).
    // Without HOME no key file is given, and the known-hosts list is empty, so that
    // no host is trusted: files are never looked for in the current folder.
    struct Ssh_Files {
        std::string Known_Hosts, Public_Key, Private_Key;
    };
    static Ssh_Files Find_Ssh_Files();

private:
    int Configure(Curl_Transfer& transfer);
    int Restart_At(Curl_Transfer& transfer, std::uint64_t position);

    std::unique_ptr<Curl_Transfer> Transfer;
};

} // namespace QuorvintaLib
