#!/usr/bin/env python3
"""Gives the car templates their fittings.

Every car (garage and traffic) gets its crash-sound shell: a child "CrashSensor" on the layer of
that name with a kinematic body of its own, four thin trigger plates around the car's body box and the
`crashSounds` component. project.json keeps that layer from meeting itself (two shells never hear
each other) and the traffic's waypoint, near-miss, visibility and camera volumes.

The plates are taken from the car's own solid box (the root's BoxCollider that is not a
trigger): 0.02 m out from each face, 0.25 m thick, 0.7 of the box's height, centred on its
centre.

The garage's cars also get "Reflections": the live cube reflection of their paint
(`CubemapController`, on the "Reflection" layer, which only its resampling camera sees), 0.4 m
above the body box, on from the "Good" quality level up.

Every body made by the "car" mesh generator gets its lamp glows: the lamp-glow material in its
renderer's slot 5, after the body's own five.

Re-running replaces all of these, so run it after changing a car's body box:

    python3 tools/contentgen/car_fittings.py [TEMPLATE.prefab ...]

With no arguments it rewrites content/Cars/car*Prefab.prefab and content/Traffic/*.prefab (the
traffic gets no reflections: they are worth their cost only on the player's car). Standard library
only.
"""
import glob
import json
import os
import re
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'content')
LAYER = "CrashSensor"
GAP, THICK, HEIGHT = 0.02, 0.25, 0.7
CLIPS = ["Sounds/crash1", "Sounds/crash2", "Sounds/crash3", "Sounds/crash4"]


def strip_comments(text):
    text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
    return re.sub(r'^\s*//.*$', '', text, flags=re.M)


def body_box(template):
    for c in template.get('components', []):
        f = c.get('fields', {})
        if c.get('type') == 'BoxCollider' and not f.get('isTrigger', False):
            return f.get('size', [1, 1, 1]), f.get('center', [0, 0, 0])
    return None


def r(v):
    return round(v, 4)


def shell(size, center):
    sx, sy, sz = size
    cx, cy, cz = center
    out = GAP + THICK / 2
    h = r(HEIGHT * sy)

    def plate(c, s):
        return {"type": "BoxCollider", "fields": {"center": [r(x) for x in c], "size": [r(x) for x in s],
                                                  "isTrigger": True}}
    return {
        "name": "CrashSensor", "layer": LAYER,
        "comment": "On the CrashSensor layer (shells never hear each other). A thin trigger shell around the body, "
                   "on a kinematic body of its own: crash sounds hear what the car touches, the car's other rules "
                   "never see the shell",
        "components": [
            {"type": "Rigidbody", "fields": {"isKinematic": True, "useGravity": False, "mass": 1}},
            plate([cx, cy, cz + sz / 2 + out], [sx, h, THICK]),
            plate([cx, cy, cz - sz / 2 - out], [sx, h, THICK]),
            plate([cx - sx / 2 - out, cy, cz], [THICK, h, sz]),
            plate([cx + sx / 2 + out, cy, cz], [THICK, h, sz]),
            {"type": "crashSounds", "fields": {"sounds": CLIPS, "name": ""}},
        ],
    }


def reflections(size, center):
    return {
        "name": "Reflections", "layer": "Reflection", "position": [0, r(center[1] + size[1] / 2 + 0.4), 0],
        "components": [{"type": "CubemapController", "fields": {
            "cubemapSize": 128, "refreshRate": 1, "farClip": 150, "nearClip": 0.3, "shadowed": True,
            "encodeShader": "shaders/cubemap_encode", "cubeShader": "shaders/cubemap_cube",
            "quadShader": "shaders/cubemap_quad", "blurShader": "shaders/cubemap_blur",
            "shadowShader": "shaders/cubemap_shadow", "minQualityLevel": 2}}],
    }


def apply(path, with_reflections=None):
    with open(path) as f:
        template = json.loads(strip_comments(f.read()))
    box = body_box(template)
    if box is None:
        print(f'{path}: no solid BoxCollider on the root, left alone', file=sys.stderr)
        return
    if with_reflections is None:
        with_reflections = os.path.basename(os.path.dirname(os.path.abspath(path))) == 'Cars'
    children = [c for c in template.get('children', []) if c.get('name') not in ('CrashSensor', 'Reflections')]
    children.append(shell(*box))
    if with_reflections:
        children.append(reflections(*box))
    template['children'] = children
    lamp_glows(template)
    with open(path, 'w') as f:
        json.dump(template, f, indent=1)
        f.write('\n')


GLOWS = ["Effects/Materials/lampGlows"]


def lamp_glows(obj):
    comps = obj.get('components', [])
    if any(c.get('type') == 'MeshFilter' and c.get('fields', {}).get('generator') == 'car' for c in comps):
        for c in comps:
            if c.get('type') == 'MeshRenderer':
                mats = c.setdefault('fields', {}).get('materials', [])
                c['fields']['materials'] = mats[:5] + GLOWS
    for child in obj.get('children', []):
        lamp_glows(child)


def is_car(path):
    with open(path) as f:
        template = json.loads(strip_comments(f.read()))
    return any(c.get('type') == 'Rigidbody' for c in template.get('components', []))


def main(argv):
    paths = argv or sorted(glob.glob(os.path.join(ROOT, 'Cars', 'car*Prefab.prefab')) +
                           glob.glob(os.path.join(ROOT, 'Traffic', '*.prefab')))
    for p in paths:
        if not argv and not is_car(p):
            continue  # the camera's volume and other non-car templates among the traffic
        apply(p)


if __name__ == '__main__':
    main(sys.argv[1:])
