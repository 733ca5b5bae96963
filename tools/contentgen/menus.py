#!/usr/bin/env python3
"""Writes the boot scene, the menu scene "garage" and the menu's sprites:

    content/scenes/boot.scene     title and loading bar
    content/scenes/garage.scene   showroom with the turntable; main menu, garage, options and
                                  track selection panels
    content/UI/*.png              track buttons (open, closed) and the bonus badge

    python3 tools/contentgen/menus.py

The garage's cars and prices are the table CARS below. Standard library only.
"""
import json
import os
import struct
import zlib

CONTENT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'content')

# Price in dollars of each car of the garage, car 1 first (car 1 is always owned). The last is
# the truck head, which couples to trailers in free ride.
CARS = [0, 1500, 4000, 7500, 12000, 20000, 32000, 50000, 65000]
TRACKS = 20

WHITE = [1, 1, 1, 1]
GOLD = [1.0, 0.8, 0.22, 1]
SHADOW = {"effect": 1, "effectColor": [0, 0, 0, 0.55], "effectDistance": [2, 2]}
# The menu plays one calm track (each clip is read whole when the scene loads).
MUSIC = ["Music/sunsetCruise"]


# ---------------------------------------------------------------- sprites

def write_png(path, w, h, pixel):
    rows = []
    for y in range(h):
        row = bytearray([0])
        for x in range(w):
            row.extend(int(max(0, min(255, round(c * 255)))) for c in pixel(x, y))
        rows.append(bytes(row))

    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)

    with open(path, 'wb') as f:
        f.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 6, 0, 0, 0)) +
                chunk(b'IDAT', zlib.compress(b''.join(rows), 9)) + chunk(b'IEND', b''))


def rounded(x, y, w, h, r):
    """Coverage (0..1) of a rounded rectangle at pixel centre (x, y)."""
    px, py = x + 0.5, y + 0.5
    cx = min(max(px, r), w - r)
    cy = min(max(py, r), h - r)
    d = ((px - cx) ** 2 + (py - cy) ** 2) ** 0.5
    return max(0.0, min(1.0, r - d + 0.5))


def mix(a, b, t):
    return [a[i] + (b[i] - a[i]) * t for i in range(len(a))]


FONT = {  # 5 x 7 glyphs
    '+': ["00000", "00100", "00100", "11111", "00100", "00100", "00000"],
    '$': ["00100", "01111", "10100", "01110", "00101", "11110", "00100"],
    '5': ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    '0': ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
}


def glyph_mask(text, scale, ox, oy):
    cells = set()
    for i, ch in enumerate(text):
        for gy, row in enumerate(FONT[ch]):
            for gx, bit in enumerate(row):
                if bit == '1':
                    cells.add((i * 6 + gx, gy))

    def inside(x, y):
        gx, gy = (x - ox) // scale, (y - oy) // scale
        return (x - ox) >= 0 and (y - oy) >= 0 and (gx, gy) in cells
    return inside


def sprites():
    ui = os.path.join(CONTENT, 'UI')
    os.makedirs(ui, exist_ok=True)
    W, H, R = 128, 96, 18

    def track_open(x, y):
        a = rounded(x, y, W, H, R)
        top, bottom = [0.16, 0.7, 0.62], [0.05, 0.42, 0.46]
        c = mix(top, bottom, y / H)
        if y < 4 or rounded(x, y, W, H, R) < 1 and y < H / 2:
            c = mix(c, [1, 1, 1], 0.25)
        return c + [a]

    # A dark tile with a small padlock in its top right corner, clear of the number.
    def padlock(x, y, cx, cy, k):
        body = abs(x + 0.5 - cx) <= 8 * k and abs(y + 0.5 - cy) <= 6 * k
        ring_d = ((x + 0.5 - cx) ** 2 + (y + 0.5 - (cy - 6 * k)) ** 2) ** 0.5
        shackle = 4 * k <= ring_d <= 6.5 * k and y + 0.5 <= cy - 6 * k
        legs = (4 * k <= abs(x + 0.5 - cx) <= 6.5 * k) and cy - 6 * k <= y + 0.5 <= cy - 5 * k
        hole = ((x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2) ** 0.5 < 1.8 * k
        return (body or shackle or legs) and not hole

    def track_closed(x, y):
        a = rounded(x, y, W, H, R)
        c = mix([0.22, 0.23, 0.27], [0.13, 0.13, 0.16], y / H)
        if padlock(x, y, W - 26, 30, 1.2):
            c = [0.95, 0.62, 0.25]
        return c + [a]

    def lock_icon(x, y):
        return ([0.95, 0.62, 0.25, 1] if padlock(x, y, 32, 38, 2.6) else [0, 0, 0, 0])

    write_png(os.path.join(ui, 'trackOpen.png'), W, H, track_open)
    write_png(os.path.join(ui, 'trackClosed.png'), W, H, track_closed)
    write_png(os.path.join(ui, 'lock.png'), 64, 64, lock_icon)

    BW, BH = 192, 84
    text = glyph_mask('+$500', 5, 20, 25)

    def bonus(pressed):
        def px(x, y):
            a = rounded(x, y, BW, BH, 24)
            inner = rounded(x - 5, y - 5, BW - 10, BH - 10, 19) if 5 <= x < BW - 5 and 5 <= y < BH - 5 else 0
            c = mix([1.0, 0.86, 0.3], [0.93, 0.55, 0.08], y / BH)
            if pressed:
                c = mix(c, [0.4, 0.2, 0], 0.25)
            if inner < 0.5:
                c = mix(c, [1, 0.97, 0.85], 0.55)
            if text(x, y):
                c = [0.35, 0.14, 0.02]
            return c + [a]
        return px

    write_png(os.path.join(ui, 'bonus.png'), BW, BH, bonus(False))
    write_png(os.path.join(ui, 'bonusDown.png'), BW, BH, bonus(True))


# ---------------------------------------------------------------- UI helpers

def rect(anchor, pos, size, pivot=(0.5, 0.5), anchor_max=None):
    return {"type": "UiRect", "fields": {"anchorMin": list(anchor), "anchorMax": list(anchor_max or anchor),
                                         "pivot": list(pivot), "anchoredPosition": list(pos), "sizeDelta": list(size)}}


def text(name, anchor, pos, size, string, font, color=WHITE, align=4, pivot=(0.5, 0.5), shadow=True, active=True):
    fields = {"text": string, "fontSize": font, "alignment": align, "color": color, "wrap": False}
    if shadow:
        fields.update(SHADOW)
    o = {"name": name, "components": [rect(anchor, pos, size, pivot), {"type": "Text", "fields": fields}]}
    if not active:
        o["active"] = False
    return o


def box(name, anchor, pos, size, color, radius=12, pivot=(0.5, 0.5), children=None, active=True, ray=True):
    fields = {"color": color, "cornerRadius": radius}
    if not ray:
        fields["raycastTarget"] = False
    o = {"name": name, "components": [rect(anchor, pos, size, pivot), {"type": "Image", "fields": fields}]}
    if children:
        o["children"] = children
    if not active:
        o["active"] = False
    return o


def button(name, anchor, pos, size, label, handler, arg=None, color=(0.15, 0.16, 0.2, 0.92), font=28,
           label_color=WHITE, target="Garage", pivot=(0.5, 0.5), shadow=True, sprite=None, extra=None):
    binding = {"target": target, "handler": handler}
    if arg is not None:
        binding["arg"] = arg
    img = {"color": list(color), "cornerRadius": 12}
    if sprite:
        img = {"sprite": sprite, "color": [1, 1, 1, 1]}
    label_fields = {"text": label, "fontSize": font, "alignment": 4, "color": list(label_color), "wrap": False}
    if shadow:
        label_fields.update(SHADOW)
    children = [{"name": "Label", "components": [{"type": "Text", "fields": label_fields}]}]
    if extra:
        children += extra
    return {"name": name, "components": [rect(anchor, pos, size, pivot), {"type": "Image", "fields": img},
                                         {"type": "Button", "fields": {"onClick": [binding]}}],
            "children": children}


def modal(name, title, body, accent):
    """A message over the menu, closed by its own OK button."""
    return {"name": name, "active": False,
            "components": [{"type": "Panel", "fields": {"color": [0, 0, 0, 0.6]}}, {"type": "hidePanelScript"}],
            "children": [box("Card", (0.5, 0.5), (0, 0), (620, 300), [0.1, 0.11, 0.14, 0.97], 22, children=[
                box("Stripe", (0.5, 0), (0, 0), (620, 10), accent, 5, pivot=(0.5, 0), ray=False),
                text("Title", (0.5, 0), (0, 40), (580, 60), title, 40, accent, pivot=(0.5, 0)),
                text("Body", (0.5, 0), (0, 112), (580, 44), body, 24, [0.85, 0.87, 0.9, 1], pivot=(0.5, 0),
                     shadow=False),
                button("Ok", (0.5, 1), (0, -28), (220, 64), "OK", "OnCloseClick", target="Canvas/" + name,
                       color=accent, pivot=(0.5, 1), label_color=[0.08, 0.08, 0.1, 1], shadow=False)])]}


# ---------------------------------------------------------------- boot scene

def boot_scene():
    canvas = {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"referenceResolution": [1280, 720],
                                                                             "matchWidthOrHeight": 0.5}}],
              "children": [
                  {"name": "Background", "components": [{"type": "Image", "fields": {"color": [0.05, 0.06, 0.09, 1]}}]},
                  box("Glow", (0.5, 0.445), (0, 0), (760, 4), [0.95, 0.45, 0.12, 0.9], 3, ray=False),
                  text("Title", (0.5, 0.33), (0, 0), (1000, 130), "NEARMISS", 112, WHITE),
                  text("Subtitle", (0.5, 0.51), (0, 0), (900, 44), "THE ENDLESS HIGHWAY", 28, [0.95, 0.62, 0.3, 1]),
                  box("BarTrack", (0.5, 0.74), (0, 0), (640, 22), [0.16, 0.17, 0.21, 1], 11, ray=False),
                  {"name": "Bar", "components": [rect((0.5, 0.74), (0, 0), (632, 14)),
                                                 {"type": "Image", "fields": {"color": [0.98, 0.6, 0.18, 1],
                                                                              "cornerRadius": 7, "fillMethod": 1,
                                                                              "fillOrigin": 0, "fillAmount": 0,
                                                                              "raycastTarget": False}}]},
                  text("Loading", (0.5, 0.8), (0, 0), (640, 36), "LOADING", 22, [0.6, 0.63, 0.7, 1], shadow=False),
              ]}
    return {"objects": [
        {"name": "KestroAds", "components": [{"type": "KestroAdsScript", "fields": {
            "AdmobInterstitial": ["house-interstitial-tracks", "house-interstitial-garage"],
            "AdmobRewarded": ["house-rewarded-main", "house-rewarded-backup"]}}]},
        {"name": "Camera", "tag": "MainCamera", "components": [{"type": "Camera", "fields": {
            "clearFlags": 1, "backgroundColor": [0.05, 0.06, 0.09, 1], "farClipPlane": 20}}]},
        # The showroom's shaders are compiled here, behind the title, while the loader waits:
        # a tiny piece of each kind of surface the menu shows, lit by a sun that casts shadows.
        {"name": "Warmup", "position": [0, 0, 5], "children": [
            {"name": "Sun", "rotation": [50, 30, 0], "components": [{"type": "Light", "fields": {"intensity": 1}}]},
            mesh("Standard", [-0.6, 0, 0], "box", [0.2, 0.2, 0.2], ["Garage/Materials/floor"]),
            mesh("Glow", [-0.2, 0, 0], "box", [0.2, 0.2, 0.2], ["Garage/Materials/glow"]),
            mesh("Paint", [0.2, 0, 0], "box", [0.2, 0.2, 0.2], ["Cars/Materials/car1Paint"]),
            mesh("Glass", [0.6, 0, 0], "box", [0.2, 0.2, 0.2], ["Cars/Materials/glass"]),
            # The shown car as the garage draws it (all six of its surfaces, lamp halos included)
            # and one of its wheels, and the showroom's other surfaces.
            {"name": "Car", "position": [0, -0.4, 0], "scale": [0.05, 0.05, 0.05], "components": [
                {"type": "MeshFilter", "fields": {"generator": "car"}},
                {"type": "MeshRenderer", "fields": {"materials": [
                    "Cars/Materials/car1Paint", "Cars/Materials/glass", "Cars/Materials/trim",
                    "Cars/Materials/headlight", "Cars/Materials/taillight", "Effects/Materials/lampGlows"]}}]},
            {"name": "Wheel", "position": [0.4, -0.4, 0], "scale": [0.2, 0.2, 0.2], "components": [
                {"type": "MeshFilter", "fields": {"generator": "wheel"}},
                {"type": "MeshRenderer", "fields": {"materials": ["Cars/Materials/tyre", "Cars/Materials/rim"]}}]}] +
            [mesh(m.split("/")[-1].capitalize(), [-0.6 + 0.3 * i, 0.4, 0], "box", [0.2, 0.2, 0.2], ["Garage/Materials/" + m])
             for i, m in enumerate(("turntable", "wall", "ceiling", "panel"))]},
        canvas,
        {"name": "Boot", "components": [{"type": "FirstScene", "fields": {"progressImage": "Canvas/Bar"}}]},
    ]}


# ---------------------------------------------------------------- garage scene

def mesh(name, pos, generator, size, materials, rot=None, collider=None, **extra):
    f = {"generator": generator, "size": size}
    f.update(extra)
    o = {"name": name, "position": pos, "components": [{"type": "MeshFilter", "fields": f},
                                                       {"type": "MeshRenderer", "fields": {"materials": materials}}]}
    if rot:
        o["rotation"] = rot
    if collider:
        o["components"].append({"type": "BoxCollider", "fields": collider})
    return o


def showroom():
    objs = [mesh("Floor", [0, 0, 0], "plane", [60, 1, 60], ["Garage/Materials/floor"], segments=8,
                 collider={"size": [60, 1, 60], "center": [0, -0.5, 0]}),
            mesh("Turntable", [0, 0.06, 0], "cylinder", [7.2, 0.12, 7.2], ["Garage/Materials/turntable"], segments=48,
                 collider={"size": [5.0, 0.12, 5.0]}),
            mesh("TurntableRing", [0, 0.03, 0], "cylinder", [7.7, 0.06, 7.7], ["Garage/Materials/glow"], segments=48)]
    # Walls: a back wall with light panels, side walls.
    objs.append(mesh("BackWall", [0, 5, 14], "box", [40, 10, 0.4], ["Garage/Materials/wall"]))
    objs.append(mesh("LeftWall", [-14, 5, 0], "box", [0.4, 10, 30], ["Garage/Materials/wall"]))
    objs.append(mesh("RightWall", [14, 5, 0], "box", [0.4, 10, 30], ["Garage/Materials/wall"]))
    objs.append(mesh("FrontWall", [0, 5, -14], "box", [40, 10, 0.4], ["Garage/Materials/wall"]))
    objs.append(mesh("Ceiling", [0, 9.5, 0], "box", [30, 0.3, 30], ["Garage/Materials/ceiling"]))
    for i, y in enumerate((0.9, 2.0)):
        objs.append(mesh("WallLine%d" % i, [0, y, 13.75], "box", [26, 0.08, 0.1], ["Garage/Materials/panel"]))
        objs.append(mesh("SideLineL%d" % i, [-13.75, y, 0], "box", [0.1, 0.08, 26], ["Garage/Materials/panel"]))
        objs.append(mesh("SideLineR%d" % i, [13.75, y, 0], "box", [0.1, 0.08, 26], ["Garage/Materials/panel"]))
    for i, z in enumerate((-6, 0, 6)):
        objs.append(mesh("CeilingLight%d" % i, [0, 9.3, z], "box", [10, 0.08, 1.2], ["Garage/Materials/glow"]))
    for i, (x, z) in enumerate(((-13.7, -6), (-13.7, 6), (13.7, -6), (13.7, 6))):
        objs.append(mesh("WallStrip%d" % i, [x, 0.4, z], "box", [0.1, 0.12, 10], ["Garage/Materials/glow"]))
    return objs


def garage_scene():
    sel = {"fontSize": 24}
    canvas_children = []
    # Top bar: money, always shown.
    canvas_children.append(box("MoneyPill", (1, 0), (-24, 20), (240, 58), [0.07, 0.08, 0.1, 0.85], 29, pivot=(1, 0),
                               ray=False, children=[
                                   text("Money", (0.5, 0.5), (0, 0), (220, 50), "$0", 32, GOLD)]))

    main = {"name": "MainMenu", "children": [
        # A dark band behind the title and the buttons keeps them readable over the showroom.
        {"name": "Band", "components": [rect((0, 0), (0, 0), (500, 0), (0, 0), anchor_max=(0, 1)),
                                        {"type": "Image", "fields": {"color": [0.03, 0.035, 0.05, 0.5],
                                                                     "raycastTarget": False}}]},
        text("Title", (0, 0), (60, 48), (700, 110), "NEARMISS", 92, WHITE, align=3, pivot=(0, 0)),
        box("TitleLine", (0, 0), (64, 158), (300, 6), [0.98, 0.55, 0.15, 1], 3, pivot=(0, 0), ray=False),
        text("Tagline", (0, 0), (64, 172), (700, 40), "CASH IN EVERY CLOSE CALL", 24,
             [0.85, 0.87, 0.92, 1], align=3, pivot=(0, 0)),
        button("Start", (0, 0), (64, 262), (380, 84), "CAREER", "OnStartClick", color=[0.98, 0.52, 0.12, 1], font=36,
               pivot=(0, 0)),
        button("FreeRide", (0, 0), (64, 362), (380, 70), "FREE RIDE", "OnFreeRideClick", font=30, pivot=(0, 0)),
        button("Options", (0, 0), (64, 448), (380, 70), "OPTIONS", "OnOptionsClick", font=30, pivot=(0, 0)),
        button("Exit", (0, 0), (64, 534), (380, 70), "EXIT", "OnExitClick", font=30, pivot=(0, 0),
               color=[0.1, 0.1, 0.12, 0.8]),
    ]}
    canvas_children.append(main)

    garage = {"name": "GarageMenu", "active": False, "children": [
        text("Title", (0, 0), (40, 24), (600, 60), "GARAGE", 48, WHITE, align=3, pivot=(0, 0)),
        button("PreviousCar", (0, 0.5), (40, 0), (96, 140), "<", "OnChangeCarClick", arg=-1, font=64, pivot=(0, 0.5),
               color=[0.08, 0.09, 0.12, 0.7]),
        button("NextCar", (1, 0.5), (-40, 0), (96, 140), ">", "OnChangeCarClick", arg=1, font=64, pivot=(1, 0.5),
               color=[0.08, 0.09, 0.12, 0.7]),
        {"name": "LockMessage", "active": False, "components": [rect((0.5, 1), (0, -140), (460, 112), (0.5, 1)),
                                                                  {"type": "Image", "fields": {
                                                                      "color": [0.06, 0.07, 0.09, 0.88],
                                                                      "cornerRadius": 16, "raycastTarget": False}}],
         "children": [
             {"name": "Lock", "components": [rect((0, 0.5), (28, 0), (64, 64), (0, 0.5)),
                                             {"type": "Image", "fields": {"sprite": "UI/lock",
                                                                          "raycastTarget": False}}]},
             text("Locked", (0, 0), (112, 14), (320, 36), "LOCKED", 26, [0.85, 0.87, 0.92, 1], align=3, pivot=(0, 0)),
             text("PriceText", (0, 0), (112, 48), (320, 54), "$0", 44, GOLD, align=3, pivot=(0, 0))]},
        button("Buy", (0.5, 1), (0, -36), (360, 84), "BUY", "OnGarageBuyCkick", color=[1.0, 0.78, 0.2, 1], font=36,
               pivot=(0.5, 1), label_color=[0.12, 0.08, 0.02, 1], shadow=False),
        button("Next", (0.5, 1), (0, -36), (360, 84), "NEXT", "OnGarageNextClick", color=[0.2, 0.72, 0.36, 1], font=36,
               pivot=(0.5, 1)),
        button("Back", (0, 1), (40, -36), (200, 70), "BACK", "OnGarageBackClick", font=28, pivot=(0, 1)),
        # The showroom: paint and lights tried on the car on display.
        button("Paint", (1, 0), (-24, 96), (240, 64), "PAINT", "OnPaintClick", font=28, pivot=(1, 0),
               color=[0.36, 0.3, 0.62, 0.95]),
    ]}
    canvas_children.append(garage)

    # Track selection: a 5 x 4 grid.
    tiles = []
    for n in range(TRACKS):
        col, row = n % 5, n // 5
        tiles.append(button("Track%d" % (n + 1), (0.5, 0), (-2 * 180 + col * 180, 150 + row * 124), (160, 112),
                            str(n + 1), "OnSelectTrackButtonClick", arg=n, font=40, pivot=(0.5, 0),
                            sprite="UI/trackOpen"))
    tracks = {"name": "TrackMenu", "active": False,
              "components": [{"type": "Panel", "fields": {"color": [0.03, 0.04, 0.06, 0.82]}}],
              "children": [text("Title", (0.5, 0), (0, 40), (800, 70), "SELECT TRACK", 52, WHITE, pivot=(0.5, 0)),
                           text("Hint", (0.5, 0), (0, 104), (900, 34), "DRIVE 10 KM ON A TRACK TO OPEN THE NEXT", 22,
                                [0.7, 0.73, 0.8, 1], pivot=(0.5, 0), shadow=False)] + tiles +
              [button("Back", (0, 1), (40, -36), (200, 70), "BACK", "OnTracksBackClick", font=28, pivot=(0, 1))]}
    canvas_children.append(tracks)

    light = [0.93, 0.94, 0.96, 1]
    options = {"name": "OptionsMenu", "active": False,
               "components": [{"type": "Panel", "fields": {"color": [0.03, 0.04, 0.06, 0.82]}}],
               "children": [
                   text("Title", (0.5, 0), (0, 60), (800, 70), "OPTIONS", 52, WHITE, pivot=(0.5, 0)),
                   text("GraphicsLabel", (0.5, 0), (0, 190), (900, 40), "GRAPHICS", 26, [0.98, 0.6, 0.2, 1],
                        pivot=(0.5, 0)),
                   text("SteeringLabel", (0.5, 0), (0, 360), (900, 40), "STEERING", 26, [0.98, 0.6, 0.2, 1],
                        pivot=(0.5, 0))] +
               [button("Quality%d" % i, (0.5, 0), (-280 + i * 280, 240), (250, 76), label, "OnOptionsQualitylevelClick",
                       arg=i, color=light, font=28, label_color=[0.5, 0.5, 0.5, 1], pivot=(0.5, 0), shadow=False)
                for i, label in enumerate(["FAST", "GOOD", "BEAUTIFUL"])] +
               [button("Steering%d" % i, (0.5, 0), (-280 + i * 280, 410), (250, 76), label,
                       "OnOptionsControllerTypeClick", arg=i, color=light, font=28, label_color=[0.5, 0.5, 0.5, 1],
                       pivot=(0.5, 0), shadow=False)
                for i, label in enumerate(["BUTTONS", "TILT", "WHEEL"])] +
               [button("Back", (0, 1), (40, -36), (200, 70), "BACK", "OnOptionsBackClick", font=28, pivot=(0, 1))]}
    canvas_children.append(options)
    canvas_children.append(modal("NoMoney", "NOT ENOUGH MONEY", "Earn more on the road: near misses pay $10.",
                                 [1.0, 0.45, 0.35, 1]))
    canvas_children.append(modal("FreeRideClosed", "FREE RIDE IS LOCKED", "Open track 20 to drive freely.",
                                 [0.98, 0.6, 0.2, 1]))

    canvas = {"name": "Canvas", "components": [{"type": "Canvas", "fields": {"referenceResolution": [1280, 720],
                                                                             "matchWidthOrHeight": 0.5}}],
              "children": canvas_children}
    controller = {"name": "Garage", "position": [0, 0.2, 0], "rotation": [0, 0, 0], "components": [
        {"type": "changeCarScript", "fields": {
            "carsCount": len(CARS), "carPrices": CARS, "carIndex": 0,
            "tracks": ["Canvas/TrackMenu/Track%d" % (n + 1) for n in range(TRACKS)],
            "trackOpenTexture": "UI/trackOpen", "trackCloseTexture": "UI/trackClosed",
            "mainMenu": "Canvas/MainMenu", "garageMenu": "Canvas/GarageMenu", "trackMenu": "Canvas/TrackMenu",
            "garageNextButton": "Canvas/GarageMenu/Next", "garageBuyButton": "Canvas/GarageMenu/Buy",
            "noMoney": "Canvas/NoMoney", "playerMoneyText": "Canvas/MoneyPill/Money",
            "carLockMessage": "Canvas/GarageMenu/LockMessage", "freerideClosed": "Canvas/FreeRideClosed",
            "optionsMenu": "Canvas/OptionsMenu",
            "qualityButtons": ["Canvas/OptionsMenu/Quality%d" % i for i in range(3)],
            "controllerTypes": ["Canvas/OptionsMenu/Steering%d" % i for i in range(3)]}},
        {"type": "paintShopButton", "fields": {"sceneName": "showroom"}}]}
    return {"objects": [
        {"name": "KestroAds", "components": [{"type": "KestroAdsScript", "fields": {
            "AdmobInterstitial": ["house-interstitial-tracks", "house-interstitial-garage"],
            "AdmobRewarded": ["house-rewarded-main", "house-rewarded-backup"]}}]},
        {"name": "Settings", "components": [{"type": "RenderSettings", "fields": {
            "fog": True, "fogColor": [0.06, 0.065, 0.08, 1], "fogStart": 18, "fogEnd": 60,
            "skyTopColor": [0.05, 0.05, 0.07, 1], "skyHorizonColor": [0.08, 0.085, 0.1, 1],
            "skyGroundColor": [0.05, 0.05, 0.06, 1], "ambientSkyColor": [0.62, 0.64, 0.72, 1],
            "ambientGroundColor": [0.3, 0.3, 0.34, 1], "ambientIntensity": 0.95, "sunSize": 0}}]},
        {"name": "Light", "rotation": [62, 35, 0], "components": [{"type": "Light", "fields": {
            "color": [1, 0.97, 0.93, 1], "intensity": 1.15, "shadowStrength": 0.75}}]},
        {"name": "Turntable", "components": [{"type": "turntableScript", "fields": {"degreesPerSecond": 14}}]},
        {"name": "ShowroomCamera", "tag": "MainCamera", "position": [0, 2.4, -7.5], "rotation": [12, 0, 0],
         "components": [{"type": "Camera", "fields": {"fieldOfView": 42, "nearClipPlane": 0.1, "farClipPlane": 80}},
                        {"type": "followTargetCar", "fields": {"target": "Turntable", "distance": 9.6, "height": 2.6,
                                                               "yawAngle": 35, "pitchAngle": -2.0}}]},
        {"name": "Showroom", "children": showroom()},
        {"name": "Music", "components": [
            {"type": "AudioSource", "fields": {"spatial": False, "music": True, "playOnAwake": False, "volume": 0.5}},
            {"type": "musicScript", "fields": {"musicClips": MUSIC}}]},
        canvas,
        {"name": "Bonus", "components": [{"type": "buttonBonusScript", "fields": {
            "gameButton": {"normal": "UI/bonus", "pressed": "UI/bonusDown"},
            "buttonPositionDimension": [398, 280, 72, 32], "gameName": "bonusCanyonRally",
            "gameURL": "https://example.com/nearmiss/more-games"}}]},
        controller,
    ]}


def materials():
    d = os.path.join(CONTENT, 'Garage', 'Materials')
    os.makedirs(d, exist_ok=True)
    mats = {
        "floor": ("shaders/standard", {"_Color": [0.3, 0.31, 0.35, 1], "_Specular": 0.6}),
        "turntable": ("shaders/standard", {"_Color": [0.42, 0.43, 0.47, 1], "_Specular": 0.7}),
        "wall": ("shaders/standard", {"_Color": [0.28, 0.29, 0.32, 1], "_Specular": 0.05}),
        "ceiling": ("shaders/standard", {"_Color": [0.15, 0.15, 0.17, 1], "_Specular": 0.0}),
        "panel": ("shaders/selfillum", {"_Color": [0.8, 0.82, 0.86, 1], "_IllumColor": [0.85, 0.9, 1.0, 1],
                                        "_IllumAmount": 0.55}),
        "glow": ("shaders/selfillum", {"_Color": [1, 0.7, 0.35, 1], "_IllumColor": [1.0, 0.62, 0.22, 1],
                                       "_IllumAmount": 1.0}),
    }
    for name, (shader, props) in mats.items():
        with open(os.path.join(d, name + ".mat"), "w") as f:
            json.dump({"shader": shader, "properties": props}, f, indent=1)
            f.write("\n")


def write_scene(name, scene):
    with open(os.path.join(CONTENT, 'scenes', name + '.scene'), 'w') as f:
        json.dump(scene, f, indent=1)
        f.write("\n")


if __name__ == "__main__":
    sprites()
    materials()
    write_scene("boot", boot_scene())
    write_scene("garage", garage_scene())
