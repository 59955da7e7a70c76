#pragma once

#include <cstdint>
#include <functional>
#include <vector>

class PhotoJoinerPlacement;
class SxImageAlphaByte;
class SxImageRgbaBytes;

/** The quick look of tiles being dragged, drawn over target in the tiles' order: each pixel the tile's soft
    coverage reaches takes its photo's nearest pixel (its own picture, else photo) over the backdrop colour
    (packed), weighted by the tile's mask where maskOf gives one. Rows run in bands. */
void paintTileDragPreview (SxImageRgbaBytes& target, const std::vector<PhotoJoinerPlacement*>& tiles,
                           const SxImageRgbaBytes& photo, std::uint32_t backdrop,
                           const std::function<const SxImageAlphaByte*(const PhotoJoinerPlacement&)>& maskOf);
