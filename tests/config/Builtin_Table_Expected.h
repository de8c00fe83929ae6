// Reference data of the built-in tables, kept apart from the table files in a notation of
// quoted texts; the table tests compare the embedded tables with it.
#pragma once

namespace Builtin_Table_Expected {

// The format rows: name, long name, kind, parser, information, extensions, media type, compression.
extern const char* const Formats;
// Fixed values and units of the General fields.
extern const char* const Fields_General_Values;
// The General fields by index; "+" marks a field of the standard report.
extern const char* const Fields_General;
// Fixed values and units of the Video fields.
extern const char* const Fields_Video_Values;
// The Video fields by index; "+" marks a field of the standard report.
extern const char* const Fields_Video;
// Fixed values and units of the Audio fields.
extern const char* const Fields_Audio_Values;
// The Audio fields by index; "+" marks a field of the standard report.
extern const char* const Fields_Audio;
// Fixed values and units of the Text fields.
extern const char* const Fields_Text_Values;
// The Text fields by index; "+" marks a field of the standard report.
extern const char* const Fields_Text;
// Fixed values and units of the Chapters fields.
extern const char* const Fields_Chapters_Values;
// The Chapters fields by index; "+" marks a field of the standard report.
extern const char* const Fields_Chapters;
// Fixed values and units of the Image fields.
extern const char* const Fields_Image_Values;
// The Image fields by index; "+" marks a field of the standard report.
extern const char* const Fields_Image;
// Fixed values and units of the Menu fields.
extern const char* const Fields_Menu_Values;
// The Menu fields by index; "+" marks a field of the standard report.
extern const char* const Fields_Menu;
// The summary templates by stream kind.
extern const char* const Summary_Templates;
// Every row of the Matroska Video codec identifiers.
extern const char* const CodecIds_Matroska_Video;
// Every row of the Real Video codec identifiers.
extern const char* const CodecIds_Real_Video;
// Every row of the Matroska Audio codec identifiers.
extern const char* const CodecIds_Matroska_Audio;
// Every row of the Mpeg4 Audio codec identifiers.
extern const char* const CodecIds_Mpeg4_Audio;
// Every row of the Real Audio codec identifiers.
extern const char* const CodecIds_Real_Audio;
// Every row of the Matroska Text codec identifiers.
extern const char* const CodecIds_Matroska_Text;
// Every row of the Mpeg4 Text codec identifiers.
extern const char* const CodecIds_Mpeg4_Text;
// Every row of the Riff Text codec identifiers.
extern const char* const CodecIds_Riff_Text;
// Every key of the Mpeg4 General codec identifiers, grouped by format, keys in table order.
extern const char* const CodecIds_Mpeg4_General;
// The other cells of the Mpeg4 General codec identifiers, one kind of cell a line.
extern const char* const CodecIds_Mpeg4_General_Cells;
// Every key of the Mpeg4 Video codec identifiers, grouped by format, keys in table order.
extern const char* const CodecIds_Mpeg4_Video;
// The other cells of the Mpeg4 Video codec identifiers, one kind of cell a line.
extern const char* const CodecIds_Mpeg4_Video_Cells;
// Every key of the Riff Video codec identifiers, grouped by format, keys in table order.
extern const char* const CodecIds_Riff_Video;
// The other cells of the Riff Video codec identifiers, one kind of cell a line.
extern const char* const CodecIds_Riff_Video_Cells;
// Every key of the Riff Audio codec identifiers, grouped by format, keys in table order.
extern const char* const CodecIds_Riff_Audio;
// The other cells of the Riff Audio codec identifiers, one kind of cell a line.
extern const char* const CodecIds_Riff_Audio_Cells;
// Every codec key, grouped by stream-kind letter and family, keys in table order.
extern const char* const Codecs;
// The system's own codec keys: key, name, kind letter, family, description.
extern const char* const Codecs_Own;
// Every ISO 639 pair, in table order.
extern const char* const Language_Codes_3_To_2;
// Every ISO 639 pair, in table order.
extern const char* const Language_Codes_2_To_3;
// The configuration rows of the English terms.
extern const char* const Language_Config;
// The unit words of the English terms.
extern const char* const Language_Units;
// Genre names by number.
extern const char* const Language_Genres;
// Language names by code.
extern const char* const Language_Names;
// The labels and messages whose English text is their key.
extern const char* const Language_Labels;
// The labels and messages with a text of their own: key, then text.
extern const char* const Language_Texts;
// The DivX Builds rows after the first one, in table order.
extern const char* const DivX_Builds;
// The XviD Builds rows after the first one, in table order.
extern const char* const XviD_Builds;
// The Vorbis Vendors rows after the first one, in table order.
extern const char* const Vorbis_Vendors;

} // namespace Builtin_Table_Expected
