// File__Picture_Sequence: the base of the picture parsers whose files may form a numbered
// sequence (shot0001.png, shot0002.png, ...), read as one continuous input. It holds what
// these parsers share: the opening of the sequence when the parser is the top parser, the
// frame number and times after a seek, seeks by frame, and the delivery of each whole
// file as one frame.
#pragma once

#include "framework/File__Analyze.h"

namespace QuorvintaLib {

class File__Picture_Sequence : public File__Analyze {
public:
    // Clears nothing of the derived parser: a derived override clears its own state,
    // then calls this one.
    void On_Position_Reset() override;
    // Methods 0 to 3 seek in the sequence; others are not served (-1).
    int Serve_Seek_Request(std::uint64_t method, std::uint64_t value, std::uint64_t stream_id) override;
    bool Cut_Demux_Frame() override;

protected:
    // For the top parser: replaces its input by the numbered sequence when there is one,
    // creates a Video stream when the input holds more than one file (or, with
    // `referenced_is_video`, when the input is referenced by another file), else a stream
    // of `single_kind`, and writes "StreamSize" and, for Video, "FrameCount". Returns the
    // kind created.
    StreamCategory Open_Picture_Sequence(StreamCategory single_kind, bool referenced_is_video);
    // Open_Picture_Sequence for the top parser; a child parser creates a stream of
    // `single_kind`. Returns the kind created.
    StreamCategory Open_Picture_Stream(StreamCategory single_kind, bool referenced_is_video);
    // The stream the parser created, when it has one.
    bool Picture_Stream(StreamCategory& kind, std::uint32_t& position) const;
    // Input position of the end of the file that holds `position`: the end of that
    // member of a sequence, else the end of the input.
    std::uint64_t End_Of_File_At(std::uint64_t position) const;
};

} // namespace QuorvintaLib
