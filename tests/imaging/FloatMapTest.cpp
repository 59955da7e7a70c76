/*
 * Checks a float map's zero fill, row-major layout, deep copies and empty sizes, and that
 * assigning from a borrowing map yields an owning one.
 */
#include "imaging/FloatMap.h"

#include <gtest/gtest.h>

TEST (FloatMap, OwnsZeroFilledDataAndCopiesDeeply)
{
    FloatMap map (3, 2);
    ASSERT_FALSE (map.isEmpty());
    EXPECT_TRUE (map.ownsData);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ (map.getValue (x, y), 0.0f);

    map.setValue (2, 1, 4.5f);
    // Row 1, column 2 of a map 3 wide: 1 * 3 + 2 = 5.
    EXPECT_EQ (map.data[5], 4.5f);
    EXPECT_EQ (map.getRow (1)[2], 4.5f);

    FloatMap copy (map);
    copy.setValue (2, 1, -1.0f);
    EXPECT_EQ (map.getValue (2, 1), 4.5f);

    // A borrowing map never frees the data it was given.
    float borrowed[2] { 1.0f, 2.0f };
    {
        FloatMap view;
        view.data = borrowed;
        view.width = 2;
        view.height = 1;
        map = view;
        // Assignment copies the borrowed values, so map stays valid once view is gone.
        EXPECT_TRUE (map.ownsData);
    }
    EXPECT_EQ (borrowed[1], 2.0f);
    EXPECT_EQ (map.getValue (1, 0), 2.0f);

    EXPECT_TRUE (FloatMap (0, 5).isEmpty());
    EXPECT_TRUE (FloatMap (-3, 5).isEmpty());
}
