/*
 * Checks how layers are made from class names and how the photo layer renders. The registry tests
 * register prototypes, ask the factory for a name and look at the run-time type of what it made;
 * another pair ties getClassName to the name that typeid gives. The photo layer tests hand in a
 * render context and check what the layer writes back to it: the clipped region and a pointer to
 * the mask that the layer itself owns.
 */
#include "TestLayers.h"

#include "layers/LayerRegistry.h"
#include "layers/StaticImageLayer.h"

#include <gtest/gtest.h>

#include <typeinfo>

/** Stands in for an effect class of an older version, which stored files name by its new name. */
class StylizedColorEffect : public Layer
{
public:
    juce::String getClassName() const override { return "StylizedColorEffect"; }
    Layer* createNewInstance() override { return new StylizedColorEffect(); }
};


TEST (LayerRegistry, FactoryFollowsRegistrationOrderAndTheAliases)
{
    ScopedRegistries registries;
    FillLayer red (0xff0000ffu), blue (0xffff0000u);
    CountingSubLayer subPrototype (1);
    Layer base;

    registerLayerPrototype (&base);
    registerLayerPrototype (&red);
    registerLayerPrototype (&blue);
    registerSubLayerPrototype (&subPrototype);

    std::unique_ptr<Layer> made (createLayerFromClassName ("FillLayer"));
    auto* fill = dynamic_cast<FillLayer*> (made.get());
    ASSERT_NE (fill, nullptr);
    EXPECT_EQ (fill->colour, 0xff0000ffu) << "the first registered prototype of the name wins";
    EXPECT_NE (made.get(), &red);

    std::unique_ptr<Layer> sub (createLayerFromClassName ("CountingSubLayer"));
    ASSERT_NE (dynamic_cast<CountingSubLayer*> (sub.get()), nullptr);
    EXPECT_EQ (sub->getSubLayerOrder(), 1);

    std::unique_ptr<Layer> plain (createLayerFromClassName ("Layer"));
    ASSERT_NE (plain, nullptr);
    EXPECT_EQ (plain->getClassName(), "Layer");

    // Without a matching prototype the factory answers null. Names match exactly, so another case
    // or a trailing blank misses, and the alias StylizedColorV4Effect finds nothing until
    // StylizedColorEffect is registered below.
    for (const char* name : { "PhotoJoiner", "StylizedColorV4Effect", "StylizedColorEffect", "", "fillLayer",
                              "FillLayer ", "StaticImageLayer" })
    {
        std::unique_ptr<Layer> none (createLayerFromClassName (name));
        EXPECT_EQ (none, nullptr) << name;
    }

    StylizedColorEffect legacy;
    registerLayerPrototype (&legacy);
    std::unique_ptr<Layer> aliased (createLayerFromClassName ("StylizedColorV4Effect"));
    ASSERT_NE (dynamic_cast<StylizedColorEffect*> (aliased.get()), nullptr);
    std::unique_ptr<Layer> direct (createLayerFromClassName ("StylizedColorEffect"));
    ASSERT_NE (dynamic_cast<StylizedColorEffect*> (direct.get()), nullptr);
}

TEST (LayerRegistry, ClassNameFromTypeName)
{
    const juce::String hundred = juce::String::repeatedString ("a", 100);

    struct Case
    {
        juce::String typeName, expected;
    };

    // The leading digits give the length of the name and are dropped whole: 15 goes from
    // 15BackgroundLayer, and all three digits of 100 go from the last case, which shrinks from 103
    // characters to 100.
    const Case cases[] = {
        { "5Layer", "Layer" },
        { "9LayerItem", "LayerItem" },
        { "11PhotoJoiner", "PhotoJoiner" },
        { "15BackgroundLayer", "BackgroundLayer" },
        { "100" + hundred, hundred },
    };

    for (const auto& c : cases)
        EXPECT_EQ (classNameFromTypeName (c.typeName), c.expected) << c.typeName;

    EXPECT_EQ (juce::String ("100" + hundred).length(), 103);
}

TEST (LayerRegistry, EveryClassNameMatchesItsRunTimeTypeName)
{
    Layer layer;
    SubLayer subLayer;
    StaticImageLayer photoLayer;
    FillLayer fillLayer;
    CountingSubLayer countingSubLayer;
    StylizedColorEffect legacy;

    for (Layer* l :
         std::initializer_list<Layer*> { &layer, &subLayer, &photoLayer, &fillLayer, &countingSubLayer, &legacy })
    {
        // GCC and Clang write the type name of a class at global scope as its length followed by
        // its name, the form tested above. A class in a namespace gets a nested form that starts
        // with N instead.
        EXPECT_EQ (l->getClassName(), classNameFromTypeName (typeid (*l).name()));

        std::unique_ptr<Layer> instance (l->createNewInstance());
        // A subclass without its own createNewInstance would make an object of its parent's type,
        // which this comparison of dynamic types catches.
        EXPECT_EQ (typeid (*instance), typeid (*l));
    }
}

//==============================================================================
TEST (PhotoLayer, ReturnsTheVerySourceImageAndClipsTheRegion)
{
    auto photo = makeImage (10, 6, 0xff808080u);
    StaticImageLayer layer;
    layer.sourceImage = photo.get();

    LayerRenderContext context;
    context.region = PixelRect { -5.0f, 2.0f, 50.0f, 4.0f };

    EXPECT_EQ (layer.renderIfDirty (context), photo.get());
    EXPECT_FALSE (layer.dirty);
    EXPECT_EQ (context.regionMask, layer.regionMask.get());
    // Region edges are inclusive pixel positions: a photo 10 pixels wide cuts -5 to 50 down to 0
    // to 9, while the top edge at 2 already lies inside and stays.
    EXPECT_EQ (context.region.left, 0.0f);
    EXPECT_EQ (context.region.right, 9.0f);
    EXPECT_EQ (context.region.top, 2.0f);

    std::unique_ptr<Layer> fresh (layer.createNewInstance());
    auto* freshPhoto = dynamic_cast<StaticImageLayer*> (fresh.get());
    ASSERT_NE (freshPhoto, nullptr);
    EXPECT_EQ (freshPhoto->sourceImage, nullptr);
    EXPECT_EQ (freshPhoto->regionMask, nullptr);
}

TEST (PhotoLayer, MaskIsReusedAtTheSameSizeAndRenewedAfterASizeChange)
{
    auto photo = makeImage (6, 4);
    auto biggerPhoto = makeImage (7, 4);
    StaticImageLayer layer;
    layer.sourceImage = photo.get();

    LayerRenderContext context;
    layer.renderIfDirty (context);
    auto* mask = layer.regionMask.get();
    ASSERT_NE (mask, nullptr);
    ASSERT_EQ (mask->width, 6);
    ASSERT_EQ (mask->height, 4);

    // The marker 7 shows which pixels the next render writes. The region from 1 to 2 in both
    // directions sets 2 x 2 pixels to 0, and the rest of the reused mask keeps its old content.
    for (int i = 0; i < 6 * 4; ++i)
        mask->pixels[i] = 7;

    context.region = PixelRect { 1.0f, 1.0f, 2.0f, 2.0f };
    layer.renderIfDirty (context);
    EXPECT_EQ (layer.regionMask.get(), mask);

    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 6; ++x)
        {
            const bool inside = x >= 1 && x <= 2 && y >= 1 && y <= 2;
            EXPECT_EQ (mask->pixels[y * 6 + x], inside ? 0 : 7) << x << ", " << y;
        }

    layer.sourceImage = biggerPhoto.get();
    // This region covers just pixel (0, 0), yet all 28 mask values must read 0: the mask made for
    // the new width starts out zeroed.
    context.region = PixelRect { 0.0f, 0.0f, 0.0f, 0.0f };
    layer.renderIfDirty (context);
    ASSERT_EQ (layer.regionMask->width, 7);
    for (int i = 0; i < 7 * 4; ++i)
        EXPECT_EQ (layer.regionMask->pixels[i], 0);
}

TEST (PhotoLayer, WithoutASourceImageItAnswersNone)
{
    StaticImageLayer layer;
    LayerRenderContext context;
    EXPECT_EQ (layer.renderIfDirty (context), nullptr);
    EXPECT_EQ (context.regionMask, nullptr);
}
