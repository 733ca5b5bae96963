/*
 * Binds the physics components and their fields to the names used in content, so that they can be
 * read and written by reflection. Plain members are bound by member pointer, some with a check
 * function; the nested wheel settings get their own FieldCodec, which reads a JSON object through
 * shared helpers. The codec specializations stand before registerPhysicsTypes because C++ requires
 * them to be declared before a use that would instantiate the general template.
 */
#include "platform/physics/register_physics.h"

#include "platform/data/reflect.h"
#include "platform/physics/joints.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/shapes.h"
#include "platform/physics/wheel_collider.h"

namespace nm {

// Content form of the nested wheel settings: an object with the struct's field names, each
// optional ({"extremumSlip": 1, "extremumValue": 300, ...}).
namespace {
// Reads one optional number. A missing member counts as success and leaves out as it was, so the
// struct's present value stays. An empty string means no error; otherwise the member's name is put
// in front as a path, so a bad stiffness reports "/stiffness: " followed by the codec's message.
std::string readFloatMember(const Json& j, const char* name, float& out) {
  auto it = j.find(name);
  if (it == j.end()) return {};
  std::string e = FieldCodec<float>::read(out, *it, nullptr);
  return e.empty() ? e : std::string("/") + name + ": " + e;
}
// names[i] and slots[i] describe the same member. Sharing N makes arrays of different lengths fail
// to compile, but a wrong order would compile and fill the wrong members.
template <size_t N>
std::string readObject(const Json& j, const char* const (&names)[N], float* const (&slots)[N]) {
  if (!j.is_object()) return "expected an object, got " + jsonTypeName(j);
  // Unknown keys are refused before anything is stored, so a misspelt name is an error and not a
  // silently kept default.
  for (auto it = j.begin(); it != j.end(); ++it) {
    bool known = false;
    for (const char* n : names) known = known || it.key() == n;
    if (!known) return "unknown field \"" + it.key() + "\"";
  }
  // Stops at the first bad value; members read before it keep their new values.
  for (size_t i = 0; i < N; ++i)
    if (std::string e = readFloatMember(j, names[i], *slots[i]); !e.empty()) return e;
  return {};
}
}  // namespace

// Lets a friction curve be a single field of a component. The key names appear in both read and
// write and must agree, since read refuses a key it doesn't know.
template <>
struct FieldCodec<WheelFrictionCurve> {
  static constexpr const char* kind = "friction curve";
  static std::string read(WheelFrictionCurve& v, const Json& j, LoadContext*) {
    static constexpr const char* names[] = {"extremumSlip", "extremumValue", "asymptoteSlip", "asymptoteValue",
                                            "stiffness"};
    // Same order as names. The pointers reach straight into v, so a key left out of the JSON
    // leaves that member alone.
    float* const slots[] = {&v.extremumSlip, &v.extremumValue, &v.asymptoteSlip, &v.asymptoteValue, &v.stiffness};
    return readObject(j, names, slots);
  }
  // Writes every member, including those still at their defaults, so the output doesn't depend on
  // the defaults when read back.
  static Json write(const WheelFrictionCurve& v) {
    return Json{{"extremumSlip", v.extremumSlip}, {"extremumValue", v.extremumValue}, {"asymptoteSlip", v.asymptoteSlip},
                {"asymptoteValue", v.asymptoteValue}, {"stiffness", v.stiffness}};
  }
};

// Works as the friction curve codec does, with three members: {"damper": 50} changes damper and
// leaves spring and targetPosition as they were.
template <>
struct FieldCodec<JointSpring> {
  static constexpr const char* kind = "spring";
  static std::string read(JointSpring& v, const Json& j, LoadContext*) {
    static constexpr const char* names[] = {"spring", "damper", "targetPosition"};
    float* const slots[] = {&v.spring, &v.damper, &v.targetPosition};
    return readObject(j, names, slots);
  }
  static Json write(const JointSpring& v) {
    return Json{{"spring", v.spring}, {"damper", v.damper}, {"targetPosition", v.targetPosition}};
  }
};

// The quoted names are the content format: changing one changes which key existing content must
// use, while a C++ member can be renamed freely if its string stays.
void registerPhysicsTypes() {
  registerComponent<Rigidbody>("Rigidbody")
      .field("mass", &Rigidbody::mass, checkMass)
      .field("drag", &Rigidbody::drag)
      .field("angularDrag", &Rigidbody::angularDrag)
      .field("useGravity", &Rigidbody::useGravity)
      .field("isKinematic", &Rigidbody::isKinematic)
      .field("freezeRotation", &Rigidbody::freezeRotation)
      .field("freezeRotationX", &Rigidbody::freezeRotationX)
      .field("freezeRotationY", &Rigidbody::freezeRotationY)
      .field("freezeRotationZ", &Rigidbody::freezeRotationZ)
      .field("freezePositionX", &Rigidbody::freezePositionX)
      .field("freezePositionY", &Rigidbody::freezePositionY)
      .field("freezePositionZ", &Rigidbody::freezePositionZ);

  // isTrigger, friction and bounciness live in the Collider base, yet are listed again for each
  // collider type, so a new shared field must be added to each list.
  registerComponent<BoxCollider>("BoxCollider")
      .field("isTrigger", &Collider::isTrigger)
      .field("friction", &Collider::friction)
      .field("bounciness", &Collider::bounciness)
      .field("center", &BoxCollider::center)
      .field("size", &BoxCollider::size, checkExtents);
  registerComponent<SphereCollider>("SphereCollider")
      .field("isTrigger", &Collider::isTrigger)
      .field("friction", &Collider::friction)
      .field("bounciness", &Collider::bounciness)
      .field("center", &SphereCollider::center)
      .field("radius", &SphereCollider::radius, checkLength);
  // radius and height go through different checks, so a height may be accepted where the same
  // radius is not.
  registerComponent<CapsuleCollider>("CapsuleCollider")
      .field("isTrigger", &Collider::isTrigger)
      .field("friction", &Collider::friction)
      .field("bounciness", &Collider::bounciness)
      .field("center", &CapsuleCollider::center)
      .field("radius", &CapsuleCollider::radius, checkLength)
      .field("height", &CapsuleCollider::height, checkOptionalLength)
      .field("direction", &CapsuleCollider::direction);
  registerComponent<MeshCollider>("MeshCollider")
      .field("isTrigger", &Collider::isTrigger)
      .field("friction", &Collider::friction)
      .field("bounciness", &Collider::bounciness)
      .field("convex", &MeshCollider::convex);

  // suspensionSpring and the two friction fields are nested objects, read by the codecs above.
  registerComponent<WheelCollider>("WheelCollider")
      .field("center", &WheelCollider::center)
      .field("radius", &WheelCollider::radius, checkLength)
      .field("mass", &WheelCollider::mass, checkMass)
      .field("suspensionDistance", &WheelCollider::suspensionDistance)
      .field("wheelDampingRate", &WheelCollider::wheelDampingRate)
      .field("suspensionSpring", &WheelCollider::suspensionSpring)
      .field("forwardFriction", &WheelCollider::forwardFriction)
      .field("sidewaysFriction", &WheelCollider::sidewaysFriction)
      .field("steerAngle", &WheelCollider::steerAngle)
      .field("motorTorque", &WheelCollider::motorTorque)
      .field("brakeTorque", &WheelCollider::brakeTorque);

  // The angles are in degrees and are ignored by HingeJoint::build unless useLimits is set.
  registerComponent<HingeJoint>("HingeJoint")
      .field("connectedBody", &Joint::connectedBody)
      .field("anchor", &Joint::anchor)
      .field("breakForce", &Joint::breakForce)
      .field("axis", &HingeJoint::axis)
      .field("useLimits", &HingeJoint::useLimits)
      .field("minAngle", &HingeJoint::minAngle)
      .field("maxAngle", &HingeJoint::maxAngle);
  // Has just the shared Joint fields, as a ball joint needs no axis; an empty connectedBody pins
  // it to the world.
  registerComponent<BallJoint>("BallJoint")
      .field("connectedBody", &Joint::connectedBody)
      .field("anchor", &Joint::anchor)
      .field("breakForce", &Joint::breakForce);
}

}  // namespace nm
