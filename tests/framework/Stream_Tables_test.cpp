// Stream creation and removal, pending writes, writes by name, reads and erasures.
#include "Stream_Fixture.h"

#include "util/DiskFile.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace Stream_Test;

TEST_F(Stream_Fields_Test, FirstVideoStream)
{
    With_General();
    P.Put(Stream_General, 0, "Video_Format_List", u"MPEG-4");
    EXPECT_EQ(P.Create(Stream_Video), 0);
    EXPECT_EQ(P.Last_Kind, Stream_Video);
    EXPECT_EQ(P.Last_Position, 0);
    EXPECT_EQ(P.Get(Stream_Video, 0, "Count"), "248");
    EXPECT_EQ(P.Get(Stream_Video, 0, "StreamKind"), "Video");
    EXPECT_EQ(P.Get(Stream_Video, 0, "StreamKind/String"), "Video");
    EXPECT_EQ(P.Get(Stream_Video, 0, "StreamCount"), "1");
    EXPECT_EQ(P.Get(Stream_Video, 0, "StreamKindID"), "0");
    EXPECT_EQ(P.Get(Stream_Video, 0, "StreamKindPos"), "");
    EXPECT_EQ(P.Get(Stream_General, 0, "VideoCount"), "1");
    // The lists are aligned only once a second stream exists.
    EXPECT_EQ(P.Get(Stream_General, 0, "Video_Format_List"), "MPEG-4");
    EXPECT_EQ(P.Get(Stream_General, 0, "Count"), "279");
    EXPECT_EQ(P.Get(Stream_Chapters, 0, "Count"), "");
}

TEST_F(Stream_Fields_Test, SecondVideoStreamAlignsTheLists)
{
    With_General();
    P.Create(Stream_Video);
    P.Put(Stream_General, 0, "Video_Codec_List", u"AVC", true);
    EXPECT_EQ(P.Create(Stream_Video), 1);
    for (std::uint32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(P.Get(Stream_Video, i, "StreamCount"), "2");
        EXPECT_EQ(P.Get(Stream_Video, i, "StreamKindID"), std::to_string(i));
        EXPECT_EQ(P.Get(Stream_Video, i, "StreamKindPos"), std::to_string(i + 1));
    }
    EXPECT_EQ(P.Get(Stream_General, 0, "VideoCount"), "2");
    EXPECT_EQ(P.Get(Stream_General, 0, "Video_Codec_List"), "AVC / ");
    EXPECT_EQ(P.Get(Stream_General, 0, "Video_Language_List"), "");
}

TEST_F(Stream_Fields_Test, InsertingAtTheFrontRenumbers)
{
    With_General();
    P.Create(Stream_Audio);
    P.Put(Stream_Audio, 0, "Title", u"first");
    P.Create(Stream_Audio);
    P.Put(Stream_General, 0, "Audio_Format_List", u"AAC / AC-3", true);
    EXPECT_EQ(P.Create(Stream_Audio, 0), 0);
    EXPECT_EQ(P.Get(Stream_Audio, 1, "Title"), "first");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Title"), "");
    for (std::uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(P.Get(Stream_Audio, i, "StreamKindID"), std::to_string(i));
        EXPECT_EQ(P.Get(Stream_Audio, i, "StreamKindPos"), std::to_string(i + 1));
        EXPECT_EQ(P.Get(Stream_Audio, i, "StreamCount"), "3");
    }
    EXPECT_EQ(P.Get(Stream_General, 0, "Audio_Format_List"), " / AAC / AC-3");
    EXPECT_EQ(P.Extras.Kinds[Stream_Audio].size(), 3u);
}

// A list whose last streams have no value ends in empty items; they keep their places
// when another stream comes, so the n-th item stays the n-th stream's.
TEST_F(Stream_Fields_Test, ListsKeepThePlacesOfStreamsWithoutValue)
{
    With_General();
    P.Create(Stream_Video);
    P.Put(Stream_Video, 0, "Format", u"AVC");
    P.Create(Stream_Video);
    EXPECT_EQ(P.Get(Stream_General, 0, "Video_Format_List"), "AVC / ");
    P.Create(Stream_Video);
    EXPECT_EQ(P.Get(Stream_General, 0, "Video_Format_List"), "AVC /  / ");
    P.Create(Stream_Video, 1);
    EXPECT_EQ(P.Get(Stream_General, 0, "Video_Format_List"), "AVC /  /  / ");
    // The list rebuilt from the streams agrees.
    P.Put(Stream_Video, 3, "Format", u"VC-1");
    EXPECT_EQ(P.Get(Stream_General, 0, "Video_Format_List"), "AVC /  /  / VC-1");
}

TEST_F(Stream_Fields_Test, GeneralFileFieldsOfALocalFile)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "stream_fields_test_media";
    std::filesystem::create_directories(folder);
    const std::filesystem::path file = folder / "Clip.MOV";
    std::ofstream(file) << "0123456789";
    P.File_Name = WideText::Text_Of_Utf8(file.string());
    P.Input_Size = 10;
    P.Create(Stream_General);
    EXPECT_EQ(P.Get(Stream_General, 0, "CompleteName"), file.string());
    EXPECT_EQ(P.Get(Stream_General, 0, "FolderName"), folder.string());
    EXPECT_EQ(P.Get(Stream_General, 0, "FileName"), "Clip");
    EXPECT_EQ(P.Get(Stream_General, 0, "FileExtension"), "mov");
    EXPECT_EQ(P.Get(Stream_General, 0, "FileSize"), "10");
    EXPECT_EQ(P.Get(Stream_General, 0, "File_Modified_Date").substr(0, 4), "UTC ");
    EXPECT_FALSE(P.Get(Stream_General, 0, "File_Modified_Date_Local").empty());
    std::filesystem::remove_all(folder);
}

TEST_F(Stream_Fields_Test, GeneralFileFieldsOfAUrl)
{
    struct Case { const char16_t* Name; const char* Complete; };
    const Case cases[] = {
        {u"http://user:secret@example.com/a.mp4", "http://user@example.com/a.mp4"},
        {u"http://example.com/a.mp4", "http://example.com/a.mp4"},
        {u"http://example.com:8080/mail@x.mp4", "http://example.com:8080/mail@x.mp4"},
        {u"ftp://user:p@ss:w@example.com/a?b=c@d", "ftp://user@example.com/a?b=c@d"},
    };
    for (const Case& c : cases) {
        Parser_State p;
        p.File_Name = c.Name;
        p.Input_Size = 1234;
        p.Create(Stream_General);
        EXPECT_EQ(p.Get(Stream_General, 0, "CompleteName"), c.Complete) << U8(c.Name);
        EXPECT_EQ(p.Get(Stream_General, 0, "FileName"), "");
        EXPECT_EQ(p.Get(Stream_General, 0, "FolderName"), "");
        EXPECT_EQ(p.Get(Stream_General, 0, "FileExtension"), "");
        EXPECT_EQ(p.Get(Stream_General, 0, "File_Modified_Date"), "");
        EXPECT_EQ(p.Get(Stream_General, 0, "FileSize"), "1234");
    }
}

TEST_F(Stream_Fields_Test, ChildrenWriteNoFileFieldsAndNoGeneralCounts)
{
    P.Is_Child = true;
    P.File_Name = u"/tmp/x.dv";
    P.Create(Stream_General);
    P.Create(Stream_Video);
    EXPECT_EQ(P.Get(Stream_General, 0, "CompleteName"), "");
    EXPECT_EQ(P.Get(Stream_General, 0, "VideoCount"), "");
    EXPECT_EQ(P.Get(Stream_Video, 0, "StreamCount"), "1");
}

TEST_F(Stream_Fields_Test, PendingWritesLandInTheNextStream)
{
    Stream_Fields f = P.Fields();
    f.Put_Field(Stream_None, 0, std::int32_t(Field_Audio::Title), u"A");
    f.Put_Field(Stream_None, 0, std::int32_t(Field_Audio::Title), u"B", true);
    f.Put_Field_Named(Stream_None, 0, "Encoded_Date", u"X");
    f.Put_Field_Named(Stream_None, 0, "Encoded_Date", u"Y", true);
    f.Put_Field_Named(Stream_None, 0, "2010", u"a tag made of digits");
    EXPECT_EQ(P.Pending.size(), 4u);
    // Creating kind 7 only forgets the last stream.
    EXPECT_EQ(f.Create_Stream(Stream_None, 0xFFFFFFFF), 0);
    EXPECT_EQ(P.Pending.size(), 4u);

    EXPECT_EQ(P.Create(Stream_Audio), 0);
    EXPECT_TRUE(P.Pending.empty());
    // Replayed without replacing, oldest first, into whatever kind comes next.
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Title"), "A / B");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Encoded_Date"), "Y");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "2010"), "a tag made of digits");
}

TEST_F(Stream_Fields_Test, WritesPastTheLastStreamAreParked)
{
    With_General();
    P.Create(Stream_Video);
    Stream_Fields f = P.Fields();
    f.Put_Field(Stream_Video, 1, std::int32_t(Field_Video::Width), u"720");
    ASSERT_EQ(P.Pending.size(), 1u);
    EXPECT_EQ(U8(P.Pending[0].Key), std::to_string(Field_Video::Width));
    EXPECT_EQ(P.Create(Stream_Video), 1);
    EXPECT_EQ(P.Get(Stream_Video, 1, "Width"), "720");
}

TEST_F(Stream_Fields_Test, ForgetAndUnrecognised)
{
    Stream_Fields f = P.Fields();
    f.Put_Field_Named(Stream_None, 0, "Title", u"x");
    f.Forget_Last_Stream();
    EXPECT_TRUE(P.Pending.empty());

    Parser_State q;
    q.Status = 0;
    Stream_Fields g = q.Fields();
    EXPECT_EQ(g.Create_Stream(Stream_General, 0), -1);
    g.Put_Field(Stream_None, 0, 3, u"dropped");
    g.Put_Field_Named(Stream_None, 0, "Title", u"dropped");
    EXPECT_TRUE(q.Pending.empty());
    EXPECT_EQ(g.Stream_Count(Stream_General), 0u);
    EXPECT_EQ(g.Create_Stream(8, 0), -1);
}

TEST_F(Stream_Fields_Test, RemovingStreams)
{
    With_General();
    P.Create(Stream_Text);
    Stream_Fields f = P.Fields();
    EXPECT_EQ(f.Remove_Stream(Stream_Text, 0), -1);
    EXPECT_EQ(f.Stream_Count(Stream_Text), 0u);
    EXPECT_EQ(P.Get(Stream_General, 0, "TextCount"), "1");
    EXPECT_EQ(P.Last_Kind, Stream_None);
    EXPECT_EQ(f.Remove_Stream(Stream_Text, 0), -1);
    EXPECT_EQ(f.Remove_Stream(Stream_None, 0), -1);

    P.Create(Stream_Text);
    P.Create(Stream_Text);
    P.Create(Stream_Text);
    P.Put(Stream_Text, 2, "Title", u"third");
    EXPECT_EQ(f.Remove_Stream(Stream_Text, 0), 1);
    EXPECT_EQ(P.Get(Stream_Text, 1, "Title"), "third");
    EXPECT_EQ(P.Get(Stream_Text, 1, "StreamKindPos"), "2");
    EXPECT_EQ(P.Get(Stream_Text, 1, "StreamCount"), "2");
    // The one stream left has no position, as if it had been created alone.
    EXPECT_EQ(f.Remove_Stream(Stream_Text, 0), 0);
    EXPECT_EQ(P.Get(Stream_Text, 0, "Title"), "third");
    EXPECT_EQ(P.Get(Stream_Text, 0, "StreamKindPos"), "");
    EXPECT_EQ(P.Get(Stream_Text, 0, "StreamKindID"), "0");
}

TEST_F(Stream_Fields_Test, NamedWritesOfCatalogAndExtraFields)
{
    With_General();
    P.Create(Stream_Audio);
    P.Put(Stream_Audio, 0, "Format", u"AAC");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Format_Commercial"), "AAC");  // the rules ran
    P.Put(Stream_Audio, 0, "format", u"lower");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "format"), "lower");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Count"), "218");

    P.Put(Stream_Audio, 0, "ALBUM ARTIST", u"A");
    P.Put(Stream_Audio, 0, "ALBUM ARTIST", u"B");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "ALBUM ARTIST"), "A / B");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Count"), "219");
    const auto& extra = P.Extras.Kinds[Stream_Audio][0][1];
    EXPECT_EQ(U8(extra[3]), "Y NT");
    EXPECT_EQ(U8(extra[4]), "ALBUM ARTIST");

    Stream_Fields f = P.Fields();
    f.Erase_Field_Named(Stream_Audio, 0, "ALBUM ARTIST");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "ALBUM ARTIST"), "");
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Count"), "219");
    P.Put(Stream_Audio, 0, "ALBUM ARTIST", u"", true);
    EXPECT_EQ(P.Get(Stream_Audio, 0, "Count"), "218");
    EXPECT_EQ(P.Extras.Kinds[Stream_Audio][0].size(), 1u);
}

TEST_F(Stream_Fields_Test, ErasingAnExtraFieldByIndexRewritesTheCount)
{
    With_General();
    P.Create(Stream_Menu);
    for (const char* name : {"one", "two", "three"})
        P.Put(Stream_Menu, 0, name, u"v");
    EXPECT_EQ(P.Get(Stream_Menu, 0, "Count"), "76");
    Stream_Fields f = P.Fields();
    EXPECT_EQ(f.Field_Count(Stream_Menu, 0), 76u);
    f.Erase_Field(Stream_Menu, 0, std::int32_t(Field_Table_Rows::Menu));  // the first extra field
    EXPECT_EQ(P.Get(Stream_Menu, 0, "Count"), "75");
    EXPECT_EQ(f.Field_Count(Stream_Menu, 0), 75u);
    ASSERT_EQ(P.Extras.Kinds[Stream_Menu][0].size(), 2u);
    EXPECT_EQ(U8(P.Extras.Kinds[Stream_Menu][0][0][0]), "two");
    // Past the last extra field nothing happens.
    f.Erase_Field(Stream_Menu, 0, std::int32_t(Field_Table_Rows::Menu + 5));
    EXPECT_EQ(P.Get(Stream_Menu, 0, "Count"), "75");
}

TEST_F(Stream_Fields_Test, NamedPendingWritesReplaceByName)
{
    Stream_Fields f = P.Fields();
    f.Put_Field_Named(Stream_None, 0, "Title", u"A");
    f.Put_Field_Named(Stream_None, 0, "Title", u"B", true);
    EXPECT_EQ(P.Pending.size(), 1u);
    f.Put_Field(Stream_None, 0, 5, u"A");
    f.Put_Field(Stream_None, 0, 5, u"B", true);
    EXPECT_EQ(P.Pending.size(), 3u);
}

TEST_F(Stream_Fields_Test, ReadingByIndexAndColumn)
{
    With_General();
    P.Create(Stream_Video);
    Stream_Fields f = P.Fields();
    const std::int32_t title = std::int32_t(Field_Video::Title);
    EXPECT_EQ(U8(f.Read_Field(Stream_Video, 0, title, 0)), "");  // past the row
    f.Put_Field(Stream_Video, 0, title + 1, u"x");
    EXPECT_EQ(U8(f.Read_Field(Stream_Video, 0, title, 0)), "Title");
    EXPECT_EQ(U8(f.Read_Field(Stream_Video, 0, std::int32_t(Field_Video::StreamKind), 1)), "Video");
    EXPECT_EQ(U8(f.Read_Field(Stream_Video, 0, std::int32_t(Field_Video::Width), 2)), " pixel");
    EXPECT_EQ(U8(f.Read_Field(Stream_Video, 1, title, 1)), "");
    EXPECT_EQ(U8(f.Read_Field(Stream_None, 0, 0, 1)), "");
    EXPECT_EQ(U8(f.Read_Field_Named(Stream_Video, 0, "")), "");
}

TEST_F(Stream_Fields_Test, ErasingEmptiesTheReadableSiblings)
{
    With_General();
    P.Create(Stream_Video);
    Stream_Fields f = P.Fields();
    struct Case { const char* Field; const char* Value; std::vector<const char*> Emptied; std::vector<const char*> Kept; };
    const Case cases[] = {
        {"StreamSize", "1000",
         {"StreamSize/String", "StreamSize/String1", "StreamSize/String4", "StreamSize/String5", "StreamSize_Proportion"},
         {}},
        {"Duration", "1000", {"Duration/String", "Duration/String3"}, {"Duration/String4"}},
        {"Width", "720", {"Width/String"}, {}},
    };
    for (const Case& c : cases) {
        P.Put(Stream_Video, 0, c.Field, WideText::Text_Of_Utf8(c.Value).c_str());
        std::vector<const char*> all = c.Emptied;
        all.insert(all.end(), c.Kept.begin(), c.Kept.end());
        for (const char* sibling : all)
            P.Put(Stream_Video, 0, sibling, u"set", true);
        f.Erase_Field_Named(Stream_Video, 0, c.Field);
        EXPECT_EQ(P.Get(Stream_Video, 0, c.Field), "") << c.Field;
        for (const char* sibling : c.Emptied)
            EXPECT_EQ(P.Get(Stream_Video, 0, sibling), "") << sibling;
        for (const char* sibling : c.Kept)
            EXPECT_EQ(P.Get(Stream_Video, 0, sibling), "set") << sibling;
    }
    // A field without unit takes nothing else with it.
    P.Put(Stream_Video, 0, "Format", u"AVC");
    P.Put(Stream_Video, 0, "Format/Info", u"kept", true);
    f.Erase_Field_Named(Stream_Video, 0, "Format");
    EXPECT_EQ(P.Get(Stream_Video, 0, "Format/Info"), "kept");
}

TEST_F(Stream_Fields_Test, CompilationStringDoesNotTouchTheNextField)
{
    With_General();
    P.Put(Stream_General, 0, "Performer", u"Someone");
    P.Put(Stream_General, 0, "Compilation/String", u"Yes");
    EXPECT_EQ(P.Get(Stream_General, 0, "Performer"), "Someone");
    P.Fields().Erase_Field_Named(Stream_General, 0, "Compilation/String");
    EXPECT_EQ(P.Get(Stream_General, 0, "Performer"), "Someone");
}

// Any sequence of operations with any arguments keeps the tables consistent: one extra
// grid per stream, no crash and no runaway growth.
TEST_F(Stream_Fields_Test, ArbitraryOperationsKeepTheTablesConsistent)
{
    const char16_t* const values[] = {
        u"", u"0", u"1", u"-1", u"25.01", u"1.778", u"720", u"eng", u"und / fr-CA", u"A\r\nB\n",
        u"18446744073709551615", u"-9223372036854775808", u"99999999999999999999", u"Container", u"AVC",
        u"VBR", u"abc / / def", u" / ", u"eng:Name", u"1000 / 2000 / x",
    };
    const char* const names[] = {"Format", "Delay", "Language", "BitRate", "FrameRate", "Width", "Height",
                                 "StreamSize", "tag", "", "Delay_Source", "DisplayAspectRatio", "Count"};
    std::uint64_t seed = 12345;
    auto next = [&](std::uint64_t bound) {
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        return (seed >> 33) % bound;
    };
    P.Input_Size = 5000;
    P.Create(Stream_General);
    Parser_State sub;
    sub.Is_Child = true;
    sub.Create(Stream_General);
    Stream_Fields f = P.Fields();
    Stream_Fields g = sub.Fields();
    for (int i = 0; i < 8000; ++i) {
        const std::uint32_t kind = std::uint32_t(next(9));
        const std::uint32_t position = std::uint32_t(next(4));
        const std::int32_t field = std::int32_t(next(300)) - 2;
        const WideText value = values[next(std::size(values))];
        const char* name = names[next(std::size(names))];
        switch (next(10)) {
        case 0: f.Create_Stream(kind, next(2) ? position : 0xFFFFFFFF); break;
        case 1:
            if (next(8) == 0)
                f.Remove_Stream(kind, position);
            break;
        case 2: f.Put_Field_Named(kind, position, name, value, next(2)); break;
        case 3: f.Erase_Field(kind, position, field); break;
        case 4: f.Erase_Field_Named(kind, position, name); break;
        case 5: f.Read_Field(kind, position, field, std::int32_t(next(10)) - 1); break;
        case 6: g.Create_Stream(kind, 0xFFFFFFFF); g.Put_Field_Named(kind, position, name, value, true); break;
        case 7: f.Absorb_Parser_Stream(position, g, kind, position, next(2)); break;
        case 8: f.Expand_Codec_Id(kind, position, std::uint32_t(next(5)), value); break;
        default: f.Put_Field(kind, position, field, value, next(2)); break;
        }
        if (next(500) == 0)
            f.Settle_Title_Fields();
    }
    for (std::uint32_t kind = 0; kind < Stream_None; ++kind) {
        ASSERT_EQ(P.Values.Kinds[kind].size(), P.Extras.Kinds[kind].size());
        for (const StreamRow& row : P.Values.Kinds[kind])
            EXPECT_LE(row.size(), std::size_t(Max_Field_Index) + 1);
    }
}
