#!/usr/bin/env python3
"""Writes the track scenes content/scenes/2.scene ... 20.scene and the free-ride scene
landscape.scene from content/scenes/1.scene.

Each track is scene 1 with its own look from the table below: the sun (angle, colour, strength,
shadow), the sky, ambient light and fog, how far the camera sees, and the road segment templates
its pool draws from (which set the road width, the lane count, the scenery and, through the
segments' traffic, how busy the road is: later tracks draw more of the many-lane segments).
Every track's run controller opens the next one: scene n carries nextTrack = "track" + n, so the
scene named 20 opens free ride.

Everything else (HUD, camera, controls, music, ads) comes from scene 1 as it is, so re-run this
after editing scene 1:

    python3 tools/contentgen/tracks.py

Standard library only. Scene 1 may contain // and /* */ comments; the written scenes have none.
"""
import copy
import json
import os
import sys

SCENES = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'content', 'scenes')

DAY = {"sun": [48, -32, 0], "sunColor": [1, 0.97, 0.92, 1], "intensity": 1.05, "shadow": 0.7,
       "skyTop": [0.3, 0.5, 0.82, 1], "horizon": [0.71, 0.79, 0.86, 1], "skyGround": [0.42, 0.45, 0.4, 1],
       "ambientSky": [0.62, 0.7, 0.8, 1], "ambientGround": [0.35, 0.33, 0.28, 1], "ambient": 1.0,
       "fog": [0.71, 0.79, 0.86, 1], "fogStart": 70, "fogEnd": 235, "far": 320}


def look(**changes):
    d = dict(DAY)
    d.update(changes)
    return d


MORNING = look(sun=[14, 70, 0], sunColor=[1, 0.82, 0.62, 1], intensity=0.95, skyTop=[0.38, 0.55, 0.85, 1],
               horizon=[0.95, 0.8, 0.66, 1], fog=[0.9, 0.8, 0.7, 1], ambientSky=[0.66, 0.66, 0.72, 1])
NOON = look(sun=[72, 10, 0], intensity=1.2, skyTop=[0.22, 0.45, 0.85, 1], horizon=[0.8, 0.85, 0.9, 1],
            fog=[0.84, 0.86, 0.88, 1], fogStart=110, fogEnd=300, far=360)
DESERT = look(sun=[62, -60, 0], sunColor=[1, 0.95, 0.82, 1], intensity=1.25, skyTop=[0.28, 0.5, 0.86, 1],
              horizon=[0.93, 0.84, 0.7, 1], skyGround=[0.7, 0.58, 0.42, 1], fog=[0.93, 0.85, 0.72, 1],
              ambientGround=[0.55, 0.45, 0.32, 1], fogStart=120, fogEnd=330, far=360)
EVENING = look(sun=[12, -110, 0], sunColor=[1, 0.66, 0.4, 1], intensity=0.9, skyTop=[0.25, 0.3, 0.55, 1],
               horizon=[0.98, 0.62, 0.42, 1], fog=[0.86, 0.58, 0.46, 1], ambientSky=[0.6, 0.5, 0.55, 1],
               ambientGround=[0.3, 0.24, 0.2, 1], fogStart=60, fogEnd=220)
SUNSET = look(sun=[6, -80, 0], sunColor=[1, 0.55, 0.3, 1], intensity=0.85, skyTop=[0.18, 0.2, 0.45, 1],
              horizon=[1, 0.5, 0.3, 1], fog=[0.9, 0.5, 0.38, 1], ambientSky=[0.58, 0.45, 0.5, 1],
              ambientGround=[0.28, 0.2, 0.18, 1], fogStart=60, fogEnd=230)
DUSK = look(sun=[4, 150, 0], sunColor=[0.75, 0.6, 0.75, 1], intensity=0.45, shadow=0.4, skyTop=[0.1, 0.12, 0.3, 1],
            horizon=[0.5, 0.38, 0.5, 1], skyGround=[0.15, 0.14, 0.16, 1], fog=[0.4, 0.32, 0.42, 1],
            ambientSky=[0.38, 0.36, 0.5, 1], ambientGround=[0.16, 0.14, 0.16, 1], ambient=0.9, fogStart=50, fogEnd=200)
NIGHT = look(sun=[40, 30, 0], sunColor=[0.6, 0.7, 1.0, 1], intensity=0.32, shadow=0.3, skyTop=[0.03, 0.04, 0.11, 1],
             horizon=[0.14, 0.16, 0.26, 1], skyGround=[0.05, 0.05, 0.07, 1], fog=[0.11, 0.13, 0.2, 1],
             ambientSky=[0.32, 0.36, 0.52, 1], ambientGround=[0.12, 0.12, 0.15, 1], ambient=0.95, fogStart=40, fogEnd=190,
             far=260)
SNOW = look(sun=[30, 20, 0], sunColor=[0.95, 0.97, 1, 1], intensity=0.9, shadow=0.5, skyTop=[0.55, 0.65, 0.8, 1],
            horizon=[0.85, 0.88, 0.92, 1], skyGround=[0.8, 0.82, 0.86, 1], fog=[0.86, 0.89, 0.93, 1],
            ambientSky=[0.75, 0.8, 0.9, 1], ambientGround=[0.6, 0.62, 0.66, 1], fogStart=45, fogEnd=190)
FOG = look(sun=[35, -20, 0], intensity=0.6, shadow=0.25, skyTop=[0.6, 0.63, 0.66, 1], horizon=[0.72, 0.74, 0.75, 1],
           fog=[0.72, 0.74, 0.75, 1], ambientSky=[0.66, 0.68, 0.7, 1], fogStart=15, fogEnd=120, far=200)
STORM = look(sun=[50, 60, 0], sunColor=[0.8, 0.82, 0.88, 1], intensity=0.55, shadow=0.3, skyTop=[0.28, 0.31, 0.36, 1],
             horizon=[0.5, 0.53, 0.57, 1], fog=[0.48, 0.5, 0.54, 1], ambientSky=[0.5, 0.53, 0.58, 1],
             fogStart=35, fogEnd=170, far=240)

# Track number: (look, segment templates). Repeating a template makes the pool draw it more often.
TRACKS = {
    2: (MORNING, ["Road/fields", "Road/narrow"]),
    3: (DAY, ["Road/forest", "Road/fields", "Road/narrow"]),
    4: (NOON, ["Road/coast", "Road/fields"]),
    5: (DESERT, ["Road/desert"]),
    6: (EVENING, ["Road/town", "Road/lit", "Road/fields"]),
    7: (SNOW, ["Road/snow", "Road/forest"]),
    8: (SUNSET, ["Road/coast", "Road/desert"]),
    9: (DAY, ["Road/motorway", "Road/fields", "Road/town"]),
    10: (NOON, ["Road/city", "Road/town"]),
    11: (NIGHT, ["Road/lit", "Road/motorway"]),
    12: (DUSK, ["Road/desert", "Road/narrow", "Road/desert"]),
    13: (look(**{k: v for k, v in NIGHT.items() if k != "far"}, far=240), ["Road/snow", "Road/lit"]),
    14: (DAY, ["Road/city", "Road/motorway", "Road/city"]),
    15: (FOG, ["Road/forest", "Road/narrow"]),
    16: (EVENING, ["Road/motorway", "Road/lit", "Road/motorway", "Road/town"]),
    17: (NIGHT, ["Road/coast", "Road/city", "Road/lit"]),
    18: (STORM, ["Road/motorway", "Road/forest", "Road/city", "Road/motorway"]),
    19: (NIGHT, ["Road/city", "Road/city", "Road/lit", "Road/motorway"]),
    20: (SUNSET, ["Road/city", "Road/motorway", "Road/city", "Road/motorway", "Road/lit"]),
}

# Free ride: open land on both sides of a road with crossroads, nothing to open.
LANDSCAPE = (look(sun=[40, -45, 0], fogStart=120, fogEnd=420, far=480), ["Road/open"])


def strip_comments(text):
    out, i, n, in_str = [], 0, len(text), False
    while i < n:
        c = text[i]
        if in_str:
            out.append(c)
            if c == '\\' and i + 1 < n:
                out.append(text[i + 1])
                i += 1
            elif c == '"':
                in_str = False
        elif c == '"':
            in_str = True
            out.append(c)
        elif text.startswith('//', i):
            while i < n and text[i] != '\n':
                i += 1
            continue
        elif text.startswith('/*', i):
            end = text.find('*/', i + 2)
            i = n if end < 0 else end + 2
            continue
        else:
            out.append(c)
        i += 1
    return ''.join(out)


def fields_of(scene, type_name, where):
    for o in scene["objects"]:
        for c in o.get("components", []):
            if c.get("type") == type_name:
                return o, c.setdefault("fields", {})
    sys.exit("tracks.py: scene 1 has no %s (needed for %s)" % (type_name, where))


def apply(base, lk, segments, next_track):
    scene = copy.deepcopy(base)
    _, rs = fields_of(scene, "RenderSettings", "the sky and fog")
    rs.update({"fog": True, "fogColor": lk["fog"], "fogStart": lk["fogStart"], "fogEnd": lk["fogEnd"],
               "skyTopColor": lk["skyTop"], "skyHorizonColor": lk["horizon"], "skyGroundColor": lk["skyGround"],
               "ambientSkyColor": lk["ambientSky"], "ambientGroundColor": lk["ambientGround"],
               "ambientIntensity": lk["ambient"]})
    sun, light = fields_of(scene, "Light", "the sun")
    sun["rotation"] = lk["sun"]
    light.update({"color": lk["sunColor"], "intensity": lk["intensity"], "shadowStrength": lk["shadow"]})
    _, cam = fields_of(scene, "Camera", "the draw distance")
    cam["farClipPlane"] = lk["far"]
    _, run = fields_of(scene, "mainSceneScript", "the road and the next track")
    run["randomParts"] = segments
    run["nextTrack"] = next_track
    return scene


def write(name, scene):
    with open(os.path.join(SCENES, name + ".scene"), "w") as f:
        json.dump(scene, f, indent=1)
        f.write("\n")


def main():
    with open(os.path.join(SCENES, "1.scene")) as f:
        base = json.loads(strip_comments(f.read()))
    for n, (lk, segments) in sorted(TRACKS.items()):
        write(str(n), apply(base, lk, segments, "track%d" % n))
    landscape = apply(base, LANDSCAPE[0], LANDSCAPE[1], "")
    # A box trailer waits in the left lane ahead of the start, facing the way the road runs: the
    # truck head (the garage's last car) drives past it and backs onto its kingpin to couple.
    landscape["objects"].append({"name": "Trailer", "prefab": "Trailer/trailer",
                                 "position": [-2, 0.05, -95], "rotation": [0, 0, 0]})
    write("landscape", landscape)


if __name__ == "__main__":
    main()
