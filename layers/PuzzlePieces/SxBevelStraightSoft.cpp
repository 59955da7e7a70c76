#include "layers/PuzzlePieces/SxBevelStraightSoft.h"

float SxBevelStraightSoft::bevelProfile (float value, float, float, float)
{
    // A NaN fails the comparison and so takes the flat part.
    if (value < 0.2f)
        return value / 0.2f;
    return 1.0f;
}
