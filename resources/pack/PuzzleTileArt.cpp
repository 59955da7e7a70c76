#include "resources/pack/PuzzleTileArt.h"

#include <cmath>
#include <cstring>

using namespace juce;

namespace
{
/*  Native tile sizes, derived from the layer's style table (k = a s + b, step vector ÷ k):

    style  item             k range      (Bx0, By0)    cell       period (cells)      tile          line
    0      Puzzle 1_Tile    0.40-0.90    (720, 761)    450x450    1350x1350 (3x3)     2070x2111     12
    1      Puzzle 2_Tile    0.40-0.90    (600, 558)    480x440    1440x880  (3x2)     2040x1438     12
    2      Puzzle 3_Tile    0.45-1.00    (-97, 415)    420x420    1680 wide (4x1)     1583x1255     14
    3      Puzzle 4_Tile    0.30-0.95    (377, 377)    600x600    1800x1800 (3x3)     2177x2177     14
    4      Puzzle 5_Round   0.50-1.65    single        43 pieces in 4 rings           2900x2900      8
    5      Puzzle 6_Tile    0.40-1.15    (1920, 826)   500x500    2000x1000 (4x2)     3920x1826     12

    Tile = period + (Bx0, By0), so neighbouring copies share a band of identical content. Style 2's
    copies sit on a staggered lattice: horizontal period tw0 + 97, rows (th0 - 415) / 2 apart, every
    other row shifted by half a period; its pattern is built with that symmetry. Cell sizes keep at
    most 900 pieces on a 5000-pixel sheet at the smallest k and at least 20 at the largest; line
    widths stay 4-14 sheet pixels (6 or more for style 2) over the whole k range. */
const std::vector<PuzzleTileArt::Style> styleTable {
    { "Puzzle 1_Tile", 2070, 2111, 450, 450, 3, 3, 720, 761, 0.40f, 0.90f, 12.0f, false, false, 101u },
    { "Puzzle 2_Tile", 2040, 1438, 480, 440, 3, 2, 600, 558, 0.40f, 0.90f, 12.0f, false, false, 202u },
    { "Puzzle 3_Tile", 1583, 1255, 420, 420, 4, 1, -97, 415, 0.45f, 1.00f, 14.0f, true, false, 303u },
    { "Puzzle 4_Tile", 2177, 2177, 600, 600, 3, 3, 377, 377, 0.30f, 0.95f, 14.0f, false, false, 404u },
    { "Puzzle 5_Round", 2900, 2900, 0, 0, 0, 0, 0, 0, 0.50f, 1.65f, 8.0f, false, true, 505u },
    { "Puzzle 6_Tile", 3920, 1826, 500, 500, 4, 2, 1920, 826, 0.40f, 1.15f, 12.0f, false, false, 606u },
};

// Rings of the round puzzle: boundary radii and pieces per ring (each count divides the next, so
// every inner radial line continues outwards and no knob meets a line end).
constexpr float ringRadii[] = { 0.0f, 330.0f, 690.0f, 1050.0f, 1410.0f };
constexpr int ringPieces[] = { 1, 6, 12, 24 };

std::uint32_t mix (std::uint32_t x) noexcept
{
    x ^= x >> 16;
    x *= 0x7feb352du;
    x ^= x >> 15;
    x *= 0x846ca68bu;
    x ^= x >> 16;
    return x;
}

/** A knob's shape: position along the edge, reach, head radius, tilt and which side it points to. */
struct Knob
{
    float centre, reach, radius, tilt, side;

    Knob (std::uint32_t seed, std::uint32_t a, std::uint32_t b, std::uint32_t c)
    {
        auto state = mix (seed ^ mix (a * 0x9e3779b9u ^ mix (b * 0x85ebca6bu ^ mix (c + 0x2545f491u))));
        auto next = [&state]
        {
            state = mix (state + 0x6d2b79f5u);
            return (float) (state >> 8) / 16777216.0f;
        };
        centre = 0.44f + 0.12f * next();
        reach = 0.23f + 0.05f * next();
        radius = 0.085f + 0.02f * next();
        tilt = (next() - 0.5f) * 0.04f;
        side = next() < 0.5f ? -1.0f : 1.0f;
    }
};

/** The edge from (0, 0) to (1, 0) with the knob bulging towards v = side, as points. */
std::vector<Point<float>> unitEdge (const Knob& knob)
{
    const float r = knob.radius, neck = r * 0.55f, flare = 0.035f;
    const float headY = knob.reach - r, headX = knob.centre + knob.tilt;
    const float neckY = headY - std::sqrt (r * r - neck * neck);
    const float c = knob.centre;

    Path p;
    p.startNewSubPath (0.0f, 0.0f);
    p.lineTo (c - neck - flare, 0.0f);
    p.cubicTo (c - neck, 0.0f, headX - neck, neckY * 0.5f, headX - neck, neckY);

    const float fromAngle = std::atan2 (neckY - headY, -neck);
    const float toAngle = std::atan2 (neckY - headY, neck) - MathConstants<float>::twoPi;

    for (int i = 1; i <= 64; ++i)
    {
        const float a = fromAngle + (toAngle - fromAngle) * (float) i / 64.0f;
        p.lineTo (headX + r * std::cos (a), headY + r * std::sin (a));
    }

    p.cubicTo (headX + neck, neckY * 0.5f, c + neck, 0.0f, c + neck + flare, 0.0f);
    p.lineTo (1.0f, 0.0f);

    std::vector<Point<float>> points;

    for (PathFlatteningIterator it (p, {}, 0.0005f); it.next();)
    {
        if (points.empty())
            points.push_back ({ it.x1, it.y1 * knob.side });

        points.push_back ({ it.x2, it.y2 * knob.side });
    }

    return points;
}

Path pathThrough (const std::vector<Point<float>>& points)
{
    Path p;
    p.startNewSubPath (points.front());

    for (size_t i = 1; i < points.size(); ++i)
        p.lineTo (points[i]);

    return p;
}

/** A straight edge from a to b: the unit edge turned and scaled (circles stay round). */
Path straightEdge (const Knob& knob, Point<float> a, Point<float> b)
{
    const auto d = b - a;
    const AffineTransform toEdge (d.x, -d.y, a.x, d.y, d.x, a.y);
    auto points = unitEdge (knob);

    for (auto& q : points)
        q = q.transformedBy (toEdge);

    return pathThrough (points);
}

void strokeEdge (Graphics& g, const Path& edge, float width)
{
    g.strokePath (edge, PathStrokeType (width, PathStrokeType::curved, PathStrokeType::square));
}

Image greyImage (int width, int height, Colour fill)
{
    Image image (Image::RGB, width, height, false, SoftwareImageType());
    image.clear (image.getBounds(), fill);
    return image;
}

/** One period of a grid pattern, drawn on a torus so its opposite edges join exactly. */
Image drawGridPeriod (const PuzzleTileArt::Style& style)
{
    const int columns = style.columns, rows = style.staggered ? style.rows * 2 : style.rows;
    const int width = style.periodX(), height = rows * style.cellHeight;
    auto image = greyImage (width, height, Colours::white);

    {
        Graphics g (image);
        g.setColour (Colours::black);

        // A staggered pattern's lower half is its upper half moved by half a period; the edges of
        // the lower half take the knobs of their partners above.
        auto knobAt = [&] (std::uint32_t kind, int i, int j)
        {
            if (style.staggered && j >= style.rows)
            {
                i = (i - columns / 2 + columns) % columns;
                j -= style.rows;
            }

            return Knob (style.seed, kind, (std::uint32_t) i, (std::uint32_t) j);
        };

        for (int j = 0; j < rows; ++j)
        {
            for (int i = 0; i < columns; ++i)
            {
                const float x = (float) (i * style.cellWidth), y = (float) (j * style.cellHeight);
                const auto left = straightEdge (knobAt (0, i, j), { x, y }, { x, y + (float) style.cellHeight });
                const auto top = straightEdge (knobAt (1, i, j), { x, y }, { x + (float) style.cellWidth, y });

                for (int dy = -1; dy <= 1; ++dy)
                {
                    for (int dx = -1; dx <= 1; ++dx)
                    {
                        const auto shift = AffineTransform::translation ((float) (dx * width), (float) (dy * height));
                        Path l (left), t (top);
                        l.applyTransform (shift);
                        t.applyTransform (shift);
                        strokeEdge (g, l, style.lineWidth);
                        strokeEdge (g, t, style.lineWidth);
                    }
                }
            }
        }
    }

    if (style.staggered)
    {
        const int half = style.rows * style.cellHeight, shift = width / 2;
        const Image::BitmapData data (image, Image::BitmapData::readWrite);

        for (int y = half; y < height; ++y)
            for (int x = 0; x < width; ++x)
                std::memcpy (data.getPixelPointer (x, y), data.getPixelPointer ((x - shift + width) % width, y - half),
                             (size_t) data.pixelStride);
    }

    return image;
}

Image drawRound (const PuzzleTileArt::Style& style)
{
    auto image = greyImage (style.tileWidth, style.tileHeight, Colours::white);
    Graphics g (image);
    const float cx = (float) style.tileWidth * 0.5f, cy = (float) style.tileHeight * 0.5f;
    const int ringCount = (int) std::size (ringPieces);
    const float outer = ringRadii[ringCount];
    g.setColour (Colours::black);

    auto polar = [&] (float radius, float angle)
    { return Point<float> (cx + radius * std::cos (angle), cy + radius * std::sin (angle)); };

    for (int ring = 0; ring < ringCount; ++ring)
    {
        const float inner = ringRadii[ring], outerRadius = ringRadii[ring + 1];
        const int pieces = ringPieces[ring];
        const float span = MathConstants<float>::twoPi / (float) pieces;

        // Radial lines between the pieces of this ring.
        if (pieces > 1)
            for (int p = 0; p < pieces; ++p)
                strokeEdge (g,
                            straightEdge (Knob (style.seed, 2, (std::uint32_t) ring, (std::uint32_t) p),
                                          polar (inner, span * (float) p), polar (outerRadius, span * (float) p)),
                            style.lineWidth);

        // The arc to the next ring, one knobbed segment per outer piece.
        if (ring + 1 < ringCount)
        {
            const int segments = ringPieces[ring + 1];
            const float segment = MathConstants<float>::twoPi / (float) segments;

            for (int s = 0; s < segments; ++s)
            {
                const float from = segment * (float) s, length = outerRadius * segment;
                auto points = unitEdge (Knob (style.seed, 3, (std::uint32_t) ring, (std::uint32_t) s));

                for (auto& q : points)
                    q = polar (outerRadius + q.y * length, from + q.x * segment);

                strokeEdge (g, pathThrough (points), style.lineWidth);
            }
        }
    }

    Path outside;
    outside.addRectangle (image.getBounds().toFloat());
    outside.addEllipse (cx - outer, cy - outer, outer * 2.0f, outer * 2.0f);
    outside.setUsingNonZeroWinding (false);
    g.fillPath (outside);
    g.drawEllipse (cx - outer, cy - outer, outer * 2.0f, outer * 2.0f, style.lineWidth);
    return image;
}

int sheetRegions (const PuzzleTileArt::Style& style, float k, int width, int height, bool upperBound)
{
    if (style.round)
        return upperBound ? 1 + 1 + 6 + 12 + 24 : 1 + 6 + 12 + 24;

    const double pieceWidth = (double) k * style.cellWidth, pieceHeight = (double) k * style.cellHeight;
    const double across = width / pieceWidth, down = height / pieceHeight;
    return upperBound ? (int) (std::ceil (across) + 1) * (int) (std::ceil (down) + 1)
                      : (int) std::floor (across) * (int) std::floor (down);
}
} // namespace

int PuzzleTileArt::Style::piecesPerPeriod() const noexcept
{
    if (round)
        return 1 + 6 + 12 + 24;

    return columns * rows;
}

const std::vector<PuzzleTileArt::Style>& PuzzleTileArt::styles() { return styleTable; }

Image PuzzleTileArt::drawTile (const Style& style)
{
    if (style.round)
        return drawRound (style);

    const auto period = drawGridPeriod (style);
    auto tile = greyImage (style.tileWidth, style.tileHeight, Colours::black);
    const Image::BitmapData from (period, Image::BitmapData::readOnly);
    const Image::BitmapData to (tile, Image::BitmapData::writeOnly);

    for (int y = 0; y < style.tileHeight; ++y)
        for (int x = 0; x < style.tileWidth; ++x)
            std::memcpy (to.getPixelPointer (x, y),
                         from.getPixelPointer (x % period.getWidth(), y % period.getHeight()), (size_t) to.pixelStride);

    return tile;
}

int PuzzleTileArt::regionsAtSmallest (const Style& style) { return sheetRegions (style, style.kMin, 5000, 5000, true); }

int PuzzleTileArt::regionsAtLargest (const Style& style) { return sheetRegions (style, style.kMax, 5000, 3333, false); }

String PuzzleTileArt::checkPeriodicity (const Style& style, const Image& tile)
{
    if (tile.getWidth() != style.tileWidth || tile.getHeight() != style.tileHeight)
        return "wrong size " + String (tile.getWidth()) + " x " + String (tile.getHeight());

    if (style.round)
        return {};

    const Image::BitmapData data (tile, Image::BitmapData::readOnly);
    auto same = [&] (int x1, int y1, int x2, int y2) {
        return std::memcmp (data.getPixelPointer (x1, y1), data.getPixelPointer (x2, y2), (size_t) data.pixelStride) ==
               0;
    };

    if (style.staggered)
    {
        // Each row of copies meets the next one down half a period along.
        const int px = style.periodX(), rowStep = style.rows * style.cellHeight;

        for (int y = 0; y + rowStep < style.tileHeight; ++y)
            for (int x = 0; x < style.tileWidth; ++x)
                if (const int partner = x + px / 2; partner < style.tileWidth && ! same (x, y, partner, y + rowStep))
                    return "rows do not interlock at " + String (x) + ", " + String (y);

        return {};
    }

    for (int y = 0; y < style.tileHeight; ++y)
        for (int x = 0; x < style.overlapX; ++x)
            if (! same (x, y, x + style.periodX(), y))
                return "the shared column band differs at " + String (x) + ", " + String (y);

    for (int y = 0; y < style.overlapY; ++y)
        for (int x = 0; x < style.tileWidth; ++x)
            if (! same (x, y, x, y + style.periodY()))
                return "the shared row band differs at " + String (x) + ", " + String (y);

    return {};
}
