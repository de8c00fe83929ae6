// The field operations of every parser, carried out on the parser's stream tables by
// Stream_Fields (framework/Stream_Fields.h).
#include "framework/File__Analyze.h"

#include "framework/Common_Fields.h"
#include "framework/Nested_Analysis.h"
#include "framework/Stream_Fields.h"

namespace QuorvintaLib {

namespace {

// Forwards a parser's field operations to a Stream_Fields built afresh for each call. That object
// is handed the parser's own tables, pending fields, status and last-stream members, so a change
// lands in the parser itself and nothing has to be copied back. It must not be used after the
// parser is gone. Null names and null sources are answered here, before any forwarding. Two
// methods work on the parser's own set of fields to keep empty at settling, and
// Absorb_Streams_Carried_In_Video combines several operations into one merge.
Stream_Fields Fields_Of(File__Analyze& p)
{
    return Stream_Fields(Stream_Field_State{p.Stream_Values, p.Stream_Extras, &p.Pending_Fields, &p.Status,
                                            p.Is_Child, &p.Input_Size, &p.File_Name, &p.Last_Kind,
                                            &p.Last_Position});
}

// Reads that find a catalog row grow the row up to it, as the tables always did; the
// parser itself does not change.
Stream_Fields Fields_Of(const File__Analyze& p) { return Fields_Of(const_cast<File__Analyze&>(p)); }

} // namespace

std::int32_t File__Analyze::Create_Stream(StreamCategory kind, std::uint32_t position)
{
    return Fields_Of(*this).Create_Stream(kind, position);
}

std::int32_t File__Analyze::Remove_Stream(StreamCategory kind, std::uint32_t position)
{
    return Fields_Of(*this).Remove_Stream(kind, position);
}

void File__Analyze::Forget_Last_Stream() { Fields_Of(*this).Forget_Last_Stream(); }

void File__Analyze::Put_Field(StreamCategory kind, std::uint32_t position, std::int32_t field, const WideText& value,
                              bool replace)
{
    Fields_Of(*this).Put_Field(kind, position, field, value, replace);
}

void File__Analyze::Put_Field_Named(StreamCategory kind, std::uint32_t position, const char* name,
                                    const WideText& value, bool replace)
{
    Fields_Of(*this).Put_Field_Named(kind, position, name, value, replace);
}

WideText File__Analyze::Read_Field(StreamCategory kind, std::uint32_t position, std::int32_t field,
                                   std::int32_t column) const
{
    return Fields_Of(*this).Read_Field(kind, position, field, column);
}

WideText File__Analyze::Read_Field_Named(StreamCategory kind, std::uint32_t position, const char* name) const
{
    // A null name reads as empty text and never reaches the lookup.
    return name ? Fields_Of(*this).Read_Field_Named(kind, position, name) : WideText();
}

void File__Analyze::Erase_Field(StreamCategory kind, std::uint32_t position, std::int32_t field)
{
    Fields_Of(*this).Erase_Field(kind, position, field);
}

void File__Analyze::Erase_Field_Named(StreamCategory kind, std::uint32_t position, const char* name)
{
    if (name)
        Fields_Of(*this).Erase_Field_Named(kind, position, name);
}

// The mark is keyed by kind, position and name together, so the same name on another stream is not
// covered. The name is copied into the key, and the caller's pointer need not live on. Marking a
// field twice gives the same answer as marking it once.
void File__Analyze::Keep_Empty_At_Settle(StreamCategory kind, std::uint32_t position, const char* name)
{
    if (name)
        Settle_Kept_Empty.emplace(std::uint32_t(kind), position, std::string(name));
}

bool File__Analyze::Kept_Empty_At_Settle(StreamCategory kind, std::uint32_t position, const char* name) const
{
    // The null test must come first, because a std::string cannot be built from a null pointer.
    // The emptiness test spares building the key when nothing was ever marked.
    return name && !Settle_Kept_Empty.empty()
           && Settle_Kept_Empty.count(std::make_tuple(std::uint32_t(kind), position, std::string(name))) != 0;
}

void File__Analyze::Derive_Duration_Texts(StreamCategory kind, std::uint32_t position, std::int32_t field)
{
    Fields_Of(*this).Derive_Duration_Texts(kind, position, field);
}

void File__Analyze::Derive_Size_Texts(StreamCategory kind, std::uint32_t position, std::int32_t field)
{
    Fields_Of(*this).Derive_Size_Texts(kind, position, field);
}

void File__Analyze::Derive_Kilo_Texts(StreamCategory kind, std::uint32_t position, std::int32_t field)
{
    Fields_Of(*this).Derive_Kilo_Texts(kind, position, field);
}

void File__Analyze::Derive_Translated_Text(StreamCategory kind, std::uint32_t position, std::int32_t field)
{
    Fields_Of(*this).Derive_Translated_Text(kind, position, field);
}

void File__Analyze::Derive_Unit_Texts(StreamCategory kind, std::uint32_t position, std::int32_t field)
{
    Fields_Of(*this).Derive_Unit_Texts(kind, position, field);
}

void File__Analyze::Snap_Frame_Rate(std::uint32_t position, std::int32_t field)
{
    Fields_Of(*this).Snap_Frame_Rate(position, field);
}

void File__Analyze::Snap_Avc_Bit_Rate(std::uint32_t position, std::int32_t field)
{
    Fields_Of(*this).Snap_Avc_Bit_Rate(position, field);
}

void File__Analyze::Snap_Audio_Bit_Rate(std::uint32_t position, std::int32_t field)
{
    Fields_Of(*this).Snap_Audio_Bit_Rate(position, field);
}

void File__Analyze::Settle_Title_Fields() { Fields_Of(*this).Settle_Title_Fields(); }

std::int32_t File__Analyze::Locate_Common_Field(CommonField identity, StreamCategory kind)
{
    // The namespace qualifier is needed: without it the name would find this member first, and the
    // call would recurse without end.
    return QuorvintaLib::Locate_Common_Field(identity, kind);
}

void File__Analyze::Expand_Codec_Id(StreamCategory kind, std::uint32_t position, CodecIdFamily family,
                                    const WideText& codec_id)
{
    Fields_Of(*this).Expand_Codec_Id(kind, position, std::uint32_t(family), codec_id);
}

std::uint32_t File__Analyze::Absorb_Parser_Streams(File__Analyze* sub)
{
    if (!sub)
        return 0;
    // The source is a view on the sub parser's tables, so sub has to stay alive until the absorb
    // call returns.
    Stream_Fields source = Fields_Of(*sub);
    return std::uint32_t(Fields_Of(*this).Absorb_Parser_Streams(source));
}

std::uint32_t File__Analyze::Absorb_Parser_Stream(std::uint32_t sub_position, File__Analyze* sub,
                                                  StreamCategory kind, std::uint32_t own_position, bool overwrite)
{
    if (!sub)
        return 0;
    Stream_Fields source = Fields_Of(*sub);
    return std::uint32_t(Fields_Of(*this).Absorb_Parser_Stream(sub_position, source, kind, own_position, overwrite));
}

// Copies the audio and text streams of sub into new streams here and labels them as carried in the
// given video stream. For video position 0 with ID 224, an absorbed stream with ID 1 ends up with
// ID 224-1 and the note "Muxed in Video #1".
void File__Analyze::Absorb_Streams_Carried_In_Video(File__Analyze& sub, std::uint32_t video_position,
                                                    const std::function<void(StreamCategory, std::uint32_t)>& each)
{
    const WideText video_format = Read_Field_Named(Stream_Video, video_position, "Format");
    const WideText video_id = Read_Field_Named(Stream_Video, video_position, "ID");
    // Positions count from 0 and the text counts from 1. Widening to 64 bits before adding keeps
    // the largest 32-bit position from wrapping to 0.
    const WideText muxed_in = WideText(u"Muxed in Video #") + WideText::Text_Of_U64(std::uint64_t(video_position) + 1);
    for (StreamCategory kind : {Stream_Audio, Stream_Text}) {
        for (std::uint32_t i = 0; i < sub.Count_Items(kind); ++i) {
            Forget_Last_Stream();
            const std::int32_t created = Create_Stream(kind);
            // A negative result means no stream was made. That source stream is passed over, the
            // callback is not run for it, and the loop goes on with the next.
            if (created < 0)
                continue;
            const auto position = std::uint32_t(created);
            // This has to run before the fields below are written: the muxing mode and ID they
            // build on are read back from the absorbed stream, and an overwriting absorb
            // afterwards could replace the labels.
            Absorb_Parser_Stream(i, &sub, kind, position, true);
            const WideText muxing = Read_Field_Named(kind, position, "MuxingMode");
            // The video format goes in front of a muxing mode the stream already has: format F and
            // mode M give "F / M", and without a mode the result is just F.
            Put_Field_Named(kind, position, "MuxingMode",
                            muxing.empty() ? video_format : WideText(video_format + u" / " + muxing), true);
            Put_Field_Named(kind, position, "MuxingMode_MoreInfo", muxed_in, true);
            Put_Field_Named(kind, position, "ID", video_id + u"-" + Read_Field_Named(kind, position, "ID"), true);
            // The callback runs last, so it sees the finished labels and may change them. An empty
            // std::function is skipped, as calling one would throw.
            if (each)
                each(kind, position);
        }
    }
    // The loop works on audio and text streams, so the last stream is set back to the video one
    // for whatever the caller does next. This happens even when nothing was absorbed.
    Last_Kind = Stream_Video;
    Last_Position = std::int32_t(video_position);
}

std::uint32_t File__Analyze::Absorb_Instance_Streams(Nested_Analysis* nested)
{
    // The result of Streams() is kept in a local for the length of the absorb call. A null here
    // stands for either no nested analysis or one without streams, and both give 0.
    auto source = nested ? nested->Streams() : nullptr;
    return source ? std::uint32_t(Fields_Of(*this).Absorb_Instance_Streams(*source)) : 0;
}

std::uint32_t File__Analyze::Absorb_Instance_Stream(Nested_Analysis* nested, StreamCategory kind,
                                                    std::uint32_t nested_position, std::uint32_t own_position)
{
    auto source = nested ? nested->Streams() : nullptr;
    // A missing source gives 1 here, while Absorb_Parser_Stream gives 0 for a null parser, so the
    // two results cannot be tested the same way.
    if (!source)
        return 1;
    return std::uint32_t(Fields_Of(*this).Absorb_Instance_Stream(*source, kind, nested_position, own_position));
}

} // namespace QuorvintaLib
