#!/usr/bin/env python3
"""Adds traffic waypoints, the "checkpoint" volumes and the `traffic` list to road segment templates.

    python3 tools/contentgen/waypoints.py                      # every content/Road/*.prefab
    python3 tools/contentgen/waypoints.py content/Road/town.prefab [more.prefab ...]
    python3 tools/contentgen/waypoints.py --spacing 36 content/Road/town.prefab

A segment template is a root object with partScript and a child "Road" whose MeshFilter has the
generator "road": size[0] is the lane width, size[2] the segment's length (along z), "lanes" the
lane count. The script writes, under the root:

  - a child "Waypoints" holding one waypoint object per lane every `spacing` metres: tag
    "checkpoint", layer "Waypoint" (which meets only the traffic cars' bodies), a trigger box across the lane, and wayPointScript with
    its speed limit (km/h), standing 0.6 m over the road where traffic cars have their origin, parentTrack (the root) and nextTargets (the next waypoint in the lane
    first, so physics-driven cars keep their lane; every third waypoint also branches into the
    neighbouring lanes of the same direction, where kinematic cars spread out). The last waypoint
    of a lane has no successor: cars drive straight on into the next segment's first volume. The
    first volume of each direction's outer lane reaches one lane further out, so cars coming from a
    wider road merge into it.
  - the partScript's `traffic` list, unless a designer has put other templates in it.
  - the root's layer "Ignore Raycast", so the traffic drivers' obstacle ray passes through the
    segment's own trigger volume.

Driving directions: a road with an even lane count is two-way (the left half drives toward -z,
the oncoming lanes), an odd one is one-way toward +z.

Density: `spacing` (metres between waypoints along a lane, default 63) is a per-template setting.
It is kept in the template, in the "comment" of the "Waypoints" child ("spacing 63 m"); edit it
there, or pass --spacing once, and later runs keep it. One waypoint in three spawns a car, so the
default gives about one car per 190 m of lane: on a four-lane two-way road a player at 120 km/h
meets a car about every second and a half (one going its way about every four seconds).

Re-running replaces everything the script added before: it is safe to run on every template,
new ones included, after any change to a segment's road.
"""
import argparse
import glob
import json
import os
import re
import sys

DEFAULT_SPACING = 63.0
TRAFFIC = ["Traffic/hatchback", "Traffic/sedan", "Traffic/hatchback", "Traffic/sedan", "Traffic/van",
           "Traffic/bus", "Traffic/boxTruck", "Traffic/policeCar"]
FAST_KPH, SLOW_KPH = 60, 40    # speed limits: inner lanes, the kerb lane of each direction
BRANCH_EVERY = 3
GROUP = "Waypoints"
LAYER = "Waypoint"
SEGMENT_LAYER = "Ignore Raycast"
# Traffic cars stand with their origin this high over the road (their obstacle ray starts there).
CAR_ORIGIN = 0.6


class SegmentError(Exception):
    pass


def find_road(root):
    for c in root.get("children", []):
        if c.get("name") == "Road":
            for comp in c.get("components", []):
                if comp.get("type") == "MeshFilter" and comp.get("fields", {}).get("generator") == "road":
                    return c, comp["fields"]
    raise SegmentError('no child "Road" with a MeshFilter of generator "road"')


def part_script(root):
    for comp in root.get("components", []):
        if comp.get("type") == "partScript":
            return comp.setdefault("fields", {})
    raise SegmentError("the root has no partScript")


def spacing_of(root, override):
    if override:
        return override
    for c in root.get("children", []):
        if c.get("name") == GROUP:
            m = re.search(r"spacing\s+([0-9.]+)", c.get("comment", ""))
            if m:
                return float(m.group(1))
    return DEFAULT_SPACING


def r3(v):
    return [round(x, 4) for x in v]


def build_waypoints(root, spacing):
    road, mesh = find_road(root)
    size = mesh.get("size")
    if not (isinstance(size, list) and len(size) == 3):
        raise SegmentError("the road's MeshFilter has no size [lane width, height, length]")
    lane_w, length = float(size[0]), float(size[2])
    lanes = int(mesh.get("lanes", 1))
    if lane_w <= 0 or length <= 0 or lanes < 1:
        raise SegmentError("the road's lane width, length and lane count must be positive")
    if spacing <= 0:
        raise SegmentError("spacing must be positive")
    rx, ry, rz = (road.get("position") or [0, 0, 0])
    root_name = root["name"]
    two_way = lanes % 2 == 0
    count = max(2, int(round(length / spacing)))

    def direction(k):  # +1 toward +z, -1 toward -z
        return -1 if two_way and k < lanes // 2 else 1

    def lane_x(k):
        return rx - lane_w * lanes / 2 + lane_w * (k + 0.5)

    def name(k, j):
        return "L%dW%d" % (k, j)

    def path(k, j):
        return "%s/%s/%s" % (root_name, GROUP, name(k, j))

    same_dir = {k: [n for n in (k - 1, k + 1) if 0 <= n < lanes and direction(n) == direction(k)]
                for k in range(lanes)}
    edges = {0, lanes - 1}  # the kerb lanes

    objects = []
    for k in range(lanes):
        d = direction(k)
        x = lane_x(k)
        for j in range(count):
            # j counts in driving order.
            t = (j + 0.5) / count
            z = rz - length / 2 + length * (t if d > 0 else 1 - t)
            succ = []
            if j + 1 < count:
                succ.append(path(k, j + 1))
                if j % BRANCH_EVERY == 1:
                    succ += [path(n, j + 1) for n in same_dir[k]]
            w, cx = lane_w * 0.9, 0.0
            if j == 0 and k in edges:
                # Reaches one lane further out toward the road's edge (both edges on one lane);
                # the volume's local x turns with the waypoint's heading.
                if lanes == 1:
                    w += 2 * lane_w
                else:
                    w += lane_w
                    cx = (-1 if k == 0 else 1) * lane_w / 2 * d
            kerb = k in edges
            objects.append({
                "name": name(k, j),
                "tag": "checkpoint",
                "layer": LAYER,
                "position": r3([x, ry + CAR_ORIGIN, z]),
                "rotation": [0, 0 if d > 0 else 180, 0],
                "components": [
                    {"type": "BoxCollider", "fields": {"isTrigger": True, "size": r3([w, 3, 2]), "center": r3([cx, 1.5 - CAR_ORIGIN, 0])}},
                    {"type": "wayPointScript", "fields": {
                        "speed": SLOW_KPH if kerb else FAST_KPH,
                        "nextTargets": succ,
                        "parentTrack": root_name}},
                ],
            })
    fmt = ("%g" % spacing)
    return {"name": GROUP, "comment": "waypoints.py: spacing %s m (edit and re-run to change the density)" % fmt,
            "children": objects}


def process(path, override):
    with open(path) as f:
        root = json.load(f)
    if not isinstance(root, dict) or "name" not in root:
        raise SegmentError("not a template object")
    ps = part_script(root)
    group = build_waypoints(root, spacing_of(root, override))
    kids = [c for c in root.get("children", []) if c.get("name") != GROUP]
    kids.append(group)
    root["children"] = kids
    traffic = ps.get("traffic") or []
    if all(isinstance(t, str) and t.startswith("Traffic/") for t in traffic):
        ps["traffic"] = list(TRAFFIC)
    root["layer"] = SEGMENT_LAYER
    with open(path, "w") as f:
        json.dump(root, f, indent=1)
        f.write("\n")
    return len(group["children"])


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    ap = argparse.ArgumentParser(description="Adds traffic waypoints to road segment templates.")
    ap.add_argument("templates", nargs="*", help="segment templates (default: every content/Road/*.prefab)")
    ap.add_argument("--spacing", type=float, default=None, help="metres between waypoints along a lane")
    a = ap.parse_args()
    paths = a.templates or sorted(glob.glob(os.path.join(here, "..", "..", "content", "Road", "*.prefab")))
    failed = False
    for p in paths:
        try:
            n = process(p, a.spacing)
            print("%s: %d waypoints" % (os.path.relpath(p), n))
        except (OSError, ValueError, SegmentError) as e:
            print("%s: %s" % (p, e), file=sys.stderr)
            failed = True
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
