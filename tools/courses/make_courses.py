#!/usr/bin/env python3
"""Writes the eighteen shipped course files, data/courses/level01.json ... level18.json, and checks
each one before it is written.

The files are the data the game loads; this script is how they were laid out. A course is drawn
by a pen that walks from the start: straights, corners, ramps, jumps, bridges and finish bays, each
laying its road, its hazards and its stretch of the autopilot's route. Edit a course here and run
the script, or edit the JSON by hand: the course loader and the drivability test check either way.
The game plays every course file of data/courses in file-name order (or in the order of
data/courses/index.json), so a new course is a new file; its "props" name the gameplay scene's
objects it shows at its start.

The curve: levels 1 and 2 teach (a straight; one corner ending in a bay against a kerb, where an
overrun is undone in reverse). From level 3 on every course has hazards and asks for the brake and
the steering: corners fenced by barriers on their outside after a straight long enough to be fast
on, jumps whose landing decks end in a corner, narrow bridges, and a finish bay at the end of a
narrow lane with a barrier behind it, so a car that arrives at full speed hits it. The courses grow
longer and tighter as the levels rise.

Hazards are grouped into sections; a checkpoint closes each section that has another after it, so
a revive never puts the car back before a stretch already driven, and never between two sections.

Course frame: +X right, +Y up, +Z forward; road tops at y = 0 unless raised; the car starts at
the origin facing +Z. A ramp rises along its own +Z (yaw turns it).
"""
import json
import math
import os
import re
import sys

# Pieces take the colours of the course's look (data/looks.json) for their kind unless given
# one; the kerb of a teaching bay is pale, so that it reads as no hazard.
LOOKS = ((5, "dockyard"), (9, "canyon"), (13, "rooftops"), (18, "ice"))  # (last level, look)
KERB = [0.75, 0.75, 0.72]
CAR_HALF_WIDTH = 0.9
# What the car keeps clear of a hazard's footprint beyond its own half width.
HAZARD_CLEARANCE = 0.5
# The gameplay scene's objects a course can show at its start (the loader knows the same list).
PROPS = ("can",)
# The tip card ("can") comes up on the trickier courses.
TIP_CARD_LEVELS = (3, 4, 10, 14, 16, 17, 18)
# The longest stretch of a route over nothing: a jump from a ramp's lip.
MAX_JUMP = 12.0

HEADINGS = {(0, 1): "+z", (0, -1): "-z", (1, 0): "+x", (-1, 0): "-x"}


class Course:
    def __init__(self, n, title, bound=30):
        self.n, self.title, self.bound = n, title, bound
        self.look = next(name for last, name in LOOKS if n <= last)
        self.props = ["can"] if n in TIP_CARD_LEVELS else []
        self.geometry, self.hazards, self.checkpoints, self.route = [], [], [], []
        self.finish_box = None
        self.surfaces = []  # (x0, x1, z0, z1, top, kind) for the route check; top None: a gap
        self.blocks = []    # (x0, x1, z0, z1, section) hazard footprints
        self.gates = []     # checkpoint footprints: the route must pass through each
        self.section = 0    # the hazard section being laid; 0 before the first
        # The pen: where the road goes on from, its heading (a unit step on X or Z) and height.
        self.x, self.z, self.dx, self.dz, self.y = 0.0, 0.0, 0, 1, 0.0

    def name(self):
        return f"level{self.n:02d}"

    # ---- geometry in the course frame ----
    def box(self, x0, x1, z0, z1, top=0.0, thick=1.0, kind="box", colour=None):
        x0, x1, z0, z1 = min(x0, x1), max(x0, x1), min(z0, z1), max(z0, z1)
        piece = {"kind": kind, "size": [x1 - x0, thick, z1 - z0],
                 "position": [(x0 + x1) / 2, top - thick / 2, (z0 + z1) / 2]}
        if colour:
            piece["colour"] = colour
        self.geometry.append(piece)
        self.surfaces.append((x0, x1, z0, z1, top, kind))

    def wedge(self, x0, x1, z0, z1, base, height, heading):
        """A ramp over the box x0..x1, z0..z1 rising `height` towards `heading` (+z, -z, +x, -x)."""
        x0, x1, z0, z1 = min(x0, x1), max(x0, x1), min(z0, z1), max(z0, z1)
        yaw = {"+z": 0, "-z": 180, "+x": 90, "-x": -90}[heading]
        across, along = (x1 - x0, z1 - z0) if heading in ("+z", "-z") else (z1 - z0, x1 - x0)
        self.geometry.append({
            "kind": "ramp", "size": [across, height, along],
            "position": [(x0 + x1) / 2, base + height / 2, (z0 + z1) / 2],
            "rotation": [0, yaw, 0]})
        self.surfaces.append((x0, x1, z0, z1, base + height, "ramp"))

    def hazard_box(self, x0, x1, z0, z1, base=0.0, h=1.0):
        x0, x1, z0, z1 = min(x0, x1), max(x0, x1), min(z0, z1), max(z0, z1)
        self.hazards.append({"shape": "box", "size": [x1 - x0, h, z1 - z0],
                             "position": [(x0 + x1) / 2, base + h / 2, (z0 + z1) / 2]})
        self.blocks.append((x0, x1, z0, z1, self.section))

    def hazard_barrel(self, x, z, base=0.0, d=0.9, h=1.2):
        self.hazards.append({"shape": "cylinder", "size": [d, h, d], "position": [x, base + h / 2, z]})
        self.blocks.append((x - d / 2, x + d / 2, z - d / 2, z + d / 2, self.section))

    # ---- the pen: lengths along its heading `a`, offsets to its right `l` ----
    def at(self, a, l):
        # Right of a heading (dx, dz) is (dz, -dx): facing +Z, right is +X.
        return (self.x + self.dx * a + self.dz * l, self.z + self.dz * a - self.dx * l)

    def rect(self, a0, a1, l0, l1):
        (xa, za), (xb, zb) = self.at(a0, l0), self.at(a1, l1)
        return xa, xb, za, zb

    def go(self, a, l, speed, y=None):
        x, z = self.at(a, l)
        self.route.append({"position": [x, self.y if y is None else y, z], "speed": speed})

    def advance(self, a):
        self.x, self.z = self.at(a, 0)

    def straight(self, length, width, speed, kind="box", through=None):
        """Road ahead. The route runs down its middle (or through the given (along, offset,
        speed) points) and ends at its far end at `speed`."""
        # The first road reaches back behind the spawn point, under the whole car.
        start = -6 if not self.route else 0
        self.box(*self.rect(start, length, -width / 2, width / 2), self.y,
                 0.6 if kind == "bridge" else 1.0 + self.y, kind)
        for a, l, s in through or []:
            self.go(a, l, s)
        self.go(length, 0, speed)
        self.advance(length)

    def bridge(self, length, width, speed):
        self.straight(length, width, speed, "bridge")

    def corner(self, turn, radius, width, speed, fence=True):
        """A quarter turn (`turn` "left" or "right") on a curve of `radius` round its inside
        corner, fenced by a barrier along the outside edges when `fence`."""
        side = 1 if turn == "right" else -1
        far = radius + width / 2
        # One slab: from the incoming road's outer edge to the curve's end, and as deep as the
        # outgoing road's far edge.
        l0, l1 = sorted((-side * width / 2, side * radius))
        self.box(*self.rect(0, far, l0, l1), self.y, 1.0 + self.y)
        if fence:
            self.hazard_box(*self.rect(far - 0.6, far, l0, l1), self.y)
            lo = (l0, l0 + 0.6) if side > 0 else (l1 - 0.6, l1)
            self.hazard_box(*self.rect(0, far - 0.6, *lo), self.y)
        # The route on the curve round the inside corner at (along 0, offset side * radius).
        for i in range(1, 5):
            t = math.radians(90 * i / 4)
            self.go(radius * math.sin(t), side * radius * (1 - math.cos(t)), speed)
        self.advance(radius)
        self.x, self.z = self.at(0, side * radius)
        self.dx, self.dz = (self.dz, -self.dx) if side > 0 else (-self.dz, self.dx)

    def ramp(self, length, rise, width, speed):
        """A ramp up (`rise` > 0) or down (`rise` < 0) along the heading."""
        heading = HEADINGS[(self.dx, self.dz)]
        down = {"+z": "-z", "-z": "+z", "+x": "-x", "-x": "+x"}
        base = self.y if rise > 0 else self.y + rise
        self.wedge(*self.rect(0, length, -width / 2, width / 2), base, abs(rise),
                   heading if rise > 0 else down[heading])
        self.y += rise
        self.go(length, 0, speed)
        self.advance(length)

    def jump(self, gap, landing_drop, speed):
        """A gap flown over from the ramp just laid, landing `landing_drop` lower."""
        self.surfaces.append((*self.rect(0, gap, -5, 5), None, "gap"))
        self.y -= landing_drop
        # A point over the gap holds the take-off speed until the car is in the air.
        self.go(gap - 0.5, 0, speed)
        self.advance(gap)

    def barrels(self, spots, base=None):
        """Barrels at (along, offset) from the pen."""
        for a, l in spots:
            self.hazard_barrel(*self.at(a, l), self.y if base is None else base)

    def slalom(self, gates, spacing, width, speed, opening=4.4):
        """A straight with barriers reaching in from alternate sides, `opening` left free between
        each and the far edge: the route weaves through the openings."""
        length = spacing * (gates + 1)
        through = []
        for i in range(gates):
            a = spacing * (i + 1)
            side = 1 if i % 2 == 0 else -1  # the first opening is on the right
            edge = width / 2
            # The barrier runs from the opening's edge to the road's edge on the other side.
            l0, l1 = sorted((side * (edge - opening), -side * edge))
            self.barrier(a - 0.4, a + 0.4, l0, l1)
            through.append((a, side * (edge - opening / 2), speed))
        self.straight(length, width, speed, through=through)

    def barrier(self, a0, a1, l0, l1):
        self.hazard_box(*self.rect(a0, a1, l0, l1), self.y)

    def next_section(self):
        self.section += 1

    def checkpoint(self, cid, a=0.0, width=10.0):
        """A gate across the road `a` ahead of the pen, its marker facing the heading."""
        x, z = self.at(a, 0)
        yaw = {"+z": 0, "-z": 180, "+x": 90, "-x": -90}[HEADINGS[(self.dx, self.dz)]]
        sx, sz = (width, 2) if self.dx == 0 else (2, width)
        previous = self.checkpoints[-1]["id"] if self.checkpoints else None
        size = [sz, 3, sx] if abs(yaw) % 180 == 90 else [sx, 3, sz]
        cp = {"id": cid, "position": [x, self.y + 1.5, z], "size": size, "yawDegrees": yaw,
              "marker": {"position": [x, self.y + 0.05, z], "yawDegrees": yaw}}
        if previous:
            cp["previous"] = previous
        self.checkpoints.append(cp)
        self.gates.append((cid, x - sx / 2, x + sx / 2, z - sz / 2, z + sz / 2, self.section))

    def bay(self, lane, width=4.6, speed=5.5, kerb=False):
        """The finish: a lane `lane` long between barriers, a bay at its end and a barrier behind
        the bay (or, with `kerb`, a plain kerb that is no hazard). The bay's trigger starts where
        the lane ends; a car that is still quick there runs into what stands behind it."""
        depth = 12.0
        self.box(*self.rect(0, lane + depth, -width / 2, width / 2), self.y, 1.0 + self.y)
        if lane > 0 and not kerb:
            self.barrier(0, lane, -width / 2, -width / 2 + 0.5)
            self.barrier(0, lane, width / 2 - 0.5, width / 2)
        back = (lane + depth - 0.8, lane + depth, -width / 2, width / 2)
        if kerb:
            self.box(*self.rect(*back), self.y + 0.5, 0.5, colour=KERB)
        else:
            self.barrier(*back)
        fx, fz = self.at(lane + 3, 0)
        sx, sz = (width, 6) if self.dx == 0 else (6, width)
        self.finish_box = (fx, fz, sx, sz, self.y)
        if lane > 0:
            self.go(lane, 0, speed)
        self.go(lane + 3, 0, speed)

    # ---- output ----
    def data(self):
        fx, fz, sx, sz, base = self.finish_box
        out = {"title": self.title, "look": self.look, "threeStarSeconds": self.bound,
               "spawn": {"position": [0, 0.05, 0], "yawDegrees": 0},
               "geometry": self.geometry, "hazards": self.hazards,
               "finish": {"position": [fx, base + 1.5, fz], "size": [sx, 3, sz]},
               "route": self.route}
        if self.checkpoints:
            out["checkpoints"] = self.checkpoints
        if self.props:
            out["props"] = self.props
        return out

    # ---- the check ----
    def fail(self, reason):
        sys.exit(f"{self.name()}: {reason}")

    def surface_at(self, px, pz):
        """The kinds of the surfaces (or gaps) under a point."""
        return [s for s in self.surfaces
                if s[0] - 0.01 <= px <= s[1] + 0.01 and s[2] - 0.01 <= pz <= s[3] + 0.01]

    def route_points(self):
        return [(0.0, 0.0)] + [(p["position"][0], p["position"][2]) for p in self.route]

    def along(self, px, pz):
        """How far down the route the point nearest to (px, pz) lies."""
        best, best_at, run = 1e9, 0.0, 0.0
        pts = self.route_points()
        for (ax, az), (bx, bz) in zip(pts, pts[1:]):
            leg = math.hypot(bx - ax, bz - az)
            t = 0.0 if leg < 1e-6 else max(0.0, min(1.0, ((px - ax) * (bx - ax) + (pz - az) * (bz - az)) / leg ** 2))
            d = math.hypot(ax + (bx - ax) * t - px, az + (bz - az) * t - pz)
            if d < best:
                best, best_at = d, run + t * leg
            run += leg
        return best_at

    def check(self):
        """Every route leg stays on the road (a jump's gap only straight after a ramp), keeps the
        car's width clear of hazards and passes through every checkpoint; each checkpoint sits on
        the road, after a hazard section and before the next; the finish lies on the road at the
        route's end; every prop is one the gameplay scene has, named once."""
        for prop in self.props:
            if prop not in PROPS or self.props.count(prop) > 1:
                self.fail(f"prop \"{prop}\" is unknown or listed twice")
        pts = self.route_points()
        crossed = set()
        m = CAR_HALF_WIDTH
        flying, last_kind = 0.0, "box"
        for (ax, az), (bx, bz) in zip(pts, pts[1:]):
            leg = math.hypot(bx - ax, bz - az)
            steps = max(2, int(leg / 0.5))
            ux, uz = ((bx - ax) / leg, (bz - az) / leg) if leg > 1e-6 else (0, 1)
            for i in range(steps + 1):
                x, z = ax + (bx - ax) * i / steps, az + (bz - az) * i / steps
                under = [self.surface_at(x + dx, z + dz)
                         for dx, dz in ((0, 0), (uz * m, -ux * m), (-uz * m, ux * m))]
                if not all(under):
                    self.fail(f"the route leaves its road at ({x:.1f}, {z:.1f})")
                solid = [s for s in under[0] if s[4] is not None]
                if solid:
                    flying, last_kind = 0.0, solid[0][5]
                else:
                    flying += leg / steps
                    if last_kind != "ramp" or flying > MAX_JUMP:
                        self.fail(f"the route crosses a gap at ({x:.1f}, {z:.1f}) that no ramp "
                                  f"jumps, or one longer than {MAX_JUMP:g} m")
                for cid, x0, x1, z0, z1, _ in self.gates:
                    if x0 - m <= x <= x1 + m and z0 - m <= z <= z1 + m:
                        crossed.add(cid)
                for x0, x1, z0, z1, _ in self.blocks:
                    dx = max(x0 - x, 0, x - x1)
                    dz = max(z0 - z, 0, z - z1)
                    if math.hypot(dx, dz) < m + HAZARD_CLEARANCE:
                        self.fail(f"the route passes within reach of a hazard at ({x:.1f}, {z:.1f})")
        for cid, x0, x1, z0, z1, _ in self.gates:
            if cid not in crossed:
                self.fail(f"the route never passes checkpoint \"{cid}\"")
            cx, cz = (x0 + x1) / 2, (z0 + z1) / 2
            if not any(s[4] is not None for s in self.surface_at(cx, cz)):
                self.fail(f"checkpoint \"{cid}\" is not on the road")
        fx, fz, *_ = self.finish_box
        if not any(s[4] is not None for s in self.surface_at(fx, fz)):
            self.fail("the finish is not on the road")
        # The course never runs into itself: only pieces laid one after the other meet.
        roads = [s for s in self.surfaces if s[4] is not None]
        for i, a in enumerate(roads):
            for b in roads[i + 2:]:
                if min(a[1], b[1]) - max(a[0], b[0]) > 0.1 and min(a[3], b[3]) - max(a[2], b[2]) > 0.1:
                    self.fail(f"its road crosses itself near ({(b[0] + b[1]) / 2:.1f}, "
                              f"{(b[2] + b[3]) / 2:.1f})")
        self.check_sections()

    def check_sections(self):
        """Hazards and checkpoints down the route: section 1, checkpoint, section 2, checkpoint,
        ... the last section, the finish."""
        sections = sorted({s for *_, s in self.blocks})
        if self.n >= 3 and not sections:
            self.fail("has no hazard: every course from level 3 on has some")
        spans = {}
        for x0, x1, z0, z1, s in self.blocks:
            a = self.along((x0 + x1) / 2, (z0 + z1) / 2)
            lo, hi = spans.get(s, (a, a))
            spans[s] = (min(lo, a), max(hi, a))
        gates = [(self.along((x0 + x1) / 2, (z0 + z1) / 2), cid, s)
                 for cid, x0, x1, z0, z1, s in self.gates]
        if len(gates) < len(sections) - 1:
            self.fail(f"{len(sections)} hazard sections need a checkpoint between each two, "
                      f"found {len(gates)} checkpoints")
        for i, (a, cid, s) in enumerate(gates):
            if s not in spans:
                self.fail(f"checkpoint \"{cid}\" follows no hazard section")
            if a <= spans[s][1]:
                self.fail(f"checkpoint \"{cid}\" comes before the end of its hazard section")
            later = [spans[t][0] for t in sections if t > s]
            if later and a >= min(later):
                self.fail(f"checkpoint \"{cid}\" lies inside the next hazard section")
            if i + 1 < len(gates) and gates[i + 1][2] == s:
                self.fail(f"checkpoints \"{cid}\" and \"{gates[i + 1][1]}\" close the same section")
        for s in sections[:-1]:
            if not any(gs == s for _, _, gs in gates):
                self.fail(f"hazard section {s} has no checkpoint before the next one")


def courses():
    out = []

    # ---- teaching ----
    c = Course(1, "First Drive", 14)
    c.straight(60, 10, 14, through=[(20, 0, 14)])
    c.bay(0, 10, 12, kerb=True)
    out.append(c)

    c = Course(2, "First Corner", 20)
    c.straight(26, 12, 11)
    c.corner("right", 9, 12, 7, fence=False)
    c.straight(24, 12, 11)
    # A short lane to a bay against a kerb: an overrun is undone in reverse.
    c.bay(6, 6, 5.5, kerb=True)
    out.append(c)

    # ---- hazards from here on ----
    c = Course(3, "Barrier Bend")
    c.next_section()
    c.straight(44, 10, 13)
    c.corner("left", 9, 10, 7)
    c.straight(12, 10, 9)
    c.bay(8)
    out.append(c)

    c = Course(4, "Up and Over")
    c.next_section()
    c.straight(16, 10, 12)
    c.ramp(10, 1.8, 10, 10)
    c.straight(10, 10, 11)
    c.ramp(10, -1.8, 10, 10)
    c.straight(14, 10, 12)
    c.corner("right", 9, 10, 7)
    c.straight(10, 10, 8)
    c.bay(10)
    out.append(c)


    c = Course(5, "First Jump")
    c.next_section()
    c.straight(30, 10, 14)
    c.ramp(10, 1.6, 10, 14)
    c.jump(4, 0.4, 14)
    c.straight(20, 10, 11)
    c.corner("left", 9, 10, 7)
    c.straight(14, 10, 9)
    c.bay(12)
    out.append(c)

    c = Course(6, "Narrow Bridge")
    c.next_section()
    c.straight(20, 10, 13)
    c.corner("right", 9, 10, 7)
    c.straight(8, 10, 10)
    c.checkpoint("bend")
    c.bridge(24, 4.5, 10)
    c.next_section()
    c.straight(12, 10, 11)
    c.corner("left", 9, 10, 7)
    c.straight(6, 10, 8)
    c.bay(8)
    out.append(c)

    c = Course(7, "Barrier Slalom")
    c.next_section()
    c.straight(12, 11, 10)
    c.slalom(2, 16, 11, 7.5, opening=5)
    c.straight(6, 11, 10)
    c.checkpoint("slalom", width=11)
    c.next_section()
    c.straight(18, 10, 13)
    c.corner("right", 9, 10, 7)
    c.straight(6, 10, 8)
    c.bay(8)
    out.append(c)

    c = Course(8, "Bridge in the Sky")
    c.next_section()
    c.straight(20, 10, 11)
    c.ramp(12, 2.4, 10, 9)
    c.straight(8, 10, 9)
    c.barrels([(6, -3.6), (6, 3.6)])
    c.bridge(28, 4.2, 10)
    c.straight(8, 10, 9)
    c.barrels([(-6, -3.6), (-6, 3.6)])
    c.checkpoint("bridge", -2)
    c.ramp(12, -2.4, 10, 10)
    c.next_section()
    c.straight(14, 10, 12)
    c.corner("left", 9, 10, 7)
    c.straight(6, 10, 8)
    c.bay(8)
    out.append(c)

    c = Course(9, "Jump and Turn")
    c.next_section()
    c.straight(26, 10, 14)
    c.ramp(10, 1.6, 10, 14)
    c.jump(5, 0.4, 14)
    c.straight(14, 10, 10)
    c.corner("right", 9, 10, 7)
    c.straight(10, 10, 10)
    c.checkpoint("landing")
    c.next_section()
    c.straight(28, 10, 12)
    c.corner("left", 9, 10, 7)
    c.straight(6, 10, 8)
    c.bay(10)
    out.append(c)

    c = Course(10, "Chicane Jump")
    c.next_section()
    c.straight(10, 11, 10)
    c.slalom(2, 16, 11, 7.5, opening=5)
    c.straight(6, 11, 10)
    c.checkpoint("chicane", width=11)
    c.next_section()
    c.straight(16, 10, 14)
    c.ramp(10, 1.6, 10, 14)
    c.jump(5, 0.4, 14)
    c.straight(14, 10, 10)
    c.corner("left", 9, 10, 7)
    c.straight(6, 10, 8)
    c.bay(10)
    out.append(c)

    c = Course(11, "Two Bends and a Bridge")
    c.next_section()
    c.straight(18, 10, 13)
    c.corner("right", 9, 10, 7)
    c.straight(20, 10, 12)
    c.corner("left", 9, 10, 7)
    c.straight(8, 10, 10)
    c.checkpoint("bends")
    c.bridge(24, 4.0, 10)
    c.next_section()
    c.straight(16, 10, 12)
    c.corner("left", 9, 10, 7)
    c.straight(6, 10, 8)
    c.bay(12)
    out.append(c)

    c = Course(12, "Zigzag Bridges")
    c.next_section()
    c.straight(10, 10, 10)
    c.bridge(22, 4.2, 9)
    c.corner("right", 9, 10, 6.5, fence=False)
    c.bridge(22, 4.2, 9)
    c.corner("left", 9, 10, 6.5)
    c.straight(8, 10, 9)
    c.checkpoint("zigzag")
    c.next_section()
    c.bridge(18, 3.8, 9)
    c.straight(12, 10, 11)
    c.corner("right", 9, 10, 7)
    c.straight(6, 10, 8)
    c.bay(10)
    out.append(c)

    c = Course(13, "Double Jump")
    c.next_section()
    c.straight(22, 10, 15)
    c.ramp(10, 2.0, 10, 15)
    c.jump(6, 0.8, 15)
    c.straight(20, 10, 14)
    c.ramp(10, 2.0, 10, 15)
    c.jump(7, 0.8, 15)
    c.straight(16, 10, 10)
    c.corner("right", 9, 10, 7)
    c.straight(8, 10, 10)
    c.checkpoint("jumps")
    c.next_section()
    c.slalom(1, 14, 11, 7.5, opening=5)
    c.straight(10, 10, 11)
    c.corner("left", 9, 10, 7)
    c.straight(6, 10, 8)
    c.bay(10)
    out.append(c)

    c = Course(14, "Hazard Alley")
    c.next_section()
    c.straight(24, 10, 13)
    c.corner("left", 9, 10, 7)
    c.slalom(2, 15, 10, 7, opening=4.8)
    c.straight(6, 10, 9)
    c.checkpoint("alley")
    c.next_section()
    c.straight(16, 10, 13)
    c.corner("right", 9, 10, 7)
    c.straight(10, 10, 10)
    c.corner("right", 9, 10, 7)
    c.straight(6, 10, 8)
    c.bay(10)
    out.append(c)

    c = Course(15, "Sky Bridge")
    c.next_section()
    c.straight(20, 10, 11)
    c.ramp(14, 3, 10, 9)
    c.straight(8, 10, 9)
    c.barrels([(6, -3.4), (6, 3.4)])
    c.bridge(40, 3.6, 9)
    c.straight(10, 10, 10)
    c.barrels([(-8, -3.4), (-8, 3.4)])
    c.checkpoint("far side", -3)
    c.next_section()
    c.corner("right", 9, 10, 7)
    c.straight(14, 10, 11)
    c.corner("left", 9, 10, 7, fence=False)
    c.straight(14, 10, 11)
    c.corner("left", 9, 10, 7)
    c.straight(6, 10, 8)
    c.bay(12)
    out.append(c)

    c = Course(16, "Switchbacks")
    c.next_section()
    c.straight(26, 10, 13)
    c.corner("right", 9, 10, 7)
    c.straight(6, 10, 9)
    c.corner("right", 9, 10, 7)
    c.straight(20, 10, 12)
    c.checkpoint("first hairpin")
    c.next_section()
    c.straight(10, 10, 12)
    c.corner("left", 9, 10, 7)
    c.straight(6, 10, 9)
    c.corner("left", 9, 10, 7)
    c.straight(20, 10, 12)
    c.checkpoint("second hairpin")
    c.next_section()
    c.ramp(10, 1.6, 10, 14)
    c.jump(5, 0.4, 14)
    c.straight(14, 10, 10)
    c.corner("right", 9, 10, 7)
    c.straight(6, 10, 8)
    c.bay(12)
    out.append(c)

    c = Course(17, "Gauntlet")
    c.next_section()
    c.straight(10, 11, 10)
    c.slalom(2, 16, 11, 7.5, opening=5)
    c.straight(8, 11, 10)
    c.checkpoint("slalom", width=11)
    c.next_section()
    c.straight(10, 10, 11)
    c.ramp(12, 2.4, 10, 9)
    c.straight(8, 10, 9)
    c.barrels([(6, -3.4), (6, 3.4)])
    c.bridge(30, 3.6, 9)
    c.straight(10, 10, 9)
    c.barrels([(-8, -3.4), (-8, 3.4)])
    c.checkpoint("bridge", -3)
    c.next_section()
    c.corner("left", 9, 10, 7)
    c.straight(16, 10, 11)
    c.corner("right", 9, 10, 7)
    c.straight(6, 10, 8)
    c.bay(10)
    out.append(c)

    c = Course(18, "Grand Finale")
    c.next_section()
    c.straight(26, 10, 15)
    c.ramp(10, 2.0, 10, 15)
    c.jump(6, 0.8, 15)
    c.straight(16, 10, 10)
    c.corner("right", 9, 10, 7)
    c.straight(14, 10, 10)
    c.checkpoint("jump")
    c.next_section()
    c.bridge(32, 3.6, 9)
    c.straight(8, 10, 10)
    c.corner("left", 9, 10, 7, fence=False)
    c.straight(12, 10, 11)
    c.corner("left", 9, 10, 7)
    c.straight(8, 10, 10)
    c.checkpoint("bridge")
    c.next_section()
    c.straight(14, 10, 12)
    c.corner("right", 9, 10, 7)
    c.straight(10, 10, 8)
    c.bay(14)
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


def course_text(c):
    text = json.dumps(rounded(c.data()), indent=2)
    # Number lists on one line: [x, y, z] reads better than a column.
    return re.sub(r"\[\s*(-?[\d.]+),\s*(-?[\d.]+),\s*(-?[\d.]+)\s*\]", r"[\1, \2, \3]", text) + "\n"


def main():
    """Writes every course file; with --check writes nothing and fails, naming each course file,
    when a file differs from what this script lays out (a hand edit, or a change not written)."""
    check_only = sys.argv[1:] == ["--check"]
    if sys.argv[1:] and not check_only:
        sys.exit("usage: make_courses.py [--check]")
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "courses")
    os.makedirs(root, exist_ok=True)
    stale = []
    for c in courses():
        c.check()
        path = os.path.join(root, f"level{c.n:02d}.json")
        text = course_text(c)
        if check_only:
            try:
                with open(path) as f:
                    same = f.read() == text
            except OSError:
                same = False
            if not same:
                stale.append(os.path.basename(path))
            continue
        with open(path, "w") as f:
            f.write(text)
    if stale:
        sys.exit("not as make_courses.py writes them: " + ", ".join(stale) +
                 " (run tools/courses/make_courses.py)")


if __name__ == "__main__":
    main()
