#pragma once
// The one include for OpenGL ES 3.0 inside platform/render. Nothing outside this folder includes
// GL headers; code here uses only 3.0 entry points (tests run with the version capped at 3.0).
#include <GLES3/gl3.h>
