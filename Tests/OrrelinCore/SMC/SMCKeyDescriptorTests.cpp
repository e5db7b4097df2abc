// SMCKeyDescriptor: equality over all three fields, and a hash fit for unordered containers.
#include "OrrelinCore/SMC/SMCKeyDescriptor.hpp"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>

namespace orrelin {
namespace {

TEST(SMCKeyDescriptorTests, EqualOnlyWhenAllFieldsAreEqual) {
    const SMCKeyDescriptor base{"TC0P", "sp78", 2};
    struct Row {
        SMCKeyDescriptor other;
        bool equal;
    };
    const Row rows[] =
        {
            {{"TC0P", "sp78", 2}, true},   {{"TC0P", "sp78", 4}, false},
            {{"TC0P", "flt ", 2}, false},  {{"TC0p", "sp78", 2}, false},
            {{"TC0P", "sp78 ", 2}, false},  // texts compare exactly, trailing space included
        };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.other.name + "/" + row.other.type + "/" + std::to_string(row.other.size));
        EXPECT_EQ(base == row.other, row.equal);
        if (row.equal) {
            EXPECT_EQ(std::hash<SMCKeyDescriptor>{}(base),
                      std::hash<SMCKeyDescriptor>{}(row.other));
        }
    }
}

TEST(SMCKeyDescriptorTests, KeysAnUnorderedSet) {
    std::unordered_set<SMCKeyDescriptor> set{
        {"TC0P", "sp78", 2}, {"TC0P", "sp78", 2}, {"TC0P", "sp78", 4},
        {"TC0P", "flt ", 4}, {"flt ", "TC0P", 4},  // name and type swapped: a different key
    };
    EXPECT_EQ(set.size(), 4u);
    EXPECT_TRUE(set.contains({"TC0P", "sp78", 4}));
    EXPECT_FALSE(set.contains({"TC0P", "sp78", 3}));
    // Fields are combined in order, so swapping name and type does not collide by design.
    EXPECT_NE(std::hash<SMCKeyDescriptor>{}({"TC0P", "flt ", 4}),
              std::hash<SMCKeyDescriptor>{}({"flt ", "TC0P", 4}));
}

}  // namespace
}  // namespace orrelin
