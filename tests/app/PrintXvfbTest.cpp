// Printing through GTK's print operation: the exported page checked with poppler's tools, the modal
// state while the dialog is open, and the real dialog's printers.

#include "ControllerTestSupport.h"
#include "RenderTestPeer.h"

#include "layers/TestLayers.h"

#include <gtk/gtk.h>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tessaly::test;

namespace
{
/** Packed colours (alpha in the low byte): the quadrants top-left, top-right, bottom-left, bottom-right.
    The last is half transparent: the page shows it over white. */
constexpr juce::uint32 quadrants[4] = { 0x2828c8ffu, 0x3ca028ffu, 0xc83c1effu, 0x28c8dc80u };

/** The quadrant's colour as it prints: straight alpha over white paper. */
juce::Colour printedColour (juce::uint32 packed)
{
    const auto a = (int) (packed & 0xff);
    auto over = [a] (juce::uint32 c) { return (juce::uint8) (((int) c * a + 255 * (255 - a) + 127) / 255); };
    return juce::Colour (over ((packed >> 8) & 0xff), over ((packed >> 16) & 0xff), over ((packed >> 24) & 0xff));
}

SxImageRgbaBytes* makeQuadrants (int width, int height)
{
    auto* image = new SxImageRgbaBytes (width, height);

    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image->setPixel (quadrants[(y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0)], x, y);

    return image;
}

/** Standard output of the command, or a failure naming it. */
juce::String runTool (const juce::StringArray& command)
{
    juce::ChildProcess process;

    if (! process.start (command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        throw std::runtime_error (("cannot start " + command[0]).toStdString());

    const auto output = process.readAllProcessOutput();

    if (! process.waitForProcessToFinish (60000) || process.getExitCode() != 0)
        throw std::runtime_error ((command.joinIntoString (" ") + " failed: " + output).toStdString());

    return output;
}

struct PdfImage
{
    juce::String type;
    int width = 0, height = 0;
};

/** The rows of `pdfimages -list`. */
std::vector<PdfImage> listImages (const juce::File& pdf)
{
    std::vector<PdfImage> images;
    auto lines = juce::StringArray::fromLines (runTool ({ "pdfimages", "-list", pdf.getFullPathName() }));

    for (int i = 2; i < lines.size(); ++i)
    {
        auto fields = juce::StringArray::fromTokens (lines[i], " ", "");
        fields.removeEmptyStrings();

        if (fields.size() >= 5)
            images.push_back ({ fields[2], fields[3].getIntValue(), fields[4].getIntValue() });
    }

    return images;
}

/** The first and last row and column that are not paper white. */
juce::Rectangle<int> inkBounds (const juce::Image& page)
{
    int left = page.getWidth(), top = page.getHeight(), right = -1, bottom = -1;

    for (int y = 0; y < page.getHeight(); ++y)
        for (int x = 0; x < page.getWidth(); ++x)
            if (page.getPixelAt (x, y).getARGB() != 0xffffffffu)
            {
                left = std::min (left, x);
                right = std::max (right, x);
                top = std::min (top, y);
                bottom = std::max (bottom, y);
            }

    return right < 0 ? juce::Rectangle<int>()
                     : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
}

class PrintTest : public ControllerTest
{
protected:
    void SetUp() override
    {
        ControllerTest::SetUp();
        controller.initialise();
        controller.setSize (1024, 768);
        output = home.getChildFile ("print");
        ASSERT_TRUE (output.createDirectory());
    }

    void TearDown() override
    {
        deleteUnansweredAlerts (controller);
        ControllerTest::TearDown();
    }

    /** The quadrant picture as the original, its working image at the usual fitted size. */
    void openQuadrants (int width, int height)
    {
        const bool wide = width > height;
        RenderTestPeer::openImages (controller, makeQuadrants (width, height),
                                    makeQuadrants (wide ? 1401 : 934, wide ? 934 : 1401));
        controller.enableControls();
    }

    /** Exports and waits for the operation to end; false when it did not. */
    bool exportTo (const juce::File& pdf, const juce::String& paper = "iso_a4")
    {
        controller.exportPrintToPdf (pdf, paper);
        return pumpUntil ([&] { return ! controller.isPrinting(); }, 60000);
    }

    TessalyAppComponent controller;
    juce::File output;
};

using PrintXvfb = PrintTest;
} // namespace

//==============================================================================
TEST_F (PrintXvfb, TheExportedPageHoldsTheFullSizeRenderFittedAndCentred)
{
    TESSALY_REQUIRE_DISPLAY();

    struct Case
    {
        int width, height;
        const char* paper;
        const char* paperName;
        bool landscape;
    };

    for (const auto& c : { Case { 3000, 2000, "iso_a4", "A4", true }, Case { 2000, 3000, "iso_a4", "A4", false },
                           Case { 3000, 2000, "na_letter", "letter", true } })
    {
        SCOPED_TRACE (juce::String (c.width) + " x " + juce::String (c.height) + " on " + c.paperName);
        openQuadrants (c.width, c.height);
        const auto pdf =
            output.getChildFile (juce::String (c.width) + "x" + juce::String (c.height) + c.paper + ".pdf");

        ASSERT_TRUE (exportTo (pdf, c.paper));
        ASSERT_TRUE (controller.lastPrintError.isEmpty()) << controller.lastPrintError;
        EXPECT_EQ (controller.fullSizeRenderResult, nullptr) << "the full-size result goes with the operation";
        EXPECT_TRUE (controller.getControlsEnabled());

        // One page of the paper, turned by the image.
        const auto info = runTool ({ "pdfinfo", pdf.getFullPathName() });
        const auto pagesLine =
            info.fromFirstOccurrenceOf ("Pages:", false, false).upToFirstOccurrenceOf ("\n", false, false);
        EXPECT_EQ (pagesLine.trim(), "1") << info;
        const auto sizeLine =
            info.fromFirstOccurrenceOf ("Page size:", false, false).upToFirstOccurrenceOf ("\n", false, false);
        EXPECT_TRUE (sizeLine.containsIgnoreCase (c.paperName)) << sizeLine;
        const auto points = juce::StringArray::fromTokens (sizeLine.trim(), " ", "");
        const double pageWidth = points[0].getDoubleValue(), pageHeight = points[2].getDoubleValue();
        EXPECT_EQ (pageWidth > pageHeight, c.landscape) << sizeLine;

        // The full-size render itself, opaque: no soft mask beside it.
        const auto images = listImages (pdf);
        ASSERT_EQ (images.size(), 1u);
        EXPECT_EQ (images[0].type, "image");
        EXPECT_EQ (images[0].width, c.width);
        EXPECT_EQ (images[0].height, c.height);

        // The page at 72 dpi: touching two opposite edges, equal bands on the other two.
        const auto rasterBase = output.getChildFile ("page");
        runTool (
            { "pdftoppm", "-r", "72", "-png", "-singlefile", pdf.getFullPathName(), rasterBase.getFullPathName() });
        const auto page = juce::ImageFileFormat::loadFrom (rasterBase.withFileExtension ("png"));
        ASSERT_TRUE (page.isValid());
        EXPECT_EQ (page.getWidth(), (int) std::ceil (pageWidth));
        EXPECT_EQ (page.getHeight(), (int) std::ceil (pageHeight));

        const auto ink = inkBounds (page);
        const int bandBefore = c.landscape ? ink.getY() : ink.getX();
        const int bandAfter = c.landscape ? page.getHeight() - ink.getBottom() : page.getWidth() - ink.getRight();

        // The raster rounds the page up to whole pixels: the far edge may be the last partial one.
        if (c.landscape)
        {
            EXPECT_EQ (ink.getX(), 0);
            EXPECT_GE (ink.getRight(), (int) pageWidth);
        }
        else
        {
            EXPECT_EQ (ink.getY(), 0);
            EXPECT_GE (ink.getBottom(), (int) pageHeight);
        }

        EXPECT_GT (bandBefore, 5);
        EXPECT_LE (std::abs (bandBefore - bandAfter), 1) << bandBefore << " and " << bandAfter;

        for (int q = 0; q < 4; ++q)
        {
            const int x = ink.getX() + ink.getWidth() * (q % 2 == 0 ? 1 : 3) / 4;
            const int y = ink.getY() + ink.getHeight() * (q < 2 ? 1 : 3) / 4;
            const auto seen = page.getPixelAt (x, y);
            const auto expected = printedColour (quadrants[q]);
            SCOPED_TRACE ("quadrant " + juce::String (q));
            EXPECT_LE (std::abs (seen.getRed() - expected.getRed()), 3);
            EXPECT_LE (std::abs (seen.getGreen() - expected.getGreen()), 3);
            EXPECT_LE (std::abs (seen.getBlue() - expected.getBlue()), 3);
        }
    }
}

TEST_F (PrintXvfb, ARenderPastCairosLimitIsScaledDownOnTheSamePage)
{
    TESSALY_REQUIRE_DISPLAY();

    RenderTestPeer::openImages (controller, makeQuadrants (40000, 20), makeQuadrants (1401, 1));
    const auto pdf = output.getChildFile ("strip.pdf");
    ASSERT_TRUE (exportTo (pdf));
    ASSERT_TRUE (controller.lastPrintError.isEmpty()) << controller.lastPrintError;

    const auto images = listImages (pdf);
    ASSERT_EQ (images.size(), 1u);
    EXPECT_EQ (images[0].width, 32767);
    EXPECT_EQ (images[0].height, 16);

    // Landscape and full width, as for the render at its own size.
    const auto info = runTool ({ "pdfinfo", pdf.getFullPathName() });
    EXPECT_TRUE (info.contains ("841.89 x 595.276")) << info;
}

TEST_F (PrintXvfb, FailuresReportAndGiveTheControlsBack)
{
    TESSALY_REQUIRE_DISPLAY();

    // A folder that cannot be written: the error is reported, the controls come back.
    openQuadrants (300, 200);
    ASSERT_TRUE (controller.getControlsEnabled());
    // Below a plain file: no folder can be made there, whoever runs the test.
    const auto notAFolder = output.getChildFile ("plain-file");
    ASSERT_TRUE (notAFolder.replaceWithText ("x"));
    const auto blocked = notAFolder.getChildFile ("page.pdf");

    ASSERT_TRUE (exportTo (blocked));
    EXPECT_FALSE (blocked.exists());
    EXPECT_TRUE (controller.lastPrintError.startsWith ("The page could not be printed")) << controller.lastPrintError;
    EXPECT_TRUE (controller.getControlsEnabled());
    EXPECT_EQ (controller.fullSizeRenderResult, nullptr);
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);

    // A render that fails: nothing is printed, no operation starts.
    struct FailingFullSizeLayer : public FillLayer
    {
        void render (LayerRenderContext& context) override
        {
            if (context.fullSizeRender)
                throw std::runtime_error ("no memory for the full-size buffers");
            FillLayer::render (context);
        }
    };

    RenderTestPeer::append (controller, new FailingFullSizeLayer());
    const auto pdf = output.getChildFile ("failed.pdf");
    controller.exportPrintToPdf (pdf, "iso_a4");
    EXPECT_FALSE (controller.isPrinting());
    pumpFor (200);
    EXPECT_FALSE (pdf.exists());
    EXPECT_TRUE (controller.getControlsEnabled());
}

//==============================================================================
namespace
{
/** Counts its paints: it sits over the canvas and is painted whenever the canvas is. */
struct PaintProbe : public juce::Component
{
    PaintProbe() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};

/** Asks the probe's parent for a repaint on every tick, as an animation on the canvas would. */
struct Repainter : public juce::Timer
{
    explicit Repainter (juce::Component& c) : component (c) { startTimer (30); }
    void timerCallback() override { component.repaint(); }
    juce::Component& component;
};

GtkWindow* findPrintDialog()
{
    GtkWindow* found = nullptr;
    auto* toplevels = gtk_window_list_toplevels();

    for (auto* item = toplevels; item != nullptr; item = item->next)
        if (juce::String (G_OBJECT_TYPE_NAME (item->data)) == "GtkPrintUnixDialog" &&
            gtk_widget_get_visible (GTK_WIDGET (item->data)))
            found = GTK_WINDOW (item->data);

    g_list_free (toplevels);
    return found;
}

int countPrintDialogs()
{
    int count = 0;
    auto* toplevels = gtk_window_list_toplevels();

    for (auto* item = toplevels; item != nullptr; item = item->next)
        if (juce::String (G_OBJECT_TYPE_NAME (item->data)) == "GtkPrintUnixDialog" &&
            gtk_widget_get_visible (GTK_WIDGET (item->data)))
            ++count;

    g_list_free (toplevels);
    return count;
}

/** Every text the tree views inside the widget show in their text columns. */
void collectTreeTexts (GtkWidget* widget, juce::StringArray& texts)
{
    if (GTK_IS_TREE_VIEW (widget))
        if (auto* model = gtk_tree_view_get_model (GTK_TREE_VIEW (widget)))
        {
            GtkTreeIter iter;

            for (bool valid = gtk_tree_model_get_iter_first (model, &iter); valid;
                 valid = gtk_tree_model_iter_next (model, &iter))
                for (int column = 0; column < gtk_tree_model_get_n_columns (model); ++column)
                    if (gtk_tree_model_get_column_type (model, column) == G_TYPE_STRING)
                    {
                        gchar* text = nullptr;
                        gtk_tree_model_get (model, &iter, column, &text, -1);
                        if (text != nullptr)
                            texts.add (juce::String::fromUTF8 (text));
                        g_free (text);
                    }
        }

    if (GTK_IS_CONTAINER (widget))
        gtk_container_forall (
            GTK_CONTAINER (widget),
            [] (GtkWidget* child, gpointer data) { collectTreeTexts (child, *static_cast<juce::StringArray*> (data)); },
            &texts);
}
} // namespace

TEST_F (PrintXvfb, TheDialogKeepsTheWindowAliveAndTheControlsOffUntilItIsCancelled)
{
    TESSALY_REQUIRE_DISPLAY();

    DesktopWindow window (controller);
    ASSERT_TRUE (pumpUntil ([&] { return window.getPeer() != nullptr && controller.isShowing(); }, 5000));

    struct Case
    {
        int width, height;
        bool landscape;
    };

    for (const auto& c : { Case { 600, 400, true }, Case { 400, 600, false } })
    {
        SCOPED_TRACE (c.landscape ? "landscape" : "portrait");
        openQuadrants (c.width, c.height);
        controller.enableControls();
        ASSERT_TRUE (controller.getControlsEnabled());

        auto& host = controller.getCanvas() != nullptr && controller.getCanvas()->getParentComponent() != nullptr
                         ? static_cast<juce::Component&> (*controller.getCanvas())
                         : static_cast<juce::Component&> (controller);
        PaintProbe probe;
        host.addAndMakeVisible (probe);
        probe.setBounds (host.getLocalBounds().withSizeKeepingCentre (40, 40));
        Repainter repainter (host);

        controller.printImage();
        ASSERT_TRUE (controller.isPrinting()) << controller.lastPrintError;
        ASSERT_TRUE (pumpUntil ([] { return findPrintDialog() != nullptr; }, 20000)) << "the dialog opens";
        EXPECT_EQ (controller.printStartsLandscape(), c.landscape);

        // While it is open: the controls are off, a second print is refused, the window paints.
        EXPECT_FALSE (controller.getControlsEnabled());
        EXPECT_GT (juce::Component::getNumCurrentlyModalComponents(), 0);
        controller.printImage();
        pumpFor (300);
        EXPECT_EQ (countPrintDialogs(), 1);

        const int paintsBefore = probe.paints;
        pumpFor (600);
        EXPECT_GT (probe.paints, paintsBefore + 3) << "the main window keeps painting while the dialog is open";

        // GTK's own file printer is listed without any print server.
        juce::StringArray printers;
        ASSERT_TRUE (pumpUntil (
            [&]
            {
                printers.clear();
                if (auto* dialog = findPrintDialog())
                    collectTreeTexts (GTK_WIDGET (dialog), printers);
                return printers.contains ("Print to File");
            },
            20000))
            << printers.joinIntoString (", ");

        // Cancel, as Escape does.
        gtk_dialog_response (GTK_DIALOG (findPrintDialog()), GTK_RESPONSE_CANCEL);
        ASSERT_TRUE (pumpUntil ([&] { return ! controller.isPrinting(); }, 10000));
        pumpFor (100);

        EXPECT_TRUE (controller.getControlsEnabled());
        EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);
        EXPECT_EQ (controller.fullSizeRenderResult, nullptr);
        EXPECT_TRUE (controller.lastPrintError.isEmpty()) << controller.lastPrintError;
        EXPECT_EQ (countPrintDialogs(), 0);
    }
}
