// Attribute layout of the 2D vertex record (position, colour, texture coordinate) that shape drawing and
// skeleton batches upload.
#pragma once

namespace kovra {

// Points the position, colour and texture-coordinate attributes at V2F_C4B_T2F records in the bound
// array buffer.
void setV2FC4BT2FAttributePointers();
// Enables those three attribute arrays directly (while a vertex-array object is being recorded).
void enableV2FC4BT2FAttributeArrays();

} // namespace kovra
