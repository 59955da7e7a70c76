/*
 * Builds settings pages out of numbered rows, each with a caption and a button placed by
 * expressions of the row's size. The page function chooses a plain row, a pair or a triple for
 * each index and lays the page out once all of them are added.
 */
#include "toolkit_support/SettingsPage.h"

namespace tessaly::test
{
namespace
{
    struct Row : public SxComponent
    {
        explicit Row (int index) : SxComponent ("row" + juce::String (index))
        {
            auto* caption = new juce::Label ("caption" + juce::String (index), "Setting " + juce::String (index));
            caption->setColour (juce::Label::textColourId, juce::Colours::white);
            addAndMakeVisible (caption);
            sx::setBounds (*caption, "0, 0, left + parent.width * 0.6, top + parent.height");

            auto* button = new juce::TextButton ("Button " + juce::String (index));
            button->setName ("button" + juce::String (index));
            addAndMakeVisible (button);
            // In a row 256 wide the caption ends at 153.6 and the button starts at 157.6, which
            // leaves a gap of 4 at any width.
            sx::setBounds (*button, "parent.width * 0.6 + 4, 2, parent.width - 6, parent.height - 2");
        }

        void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xff3a3d42)); }
    };

    juce::TextButton* smallButton (const juce::String& text, int height = 24)
    {
        auto* b = new juce::TextButton (text);
        b->setSize (60, height);
        return b;
    }
} // namespace

SxComponent* makeSettingsRow (int index, int height)
{
    auto* row = new Row (index);
    row->setSize (256, height);
    return row;
}

std::unique_ptr<SxLayoutComponent> makeSettingsPage (int numRows, bool pairAndTriple)
{
    auto page = std::make_unique<SxLayoutComponent>();
    page->setSize (256, 600);

    for (int i = 0; i < numRows; ++i)
    {
        // The pair and the triple take the place of rows 2 and 3, so no "row2" or "row3" exists
        // then, and later rows keep their index as their name. A page of two rows or fewer has
        // neither.
        if (pairAndTriple && i == 2)
            page->addPair (smallButton ("Left"), smallButton ("Right"));
        else if (pairAndTriple && i == 3)
            page->getController()->addTriple (smallButton ("One", 44), smallButton ("Two", 44),
                                              smallButton ("Three", 44));
        else
            page->addRow (makeSettingsRow (i));
    }

    page->layoutRows();
    return page;
}
} // namespace tessaly::test
