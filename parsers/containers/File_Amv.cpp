/*
 * Refuses from the raw-buffer hook, so no header field is read.
 */
#include "parsers/containers/File_Amv.h"

namespace QuorvintaLib {

File_Amv::File_Amv() { Parser_Name = u"AMV"; }

void File_Amv::On_Raw_Buffer() { Refuse_Format(); }

} // namespace QuorvintaLib
