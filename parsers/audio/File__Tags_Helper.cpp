#include "parsers/audio/File__Tags_Helper.h"

#include <algorithm>
#include <cstring>

#include "parsers/audio/File_ApeTag.h"
#include "parsers/audio/File_Id3.h"
#include "parsers/audio/File_Id3v2.h"
#include "parsers/audio/File_Lyrics3.h"
#include "parsers/audio/File_Lyrics3v2.h"

namespace QuorvintaLib {

namespace {

// Fixed parts of the end tags: a size below them cannot be a tag.
constexpr std::uint64_t Ape_Footer_Size = 32;           // "APETAGEX" footer
constexpr std::uint64_t Lyrics3_Fixed_Size = 20;        // "LYRICSBEGIN" + "LYRICSEND"
constexpr std::uint64_t Lyrics3v2_Fixed_Size = 26;      // "LYRICSBEGIN" + size digits + "LYRICS200"
constexpr std::uint64_t Lyrics3_Search_Window = 5100;   // Lyrics3 v1 holds at most 5100 bytes
constexpr std::uint64_t Id3v1_Window = 160;             // ID3v1 and a Lyrics3 or APE footer before it
// Bytes before a window that the search rather waits through than jumps over.
constexpr std::uint64_t Window_Wait_Distance = 0x10000;

// The first byte settles nearly every position of a scan without a call.
bool Starts_With(const std::uint8_t* bytes, const char* text)
{
    return bytes[0] == std::uint8_t(text[0]) && std::memcmp(bytes, text, std::strlen(text)) == 0;
}

std::uint32_t Le32(const std::uint8_t* p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

} // namespace

File__Tags_Helper::File__Tags_Helper() = default;
File__Tags_Helper::~File__Tags_Helper() = default;

// ---- Tags at the host's position -------------------------------------------------------

bool File__Tags_Helper::Start_Tag()
{
    File__Analyze& host = *Owner;
    const std::uint8_t* bytes = host.Buffer + host.Parse_Offset;
    const std::uint64_t position = host.Input_Position();
    if (Starts_With(bytes, "ID3")) {
        const std::uint64_t size = (std::uint64_t(bytes[6] & 0x7F) << 21 | std::uint64_t(bytes[7] & 0x7F) << 14
                                    | std::uint64_t(bytes[8] & 0x7F) << 7 | std::uint64_t(bytes[9] & 0x7F))
                                   + 10;
        Current_Tag = std::make_unique<File_Id3v2>();
        Tag_Bytes_Left = size;
        if (host.Input_Size != All_Ones && File__Analyze::Sat_Add(position, size) > host.Input_Size) {
            // A size past the input end cannot be the tag's: what follows its last well
            // formed frame is the host's again (its size is counted when known).
            Overrun_Walk = true;
            Walk_Version = bytes[3];
            Walk_Extended = (bytes[5] & 0x40) != 0 && (Walk_Version == 3 || Walk_Version == 4);
            Walk_Start = position;
            Walk_End = position + 10;
        } else {
            Leading_Tags_Size = File__Analyze::Sat_Add(Leading_Tags_Size, size);
            if (host.First_Sync_Position == All_Ones)
                host.Scan_Limit = File__Analyze::Sat_Add(host.Scan_Limit, size);
        }
    } else if (Starts_With(bytes, "TAG+")) {
        Current_Tag = std::make_unique<File_Id3>();
        Tag_Bytes_Left = 355;
    } else if (Starts_With(bytes, "TAG")) {
        Current_Tag = std::make_unique<File_Id3>();
        Tag_Bytes_Left = 128;
    } else if (position == Lyrics3_Position) {
        auto tag = std::make_unique<File_Lyrics3>();
        tag->Tag_Size = Lyrics3_Size;
        Current_Tag = std::move(tag);
        Tag_Bytes_Left = Lyrics3_Size;
    } else if (position == Lyrics3v2_Position) {
        auto tag = std::make_unique<File_Lyrics3v2>();
        tag->Size_Left = Lyrics3v2_Size;
        Current_Tag = std::move(tag);
        Tag_Bytes_Left = Lyrics3v2_Size;
    } else if (position == Ape_Position) {
        Current_Tag = std::make_unique<File_ApeTag>();
        Tag_Bytes_Left = Ape_Size;
    } else {
        return false;
    }
    host.Push_Element();
    File__Analyze::Feed_Start_Child(Current_Tag.get(), &host, host.Input_Size);
    return true;
}

std::uint64_t File__Tags_Helper::Bytes_After(const File__Analyze& host)
{
    return host.Parse_Offset < host.Buffer_Length ? host.Buffer_Length - host.Parse_Offset : 0;
}

std::uint64_t File__Tags_Helper::Buffer_End(const File__Analyze& host)
{
    return File__Analyze::Sat_Add(host.Buffer_Start, host.Buffer_Length);
}

void File__Tags_Helper::Advance(std::uint64_t count)
{
    File__Analyze& host = *Owner;
    host.Parse_Offset += count;
    // The host's window stays the unparsed rest of the buffer.
    host.Element_Cursor = 0;
    host.Element_Length = Bytes_After(host);
}

void File__Tags_Helper::Merge(File__Analyze& tag)
{
    File__Analyze& host = *Owner;
    tag.Prepare_For_Merge();
    // What the host already holds wins over the tag.
    host.Absorb_Parser_Stream(0, &tag, Stream_General, 0, false);
    if (tag.Count_Items(Stream_Audio) > 0)
        host.Absorb_Parser_Stream(0, &tag, Stream_Audio, 0, false);
}

void File__Tags_Helper::Finish_Tag()
{
    File__Analyze& host = *Owner;
    std::unique_ptr<File__Analyze> tag = std::move(Current_Tag);
    // Its fields are composed at its conclusion (dates, track totals).
    if (!tag->Is_Done())
        tag->Conclude_Parsing();
    if (host.Is_Recognised() && tag->Count_Items(Stream_General) > 0) {
        if (!host.Is_Populated())
            host.Populate_Streams();
        Merge(*tag);
    } else if (!Kept_Tag) {
        Kept_Tag = std::move(tag);
    }
    // A tag parser that ended before the end of its frames were known: the host reads on
    // where the tag parser stopped.
    if (Overrun_Walk) {
        Walk_End = host.Input_Position();
        End_Walk();
        Tag_Bytes_Left = 0;
    }
    // A tag parser that ended early leaves the rest of its tag to be passed over, never
    // past the input's end.
    const std::uint64_t to_end = File__Analyze::Sat_Sub(host.Input_Size, host.Input_Position());
    Skip_Left = std::min(Tag_Bytes_Left, to_end);
    Tag_Bytes_Left = 0;
    host.Pop_Element();
}

bool File__Tags_Helper::Walk_Frames()
{
    File__Analyze& host = *Owner;
    const std::uint64_t input_end = host.Input_Size;
    // A version this parser does not know has no frames to step over.
    const bool known = Walk_Version >= 2 && Walk_Version <= 4;
    const std::uint64_t header_size = Walk_Version == 2 ? 6 : 10;
    while (known && Walk_End < input_end) {
        const std::uint64_t needed = Walk_Extended ? 4 : header_size;
        if (input_end - Walk_End < needed)
            break; // too short to be a frame
        // The host's buffer starts past the next frame (its container fed it with a
        // gap): those bytes are gone, and the frames end there.
        if (Walk_End < host.Buffer_Start)
            break;
        if (Buffer_End(host) < Walk_End + needed)
            return false;
        const std::uint8_t* b = Bytes_At(Walk_End);
        const std::uint64_t be32 = std::uint64_t(b[0]) << 24 | std::uint64_t(b[1]) << 16 | std::uint64_t(b[2]) << 8 | b[3];
        const std::uint64_t syncsafe = std::uint64_t(b[0] & 0x7F) << 21 | std::uint64_t(b[1] & 0x7F) << 14
                                       | std::uint64_t(b[2] & 0x7F) << 7 | std::uint64_t(b[3] & 0x7F);
        if (Walk_Extended) {
            // ID3v2.4.0 counts the whole extended header, ID3v2.3.0 the bytes after its size.
            Walk_Extended = false;
            Walk_End = File__Analyze::Sat_Add(Walk_End, Walk_Version == 4 ? std::max<std::uint64_t>(syncsafe, 4) : be32 + 4);
            continue;
        }
        // A frame id is upper-case letters and digits (ID3v2.3.0 section 4); anything
        // else, padding included, ends the frames.
        const std::uint64_t id_size = Walk_Version == 2 ? 3 : 4;
        bool id_ok = true;
        for (std::uint64_t i = 0; i < id_size; ++i)
            id_ok = id_ok && ((b[i] >= 'A' && b[i] <= 'Z') || (b[i] >= '0' && b[i] <= '9'));
        if (!id_ok)
            break;
        const std::uint8_t* z = b + id_size;
        const std::uint64_t body = Walk_Version == 2 ? (std::uint64_t(z[0]) << 16 | std::uint64_t(z[1]) << 8 | z[2])
                                   : Walk_Version == 3
                                       ? (std::uint64_t(z[0]) << 24 | std::uint64_t(z[1]) << 16 | std::uint64_t(z[2]) << 8 | z[3])
                                       : (std::uint64_t(z[0] & 0x7F) << 21 | std::uint64_t(z[1] & 0x7F) << 14
                                          | std::uint64_t(z[2] & 0x7F) << 7 | std::uint64_t(z[3] & 0x7F));
        Walk_End = File__Analyze::Sat_Add(Walk_End, header_size + body);
    }
    End_Walk();
    return true;
}

void File__Tags_Helper::End_Walk()
{
    File__Analyze& host = *Owner;
    Overrun_Walk = false;
    Walk_End = std::min(Walk_End, host.Input_Size);
    // The tag is what was fed of it and the frames before Walk_End still to be fed.
    Tag_Bytes_Left = File__Analyze::Sat_Sub(Walk_End, std::max(host.Input_Position(), Walk_Start));
    const std::uint64_t used = Walk_End - Walk_Start;
    Leading_Tags_Size = File__Analyze::Sat_Add(Leading_Tags_Size, used);
    if (host.First_Sync_Position == All_Ones)
        host.Scan_Limit = File__Analyze::Sat_Add(host.Scan_Limit, used);
}

bool File__Tags_Helper::Parse_Tag_Block()
{
    File__Analyze& host = *Owner;
    // A jump waiting for the end-tag search: nothing is parsed here until it is issued.
    if (!Tag_In_Progress() && Continue_Pending_Search())
        return false;
    for (;;) {
        if (Skip_Left > 0) {
            // Counted as tag bytes too: how many of them the tag parser took before it
            // ended depends on the blocks it was given.
            const std::uint64_t count = std::min(Skip_Left, Bytes_After(host));
            Advance(count);
            Skip_Left -= count;
            Tags_Bytes = File__Analyze::Sat_Add(Tags_Bytes, count);
            host.Tag_Bytes_Parsed = Tags_Bytes;
            if (Skip_Left > 0)
                return true;
            continue;
        }
        if (!Current_Tag) {
            const std::uint64_t available = Bytes_After(host);
            if (available < 4)
                return host.Is_Child;
            if (available < 10 && Starts_With(host.Buffer + host.Parse_Offset, "ID3"))
                return false;
            if (!Start_Tag())
                return true;
        }

        std::uint64_t count = std::min(Tag_Bytes_Left, Bytes_After(host));
        bool walk_waits = false;
        if (Overrun_Walk) {
            walk_waits = !Walk_Frames();
            // Only the frames stepped over so far: the bytes after them may be the host's.
            count = std::min(count, File__Analyze::Sat_Sub(Walk_End, host.Input_Position()));
        }
        host.Element_Cursor = 0;
        File__Analyze::Feed_Bytes_Child(Current_Tag.get(), &host, host.Buffer + host.Parse_Offset,
                                        std::size_t(count));
        Advance(count);
        Tags_Bytes = File__Analyze::Sat_Add(Tags_Bytes, count);
        host.Tag_Bytes_Parsed = Tags_Bytes;
        Tag_Bytes_Left -= count;
        if (walk_waits && !Current_Tag->Is_Done())
            return false; // the next frame header is not at hand
        if (!Current_Tag->Is_Done() && Tag_Bytes_Left != 0)
            return true; // more bytes of this tag are needed
        Finish_Tag();
    }
}

// ---- Synchronisation -------------------------------------------------------------------

void File__Tags_Helper::Run_Search_Passes()
{
    // A pass that locates nothing ends the search, and each kind is located at most once:
    // at most five passes.
    while (!End_Search_Done && Locate_End_Tags()) {
    }
}

bool File__Tags_Helper::Check_Sync_Point(std::uint32_t offset, bool& found)
{
    File__Analyze& host = *Owner;
    for (;;) {
        if (Tag_In_Progress()) {
            Parse_Tag_Block();
            if (Tag_In_Progress())
                return false;
        }
        if (Continue_Pending_Search())
            return false;
        if (Bytes_After(host) < std::uint64_t(offset) + 3)
            return false;
        const std::uint8_t* bytes = host.Buffer + host.Parse_Offset + offset;
        const std::uint64_t position = File__Analyze::Sat_Add(host.Input_Position(), offset);
        const std::uint64_t end_tags = File__Analyze::Sat_Sub(host.Input_Size, End_Tags_Size);

        if (Starts_With(bytes, "ID3")) {
            if (offset != 0) {
                found = true;
                return true;
            }
            const std::uint64_t before = host.Parse_Offset;
            if (!Parse_Tag_Block())
                return false;
            // Nothing read (a child's last 3 bytes "ID3"): wait rather than ask again.
            if (host.Parse_Offset == before && !Tag_In_Progress())
                return false;
            continue;
        }

        if (Starts_With(bytes, "APE") || Starts_With(bytes, "LYR") || Starts_With(bytes, "TAG")) {
            if (End_Search_Done) {
                // Where the end tags begin, or where one of them begins after another.
                if (position == end_tags || position == Id3v1_Position || position == Lyrics3_Position
                    || position == Lyrics3v2_Position || position == Ape_Position) {
                    found = true;
                    return offset == 0 ? Parse_Tag_Block() : true;
                }
                // The end tags are located elsewhere: these bytes are data.
                found = false;
                return true;
            }
            if (host.Input_Size == All_Ones || Buffer_End(host) < host.Input_Size) {
                // Only the end of the input can tell whether these are the end tags: wait
                // for it when it is within the held-back limit, else take them for data.
                if (host.Input_Size != All_Ones
                    && File__Analyze::Sat_Sub(host.Input_Size, position) <= host.Maximum_Held_Bytes)
                    return false;
                found = false;
                return true;
            }
            Run_Search_Passes();
            if (!End_Search_Done) {
                // The search waits for bytes, or went back for a window: then the scan
                // comes back here once it is done.
                if (host.Jump_Pending())
                    Resume_Position = host.Input_Position();
                return false;
            }
            continue; // the end tags are located: look at these bytes again
        }

        if (position == Ape_Position) {
            found = true; // an APE tag without a header starts with no signature
            return true;
        }
        found = false;
        return !host.Jump_Pending();
    }
}

std::uint64_t File__Tags_Helper::Signature_Free_Until(std::uint64_t from, std::uint64_t limit) const
{
    const File__Analyze& host = *Owner;
    const std::uint64_t first = File__Analyze::Sat_Add(host.Buffer_Start, from);
    if (Ape_Position != All_Ones && Ape_Position >= first && Ape_Position - first < limit - std::min(from, limit))
        return from + (Ape_Position - first);
    return limit;
}

bool File__Tags_Helper::Continue_Pending_Search()
{
    if (Tags_Jump_Pending) {
        Jump_Excluding_End_Tags(All_Ones);
        return true;
    }
    if (Resume_Position == All_Ones)
        return false;
    Run_Search_Passes();
    if (End_Search_Done) {
        const std::uint64_t position = Resume_Position;
        Resume_Position = All_Ones;
        Owner->Jump_To_Offset(position);
    }
    return true;
}

// ---- End tags --------------------------------------------------------------------------

const std::uint8_t* File__Tags_Helper::Bytes_At(std::uint64_t position) const
{
    return Owner->Buffer + (position - Owner->Buffer_Start);
}

File__Tags_Helper::Window File__Tags_Helper::Need_Window(std::uint64_t start, std::uint64_t end)
{
    File__Analyze& host = *Owner;
    if (host.Buffer_Start <= start && Buffer_End(host) >= end)
        return Window::Ready;
    // A buffer that starts at or shortly before the window and ends before its end grows
    // as blocks come: jumping to the window's end instead would make a reader of small
    // blocks go back and forth without end. Only a buffer that starts after the window,
    // or far before it (the host stands deep in its audio), is moved.
    if (host.Buffer_Start <= start && start - host.Buffer_Start <= Window_Wait_Distance)
        return Window::Waiting;
    host.Jump_To_Offset(start);
    return Window::Asked;
}

void File__Tags_Helper::Locate(std::uint64_t& size, std::uint64_t& position, std::uint64_t tag_size,
                               std::uint8_t kind)
{
    Kinds_Settled |= kind;
    size = tag_size;
    End_Tags_Size += tag_size;
    position = Owner->Input_Size - End_Tags_Size;
    End_Search_Done = false; // another pass looks further inward
}

bool File__Tags_Helper::Locate_End_Tags()
{
    File__Analyze& host = *Owner;
    End_Search_Done = true;
    const std::uint64_t input_size = host.Input_Size;
    if (input_size == All_Ones)
        return true;
    enum class Step : std::uint8_t { Ready, Stop, Skip };
    // Whether the bytes of a step's window are at hand. Stop: the pass ends (a jump was
    // asked for or more bytes are awaited) and runs again later. Only a recognised host
    // may jump: before that, a kind whose window is not at hand is not looked for.
    auto window = [&](std::uint64_t start, std::uint64_t end, std::uint8_t kind) {
        if (!host.Is_Recognised() && !(host.Buffer_Start <= start && Buffer_End(host) >= end)) {
            Kinds_Settled |= kind;
            return Step::Skip;
        }
        if (Need_Window(start, end) == Window::Ready)
            return Step::Ready;
        End_Search_Done = false;
        return Step::Stop;
    };
    // A kind is looked for until it is located or found bogus; E only moves inward, so
    // one that no longer fits before it never will.
    auto wanted = [&](std::uint8_t kind, std::uint64_t fixed) {
        if (Kinds_Settled & kind)
            return false;
        if (input_size - End_Tags_Size < fixed) {
            Kinds_Settled |= kind;
            return false;
        }
        return true;
    };

    // ID3v1: the last 128 bytes, looked for only while nothing else is located.
    if (End_Tags_Size == 0 && wanted(Kind_Id3v1, 128)) {
        const Step step = window(File__Analyze::Sat_Sub(input_size, Id3v1_Window), input_size, Kind_Id3v1);
        if (step == Step::Stop)
            return false;
        if (step == Step::Ready && Starts_With(Bytes_At(input_size - 128), "TAG"))
            Locate(Id3v1_Size, Id3v1_Position, 128, Kind_Id3v1);
    }

    // Lyrics3: "LYRICSEND" in front of the tags located so far, "LYRICSBEGIN" within the
    // 5100 bytes before them, leaving room for both marks. Once the end mark is seen, the
    // next pass asks for the larger window at once: going back to the mark's window would
    // make the two jump at each other.
    if (wanted(Kind_Lyrics3, 9)) {
        const std::uint64_t e = input_size - End_Tags_Size;
        if (Lyrics3_End_At != e) {
            const Step step = window(e - 9, e, Kind_Lyrics3);
            if (step == Step::Stop)
                return false;
            if (step == Step::Ready && Starts_With(Bytes_At(e - 9), "LYRICSEN")) {
                if (e < Lyrics3_Fixed_Size)
                    Kinds_Settled |= Kind_Lyrics3;
                else
                    Lyrics3_End_At = e;
            }
        }
        if (Lyrics3_End_At == e && !(Kinds_Settled & Kind_Lyrics3)) {
            const std::uint64_t start = File__Analyze::Sat_Sub(e, Lyrics3_Search_Window);
            const Step step = window(start, e, Kind_Lyrics3);
            if (step == Step::Stop)
                return false;
            if (step == Step::Ready) {
                const std::uint8_t* first = Bytes_At(start);
                const std::uint8_t* last = Bytes_At(e - Lyrics3_Fixed_Size);
                std::uint64_t begin = All_Ones;
                for (const std::uint8_t* p = first; p <= last && begin == All_Ones; ++p)
                    if (*p == 'L' && std::memcmp(p, "LYRICSBEGIN", 11) == 0)
                        begin = host.Buffer_Start + std::uint64_t(p - host.Buffer);
                if (begin != All_Ones)
                    Locate(Lyrics3_Size, Lyrics3_Position, e - begin, Kind_Lyrics3);
                else
                    Kinds_Settled |= Kind_Lyrics3; // an end mark without its start
            }
        }
    }

    // Lyrics3 version 2: six size digits and "LYRICS200" in front of the tags so far.
    if (wanted(Kind_Lyrics3v2, 15)) {
        const std::uint64_t e = input_size - End_Tags_Size;
        const Step step = window(e - 15, e, Kind_Lyrics3v2);
        if (step == Step::Stop)
            return false;
        if (step == Step::Ready && Starts_With(Bytes_At(e - 9), "LYRICS20")) {
            const std::uint8_t* digits = Bytes_At(e - 15);
            WideText text;
            for (int i = 0; i < 6; ++i)
                text.push_back(char16_t(digits[i]));
            const std::uint64_t size = std::uint64_t(text.Parse_U32(10)) + 15;
            if (size >= Lyrics3v2_Fixed_Size && size <= e)
                Locate(Lyrics3v2_Size, Lyrics3v2_Position, size, Kind_Lyrics3v2);
            else
                Kinds_Settled |= Kind_Lyrics3v2;
        }
    }

    // APE: a 32-byte footer in front of the tags so far.
    if (wanted(Kind_Ape, Ape_Footer_Size)) {
        const std::uint64_t e = input_size - End_Tags_Size;
        const Step step = window(e - Ape_Footer_Size, e, Kind_Ape);
        if (step == Step::Stop)
            return false;
        const std::uint8_t* footer = step == Step::Ready ? Bytes_At(e - Ape_Footer_Size) : nullptr;
        if (footer && Starts_With(footer, "APETAGEX")) {
            std::uint64_t size = Le32(footer + 12);
            if (Le32(footer + 8) == 2000)
                size += 32; // the tag also has a header
            if (size >= Ape_Footer_Size && size <= e)
                Locate(Ape_Size, Ape_Position, size, Kind_Ape);
            else
                Kinds_Settled |= Kind_Ape;
        }
    }
    return true;
}

// ---- Jumps -----------------------------------------------------------------------------

void File__Tags_Helper::Jump_Excluding_End_Tags(std::uint64_t target)
{
    File__Analyze& host = *Owner;
    if (host.Is_Child) {
        host.Jump_To_Offset(target); // a child host never searches end tags
        return;
    }
    if (!Tags_Jump_Pending) {
        Jump_Target = target == All_Ones ? host.Input_Position() : target;
        Tags_Jump_Pending = true;
    }
    Run_Search_Passes();
    if (!End_Search_Done)
        return; // waits for bytes or for a jump of the search; called again later
    if (Jump_Target != All_Ones) {
        const std::uint64_t sum = Id3v1_Size + Lyrics3_Size + Lyrics3v2_Size + Ape_Size;
        const std::uint64_t to = Jump_Target < sum ? Jump_Target : Jump_Target - sum;
        Tags_Jump_Pending = false;
        Jump_Target = All_Ones;
        host.Jump_To_Offset(to);
    }
    Tags_Jump_Pending = false;
}

void File__Tags_Helper::Jump_Back_From_End(std::uint64_t n, const char* name)
{
    File__Analyze& host = *Owner;
    if (n <= host.Input_Size) {
        Jump_Excluding_End_Tags(host.Input_Size - n);
        return;
    }
    End_Audio_Keep_Tag_Search(name);
}

void File__Tags_Helper::End_Audio_Keep_Tag_Search(const char* name)
{
    File__Analyze& host = *Owner;
    // With a name, the jump is made from the parent of the host's current level, so the
    // closed level's waiting and untrusted flags reach it.
    const bool close_level = name && host.Level > 0;
    if (close_level)
        host.Pop_Element();
    Jump_Excluding_End_Tags(host.Input_Size);
    if (close_level)
        ++host.Level;
}

// ---- Streams ---------------------------------------------------------------------------

void File__Tags_Helper::Ensure_Audio_Stream()
{
    if (Owner->Count_Items(Stream_Audio) == 0)
        Owner->Create_Stream(Stream_Audio);
}

void File__Tags_Helper::Absorb_Kept_Tag()
{
    if (!Kept_Tag)
        return;
    if (Kept_Tag->Is_Recognised())
        Merge(*Kept_Tag);
    Kept_Tag.reset();
}

void File__Tags_Helper::Add_Tag_Sizes()
{
    File__Analyze& host = *Owner;
    if (host.Is_Child)
        return;
    const std::uint64_t general = host.Read_Field_Named(Stream_General, 0, "StreamSize").Parse_U64();
    host.Put_Field_Named_U64(Stream_General, 0, "StreamSize", general + Tags_Bytes, true);
    if (host.Count_Items(Stream_Audio) > 0 && host.Read_Field_Named(Stream_Audio, 0, "StreamSize").empty())
        host.Put_Field_Named_U64(Stream_Audio, 0, "StreamSize",
                                 File__Analyze::Sat_Sub(host.Input_Size, Tags_Bytes));
}

} // namespace QuorvintaLib
