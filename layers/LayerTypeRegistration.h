#pragma once

/** Registers the program's layer prototypes, once per run, in this order: a default BackgroundLayer, a
    default PuzzlePiecesPro (the product's one style) and a default PuzzlePieces. Later calls do nothing.
    The controller calls it at start-up and the render command before it builds a stack. */
void registerLayerTypes();
