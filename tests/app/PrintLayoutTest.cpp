// The page layout of a printed image: no margins, one scale that fits, centred, turned by aspect.

#include "app/PageLayout.h"

#include <gtest/gtest.h>

namespace
{
constexpr double a4Width = 595.276, a4Height = 841.89;
constexpr double letterWidth = 612.0, letterHeight = 792.0;
} // namespace

TEST (PrintLayout, FitsTheWholeImageCentredWithoutMargins)
{
    enum Fills
    {
        width,
        height
    };

    struct Case
    {
        const char* name;
        int imageWidth, imageHeight;
        double paperWidth, paperHeight;
        bool landscape;
        Fills fills;
    };

    const Case cases[] = {
        { "3000 x 2000 on A4", 3000, 2000, a4Width, a4Height, true, width },
        { "2000 x 3000 on A4", 2000, 3000, a4Width, a4Height, false, height },
        { "square on A4", 1500, 1500, a4Width, a4Height, false, width },
        { "10 x 10 scaled up", 10, 10, a4Width, a4Height, false, width },
        { "3000 x 2000 on Letter", 3000, 2000, letterWidth, letterHeight, true, width },
        { "2000 x 3000 on Letter", 2000, 3000, letterWidth, letterHeight, false, height },
        { "paper given turned", 2000, 3000, a4Height, a4Width, false, height },
        { "panorama on A4", 9000, 1000, a4Width, a4Height, true, width },
        { "tall strip on Letter", 300, 4000, letterWidth, letterHeight, false, height },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto layout = PageLayout::forPaper (c.imageWidth, c.imageHeight, c.paperWidth, c.paperHeight);

        EXPECT_EQ (layout.landscape, c.landscape);
        const double longSide = std::max (c.paperWidth, c.paperHeight);
        const double shortSide = std::min (c.paperWidth, c.paperHeight);
        EXPECT_DOUBLE_EQ (layout.pageWidth, c.landscape ? longSide : shortSide);
        EXPECT_DOUBLE_EQ (layout.pageHeight, c.landscape ? shortSide : longSide);

        for (double margin : { layout.marginLeft, layout.marginTop, layout.marginRight, layout.marginBottom })
            EXPECT_EQ (margin, 0.0);

        // One scale both ways: the aspect is kept.
        EXPECT_NEAR (layout.width / c.imageWidth, layout.scale, 1e-12);
        EXPECT_NEAR (layout.height / c.imageHeight, layout.scale, 1e-12);

        // It touches the two edges it fills, and never passes the other two.
        if (c.fills == width)
        {
            EXPECT_NEAR (layout.width, layout.pageWidth, 1e-9);
            EXPECT_LE (layout.height, layout.pageHeight + 1e-9);
        }
        else
        {
            EXPECT_NEAR (layout.height, layout.pageHeight, 1e-9);
            EXPECT_LE (layout.width, layout.pageWidth + 1e-9);
        }

        // Equal bands left and right, above and below.
        EXPECT_GE (layout.x, -1e-9);
        EXPECT_GE (layout.y, -1e-9);
        EXPECT_NEAR (layout.x, layout.pageWidth - (layout.x + layout.width), 1e-9);
        EXPECT_NEAR (layout.y, layout.pageHeight - (layout.y + layout.height), 1e-9);
    }
}

TEST (PrintLayout, HandWorkedPlacements)
{
    // 3000 x 2000 across A4 landscape: 841.89 wide, so 561.26 high and bands of 17.008.
    const auto a4 = PageLayout::forPaper (3000, 2000, a4Width, a4Height);
    EXPECT_NEAR (a4.scale, 0.28063, 1e-5);
    EXPECT_NEAR (a4.height, 561.26, 1e-2);
    EXPECT_NEAR (a4.y, 17.008, 1e-3);
    EXPECT_EQ (a4.x, 0.0);

    // 10 x 10 on Letter portrait: 61.2 points a pixel, 90 points above and below.
    const auto small = PageLayout::forPaper (10, 10, letterWidth, letterHeight);
    EXPECT_DOUBLE_EQ (small.scale, 61.2);
    EXPECT_DOUBLE_EQ (small.y, 90.0);
}

TEST (PrintLayout, APageThatWasTurnedByHandStillFitsAndCentres)
{
    // The user may print a landscape image on a portrait page: it fits the width then.
    const auto layout = PageLayout::onPage (3000, 2000, a4Width, a4Height);
    EXPECT_FALSE (layout.landscape);
    EXPECT_NEAR (layout.width, a4Width, 1e-9);
    EXPECT_NEAR (layout.y, (a4Height - 2000 * a4Width / 3000) / 2, 1e-9);

    // Nothing to place: no scale, no area.
    const auto empty = PageLayout::onPage (0, 10, a4Width, a4Height);
    EXPECT_EQ (empty.scale, 0.0);
    EXPECT_EQ (empty.width, 0.0);
}
