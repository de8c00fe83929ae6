// File__Tags_Helper: the second base of the audio parsers whose files carry metadata tags
// in front of the audio (ID3v2) or behind it (ID3v1 with "TAG+", Lyrics3, Lyrics3 version
// 2, APE). It recognises a tag where its host stands, feeds it to the matching tag parser,
// merges the tag's General and Audio stream 0 into the host's streams (the host's own
// values win), and before the host jumps towards the end of its input it locates the end
// tags, so that the jump lands where they begin and they are read, not taken for audio.
//
// It is not a parser: it works on its host (Owner) through the host's File__Analyze
// members, in the thread that drives the host. It lives here rather than in framework/
// because it creates the concrete tag parsers.
#pragma once

#include <cstdint>
#include <memory>

#include "framework/File__Analyze.h"
#include "framework/Sync_Search.h"

namespace QuorvintaLib {

class File__Tags_Helper {
public:
    // What the tag signatures that Check_Sync_Point looks at begin with: "ID3", "APE",
    // "LYR" and "TAG".
    static constexpr Sync_Pair Signature_Starts[] = {Exact_Pair('I', 'D'), Exact_Pair('A', 'P'), Exact_Pair('L', 'Y'),
                                                     Exact_Pair('T', 'A')};

    File__Tags_Helper();
    ~File__Tags_Helper();
    File__Tags_Helper(const File__Tags_Helper&) = delete;
    File__Tags_Helper& operator=(const File__Tags_Helper&) = delete;

    // Parses the tags that begin at the host's position, one after the other. False: more
    // bytes are needed before anything can be said. True: no tag starts here, or the
    // bytes at hand went to a tag still being fed (the buffer is then consumed).
    bool Parse_Tag_Block();
    // Tag handling inside the host's synchronisation, at `offset` bytes after the host's
    // Parse_Offset. False: the host must wait (more bytes, or a jump is pending). True:
    // the host goes on; `found` tells whether a tag or the end tags start there.
    bool Check_Sync_Point(std::uint32_t offset, bool& found);
    // After Check_Sync_Point found nothing at the host's position, the first offset of the
    // host's buffer in [`from`, `limit`) where it may find more at offset 0: where an APE
    // tag without a header begins, or `limit`. Before it, only the bytes of a signature
    // (Signature_Starts) make it find more: nothing else it looks at changed.
    std::uint64_t Signature_Free_Until(std::uint64_t from, std::uint64_t limit) const;
    // One pass of the end-tag search; true when it got through all its steps.
    bool Locate_End_Tags();
    // Asks the host to continue at `target` (all ones: the host's position) minus the end
    // tags, once they are located.
    void Jump_Excluding_End_Tags(std::uint64_t target);
    // Continues `n` bytes before the end tags; beyond the input, as End_Audio_Keep_Tag_Search.
    void Jump_Back_From_End(std::uint64_t n, const char* name = nullptr);
    // The audio part is finished: continue where the end tags begin.
    void End_Audio_Keep_Tag_Search(const char* name = nullptr);
    // Creates an Audio stream on the host unless it has one.
    void Ensure_Audio_Stream();
    // Merges and deletes a tag kept before the host was recognised.
    void Absorb_Kept_Tag();
    // Accounts the tag bytes in the host's stream sizes (not for a child host).
    void Add_Tag_Sizes();
    // A tag is being fed (or the rest of one passed over): its bytes come first.
    bool Tag_In_Progress() const { return Current_Tag || Skip_Left > 0; }

    // ---- Data --------------------------------------------------------------------------
    File__Analyze* Owner = nullptr;               // set by the host's constructor to itself
    std::uint64_t Tags_Bytes = 0;                 // bytes fed to tag parsers so far ("Parsed_Tags_Size")
    std::uint64_t Leading_Tags_Size = 0;          // sum of the ID3v2 tags found
    std::uint64_t End_Tags_Size = 0;              // sum of the end tags located ("Trailing_Tags_Size")
    std::unique_ptr<File__Analyze> Current_Tag;   // the tag parser being fed
    std::unique_ptr<File__Analyze> Kept_Tag;      // a finished tag waiting for the host's recognition
    // Bytes of the current tag not fed yet. 64-bit: an APE size field is 32 bits plus its
    // header, and a Lyrics3 size is what lies before the tags behind it.
    std::uint64_t Tag_Bytes_Left = 0;
    std::uint64_t Id3v1_Position = All_Ones;
    std::uint64_t Lyrics3_Position = All_Ones;
    std::uint64_t Lyrics3v2_Position = All_Ones;
    std::uint64_t Ape_Position = All_Ones;
    std::uint64_t Jump_Target = All_Ones;         // a jump waiting for the end-tag search
    std::uint64_t Id3v1_Size = 0;                 // 0 while not located
    std::uint64_t Lyrics3_Size = 0;
    std::uint64_t Lyrics3v2_Size = 0;
    std::uint64_t Ape_Size = 0;
    bool End_Search_Done = false;                 // the last pass found nothing more, needed nothing more
    bool Tags_Jump_Pending = false;                    // a jump waits for the end-tag search

private:
    // Each kind of end tag is looked for until it is located or found bogus (a size below
    // its fixed part or past the bytes before it, a Lyrics3 end mark without its start):
    // then never again.
    enum End_Kind : std::uint8_t { Kind_Id3v1 = 1, Kind_Lyrics3 = 2, Kind_Lyrics3v2 = 4, Kind_Ape = 8 };
    std::uint8_t Kinds_Settled = 0;
    // The E at which a Lyrics3 end mark was seen, its start not searched yet.
    std::uint64_t Lyrics3_End_At = All_Ones;
    // Where a scan that met a tag signature resumes once the end-tag search, which went
    // back for a window, is done; all ones when none.
    std::uint64_t Resume_Position = All_Ones;
    // Continues a jump or a scan waiting for the end-tag search; true when one waits (the
    // host waits then).
    bool Continue_Pending_Search();
    // Bytes of a tag whose parser ended before them, skipped unparsed.
    std::uint64_t Skip_Left = 0;

    // An ID3v2 tag whose size runs past the input end: it is fed only as far as its
    // frames are well formed, and the host reads on after the last of them.
    bool Overrun_Walk = false;
    bool Walk_Extended = false;               // an extended header is still to be stepped over
    std::uint8_t Walk_Version = 0;
    std::uint64_t Walk_Start = 0;             // input position of the tag
    std::uint64_t Walk_End = 0;               // input position after the frames found well formed
    // Steps over the frame headers at hand; true once the end of the frames is known.
    bool Walk_Frames();
    void End_Walk();

    enum class Window : std::uint8_t { Ready, Asked, Waiting };
    // Whether the bytes from `start` to `end` (input positions) are in the host's buffer;
    // otherwise asks for them (a jump to `start`) or waits for more bytes.
    Window Need_Window(std::uint64_t start, std::uint64_t end);
    const std::uint8_t* Bytes_At(std::uint64_t position) const;
    static std::uint64_t Bytes_After(const File__Analyze& host); // unparsed bytes in the buffer
    static std::uint64_t Buffer_End(const File__Analyze& host);  // input position after the buffer
    void Advance(std::uint64_t count);
    bool Start_Tag();
    void Finish_Tag();
    void Merge(File__Analyze& tag);
    void Locate(std::uint64_t& size, std::uint64_t& position, std::uint64_t tag_size, std::uint8_t kind);
    void Run_Search_Passes();
};

} // namespace QuorvintaLib
