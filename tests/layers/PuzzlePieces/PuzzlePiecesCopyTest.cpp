/*
 * Checks that copying a puzzle layer carries over everything the layer would save, and that the
 * copy skips an adjustment made when a document is loaded. The first test saves source and copy
 * through the same property-set path, flattens both results into sorted key/value maps and
 * compares the maps in both directions. The second compares one light value after loading with the
 * same value after copying. The layers draw on the host owned by the Puzzle fixture, so that
 * fixture has to outlive their use.
 */
#include "PuzzleTestSupport.h"

#include "imaging/SxPropertySet.h"
#include "imaging/SxShading.h"
#include "layers/LayerSaveOptions.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace
{

using StoredKeys = std::map<juce::String, juce::String>;

/** Every key of a stored form, nested records opened into "outer/inner" keys, so a difference names
    the key rather than a line of escaped XML. */
void flatten (const SxPropertySet& set, const juce::String& prefix, StoredKeys& keys)
{
    const auto xml = set.createPlistXml();
    auto* dict = xml != nullptr ? xml->getChildByName ("dict") : nullptr;
    if (dict == nullptr)
        return;

    // The dict holds keys and values as alternating siblings, so the loop steps from key to key by
    // tag name and takes the element right after each key as its value.
    for (auto* key = dict->getChildByName ("key"); key != nullptr; key = key->getNextElementWithTagName ("key"))
    {
        const auto name = prefix + key->getAllSubText();
        auto* value = key->getNextElement();
        const auto text = value != nullptr ? value->getAllSubText() : juce::String();

        // A nested record is stored as the text of a whole XML document. If that text does not
        // parse, it falls through and is kept as a plain value, so the key still takes part in the
        // comparison.
        if (text.startsWith ("<?xml"))
        {
            if (auto nested = juce::parseXML (text))
            {
                SxPropertySet child;
                child.restoreFromPlistXml (*nested);
                // The prefix grows by one level per call: "SxShading/", then "SxShading/light0/",
                // which gives keys such as "SxShading/light0/selected".
                flatten (child, name + "/", keys);
                continue;
            }
        }
        keys[name] = text;
    }
}

StoredKeys storedKeys (Layer& layer)
{
    SxPropertySet set;
    layer.saveProperties (set, LayerSaveOptions());
    StoredKeys keys;
    flatten (set, {}, keys);
    return keys;
}

struct CopyCase
{
    const char* name;
    std::function<void (PuzzlePiecesPro&)> change;
};

} // namespace

TEST (PuzzlePiecesCopy, ACopyStoresEveryKeyOfItsSource)
{
    const CopyCase cases[] {
        { "a default layer", [] (PuzzlePiecesPro&) {} },
        { "changed lights",
          [] (PuzzlePiecesPro& layer)
          {
              auto& lights = layer.shading->lights;
              lights[0]->selected = false;
              // Differs from the 0.3 a fresh layer starts with, so a copy that kept its own
              // default would show up.
              lights[0]->lightElevationLowerModifier = 0.125f;
              lights[0]->lightDirection = { 0.2f, 0.8f };
              auto* second = new SxLight (0x80FF2040u, 0.1f, 0.7f);
              second->lightType = Glow;
              second->selected = true;
              second->lightElevationLowerModifier = 0.2f;
              second->lightElevationUpperModifier = 0.9f;
              second->shadowColor = { 200, 10, 20, 30 };
              second->featherDistance = 0.6f;
              layer.shading->addLight (second);
              layer.shading->ambientLight = { 150, 250, 240, 230 };
              layer.shading->caustic = 0.4f;
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Puzzle puzzle (200, 100);
        puzzle.addPiece ({ 50.0f, 50.0f }, { 40.0f, 40.0f }, 8, 8);
        c.change (puzzle.layer);

        std::unique_ptr<Layer> copy (puzzle.layer.createNewInstance());
        copy->layerCallback = &puzzle.host;
        copy->copyFrom (&puzzle.layer);

        const auto source = storedKeys (puzzle.layer);
        const auto copied = storedKeys (*copy);
        // Guards the comparison below: two empty maps, or records left unopened, could otherwise
        // match without any light being checked by key.
        ASSERT_GT (source.count ("SxShading/light0/selected"), 0u) << "the lights are stored as nested records";

        for (const auto& [key, value] : source)
        {
            const auto found = copied.find (key);
            if (found == copied.end())
                ADD_FAILURE() << key << " is missing from the copy";
            else
                EXPECT_EQ (found->second, value) << key;
        }
        // The loop above cannot see keys that exist only in the copy, so this one looks from the
        // other side.
        for (const auto& entry : copied)
            EXPECT_GT (source.count (entry.first), 0u) << entry.first << " is only in the copy";
    }
}

TEST (PuzzlePiecesCopy, ADocumentStillLiftsTheFirstLightButACopyOfItDoesNot)
{
    Puzzle puzzle (200, 100);
    ASSERT_EQ (puzzle.layer.shading->lights[0]->lightElevationLowerModifier, 0.3f);

    // Opening the stored form as a document applies the loading rule ...
    SxPropertySet document;
    puzzle.layer.saveProperties (document, LayerSaveOptions());
    PuzzlePiecesPro opened;
    opened.layerCallback = &puzzle.host;
    opened.loadProperties (document, LayerSaveOptions());
    EXPECT_EQ (opened.shading->lights[0]->lightElevationLowerModifier, 0.35f);

    // ... and a copy of any layer, the opened one included, keeps what its source has.
    PuzzlePiecesPro copyOfSource, copyOfOpened;
    copyOfSource.copyFrom (&puzzle.layer);
    copyOfOpened.copyFrom (&opened);
    EXPECT_EQ (copyOfSource.shading->lights[0]->lightElevationLowerModifier, 0.3f);
    EXPECT_EQ (copyOfOpened.shading->lights[0]->lightElevationLowerModifier, 0.35f);
}
