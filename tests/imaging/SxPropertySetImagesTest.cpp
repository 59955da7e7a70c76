/*
 * Checks how a property set holds, shares and stores images. The fixture keeps one reference to
 * each image, so every further count can be put down to a particular set, and pointer comparisons
 * show that sets share images instead of cloning them. The XML tests follow an image from the set
 * into key/string pairs and back into a new set, where it is compared by pixel bytes. The last
 * test forges the stored counts, and another shows that the pair streams leave images out.
 */
#include "imaging/SxImageRgbaBytes.h"
#include "imaging/SxPropertySet.h"

#include "PropertySetTestUtils.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
/** Two ARGB and one alpha image, each held only by the fixture until a set takes them. */
struct Images
{
    // The members are initialised before this body runs, so the raw pointers are usable here. The
    // distinct pixel values let a round trip that mixes up or blanks the images be noticed.
    Images()
    {
        first->setPixel (0x11223344u, 0, 0);
        second->setPixel (0xffffffffu, 1, 1);
        mask->pixels[2] = 200;
    }

    // These references are the baseline of 1 in the counts that the tests compare.
    const SxImageRef<SxImageRgbaBytes> firstHeld = makeSxImage<SxImageRgbaBytes> (2, 1);
    const SxImageRef<SxImageRgbaBytes> secondHeld = makeSxImage<SxImageRgbaBytes> (2, 2);
    const SxImageRef<SxImageAlphaByte> maskHeld = makeSxImage<SxImageAlphaByte> (3, 1);
    // Taken from the references above, so these must stay declared after them: members are
    // initialised in declaration order. A raw pointer adds nothing to the count.
    SxImageRgbaBytes* const first = firstHeld.get();
    SxImageRgbaBytes* const second = secondHeld.get();
    SxImageAlphaByte* const mask = maskHeld.get();
};

std::vector<juce::uint8> pixelBytes (const SxImageRgbaBytes& image)
{
    // Four bytes per pixel, with rows read as one unbroken run: the 2 by 2 image gives 16 bytes.
    // Widening to size_t before multiplying keeps the product out of int.
    return { image.pixels, image.pixels + (size_t) image.width * (size_t) image.height * 4 };
}

std::vector<juce::uint8> pixelBytes (const SxImageAlphaByte& image)
{
    // One byte per pixel, so the 3 by 1 mask gives 3 bytes.
    return { image.pixels, image.pixels + (size_t) image.width * (size_t) image.height };
}

/** The text stored under the key in a PropertyPlistXml element. */
juce::String plistValue (const juce::XmlElement& xml, const juce::String& key)
{
    // The children of dict alternate between key and value, hence the step of two below. A missing
    // dict, or a last key without a value, ends the search and gives "(absent)".
    const auto* dict = xml.getChildByName ("dict");

    for (int i = 0; dict != nullptr && i + 1 < dict->getNumChildElements(); i += 2)
        if (dict->getChildElement (i)->getAllSubText() == key)
            return dict->getChildElement (i + 1)->getAllSubText();

    return "(absent)";
}

bool hasKey (const SxPropertySet& set, const char* key)
{
    // Tests for presence, which getValue cannot tell apart from a stored empty text.
    return const_cast<SxPropertySet&> (set).getAllProperties().containsKey (key);
}
} // namespace

TEST (SxPropertySetImages, AttachingSharesOneReferencePerHolder)
{
    Images images;
    {
        SxPropertySet set;
        set.addImage (images.first, "tile");
        set.addImage (images.second, "paper");
        set.addAlphaImage (images.mask, "tile"); // the kinds have separate names
        set.addImage (images.second, "tile");    // present: nothing, no reference
        set.addImage (nullptr, "none");

        // One reference from the fixture plus one from the set. The second image stays at 2
        // because its refused add under "tile" took no reference.
        EXPECT_EQ (images.first->getReferenceCount(), 2);
        EXPECT_EQ (images.second->getReferenceCount(), 2);
        EXPECT_EQ (images.mask->getReferenceCount(), 2);
        EXPECT_EQ (set.getImage ("tile"), images.first);
        EXPECT_EQ (set.getImage ("paper"), images.second);
        EXPECT_EQ (set.getAlphaImage ("tile"), images.mask);
        EXPECT_EQ (set.getImage ("none"), nullptr);
        EXPECT_EQ (set.getAlphaImage ("paper"), nullptr);
        EXPECT_EQ (images.first->getReferenceCount(), 2); // getImage adds none

        {
            // The copy shares the same image objects, so each count rises by one, and it falls
            // again when the copy leaves its scope.
            const SxPropertySet copy (set);
            EXPECT_EQ (images.first->getReferenceCount(), 3);
            EXPECT_EQ (images.mask->getReferenceCount(), 3);
            EXPECT_EQ (copy.getImage ("tile"), images.first);
            EXPECT_EQ (copy.getImage ("paper"), images.second);

            // Order survives the copy: it decides the index of each image in the XML form.
            const auto xml = copy.createPlistXml();
            EXPECT_EQ (plistValue (*xml, "propertyPath0"), "tile");
            EXPECT_EQ (plistValue (*xml, "propertyPath1"), "paper");
        }
        EXPECT_EQ (images.first->getReferenceCount(), 2);

        SxPropertySet other;
        other.addImage (images.second, "only");
        // Held by the fixture, by set under "paper" and by other under "only".
        EXPECT_EQ (images.second->getReferenceCount(), 3);
        other = set; // releases "only", then takes set's images
        // Still 3, now with other holding it under "paper". Had the reference for "only" not been
        // released, the count would be 4.
        EXPECT_EQ (images.second->getReferenceCount(), 3);
        EXPECT_EQ (images.first->getReferenceCount(), 3);
        EXPECT_EQ (other.getImage ("only"), nullptr);
        EXPECT_EQ (other.getImage ("tile"), images.first);

        // An assignment that released its own images and then copied from itself would end up
        // empty, so both the count and the image are checked afterwards.
        auto& sameSet = other;
        other = sameSet;
        EXPECT_EQ (images.first->getReferenceCount(), 3);
        EXPECT_EQ (other.getImage ("tile"), images.first);
    }

    // Both sets are gone by now, which leaves the fixture's reference alone. A higher count would
    // mean that a set failed to release its image.
    EXPECT_EQ (images.first->getReferenceCount(), 1);
    EXPECT_EQ (images.second->getReferenceCount(), 1);
    EXPECT_EQ (images.mask->getReferenceCount(), 1);
}

TEST (SxPropertySetImages, PlistRoundTripBringsImagesBackUnderTheirNames)
{
    Images images;
    SxPropertySet set;
    set.setStringValue ("layerName", "Tiles");
    set.addImage (images.first, "custom picture");
    set.addImage (images.second, "paper");
    set.addAlphaImage (images.mask, "shape");

    // Taken before the export, to show that the generated image keys go into the XML and not into
    // the set.
    const auto pairsBefore = tessaly::test::pairsOf (set);
    const auto xml = set.createPlistXml();
    EXPECT_EQ (tessaly::test::pairsOf (set), pairsBefore); // the set itself is unchanged
    // The export keeps no reference of its own: the count is still that of the fixture and the
    // set.
    EXPECT_EQ (images.first->getReferenceCount(), 2);

    // The images follow the pairs that were there, as ordinary key/string pairs.
    const auto* dict = xml->getChildByName ("dict");
    ASSERT_NE (dict, nullptr);
    std::vector<juce::String> keys;
    for (int i = 0; i < dict->getNumChildElements(); i += 2)
        keys.push_back (dict->getChildElement (i)->getAllSubText());

    // Each kind writes its count first, then data and name for each index from 0 up. The alpha
    // block follows the colour block and numbers its images from 0 again.
    EXPECT_EQ (keys,
               (std::vector<juce::String> { "layerName", "propertyImageCount", "propertyImage0_data", "propertyPath0",
                                            "propertyImage1_data", "propertyPath1", "propertyAlphaImageCount",
                                            "propertyAlphaImage0_data", "propertyAlphaPath0" }));

    SxPropertySet restored;
    restored.restoreFromPlistXml (*xml);

    auto* picture = restored.getImage ("custom picture");
    auto* paper = restored.getImage ("paper");
    auto* shape = restored.getAlphaImage ("shape");
    ASSERT_NE (picture, nullptr);
    ASSERT_NE (paper, nullptr);
    ASSERT_NE (shape, nullptr);
    // The restored images are new objects, so they are compared by their bytes and not by pointer.
    EXPECT_EQ (pixelBytes (*picture), pixelBytes (*images.first));
    EXPECT_EQ (pixelBytes (*paper), pixelBytes (*images.second));
    EXPECT_EQ (pixelBytes (*shape), pixelBytes (*images.mask));
    EXPECT_EQ (picture->getReferenceCount(), 1); // the set is the only holder

    EXPECT_EQ (restored.getValue ("layerName"), "Tiles");
    // Restoring uses up the name pairs but leaves the count and data pairs in the set as ordinary
    // text, so a restored set has more pairs than the one that was exported.
    EXPECT_EQ (restored.getIntValue ("propertyImageCount"), 2);
    EXPECT_TRUE (hasKey (restored, "propertyImage0_data"));
    EXPECT_TRUE (hasKey (restored, "propertyAlphaImage0_data"));
    EXPECT_FALSE (hasKey (restored, "propertyPath0"));
    EXPECT_FALSE (hasKey (restored, "propertyPath1"));
    EXPECT_FALSE (hasKey (restored, "propertyAlphaPath0"));

    // Restoring into a set that already has an image of the name keeps that one.
    SxPropertySet holder;
    // The name is already taken by a different image, so the pointer check below can tell whether
    // the stored one replaced it.
    holder.addImage (images.second, "custom picture");
    holder.restoreFromPlistXml (*xml);
    EXPECT_EQ (holder.getImage ("custom picture"), images.second);
    // The clash affects that one name; the other stored image is still added.
    EXPECT_NE (holder.getImage ("paper"), nullptr);
}

TEST (SxPropertySetImages, PairStreamsCarryTextOnly)
{
    Images images;
    SxPropertySet set;
    set.setStringValue ("a", "1");
    set.addImage (images.first, "tile");
    set.addAlphaImage (images.mask, "shape");

    SxPropertySet textOnly;
    textOnly.setStringValue ("a", "1");

    // Both streams must match, byte for byte, those of a set with the same text and no images. The
    // compressed comparison relies on equal input being deflated to equal output.
    EXPECT_EQ (tessaly::test::pairStreamOf (set), tessaly::test::pairStreamOf (textOnly));
    EXPECT_EQ (tessaly::test::pairStreamOf (set, true), tessaly::test::pairStreamOf (textOnly, true));
}

TEST (SxPropertySetImages, StoredCountsAreCheckedAgainstThePairs)
{
    Images images;
    SxPropertySet source;
    source.addImage (images.first, "one");
    source.addAlphaImage (images.mask, "mask");
    const auto xml = source.createPlistXml();

    struct Case
    {
        const char* what;
        const char* imageCount;
        const char* alphaCount;
        int expectedImages;
    };

    // The source stores index 0 and nothing beyond it for either kind, so a count of one or more
    // must give exactly that image. With 2147483647 the reader must not walk through every index
    // up to the count.
    const Case cases[] = {
        { "negative counts read as 0", "-1", "-7", 0 },
        { "a huge count stops at the keys present", "2147483647", "999999999", 1 },
        { "a missing image index is skipped", "3", "1", 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        SxPropertySet stored;
        // Restoring removes the name pairs, so the pairs copied out of this set hold just the
        // counts and the image data.
        stored.restoreFromPlistXml (*xml);
        SxPropertySet tampered;
        for (auto& [key, value] : tessaly::test::pairsOf (stored))
            tampered.setStringValue (key, value);
        // Setting an existing key replaces its value, so the forged count takes the place of the
        // real one.
        tampered.setStringValue ("propertyImageCount", c.imageCount);
        tampered.setStringValue ("propertyAlphaImageCount", c.alphaCount);
        // The names are put back by hand, since the restore above consumed them. The tampered set
        // has no attached images, so its export writes these pairs and generates no counts of its
        // own.
        tampered.setStringValue ("propertyPath0", "one");
        tampered.setStringValue ("propertyAlphaPath0", "mask");

        SxPropertySet restored;
        restored.restoreFromPlistXml (*tampered.createPlistXml());
        EXPECT_EQ (restored.getImage ("one") != nullptr ? 1 : 0, c.expectedImages);
        // Both kinds share one expectation, because each case makes both counts usable or both
        // negative.
        EXPECT_EQ (restored.getAlphaImage ("mask") != nullptr, c.expectedImages == 1);
    }
}
