#!/usr/bin/env python3
"""Writes the level templates (content/Resources/Levels/LevelN.json) and the pooled
templates they use (content/Resources/Pool/*.json).

Each level is a path through a street: the villain starts at the origin and walks the
path's points; the getaway car waits on the cross street just past the end. Levels are
described below in a few lines each; the street around the path (road, pavements,
buildings, trees, lamps, props) is laid out from the path with a fixed seed per level,
so running this again gives the same files.

    python3 tools/make_levels.py            # writes the files
    python3 tools/make_levels.py --check    # fails when a written file differs
"""

import json
import math
import random
import sys
from pathlib import Path

ROOT = Path(__file__).resolve().parent.parent
LEVELS = ROOT / "content" / "Resources" / "Levels"
POOL = ROOT / "content" / "Resources" / "Pool"

ROAD_HALF = 3.0
PAVEMENT = 2.5
CORRIDOR = ROAD_HALF + PAVEMENT  # half width kept free of buildings
SHOOTING_RANGE = 7.75
FOLLOW_RANGE = 10.0

ASPHALT = [0.24, 0.25, 0.28, 1]
PAVING = [0.74, 0.72, 0.68, 1]
KERB = [0.6, 0.58, 0.55, 1]
GRASS = [0.45, 0.62, 0.38, 1]
MARKING = [0.95, 0.9, 0.7, 1]
FACADES = [
    [0.93, 0.78, 0.62, 1], [0.78, 0.86, 0.92, 1], [0.95, 0.88, 0.7, 1],
    [0.82, 0.72, 0.86, 1], [0.7, 0.84, 0.76, 1], [0.96, 0.72, 0.66, 1],
    [0.88, 0.88, 0.84, 1], [0.72, 0.76, 0.9, 1],
]
POLICE_BLUE = [0.16, 0.28, 0.62, 1]

DIRECTIONS = {"N": (0, 1), "E": (1, 0), "W": (-1, 0), "S": (0, -1)}


def r3(v):
    return [round(float(x), 3) for x in v]


def mesh(name, mesh_name, position, scale=(1, 1, 1), color=(1, 1, 1, 1), rotation=None,
         **extra):
    node = {"name": name, "position": r3(position)}
    if rotation:
        node["rotation"] = r3(rotation)
    if tuple(scale) != (1, 1, 1):
        node["scale"] = r3(scale)
    comp = {"type": "MeshRenderer", "mesh": mesh_name, "color": r3(color)}
    comp.update(extra)
    node["components"] = [comp]
    return node


# ---- the path

class Path:
    def __init__(self, moves):
        self.points = [(0.0, 0.0)]
        for move in moves.split():
            dx, dz = DIRECTIONS[move[0]]
            length = float(move[1:])
            x, z = self.points[-1]
            self.points.append((x + dx * length, z + dz * length))
        self.segments = list(zip(self.points[:-1], self.points[1:]))
        self.length = sum(math.dist(a, b) for a, b in self.segments)
        last_a, last_b = self.segments[-1]
        assert last_b[1] > last_a[1], "the last leg runs north, toward the cross street"

    def at(self, s):
        """Point and unit direction at arc length s."""
        s = max(0.0, min(s, self.length))
        for a, b in self.segments:
            d = math.dist(a, b)
            if s <= d or (a, b) == self.segments[-1]:
                t = 0 if d == 0 else min(s / d, 1)
                direction = ((b[0] - a[0]) / d, (b[1] - a[1]) / d)
                return (a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t), direction
            s -= d
        raise AssertionError

    def beside(self, s, side, offset):
        """A point `offset` to the left (L) or right (R) of the path at arc length s."""
        (x, z), (dx, dz) = self.at(s)
        right = (dz, -dx)
        sign = 1 if side == "R" else -1
        return (x + right[0] * offset * sign, z + right[1] * offset * sign)

    def end(self):
        return self.points[-1]


# ---- characters and pickups

def villain(path):
    points = [{"name": "P%d" % (i + 1), "position": r3([x, 0, z])}
              for i, (x, z) in enumerate(path.points[1:])]
    return {
        "name": "Villain",
        "position": [0, 0, 0],
        "components": [{"type": "VillainController", "moneyParticle": "Villain/Money"}],
        "children": [
            {"name": "Danger", "position": [0, 2.7, 0], "active": False, "children": [
                mesh("Back", "disc", (0, 0, 0), (1.1, 1, 1.1), (0.1, 0.1, 0.1, 0.45),
                     shader="unlit"),
                mesh("Fill", "arc", (0, 0.02, 0), (0.95, 1, 0.95), (0.95, 0.18, 0.12, 1),
                     shader="arc", floats={"_Arc2": 360}),
            ]},
            {"name": "Range", "position": [0, 0.04, 0], "scale": [2.4, 1, 2.4],
             "components": [{"type": "SpriteRenderer", "sprite": "circle",
                             "color": [0.5, 0.5, 0.5, 0.5]}]},
            {"name": "Points", "children": points},
            {"name": "Model", "components": [
                {"type": "MeshRenderer", "mesh": "villain", "color": [0.2, 0.2, 0.22, 1]},
                {"type": "Animator", "controller": "villain"}]},
            {"name": "Hostage", "position": [0.45, 0, 0.42],
             "components": [{"type": "HostageController"}],
             "children": [{"name": "Model", "components": [
                 {"type": "MeshRenderer", "mesh": "hostage", "color": [0.95, 0.62, 0.3, 1]},
                 {"type": "Animator", "controller": "hostage"}]}]},
            {"name": "Money", "position": [0, 1.3, -0.35], "components": [
                {"type": "ParticleEmitter", "kind": "money", "color": [0.45, 0.8, 0.35, 1],
                 "loop": True, "rate": 5, "burst": 4, "speed": 1.5, "gravity": 3}]},
        ],
    }


POLICE_KINDS = {"sit": "SITTING_FIXED", "follow": "STANDING_FOLLOWER", "walk": "WALKING"}


def officer(index, kind, position, target=None, going_left=False):
    fields = {"type": "PoliceController", "policeType": POLICE_KINDS[kind]}
    if kind == "walk":
        fields["localTarget"] = r3([target[0], 0, target[1]])
        fields["IsGoingLeftOnStart"] = going_left
    reach = FOLLOW_RANGE if kind == "follow" else SHOOTING_RANGE
    tint = [1, 0.55, 0.2, 0.1] if kind == "follow" else [1, 0.3, 0.3, 0.12]
    children = [
        {"name": "Range", "position": [0, 0.03, 0], "scale": r3([reach * 2, 1, reach * 2]),
         "components": [{"type": "SpriteRenderer", "sprite": "ring", "color": tint}]},
        {"name": "Model", "components": [
            {"type": "MeshRenderer", "mesh": "police", "color": POLICE_BLUE},
            {"type": "Animator", "controller": "police"}]},
    ]
    if kind != "follow":
        children.append({"name": "Gun", "position": [0.28, 1.25, 0.55],
                         "components": [{"type": "Gun"}],
                         "children": [{"name": "Muzzle", "components": [
                             {"type": "ParticleEmitter", "kind": "muzzle",
                              "color": [1, 0.85, 0.4, 1], "burst": 10, "lifetime": 0.25,
                              "speed": 6, "gravity": 0}]}]})
    if kind == "sit":
        children.append(mesh("Chair", "cube", (0, 0.25, -0.35), (0.7, 0.5, 0.7),
                             (0.35, 0.3, 0.28, 1)))
    return {"name": "Police%d" % index, "position": r3([position[0], 0, position[1]]),
            "components": [fields], "children": children}


def pickup(name, template, position):
    return {"name": name, "template": template, "position": r3([position[0], 0, position[1]])}


# ---- the street

def overlaps(box, boxes):
    x0, z0, x1, z1 = box
    return any(x0 < b[2] and b[0] < x1 and z0 < b[3] and b[1] < z1 for b in boxes)


def street(path, keep_clear, rng):
    parts = []
    end_x, end_z = path.end()
    cross_z = end_z + 6.25
    corridors = []
    for (ax, az), (bx, bz) in path.segments:
        x0, x1 = sorted((ax, bx))
        z0, z1 = sorted((az, bz))
        corridors.append((x0 - CORRIDOR, z0 - CORRIDOR, x1 + CORRIDOR, z1 + CORRIDOR))
    # The cross street the car takes, and room behind the start.
    corridors.append((end_x - 40, cross_z - CORRIDOR, end_x + 40, cross_z + CORRIDOR))
    corridors.append((-CORRIDOR, -8, CORRIDOR, 0))
    for (x, z) in keep_clear:
        corridors.append((x - 1.5, z - 1.5, x + 1.5, z + 1.5))

    xs = [p[0] for p in path.points] + [end_x - 40, end_x + 40]
    zs = [p[1] for p in path.points] + [cross_z + 20, -12]
    cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
    parts.append(mesh("Ground", "plane", (cx, -0.12, cz),
                      (max(xs) - min(xs) + 40, 1, max(zs) - min(zs) + 40), GRASS,
                      castShadows=False))

    def road(name, a, b, extend_start, extend_end):
        (ax, az), (bx, bz) = a, b
        length = math.dist(a, b) + extend_start + extend_end
        dx, dz = (bx - ax) / math.dist(a, b), (bz - az) / math.dist(a, b)
        mx = (ax + bx) / 2 + dx * (extend_end - extend_start) / 2
        mz = (az + bz) / 2 + dz * (extend_end - extend_start) / 2
        yaw = math.degrees(math.atan2(dx, dz))
        group = {"name": name, "position": r3([mx, 0, mz]), "rotation": [0, round(yaw, 3), 0],
                 "children": [
                     mesh("Asphalt", "cube", (0, -0.05, 0), (ROAD_HALF * 2, 0.1, length),
                          ASPHALT, castShadows=False),
                     mesh("PavementLeft", "cube", (-ROAD_HALF - PAVEMENT / 2, 0.0, 0),
                          (PAVEMENT, 0.2, length), PAVING, castShadows=False),
                     mesh("PavementRight", "cube", (ROAD_HALF + PAVEMENT / 2, 0.0, 0),
                          (PAVEMENT, 0.2, length), PAVING, castShadows=False),
                     mesh("KerbLeft", "cube", (-ROAD_HALF, 0.03, 0), (0.2, 0.26, length), KERB,
                          castShadows=False),
                     mesh("KerbRight", "cube", (ROAD_HALF, 0.03, 0), (0.2, 0.26, length), KERB,
                          castShadows=False),
                 ]}
        dashes = int(length // 4)
        for i in range(dashes):
            z = -length / 2 + 2 + i * 4
            group["children"].append(mesh("Marking%d" % (i + 1), "cube", (0, 0.005, z),
                                          (0.18, 0.02, 1.6), MARKING, castShadows=False))
        return group

    roads = {"name": "Roads", "children": []}
    for i, (a, b) in enumerate(path.segments):
        start_ext = CORRIDOR if i > 0 else 8
        roads["children"].append(road("Road%d" % (i + 1), a, b, start_ext, CORRIDOR))
    roads["children"].append(road("CrossStreet", (end_x - 40, cross_z), (end_x + 40, cross_z),
                                  0, 0))
    parts.append(roads)

    # Buildings in rows along both sides of every leg, wherever they leave the roads free.
    buildings = {"name": "Buildings", "children": []}
    placed = []
    count = 0
    for (ax, az), (bx, bz) in path.segments + [((end_x - 40, cross_z), (end_x + 40, cross_z))]:
        length = math.dist((ax, az), (bx, bz))
        dx, dz = (bx - ax) / length, (bz - az) / length
        right = (dz, -dx)
        for sign in (-1, 1):
            s = -6.0
            while s < length + 6:
                width = rng.uniform(5, 8)
                depth = rng.uniform(6, 9)
                height = rng.choice([4.5, 6, 7.5, 9, 11])
                mid = s + width / 2
                off = sign * (CORRIDOR + 0.8 + depth / 2)
                x = ax + dx * mid + right[0] * off
                z = az + dz * mid + right[1] * off
                hx = abs(dx) * width / 2 + abs(right[0]) * depth / 2
                hz = abs(dz) * width / 2 + abs(right[1]) * depth / 2
                box = (x - hx, z - hz, x + hx, z + hz)
                if not overlaps(box, corridors) and not overlaps(box, placed):
                    placed.append(box)
                    count += 1
                    colour = rng.choice(FACADES)
                    yaw = math.degrees(math.atan2(dx, dz))
                    house = {"name": "Building%d" % count, "position": r3([x, 0, z]),
                             "rotation": [0, round(yaw, 3), 0], "children": [
                                 mesh("Walls", "cube", (0, height / 2, 0),
                                      (width - 0.4, height, depth), colour),
                                 mesh("Roof", "cube", (0, height + 0.15, 0),
                                      (width - 0.1, 0.3, depth + 0.3),
                                      [c * 0.72 for c in colour[:3]] + [1]),
                                 mesh("Door", "cube", (0, 1.1, -sign * depth / 2),
                                      (1.2, 2.2, 0.1), (0.35, 0.25, 0.2, 1)),
                             ]}
                    for w in range(int(height // 3)):
                        house["children"].append(mesh(
                            "Windows%d" % (w + 1), "cube", (0, 2.8 + w * 3, -sign * depth / 2),
                            (width - 1.6, 1.1, 0.08), (0.55, 0.72, 0.85, 1)))
                    buildings["children"].append(house)
                s += width + rng.uniform(0.3, 1.5)
    parts.append(buildings)

    # Trees and lamps on the pavements, benches and bins between them.
    props = {"name": "Props", "children": []}
    n = 0
    for (ax, az), (bx, bz) in path.segments:
        length = math.dist((ax, az), (bx, bz))
        dx, dz = (bx - ax) / length, (bz - az) / length
        right = (dz, -dx)
        s = 3.0
        while s < length - 2:
            for sign in (-1, 1):
                off = sign * (ROAD_HALF + PAVEMENT * 0.6)
                x = ax + dx * s + right[0] * off
                z = az + dz * s + right[1] * off
                if any(math.dist((x, z), c) < 2.0 for c in keep_clear):
                    continue
                n += 1
                kind = rng.random()
                if kind < 0.45:
                    props["children"].append(mesh("Tree%d" % n, "tree", (x, 0.1, z),
                                                  (1.0, rng.uniform(0.9, 1.3), 1.0),
                                                  (0.3, 0.55, 0.28, 1)))
                elif kind < 0.75:
                    props["children"].append(mesh("Lamp%d" % n, "lamp", (x, 0.1, z),
                                                  color=(0.3, 0.3, 0.32, 1)))
                elif kind < 0.88:
                    props["children"].append(mesh("Bench%d" % n, "cube", (x, 0.35, z),
                                                  (0.6, 0.5, 1.6), (0.55, 0.38, 0.22, 1),
                                                  rotation=(0, math.degrees(math.atan2(dx, dz)),
                                                            0)))
                else:
                    props["children"].append(mesh("Bin%d" % n, "cylinder", (x, 0.45, z),
                                                  (0.5, 0.7, 0.5), (0.25, 0.45, 0.3, 1)))
            s += rng.uniform(5, 8)
    parts.append(props)
    return parts


# ---- levels

class Design:
    """One level: its path and who waits along it."""

    def __init__(self, moves, police=(), gems=(), keys=(), curve=None):
        self.path = Path(moves)
        # "hard" or "relief": where the level stands in the difficulty curve.
        self.curve = curve
        self.police = list(police)
        self.gems = list(gems)
        self.keys = list(keys)


def sit(s, side, off):
    return ("sit", s, side, off, None, False)


def follow(s, side, off):
    return ("follow", s, side, off, None, False)


def walk(s, side, off, target, going_left=False):
    return ("walk", s, side, off, target, going_left)


DESIGNS = {
    # Tutorial: one officer to look at, then one on each side, then a corner.
    1: Design("N28", [sit(14, "R", 4.0)], gems=[6, 10, 20, 24]),
    2: Design("N32", [sit(10, "L", 4.0), sit(23, "R", 4.0)], gems=[5, 16, 28]),
    3: Design("N14 E12 N14", [sit(14, "L", 4.5), sit(31, "R", 4.0)], gems=[7, 20, 34]),
    # Sitting officers in pairs and a patrol.
    4: Design("N34", [walk(16, "L", 5.0, (10, 0)), sit(26, "R", 4.0)], gems=[6, 12, 30],
              keys=[21]),
    5: Design("N14 W10 N16", [sit(10, "R", 4.0), walk(26, "R", 5.0, (0, 6), True)],
              gems=[5, 18, 33]),
    6: Design("N32", [sit(16, "L", 4.5), sit(16, "R", 4.5)], gems=[6, 12, 26]),
    # Followers.
    7: Design("N16 E10 N16", [follow(20, "R", 5.0)], gems=[8, 26, 36]),
    8: Design("N36", [follow(12, "L", 5.0), sit(25, "R", 4.0)], gems=[6, 18, 31]),
    9: Design("N12 E8 N10 W8 N10", [sit(12, "L", 4.5), sit(30, "R", 4.5), sit(44, "L", 4.0)],
              gems=[6, 20, 38], keys=[26]),
    10: Design("N38", [walk(12, "L", 5.0, (0, 8)), walk(28, "R", 5.0, (0, -8), True)],
               gems=[5, 20, 34]),
    # From here on the curve: a hard level every 9, each followed by two easier ones.
    # A gauntlet: two crossfires, each with a third officer just past it.
    11: Design("N60", [sit(16, "L", 4.5), sit(16, "R", 4.5), sit(18.2, "R", 5.0), sit(40, "L", 4.5),
                       sit(40, "R", 4.5), sit(42.2, "L", 5.0)], gems=[6, 28, 52], curve="hard"),
    12: Design("N14 E12 N18", [follow(10, "L", 5.0), follow(32, "R", 5.5)], gems=[6, 22, 40], curve="relief"),
    13: Design("N12 W10 N12 E10 N12",
               [sit(12, "R", 4.5), sit(34, "L", 4.5), walk(48, "R", 5.0, (-8, 0), True)],
               gems=[6, 23, 40, 52], curve="relief"),
    14: Design("N40", [sit(10, "L", 4.0), walk(21, "R", 5.0, (0, 6)), follow(32, "L", 5.0)],
               gems=[5, 16, 27, 37]),
    15: Design("N36", [sit(12, "R", 4.0), sit(16, "R", 4.0), sit(20, "R", 4.0), sit(24, "R", 4.0)],
               gems=[6, 18, 30]),
    16: Design("N38", [sit(12, "L", 4.5), sit(12, "R", 4.5), follow(27, "R", 5.0)],
               gems=[6, 20, 34], keys=[31]),
    17: Design("N16 E14 N16", [walk(12, "L", 5.0, (0, 6)), follow(26, "R", 5.0),
                               sit(38, "L", 4.0)], gems=[8, 23, 44]),
    18: Design("N40", [sit(12, "L", 4.5), sit(12, "R", 4.5), walk(28, "L", 5.0, (0, 6))],
               gems=[5, 20, 34]),
    19: Design("N44", [sit(9, "L", 4.0), sit(18, "R", 4.0), sit(27, "L", 4.0),
                       sit(36, "R", 4.0)], gems=[4, 13, 22, 31, 41]),
    # A pincer: a close crossfire, then a follower on each side.
    20: Design("N36", [sit(16, "L", 2.6), sit(16, "R", 2.6), follow(24, "L", 6.0), follow(24, "R", 6.0)],
               gems=[6, 20, 32], curve="hard"),
    21: Design("N40", [walk(14, "L", 5.0, (10, 0)), walk(14, "R", 5.0, (-10, 0), True)],
               gems=[6, 22, 34], curve="relief"),
    22: Design("N16 E12 N16", [follow(17, "L", 4.0), sit(34, "R", 4.0)], gems=[8, 24, 40], curve="relief"),
    23: Design("N14 W12 N14 E12 N10", [follow(10, "R", 5.0), sit(26, "L", 4.5),
                                       follow(42, "L", 5.0)], gems=[6, 20, 34, 56]),
    24: Design("N38", [follow(14, "L", 5.5), follow(26, "R", 5.5), sit(32, "L", 4.0)],
               gems=[6, 20, 33]),
    25: Design("N42", [walk(10, "L", 5.0, (10, 0)), sit(21, "R", 4.0),
                       walk(32, "R", 5.0, (-10, 0), True)], gems=[5, 15, 27, 38]),
    26: Design("N46", [sit(10, "L", 4.0), sit(14, "L", 4.0), sit(28, "R", 4.0), sit(32, "R", 4.0)],
               gems=[5, 20, 38]),
    27: Design("N20 E10 N20", [sit(9, "L", 4.5), sit(9, "R", 4.5), follow(31, "R", 6.0),
                               sit(45, "L", 4.0)], gems=[7, 24, 44], keys=[28]),
    28: Design("N50", [sit(7, "R", 4.0), follow(24, "L", 6.0), walk(39, "R", 5.0, (0, 6)),
                       sit(39, "L", 4.0)], gems=[4, 13, 22, 33, 45]),
    # Two patrols crossing in front of an officer.
    29: Design("N36", [walk(16, "L", 5.0, (0, 6)), walk(16, "R", 5.0, (0, -6), True),
                       sit(19, "R", 5.5)], gems=[6, 24, 32], curve="hard"),
    30: Design("N14 W12 N16", [walk(15, "R", 3.5, (0, 6)), sit(30, "L", 4.5)], gems=[7, 20, 36], curve="relief"),
    31: Design("N40", [follow(20, "L", 6.0), follow(20, "R", 6.0)], gems=[8, 26, 36], curve="relief"),
    32: Design("N44", [sit(12, "L", 4.5), walk(12, "R", 5.0, (0, 6)), follow(30, "L", 5.5),
                       sit(36, "R", 4.0)], gems=[6, 22, 40]),
    33: Design("N12 E8 N12 W8 N12 E8 N8",
               [sit(12, "L", 4.5), follow(24, "R", 5.0), sit(38, "R", 4.5),
                walk(52, "L", 5.0, (0, 6)), sit(62, "R", 4.0)],
               gems=[6, 18, 31, 45, 58, 66]),
    34: Design("N12 E10 N12 W10 N12", [sit(12, "L", 4.0), sit(12, "R", 4.0), sit(34, "L", 4.0),
                                        sit(34, "R", 4.0)], gems=[6, 23, 46]),
    35: Design("N52", [sit(9, "L", 4.5), sit(9, "R", 4.5), follow(27, "R", 6.0),
                       walk(41, "L", 5.0, (0, 6)), sit(48, "R", 4.0)], gems=[5, 17, 29, 39, 47]),
    36: Design("N50", [sit(10, "R", 4.0), sit(15, "R", 4.0), sit(20, "R", 4.0), sit(30, "L", 4.0),
                       sit(35, "L", 4.0), sit(40, "L", 4.0)], gems=[5, 25, 45]),
    37: Design("N58", [sit(7, "L", 4.0), sit(15, "R", 4.0), follow(28, "L", 6.0),
                       walk(39, "R", 5.0, (0, 6)), sit(50, "L", 4.5), sit(50, "R", 4.5)],
               gems=[4, 12, 20, 28, 36, 44, 55], keys=[31]),
    # A crossfire round a corner, then a gauntlet.
    38: Design("N16 E14 N26", [sit(17, "L", 3.2), sit(17, "R", 3.2), sit(21, "L", 4.2),
                                sit(40, "L", 4.5), sit(40, "R", 4.5), sit(43.2, "L", 5.0)],
               gems=[8, 30, 52], curve="hard"),
    39: Design("N16 W12 N16 E12 N12",
               [follow(8, "L", 6.0), sit(25, "R", 4.5), walk(40, "R", 5.0, (0, -6), True),
                follow(54, "L", 6.0), sit(64, "L", 4.0)], gems=[6, 20, 34, 47, 60, 66],
               keys=[44], curve="relief"),
    40: Design("N14 E12 N14", [sit(15, "R", 3.0), sit(22, "L", 4.0)], gems=[7, 20, 34], curve="relief"),
}


def build_level(number, design):
    rng = random.Random(1000 + number)
    path = design.path
    officers = []
    spots = []
    for i, (kind, s, side, off, target, left) in enumerate(design.police):
        x, z = path.beside(s, side, off)
        spots.append((x, z))
        if target:
            spots.append((x + target[0], z + target[1]))
        officers.append(officer(i + 1, kind, (x, z), target, left))
    pickups = [pickup("Gem%d" % (i + 1), "Pool/Gem", path.at(s)[0])
               for i, s in enumerate(design.gems)]
    pickups += [pickup("Key%d" % (i + 1), "Pool/Key", path.at(s)[0])
                for i, s in enumerate(design.keys)]
    # Played as a bonus level, the whole path is lined with gems.
    bonus = []
    s = 2.0
    while s < path.length - 1:
        if all(abs(s - g) > 0.9 for g in design.gems + design.keys):
            bonus.append(pickup("BonusGem%d" % (len(bonus) + 1), "Pool/Gem", path.at(s)[0]))
        s += 1.6
    end_x, end_z = path.end()
    car_final = (end_x + 1, end_z + 6.25)
    root = {
        "name": "Level%d" % number,
        "components": [dict({"type": "Level", "car": "Car"},
                            **({"curve": design.curve} if design.curve else {}))],
        "children": [
            {"name": "Street", "children": street(path, spots, rng)},
            villain(path),
            {"name": "Police", "children": officers},
            {"name": "Pickups", "children": pickups},
            {"name": "Bonus", "active": False, "children": bonus},
            {"name": "Car", "template": "Pool/Car",
             "position": r3([car_final[0] - 7, 0, car_final[1]]), "rotation": [0, 90, 0]},
        ],
    }
    return root


def car_template():
    return {
        "name": "Car",
        "components": [{"type": "ReusableObject"}],
        "children": [
            {"name": "Body", "components": [
                {"type": "MeshRenderer", "mesh": "car", "color": [0.12, 0.13, 0.16, 1]}]},
            {"name": "Door", "position": [-1.0, 0.55, 0.35], "components": [{"type": "CarDoor"}],
             "children": [mesh("Panel", "cube", (0, 0, 0.5), (0.08, 0.75, 1.05),
                               (0.14, 0.15, 0.19, 1))]},
            # Where it stops for the villain: 7 units on along its own forward axis.
            {"name": "FinalPoint", "position": [0, 0, 7]},
        ],
    }


def pickup_template(name, component, mesh_name, height, colour, sparkle, burst, lifetime):
    return {
        "name": name,
        "components": [{"type": component}],
        "children": [
            mesh("Model", mesh_name, (0, height, 0), (0.6, 0.6, 0.6), colour),
            {"name": "CollectEffect", "position": [0, height, 0], "active": False,
             "components": [{"type": "ParticleEmitter", "kind": "sparkle", "color": sparkle,
                             "burst": burst, "lifetime": lifetime, "speed": 3, "gravity": 0}]},
        ],
    }


def outputs():
    files = {
        POOL / "Car.json": car_template(),
        POOL / "Gem.json": pickup_template("Gem", "GemController", "gem", 0.7,
                                           (0.25, 0.95, 0.75, 1), [0.5, 1, 0.85, 1], 12, 0.6),
        POOL / "Key.json": pickup_template("Key", "KeyController", "key", 0.9, (1, 0.8, 0.2, 1),
                                           [1, 0.9, 0.4, 1], 16, 0.7),
    }
    for number, design in sorted(DESIGNS.items()):
        files[LEVELS / ("Level%d.json" % number)] = build_level(number, design)
    return {path: dump(data) + "\n" for path, data in files.items()}


def dump(node, indent=0):
    """An object per line: a node's own fields on its line, its children below it."""
    pad = " " * indent
    if not isinstance(node, dict) or "children" not in node or not node["children"]:
        return pad + json.dumps(node, separators=(", ", ": "))
    head = {k: v for k, v in node.items() if k != "children"}
    fields = json.dumps(head, separators=(", ", ": "))[:-1]
    children = ",\n".join(dump(c, indent + 2) for c in node["children"])
    return "%s%s, \"children\": [\n%s\n%s]}" % (pad, fields, children, pad)


def main():
    check = "--check" in sys.argv[1:]
    stale = []
    for path, text in outputs().items():
        if check:
            if not path.exists() or path.read_text() != text:
                stale.append(path)
            continue
        path.parent.mkdir(parents=True, exist_ok=True)
        path.write_text(text)
    if stale:
        print("out of date: " + ", ".join(str(p.relative_to(ROOT)) for p in stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
