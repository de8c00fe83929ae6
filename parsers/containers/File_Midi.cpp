/*
 * Refuses the format from the raw-buffer hook, without examining any bytes.
 */
#include "parsers/containers/File_Midi.h"

namespace QuorvintaLib {

File_Midi::File_Midi() { Parser_Name = u"MIDI"; }

void File_Midi::On_Raw_Buffer() { Refuse_Format(); }

} // namespace QuorvintaLib
