// Linked_File_Resolver: the one gate through which a file name taken from a media file
// (a playlist entry, a package asset, an essence locator, a reference movie) reaches
// the file system. Such names are untrusted: a list could name /etc/passwd, climb out
// of its folder with "..", name a device or a FIFO that never ends, or a URL that makes
// the analysis reach out to the network.
//
// A name is tried in up to four forms (as written; decoded once more; its last part;
// its last two parts, the last two keeping media that moved with their list working),
// and a form is admitted only when it is a relative name that, once joined to the
// referencing file's folder, normalised and with its symbolic links resolved, lies
// under that folder and names a regular file, checked on the opened descriptor.
// Absolute names (a leading "/", a drive letter, "\\") are never opened as written; a
// "\" is read as "/". Names with a scheme ("http://...") are admitted only when the
// owner allows URLs ("File_LinkedFiles_AllowUrl"); so are the references of a file
// that was itself read from a URL, which are resolved against its URL.
#pragma once

#include "util/DiskFile.h"
#include "util/TextList.h"
#include "util/WideText.h"

#include <string>
#include <vector>

namespace QuorvintaLib {

using OrnLib::WideText;

class Linked_File_Resolver {
public:
    // `owner_name` is the referencing file's name as the analysis opened it (a local
    // name or a URL); its folder is the one every reference must stay in.
    Linked_File_Resolver(const WideText& owner_name, bool allow_url);

    struct Result {
        OrnLib::TextList Names;                      // the admitted names, to be opened
        std::vector<OrnLib::File_Identity> Files;    // the identity of each local one
    };

    // The names of one entry, as the referencing file gives them; every name of the
    // entry must be admitted in the same form. Empty names when none is.
    Result Resolve(const OrnLib::TextList& names) const;

    // Extends a single admitted local name to the numbered files that follow it (an
    // image or segment sequence), each admitted in turn; the run stops at the first
    // one that is not.
    void Extend_To_Sequence(Result& result) const;

    // One local candidate (the folder already in front): true, with the name it is
    // opened by (links resolved) and its identity, when it lies under the folder and
    // names a regular file.
    bool Admit_Local(const WideText& candidate, WideText& admitted, OrnLib::File_Identity& identity) const;

    // The folder that admitted local names lie under (links resolved); empty when the
    // referencing file's folder cannot be found, and then no local name is admitted.
    const std::string& Real_Folder() const { return Folder_Real; }

private:
    enum class Form { Refused, Local, Url };
    // Where a name (relative to the referencing file) leads: the candidate to admit.
    Form Place(const WideText& name, WideText& candidate) const;
    // Every name of `names` placed and admitted: true and the result filled.
    bool Admit_All(const OrnLib::TextList& names, Result& result) const;
    // A relative name joined to the referencing URL's folder; false when it climbs out.
    bool Join_Url(const WideText& relative, WideText& url) const;

    WideText Folder;          // the referencing file's folder, as named
    std::string Folder_Real;  // the same with its links resolved
    bool Owner_Is_Url = false;
    bool Allow_Url = false;
};

} // namespace QuorvintaLib
