/*
 * Turns a command line into a picture file. The arguments become Options, then the layers are made
 * and set up, the photo is read into a RenderStack, and the stack's working-size or full-size
 * image is written out. Order matters: layer types are registered and the random generator seeded
 * before a layer is created, and a scatter moves pieces only after a working-size render has laid
 * them out. Progress and timings go to one stream, failures to the other.
 */
#include "RenderCommand.h"
#include "RenderStack.h"

#include "imaging/ResourcePack.h"
#include "imaging/SxAtomicFile.h"
#include "imaging/SxImageFormatRegistry.h"
#include "imaging/SxImageLoading.h"
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxParallelRows.h"
#include "imaging/SxSharedRandom.h"
#include "layers/BackgroundLayer.h"
#include "layers/LayerRegistry.h"
#include "layers/LayerTypeRegistration.h"
#include "layers/PhotoJoiner.h"
#include "layers/PuzzlePieces/PuzzlePieces.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace
{
using ImagePtr = SxImageRef<SxImageRgbaBytes>;

// Reads a whole decimal number with an optional leading minus; value is written only on success.
// The characters are checked first because getLargeIntValue stops quietly at the first non-digit,
// so "12x" would pass as 12.
bool parseInteger (const juce::String& text, juce::int64& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.substring (trimmed.startsWithChar ('-') ? 1 : 0).containsOnly ("0123456789"))
        return false;
    // Twelve characters, sign included, fit easily in 64 bits, so the conversion cannot overflow
    // and callers can range-check a true value.
    if (trimmed.length() > 12)
        return false;
    value = trimmed.getLargeIntValue();
    return true;
}

// Accepts a number from 0 to 1, both ends included, and leaves value alone on failure. Exponents
// are allowed, so "5e-1" gives 0.5.
bool parseUnitFloat (const juce::String& text, float& value)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || ! trimmed.containsOnly ("0123456789.-+eE"))
        return false;
    // The range is tested in double, before narrowing: "1.00000001" is refused, though as a float
    // it would round to exactly 1.
    const double parsed = trimmed.getDoubleValue();
    if (! std::isfinite (parsed) || parsed < 0.0 || parsed > 1.0)
        return false;
    value = (float) parsed;
    return true;
}

// Maps the extension, in upper or lower case, to the format name for the image writer. An empty
// result means unsupported; parseArguments and writeImageFile both rely on that.
juce::String formatNameFor (const juce::File& file)
{
    const auto extension = file.getFileExtension().toLowerCase();
    if (extension == ".png")
        return "PNG";
    if (extension == ".jpg" || extension == ".jpeg")
        return "JPEG";
    return {};
}

double millisecondsSince (juce::int64 start)
{
    return juce::Time::highResolutionTicksToSeconds (juce::Time::getHighResolutionTicks() - start) * 1000.0;
}

/** Drags count pieces, picked from the seed, one at a time with the placement tool: each is moved and turned,
    its photo carried along as the tool does with the photo option on, and the finished drag marks it moved
    and draws it on top. */
void scatterPieces (PuzzlePieces& puzzle, int count, juce::int64 seed)
{
    // The order of the draws below (piece, angle, reach, turn) is part of the result: swapping two
    // of them changes the picture for the same seed.
    juce::Random picker (seed);
    // A copy of the pointers, so a piece taken out here stays in the puzzle but cannot be picked
    // again. When count exceeds the number of pieces, the loop ends once this list is empty.
    std::vector<PhotoJoinerPlacement*> left (puzzle.tiles);
    const float width = puzzle.workImage != nullptr ? (float) puzzle.workImage->getWidth() : 0.0f;
    const float height = puzzle.workImage != nullptr ? (float) puzzle.workImage->getHeight() : 0.0f;

    for (int i = 0; i < count && ! left.empty(); ++i)
    {
        const auto pick = (size_t) picker.nextInt ((int) left.size());
        auto* piece = left[pick];
        left.erase (left.begin() + (std::ptrdiff_t) pick);

        // One piece is selected per pass, since finishSelectedPiecesMove takes no argument and
        // goes by the selection.
        for (auto* tile : puzzle.tiles)
            tile->isSelected = false;
        piece->isSelected = true;

        // The placement before the drag, needed below both to map the photo's centre and to work
        // out how far the piece turned.
        SxPlacement before (*piece);
        before.update();
        const float angle = picker.nextFloat() * juce::MathConstants<float>::twoPi;
        // The distance is 0.35 to 0.85 of the piece's larger scale: with a scale of 200 and a draw
        // of 0.5 it is 0.6 * 200 = 120. The centre is then held inside the working image, so a
        // piece near an edge may move less.
        const float reach = (0.35f + 0.5f * picker.nextFloat()) * std::max (piece->scale.x, piece->scale.y);
        piece->center = QuadPoint (juce::jlimit (0.0f, width, piece->center.x + std::cos (angle) * reach),
                                   juce::jlimit (0.0f, height, piece->center.y + std::sin (angle) * reach));
        piece->orientation += (picker.nextFloat() - 0.5f) * 0.9f;
        piece->update();

        SxPlacement after (*piece);
        after.update();
        auto& image = piece->imagePlacement;
        float x = image.center.x, y = image.center.y;
        // Takes the photo's centre into the piece's unit coordinates under the old placement and
        // back out under the new one, so it keeps its place relative to the piece. The photo then
        // gets the same turn as the piece; without these steps the piece would slide over a photo
        // that stays put.
        before.mapToUnit (x, y);
        after.mapFromUnit (x, y);
        image.center = QuadPoint (x, y);
        image.orientation += piece->orientation - before.orientation;
        image.update();

        puzzle.finishSelectedPiecesMove();
    }

    for (auto* tile : puzzle.tiles)
        tile->isSelected = false;
    puzzle.requestRender();
}
} // namespace

juce::String RenderCommand::getUsage()
{
    return "usage: tessaly-render PHOTO OUT [--seed N] [--style K] [--pieces S] [--bevel B] "
           "[--background image|color|paper[:NAME]] [--scatter N] [--preview] [--collage]";
}

namespace
{
/** What --help prints: the usage line, then one line per option with what it changes, its range and its
    default (a new layer's, as opening a photo makes it). */
juce::String getHelpText()
{
    // The ranges in this text are typed by hand and repeat the checks in parseArguments, so a
    // changed limit has to be changed in both places.
    return RenderCommand::getUsage() +
           "\n"
           "Renders PHOTO as a jigsaw puzzle over a background (or as a tile collage) and writes OUT, PNG or JPEG "
           "by its extension.\n"
           "  --seed N        seeds the random generator, so a layout repeats; a 32-bit integer; default: none, "
           "a new layout each run\n"
           "  --style K       the puzzle's piece style, 0 to 5; default: drawn at random\n"
           "  --pieces S      the puzzle's piece size, 0 (smallest, most pieces) to 1 (largest); default: drawn at "
           "random\n"
           "  --bevel B       the size of the pieces' bevel, 0 to 1; default 0.5\n"
           "  --background B  the background under the puzzle: image (the photo), color (white) or paper[:NAME] "
           "(a paper of the resource pack, PaperTexture_01 when no name); default color\n"
           "  --scatter N     drags N pieces, picked from the seed, away from their places before the render, "
           "0 to 100000; default 0\n"
           "  --preview       writes the working-size render (1401 pixels on the long side) instead of the "
           "full-size one; default off\n"
           "  --collage       renders a tile collage over the photo instead of the puzzle (the puzzle options "
           "then change nothing); default off\n"
           "  --help          prints this and renders nothing\n";
}
} // namespace

// Walks the arguments once; options and the two paths may be mixed in any order, and a repeated
// --seed or --style takes its last value. It stops at the first error with options possibly half
// filled, so the caller must not use them after false.
bool RenderCommand::parseArguments (const juce::StringArray& arguments, Options& options, juce::String& error)
{
    juce::StringArray positional;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (! argument.startsWith ("--"))
        {
            positional.add (argument);
            continue;
        }

        // Flags without a value are handled before the check for a following argument, so one of
        // them may stand last on the line.
        if (argument == "--preview")
        {
            options.preview = true;
            continue;
        }
        if (argument == "--collage")
        {
            options.collage = true;
            continue;
        }

        if (i + 1 >= arguments.size())
        {
            error = argument + " needs a value";
            return false;
        }
        // Steps past the value so the loop does not see it as an argument of its own; "--seed -5"
        // therefore takes -5 as it stands.
        const auto value = arguments[++i];
        juce::int64 number = 0;

        if (argument == "--seed")
        {
            if (! parseInteger (value, number) || number < std::numeric_limits<juce::int32>::min() ||
                number > std::numeric_limits<juce::int32>::max())
            {
                error = "--seed takes a 32-bit integer";
                return false;
            }
            options.hasSeed = true;
            options.seed = number;
        }
        else if (argument == "--style")
        {
            if (! parseInteger (value, number) || number < 0 || number > 5)
            {
                error = "--style takes 0 to 5";
                return false;
            }
            options.style = (int) number;
        }
        else if (argument == "--scatter")
        {
            if (! parseInteger (value, number) || number < 0 || number > 100000)
            {
                error = "--scatter takes a piece count";
                return false;
            }
            options.scatter = (int) number;
        }
        else if (argument == "--pieces" || argument == "--bevel")
        {
            float parsed = 0.0f;
            if (! parseUnitFloat (value, parsed))
            {
                error = argument + " takes a number from 0 to 1";
                return false;
            }
            (argument == "--pieces" ? options.pieces : options.bevel) = parsed;
        }
        else if (argument == "--background")
        {
            if (value == "image")
                options.backgroundStyle = BackgroundLayer::styleImage;
            else if (value == "color")
                options.backgroundStyle = BackgroundLayer::styleColour;
            else if (value == "paper" || value.startsWith ("paper:"))
            {
                options.backgroundStyle = BackgroundLayer::stylePaper;
                // Plain "paper" does not contain the search text, so the name stays empty and run
                // leaves the layer's own paper in place. "paper:Linen" gives "Linen".
                options.paperName = value.fromFirstOccurrenceOf ("paper:", false, false);
                if (value.startsWith ("paper:") && options.paperName.isEmpty())
                {
                    error = "--background paper: needs a paper name";
                    return false;
                }
            }
            else
            {
                error = "--background takes image, color or paper[:NAME]";
                return false;
            }
        }
        else
        {
            error = "unknown option " + argument;
            return false;
        }
    }

    if (positional.size() != 2)
    {
        error = "expected PHOTO and OUT";
        return false;
    }

    options.photoPath = positional[0];
    options.outPath = positional[1];

    if (formatNameFor (juce::File::getCurrentWorkingDirectory().getChildFile (options.outPath)).isEmpty())
    {
        error = "OUT must end in .png, .jpg or .jpeg";
        return false;
    }
    return true;
}

// Gives false for an unsupported extension, a missing folder, or a failed encode or write, without
// telling them apart.
bool RenderCommand::writeImageFile (const SxImageRgbaBytes& image, const juce::File& target)
{
    const auto formatName = formatNameFor (target);
    if (formatName.isEmpty() || ! target.getParentDirectory().isDirectory())
        return false;

    const auto picture = image.createJuceImage();
    return SxAtomicFile::writeWithStream (target, [&] (juce::OutputStream& stream)
                                          { return SxImageFormatRegistry::writeImage (picture, stream, formatName); })
        .wasOk();
}

// Works in stages that each return at their first failure. exitInput covers both unusable input
// and a render that gives no image.
int RenderCommand::run (const juce::StringArray& arguments, juce::OutputStream& out, juce::OutputStream& errors)
{
    Options options;
    juce::String error;

    if (arguments.contains ("--help"))
    {
        out << getHelpText();
        return exitOk;
    }

    if (! parseArguments (arguments, options, error))
    {
        errors << "tessaly-render: " << error << "\n" << getUsage() << "\n";
        return exitUsage;
    }

    // A folder that cannot take OUT is refused before minutes of rendering, not after.
    const auto outFolder = juce::File::getCurrentWorkingDirectory().getChildFile (options.outPath).getParentDirectory();
    // The temporary file is created in this folder and renamed there, which needs write and search
    // permission on the folder itself, so that is what gets tested.
    if (! outFolder.isDirectory() || ::access (outFolder.getFullPathName().toRawUTF8(), W_OK | X_OK) != 0)
    {
        errors << "tessaly-render: cannot write into the folder " << outFolder.getFullPathName() << "\n"
               << getUsage() << "\n";
        return exitUsage;
    }

    // The program's layer types, as at start-up; layers drawing from the system generator repeat with a given
    // seed.
    const auto processStart = juce::Time::getHighResolutionTicks();
    // Both steps have to come before createLayerFromClassName below: it finds types by name, and a
    // layer may draw from the generator while it is being made.
    registerLayerTypes();
    if (options.hasSeed)
        seedSystemRandom (options.seed);

    if (getResourceGroups().empty())
    {
        errors << "tessaly-render: the resource pack is missing or unreadable (set TESSALY_RESOURCE_PACK)\n";
        return exitInput;
    }

    const auto packMs = millisecondsSince (processStart);

    // As opening a photo builds the document: the default background, then the puzzle. Neither the photo's
    // reading nor the working image draws from the generator, so the layers can be made first and the
    // puzzle's style tile decoded while the photo is.
    std::unique_ptr<Layer> backgroundLayer, puzzleLayer;
    // Stays null for a collage, and later steps use that as their test for whether there is a
    // puzzle.
    PuzzlePieces* puzzle = nullptr;
    if (! options.collage)
    {
        backgroundLayer.reset (createLayerFromClassName ("BackgroundLayer"));
        puzzleLayer.reset (createLayerFromClassName ("PuzzlePiecesPro"));
        auto* background = dynamic_cast<BackgroundLayer*> (backgroundLayer.get());
        puzzle = dynamic_cast<PuzzlePieces*> (puzzleLayer.get());
        if (background == nullptr || puzzle == nullptr)
        {
            errors << "tessaly-render: the layer types are not registered\n";
            return exitInput;
        }
        // Negative values in Options mean the option was absent, so the layer keeps what it was
        // created with. Zero is a real choice, hence the tests for >= 0.
        if (options.backgroundStyle >= 0)
            background->backgroundStyleMode = options.backgroundStyle;
        if (options.paperName.isNotEmpty())
            background->backgroundPaper = options.paperName;
        if (options.style >= 0)
            puzzle->settings->tileRatio = options.style;
        if (options.pieces >= 0.0f)
            puzzle->settings->tileSize = options.pieces;
        if (options.bevel >= 0.0f)
            puzzle->bevelSize = options.bevel;
    }

    const auto photoFile = juce::File::getCurrentWorkingDirectory().getChildFile (options.photoPath);
    juce::String reason;
    ImagePtr original;
    std::unique_ptr<RenderStack> madeStack;
    double readMs = 0.0, workingImageMs = 0.0;
    // Task 0 reads the photo and builds the stack; task 1, which exists only with a puzzle,
    // prepares the style tile. The locals task 0 writes are not touched by task 1 and are read
    // only after the call.
    forEachConcurrently (puzzle != nullptr ? 2 : 1,
                         [&] (int task)
                         {
                             if (task == 1)
                             {
                                 puzzle->prepareStyleTile();
                                 return;
                             }
                             auto begin = juce::Time::getHighResolutionTicks();
                             original = ImagePtr::adopt (loadImageFile (photoFile.getFullPathName(), &reason));
                             readMs = millisecondsSince (begin);
                             // Leaves madeStack empty, which is the one sign of failure tested
                             // after the tasks.
                             if (original == nullptr || original->getWidth() <= 0 || original->getHeight() <= 0)
                                 return;
                             begin = juce::Time::getHighResolutionTicks();
                             madeStack = std::make_unique<RenderStack> (*original);
                             workingImageMs = millisecondsSince (begin);
                         });
    if (madeStack == nullptr)
    {
        errors << "tessaly-render: " << options.photoPath << ": "
               << (reason.isNotEmpty() ? reason : juce::String ("cannot be read")) << "\n";
        return exitInput;
    }

    RenderStack& stack = *madeStack;
    const int workingWidth = stack.getWorkingImage()->getWidth();
    const int workingHeight = stack.getWorkingImage()->getHeight();

    // The collage draws its own background and shows the running image in its tiles, so it goes
    // directly over the photo.
    if (options.collage)
        stack.addLayer (new PhotoJoiner());
    else
    {
        // The layers are handed over to the stack here; puzzle still points at the same object and
        // is used further down.
        stack.addLayer (backgroundLayer.release());
        stack.addLayer (puzzleLayer.release());
    }

    out << "photo " << original->getWidth() << " x " << original->getHeight() << ", working " << workingWidth << " x "
        << workingHeight << "\n";
    out << "seed " << (options.hasSeed ? juce::String (options.seed) : juce::String ("none")) << "\n";
    if (options.collage)
        out << "layers: photo, collage\n";
    else
        out << "layers: photo, background, puzzle\n";
    out << "resource pack " << juce::String (packMs, 1) << " ms, photo read " << juce::String (readMs, 1)
        << " ms, working image " << juce::String (workingImageMs, 1) << " ms\n";

    // Only the preview and a scatter (which moves pieces on the rendered layout) look at the working-size
    // render; otherwise its pixels are never used and the puzzle only needs its pieces.
    auto start = juce::Time::getHighResolutionTicks();
    // Held as a plain pointer and not adopted, unlike the full-size result, so nothing here
    // releases it.
    SxImageRgbaBytes* shown = nullptr;
    if (puzzle != nullptr && ! options.preview && options.scatter == 0)
    {
        puzzle->makePendingPieces();
        out << "pieces made " << juce::String (millisecondsSince (start), 1) << " ms\n";
    }
    else
    {
        shown = stack.renderWorkingSize();
        out << "working-size render " << juce::String (millisecondsSince (start), 1) << " ms\n";
        if (shown == nullptr)
        {
            errors << "tessaly-render: the working-size render gave no image\n";
            return exitInput;
        }
    }

    if (puzzle != nullptr)
    {
        out << "puzzle style " << puzzle->settings->tileRatio << ", size " << puzzle->settings->tileSize << ", bevel "
            << puzzle->bevelSize << ", layer seed " << puzzle->settings->seed << ", " << (int) puzzle->tiles.size()
            << " pieces\n";
        if (options.scatter > 0)
        {
            // Without --seed the value passed is 0, so the draws are the same each run even when
            // the layout differs.
            scatterPieces (*puzzle, options.scatter, options.seed);
            start = juce::Time::getHighResolutionTicks();
            shown = stack.renderWorkingSize();
            // The minimum mirrors the loop bound in scatterPieces: --scatter 500 on 120 pieces
            // moves and reports 120.
            out << "scattered " << juce::jmin (options.scatter, (int) puzzle->tiles.size())
                << " pieces; working-size render " << juce::String (millisecondsSince (start), 1) << " ms\n";
            if (shown == nullptr)
            {
                errors << "tessaly-render: the working-size render gave no image\n";
                return exitInput;
            }
        }
    }

    const auto target = juce::File::getCurrentWorkingDirectory().getChildFile (options.outPath);

    if (options.preview)
    {
        // shown is not null here: --preview takes the working-size branch above, which returns
        // when there is no image, and a scatter checks its own render again.
        if (! writeImageFile (*shown, target))
        {
            errors << "tessaly-render: cannot write " << options.outPath << "\n";
            return exitWrite;
        }
        out << "wrote " << target.getFullPathName() << " (" << shown->getWidth() << " x " << shown->getHeight()
            << ")\n";
        return exitOk;
    }

    start = juce::Time::getHighResolutionTicks();
    // The full-size image belongs to the caller, so it is adopted and released when result goes
    // out of scope.
    const auto result = ImagePtr::adopt (stack.renderFullSize());
    out << "full-size render " << juce::String (millisecondsSince (start), 1) << " ms\n";

    if (result == nullptr)
    {
        errors << "tessaly-render: the full-size render gave no image\n";
        return exitInput;
    }

    start = juce::Time::getHighResolutionTicks();
    if (! writeImageFile (*result, target))
    {
        errors << "tessaly-render: cannot write " << options.outPath << "\n";
        return exitWrite;
    }
    out << "wrote " << target.getFullPathName() << " (" << result->getWidth() << " x " << result->getHeight() << ") in "
        << juce::String (millisecondsSince (start), 1) << " ms\n";
    return exitOk;
}
