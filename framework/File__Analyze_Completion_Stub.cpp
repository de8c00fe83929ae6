// Temporary: the end-of-parse completion passes, until they are written.
#include "framework/File__Analyze.h"

namespace QuorvintaLib {

void File__Analyze::Settle_Streams_Global() {}
void File__Analyze::Settle_Each_Stream() {}

} // namespace QuorvintaLib
