#pragma once
// Registers the render component types and the resource loaders: shaders (.shader), materials
// (.mat), textures (.png), render textures (.rendertexture) and glTF models (.gltf). Idempotent.
//
// A render texture file: {"width": 256, "height": 256, "depth": 24, "format": "RGBA8" | "RGBAHalf"}
namespace nm {

void registerRenderTypes();

}  // namespace nm
