// File_Dcp: the asset map of a digital cinema package (SMPTE ST 429-9, and the older
// Interop form). The General stream names the package's version, date, issuer and
// creator; each asset's first chunk is an entry of the list, opened and merged.
#pragma once

#include "parsers/disc/File__Linked_List.h"

namespace QuorvintaLib {

class File_Dcp : public File__Linked_List {
public:
    File_Dcp();
    bool Check_File_Header() override;
};

} // namespace QuorvintaLib
