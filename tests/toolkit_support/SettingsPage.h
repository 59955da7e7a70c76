#pragma once

#include "toolkit/SxLayoutComponent.h"

#include <memory>

namespace tessaly::test
{
/** A settings page like the program's: a 256 x 600 layout component whose rows (24 high, 10 apart)
    each hold a caption label and a button; 50 rows make 256 x 1700 of content. The rows are named
    "row<i>", their buttons "button<i>". With pairAndTriple, rows 2 and 3 are a pair and a triple. */
std::unique_ptr<SxLayoutComponent> makeSettingsPage (int numRows, bool pairAndTriple = false);

/** One caption-and-button row. */
SxComponent* makeSettingsRow (int index, int height = 24);
} // namespace tessaly::test
