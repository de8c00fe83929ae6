// File_Scc: Scenarist SCC caption files. After the line "Scenarist_SCC V1.0" each line
// holds a time code and words of four hexadecimal digits, each word one CEA-608 byte
// pair with its parity bits. Every word is fed, in file order, to one CEA-608 decoder
// whose Text streams the parser publishes; the time codes are not interpreted.
#pragma once

#include <memory>

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File_Eia608;

class File_Scc : public File__Analyze {
public:
    File_Scc();
    ~File_Scc() override;

    bool Check_File_Header() override;
    void Read_File_Header() override;
    void Read_Element_Header() override;
    void Read_Element_Body() override;
    void On_Conclude() override;

    // Made when the file header has been read.
    std::unique_ptr<File_Eia608> Decoder;
};

} // namespace QuorvintaLib
