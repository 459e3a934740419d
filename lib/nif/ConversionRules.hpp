#pragma once

// What a shape's shader decides when the shape changes layout, shared by the
// conversions in both directions (internal to the document).

#include "NiMath.hpp"

#include <vector>

class NiHeader;
class NiShader;
class NiShape;

// Colours that say nothing (none, or all opaque white) are dropped, unless the shader keeps them.
bool AllOpaqueWhite(const std::vector<Color4>& colors);

struct ShaderRules {
    bool eyeMapping = false;
    bool keepNormals = true;
    bool parallaxRemoved = false;
};

// Reads the lighting or effect shader's flags and changes the shader: colours
// that are to be dropped lose its vertex-colour flag (and, when asked, its
// vertex-alpha flag); a lighting shader of the parallax type loses its
// parallax when asked. Tree animation keeps the colours (dropColors false).
ShaderRules ApplyShaderRules(const NiHeader& header, NiShader* shader, bool& dropColors, bool removeParallax,
                             bool clearVertexAlpha);

// The new shape takes over the old one's place in the scene: name,
// controller, skin, shader and alpha references, collision, property and
// extra-data lists and transform (not its flags, which follow its geometry).
void TakeShapeLinks(const NiShape& from, NiShape& to);
