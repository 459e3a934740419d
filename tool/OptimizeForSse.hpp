#pragma once

class NifDocument;

// Converts a stream-83 document to the Special Edition layout (stream 100),
// in place: every classic shape becomes a packed-vertex shape.
void OptimizeForSse(NifDocument& nif, bool headPart, bool removeParallax, bool calcBounds);
