// Reader_Directory: the reader of a folder that holds a disc or card structure. It
// reads no bytes itself: it recognises the folder by its name and hands it, or the
// clip description in it, to the parser of that structure through the analysis
// instance; that parser opens the files it needs.
//
//   ".../BDMV"     Blu-ray disc structure: the "Bdmv" parser is given the folder
//   ".../CONTENT"  P2 card: the clip description CLIP/0013MM.XML is analysed
//   ".../XDCAM"    XDCAM disc: the clip description CLIP/0013MM.XML is analysed
//
// Names are compared exactly, case included; a name ending in "/" is not recognised.
#pragma once

#include "engine/Reader__Base.h"
#include "util/WideText.h"

namespace QuorvintaLib {

class Reader_Directory : public Reader__Base {
public:
    // Nonzero when the folder was recognised and handed over, 0 otherwise (a name that
    // is not an existing folder, another folder name, a structure whose parser is not
    // available).
    int Try_Open(Quorvinta_Internal* instance, const OrnLib::WideText& name) override;

    static int Open_Bdmv_Folder(Quorvinta_Internal* instance, const OrnLib::WideText& name);
    static int Open_P2_Folder(Quorvinta_Internal* instance, const OrnLib::WideText& name);
    static int Open_Xdcam_Folder(Quorvinta_Internal* instance, const OrnLib::WideText& name);

private:
    static int Open_Clip_Folder(Quorvinta_Internal* instance, const OrnLib::WideText& name,
                                const char16_t* parser_name);
};

} // namespace QuorvintaLib
