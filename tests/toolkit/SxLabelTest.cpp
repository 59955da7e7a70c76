/*
 * Checks that a label keeps its name and text and that its measured width is the text's width plus
 * a border allowance, with trailing spaces included.
 */
#include "toolkit/SxLabel.h"

#include <gtest/gtest.h>

TEST (SxLabel, NameAndTextComeFromTheConstructor)
{
    SxLabel label ("captionLabel", "Bevel Size");
    EXPECT_EQ (label.getName(), "captionLabel");
    EXPECT_EQ (label.getText(), "Bevel Size");
}

TEST (SxLabel, TextWidthIsThePinnedFontWidthPlusTheBorder)
{
    // Widths of DejaVu Sans at the label's 15-pixel font, the face the test harness pins.
    SxLabel empty ("", "");
    EXPECT_EQ (empty.getTextWidth(), 5);

    SxLabel caption ("", "Bevel Size");
    const int captionWidth = caption.getTextWidth();
    // One pixel of slack covers the difference between truncating and rounding the text width.
    EXPECT_NEAR (captionWidth, 5 + (int) juce::Font (15.0f).getStringWidthFloat ("Bevel Size"), 1);

    SxLabel trailing ("", "Bevel Size   ");
    EXPECT_GT (trailing.getTextWidth(), captionWidth + 10) << "trailing spaces count";

    caption.setBorderSize ({ 1, 12, 1, 12 });
    // Only one side's border enters the width: 5 is replaced by 12, not by 24.
    EXPECT_EQ (caption.getTextWidth(), captionWidth - 5 + 12);
}
