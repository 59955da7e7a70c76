// Printing: the full-size render on one page through GTK's print operation and its dialog.
//
// The operation runs asynchronously: GTK's own modal run would spin a loop of its own and starve the
// framework's, so the main window would stop painting while the dialog is up. Instead a timer on the
// message thread iterates GLib's default context, and a blocker made modal through beginModalPanel
// keeps the controls off (and with them every command) until the operation's "done" arrives.

#include "app/GenericAppComponent.h"

#include "app/PageLayout.h"
#include "imaging/PlatformBitmap.h"
#include "imaging/SxImageRef.h"
#include "imaging/SxImageRgbaBytes.h"
#include "layers/Layer.h"
#include "toolkit/SxAlert.h"

#include <gtk/gtk.h>

#include <algorithm>
#include <cmath>

namespace
{
/** Cairo's image surfaces refuse larger sides. */
constexpr int cairoMaxSide = 32767;

/** GTK starts once per process, on the first print; a failed start is not retried. */
bool startGtk()
{
    static const bool started = []
    {
        // The program's number formatting must not follow the user's locale behind its back.
        gtk_disable_setlocale();
        return gtk_init_check (nullptr, nullptr) != FALSE;
    }();

    return started;
}

/** (c x a + white x (255 - a)) / 255, rounded: the colour seen over white paper. */
inline juce::uint32 overWhite (juce::uint32 colour, juce::uint32 alpha) noexcept
{
    return (colour * alpha + 255u * (255u - alpha) + 127u) / 255u;
}

/** An opaque RGB24 surface of the bitmap flattened onto white (the page gets no soft mask), or null. */
cairo_surface_t* makeFlattenedSurface (const PlatformBitmap& bitmap)
{
    auto* surface = cairo_image_surface_create (CAIRO_FORMAT_RGB24, bitmap.getWidth(), bitmap.getHeight());

    if (cairo_surface_status (surface) != CAIRO_STATUS_SUCCESS)
    {
        cairo_surface_destroy (surface);
        return nullptr;
    }

    cairo_surface_flush (surface);
    auto* destination = cairo_image_surface_get_data (surface);
    const int destinationStride = cairo_image_surface_get_stride (surface);

    for (int y = 0; y < bitmap.getHeight(); ++y)
    {
        const auto* in = bitmap.getPixels() + (size_t) y * (size_t) bitmap.getLineStride();
        auto* out = reinterpret_cast<juce::uint32*> (destination + (size_t) y * (size_t) destinationStride);

        for (int x = 0; x < bitmap.getWidth(); ++x, in += 4)
        {
            const juce::uint32 alpha = in[0];
            out[x] = (overWhite (in[1], alpha) << 16) | (overWhite (in[2], alpha) << 8) | overWhite (in[3], alpha);
        }
    }

    cairo_surface_mark_dirty (surface);
    return surface;
}

/** The result as a printable surface, scaled down first when a side exceeds cairo's limit. */
cairo_surface_t* makePrintSurface (SxImageRgbaBytes& result)
{
    if (result.width <= cairoMaxSide && result.height <= cairoMaxSide)
        return makeFlattenedSurface (PlatformBitmap::borrow (result));

    const double factor = (double) cairoMaxSide / std::max (result.width, result.height);
    const int width = juce::jlimit (1, cairoMaxSide, (int) std::lround (result.width * factor));
    const int height = juce::jlimit (1, cairoMaxSide, (int) std::lround (result.height * factor));

    auto scaled = SxImageRef<SxImageRgbaBytes>::adopt (result.clone());

    if (scaled == nullptr || ! scaled->resizeImage (width, height, 4))
        return nullptr;

    return makeFlattenedSurface (PlatformBitmap::borrow (*scaled));
}
} // namespace

//==============================================================================
struct GenericAppComponent::PrintSession : private juce::Timer
{
    /** Takes the place of a dialog in the controller's modal bookkeeping. */
    struct Blocker : public juce::Component
    {
        Blocker() { setInterceptsMouseClicks (false, false); }
    };

    PrintSession (GenericAppComponent& ownerToUse, cairo_surface_t* surfaceToUse, int width, int height)
        : owner (ownerToUse), surface (surfaceToUse), imageWidth (width), imageHeight (height)
    {
    }

    ~PrintSession() override
    {
        stopTimer();

        if (operation != nullptr)
        {
            // Ended before GTK was: it must not call back into a session that is gone.
            g_signal_handlers_disconnect_by_data (operation, this);

            if (! finished)
                gtk_print_operation_cancel (operation);

            g_object_unref (operation);
        }

        cairo_surface_destroy (surface);
    }

    void startPumping() { startTimer (10); }

    void timerCallback() override
    {
        // A bounded number of steps per tick: the framework's own events come between them.
        for (int i = 0; i < 64 && g_main_context_iteration (nullptr, FALSE); ++i)
        {
        }
    }

    static void drawPage (GtkPrintOperation*, GtkPrintContext* context, gint, gpointer data)
    {
        auto& session = *static_cast<PrintSession*> (data);
        auto* cr = gtk_print_context_get_cairo_context (context);

        // Laid out on the page as it prints: the user may have turned it in the page-setup tab.
        const auto layout =
            PageLayout::onPage (session.imageWidth, session.imageHeight, gtk_print_context_get_width (context),
                                gtk_print_context_get_height (context));
        const int surfaceWidth = cairo_image_surface_get_width (session.surface);
        const int surfaceHeight = cairo_image_surface_get_height (session.surface);

        cairo_save (cr);
        cairo_translate (cr, layout.x, layout.y);
        cairo_scale (cr, layout.width / surfaceWidth, layout.height / surfaceHeight);
        cairo_set_source_surface (cr, session.surface, 0, 0);
        cairo_pattern_set_filter (cairo_get_source (cr), CAIRO_FILTER_GOOD);
        cairo_rectangle (cr, 0, 0, surfaceWidth, surfaceHeight);
        cairo_fill (cr);
        cairo_restore (cr);
    }

    static void done (GtkPrintOperation* op, GtkPrintOperationResult result, gpointer data)
    {
        auto& session = *static_cast<PrintSession*> (data);

        if (session.finished)
            return;

        juce::String error;

        if (result == GTK_PRINT_OPERATION_RESULT_ERROR)
        {
            GError* gerror = nullptr;
            gtk_print_operation_get_error (op, &gerror);
            error = gerror != nullptr ? juce::String::fromUTF8 (gerror->message) : juce::String ("unknown error");
        }

        session.finish (result == GTK_PRINT_OPERATION_RESULT_ERROR, error);
    }

    void finish (bool failed, const juce::String& error)
    {
        finished = true;
        owner.printOperationDone (failed, error);
    }

    GenericAppComponent& owner;
    cairo_surface_t* surface = nullptr;
    const int imageWidth, imageHeight;
    GtkPrintOperation* operation = nullptr;
    bool landscape = false;
    bool finished = false;
    Blocker blocker;
};

void GenericAppComponent::PrintSessionDeleter::operator() (PrintSession* session) const { delete session; }

//==============================================================================
void GenericAppComponent::printImage() { runPrintOperation (nullptr, {}); }

void GenericAppComponent::exportPrintToPdf (const juce::File& pdf, const juce::String& paperName)
{
    runPrintOperation (&pdf, paperName);
}

bool GenericAppComponent::isPrinting() const noexcept { return printSession != nullptr && ! printSession->finished; }

bool GenericAppComponent::printStartsLandscape() const noexcept { return isPrinting() && printSession->landscape; }

void GenericAppComponent::runPrintOperation (const juce::File* exportPdf, const juce::String& paperName)
{
    // An operation that has ended may still wait for its deletion from the message loop.
    if (printSession != nullptr && printSession->finished)
        printSession.reset();

    // One operation at a time (the command is disabled meanwhile; this holds for direct calls too).
    if (printSession != nullptr || originalImage == nullptr)
        return;

    lastPrintError = {};

    if (! startGtk())
    {
        showPrintFailure ("Printing is not available");
        return;
    }

    auto* result = renderFullResolution();

    if (result == nullptr)
        return;

    auto* surface = makePrintSurface (*result);

    if (surface == nullptr)
    {
        Layer::releaseImage (fullSizeRenderResult);
        showPrintFailure ("The image is too large to print");
        return;
    }

    printSession.reset (new PrintSession (*this, surface, result->width, result->height));
    auto& session = *printSession;
    session.landscape = PageLayout::isLandscapeFor (result->width, result->height);

    auto* pageSetup = gtk_page_setup_new();
    gtk_page_setup_set_orientation (pageSetup,
                                    session.landscape ? GTK_PAGE_ORIENTATION_LANDSCAPE : GTK_PAGE_ORIENTATION_PORTRAIT);

    if (paperName.isNotEmpty())
    {
        auto* paper = gtk_paper_size_new (paperName.toRawUTF8());
        gtk_page_setup_set_paper_size (pageSetup, paper);
        gtk_paper_size_free (paper);
    }

    // No margins: the image is placed on the whole sheet by the draw callback.
    for (auto* setMargin : { gtk_page_setup_set_top_margin, gtk_page_setup_set_bottom_margin,
                             gtk_page_setup_set_left_margin, gtk_page_setup_set_right_margin })
        setMargin (pageSetup, 0.0, GTK_UNIT_POINTS);

    session.operation = gtk_print_operation_new();
    auto* operation = session.operation;
    gtk_print_operation_set_default_page_setup (operation, pageSetup);
    g_object_unref (pageSetup);
    gtk_print_operation_set_n_pages (operation, 1);
    gtk_print_operation_set_use_full_page (operation, TRUE);
    gtk_print_operation_set_unit (operation, GTK_UNIT_POINTS);
    gtk_print_operation_set_embed_page_setup (operation, TRUE);
    gtk_print_operation_set_allow_async (operation, TRUE);
    gtk_print_operation_set_job_name (
        operation, (getProductName() + " " + juce::File (imagePath).getFileName()).trim().toRawUTF8());
    g_signal_connect (operation, "draw-page", G_CALLBACK (PrintSession::drawPage), &session);
    g_signal_connect (operation, "done", G_CALLBACK (PrintSession::done), &session);

    if (exportPdf != nullptr)
        gtk_print_operation_set_export_filename (operation, exportPdf->getFullPathName().toRawUTF8());

    addChildComponent (session.blocker);
    beginModalPanel (&session.blocker, 1);
    session.startPumping();

    GError* error = nullptr;
    const auto outcome = gtk_print_operation_run (
        operation, exportPdf != nullptr ? GTK_PRINT_OPERATION_ACTION_EXPORT : GTK_PRINT_OPERATION_ACTION_PRINT_DIALOG,
        nullptr, &error);

    // An operation that ended inside run may not have sent "done".
    if (outcome != GTK_PRINT_OPERATION_RESULT_IN_PROGRESS && printSession != nullptr && ! printSession->finished)
        printSession->finish (outcome == GTK_PRINT_OPERATION_RESULT_ERROR,
                              error != nullptr ? juce::String::fromUTF8 (error->message) : juce::String());

    if (error != nullptr)
        g_error_free (error);
}

void GenericAppComponent::printOperationDone (bool failed, const juce::String& error)
{
    jassert (printSession != nullptr);

    endModalPanel (&printSession->blocker);
    removeChildComponent (&printSession->blocker);
    Layer::releaseImage (fullSizeRenderResult);

    // The session goes once GTK has returned from the signal it is sending now.
    juce::MessageManager::callAsync (
        [safe = juce::Component::SafePointer<GenericAppComponent> (this)]
        {
            if (safe != nullptr && safe->printSession != nullptr && safe->printSession->finished)
                safe->printSession.reset();
        });

    if (failed)
        showPrintFailure ("The page could not be printed: " + error);
}

void GenericAppComponent::showPrintFailure (const juce::String& message)
{
    lastPrintError = message;

    // Without a window there is nobody to tell but the caller, who reads lastPrintError.
    if (getPeer() != nullptr)
        new SxAlertComponent ("printFailedAlert", "Cannot Print", message, this);
}
