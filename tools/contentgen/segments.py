#!/usr/bin/env python3
"""Writes the road segment templates content/Road/<name>.prefab that give the tracks their looks.

Every template has the layout the run and the traffic tools expect: the segment root (tag
"track") with its partScript, the trigger volume over the carriageway and the StaticBatch that
draws its still scenery in a few calls; a child "Road" with the
"road" mesh (size[0] = lane width, "lanes" = lane count, size[2] = length) and the road's
collider; the two barriers; the "Closed" wall at the rear end; and "Scenery".

    python3 tools/contentgen/segments.py            # writes every template below
    python3 tools/contentgen/segments.py desert     # only the ones named
    python3 tools/contentgen/segments.py --split-rails   # every template's one-piece barriers
                                                         # into pieces, in place

Standard library only; the same table always gives the same files.
"""
import json
import math
import os
import random
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'content')
LENGTH = 252.0
ROAD_Y = -2.2
SHOULDER = 1.2
VERGE = 8.0
GROUND_Y = ROAD_Y + 0.35
# Pieces of a barrier: 14 of 18 m (nine posts each).
RAIL_PIECES = 14


def mesh(name, pos, generator, size, materials, rot=None, **extra):
    fields = {"generator": generator, "size": size}
    fields.update(extra)
    o = {"name": name, "position": [round(v, 3) for v in pos]}
    if rot:
        o["rotation"] = rot
    o["components"] = [{"type": "MeshFilter", "fields": fields},
                       {"type": "MeshRenderer", "fields": {"materials": materials}}]
    return o


def with_collider(o, size, center):
    o["components"].append({"type": "BoxCollider", "fields": {"size": size, "center": center}})
    return o


def rail_pieces(materials):
    """The barrier's rail and posts as RAIL_PIECES pieces end to end under the barrier (which keeps
    the one long collider), so the segment's batch leaves out the pieces behind the camera, past
    the draw distance or outside the sun's box. A piece is a whole number of post spacings (2 m)
    long, so the posts stand where they stood on one long rail, and neighbours meet exactly."""
    piece = LENGTH / RAIL_PIECES
    return [{"name": "Rail%d" % i, "position": [0, 0, -LENGTH / 2 + piece * (i + 0.5)],
             "components": [{"type": "MeshFilter", "fields": {"generator": "barrier", "size": [0.3, 1.0, piece]}},
                            {"type": "MeshRenderer", "fields": {"materials": list(materials)}}]}
            for i in range(RAIL_PIECES)]


def split_rails(template):
    """Rewrites a template's one-piece barriers (a renderer on the barrier itself) into pieces, in
    place, leaving everything else as it is (the tools that ran after this one, and the templates
    written by hand)."""
    changed = False
    for b in template.get("children", []):
        if not b.get("name", "").startswith("Barrier"):
            continue
        comps = b.get("components", [])
        mf = next((c for c in comps if c["type"] == "MeshFilter" and c["fields"].get("generator") == "barrier"), None)
        mr = next((c for c in comps if c["type"] == "MeshRenderer"), None)
        if not mf or not mr:
            continue
        b["components"] = [c for c in comps if c is not mf and c is not mr]
        b["children"] = rail_pieces(mr["fields"]["materials"]) + b.get("children", [])
        changed = True
    return changed


def segment(name, lane, lanes, ground, verge, scenery, rail=True, open_land=False):
    """open_land: no barriers in the way (they stay, switched off, so the layout is the same), ground
    that can be driven on, and a trigger volume over the whole width, so the pool follows a car
    that leaves the road."""
    half = lane * lanes / 2
    edge = half + SHOULDER
    barrier_x = half + 1.65
    root = "Segment" + name[0].upper() + name[1:]
    children = [
        {"name": "Road", "tag": "track", "position": [0, ROAD_Y, 0], "components": [
            {"type": "MeshFilter", "fields": {"generator": "road", "size": [lane, 1, LENGTH], "lanes": lanes}},
            {"type": "MeshRenderer", "fields": {"materials": ["Road/Materials/asphalt", "Road/Materials/marking", verge]}},
            {"type": "BoxCollider", "fields": {"size": [round(2 * (edge + VERGE), 3), 1, LENGTH], "center": [0, -0.5, 0],
                                               "friction": 1.0}}]},
    ]
    for side, label in ((-1, "BarrierLeft"), (1, "BarrierRight")):
        b = {"name": label, "position": [side * barrier_x, ROAD_Y, 0]}
        if side < 0:
            b["rotation"] = [0, 180, 0]
        if open_land:
            b["active"] = False
        b["components"] = [
            {"type": "BoxCollider", "fields": {"size": [0.4, 1.2, LENGTH], "center": [0, 0.6, 0], "friction": 0.2}}]
        b["children"] = rail_pieces(["Road/Materials/rail", "Road/Materials/post"] if rail else
                                    ["Road/Materials/closure", "Road/Materials/post"])
        children.append(b)
    for side, label in ((-1, "GroundLeft"), (1, "GroundRight")):
        mat = ground[0] if side < 0 else ground[1]
        g = mesh(label, [side * (edge + VERGE + 150), GROUND_Y, 0], "plane", [300, 1, LENGTH], [mat], segments=2)
        if open_land:
            with_collider(g, [300, 1, LENGTH], [0, -0.5, 0])
        children.append(g)
    wall = 2 * barrier_x
    children.append({"name": "Closed", "position": [0, ROAD_Y, -LENGTH / 2 + 0.3],
                     "components": [{"type": "BoxCollider", "fields": {"size": [wall, 1.6, 0.5], "center": [0, 0.8, 0]}}],
                     "children": [mesh("Wall", [0, 0.8, 0], "box", [wall, 1.6, 0.5], ["Road/Materials/closure"]),
                                  mesh("Stripe", [0, 1.25, -0.27], "box", [wall - 0.6, 0.25, 0.05],
                                       ["Road/Materials/closureStripe"])]})
    children.append({"name": "Scenery", "position": [0, 0, 0], "children": scenery(edge)})
    return {"name": root, "tag": "track",
            "components": [{"type": "partScript", "fields": {"closedObject": root + "/Closed", "traffic": []}},
                           {"type": "BoxCollider", "fields": {"isTrigger": True,
                                                              "size": [round(2 * (edge + VERGE + 300) if open_land else 2 * edge, 3), 8, LENGTH],
                                                              "center": [0, 0.8, 0]}},
                           {"type": "StaticBatch"}],
            "children": children}


def along(rng, step, jitter):
    z = -LENGTH / 2 + step / 2
    while z < LENGTH / 2:
        yield z + rng.uniform(-jitter, jitter)
        z += step


def trees(rng, edge, near, far, step, variant_even, leaves, prefix, count_per_row=1):
    out = []
    for side in (-1, 1):
        for row in range(count_per_row):
            for z in along(rng, step, step * 0.35):
                x = side * (edge + VERGE + rng.uniform(near, far) + row * 9)
                v = 0 if variant_even else 1
                out.append(mesh("%s%d" % (prefix, len(out)), [x, GROUND_Y, z], "tree", [1, rng.uniform(6.5, 11.5), 1],
                                ["Scenery/Materials/bark", leaves], variant=v, seed=len(out) % 4))
    return out


def lamps(edge, step, both=True):
    out = []
    sides = (-1, 1) if both else (1,)
    for side in sides:
        z = -LENGTH / 2 + 14
        i = 0
        while z < LENGTH / 2:
            out.append(mesh("Lamp%d_%d" % (side, i), [side * (edge + 0.35), ROAD_Y, z], "lampPost", [1, 9, 1],
                            ["Scenery/Materials/metal", "Scenery/Materials/lamp", "Scenery/Materials/lampGlow"], rot=[0, 0 if side < 0 else 180, 0]))
            z += step
            i += 1
    return out


def buildings(rng, edge, near, depth_range, heights, gap):
    out = []
    for side in (-1, 1):
        z = -LENGTH / 2 + 4
        while z < LENGTH / 2 - 6:
            w = rng.uniform(*depth_range)
            d = min(rng.uniform(12, 24), LENGTH / 2 - z - 2)
            h = rng.choice(heights)
            x = side * (edge + VERGE + near + w / 2)
            o = mesh("Block%d" % len(out), [x, GROUND_Y, z + d / 2], "building", [w, h, d],
                     ["Scenery/Materials/wall", "Scenery/Materials/window", "Scenery/Materials/roof"], seed=len(out) % 4)
            out.append(with_collider(o, [w, h, d], [0, h / 2, 0]))
            z += d + gap
    return out


def rocks(rng, edge, count, far, material, sizes):
    out = []
    for i in range(count):
        side = -1 if i % 2 == 0 else 1
        s = [rng.uniform(*sizes[0]), rng.uniform(*sizes[1]), rng.uniform(*sizes[2])]
        x = side * (edge + VERGE + rng.uniform(4, far))
        z = rng.uniform(-LENGTH / 2 + 5, LENGTH / 2 - 5)
        out.append(mesh("Rock%d" % i, [x, GROUND_Y + s[1] / 2 - 0.3, z], "box", s, [material],
                        rot=[0, round(rng.uniform(0, 90), 1), 0]))
    return out


def desert(edge):
    rng = random.Random(11)
    return (rocks(rng, edge, 14, 60, "Scenery/Materials/rock", ((2, 6), (1, 3.5), (2, 7))) +
            rocks(rng, edge, 6, 140, "Scenery/Materials/mesa", ((30, 60), (18, 40), (30, 70))))


def coast(edge):
    rng = random.Random(23)
    out = [mesh("Sea", [-(edge + VERGE + 150), GROUND_Y + 0.05, 0], "plane", [300, 1, LENGTH], ["Scenery/Materials/sea"],
                segments=2),
           mesh("Beach", [-(edge + VERGE + 9), GROUND_Y + 0.08, 0], "plane", [18, 1, LENGTH], ["Scenery/Materials/sand"],
                segments=2)]
    for z in along(rng, 21, 6):
        out.append(mesh("Palm%d" % len(out), [edge + VERGE + rng.uniform(2, 16), GROUND_Y, z], "tree",
                        [1, rng.uniform(8, 12), 1], ["Scenery/Materials/bark", "Scenery/Materials/leaves"], variant=1,
                        seed=len(out) % 4))
    return out


def city(edge):
    rng = random.Random(37)
    return buildings(rng, edge, 2, (14, 22), [30, 36, 45, 54, 66], 3) + lamps(edge, 28)


def snow(edge):
    rng = random.Random(41)
    return trees(rng, edge, 3, 22, 12, True, "Scenery/Materials/needlesSnow", "Pine", count_per_row=2)


def narrow(edge):
    rng = random.Random(53)
    out = trees(rng, edge, 6, 20, 36, False, "Scenery/Materials/leaves", "Tree")
    for side in (-1, 1):
        out.append(mesh("Hedge%d" % side, [side * (edge + VERGE + 1.5), GROUND_Y + 0.6, 0], "box", [1.2, 1.2, LENGTH - 4],
                        ["Scenery/Materials/hedge"]))
    return out


def motorway(edge):
    rng = random.Random(61)
    return lamps(edge, 28) + trees(rng, edge, 10, 30, 30, False, "Scenery/Materials/leaves", "Tree")


def open_land(edge):
    rng = random.Random(71)
    out = [mesh("CrossRoad", [0, ROAD_Y + 0.02, 40], "road", [3.5, 1, 2 * (edge + VERGE + 280)], [
        "Road/Materials/asphalt", "Road/Materials/marking", "Road/Materials/verge"], rot=[0, 90, 0], lanes=2)]
    for i in range(26):
        side = -1 if i % 2 == 0 else 1
        x = side * (edge + VERGE + rng.uniform(12, 260))
        z = rng.uniform(-LENGTH / 2 + 4, LENGTH / 2 - 4)
        if abs(z - 40) < 10:
            z += 20
        out.append(mesh("Tree%d" % i, [x, GROUND_Y, z], "tree", [1, rng.uniform(7, 12), 1],
                        ["Scenery/Materials/bark", "Scenery/Materials/leaves" if i % 3 else "Scenery/Materials/needles"],
                        variant=1 if i % 3 else 0, seed=i % 4))
    return out


# name: lane width (m), lanes, ground (left, right), verge material, scenery, steel rails
TEMPLATES = {
    "desert":   (3.75, 3, ("Scenery/Materials/sand", "Scenery/Materials/sand"), "Road/Materials/vergeSand", desert, True),
    "coast":    (3.6, 2, ("Scenery/Materials/sea", "Scenery/Materials/grass"), "Road/Materials/vergeSand", coast, True),
    "city":     (3.4, 6, ("Scenery/Materials/pavement", "Scenery/Materials/pavement"), "Road/Materials/vergePavement", city,
                 False),
    "snow":     (3.5, 3, ("Scenery/Materials/snow", "Scenery/Materials/snow"), "Road/Materials/vergeSnow", snow, True),
    "narrow":   (3.25, 2, ("Scenery/Materials/field", "Scenery/Materials/field"), "Road/Materials/verge", narrow, True),
    "motorway": (3.6, 6, ("Scenery/Materials/grass", "Scenery/Materials/grass"), "Road/Materials/verge", motorway, True),
    "open":     (3.6, 3, ("Scenery/Materials/grass", "Scenery/Materials/grass"), "Road/Materials/verge", open_land, True),
}

MATERIALS = {
    "Scenery/Materials/sand": {"_Color": [0.86, 0.74, 0.52, 1], "_Specular": 0.0},
    "Scenery/Materials/rock": {"_Color": [0.62, 0.42, 0.3, 1], "_Specular": 0.02},
    "Scenery/Materials/mesa": {"_Color": [0.72, 0.44, 0.3, 1], "_Specular": 0.0},
    "Scenery/Materials/sea": {"_Color": [0.12, 0.38, 0.56, 1], "_Specular": 0.6},
    "Scenery/Materials/pavement": {"_Color": [0.55, 0.55, 0.56, 1], "_Specular": 0.03},
    "Scenery/Materials/snow": {"_Color": [0.93, 0.95, 0.98, 1], "_Specular": 0.1},
    "Scenery/Materials/needlesSnow": {"_Color": [0.55, 0.66, 0.6, 1], "_Specular": 0.05},
    "Road/Materials/vergeSand": {"_Color": [0.8, 0.68, 0.47, 1], "_Specular": 0.0},
    "Road/Materials/vergePavement": {"_Color": [0.62, 0.62, 0.63, 1], "_Specular": 0.03},
    "Road/Materials/vergeSnow": {"_Color": [0.88, 0.9, 0.94, 1], "_Specular": 0.08},
}


def split_all_rails():
    for path in sorted(os.listdir(os.path.join(ROOT, "Road"))):
        if not path.endswith(".prefab"):
            continue
        full = os.path.join(ROOT, "Road", path)
        with open(full) as f:
            template = json.load(f)
        if split_rails(template):
            with open(full, "w") as f:
                json.dump(template, f, indent=1)
                f.write("\n")


def main(names):
    if names == ["--split-rails"]:
        split_all_rails()
        return
    for path, props in MATERIALS.items():
        with open(os.path.join(ROOT, path + ".mat"), "w") as f:
            json.dump({"shader": "shaders/standard", "properties": props}, f, indent=1)
            f.write("\n")
    for name in names or TEMPLATES:
        lane, lanes, ground, verge, scenery, rail = TEMPLATES[name]
        with open(os.path.join(ROOT, "Road", name + ".prefab"), "w") as f:
            json.dump(segment(name, lane, lanes, ground, verge, scenery, rail, open_land=name == "open"), f, indent=1)
            f.write("\n")


if __name__ == "__main__":
    main(sys.argv[1:])
