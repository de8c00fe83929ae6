#include "framework/Id_Set.h"

#include <gtest/gtest.h>

namespace QuorvintaLib {
namespace {

TEST(Id_Set_Test, HoldsEachIdOnceWhateverTheOrderOfInsertion)
{
    Id_Set ids{0xB3, 0x00, 0xB8};
    ids.insert(0xB5);  // between two held ids
    ids.insert(0x00);  // held already
    ids.insert({0xFF, 0x01});
    EXPECT_EQ(ids.size(), 6u);
    for (const std::uint64_t id : {0x00, 0x01, 0xB3, 0xB5, 0xB8, 0xFF})
        EXPECT_EQ(ids.count(id), 1u) << id;
    for (const std::uint64_t id : {0x02, 0xB4, 0xB9, 0x100})
        EXPECT_EQ(ids.count(id), 0u) << id;

    ids = {0x42};
    EXPECT_EQ(ids.size(), 1u);
    EXPECT_EQ(ids.count(0xB3), 0u);
    ids.clear();
    EXPECT_TRUE(ids.empty());
    EXPECT_EQ(ids.count(0x42), 0u);
}

} // namespace
} // namespace QuorvintaLib
