#pragma once

//==============================================================================
/**
    Where a printed image sits on its page: no margins, one uniform scale that fits the whole image
    on the page, centred both ways. All lengths are in the page's unit (points, device pixels, ...).
*/
struct PageLayout
{
    /** Landscape exactly when the image is wider than high (a square prints portrait). */
    static bool isLandscapeFor (int imageWidth, int imageHeight) noexcept { return imageWidth > imageHeight; }

    /** The layout on a sheet of this paper, turned by the image's aspect: the paper's size may be
        given either way round. */
    static PageLayout forPaper (int imageWidth, int imageHeight, double paperWidth, double paperHeight) noexcept;

    /** The layout on a page already turned as it prints (what a print context reports). */
    static PageLayout onPage (int imageWidth, int imageHeight, double pageWidth, double pageHeight) noexcept;

    bool landscape = false;
    /** The page as it prints, after turning. */
    double pageWidth = 0, pageHeight = 0;
    double marginLeft = 0, marginTop = 0, marginRight = 0, marginBottom = 0;
    /** Page units per image pixel, the same both ways. */
    double scale = 0;
    /** The image's rectangle on the page. */
    double x = 0, y = 0, width = 0, height = 0;
};
