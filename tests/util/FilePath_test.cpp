/*
 * Pins down how FilePath cuts a name into folder, name and extension, converts between 16-bit text
 * and native bytes, and builds absolute normal names. The cutting cases run from a table of
 * literals and need no files on disk. Relative names depend on the process's current folder, so
 * their expected values are computed at run time.
 */
#include "util/FilePath.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <unistd.h>

using OrnLib::FilePath;
using OrnLib::WideText;

TEST(FilePathTest, PartsOfNames)
{
    struct Case { const char16_t* path; const char16_t* folder; const char16_t* name; const char16_t* extension; };
    const Case cases[] = {
        {u"/a/b.c.d", u"/a", u"b.c", u"d"},
        {u"a.b/c", u"a.b", u"c", u""},     // a "." in a folder name is no extension
        {u".hidden", u"", u"", u"hidden"},
        {u"dir/.hidden", u"dir", u"", u"hidden"},
        {u"plain", u"", u"plain", u""},
        {u"/x", u"", u"x", u""},
        {u"dir/", u"dir", u"", u""},
        {u"name.", u"", u"name", u""},
        {u"a\\b.c", u"", u"a\\b", u"c"},   // the backslash is an ordinary character
        {u"", u"", u"", u""},
    };
    for (const Case& c : cases) {
        WideText path(c.path);
        EXPECT_EQ(FilePath::Directory_Part(path), c.folder) << "folder of " << path.Encode_Utf8();
        EXPECT_EQ(FilePath::Name_Part(path), c.name) << "name of " << path.Encode_Utf8();
        EXPECT_EQ(FilePath::Extension_Part(path), c.extension) << "extension of " << path.Encode_Utf8();
        // The table drives the _Part functions, and the _Of functions must agree with them on the
        // same paths.
        EXPECT_EQ(FilePath::Directory_Of(path), FilePath::Directory_Part(path));
        EXPECT_EQ(FilePath::Name_Of(path), FilePath::Name_Part(path));
        EXPECT_EQ(FilePath::Extension_Of(path), FilePath::Extension_Part(path));
    }
}

TEST(FilePathTest, NativeNames)
{
    std::string native;
    EXPECT_TRUE(FilePath::To_Native(u"/tmp/caf\u00E9", native));
    EXPECT_EQ(native, "/tmp/caf\xC3\xA9");
    WideText with_zero(u"a");
    // The zero unit has to be pushed separately, since a literal read through a pointer would end
    // there. A native path ends at its first zero byte, so converting this text must fail rather
    // than name "a".
    with_zero.push_back(0);
    with_zero += u"b";
    EXPECT_FALSE(FilePath::To_Native(with_zero, native));
    EXPECT_EQ(FilePath::From_Native("caf\xC3\xA9"), u"caf\u00E9");
    EXPECT_TRUE(FilePath::From_Native("bad\xFF").empty());
}

TEST(FilePathTest, AbsoluteNormalNames)
{
    // A ".." removes the part before it and stops at the root, so "/../.." gives "/". Names that
    // merely begin with dots, such as ".b" and "..c", are kept.
    const struct {
        const char16_t* Path;
        const char16_t* Normal;
    } cases[] = {
        {u"/a/b/", u"/a/b"},        {u"/a//b/./c", u"/a/b/c"}, {u"/a/b/../c", u"/a/c"},
        {u"/../..", u"/"},          {u"/", u"/"},              {u"/a/b/..", u"/a"},
        {u"/a/b/c/../../d", u"/a/d"}, {u"/a/.b/..c", u"/a/.b/..c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilePath::Absolute_Normal(c.Path), c.Normal) << WideText(c.Path).Encode_Utf8();
    EXPECT_EQ(FilePath::Absolute_Normal(u""), u"");

    // A relative name is taken from the current folder.
    char* current = ::getcwd(nullptr, 0);
    // With a null buffer getcwd allocates the result, which the caller has to free.
    ASSERT_NE(current, nullptr);
    const WideText folder = FilePath::From_Native(current);
    std::free(current);
    EXPECT_EQ(FilePath::Absolute_Normal(u"."), FilePath::Absolute_Normal(folder));
    // "x" is cancelled by "..", and the final slash is dropped. Neither name is created here.
    EXPECT_EQ(FilePath::Absolute_Normal(u"x/../y/"), FilePath::Absolute_Normal(folder + u"/y"));
}
