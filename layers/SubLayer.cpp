/*
 * Gives nested layers neutral defaults: the notify and apply hooks do nothing, and a new instance
 * takes over only the order.
 */
#include "layers/SubLayer.h"

SubLayer::SubLayer (int order) : subLayerOrder (order) {}

Layer* SubLayer::createNewInstance() { return new SubLayer (subLayerOrder); }

int SubLayer::getSubLayerOrder() { return subLayerOrder; }

void SubLayer::subLayerNotify (int, int, void*) {}

void SubLayer::subLayerApplyBefore (LayerRenderContext&, SxImageRgbaBytes*) {}

void SubLayer::subLayerApplyAfter (LayerRenderContext&, SxImageRgbaBytes*) {}
