#pragma once
// MeshFilter holds the mesh that a MeshRenderer on the same object draws: a run-time mesh set in
// code, a procedural generator with its parameters, or a glTF model. MeshRenderer draws each
// sub-mesh with the material of the same index (the last material serves the rest).
#include <memory>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/data/asset.h"
#include "platform/render/mesh.h"

namespace nm {

class Material;
class MeshRenderer;
class StaticBatch;

class MeshFilter : public Component {
 public:
  // ---- Settings
  // A generator name (see procedural.h: "box", "car", "road", ...); used when `model` is empty.
  std::string generator;
  // A glTF model by resource path ("Models/truck" for content/Models/truck.gltf).
  Asset<Mesh> model;
  Vec3 size{1, 1, 1};   // metres (the generators' main dimensions)
  int segments = 16;    // round parts
  int variant = 0;      // shape variant (car body kind, tree kind, ...)
  int lanes = 2;        // road lanes
  int seed = 0;         // variation of scenery
  // Where the generator has a low-detail variant (procedural.h), it draws instead while the
  // object looks smaller than this: its bounds' sphere across, as a fraction of the view's
  // height (screen_size.h). 0: always the full mesh. The shadow map switches from four times
  // this size in the main camera's view: a shadow shows the outline only.
  float lodScreenSize = 0;
  // Where the generator has an outline (procedural.h), it draws instead while the object looks
  // smaller than this (below lodScreenSize, so the detail only ever steps down one level at a
  // time as the object goes away); 0: never. The shadow map switches as it does for
  // lodScreenSize.
  float outlineScreenSize = 0;
  // Objects drawn inside this one while it looks small (a car body's wheels): while it looks
  // smaller than `carryScreenSize` (0: while it draws its outline), each listed object that is
  // drawn (active, its renderer enabled) is drawn inside whichever mesh this filter draws, from
  // its own coarsest mesh, all its triangles in this filter's slot `carriedPartSlot` (the body's
  // trim for a wheel), and draws nothing of its own, in the view or in the shadow map. Its
  // triangles take that slot's material; where its own material has the same shader, its colour
  // is kept (through the vertex colours). A part stays where it stood relative to this object
  // when this one woke: a wheel's spin, steering and travel are not seen at that size.
  std::vector<Ref<MeshFilter>> carriedParts;
  int carriedPartSlot = 0;
  float carryScreenSize = 0;

  // ---- Run time
  // The mesh drawn: the model, else the generated mesh (built on first use and shared with every
  // filter of the same settings: read it, do not edit it), else the run-time mesh given here.
  std::shared_ptr<Mesh> mesh();
  // The mesh to draw at `screenSize` (see lodScreenSize and outlineScreenSize): the outline or
  // the low-detail variant where it applies, else mesh(). Never empty while mesh() is not.
  Mesh* meshAt(float screenSize);
  void setMesh(std::shared_ptr<Mesh> m);
  // The filter that carries this one (see carriedParts), while that one lives.
  MeshFilter* carrier() const { return carrier_.get(); }
  // The carrier's renderer while the passes list it for drawing, else nullptr.
  MeshRenderer* drawnCarrier() const;
  // Whether this filter, seen at `screenSize`, draws `part` inside it (meshAt then answers a
  // mesh with the part in it).
  bool carries(const MeshFilter& part, float screenSize) const;
  // Throws the generated mesh away so that changed settings take effect.
  void regenerate();
  void awake() override;

 private:
  std::shared_ptr<Mesh> mesh_;
  void buildLowDetail();
  std::shared_ptr<Mesh> lowDetail_;  // built with mesh_ when lodScreenSize is set, else when first asked
  std::shared_ptr<Mesh> outline_;    // likewise, for outlineScreenSize (none where it is not set)
  bool built_ = false;
  bool lowBuilt_ = false;  // lowDetail_ is what these settings make (possibly none)
  bool outlineAsked_ = false;  // ... and outline_ too, outlineScreenSize being set
  // The carried parts where they stood as this object woke (or first carried them).
  struct Part {
    Ref<MeshFilter> filter;
    Mat4 place;  // the part's space into this object's
  };
  std::vector<Part> parts_;
  bool partsTaken_ = false;
  // A drawn mesh (full, low, outline) with the parts drawn now, and the materials it was
  // coloured for: the slot's, then each carried part's by sub-mesh.
  struct Carried {
    const Mesh* base = nullptr;
    std::shared_ptr<Mesh> mesh;
    uint32_t mask = 0;
    std::vector<const Material*> materials;
  };
  Carried carried_[3];
  std::vector<const Material*> materialsNow_;
  Ref<MeshFilter> carrier_;
  void takeParts();
  float carryLimit() const { return carryScreenSize > 0 ? carryScreenSize : outlineScreenSize; }
  // `drawn` with the parts drawn now (or, everyPart, with every part that has a mesh).
  Mesh* withParts(Mesh* drawn, bool everyPart = false);
  void buildCarried();
  std::shared_ptr<Mesh> coarsest();  // the mesh this object shows inside another
};

class MeshRenderer : public Component {
 public:
  std::vector<Asset<Material>> materials;
  bool castShadows = true;
  bool receiveShadows = true;

  // The material for a sub-mesh (run-time override, else the asset); nullptr: the default.
  Material* material(size_t subMesh) const;
  // Replaces the materials in code.
  void setMaterials(std::vector<std::shared_ptr<Material>> m);
  void setMaterial(std::shared_ptr<Material> m) { setMaterials({std::move(m)}); }
  // A copy of the first material that only this renderer uses (made on first call).
  std::shared_ptr<Material> ownMaterial();
  MeshFilter* filter() const;
  // World-space bounds of the drawn mesh (empty when there is none).
  Bounds worldBounds() const;

  // Whether a StaticBatch above it draws it (see static_batch.h); it is then not listed for
  // drawing on its own.
  bool baked() const { return batch_ != nullptr; }

  void onEnable() override;
  void onDisable() override;
  ~MeshRenderer() override;

 private:
  friend class StaticBatch;
  StaticBatch* batch_ = nullptr;
};

}  // namespace nm
