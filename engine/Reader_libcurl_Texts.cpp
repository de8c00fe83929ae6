// The URL reader's texts: the URL shown in messages and the SSH files of a transfer.
#include "engine/Reader_libcurl.h"

#include "config/Options_Global.h"
#include "framework/Stream_Value_Rules.h"
#include "util/DiskFile.h"

#include <cstdlib>
#include <string_view>

namespace QuorvintaLib {

using OrnLib::WideText;

namespace {

// HOME, when set and not empty. File names are UTF-8 here.
bool Home_Folder(WideText& home)
{
    const char* value = std::getenv("HOME");
    if (!value || !*value)
        return false;
    home = WideText::Construct_Utf8(value);
    return true;
}

} // namespace

WideText Reader_libcurl::Url_Without_Password(const WideText& url)
{
    // One parser of the user information for the whole system: the General
    // "CompleteName" of a URL is cleaned by the same rule.
    return Remove_Url_Password(url);
}

WideText Reader_libcurl::Expand_Home(const WideText& text)
{
    WideText home;
    if (!Home_Folder(home))
        return text;
    WideText out = text;
    if (std::u16string_view(out).starts_with(u"$HOME"))
        out.replace(0, 5, home);
    if (std::u16string_view(out).starts_with(u"~"))
        out.replace(0, 1, home);
    return out;
}

Reader_libcurl::Ssh_Files Reader_libcurl::Find_Ssh_Files()
{
    Options_Global& settings = Global_Options();
    WideText home;
    const bool has_home = Home_Folder(home);
    Ssh_Files files;

    // A setting under the home folder names nothing without HOME: left as it is, it
    // would be a name in the current folder.
    auto expanded = [&](const WideText& setting) {
        std::u16string_view view(setting);
        if (!has_home && (view.starts_with(u"$HOME") || view.starts_with(u"~")))
            return WideText();
        return Expand_Home(setting);
    };

    // Key files: the setting, else the user's default key when it exists. Without
    // HOME there is no user folder to look in; the current folder is not one.
    auto key_file = [&](const WideText& setting, const char16_t* default_name) {
        WideText name = expanded(setting);
        if (name.empty() && has_home) {
            WideText candidate = home + u"/.ssh/" + default_name;
            if (OrnLib::DiskFile::Path_Exists(candidate))
                name = candidate;
        }
        return name.Encode_Utf8();
    };
    files.Public_Key = key_file(settings.Read_Ssh_PublicKeyFileName(), u"id_rsa.pub");
    files.Private_Key = key_file(settings.Read_Ssh_PrivateKeyFileName(), u"id_rsa");

    // Known hosts: the setting, else the user's list whether it exists or not (a
    // missing list trusts no host). Without HOME, an empty list: no host is trusted
    // until one is named by the setting or the check is switched off.
    WideText known_hosts = expanded(settings.Read_Ssh_KnownHostsFileName());
    if (known_hosts.empty())
        known_hosts = has_home ? home + u"/.ssh/known_hosts" : WideText(u"/dev/null");
    files.Known_Hosts = known_hosts.Encode_Utf8();
    return files;
}

} // namespace QuorvintaLib
