/*
 * Computes where an image lands on a printed page; forPaper first turns the sheet to suit the
 * image, then leaves the fitting to onPage.
 */
#include "app/PageLayout.h"

#include <algorithm>

PageLayout PageLayout::forPaper (int imageWidth, int imageHeight, double paperWidth, double paperHeight) noexcept
{
    const double shortSide = std::min (paperWidth, paperHeight);
    const double longSide = std::max (paperWidth, paperHeight);
    const bool landscape = isLandscapeFor (imageWidth, imageHeight);

    auto layout = landscape ? onPage (imageWidth, imageHeight, longSide, shortSide)
                            : onPage (imageWidth, imageHeight, shortSide, longSide);
    // onPage judges by the page's shape, which says portrait for square paper even when the image
    // is wide.
    layout.landscape = landscape;
    return layout;
}

PageLayout PageLayout::onPage (int imageWidth, int imageHeight, double pageWidth, double pageHeight) noexcept
{
    PageLayout layout;
    layout.landscape = pageWidth > pageHeight;
    layout.pageWidth = pageWidth;
    layout.pageHeight = pageHeight;

    if (imageWidth < 1 || imageHeight < 1 || pageWidth <= 0 || pageHeight <= 0)
        return layout;

    // Fit in both directions: the tighter of the two scales wins, so nothing is cut.
    layout.scale = std::min (pageWidth / imageWidth, pageHeight / imageHeight);
    // A 400 x 100 image on a 200 x 100 page gets scale 0.5, so it covers 200 x 50 at x 0, y 25.
    layout.width = imageWidth * layout.scale;
    layout.height = imageHeight * layout.scale;
    layout.x = (pageWidth - layout.width) / 2;
    layout.y = (pageHeight - layout.height) / 2;
    return layout;
}
