/*
 * Puts off a full canvas repaint until the code that posted it has returned.
 */
#include "panels/RepaintDocumentCallback.h"

#include "canvas/GenericAppDocument.h"

void RepaintDocumentCallback::messageCallback()
{
    if (auto* canvas = GenericAppDocument::getCurrentCanvas())
        canvas->repaintView (canvas->getLocalBounds());
}
