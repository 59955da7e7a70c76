/*
 * Holds a fixed table of image list descriptions and applies a chosen one to a list component. A
 * caller gets a row by name from find, or walks them all with getAll, and then calls
 * setUpClosedButtonList on that row. The rows are static constants, so the returned pointers stay
 * valid for the whole run and are not to be freed.
 */
#include "panels/ImageListSource.h"

#include "panels/GenericImageList.h"

namespace
{
const ImageListSource sources[] = {
    { "shapeImageList", "Thumbnail_Shapes", "Shapes", "Tile Shapes", 3, "199, 464, left + 35, top + 35", 35 },
    { "aspectImageList", "Thumbnail_Aspect_Shapes", "", "Photo Aspect", 3, "209, 15, left + 24, top + 24", 24 },
    { "backgroundPaperImageList", "Thumbnail_ScrapbookPapers", "ScrapbookPapers", "Papers", 3,
      "197, 32, left + 30, top + 30", 30 },
    { "addShapeImageList", "Thumbnail_Puzzle_Cutout", "Puzzle_Cutout", "Cutout Shape", 3,
      "102, 153, left + 24, top + 24", 24 },
    { "puzzleShapeImageList", "Thumbnail_Puzzle_Shapes", "Puzzle_Shapes", "Puzzle Style", 2,
      "180, 34, left + 50, top + 50", 50 },
    { "conformShapeImageList", "Thumbnail_Puzzle_Conform", "Puzzle_Conform", "Conform Shape", 3,
      "102, 218, left + 24, top + 24", 24 },
};
} // namespace

const ImageListSource* ImageListSource::getAll (int& count) noexcept
{
    count = (int) std::size (sources);
    return sources;
}

const ImageListSource* ImageListSource::find (const juce::String& listName) noexcept
{
    for (auto& source : sources)
        if (listName == source.listName)
            return &source;

    // The comparison is exact and case-sensitive, so test for null before using the row.
    return nullptr;
}

void ImageListSource::setUpClosedButtonList (GenericImageList& list, juce::Component& panel,
                                             GenericImageListCallback* owner) const
{
    panel.addAndMakeVisible (list);
    // The four parts are left, top, right and bottom: "197, 32, left + 30, top + 30" gives a 30 x
    // 30 square at (197, 32).
    list.setBounds (juce::String (closedButtonBounds));
    list.setName (listName);
    list.setImageSource (thumbnailGroup, "");
    list.rowCount = 0;
    list.hasClosedButton = true;
    list.showsSelectionFrame = true;
    list.showsItemNumbers = true;
    list.title = title;
    list.callback = owner;
    list.setSize (closedButtonSize, closedButtonSize);
    // Setting the columns builds the list, so it comes last, once the options are set; the build it
    // makes is the one rebuildAndSelect would make.
    list.setColumnCount (columns);
}
