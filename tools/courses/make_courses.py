#!/usr/bin/env python3
"""Writes the eighteen shipped course files, data/courses/level01.json ... level18.json.

The files are the data the game loads; this script is how they were laid out, with helpers for
roads, ramps, jumps, bridges and hazards and a sanity check of every route (it stays on the
geometry and clear of hazards). Edit a course here and run the script, or edit the JSON by hand:
the course loader and the drivability test check either way. The game plays every course file
of data/courses in file-name order (or in the order of data/courses/index.json), so a new course
is a new file; its "props" name the gameplay scene's objects it shows at its start.

Course frame: +X right, +Y up, +Z forward; road tops at y = 0 unless raised; the car starts at
the origin facing +Z. A ramp rises along its own +Z (yaw turns it).
"""
import json
import math
import os
import re
import sys

GREY = [0.55, 0.57, 0.6]
DARK = [0.4, 0.42, 0.46]
RAMP = [0.9, 0.62, 0.2]
WOOD = [0.5, 0.36, 0.22]
CAR_HALF_WIDTH = 0.9
# The gameplay scene's objects a course can show at its start (the loader knows the same list).
PROPS = ("can",)
# The tip card ("can") comes up on the trickier courses.
TIP_CARD_LEVELS = (3, 4, 10, 14, 16, 17, 18)


class Course:
    def __init__(self, n, title, bound):
        self.n, self.title, self.bound = n, title, bound
        self.props = ["can"] if n in TIP_CARD_LEVELS else []
        self.geometry, self.hazards, self.checkpoints, self.route = [], [], [], []
        self.finish_box = None
        self.surfaces = []  # (x0, x1, z0, z1, top) for the route check
        self.blocks = []    # hazard footprints for the route check
        self.gates = []     # checkpoint footprints: the route must pass through each

    # ---- geometry ----
    def road(self, x0, x1, z0, z1, top=0.0, thick=1.0, kind="box", colour=None):
        self.geometry.append({
            "kind": kind, "size": [x1 - x0, thick, z1 - z0],
            "position": [(x0 + x1) / 2, top - thick / 2, (z0 + z1) / 2],
            "colour": colour or (WOOD if kind == "bridge" else GREY)})
        self.surfaces.append((x0, x1, z0, z1, top))

    def bridge(self, x0, x1, z0, z1, top=0.0):
        self.road(x0, x1, z0, z1, top, 0.6, "bridge")

    def ramp(self, x0, x1, z0, z1, base, height, heading):
        """A wedge over the box x0..x1, z0..z1 rising `height` towards `heading` (+z, -z, +x, -x)."""
        yaw = {"+z": 0, "-z": 180, "+x": 90, "-x": -90}[heading]
        across, along = (x1 - x0, z1 - z0) if heading in ("+z", "-z") else (z1 - z0, x1 - x0)
        self.geometry.append({
            "kind": "ramp", "size": [across, height, along],
            "position": [(x0 + x1) / 2, base + height / 2, (z0 + z1) / 2],
            "rotation": [0, yaw, 0], "colour": RAMP})
        self.surfaces.append((x0, x1, z0, z1, base + height))

    def gap(self, x0, x1, z0, z1):
        """A jump's gap: the route may fly over it."""
        self.surfaces.append((x0, x1, z0, z1, None))

    # ---- hazards ----
    def barrel(self, x, z, base=0.0, d=0.9, h=1.2):
        self.hazards.append({"shape": "cylinder", "size": [d, h, d], "position": [x, base + h / 2, z]})
        self.blocks.append((x - d / 2, x + d / 2, z - d / 2, z + d / 2))

    def pillar(self, x, z, top, d=0.8, height=8.0):
        self.hazards.append({"shape": "cylinder", "size": [d, height, d],
                             "position": [x, top + 1.2 - height / 2, z]})
        self.blocks.append((x - d / 2, x + d / 2, z - d / 2, z + d / 2))

    def wall(self, x0, x1, z0, z1, base=0.0, h=1.0):
        self.hazards.append({"shape": "box", "size": [x1 - x0, h, z1 - z0],
                             "position": [(x0 + x1) / 2, base + h / 2, (z0 + z1) / 2]})
        self.blocks.append((x0, x1, z0, z1))

    # ---- finish, checkpoints, route ----
    def finish(self, x, z, sx, sz, base=0.0):
        self.finish_box = (x, z, sx, sz, base)

    def checkpoint(self, cid, x, z, sx, sz, yaw, base=0.0, previous=None):
        """A gate sx by sz on the ground (world extents) whose marker faces `yaw`. The file's size
        is in the gate's own frame, so a gate turned a quarter swaps its two extents."""
        size = [sz, 3, sx] if abs(yaw) % 180 == 90 else [sx, 3, sz]
        cp = {"id": cid, "position": [x, base + 1.5, z], "size": size, "yawDegrees": yaw,
              "marker": {"position": [x, base + 0.05, z], "yawDegrees": yaw}}
        if previous:
            cp["previous"] = previous
        self.checkpoints.append(cp)
        self.gates.append((cid, x - sx / 2, x + sx / 2, z - sz / 2, z + sz / 2))

    def go(self, x, z, speed, y=0.0):
        self.route.append({"position": [x, y, z], "speed": speed})

    def arc(self, cx, cz, r, a0, a1, speed, y=0.0, steps=4):
        """Points on a circle round (cx, cz), angles in degrees from +X towards +Z."""
        for i in range(1, steps + 1):
            a = math.radians(a0 + (a1 - a0) * i / steps)
            self.go(cx + r * math.cos(a), cz + r * math.sin(a), speed, y)

    # ---- output ----
    def data(self):
        fx, fz, sx, sz, base = self.finish_box
        out = {"title": self.title, "threeStarSeconds": self.bound,
               "spawn": {"position": [0, 0.05, 0], "yawDegrees": 0},
               "geometry": self.geometry, "hazards": self.hazards,
               "finish": {"position": [fx, base + 1.5, fz], "size": [sx, 3, sz]},
               "route": self.route}
        if self.checkpoints:
            out["checkpoints"] = self.checkpoints
        if self.props:
            out["props"] = self.props
        return out

    def check(self):
        """Every route leg stays on a surface, keeps the car's width clear of hazards and passes
        through every checkpoint; every prop is one the gameplay scene has, named once."""
        for prop in self.props:
            if prop not in PROPS or self.props.count(prop) > 1:
                sys.exit(f"level{self.n:02d}: prop \"{prop}\" is unknown or listed twice")
        pts = [(0.0, 0.0)] + [(p["position"][0], p["position"][2]) for p in self.route]
        crossed = set()
        for (ax, az), (bx, bz) in zip(pts, pts[1:]):
            steps = max(2, int(math.hypot(bx - ax, bz - az) / 0.5))
            for i in range(steps + 1):
                x, z = ax + (bx - ax) * i / steps, az + (bz - az) * i / steps
                def on(px, pz):
                    return any(x0 - 0.01 <= px <= x1 + 0.01 and z0 - 0.01 <= pz <= z1 + 0.01
                               for x0, x1, z0, z1, _ in self.surfaces)
                m = CAR_HALF_WIDTH
                if not all(on(x + dx, z + dz) for dx, dz in ((0, 0), (m, 0), (-m, 0), (0, m), (0, -m))):
                    sys.exit(f"level{self.n:02d}: route point ({x:.1f}, {z:.1f}) is off the road")
                for cid, x0, x1, z0, z1 in self.gates:
                    if x0 - m <= x <= x1 + m and z0 - m <= z <= z1 + m:
                        crossed.add(cid)
                for x0, x1, z0, z1 in self.blocks:
                    dx = max(x0 - x, 0, x - x1)
                    dz = max(z0 - z, 0, z - z1)
                    if math.hypot(dx, dz) < CAR_HALF_WIDTH + 0.5:
                        sys.exit(f"level{self.n:02d}: route passes within reach of a hazard "
                                 f"at ({x:.1f}, {z:.1f})")
        for cid, *_ in self.gates:
            if cid not in crossed:
                sys.exit(f"level{self.n:02d}: the route never passes checkpoint \"{cid}\"")


def courses():
    out = []

    c = Course(1, "First Drive", 14)
    c.road(-5, 5, -6, 84)
    c.finish(0, 66, 10, 6)
    c.go(0, 20, 14); c.go(0, 66, 14)
    out.append(c)

    c = Course(2, "First Corner", 20)
    c.road(-6, 6, -6, 51)
    c.road(6, 80, 39, 51)
    c.finish(58, 45, 6, 12)
    c.go(0, 24, 12); c.go(0, 34, 7); c.arc(10, 35, 10, 180, 90, 7); c.go(30, 45, 12); c.go(58, 45, 12)
    out.append(c)

    c = Course(3, "Up and Over", 20)
    c.road(-5, 5, -6, 22)
    c.ramp(-5, 5, 22, 32, 0, 1.8, "+z")
    c.road(-5, 5, 32, 52, 1.8, 2.8)
    c.ramp(-5, 5, 52, 62, 0, 1.8, "-z")
    c.road(-5, 5, 62, 110)
    c.finish(0, 88, 10, 6)
    c.go(0, 18, 11); c.go(0, 32, 10, 1.8); c.go(0, 52, 9, 1.8); c.go(0, 64, 10); c.go(0, 88, 13)
    out.append(c)

    c = Course(4, "First Jump", 20)
    c.road(-5, 5, -6, 30)
    c.ramp(-5, 5, 30, 40, 0, 1.6, "+z")
    c.gap(-5, 5, 40, 44)
    c.road(-5, 5, 44, 105, 1.2, 2.2)
    c.finish(0, 80, 10, 6, 1.2)
    c.go(0, 28, 14); c.go(0, 40, 14, 1.6); c.go(0, 55, 12, 1.2); c.go(0, 80, 12, 1.2)
    out.append(c)

    c = Course(5, "Narrow Bridge", 20)
    c.road(-5, 5, -6, 20)
    c.bridge(-2.25, 2.25, 20, 60)
    c.road(-5, 5, 60, 100)
    c.finish(0, 78, 10, 6)
    c.go(0, 14, 10); c.go(0, 60, 10); c.go(0, 78, 12)
    out.append(c)

    c = Course(6, "Barrel Row", 20)
    c.road(-4, 4, -6, 130)
    for z in range(16, 110, 9):
        c.barrel(-3.2, z); c.barrel(3.2, z + 4.5)
    c.checkpoint("middle", 0, 58, 8, 2, 0)
    c.finish(0, 112, 8, 6)
    c.go(0, 20, 13); c.go(0, 112, 13)
    out.append(c)

    c = Course(7, "Cone Slalom", 24)
    c.road(-6, 6, -6, 130)
    for i, z in enumerate(range(28, 100, 16)):
        c.barrel(1.6 if i % 2 == 0 else -1.6, z)
    c.finish(0, 112, 12, 6)
    c.go(0, 14, 9)
    for i, z in enumerate(range(28, 100, 16)):
        c.go(-2.4 if i % 2 == 0 else 2.4, z, 8)
    c.go(0, 104, 10); c.go(0, 112, 11)
    out.append(c)

    c = Course(8, "S-Bend", 24)
    c.road(-6, 6, -6, 46)
    c.road(6, 40, 34, 46)
    c.road(28, 40, 46, 110)
    c.wall(-6, 4, 46, 47.5)
    c.wall(-7.5, -6, 26, 46)
    c.wall(40, 41.5, 26, 46)
    c.checkpoint("bend", 18, 40, 2, 12, 90)
    c.finish(34, 92, 12, 6)
    c.go(0, 20, 11); c.go(0, 28, 7); c.arc(9, 31, 9, 180, 90, 7); c.go(22, 40, 8)
    c.arc(22, 49, 9, -90, 0, 7); c.go(31, 60, 10); c.go(34, 74, 12); c.go(34, 92, 12)
    out.append(c)

    c = Course(9, "Bridge Hop", 26)
    c.road(-5, 5, -6, 20)
    c.ramp(-5, 5, 20, 32, 0, 2.4, "+z")
    c.road(-5, 5, 32, 40, 2.4, 3.4)
    c.bridge(-2.25, 2.25, 40, 80, 2.4)
    c.road(-5, 5, 80, 88, 2.4, 3.4)
    c.ramp(-5, 5, 88, 100, 0, 2.4, "-z")
    c.road(-5, 5, 100, 140)
    for z in (36, 84):
        c.barrel(-4, z, 2.4); c.barrel(4, z, 2.4)
    c.finish(0, 118, 10, 6)
    c.go(0, 16, 10); c.go(0, 32, 9, 2.4); c.go(0, 80, 10, 2.4); c.go(0, 100, 10); c.go(0, 118, 13)
    out.append(c)

    c = Course(10, "Jump and Turn", 26)
    c.road(-5, 5, -6, 30)
    c.ramp(-5, 5, 30, 40, 0, 1.6, "+z")
    c.gap(-5, 5, 40, 44)
    c.road(-6, 6, 44, 82, 1.2, 2.2)
    c.road(6, 70, 70, 82, 1.2, 2.2)
    c.wall(-6, 6, 82, 83.5, 1.2)
    c.checkpoint("landing", 0, 56, 12, 2, 0, 1.2)
    c.finish(52, 76, 6, 12, 1.2)
    c.go(0, 28, 14); c.go(0, 40, 14, 1.6); c.go(0, 56, 10, 1.2); c.go(0, 62, 7, 1.2)
    c.arc(10, 62, 10, 180, 90, 7, 1.2); c.go(28, 76, 11, 1.2); c.go(52, 76, 12, 1.2)
    out.append(c)

    c = Course(11, "Tight Slalom", 26)
    c.road(-5, 5, -6, 130)
    for i, z in enumerate(range(24, 104, 13)):
        c.barrel(1.3 if i % 2 == 0 else -1.3, z)
    c.wall(-6.5, -5, 10, 110); c.wall(5, 6.5, 10, 110)
    c.finish(0, 116, 10, 6)
    c.go(0, 12, 8)
    for i, z in enumerate(range(24, 104, 13)):
        c.go(-2.2 if i % 2 == 0 else 2.2, z, 7)
    c.go(0, 108, 9); c.go(0, 116, 10)
    out.append(c)

    c = Course(12, "Zigzag Bridges", 28)
    c.road(-6, 6, -6, 12)
    c.bridge(-2.5, 2.5, 12, 36)
    c.road(-8, 10, 36, 52)
    c.bridge(10, 40, 41.5, 46.5)
    c.road(40, 56, 36, 54)
    c.bridge(45.5, 50.5, 54, 78)
    c.road(40, 56, 78, 110)
    c.checkpoint("first", 0, 40, 16, 2, 0, 0)
    c.checkpoint("second", 44, 44, 2, 14, 90, 0, "first")
    c.finish(48, 96, 16, 6)
    c.go(0, 10, 8); c.go(0, 36, 8); c.go(0, 38, 6); c.arc(6, 38, 6, 180, 90, 5); c.go(40, 44, 8)
    c.go(42, 44, 6); c.arc(42, 50, 6, -90, 0, 5); c.go(48, 54, 7); c.go(48, 78, 8); c.go(48, 96, 11)
    out.append(c)

    c = Course(13, "Double Jump", 28)
    c.road(-5, 5, -6, 30)
    c.ramp(-5, 5, 30, 40, 0, 2.0, "+z")
    c.gap(-5, 5, 40, 47)
    c.road(-5, 5, 47, 72, 1.2, 2.2)
    c.ramp(-5, 5, 72, 82, 1.2, 2.0, "+z")
    c.gap(-5, 5, 82, 90)
    c.road(-5, 5, 90, 150, 2.4, 3.4)
    c.finish(0, 128, 10, 6, 2.4)
    # A point over each gap holds the take-off speed until the car is in the air.
    c.go(0, 28, 15); c.go(0, 40, 15, 2.0); c.go(0, 46, 15, 1.2); c.go(0, 60, 14, 1.2)
    c.go(0, 82, 15, 3.2); c.go(0, 89, 15, 2.4); c.go(0, 104, 12, 2.4); c.go(0, 128, 12, 2.4)
    out.append(c)

    c = Course(14, "Hazard Alley", 28)
    c.road(-7, 7, -6, 140)
    c.wall(-7, -2.6, 24, 50); c.wall(2.6, 7, 24, 50)
    c.wall(-7, 0.4, 62, 88); c.wall(5.6, 7, 62, 88)
    c.wall(-7, -2.6, 100, 112); c.wall(2.6, 7, 100, 112)
    c.checkpoint("alley", 0, 56, 14, 2, 0)
    c.finish(0, 126, 14, 6)
    c.go(0, 22, 10); c.go(0, 50, 10); c.go(3, 60, 7); c.go(3, 88, 9); c.go(0, 98, 7)
    c.go(0, 112, 10); c.go(0, 126, 12)
    out.append(c)

    c = Course(15, "Sky Bridge", 30)
    c.road(-5, 5, -6, 20)
    c.ramp(-5, 5, 20, 34, 0, 3, "+z")
    c.road(-5, 5, 34, 42, 3, 4)
    c.bridge(-1.7, 1.7, 42, 102, 3)
    c.road(-5, 5, 102, 140, 3, 4)
    for z in range(48, 100, 10):
        c.pillar(-3.2, z, 3); c.pillar(3.2, z + 5, 3)
    c.checkpoint("deck", 0, 38, 10, 2, 0, 3)
    c.checkpoint("far", 0, 108, 10, 2, 0, 3, "deck")
    c.finish(0, 122, 10, 6, 3)
    c.go(0, 16, 10); c.go(0, 34, 9, 3); c.go(0, 102, 10, 3); c.go(0, 122, 11, 3)
    out.append(c)

    c = Course(16, "U-Turn", 30)
    c.road(-6, 6, -6, 66)
    c.road(6, 24, 54, 66)
    c.road(24, 36, 0, 66)
    c.wall(6, 24, 0, 50)
    c.wall(-6, 36, 66, 67.5)
    c.checkpoint("turn", 15, 60, 2, 12, 90)
    c.finish(30, 14, 12, 6)
    c.go(0, 30, 12); c.go(0, 46, 7); c.arc(9, 48, 9, 180, 90, 6); c.go(21, 57, 6)
    c.arc(21, 48, 9, 90, 0, 6); c.go(30, 36, 10); c.go(30, 14, 12)
    out.append(c)

    c = Course(17, "Gauntlet", 30)
    c.road(-6, 6, -6, 70)
    for i, z in enumerate(range(20, 60, 14)):
        c.barrel(1.5 if i % 2 == 0 else -1.5, z)
    c.ramp(-5, 5, 70, 82, 0, 2.4, "+z")
    c.road(-5, 5, 82, 88, 2.4, 3.4)
    c.bridge(-1.8, 1.8, 88, 128, 2.4)
    c.road(-5, 5, 128, 170, 2.4, 3.4)
    for z in range(94, 126, 10):
        c.pillar(-3.2, z, 2.4); c.pillar(3.2, z + 5, 2.4)
    c.checkpoint("ramp", 0, 66, 12, 2, 0)
    c.checkpoint("bridge", 0, 134, 10, 2, 0, 2.4, "ramp")
    c.finish(0, 146, 10, 6, 2.4)
    c.go(0, 10, 8)
    for i, z in enumerate(range(20, 60, 14)):
        c.go(-2.4 if i % 2 == 0 else 2.4, z, 8)
    c.go(0, 66, 9); c.go(0, 82, 9, 2.4); c.go(0, 128, 11, 2.4); c.go(0, 146, 12, 2.4)
    out.append(c)

    c = Course(18, "Grand Finale", 30)
    c.road(-5, 5, -6, 26)
    c.ramp(-5, 5, 26, 36, 0, 2.0, "+z")
    c.gap(-5, 5, 36, 43)
    c.road(-5, 5, 43, 56, 1.2, 2.2)
    c.bridge(-1.7, 1.7, 56, 86, 1.2)
    c.road(-6, 6, 86, 104, 1.2, 2.2)
    c.road(6, 44, 92, 104, 1.2, 2.2)
    c.road(32, 44, 104, 150, 1.2, 2.2)
    for z in range(60, 84, 8):
        c.pillar(-3.0, z, 1.2); c.pillar(3.0, z + 4, 1.2)
    c.wall(-6, 4, 104, 105.5, 1.2)
    c.barrel(40.5, 118, 1.2); c.barrel(35.5, 130, 1.2)
    c.checkpoint("landing", 0, 46, 10, 2, 0, 1.2)
    c.checkpoint("corner", 20, 98, 2, 12, 90, 1.2, "landing")
    c.finish(38, 140, 12, 6, 1.2)
    c.go(0, 24, 15); c.go(0, 36, 15, 2.0); c.go(0, 42, 15, 1.2); c.go(0, 56, 10, 1.2)
    c.go(0, 86, 11, 1.2)
    c.go(0, 88, 7, 1.2); c.arc(10, 88, 10, 180, 90, 7, 1.2); c.go(26, 98, 8, 1.2)
    c.arc(26, 108, 10, -90, 0, 7, 1.2); c.go(36, 118, 8, 1.2); c.go(40.5, 130, 8, 1.2)
    c.go(38, 140, 10, 1.2)
    out.append(c)

    return out


def rounded(v):
    if isinstance(v, float):
        r = round(v, 3)
        return int(r) if r == int(r) else r
    if isinstance(v, list):
        return [rounded(x) for x in v]
    if isinstance(v, dict):
        return {k: rounded(x) for k, x in v.items()}
    return v


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "courses")
    os.makedirs(root, exist_ok=True)
    for c in courses():
        c.check()
        text = json.dumps(rounded(c.data()), indent=2)
        # Number lists on one line: [x, y, z] reads better than a column.
        text = re.sub(r"\[\s*(-?[\d.]+),\s*(-?[\d.]+),\s*(-?[\d.]+)\s*\]", r"[\1, \2, \3]", text)
        with open(os.path.join(root, f"level{c.n:02d}.json"), "w") as f:
            f.write(text + "\n")


if __name__ == "__main__":
    main()
