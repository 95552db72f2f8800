// skSkeletonJson: the reader that turns a skeleton JSON file into an skSkeletonData.
#pragma once

#include "engine/skeleton/SkeletonRuntime.h"

namespace kovra {

struct skAtlas;

// One reader serves any number of files. Attachments come from its attachment loader. A reading
// error is kept as text: an error outside "animations" ends the reading with null; an error inside
// one animation drops that animation and the reading goes on. Every name and index the file uses
// is checked, so the data returned is always safe to build skeletons from.
struct skSkeletonJson {
    float scale; // applied to lengths and positions while reading
    skAttachmentLoader* attachmentLoader;
    char* error; // the last error, at most 255 characters; null when none
    int ownsLoader;
};

// A reader with a new atlas attachment loader over atlas, which it owns, and scale 1.
skSkeletonJson* skSkeletonJson_create(skAtlas* atlas);
// A reader over a loader that the caller keeps and disposes, and scale 1.
skSkeletonJson* skSkeletonJson_createWithLoader(skAttachmentLoader* attachmentLoader);
// Disposes the loader when owned.
void skSkeletonJson_dispose(skSkeletonJson* self);

// The data read from a NUL-terminated text, owned by the caller; null after an error that ends the
// reading.
skSkeletonData* skSkeletonJson_readSkeletonData(skSkeletonJson* self, const char* json);
// Reads the file through skUtil_readFile; "Unable to read skeleton file: " and null when that
// yields nothing.
skSkeletonData* skSkeletonJson_readSkeletonDataFile(skSkeletonJson* self, const char* path);

} // namespace kovra
