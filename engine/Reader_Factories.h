// The readers of folders (disc and card structures) and of URLs, chosen by the
// analysis instance from the input's name.
#pragma once

namespace QuorvintaLib {

class Reader__Base;

// Null while the reader is not available: such an input is then not analysed.
Reader__Base* Make_Folder_Reader();
Reader__Base* Make_Url_Reader();

} // namespace QuorvintaLib
