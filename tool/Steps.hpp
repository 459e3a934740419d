#pragma once

// The edit steps of brindlecut that walk every shape of the document.

class NifDocument;

void RemoveEditorMarkers(NifDocument& nif);
void MirrorShapes(NifDocument& nif, bool x, bool y, bool z);
void RotateShapes(NifDocument& nif, float x, float y, float z);
// A factor of 0 (an axis the command line did not give) leaves that axis as it is.
void ScaleShapes(NifDocument& nif, float x, float y, float z);
void OffsetShapes(NifDocument& nif, float x, float y, float z);
