#pragma once

#include "imaging/SxImageLoading.h"

/** Appends the program's 19 named pictures (the text tools' buttons and panels) to the table, in
    their fixed order. An entry whose picture is missing from the build keeps its name with size 0,
    so a lookup of it gives no image. */
void registerEmbeddedImages (EmbeddedImageTable& table);

/** The build's named resources: "icon_png" is the product icon; any other name gives null and size 0. */
const void* findProgramResource (const char* name, int& size);
