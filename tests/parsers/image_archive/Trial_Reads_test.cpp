// The parsers of this family close the trial order: every file no other parser took
// reaches each of them, so none may read much of a file it does not take.
#include "parsers/image_archive/Image_Archive_Test_Support.h"

using namespace ImageArchiveTest;

TEST(Image_Archive_Trial, UnknownLargeFileIsReadLittle)
{
    // 100 MB of a byte that begins no signature of the family.
    const Bytes unknown(100u * 1000 * 1000, 0xAA);
    std::uint64_t total = 0;
    for (const char16_t* name : {u"Bmp", u"Gif", u"Ico", u"PCX", u"Psd", u"Tga", u"7z", u"Ace", u"Bzip2", u"Elf",
                                 u"Gzip", u"Iso9660", u"Mz", u"Rar", u"Tar", u"Zip"}) {
        QuorvintaTest::Read_Log reads;
        const Feed_Result result =
            QuorvintaTest::Feed_In_Blocks(Maker(name), unknown, 4096, nullptr, nullptr, true, false, &reads);
        EXPECT_FALSE(Recognised(result)) << QuorvintaLib::WideText(name).Encode_Utf8();
        total += reads.Bytes_Read;
    }
    EXPECT_LT(total, 1u << 20);
}
