// The call-out's drawing and placement, the scale-to-fill button and the image well, without a display.

#include "toolkit/SxCallOutBox.h"
#include "toolkit/SxCustomImageComponent.h"
#include "toolkit/SxScaleToFillImageButton.h"

#include "imaging/SxImageLoading.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxUserDefaults.h"
#include "toolkit/PixelChecks.h"
#include "toolkit_support/RecordingHost.h"
#include "toolkit_support/Snapshot.h"

#include "harness/TestHarness.h"

#include <gtest/gtest.h>

using namespace juce;
using tessaly::test::colourNear;

namespace
{
// A component that does nothing but take a size when built. A plain component starts at 0 x 0, and
// a call-out is laid out around its content, so the content needs its size before the box is
// constructed.
struct Sized : public Component
{
    Sized (int w, int h) { setSize (w, h); }
};

// Fills itself with one opaque dark grey, so a picture of the whole parent has a known ground
// behind translucent parts and text.
struct Backdrop : public Component
{
    void paint (Graphics& g) override { g.fillAll (Colour (45, 47, 50)); }
};

// The layout and drawing of every call-out below: a 600 x 400 parent.
struct CallOutScene
{
    // Declared before the content, so it is destroyed after it. Tests declare their boxes after
    // the scene, which makes the boxes go first of all.
    Backdrop parent;
    Sized content { 100, 60 };

    CallOutScene() { parent.setSize (600, 400); }

    // Detaches whatever is still inside without deleting it: the children are members or locals of
    // a test, not owned by the parent.
    ~CallOutScene() { parent.removeAllChildren(); }
};
} // namespace

// Runs the same placement at full and half opacity. The content paints nothing itself, so the
// pixel at its centre shows the bubble's own fill, and the outline can be told apart from the fill
// by its alpha.
TEST (SxCallOutBox, PaintFillsTheOutlineAtTheOpacityThenStrokesItInWhite)
{
    for (const float opacity : { 1.0f, 0.5f })
    {
        SCOPED_TRACE (opacity);
        CallOutScene scene;
        // The bottom edge is at y 40 in a parent 400 high, which leaves ample room for the 60-high
        // content below.
        const Rectangle<int> target (250, 20, 40, 20);
        SxCallOutBox box (scene.content, target, &scene.parent, false);
        box.backgroundOpacity = opacity;

        // The box's bounds include a border round the content in which the arrow is drawn, so its
        // top edge may overlap the target by up to that border.
        ASSERT_GE (box.getY(), target.getBottom() - box.getBorderSize()) << "opens below the target";
        const auto image = tessaly::test::paintAlone (box);
        // The content is a child of the box. Its area is converted to box coordinates, because the
        // image pixels are counted from the box's top left corner.
        const auto body = box.getLocalArea (&scene.content, scene.content.getLocalBounds());

        EXPECT_TRUE (colourNear (image.getPixelAt (body.getCentreX(), body.getCentreY()),
                                 Colour::greyLevel (0.23f).withAlpha (opacity)));

        // The stroke, 2 px wide on the edge of the content's area widened by 4.5.
        const auto edge = image.getPixelAt (body.getX() - 5, body.getCentreY());
        // The pixel at body.getX() - 5 covers -5 to -4 from the content, and the stroke covers
        // -5.5 to -3.5, so the pixel lies wholly inside the stroke.
        EXPECT_GT (edge.getRed(), 200) << edge.toDisplayString (true);
        // At opacity 0.5 the fill alone would give an alpha of about 128. The higher bound shows
        // that the white line does not fade along with the background.
        EXPECT_GE (edge.getAlpha(), 202);

        EXPECT_EQ (image.getPixelAt (0, box.getHeight() - 1).getAlpha(), 0) << "the corner is outside the bubble";

        // The arrow reaches up toward the target.
        const auto tip = target.getCentre().withY (target.getBottom()) - box.getPosition();
        // The tip is the middle of the target's bottom edge, (270, 40) in the parent, moved into
        // box coordinates. The sample is taken 6 pixels further down, inside the arrow and not at
        // its point.
        EXPECT_GT (image.getPixelAt (tip.x, tip.y + 6).getAlpha(), 0);
    }
}

// Compares the last constructor argument false (stock placement) and true (vertical only) for the
// same target. In the first case the target spans y 180 to 220 of 400, which leaves 180 above and
// 180 below for content 300 high.
TEST (SxCallOutBox, VerticalOnlyOpensBelowOrAboveWhereTheStockBoxOpensSideways)
{
    struct Case
    {
        const char* what;
        Rectangle<int> target;
        int contentHeight;
        // What the stock box does with this target: true expects it to the left, false expects it
        // below.
        bool stockOpensLeft;
    };

    // Tall content beside the right edge: neither below nor above fits, so the stock box goes left.
    const Case cases[] = { { "beside the right edge", { 560, 180, 30, 40 }, 300, true },
                           { "room below", { 250, 20, 40, 20 }, 60, false } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        CallOutScene scene;
        scene.content.setSize (100, c.contentHeight);

        {
            // The inner scope destroys this box before the second one is built. Both take the same
            // content, and a component can have only one parent at a time.
            SxCallOutBox stock (scene.content, c.target, &scene.parent, false);
            if (c.stockOpensLeft)
                EXPECT_LE (stock.getRight(), c.target.getX() + stock.getBorderSize()) << stock.getBounds().toString();
            else
                EXPECT_GE (stock.getY(), c.target.getBottom() - stock.getBorderSize());
        }

        SxCallOutBox vertical (scene.content, c.target, &scene.parent, true);
        const auto bounds = vertical.getBounds();
        // The target's centre must lie within the box's width, but not necessarily at its middle.
        // Content 100 wide centred on x 575 would reach at least 625, past the parent's 600, so
        // the box has to shift left to pass the containment check below.
        EXPECT_LE (bounds.getX(), c.target.getCentreX()) << bounds.toString();
        EXPECT_GE (bounds.getRight(), c.target.getCentreX()) << "centred on the target, below or above it";
        EXPECT_TRUE (scene.parent.getLocalBounds().contains (bounds));
    }
}

TEST (SxCallOutBox, ShowingCallOutSnapshot)
{
    CallOutScene scene;
    Label text ("text", "Call-out content");
    text.setColour (Label::textColourId, Colours::white);
    text.setSize (160, 40);
    // Opens under a target near the top of the parent. The box is declared after the label and is
    // therefore destroyed before it.
    SxCallOutBox box (text, { 280, 40, 40, 24 }, &scene.parent, true);
    // Renders the parent and not the box alone, so the result includes the backdrop round the
    // bubble. The snapshot written next is for viewing; the assertion reads this image.
    const auto image = tessaly::test::renderWithSoftwareRenderer (scene.parent);
    tessaly::test::writeSnapshot (scene.parent, "call-out.png");
    // Below the text, inside the content's area.
    EXPECT_TRUE (
        colourNear (image.getPixelAt (box.getX() + box.getBorderSize() + 2, box.getY() + box.getBorderSize() + 37),
                    Colour::greyLevel (0.23f)));
    scene.parent.removeChildComponent (&box);
}

//==============================================================================
namespace
{
// A picture of three colours across: red before x = w * 3/8, green up to w * 5/8, blue after.
Image threeStripes (int w, int h)
{
    // Cleared and held in plain memory, so setPixelAt works without a display or a native image
    // type.
    Image image (Image::ARGB, w, h, true, SoftwareImageType());

    // Comparing x * 8 with w * 3 and w * 5 keeps the borders in whole numbers. For w = 400, red
    // covers 0 to 149, green 150 to 249 and blue 250 to 399.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixelAt (x, y, x * 8 < w * 3 ? Colours::red : (x * 8 < w * 5 ? Colours::lime : Colours::blue));

    return image;
}

// Calls the paint routine directly with hovered and pressed both false. The image starts
// transparent and has the button's size, so image and button coordinates are the same.
Image paintButton (SxScaleToFillImageButton& button)
{
    Image image (Image::ARGB, button.getWidth(), button.getHeight(), true, SoftwareImageType());
    Graphics g (image);
    button.paintButton (g, false, false);
    return image;
}

// Keeps the dropped paths in order of arrival, so a test can see both which file was passed on and
// how many were.
struct DropRecorder : public SxScaleToFillImageButtonCallback
{
    void imageFileDropped (const String& path) override { paths.add (path); }
    StringArray paths;
};
} // namespace

// Checks where the picture lands in a 100 x 100 button for each combination of rescaling and kept
// proportions. The result may start at negative coordinates, because covering the button means
// letting the longer side stick out equally at both ends.
TEST (SxScaleToFillImageButton, CoversTheButtonWhenItKeepsProportions)
{
    struct Case
    {
        const char* what;
        int imageW, imageH;
        bool rescale, keep;
        Rectangle<int> expected;
    };

    // Covering takes the larger of the two scales: for 400 x 100 that is max(0.25, 1) = 1, so the
    // size stays and x is (100 - 400) / 2 = -150. Unscaled, 40 x 20 is just centred: (100 - 40) /
    // 2 = 30 and (100 - 20) / 2 = 40.
    const Case cases[] = { { "wide, kept", 400, 100, true, true, { -150, 0, 400, 100 } },
                           { "tall, kept", 100, 400, true, true, { 0, -150, 100, 400 } },
                           { "wide, stretched", 400, 100, true, false, { 0, 0, 100, 100 } },
                           { "not rescaled", 40, 20, false, true, { 30, 40, 40, 20 } } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SxScaleToFillImageButton button ("fill");
        button.setSize (100, 100);
        const auto picture = threeStripes (c.imageW, c.imageH);
        // The first false keeps the button at 100 x 100 instead of letting it adopt the picture's
        // size, which the expected rectangles depend on.
        button.setImages (false, c.rescale, c.keep, picture, 1.0f, {}, picture, 1.0f, {}, picture, 1.0f, {});

        const auto image = paintButton (button);
        EXPECT_EQ (button.getImageBounds(), c.expected);

        // With x offset -150, button columns 0 to 99 show picture columns 150 to 249. That is
        // exactly the green stripe, so red or blue at either edge would reveal a shift.
        if (c.expected == Rectangle<int> (-150, 0, 400, 100))
        {
            // Only the middle part shows, and it covers the button edge to edge.
            for (const int x : { 0, 50, 99 })
                EXPECT_TRUE (colourNear (image.getPixelAt (x, 50), Colours::lime, 8)) << x;
            EXPECT_TRUE (colourNear (image.getPixelAt (0, 0), Colours::lime, 8));
        }
    }
}

// The opacities are the signal here: 0.2 for the normal picture and 1.0 for hovered and pressed.
// The alpha of one white pixel then tells which state was drawn.
TEST (SxScaleToFillImageButton, DrawsTheHoverStateOnlyWhileEnabled)
{
    SxScaleToFillImageButton button ("fill");
    button.setSize (10, 10);
    Image picture (Image::ARGB, 10, 10, true, SoftwareImageType());
    picture.clear (picture.getBounds(), Colours::white);
    button.setImages (false, true, true, picture, 0.2f, {}, picture, 1.0f, {}, picture, 1.0f, {});

    // Passes hovered as true in both calls, so the enabled flag is the only difference between
    // them. A fresh transparent image each time keeps one paint from adding to the last.
    auto paintOver = [&]
    {
        Image image (Image::ARGB, 10, 10, true, SoftwareImageType());
        Graphics g (image);
        button.paintButton (g, true, false);
        return image.getPixelAt (5, 5).getAlpha();
    };

    EXPECT_EQ (paintOver(), 255);
    button.setEnabled (false);
    // The normal opacity 0.2, which the framework's look dims to 0.3 of that while disabled.
    EXPECT_NEAR (paintOver(), 15, 2) << "a disabled button draws as neither hovered nor pressed";
}

TEST (SxScaleToFillImageButton, AcceptsTheNinePictureTypesOnlyWhenDropsAreOn)
{
    // Mixed upper and lower case on purpose: the match must ignore case.
    const StringArray accepted { "a.JPG", "b.png", "c.Jpeg", "d.tif", "e.TIFF", "f.nef", "g.Cr2", "h.psd", "i.BMP" };
    SxScaleToFillImageButton button ("drop");
    DropRecorder recorder;
    button.dropCallback = &recorder;

    for (auto& name : accepted)
        EXPECT_FALSE (button.isInterestedInFileDrag ({ name })) << "drops are off: " << name;

    button.acceptsFileDrops = true;

    for (auto& name : accepted)
        EXPECT_TRUE (button.isInterestedInFileDrag ({ name })) << name;

    EXPECT_FALSE (button.isInterestedInFileDrag ({}));
    // The last extension decides, so "a.jpg.txt" is refused, and a bare "jpg" without a dot has no
    // extension at all.
    EXPECT_FALSE (button.isInterestedInFileDrag ({ "notes.txt", "a.jpg.txt", "jpg" }));
    // One acceptable name in the list is enough to show interest, even when it is not the first.
    EXPECT_TRUE (button.isInterestedInFileDrag ({ "notes.txt", "photo.jpg" }));

    // Both names qualify, yet the callback hears of the first one only.
    button.filesDropped ({ "/tmp/one.png", "/tmp/two.png" }, 0, 0);
    EXPECT_EQ (recorder.paths, StringArray ("/tmp/one.png"));
}

//==============================================================================
namespace
{
// Writes each notification as a line into a log shared with the other listener, so the order
// across both listeners can be compared as one list.
struct WellListener : public SxCustomImageComponentCallback
{
    WellListener (const String& n, bool wants, StringArray& sharedLog) : name (n), wantsData (wants), log (sharedLog) {}

    bool wantsImageData() override { return wantsData; }

    // The image can be null: a listener that answers false to wantsImageData gets only the path,
    // and closing the well sends null to both kinds.
    void customImageLoaded (SxImageRgbaBytes* image, const String& path) override
    {
        const auto size = image != nullptr ? String (image->getWidth()) + "x" + String (image->getHeight()) : "null";
        // Only the file name is logged, since the folder differs from run to run. An empty path
        // adds nothing after the space, which is why some expected lines end in a blank.
        log.add (name + " loaded " + size + " " + File (path).getFileName());
    }

    void customImageRemoved() override { log.add (name + " removed"); }
    void customImageClosing() override { log.add (name + " closing"); }

    String name;
    bool wantsData;
    StringArray& log;
};

// Stands in for the file dialog while it is in scope and answers with a fixed file. It also
// records the start folders and the patterns it was asked with.
struct AnsweringChooser : public ImageFileChooser
{
    // Installing returns the chooser that was active before, and the destructor puts that one
    // back. Nested instances must therefore be destroyed in reverse order of creation, as scopes
    // do.
    explicit AnsweringChooser (File f) : answer (std::move (f)), previous (setImageFileChooser (this)) {}
    ~AnsweringChooser() override { setImageFileChooser (previous); }

    File chooseFile (const File& start, const String& patterns) override
    {
        startFolders.add (start.getFullPathName());
        lastPatterns = patterns;
        return answer;
    }

    File answer;
    ImageFileChooser* previous;
    StringArray startFolders;
    String lastPatterns;
};

// A well in a 256-wide column, with two listeners: the first wants the pixels, the second only paths.
struct WellScene
{
    // The column gets its width before the well is added, because the well's row is laid out from
    // the width of its parent. The folder name is made unique, so scenes do not share files.
    WellScene()
    {
        column.setSize (256, 100);
        column.addAndMakeVisible (well);
        well.listeners = { &first, &second };
        folder = tessaly::test::getTemporaryHome().getChildFile ("wells").getNonexistentSibling();
        folder.createDirectory();
    }

    ~WellScene()
    {
        column.removeChildComponent (&well);
        folder.deleteRecursively();
    }

    // The stream is closed when the function returns, so the picture is complete on disk before
    // the caller loads it. Use a name once per scene: opening an existing file for output would
    // append to it.
    File writePng (const String& name, const Image& image)
    {
        auto file = folder.getChildFile (name);
        FileOutputStream out (file);
        PNGImageFormat().writeImageToStream (image, out);
        return file;
    }

    Backdrop column;
    SxCustomImageComponent well { "Texture" };
    // Declared before the listeners, which hold a reference to it.
    StringArray log;
    WellListener first { "A", true, log }, second { "B", false, log };
    File folder;
};

// Ten stripes get ten hues spaced 0.1 apart, so neighbouring stripes cannot be confused within the
// small tolerance used.
Colour stripeColour (int stripe) { return Colour::fromHSV ((float) stripe / 10.0f, 1.0f, 1.0f, 1.0f); }
} // namespace

// The row is 60 high and as wide as its column. Caption and picture button are placed from the
// right edge, hence the "256 - n" form, while the close button sits at the top left. With no
// picture, the thumbnail is null even though the button shows a placeholder.
TEST (SxCustomImageComponent, BuildsTheRowWithThePlaceholderAndNoCloseButton)
{
    WellScene scene;
    auto& well = scene.well;

    EXPECT_EQ (well.getBounds(), Rectangle<int> (0, 0, 256, 60));
    EXPECT_EQ (well.captionLabel->getName(), "SxLabelColorPickerLabel");
    EXPECT_EQ (well.captionLabel->getBounds(), Rectangle<int> (256 - 220, 25, 150, 23));
    EXPECT_EQ (well.imageButton->getName(), "SxCustomImageComponentButton");
    EXPECT_EQ (well.imageButton->getBounds(), Rectangle<int> (256 - 55, 10, 50, 50));
    EXPECT_EQ (well.closeButton->getName(), "SxCustomImageComponentCloseButton");
    EXPECT_EQ (well.closeButton->getBounds(), Rectangle<int> (0, 0, 23, 23));
    EXPECT_FALSE (well.hasImage);
    EXPECT_FALSE (well.closeButton->isVisible());
    EXPECT_TRUE (well.getThumbnail().isNull());
}

TEST (SxCustomImageComponent, ThumbnailsCoverTheSquareFromTheMiddleOfThePicture)
{
    WellScene scene;
    auto& well = scene.well;

    // Ten 100-pixel stripes; the middle 500 x 500 holds stripes 2 (from x 250) to 7.
    SxImageRgbaBytes wide (1000, 500);
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 1000; ++x)
        {
            // The packed value holds alpha in the lowest byte, then red, green and blue upwards.
            const auto c = stripeColour (x / 100);
            wide.setPixel (0xffu | ((uint32) c.getRed() << 8) | ((uint32) c.getGreen() << 16) |
                               ((uint32) c.getBlue() << 24),
                           x, y);
        }

    well.setRgbaImage (&wide);
    const auto thumb = well.getThumbnail();
    // A 500-pixel square shrinks to 200, a factor of 2.5. Thumbnail x 10 comes from picture x 275
    // (stripe 2), 50 from 375 (3), 130 from 575 (5) and 190 from 725 (7).
    ASSERT_EQ (thumb.getWidth(), 200);
    ASSERT_EQ (thumb.getHeight(), 200);
    EXPECT_TRUE (well.hasImage);
    EXPECT_TRUE (well.closeButton->isVisible());

    // Thumbnail x maps to picture x 250 + 2.5 x.
    for (const auto& [x, stripe] : std::vector<std::pair<int, int>> { { 10, 2 }, { 50, 3 }, { 130, 5 }, { 190, 7 } })
        EXPECT_TRUE (colourNear (thumb.getPixelAt (x, 100), stripeColour (stripe), 3)) << x;
    // Column 100 starts at picture x 500, where stripe 5 begins. The first and last rows must hold
    // the same colour, since the square is filled and not letterboxed.
    EXPECT_TRUE (colourNear (thumb.getPixelAt (100, 0), stripeColour (5), 3)) << "no band above";
    EXPECT_TRUE (colourNear (thumb.getPixelAt (100, 199), stripeColour (5), 3)) << "no band below";

    // Twice as high as wide, so this time the crop is vertical: rows 20 to 59 remain, enlarged
    // five times. Thumbnail row 10 comes from row 22 (value 64) and row 190 from row 58 (value
    // 200).
    SxImageAlphaByte mask (40, 80);
    for (int y = 0; y < 80; ++y)
        std::fill_n (mask.getRow (y), 40, (uint8) (y < 40 ? 64 : 200));

    well.setAlphaImage (&mask);
    const auto grey = well.getThumbnail();
    EXPECT_EQ (grey.getPixelAt (100, 10), Colour (64, 64, 64)) << "the middle 40 x 40 from row 20";
    EXPECT_EQ (grey.getPixelAt (100, 190), Colour (200, 200, 200));

    // A null image empties the well, and the close button disappears with the picture.
    well.setRgbaImage (nullptr);
    EXPECT_FALSE (well.hasImage);
    EXPECT_FALSE (well.closeButton->isVisible());
}

TEST (SxCustomImageComponent, LoadingTellsListenersInOrderAndBadFilesChangeNothing)
{
    WellScene scene;
    auto& well = scene.well;
    const auto png = scene.writePng ("stripes.png", threeStripes (640, 320));

    auto text = scene.folder.getChildFile ("notes.txt");
    text.replaceWithText ("not a picture");
    // A directory with a picture extension shows that the name alone does not make a file
    // loadable.
    auto folderNamedJpg = scene.folder.getChildFile ("folder.jpg");
    folderNamedJpg.createDirectory();

    for (auto& bad : { text, folderNamedJpg, scene.folder.getChildFile ("missing.png") })
    {
        // Notification is requested, so the empty log afterwards proves that a failed load is
        // silent and not merely unreported by choice.
        well.loadImageFile (bad.getFullPathName(), true);
        EXPECT_FALSE (well.hasImage) << bad.getFileName();
    }
    EXPECT_TRUE (scene.log.isEmpty()) << scene.log.joinIntoString ("; ");

    well.loadImageFile (png.getFullPathName(), true);
    // The first listener gets the pixels at full size, not the thumbnail. The second gets null
    // because it declined image data, but still learns the path.
    EXPECT_EQ (scene.log, StringArray ({ "A loaded 640x320 stripes.png", "B loaded null stripes.png" }));
    EXPECT_TRUE (well.hasImage);
    EXPECT_TRUE (well.closeButton->isVisible());
    EXPECT_TRUE (colourNear (well.getThumbnail().getPixelAt (100, 100), Colours::lime, 3));

    scene.log.clear();
    well.loadImageFile (png.getFullPathName(), false);
    EXPECT_TRUE (scene.log.isEmpty()) << "without notify only the thumbnail changes";

    // Close: everyone hears closing first, then the cleared image.
    well.buttonClicked (well.closeButton);
    // Closing runs in two full rounds over the listeners, not in pairs per listener. The second
    // round carries a null image and an empty path.
    EXPECT_EQ (scene.log, StringArray ({ "A closing", "B closing", "A loaded null ", "B loaded null " }));
    EXPECT_FALSE (well.hasImage);
    EXPECT_FALSE (well.closeButton->isVisible());
}

TEST (SxCustomImageComponent, DropsLoadTheFirstAcceptedRegularFile)
{
    WellScene scene;
    auto& well = scene.well;
    const auto png = scene.writePng ("dropped.png", threeStripes (80, 40));
    auto text = scene.folder.getChildFile ("readme.txt");
    text.replaceWithText ("text");
    auto folderNamedPng = scene.folder.getChildFile ("album.png");
    folderNamedPng.createDirectory();

    // The usable picture comes last, behind a text file and a directory named like a picture, so
    // the drop has to skip both to reach it.
    const StringArray files { text.getFullPathName(), folderNamedPng.getFullPathName(), png.getFullPathName() };
    EXPECT_TRUE (well.isInterestedInFileDrag (files));
    // Interest is judged by name alone: this file does not exist. Whether an entry is a regular
    // file matters only at the drop.
    EXPECT_TRUE (well.isInterestedInFileDrag ({ "x.BMP" }));
    EXPECT_FALSE (well.isInterestedInFileDrag ({ text.getFullPathName() }));
    EXPECT_FALSE (well.isInterestedInFileDrag ({}));

    well.filesDropped (files, 10, 10);
    EXPECT_EQ (scene.log, StringArray ({ "A loaded 80x40 dropped.png", "B loaded null dropped.png" }));
    EXPECT_TRUE (well.hasImage);
}

TEST (SxCustomImageComponent, TheOpenPanelStartsInTheLastFolderAndACancelIsReported)
{
    WellScene scene;
    auto& well = scene.well;
    const auto png = scene.writePng ("chosen.png", threeStripes (30, 30));
    // The folder is stored as a URL string, not as a path, and the chooser receives it converted
    // back to a path.
    SxUserDefaults::setString ("LastDirectory", URL (scene.folder).toString (false));

    {
        // An empty File is the chooser's way of saying that the user cancelled.
        AnsweringChooser cancel { File() };
        well.buttonClicked (well.imageButton);
        EXPECT_EQ (cancel.startFolders, StringArray (scene.folder.getFullPathName()));
        EXPECT_TRUE (cancel.lastPatterns.contains ("*.NEF") && cancel.lastPatterns.contains ("*.psd"));
    }
    EXPECT_EQ (scene.log, StringArray ({ "A removed", "B removed" }));
    EXPECT_FALSE (well.hasImage);

    scene.log.clear();
    auto other = scene.folder.getChildFile ("other");
    other.createDirectory();
    auto moved = other.getChildFile ("chosen.png");
    // The copy lives in a different folder, so the check on the stored folder at the end can tell
    // a new value from the old one.
    ASSERT_TRUE (png.copyFileTo (moved));
    {
        AnsweringChooser choose { moved };
        well.openImagePanel();
    }
    EXPECT_EQ (scene.log, StringArray ({ "A loaded 30x30 chosen.png", "B loaded null chosen.png" }));
    EXPECT_EQ (SxUserDefaults::getString ("LastDirectory"), URL (other).toString (false));
}

TEST (SxCustomImageComponent, EmptyAndFullSnapshots)
{
    WellScene scene;
    scene.column.setSize (256, 60);
    tessaly::test::writeSnapshot (scene.column, "image-well-empty.png");

    // Of 300 x 200 the middle 200 x 200 is used, with green in its centre. The picture button
    // covers x 201 to 250 and y 10 to 59, so (226, 35) below is its middle.
    scene.well.loadImageFile (scene.writePng ("full.png", threeStripes (300, 200)).getFullPathName(), false);
    const auto image = tessaly::test::renderWithSoftwareRenderer (scene.column);
    tessaly::test::writeSnapshot (scene.column, "image-well-full.png");
    EXPECT_TRUE (colourNear (image.getPixelAt (256 - 30, 35), Colours::lime, 40)) << "the thumbnail shows";
    EXPECT_TRUE (scene.well.closeButton->isVisible());
}
