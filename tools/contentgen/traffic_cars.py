#!/usr/bin/env python3
"""Writes the traffic car templates content/Traffic/<name>.prefab and their paint materials.

    python3 tools/contentgen/traffic_cars.py [--content DIR]

Each car is its body object (rigid body, body box, mesh, driver) with:
  - "CloseTrigger", tag "closeTrigger": the near-miss volume, 6 m wide and 3 m longer than the car;
  - "VisibleTrigger", tag "visibleTrigger", with visibleTriggerScript and trafficVolumeScript: the
    volume through which the camera wakes and puts the car to sleep. It starts as a child of the car
    and moves to the scene's roots at its start step, so it stays in the world while its car is
    inactive. The kinematic driver drags it along itself; on physics-driven cars
    trafficVolumeScript keeps it on the car;
  - four wheel visuals, and for physics-driven cars four wheel colliders, "COM" and "PoV".
  - "CrashSensor", the crash-sound shell (tools/contentgen/car_fittings.py).
The police car carries "LightBar" with the lamps "LampRed" and "LampBlue", each with a blinking
"Flash" that faces the camera. Re-running rewrites the same files.
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import car_fittings  # noqa: E402  (the crash-sound shell every car gets)

# name, mesh variant, size (w, h, l), mass, paint, driver, physics settings
CARS = [
    {"name": "hatchback", "variant": 1, "size": [1.72, 1.45, 3.9], "mass": 1050,
     "paint": [0.82, 0.16, 0.12], "driver": "kinematic"},
    {"name": "sedan", "variant": 0, "size": [1.8, 1.42, 4.6], "mass": 1350,
     "paint": [0.86, 0.86, 0.84], "driver": "kinematic"},
    {"name": "van", "variant": 5, "size": [1.95, 1.95, 4.9], "mass": 1900,
     "paint": [0.2, 0.45, 0.3], "driver": "kinematic"},
    {"name": "bus", "variant": 6, "size": [2.5, 3.1, 11.5], "mass": 11000,
     "paint": [0.95, 0.62, 0.1], "driver": "kinematic"},
    # Physics-driven: they sway on their springs, lean into lane changes and give way when hit.
    # Their top gear runs into the rev limit near the kinematic cars' 36 km/h (the truck a little
    # below, the police car a little above), so the lanes flow together.
    {"name": "boxTruck", "variant": 7, "size": [2.3, 2.9, 7.2], "mass": 5200,
     "paint": [0.18, 0.3, 0.62], "driver": "physics", "box": True,
     "gears": [48.0, 36.0, 27.0], "torque": [400, 800]},
    {"name": "policeCar", "variant": 0, "size": [1.82, 1.44, 4.7], "mass": 1450,
     "paint": [0.08, 0.08, 0.1], "driver": "physics", "lightBar": True,
     "gears": [30.0, 21.0, 15.5], "torque": [250, 500]},
]

# The car's origin stands this high over the road: its obstacle ray starts there, at bumper
# height, and the road's waypoints stand as high. Everything else is placed from the ground up.
G = -0.6

# Below these sizes on screen (the mesh's bounding sphere across, as a fraction of the view's
# height) the body and the wheels draw their low-detail meshes: a body about 30 px long at 720
# lines, a wheel about 10 px across, where the dropped arch steps and spokes no longer show.
BODY_LOD_SCREEN_SIZE = 0.05
WHEEL_LOD_SCREEN_SIZE = 0.02
# Below this the body draws its outline: about 18 px long, past some 145 m for a saloon, where
# only the shape, the glass and the lamps still show.
BODY_OUTLINE_SCREEN_SIZE = 0.03

WHEEL_R = {"hatchback": 0.3, "sedan": 0.32, "van": 0.34, "bus": 0.5, "boxTruck": 0.46, "policeCar": 0.33}


def mat(path, shader, props):
    return path, {"shader": shader, "properties": props}


def box(size, center, trigger=False, friction=None):
    f = {"size": size, "center": center}
    if trigger:
        f["isTrigger"] = True
    if friction is not None:
        f["friction"] = friction
    return {"type": "BoxCollider", "fields": f}


def wheel_positions(car):
    w, h, l = car["size"]
    r = WHEEL_R[car["name"]]
    x = w / 2 - 0.18
    z = l / 2 - max(0.75, l * 0.17)
    return r, [("FrontLeft", -x, z), ("FrontRight", x, z), ("RearLeft", -x, -z), ("RearRight", x, -z)]


def build(car):
    name = car["name"]
    root = name[0].upper() + name[1:]
    w, h, l = car["size"]
    physics = car["driver"] == "physics"
    r, wheels = wheel_positions(car)
    paint = "Traffic/Materials/" + name + "Paint"
    body_h = h * 0.72
    comps = [
        # A kinematic driver's car under physics is set forward each step: drag takes out what a
        # knock gave it, so it does not slide away from its lane.
        {"type": "Rigidbody", "fields": {"mass": car["mass"], "isKinematic": True,
                                         "drag": 0.05 if physics else 1.5, "angularDrag": 0.1 if physics else 2.0}},
        # The body box reaches down to the ground on kinematic cars, which slide on it, and stops
        # above the wheels on physics-driven ones, which stand on their springs.
        box([w, body_h + (0 if physics else r * 0.9 - 0.03), l],
            [0, G + ((r * 0.9 + body_h / 2) if physics else (r * 0.9 + 0.03 + body_h) / 2), 0], friction=0.6),
    ]
    children = [{"name": "Body", "position": [0, G, 0], "components": [
        {"type": "MeshFilter", "fields": {"generator": "car", "size": [w, h, l], "variant": car["variant"],
                                          "lodScreenSize": BODY_LOD_SCREEN_SIZE,
                                          "outlineScreenSize": BODY_OUTLINE_SCREEN_SIZE}},
        {"type": "MeshRenderer", "fields": {"materials": [paint, "Cars/Materials/glass", "Cars/Materials/trim",
                                                          "Cars/Materials/headlight", "Cars/Materials/taillight",
                                                          "Effects/Materials/lampGlows"]}}]}]
    for wn, x, z in wheels:
        children.append({"name": "Wheel" + wn + "Visual", "position": [x, G + r, z], "components": [
            {"type": "MeshFilter", "fields": {"generator": "wheel", "size": [0.24, 2 * r, 2 * r], "segments": 12,
                                              "lodScreenSize": WHEEL_LOD_SCREEN_SIZE}},
            {"type": "MeshRenderer", "fields": {"materials": ["Cars/Materials/tyre", "Cars/Materials/rim"]}}]})
    if car.get("box"):
        # The cargo box over the truck's rear; the cab is the mesh's front.
        bl = l * 0.64
        children.append({"name": "CargoBox", "position": [0, G + h * 0.56, -l / 2 + bl / 2 + 0.1], "components": [
            {"type": "MeshFilter", "fields": {"generator": "box", "size": [w * 1.02, h * 0.82, bl]}},
            {"type": "MeshRenderer", "fields": {"materials": ["Traffic/Materials/cargoBox"]}}]})
    if car.get("lightBar"):
        y = G + h + 0.06
        children.append({"name": "LightBar", "position": [0, y, -0.15], "components": [
            {"type": "MeshFilter", "fields": {"generator": "box", "size": [1.1, 0.08, 0.28]}},
            {"type": "MeshRenderer", "fields": {"materials": ["Cars/Materials/trim"]}}], "children": [
            {"name": "LampRed", "position": [-0.3, 0.08, 0], "components": [
                {"type": "MeshFilter", "fields": {"generator": "box", "size": [0.46, 0.1, 0.24]}},
                {"type": "MeshRenderer", "fields": {"materials": ["Traffic/Materials/lampRed"]}}],
             "children": [flash("Red", 0.1)]},
            {"name": "LampBlue", "position": [0.3, 0.08, 0], "components": [
                {"type": "MeshFilter", "fields": {"generator": "box", "size": [0.46, 0.1, 0.24]}},
                {"type": "MeshRenderer", "fields": {"materials": ["Traffic/Materials/lampBlue"]}}],
             "children": [flash("Blue", 0.15)]}]})
    children.append({"name": "CloseTrigger", "tag": "closeTrigger", "layer": "NearMiss",
                     "components": [box([6, 3, l + 4.5], [0, G + 1.5, 0], trigger=True)]})
    children.append({"name": "VisibleTrigger", "tag": "visibleTrigger", "layer": "TrafficVolume", "components": [
        box([w + 0.2, 2, l + 0.6], [0, G + 1, 0], trigger=True),
        {"type": "visibleTriggerScript", "fields": {"car": root}},
        {"type": "trafficVolumeScript", "fields": {"followCar": physics}}]})
    if physics:
        gears = car["gears"]
        lo, hi = car["torque"]
        names = []
        for wn, x, z in wheels:
            names.append(root + "/Wheel" + wn)
            children.append({"name": "Wheel" + wn, "position": [x, G + r + 0.12, z], "components": [
                {"type": "WheelCollider", "fields": {
                    "radius": r, "mass": 20 + r * 40, "suspensionDistance": 0.24,
                    "suspensionSpring": {"spring": car["mass"] * 26, "damper": car["mass"] * 3.2, "targetPosition": 0.5}}}]})
        children.append({"name": "COM", "position": [0, G + r + 0.1, 0.1]})
        children.append({"name": "PoV", "position": [0, G + h * 0.8, 0.4]})
        children.append({"name": "EngineSound", "position": [0, G + 0.6, l / 2 - 0.8], "components": [
            {"type": "AudioSource", "fields": {"clip": "Sounds/engineLoop", "loop": True, "volume": 0.22,
                                               "pitch": 0.3, "playOnAwake": True, "minDistance": 3}}]})
        comps.append({"type": "carBotScript", "fields": {
            "wColDrive": names[2:], "wColSteer": names[:2], "wColAll": names,
            "gearRatio": gears, "minEngineTorque": lo, "maxEngineTorque": hi,
            "COM": root + "/COM", "PoV": root + "/PoV", "randomTargets": True,
            # Our wheels read a curve's values as friction coefficients (times the load), so the
            # grip that falls with speed and slide is set on that scale: 3 at rest down to 1 (a
            # road tyre) once moving or sliding. The standstill values stay the driver's own.
            "frictionForwardExtremumValue": 3, "frictionForwardMinValue": 1,
            "frictionSidewaysExtremumValue": 3, "frictionSidewaysMinValue": 1}})
    else:
        comps.append({"type": "carBotScriptWOPhys", "fields": {"visibleTrigger": root + "/VisibleTrigger"}})
    return {"name": root, "layer": "Traffic", "components": comps, "children": children}


def materials():
    out = []
    for car in CARS:
        c = car["paint"]
        out.append(mat(car["name"] + "Paint", "shaders/carpaint", {
            "_Color": c + [1], "_BackColor": [round(v * 0.35, 3) for v in c] + [1], "_Reflection": 0.35}))
    out.append(mat("cargoBox", "shaders/standard", {"_Color": [0.9, 0.9, 0.88, 1]}))
    out.append(mat("lampRed", "shaders/selfillum", {"_Color": [0.7, 0.05, 0.05, 1], "_IllumColor": [1, 0.08, 0.05, 1],
                                                     "_IllumAmount": 1.0}))
    out.append(mat("lampBlue", "shaders/selfillum", {"_Color": [0.05, 0.1, 0.7, 1], "_IllumColor": [0.1, 0.3, 1, 1],
                                                      "_IllumAmount": 1.0}))
    return out


def flash(colour, period):
    """The lamp's flash: a flat glow over the lamp that blinks on the game clock (red and blue at
    different rates, so the bar alternates) and turns to face the camera."""
    return {"name": "Flash", "position": [0, 0.09, 0], "components": [
        {"type": "MeshFilter", "fields": {"generator": "box", "size": [0.56, 0.3, 0.04]}},
        {"type": "MeshRenderer", "fields": {"materials": ["Effects/Materials/siren" + colour], "castShadows": False}},
        {"type": "sirenLightScript", "fields": {"lightTime": period, "stopTime": period, "faceMainCamera": True}}]}


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--content", default=os.path.join(here, "..", "..", "content"))
    a = ap.parse_args()
    for car in CARS:
        path = os.path.join(a.content, "Traffic", car["name"] + ".prefab")
        write(path, build(car))
        car_fittings.apply(path)
    for name, m in materials():
        write(os.path.join(a.content, "Traffic", "Materials", name + ".mat"), m)


if __name__ == "__main__":
    main()
