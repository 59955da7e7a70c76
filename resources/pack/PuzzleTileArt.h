#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

//==============================================================================
/**
    The jigsaw tiles of "Puzzle_Shapes": windows of a periodic pattern of light pieces parted by dark
    cut lines, every inner edge carrying a knob or its matching blank.

    The table in the source is the one place that fixes each tile's native size, period and pieces
    per period; the layer stamps copies of a tile overlapping by its step vector, so the period is
    the tile size less that overlap.
*/
struct PuzzleTileArt
{
    struct Style
    {
        const char* itemName; // stored with ".png"
        int tileWidth, tileHeight;
        int cellWidth, cellHeight; // one piece's cell
        int columns, rows;         // cells in one period (for the staggered style: in one lattice cell)
        int overlapX, overlapY;    // the layer's step vector ÷ k: Bx0, By0
        float kMin, kMax;          // k at puzzle size 0 and 1
        float lineWidth;           // native cut-line width
        bool staggered, round;
        unsigned seed;

        int periodX() const noexcept { return columns * cellWidth; }
        int periodY() const noexcept { return rows * cellHeight; }
        int piecesPerPeriod() const noexcept;
    };

    /** Styles 0 to 5, in the order the layer's style number picks them. */
    static const std::vector<Style>& styles();

    /** The tile as a grey RGB image (pieces 255, lines 0). */
    static juce::Image drawTile (const Style& style);

    /** Region counts the layer would get on its largest sheet: an upper bound on a 5000 × 5000
        sheet at puzzle size 0, and a lower bound on 5000 × 3333 at size 1. */
    static int regionsAtSmallest (const Style& style);
    static int regionsAtLargest (const Style& style);

    /** Empty when the tile repeats exactly with its period across the band neighbouring copies
        share; otherwise what is wrong. */
    static juce::String checkPeriodicity (const Style& style, const juce::Image& tile);
};
