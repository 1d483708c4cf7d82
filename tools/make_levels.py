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

# The looks a street takes (palettes in content/Config/LevelSettings.json), in the order they
# come round; the first levels stay in daylight downtown.
SETTINGS = ["downtown-day", "suburb-dusk", "harbour-night", "rain"]
LEVELS_PER_SETTING = 3
# How far the street goes on behind the start and past the car.
STREET_BEYOND = 40.0


def setting_for(position):
    """The setting of the level at this position (1-based): a new one every few levels."""
    return SETTINGS[(position - 1) // LEVELS_PER_SETTING % len(SETTINGS)]


# What each setting puts along the street.
STYLES = {
    "downtown-day": {"asphalt": ASPHALT, "paving": PAVING, "kerb": KERB, "ground": GRASS,
                     "lots": "towers", "lamps_lit": False, "rain": False},
    "suburb-dusk": {"asphalt": [0.3, 0.3, 0.32, 1], "paving": [0.8, 0.76, 0.68, 1],
                    "kerb": KERB, "ground": [0.42, 0.6, 0.32, 1], "lots": "houses",
                    "lamps_lit": False, "rain": False},
    "harbour-night": {"asphalt": [0.2, 0.2, 0.22, 1], "paving": [0.46, 0.46, 0.48, 1],
                      "kerb": [0.5, 0.5, 0.5, 1], "ground": [0.08, 0.2, 0.32, 1],
                      "lots": "docks", "lamps_lit": True, "rain": False},
    "rain": {"asphalt": [0.13, 0.14, 0.17, 1], "paving": [0.46, 0.47, 0.49, 1],
             "kerb": [0.38, 0.38, 0.4, 1], "ground": [0.3, 0.42, 0.3, 1], "lots": "towers",
             "lamps_lit": False, "rain": True},
}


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

VILLAIN_OUTLINE = [1, 0.86, 0.25, 1]
OFFICER_OUTLINE = [0.92, 0.95, 1, 1]
# How far the aim cone reaches, and its width: the villain faces an officer within 30
# degrees either side.
AIM_RADIUS = 4.5
AIM_DEGREES = 60


def villain(path, style):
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
            {"name": "Aim", "position": [0, 0.05, 0],
             "scale": [AIM_RADIUS * 2, 1, AIM_RADIUS * 2],
             "components": [{"type": "SpriteRenderer", "sprite": "cone",
                             "color": [1, 0.9, 0.45, 0.42], "floats": {"_Arc2": AIM_DEGREES}},
                            {"type": "AimCone"}]},
            {"name": "Points", "children": points},
            {"name": "Model", "components": [
                {"type": "MeshRenderer", "mesh": "villain", "color": [0.2, 0.2, 0.22, 1],
                 "outline": VILLAIN_OUTLINE, "outlineWidth": 0.04},
                {"type": "Animator", "controller": "villain"}]},
            {"name": "Hostage", "position": [0.45, 0, 0.42],
             "components": [{"type": "HostageController"}],
             "children": [{"name": "Model", "components": [
                 {"type": "MeshRenderer", "mesh": "hostage", "color": [0.95, 0.62, 0.3, 1]},
                 {"type": "Animator", "controller": "hostage"}]}]},
            {"name": "Money", "position": [0, 1.3, -0.35], "components": [
                {"type": "ParticleEmitter", "kind": "money", "color": [0.45, 0.8, 0.35, 1],
                 "loop": True, "rate": 5, "burst": 4, "speed": 1.5, "gravity": 3}]},
        ] + ([RAIN] if style["rain"] else []),
    }


# Rain falls round the villain wherever he walks.
RAIN = {"name": "Rain", "position": [0, 9, 4], "components": [
    {"type": "ParticleEmitter", "kind": "rain", "color": [0.86, 0.9, 1, 0.75], "loop": True,
     "playOnEnable": True, "rate": 420, "burst": 0, "lifetime": 0.7, "speed": 15, "gravity": 0,
     "area": 11}]}


POLICE_KINDS = {"sit": "SITTING_FIXED", "follow": "STANDING_FOLLOWER", "walk": "WALKING"}
# Each kind has its own model and poses: a marksman who sits with a rifle, a patrolling
# officer with a pistol, a heavy in riot gear who comes for the villain with a baton.
POLICE_MODELS = {"sit": ("police-marksman", [0.14, 0.22, 0.45, 1]),
                 "walk": ("police", POLICE_BLUE),
                 "follow": ("police-heavy", [0.22, 0.24, 0.28, 1])}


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
            {"type": "MeshRenderer", "mesh": POLICE_MODELS[kind][0], "color": POLICE_MODELS[kind][1],
             "outline": OFFICER_OUTLINE},
            {"type": "Animator", "controller": POLICE_MODELS[kind][0]}]},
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


def leg_frame(a, b):
    """Length, unit direction and the unit vector to its right of the leg from a to b."""
    length = math.dist(a, b)
    dx, dz = (b[0] - a[0]) / length, (b[1] - a[1]) / length
    return length, (dx, dz), (dz, -dx)


def road(name, a, b, extend_start, extend_end, style):
    length, (dx, dz), _ = leg_frame(a, b)
    length += extend_start + extend_end
    (ax, az), (bx, bz) = a, b
    mx = (ax + bx) / 2 + dx * (extend_end - extend_start) / 2
    mz = (az + bz) / 2 + dz * (extend_end - extend_start) / 2
    yaw = math.degrees(math.atan2(dx, dz))
    group = {"name": name, "position": r3([mx, 0, mz]), "rotation": [0, round(yaw, 3), 0],
             "children": [
                 mesh("Asphalt", "cube", (0, -0.05, 0), (ROAD_HALF * 2, 0.1, length),
                      style["asphalt"], castShadows=False),
                 mesh("PavementLeft", "cube", (-ROAD_HALF - PAVEMENT / 2, 0.0, 0),
                      (PAVEMENT, 0.2, length), style["paving"], castShadows=False),
                 mesh("PavementRight", "cube", (ROAD_HALF + PAVEMENT / 2, 0.0, 0),
                      (PAVEMENT, 0.2, length), style["paving"], castShadows=False),
                 mesh("KerbLeft", "cube", (-ROAD_HALF, 0.03, 0), (0.2, 0.26, length),
                      style["kerb"], castShadows=False),
                 mesh("KerbRight", "cube", (ROAD_HALF, 0.03, 0), (0.2, 0.26, length),
                      style["kerb"], castShadows=False),
             ]}
    dashes = int(length // 4)
    for i in range(dashes):
        z = -length / 2 + 2 + i * 4
        group["children"].append(mesh("Marking%d" % (i + 1), "cube", (0, 0.005, z),
                                      (0.18, 0.02, 1.6), MARKING, castShadows=False))
    return group


def tower(name, x, z, yaw, sign, width, depth, rng):
    height = rng.choice([9, 12, 15, 18, 22])
    colour = rng.choice(FACADES)
    node = {"name": name, "position": r3([x, 0, z]), "rotation": [0, round(yaw, 3), 0],
            "children": [
                mesh("Walls", "cube", (0, height / 2, 0), (width - 0.4, height, depth), colour),
                mesh("Roof", "cube", (0, height + 0.15, 0), (width - 0.1, 0.3, depth + 0.3),
                     [c * 0.72 for c in colour[:3]] + [1]),
                mesh("Door", "cube", (0, 1.1, -sign * depth / 2), (1.2, 2.2, 0.1),
                     (0.35, 0.25, 0.2, 1)),
            ]}
    for w in range(int(height // 3)):
        node["children"].append(mesh(
            "Windows%d" % (w + 1), "cube", (0, 2.8 + w * 3, -sign * depth / 2),
            (width - 1.6, 1.1, 0.08), (0.55, 0.72, 0.85, 1)))
    return node


HOUSE_WALLS = [[0.95, 0.9, 0.8, 1], [0.86, 0.9, 0.95, 1], [0.98, 0.85, 0.7, 1],
               [0.85, 0.93, 0.82, 1], [0.96, 0.8, 0.78, 1]]
HOUSE_ROOFS = [[0.62, 0.26, 0.2, 1], [0.36, 0.3, 0.3, 1], [0.5, 0.34, 0.24, 1]]


def house(name, x, z, yaw, sign, width, depth, rng):
    """A low house with a gable roof, set back behind a lawn with a path to its door."""
    walls = rng.uniform(3.0, 3.8)
    colour = rng.choice(HOUSE_WALLS)
    front = -sign * depth / 2
    lawn = 1.8  # the lawn reaches this far in front of the house, up to the pavement
    side = depth / math.sqrt(2)
    node = {"name": name, "position": r3([x, 0, z]), "rotation": [0, round(yaw, 3), 0],
            "children": [
                mesh("Walls", "cube", (0, walls / 2, 0), (width - 0.6, walls, depth - 0.6),
                     colour),
                mesh("Roof", "cube", (0, walls, 0), (width, side, side),
                     rng.choice(HOUSE_ROOFS), rotation=(45, 0, 0)),
                mesh("Door", "cube", (0, 1.0, front + sign * 0.28), (1.0, 2.0, 0.1),
                     (0.45, 0.28, 0.2, 1)),
                mesh("WindowLeft", "cube", (-width / 4, 1.7, front + sign * 0.28),
                     (1.1, 0.9, 0.08), (1.0, 0.86, 0.55, 1)),
                mesh("WindowRight", "cube", (width / 4, 1.7, front + sign * 0.28),
                     (1.1, 0.9, 0.08), (1.0, 0.86, 0.55, 1)),
                mesh("Lawn", "cube", (0, -0.07, front - sign * lawn / 2),
                     (width + 0.6, 0.1, lawn + 0.2), (0.38, 0.66, 0.3, 1), castShadows=False),
                mesh("Path", "cube", (0, -0.05, front - sign * lawn / 2), (1.0, 0.1, lawn),
                     (0.78, 0.74, 0.66, 1), castShadows=False),
            ]}
    if rng.random() < 0.6:
        node["children"].append(mesh("Tree", "tree", (width / 2 - 0.6, 0, front - sign * 1.2),
                                     (0.9, rng.uniform(0.9, 1.2), 0.9), (0.32, 0.52, 0.26, 1)))
    else:
        node["children"].append(mesh("Hedge", "cube", (0, 0.35, front - sign * (lawn - 0.3)),
                                     (width - 2.0, 0.7, 0.6), (0.24, 0.45, 0.22, 1)))
    return node


CONTAINERS = [[0.75, 0.2, 0.16, 1], [0.16, 0.4, 0.66, 1], [0.85, 0.6, 0.15, 1],
              [0.2, 0.5, 0.32, 1], [0.5, 0.52, 0.56, 1]]


def dock_lot(name, x, z, yaw, sign, width, depth, rng, cranes):
    """Containers in stacks on the quay, now and then a crane over them."""
    node = {"name": name, "position": r3([x, 0, z]), "rotation": [0, round(yaw, 3), 0],
            "children": []}
    if cranes[0] <= 0:
        cranes[0] = rng.randint(3, 5)
        colour = (0.9, 0.7, 0.12, 1)
        for i, lx in enumerate((-width / 2 + 0.6, width / 2 - 0.6)):
            for j, lz in enumerate((-depth / 2 + 0.6, depth / 2 - 0.6)):
                node["children"].append(mesh("Leg%d" % (i * 2 + j + 1), "cube", (lx, 6, lz),
                                             (0.5, 12, 0.5), colour))
        node["children"].append(mesh("Beam", "cube", (0, 12.2, 0), (width, 0.8, depth),
                                     colour))
        node["children"].append(mesh("Boom", "cube", (0, 13.2, -sign * 4), (0.9, 0.9,
                                                                             depth + 12), colour))
        node["children"].append(mesh("Cab", "cube", (0, 11.2, 0), (1.6, 1.4, 1.8),
                                     (0.85, 0.85, 0.8, 1)))
        return node
    cranes[0] -= 1
    for i, lx in enumerate((-width / 4, width / 4)):
        for level in range(rng.randint(1, 3)):
            node["children"].append(mesh("Container%d_%d" % (i + 1, level + 1), "cube",
                                         (lx, 1.3 + level * 2.6, 0),
                                         (width / 2 - 0.3, 2.5, depth - 0.4),
                                         rng.choice(CONTAINERS)))
    return node


def lamp(name, x, z, towards, lit):
    """A street lamp whose head hangs over the road; lit, it casts a pool of light."""
    yaw = math.degrees(math.atan2(towards[0], towards[1]))
    node = mesh(name, "lamp", (x, 0.1, z), color=(0.3, 0.3, 0.32, 1), rotation=(0, yaw, 0))
    if lit:
        node["children"] = [
            {"name": "Light", "position": [0, 3.4, 0.6],
             "components": [{"type": "PointLight", "color": [1, 0.8, 0.5, 1], "intensity": 1.1,
                             "range": 7}]},
            {"name": "Pool", "position": [0, 0.02, 0.9], "scale": [6, 1, 6],
             "components": [{"type": "SpriteRenderer", "sprite": "glow",
                             "color": [1, 0.78, 0.42, 0.22]}]},
        ]
    return node


def street(path, keep_clear, rng, style):
    parts = []
    end_x, end_z = path.end()
    cross_z = end_z + 6.25
    first_len, (ux, uz), _ = leg_frame(*path.segments[0])
    # The street goes on behind the start, past the junction and both ways along the cross
    # street, so no edge of the world shows.
    behind = ((-ux * STREET_BEYOND, -uz * STREET_BEYOND), (0.0, 0.0))
    onward_start = cross_z + ROAD_HALF + PAVEMENT
    onward = ((end_x, onward_start), (end_x, onward_start + STREET_BEYOND))
    cross = ((end_x - STREET_BEYOND - 20, cross_z), (end_x + STREET_BEYOND + 20, cross_z))
    legs = list(path.segments) + [behind, onward, cross]
    corridors = []
    for (ax, az), (bx, bz) in legs:
        x0, x1 = sorted((ax, bx))
        z0, z1 = sorted((az, bz))
        corridors.append((x0 - CORRIDOR, z0 - CORRIDOR, x1 + CORRIDOR, z1 + CORRIDOR))
    for (x, z) in keep_clear:
        corridors.append((x - 1.5, z - 1.5, x + 1.5, z + 1.5))

    xs = [x for leg in legs for x, _ in leg]
    zs = [z for leg in legs for _, z in leg]
    cx, cz = (min(xs) + max(xs)) / 2, (min(zs) + max(zs)) / 2
    parts.append(mesh("Ground", "plane", (cx, -0.12, cz),
                      (max(xs) - min(xs) + 50, 1, max(zs) - min(zs) + 50), style["ground"],
                      castShadows=False))

    roads = {"name": "Roads", "children": []}
    for i, (a, b) in enumerate(path.segments):
        start_ext = CORRIDOR if i > 0 else 0
        roads["children"].append(road("Road%d" % (i + 1), a, b, start_ext, CORRIDOR, style))
    roads["children"].append(road("RoadBehind", behind[0], behind[1], 0, 0, style))
    roads["children"].append(road("RoadOnward", onward[0], onward[1], 0, 0, style))
    roads["children"].append(road("CrossStreet", cross[0], cross[1], 0, 0, style))
    parts.append(roads)

    lots = style["lots"]
    setback = 1.8 if lots == "houses" else 0.8
    if lots == "docks":
        # Quays along every leg, their tops below the roads'; the water is the ground beyond.
        quays = {"name": "Quays", "children": []}
        for i, (a, b) in enumerate(legs):
            length, (dx, dz), right = leg_frame(a, b)
            for sign, label in ((-1, "Left"), (1, "Right")):
                off = sign * (CORRIDOR + 6)
                mx = (a[0] + b[0]) / 2 + right[0] * off
                mz = (a[1] + b[1]) / 2 + right[1] * off
                quays["children"].append(mesh(
                    "Quay%d%s" % (i + 1, label), "cube", (mx, -0.16, mz), (12, 0.2, length + 12),
                    (0.4, 0.4, 0.42, 1), rotation=(0, math.degrees(math.atan2(dx, dz)), 0),
                    castShadows=False))
        parts.append(quays)

    # Lots in rows along both sides of every leg, wherever they leave the roads free.
    buildings = {"name": "Buildings", "children": []}
    placed = []
    count = 0
    cranes = [rng.randint(1, 3)]
    for a, b in legs:
        length, (dx, dz), right = leg_frame(a, b)
        ax, az = a
        for sign in (-1, 1):
            s = -6.0
            while s < length + 6:
                width = rng.uniform(5, 8) if lots != "docks" else 6.0
                depth = rng.uniform(6, 9)
                mid = s + width / 2
                off = sign * (CORRIDOR + setback + depth / 2)
                x = ax + dx * mid + right[0] * off
                z = az + dz * mid + right[1] * off
                hx = abs(dx) * width / 2 + abs(right[0]) * (depth / 2 + setback)
                hz = abs(dz) * width / 2 + abs(right[1]) * (depth / 2 + setback)
                box = (x - hx, z - hz, x + hx, z + hz)
                if not overlaps(box, corridors) and not overlaps(box, placed):
                    placed.append(box)
                    count += 1
                    yaw = math.degrees(math.atan2(dx, dz))
                    name = "Building%d" % count
                    if lots == "houses":
                        buildings["children"].append(
                            house(name, x, z, yaw, sign, width, depth, rng))
                    elif lots == "docks":
                        buildings["children"].append(
                            dock_lot(name, x, z, yaw, sign, width, depth, rng, cranes))
                    else:
                        buildings["children"].append(
                            tower(name, x, z, yaw, sign, width, depth, rng))
                s += width + rng.uniform(0.3, 1.5)
    parts.append(buildings)

    # Trees and lamps on the pavements, benches and bins between them; at night a lamp at
    # every other spot.
    props = {"name": "Props", "children": []}
    n = 0
    for a, b in list(path.segments) + [behind, onward]:
        length, (dx, dz), right = leg_frame(a, b)
        ax, az = a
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
                towards = (-right[0] * sign, -right[1] * sign)
                if style["lamps_lit"]:
                    if n % 3 == 1:
                        props["children"].append(lamp("Lamp%d" % n, x, z, towards, True))
                    elif kind < 0.5:
                        props["children"].append(mesh("Bollard%d" % n, "cylinder", (x, 0.4, z),
                                                      (0.35, 0.5, 0.35), (0.2, 0.2, 0.22, 1)))
                    continue
                trees = 0.7 if lots == "houses" else 0.45
                if kind < trees:
                    props["children"].append(mesh("Tree%d" % n, "tree", (x, 0.1, z),
                                                  (1.0, rng.uniform(0.9, 1.3), 1.0),
                                                  (0.3, 0.55, 0.28, 1)))
                elif kind < trees + 0.25:
                    props["children"].append(lamp("Lamp%d" % n, x, z, towards, False))
                elif kind < 0.93:
                    props["children"].append(mesh("Bench%d" % n, "cube", (x, 0.35, z),
                                                  (0.6, 0.5, 1.6), (0.55, 0.38, 0.22, 1),
                                                  rotation=(0, math.degrees(math.atan2(dx, dz)),
                                                            0)))
                else:
                    props["children"].append(mesh("Bin%d" % n, "cylinder", (x, 0.45, z),
                                                  (0.5, 0.7, 0.5), (0.25, 0.45, 0.3, 1)))
            s += rng.uniform(5, 8)
    if style["rain"]:
        # Puddles shining on the wet road.
        for i, (a, b) in enumerate(path.segments):
            length, (dx, dz), right = leg_frame(a, b)
            s = rng.uniform(2, 6)
            while s < length:
                off = rng.uniform(-2.2, 2.2)
                x = a[0] + dx * s + right[0] * off
                z = a[1] + dz * s + right[1] * off
                n += 1
                props["children"].append(mesh("Puddle%d" % n, "disc", (x, 0.012, z),
                                              (rng.uniform(0.6, 1.3), 1, rng.uniform(0.4, 0.9)),
                                              (0.2, 0.23, 0.3, 1), castShadows=False))
                s += rng.uniform(5, 9)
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


def chain(start, spacing, offset, count):
    """Sitting officers taking turns left and right along a straight street: each one comes
    into range while the one before is still in range, so the player turns from side to side."""
    return [sit(start + spacing * i, "L" if i % 2 == 0 else "R", offset) for i in range(count)]


def chain_level(spacing, offset, count, gems=(6, 12, 26), keys=(), curve=None, extra=()):
    """A straight street with a chain from 9 units on, and what comes after it."""
    length = int(9 + spacing * count + 6 + (25 if extra else 0))
    return Design("N%d" % length, chain(9, spacing, offset, count) + list(extra), gems=gems,
                  keys=keys, curve=curve)


def gauntlet(at):
    """A crossfire with a third officer just past it."""
    return [sit(at, "L", 4.5), sit(at, "R", 4.5), sit(at + 2.2, "R", 5.0)]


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
    # Chains: officers taking turns from side to side, longer and closer as the levels go on.
    6: chain_level(9, 4.0, 6),
    # A follower.
    7: Design("N16 E10 N16", [follow(20, "R", 5.0)], gems=[8, 26, 36]),
    8: chain_level(9.5, 3.5, 6, gems=(6, 18, 31)),
    9: chain_level(9.5, 3.5, 6, gems=(6, 20, 38), keys=(26,)),
    10: chain_level(8.5, 4.0, 6, gems=(5, 20, 34)),
    # From here on the curve: a hard level every 9, each followed by two easier ones.
    # A gauntlet: two crossfires, each with a third officer just past it.
    11: Design("N60", [sit(16, "L", 4.5), sit(16, "R", 4.5), sit(18.2, "R", 5.0), sit(40, "L", 4.5),
                       sit(40, "R", 4.5), sit(42.2, "L", 5.0)], gems=[6, 28, 52], curve="hard"),
    12: Design("N14 E12 N18", [follow(10, "L", 5.0), follow(32, "R", 5.5)], gems=[6, 22, 40], curve="relief"),
    13: Design("N12 W10 N12 E10 N12",
               [sit(12, "R", 4.5), sit(34, "L", 4.5), walk(48, "R", 5.0, (-8, 0), True)],
               gems=[6, 23, 40, 52], curve="relief"),
    14: chain_level(9, 4.0, 6, gems=(5, 16, 27, 37)),
    15: chain_level(8.5, 4.0, 6, gems=(6, 18, 30)),
    16: chain_level(8, 4.5, 6, gems=(6, 20, 34), keys=(31,)),
    17: chain_level(9, 4.0, 8, gems=(8, 23, 44)),
    18: chain_level(9.5, 3.5, 6, gems=(5, 20, 34)),
    19: Design("N44", [sit(9, "L", 4.0), sit(18, "R", 4.0), sit(27, "L", 4.0),
                       sit(36, "R", 4.0)], gems=[4, 13, 22, 31, 41]),
    # A pincer: a close crossfire, then a follower on each side.
    20: Design("N36", [sit(16, "L", 2.6), sit(16, "R", 2.6), follow(24, "L", 6.0), follow(24, "R", 6.0)],
               gems=[6, 20, 32], curve="hard"),
    21: Design("N40", [walk(14, "L", 5.0, (10, 0)), walk(14, "R", 5.0, (-10, 0), True)],
               gems=[6, 22, 34], curve="relief"),
    22: Design("N16 E12 N16", [follow(17, "L", 4.0), sit(34, "R", 4.0)], gems=[8, 24, 40], curve="relief"),
    23: chain_level(8.5, 4.0, 7, gems=(6, 20, 34, 56)),
    24: chain_level(9, 4.0, 7, gems=(6, 20, 33)),
    25: chain_level(8, 4.5, 7, gems=(5, 15, 27, 38)),
    26: chain_level(8.5, 4.0, 8, gems=(5, 20, 38)),
    27: chain_level(9, 4.0, 9, gems=(7, 24, 44), keys=(28,)),
    28: chain_level(8, 4.5, 8, gems=(4, 13, 22, 33, 45)),
    # A chain, then a gauntlet.
    29: chain_level(8.5, 4.0, 6, gems=(6, 24, 32), curve="hard", extra=gauntlet(65)),
    30: Design("N14 W12 N16", [walk(15, "R", 3.5, (0, 6)), sit(30, "L", 4.5)], gems=[7, 20, 36], curve="relief"),
    31: Design("N40", [follow(20, "L", 6.0), follow(20, "R", 6.0)], gems=[8, 26, 36], curve="relief"),
    32: chain_level(8, 4.0, 8, gems=(6, 22, 40)),
    33: chain_level(8.5, 4.0, 9, gems=(6, 18, 31, 45, 58, 66)),
    34: chain_level(8, 4.5, 9, gems=(6, 23, 46)),
    35: chain_level(9, 4.0, 10, gems=(5, 17, 29, 39, 47)),
    36: chain_level(8.5, 4.0, 10, gems=(5, 25, 45)),
    37: chain_level(8, 4.0, 9, gems=(4, 12, 20, 28, 36, 44, 55), keys=(31,)),
    # A crossfire round a corner, then another.
    38: Design("N16 E14 N26", [sit(17, "L", 3.2), sit(17, "R", 3.2), sit(21, "L", 4.2),
                                sit(40, "L", 4.5), sit(40, "R", 4.5)],
               gems=[8, 30, 52], curve="hard"),
    39: Design("N16 W12 N16 E12 N12",
               [follow(8, "L", 6.0), sit(25, "R", 4.5), walk(40, "R", 5.0, (0, -6), True),
                follow(54, "L", 6.0), sit(64, "L", 4.0)], gems=[6, 20, 34, 47, 60, 66],
               keys=[44], curve="relief"),
    40: Design("N14 E12 N14", [sit(15, "R", 3.0), sit(22, "L", 4.0)], gems=[7, 20, 34], curve="relief"),
}


def build_level(number, design):
    rng = random.Random(1000 + number)
    setting = setting_for(number)
    style = STYLES[setting]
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
        "components": [dict({"type": "Level", "car": "Car", "setting": setting},
                            **({"curve": design.curve} if design.curve else {}))],
        "children": [
            {"name": "Street", "children": street(path, spots, rng, style)},
            villain(path, style),
            {"name": "Police", "components": [{"type": "RangeRings"}], "children": officers},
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
