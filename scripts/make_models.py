#!/usr/bin/env python3
"""Writes the game's own low-poly models as binary glTF (.glb) files.

    python3 scripts/make_models.py [repo folder]

Produces
  assets/characters/Chef.glb, Trabajador.glb, Visitante_Hombre.glb,
  Visitante_Mujer.glb  - skinned people with the seven clips the character
                         library reads ("Idle", "Walk", "Run", "Wave",
                         "Interact", "Idle_Neutral", "SitDown")
  assets/models/globo_aerostatico.glb - a static hot-air balloon for the
                         building catalogue

Only the standard library is used and nothing is random, so running it twice
gives the same bytes; the files are committed and the build never runs this.

How the characters are laid out (what the game relies on):
  - metres, y up, facing +z, soles at y = 0, 1.6 m tall in the "Idle" pose
    (the library rescales to 1.6 m anyway);
  - the file name classifies the model: "Mujer" makes a woman, "Trabajador" a
    worker, "Chef" a chef;
  - material names carry the per-person tints: "Skin", "Hair", and "Shirt"
    (the largest material not named with eye/gold/black/white/vest);
  - a bone named "Head": the head-look turns what hangs below it;
  - "SitDown" reaches the seated pose before its middle frame and holds it;
    seated, the buttocks rest 0.42 m above the soles' level, which is where
    the ride drawing puts the seat;
  - "Walk" is one gait cycle over 1.7 m and "Run" over 3.6 m of travel;
  - no clip puts a sole below the ground; the standing ones keep both feet
    on it, and seated the feet rest 2.5 cm above the soles' level.
"""

import json
import math
import os
import struct
import sys

# ---------------------------------------------------------------------------
# Small vector and quaternion helpers
# ---------------------------------------------------------------------------


def add(a, b):
    return (a[0] + b[0], a[1] + b[1], a[2] + b[2])


def sub(a, b):
    return (a[0] - b[0], a[1] - b[1], a[2] - b[2])


def scale(a, s):
    return (a[0] * s, a[1] * s, a[2] * s)


def cross(a, b):
    return (a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0])


def norm(a):
    length = math.sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2])
    if length < 1e-12:
        return (0.0, 1.0, 0.0)
    return (a[0] / length, a[1] / length, a[2] / length)


def quat_axis(axis, angle):
    s = math.sin(angle / 2.0)
    return (axis[0] * s, axis[1] * s, axis[2] * s, math.cos(angle / 2.0))


def quat_mul(a, b):
    ax, ay, az, aw = a
    bx, by, bz, bw = b
    return (aw * bx + ax * bw + ay * bz - az * by,
            aw * by - ax * bz + ay * bw + az * bx,
            aw * bz + ax * by - ay * bx + az * bw,
            aw * bw - ax * bx - ay * by - az * bz)


def euler(x=0.0, y=0.0, z=0.0):
    """Rotation about z, then y, then x applied to the bone (q = qz qy qx)."""
    q = quat_axis((1, 0, 0), x)
    q = quat_mul(quat_axis((0, 1, 0), y), q)
    return quat_mul(quat_axis((0, 0, 1), z), q)


# ---------------------------------------------------------------------------
# Binary glTF writer
# ---------------------------------------------------------------------------


class Glb:
    def __init__(self):
        self.doc = {
            "asset": {"version": "2.0", "generator": "Zelvora scripts/make_models.py"},
            "scene": 0, "scenes": [{"nodes": []}], "nodes": [], "meshes": [], "materials": [],
            "buffers": [{"byteLength": 0}], "bufferViews": [], "accessors": [],
        }
        self.bin = bytearray()

    def _view(self, data, target=None):
        while len(self.bin) % 4:
            self.bin.append(0)
        view = {"buffer": 0, "byteOffset": len(self.bin), "byteLength": len(data)}
        if target:
            view["target"] = target
        self.bin += data
        self.doc["bufferViews"].append(view)
        return len(self.doc["bufferViews"]) - 1

    def accessor(self, values, kind, component=5126, target=None, bounds=False):
        width = {"SCALAR": 1, "VEC3": 3, "VEC4": 4, "MAT4": 16}[kind]
        fmt = {5126: "f", 5123: "H", 5125: "I"}[component]
        flat = []
        for v in values:
            flat.extend(v if width > 1 else [v])
        data = struct.pack("<%d%s" % (len(flat), fmt), *flat)
        acc = {"bufferView": self._view(data, target), "componentType": component,
               "count": len(values), "type": kind}
        if bounds:
            cols = [[(v if width == 1 else v[i]) for v in values] for i in range(width)]
            acc["min"] = [min(c) for c in cols]
            acc["max"] = [max(c) for c in cols]
        self.doc["accessors"].append(acc)
        return len(self.doc["accessors"]) - 1

    def material(self, name, colour, roughness=0.8, metallic=0.0, emissive=None):
        mat = {"name": name, "pbrMetallicRoughness": {
            "baseColorFactor": [colour[0], colour[1], colour[2], 1.0],
            "metallicFactor": metallic, "roughnessFactor": roughness}}
        if emissive:
            mat["emissiveFactor"] = list(emissive)
        self.doc["materials"].append(mat)
        return len(self.doc["materials"]) - 1

    def node(self, node, root=False):
        self.doc["nodes"].append(node)
        index = len(self.doc["nodes"]) - 1
        if root:
            self.doc["scenes"][0]["nodes"].append(index)
        return index

    def write(self, path):
        while len(self.bin) % 4:
            self.bin.append(0)
        self.doc["buffers"][0]["byteLength"] = len(self.bin)
        text = json.dumps(self.doc, separators=(",", ":"), ensure_ascii=False).encode("utf-8")
        while len(text) % 4:
            text += b" "
        total = 12 + 8 + len(text) + 8 + len(self.bin)
        out = struct.pack("<III", 0x46546C67, 2, total)
        out += struct.pack("<II", len(text), 0x4E4F534A) + text
        out += struct.pack("<II", len(self.bin), 0x004E4942) + bytes(self.bin)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(out)


# ---------------------------------------------------------------------------
# Mesh building: one vertex list per material
# ---------------------------------------------------------------------------


class Mesh:
    """Triangles grouped by material; every vertex may carry skin weights."""

    def __init__(self):
        self.groups = {}  # material name -> (positions, normals, joints, weights, indices)

    def group(self, material):
        if material not in self.groups:
            self.groups[material] = ([], [], [], [], [])
        return self.groups[material]

    def vertex(self, material, p, n, skin):
        pos, nor, joi, wei, _ = self.group(material)
        pos.append(p)
        nor.append(norm(n))
        joints = [j for j, _ in skin] + [0] * (4 - len(skin))
        weights = [w for _, w in skin] + [0.0] * (4 - len(skin))
        total = sum(weights)
        joi.append(tuple(joints))
        wei.append(tuple(w / total for w in weights))
        return len(pos) - 1

    def tri(self, material, a, b, c):
        self.group(material)[4].extend((a, b, c))

    def vertex_count(self, material):
        return len(self.groups.get(material, ([],))[0])

    def loft(self, material, rings, sides, cap_bottom=True, cap_top=True, phase=0.0):
        """A tube along y through ellipse rings (centre, rx, rz, skin), bottom to top.

        A ring's skin is either one list for the whole ring or a function of
        the direction (sin a, cos a) around it, (0, 0) for a cap's centre.
        Sides get smooth radial normals, the caps flat ones; the winding faces
        outwards."""
        def skin_at(skin, sx, cz):
            return skin((sx, cz)) if callable(skin) else skin

        ring_ids = []
        for centre, rx, rz, skin in rings:
            ids = []
            for k in range(sides):
                a = 2.0 * math.pi * k / sides + phase
                d = (math.sin(a), 0.0, math.cos(a))
                p = (centre[0] + rx * d[0], centre[1], centre[2] + rz * d[2])
                ids.append(self.vertex(material, p, (d[0] / max(rx, 1e-4), 0.0, d[2] / max(rz, 1e-4)),
                                       skin_at(skin, d[0], d[2])))
            ring_ids.append(ids)
        for r in range(len(rings) - 1):
            lo, hi = ring_ids[r], ring_ids[r + 1]
            for k in range(sides):
                k1 = (k + 1) % sides
                self.tri(material, lo[k], lo[k1], hi[k1])
                self.tri(material, lo[k], hi[k1], hi[k])
        for end, down in ((0, True), (len(rings) - 1, False)):
            if (down and not cap_bottom) or (not down and not cap_top):
                continue
            centre, rx, rz, skin = rings[end]
            n = (0.0, -1.0 if down else 1.0, 0.0)
            mid = self.vertex(material, centre, n, skin_at(skin, 0.0, 0.0))
            ids = []
            for k in range(sides):
                a = 2.0 * math.pi * k / sides + phase
                ids.append(self.vertex(material, (centre[0] + rx * math.sin(a), centre[1],
                                                  centre[2] + rz * math.cos(a)), n,
                                       skin_at(skin, math.sin(a), math.cos(a))))
            for k in range(sides):
                k1 = (k + 1) % sides
                if down:
                    self.tri(material, mid, ids[k1], ids[k])
                else:
                    self.tri(material, mid, ids[k], ids[k1])

    def box(self, material, lo, hi, skin):
        """An axis-aligned box with flat faces."""
        x0, y0, z0 = lo
        x1, y1, z1 = hi
        faces = [
            ((1, 0, 0), [(x1, y0, z0), (x1, y1, z0), (x1, y1, z1), (x1, y0, z1)]),
            ((-1, 0, 0), [(x0, y0, z1), (x0, y1, z1), (x0, y1, z0), (x0, y0, z0)]),
            ((0, 1, 0), [(x0, y1, z0), (x0, y1, z1), (x1, y1, z1), (x1, y1, z0)]),
            ((0, -1, 0), [(x0, y0, z0), (x1, y0, z0), (x1, y0, z1), (x0, y0, z1)]),
            ((0, 0, 1), [(x0, y0, z1), (x1, y0, z1), (x1, y1, z1), (x0, y1, z1)]),
            ((0, 0, -1), [(x1, y0, z0), (x0, y0, z0), (x0, y1, z0), (x1, y1, z0)]),
        ]
        for n, quad in faces:
            ids = [self.vertex(material, p, n, skin) for p in quad]
            self.tri(material, ids[0], ids[1], ids[2])
            self.tri(material, ids[0], ids[2], ids[3])

    def ellipsoid(self, material, centre, radii, skin, segments=10, rings=7, top_only=False):
        """A UV ellipsoid; top_only keeps the upper half (open at the bottom)."""
        last = rings // 2 if top_only else rings
        grid = []
        for i in range(last + 1):
            polar = math.pi * i / rings
            row = []
            for k in range(segments):
                a = 2.0 * math.pi * k / segments
                d = (math.sin(polar) * math.sin(a), math.cos(polar), math.sin(polar) * math.cos(a))
                p = (centre[0] + radii[0] * d[0], centre[1] + radii[1] * d[1], centre[2] + radii[2] * d[2])
                n = (d[0] / radii[0], d[1] / radii[1], d[2] / radii[2])
                row.append(self.vertex(material, p, n, skin))
            grid.append(row)
        for i in range(last):
            for k in range(segments):
                k1 = (k + 1) % segments
                a, b, c, d = grid[i][k], grid[i][k1], grid[i + 1][k1], grid[i + 1][k]
                if i > 0:
                    self.tri(material, a, c, b)
                if i < rings - 1:
                    self.tri(material, a, d, c)


# ---------------------------------------------------------------------------
# Skeleton shared by every character
# ---------------------------------------------------------------------------

SHOULDER_X = 0.215
HIP_X = 0.09
# name, parent, bind-pose position (world, metres)
BONES = [
    ("Hips", None, (0.0, 0.86, 0.0)),
    ("Spine", "Hips", (0.0, 0.98, 0.0)),
    ("Chest", "Spine", (0.0, 1.15, 0.0)),
    ("Neck", "Chest", (0.0, 1.37, 0.0)),
    ("Head", "Neck", (0.0, 1.44, 0.0)),
    ("UpperArm.L", "Chest", (SHOULDER_X, 1.33, 0.0)),
    ("LowerArm.L", "UpperArm.L", (SHOULDER_X, 1.07, 0.0)),
    ("Hand.L", "LowerArm.L", (SHOULDER_X, 0.84, 0.0)),
    ("UpperArm.R", "Chest", (-SHOULDER_X, 1.33, 0.0)),
    ("LowerArm.R", "UpperArm.R", (-SHOULDER_X, 1.07, 0.0)),
    ("Hand.R", "LowerArm.R", (-SHOULDER_X, 0.84, 0.0)),
    ("UpperLeg.L", "Hips", (HIP_X, 0.84, 0.0)),
    ("LowerLeg.L", "UpperLeg.L", (HIP_X, 0.465, 0.0)),
    ("Foot.L", "LowerLeg.L", (HIP_X, 0.08, 0.0)),
    ("UpperLeg.R", "Hips", (-HIP_X, 0.84, 0.0)),
    ("LowerLeg.R", "UpperLeg.R", (-HIP_X, 0.465, 0.0)),
    ("Foot.R", "LowerLeg.R", (-HIP_X, 0.08, 0.0)),
]
BONE = {name: i for i, (name, _, _) in enumerate(BONES)}
POS = {name: pos for name, _, pos in BONES}


def rigid(bone):
    return [(BONE[bone], 1.0)]


def blend(a, b, wa=0.5):
    return [(BONE[a], wa), (BONE[b], 1.0 - wa)]


# ---------------------------------------------------------------------------
# Bodies
# ---------------------------------------------------------------------------


def head(mesh, hair, long_hair, eye_y=1.525):
    mesh.loft("Skin", [((0, 1.34, 0.0), 0.052, 0.05, blend("Chest", "Neck")),
                       ((0, 1.45, 0.0), 0.048, 0.046, rigid("Neck"))], 8, cap_bottom=False)
    mesh.ellipsoid("Skin", (0.0, 1.505, 0.012), (0.088, 0.102, 0.098), rigid("Head"))
    mesh.box("Skin", (-0.012, 1.48, 0.095), (0.012, 1.515, 0.125), rigid("Head"))  # nose
    for side in (-1.0, 1.0):
        mesh.box("Skin", (side * 0.088 - 0.012, 1.48, -0.005), (side * 0.088 + 0.012, 1.53, 0.025),
                 rigid("Head"))  # ears
        mesh.box("Eyes", (side * 0.034 - 0.012, eye_y - 0.01, 0.09), (side * 0.034 + 0.012, eye_y + 0.01, 0.112),
                 rigid("Head"))
    # Hair: a cap set back on the skull, so the forehead stays bare.
    mesh.ellipsoid(hair, (0.0, 1.508, -0.006), (0.095, 0.108, 0.106), rigid("Head"), segments=10, rings=6,
                   top_only=True)
    if long_hair:
        mesh.loft(hair, [((0, 1.28, -0.06), 0.085, 0.035, rigid("Head")),
                         ((0, 1.42, -0.075), 0.095, 0.045, rigid("Head")),
                         ((0, 1.53, -0.06), 0.095, 0.05, rigid("Head"))], 8)


def torso(mesh, material, shoulders=0.19, waist=0.155, bust=0.0, low=0.9, sides=12):
    mesh.loft(material, [
        ((0, low - 0.02, 0.0), waist + 0.02, 0.125, blend("Hips", "Spine")),
        ((0, 1.0, 0.0), waist, 0.105, rigid("Spine")),
        ((0, 1.1, 0.005), waist + 0.01, 0.11 + bust * 0.5, blend("Spine", "Chest")),
        ((0, 1.2, 0.01 + bust * 0.3), shoulders - 0.01, 0.12 + bust, rigid("Chest")),
        ((0, 1.3, 0.0), shoulders, 0.115, rigid("Chest")),
        ((0, 1.36, 0.0), shoulders - 0.03, 0.1, rigid("Chest")),
        ((0, 1.385, 0.0), 0.09, 0.07, rigid("Chest")),
    ], sides)


def arms(mesh, sleeve, sleeve_to, cuff=None):
    """Upper arms in `sleeve` down to y = sleeve_to, bare skin below; `cuff`
    names a material for long sleeves (the forearm then wears it too)."""
    if cuff:
        sleeve_to = 1.06
    for side, s in ((1.0, "L"), (-1.0, "R")):
        x = side * SHOULDER_X
        up, low, hand = "UpperArm." + s, "LowerArm." + s, "Hand." + s
        mesh.loft(sleeve, [((x, sleeve_to, 0.0), 0.048, 0.048, rigid(up)),
                           ((x, 1.3, 0.0), 0.052, 0.052, rigid(up)),
                           ((x, 1.37, 0.0), 0.045, 0.045, blend("Chest", up, 0.3))], 8, cap_top=False)
        if sleeve_to > 1.08:
            mesh.loft("Skin", [((x, 1.07, 0.0), 0.042, 0.042, blend(up, low)),
                               ((x, sleeve_to + 0.01, 0.0), 0.044, 0.044, rigid(up))], 8, cap_top=False,
                      cap_bottom=False)
        fore = cuff if cuff else "Skin"
        mesh.loft(fore, [((x, 0.85, 0.0), 0.034, 0.034, rigid(low)),
                         ((x, 1.08, 0.0), 0.043, 0.043, blend(up, low, 0.4))], 8, cap_top=False)
        mesh.box("Skin", (x - 0.022, 0.73, -0.035), (x + 0.022, 0.86, 0.035), rigid(hand))


def legs(mesh, thigh, shin, shoe, thigh_r=0.075):
    for side, s in ((1.0, "L"), (-1.0, "R")):
        x = side * HIP_X
        up, low, foot = "UpperLeg." + s, "LowerLeg." + s, "Foot." + s
        mesh.loft(thigh, [((x, 0.46, 0.0), 0.056, 0.058, blend(up, low)),
                          ((x, 0.7, 0.0), thigh_r - 0.005, thigh_r, rigid(up)),
                          ((x, 0.9, -0.005), thigh_r + 0.005, thigh_r + 0.01, blend("Hips", up, 0.4))], 8,
                  cap_top=False)
        mesh.loft(shin, [((x, 0.08, 0.0), 0.04, 0.042, rigid(low)),
                         ((x, 0.3, 0.005), 0.05, 0.052, rigid(low)),
                         ((x, 0.48, 0.0), 0.055, 0.057, blend(up, low))], 8, cap_top=False)
        mesh.box(shoe, (x - 0.05, 0.0, -0.06), (x + 0.05, 0.09, 0.17), rigid(foot))


def pelvis(mesh, material, sides=8):
    # Ends inside the shirt's hem, so the two never cut through each other.
    mesh.loft(material, [((0, 0.76, -0.005), 0.14, 0.1, rigid("Hips")),
                         ((0, 0.84, 0.0), 0.155, 0.106, rigid("Hips")),
                         ((0, 0.9, 0.0), 0.155, 0.106, rigid("Hips"))], sides, cap_top=False)


def skirt_skin(thigh_share):
    """Skin for a skirt ring: thigh_share(sin a, cos a) of the weight goes to
    the thighs, each side's to its own thigh, the middle front and back to
    both; the rest stays with the hips."""
    def skin(d):
        t = thigh_share(d)
        left = 0.5 + 0.5 * max(-1.0, min(1.0, d[0] / 0.5))
        parts = [("Hips", 1.0 - t), ("UpperLeg.L", t * left), ("UpperLeg.R", t * (1.0 - left))]
        return [(BONE[b], w) for b, w in parts if w > 1e-6]
    return skin


def skirt(mesh):
    # Seated, the thighs turn a quarter forward, and a point that moves with
    # them ends as high above the thigh as it stood in front of it. So the hem
    # moves with the thighs and reaches no deeper behind them than they are
    # thick: seated, it lies along them and ends on the seat, not below it.
    # Higher up the front moves with the thighs too, so that they do not come
    # out through it, while the back stays with the hips; the ring at 0.86 m
    # covers the tops of the thighs at the sides.
    def front_and_sides(d):
        return min(1.0, max(0.0, 1.0 + 1.2 * d[1]))

    mesh.loft("Skirt", [((0, 0.56, 0.015), 0.2, 0.085, skirt_skin(lambda d: 1.0)),
                        ((0, 0.8, 0.0), 0.165, 0.118, skirt_skin(front_and_sides)),
                        ((0, 0.86, 0.0), 0.172, 0.112, rigid("Hips")),
                        ((0, 0.9, 0.0), 0.148, 0.104, rigid("Hips"))], 12, cap_top=False)


def man_guest(mesh):
    torso(mesh, "Shirt")
    arms(mesh, "Shirt", 1.16)
    pelvis(mesh, "Pants")
    legs(mesh, "Pants", "Pants", "Shoes")
    head(mesh, "Hair", long_hair=False)


def woman_guest(mesh):
    torso(mesh, "Shirt", shoulders=0.17, waist=0.14, bust=0.03)
    arms(mesh, "Shirt", 1.2)
    skirt(mesh)
    legs(mesh, "Skin", "Skin", "Shoes", thigh_r=0.068)
    head(mesh, "Hair", long_hair=True)


def worker(mesh):
    # Work clothes keep their colours: overalls, a high-visibility vest, a cap.
    torso(mesh, "Overall")
    arms(mesh, "Overall", 1.14, cuff="Overall")
    pelvis(mesh, "Overall")
    legs(mesh, "Overall", "Overall", "Boots")
    mesh.loft("Vest", [((0, 0.98, 0.0), 0.168, 0.118, rigid("Spine")),
                       ((0, 1.1, 0.005), 0.175, 0.122, blend("Spine", "Chest")),
                       ((0, 1.2, 0.01), 0.19, 0.13, rigid("Chest")),
                       ((0, 1.32, 0.0), 0.19, 0.125, rigid("Chest"))], 12, cap_bottom=False, cap_top=False)
    head(mesh, "Hair", long_hair=False)
    mesh.ellipsoid("Cap", (0.0, 1.545, -0.005), (0.1, 0.075, 0.104), rigid("Head"), segments=10, rings=6,
                   top_only=True)
    mesh.box("Cap", (-0.08, 1.545, 0.05), (0.08, 1.557, 0.16), rigid("Head"))  # visor


def chef(mesh):
    torso(mesh, "Shirt", shoulders=0.195, waist=0.165)
    arms(mesh, "Shirt", 1.12, cuff="Shirt")
    # The hem follows both thighs, so it lies on the lap when sitting.
    mesh.loft("Apron_White", [((0, 0.56, 0.12), 0.15, 0.03, blend("UpperLeg.L", "UpperLeg.R")),
                              ((0, 0.84, 0.115), 0.155, 0.03, rigid("Hips")),
                              ((0, 1.02, 0.12), 0.14, 0.03, rigid("Spine"))], 8)
    pelvis(mesh, "Pants_Black")
    legs(mesh, "Pants_Black", "Pants_Black", "Shoes")
    head(mesh, "Hair", long_hair=False)
    mesh.loft("Hat_White", [((0, 1.56, -0.005), 0.092, 0.096, rigid("Head")),
                            ((0, 1.63, -0.005), 0.1, 0.104, rigid("Head")),
                            ((0, 1.68, -0.005), 0.12, 0.124, rigid("Head"))], 10, cap_bottom=False)


# name, body, materials (name -> colour, linear RGB as glTF stores it)
CHARACTERS = [
    ("Visitante_Hombre", man_guest, {
        "Skin": (0.84, 0.64, 0.5), "Hair": (0.22, 0.14, 0.08), "Shirt": (0.16, 0.42, 0.78),
        "Pants": (0.05, 0.06, 0.12), "Shoes": (0.05, 0.03, 0.02), "Eyes": (0.05, 0.05, 0.06)}),
    ("Visitante_Mujer", woman_guest, {
        "Skin": (0.88, 0.7, 0.58), "Hair": (0.45, 0.25, 0.1), "Shirt": (0.82, 0.25, 0.35),
        "Skirt": (0.04, 0.06, 0.2), "Shoes": (0.3, 0.03, 0.03), "Eyes": (0.05, 0.05, 0.06)}),
    ("Trabajador", worker, {
        "Skin": (0.8, 0.6, 0.46), "Hair": (0.12, 0.09, 0.07), "Overall": (0.03, 0.08, 0.3),
        "Vest": (0.95, 0.8, 0.1), "Cap": (0.9, 0.45, 0.08), "Boots": (0.04, 0.03, 0.02),
        "Eyes": (0.05, 0.05, 0.06)}),
    # The chef's shirt is tinted per shop by turning its hue, so it needs one:
    # a white shirt would stay white.
    ("Chef", chef, {
        "Skin": (0.86, 0.66, 0.52), "Hair": (0.3, 0.2, 0.12), "Shirt": (0.75, 0.12, 0.08),
        "Apron_White": (0.97, 0.97, 0.97), "Pants_Black": (0.08, 0.08, 0.09), "Hat_White": (0.98, 0.98, 0.98),
        "Shoes": (0.02, 0.02, 0.02), "Eyes": (0.05, 0.05, 0.06)}),
]

# ---------------------------------------------------------------------------
# Animation clips: per bone a list of (time, rotation) keys, Hips translation
# ---------------------------------------------------------------------------

HIPS_Y = POS["Hips"][1]
HIP_DROP = POS["Hips"][1] - POS["UpperLeg.L"][1]      # hips bone to hip joint
THIGH = POS["UpperLeg.L"][1] - POS["LowerLeg.L"][1]
SHIN = POS["LowerLeg.L"][1] - POS["Foot.L"][1]
ANKLE_Y = POS["Foot.L"][1]                            # above the sole


def legs_to_ground(hips_y, hips_z):
    """Thigh, knee and foot turns (about x) that put a level sole on the ground
    where it stands in the bind pose, with the hips bone at (hips_y, hips_z);
    the knee goes forward."""
    dy = ANKLE_Y - (hips_y - HIP_DROP)
    dz = -hips_z
    d = min(math.sqrt(dy * dy + dz * dz), THIGH + SHIN)
    inner = math.acos(max(-1.0, min(1.0, (THIGH * THIGH + SHIN * SHIN - d * d) / (2.0 * THIGH * SHIN))))
    at_hip = math.acos(max(-1.0, min(1.0, (THIGH * THIGH + d * d - SHIN * SHIN) / (2.0 * THIGH * d))))
    thigh = -(math.atan2(dz, -dy) + at_hip)  # negative x turns a hanging limb forwards
    knee = math.pi - inner
    return thigh, knee, -(thigh + knee)


def gait(period, swing, knee, arm, elbow, bob, lean):
    """One gait cycle: left foot forward at t = 0, right at period / 2."""
    times = [period * i / 8.0 for i in range(9)]
    rot = {}
    trans = []
    for s, offset in (("L", 0.0), ("R", 0.5)):
        arm_side = 1.0 if s == "L" else -1.0
        keys_leg, keys_knee, keys_foot, keys_arm, keys_elbow = [], [], [], [], []
        for t in times:
            p = 2.0 * math.pi * (t / period + offset)
            # Negative x turns a hanging limb forwards.
            keys_leg.append((t, euler(x=-swing * math.cos(p))))
            # The knee bends most while the leg swings through (phase 0.5 to 1).
            bend = knee * max(0.0, -math.sin(p)) + 0.08
            keys_knee.append((t, euler(x=bend)))
            # The sole stays level: a tilted one digs its heel or toe in.
            keys_foot.append((t, euler(x=swing * math.cos(p) - bend)))
            keys_arm.append((t, euler(x=arm * math.cos(p), z=arm_side * 0.06)))
            keys_elbow.append((t, euler(x=-elbow - 0.15 * math.cos(p))))
        rot["UpperLeg." + s] = keys_leg
        rot["LowerLeg." + s] = keys_knee
        rot["Foot." + s] = keys_foot
        rot["UpperArm." + s] = keys_arm
        rot["LowerArm." + s] = keys_elbow
    for t in times:
        p = 2.0 * math.pi * t / period
        trans.append((t, (0.0, HIPS_Y - bob * (0.5 + 0.5 * math.cos(2.0 * p)), 0.0)))
    rot["Spine"] = [(t, euler(x=lean, y=0.06 * math.cos(2.0 * math.pi * t / period))) for t in times]
    rot["Chest"] = [(t, euler(y=-0.1 * math.cos(2.0 * math.pi * t / period))) for t in times]
    return rot, trans


def clip_idle():
    times = [0.0, 1.0, 2.0]
    breathe = [0.0, 1.0, 0.0]
    rot = {
        "Chest": [(t, euler(x=-0.025 * b)) for t, b in zip(times, breathe)],
        "Head": [(t, euler(x=0.02 * b)) for t, b in zip(times, breathe)],
        "UpperArm.L": [(t, euler(z=0.06 + 0.025 * b)) for t, b in zip(times, breathe)],
        "UpperArm.R": [(t, euler(z=-0.06 - 0.025 * b)) for t, b in zip(times, breathe)],
        "LowerArm.L": [(t, euler(x=-0.12)) for t in times],
        "LowerArm.R": [(t, euler(x=-0.12)) for t in times],
    }
    trans = [(t, (0.0, HIPS_Y - 0.006 * b, 0.0)) for t, b in zip(times, breathe)]
    return rot, trans


def clip_idle_neutral():
    times = [0.0, 0.75, 1.5, 2.25, 3.0]
    shift = [0.0, 1.0, 0.0, -1.0, 0.0]
    look = [0.0, 0.35, 0.0, -0.35, 0.0]
    rot = {
        "Hips": [(t, euler(z=0.035 * s)) for t, s in zip(times, shift)],
        "Spine": [(t, euler(z=-0.03 * s)) for t, s in zip(times, shift)],
        "Head": [(t, euler(x=0.05, y=l)) for t, l in zip(times, look)],
        "UpperLeg.L": [(t, euler(z=-0.035 * s)) for t, s in zip(times, shift)],
        "UpperLeg.R": [(t, euler(z=-0.035 * s)) for t, s in zip(times, shift)],
        "UpperArm.L": [(t, euler(z=0.05)) for t in times],
        "UpperArm.R": [(t, euler(z=-0.05)) for t in times],
        "LowerArm.L": [(t, euler(x=-0.15)) for t in times],
        "LowerArm.R": [(t, euler(x=-0.15)) for t in times],
    }
    trans = [(t, (0.02 * s, HIPS_Y, 0.0)) for t, s in zip(times, shift)]
    return rot, trans


def clip_wave():
    # The right arm stays raised and the forearm swings, so the clip loops.
    times = [0.25 * i for i in range(9)]
    rot = {
        "UpperArm.R": [(t, euler(z=-2.5, x=-0.2)) for t in times],
        "LowerArm.R": [(t, euler(z=(-0.45 if i % 2 else 0.35))) for i, t in enumerate(times)],
        "Hand.R": [(t, euler(z=(-0.2 if i % 2 else 0.2))) for i, t in enumerate(times)],
        "Chest": [(t, euler(z=0.05)) for t in times],
        "Head": [(t, euler(z=-0.04, x=0.06)) for t in times],
        "UpperArm.L": [(t, euler(z=0.06)) for t in times],
        "LowerArm.L": [(t, euler(x=-0.12)) for t in times],
    }
    trans = [(t, (0.0, HIPS_Y, 0.0)) for t in times]
    return rot, trans


def clip_interact():
    # Working at something in front: sweeping, wiping or turning a spanner.
    times = [0.0, 0.4, 0.8, 1.2, 1.6]
    reach = [0.0, 1.0, 0.0, 1.0, 0.0]
    twist = [0.0, 1.0, 0.0, -1.0, 0.0]
    # Knees bent for the lowered hips, the feet flat where they stood.
    hips = (0.0, HIPS_Y - 0.03, -0.02)
    thigh, knee, foot = legs_to_ground(hips[1], hips[2])
    rot = {
        "Spine": [(t, euler(x=0.22, y=0.15 * w)) for t, w in zip(times, twist)],
        "Head": [(t, euler(x=0.2)) for t in times],
        "UpperArm.L": [(t, euler(x=-0.85 - 0.3 * r, z=0.1)) for t, r in zip(times, reach)],
        "UpperArm.R": [(t, euler(x=-0.95 - 0.3 * (1.0 - r), z=-0.1)) for t, r in zip(times, reach)],
        "LowerArm.L": [(t, euler(x=-0.6 + 0.25 * r)) for t, r in zip(times, reach)],
        "LowerArm.R": [(t, euler(x=-0.6 + 0.25 * (1.0 - r))) for t, r in zip(times, reach)],
    }
    for s in ("L", "R"):
        rot["UpperLeg." + s] = [(t, euler(x=thigh)) for t in times]
        rot["LowerLeg." + s] = [(t, euler(x=knee)) for t in times]
        rot["Foot." + s] = [(t, euler(x=foot)) for t in times]
    trans = [(t, hips) for t in times]
    return rot, trans


SEAT_HIPS_Y = 0.51  # thighs' underside then rests 0.42 m up


def clip_sit_down():
    # Keys every 0.05 s while sitting down: between them the hips move in a
    # straight line while the legs turn, and sparse keys would sink the feet.
    times = [0.05 * i for i in range(9)] + [1.0]
    k = [min(1.0, 2.75 * t if t <= 0.2 else 0.55 + 2.25 * (t - 0.2)) for t in times]
    rot = {
        "UpperLeg.L": [(t, euler(x=-1.5708 * a)) for t, a in zip(times, k)],
        "UpperLeg.R": [(t, euler(x=-1.5708 * a)) for t, a in zip(times, k)],
        "LowerLeg.L": [(t, euler(x=1.5708 * a)) for t, a in zip(times, k)],
        "LowerLeg.R": [(t, euler(x=1.5708 * a)) for t, a in zip(times, k)],
        "Spine": [(t, euler(x=0.05 * a)) for t, a in zip(times, k)],
        "UpperArm.L": [(t, euler(x=-0.45 * a, z=0.08 * a)) for t, a in zip(times, k)],
        "UpperArm.R": [(t, euler(x=-0.45 * a, z=-0.08 * a)) for t, a in zip(times, k)],
        "LowerArm.L": [(t, euler(x=-0.85 * a)) for t, a in zip(times, k)],
        "LowerArm.R": [(t, euler(x=-0.85 * a)) for t, a in zip(times, k)],
    }
    # The shins stay upright, so the hips go down as the thighs turn and the
    # soles stay on the ground until the last 2.5 cm lift them onto the seat.
    low = HIP_DROP + SHIN + ANKLE_Y
    trans = [(t, (0.0, low + THIGH * math.cos(1.5708 * a) + (SEAT_HIPS_Y - low) * a, 0.0))
             for t, a in zip(times, k)]
    return rot, trans


def clips():
    return [
        ("Idle", clip_idle()),
        ("Walk", gait(1.0, swing=0.42, knee=0.75, arm=0.32, elbow=0.25, bob=0.025, lean=0.04)),
        ("Run", gait(0.72, swing=0.7, knee=1.2, arm=0.7, elbow=1.25, bob=0.05, lean=0.2)),
        ("Wave", clip_wave()),
        ("Interact", clip_interact()),
        ("Idle_Neutral", clip_idle_neutral()),
        ("SitDown", clip_sit_down()),
    ]


# ---------------------------------------------------------------------------
# Writing one character
# ---------------------------------------------------------------------------

EXCLUDED_FROM_SHIRT = ("eye", "gold", "black", "white", "vest")


def shirt_material(names, counts, worker_model):
    """The material the character library tints as the shirt (or None)."""
    best = None
    for i, name in enumerate(names):
        low = name.lower()
        if "skin" in low or any(w in low for w in ("hair", "eyebrow", "moustache", "beard")):
            continue
        if any(w in low for w in EXCLUDED_FROM_SHIRT):
            continue
        if best is None or counts[i] > counts[best]:
            best = i
    return None if worker_model or best is None else names[best]


def write_character(folder, name, body, colours):
    mesh = Mesh()
    body(mesh)
    names = [m for m in colours if m in mesh.groups]
    missing = set(mesh.groups) - set(colours)
    assert not missing, missing
    counts = [mesh.vertex_count(m) for m in names]
    worker_model = "trabajador" in name.lower()
    shirt = shirt_material(names, counts, worker_model)
    assert worker_model or shirt == "Shirt", (name, shirt, dict(zip(names, counts)))

    g = Glb()
    armature = g.node({"name": "Armature", "children": []}, root=True)
    joint_nodes = []
    for bone, parent, pos in BONES:
        local = pos if parent is None else sub(pos, POS[parent])
        joint_nodes.append(g.node({"name": bone, "translation": list(local)}))
    for i, (bone, parent, _) in enumerate(BONES):
        if parent is None:
            g.doc["nodes"][armature]["children"].append(joint_nodes[i])
        else:
            g.doc["nodes"][joint_nodes[BONE[parent]]].setdefault("children", []).append(joint_nodes[i])

    inverse_binds = []
    for _, _, pos in BONES:
        m = [1.0, 0, 0, 0, 0, 1.0, 0, 0, 0, 0, 1.0, 0, -pos[0], -pos[1], -pos[2], 1.0]
        inverse_binds.append(m)
    ibm = g.accessor(inverse_binds, "MAT4")
    g.doc["skins"] = [{"name": "Esqueleto", "joints": joint_nodes, "inverseBindMatrices": ibm,
                       "skeleton": joint_nodes[0]}]

    primitives = []
    for m in names:
        pos, nor, joi, wei, idx = mesh.groups[m]
        mat = g.material(m, colours[m], roughness=0.75 if m != "Eyes" else 0.2)
        primitives.append({
            "attributes": {
                "POSITION": g.accessor(pos, "VEC3", target=34962, bounds=True),
                "NORMAL": g.accessor(nor, "VEC3", target=34962),
                "JOINTS_0": g.accessor(joi, "VEC4", component=5123, target=34962),
                "WEIGHTS_0": g.accessor(wei, "VEC4", target=34962),
            },
            "indices": g.accessor(idx, "SCALAR", component=5125, target=34963),
            "material": mat,
        })
    g.doc["meshes"].append({"name": name, "primitives": primitives})
    g.node({"name": "Cuerpo", "mesh": 0, "skin": 0}, root=True)

    animations = []
    for clip_name, (rot, trans) in clips():
        channels, samplers = [], []

        def channel(bone, path, keys, kind):
            times = [k[0] for k in keys]
            values = [tuple(k[1]) for k in keys]
            samplers.append({"input": g.accessor(times, "SCALAR", bounds=True),
                             "output": g.accessor(values, kind), "interpolation": "LINEAR"})
            channels.append({"sampler": len(samplers) - 1,
                             "target": {"node": joint_nodes[BONE[bone]], "path": path}})

        channel("Hips", "translation", trans, "VEC3")
        for bone in sorted(rot, key=lambda b: BONE[b]):
            channel(bone, "rotation", rot[bone], "VEC4")
        animations.append({"name": clip_name, "channels": channels, "samplers": samplers})
    g.doc["animations"] = animations
    g.write(os.path.join(folder, name + ".glb"))
    return sum(counts)


# ---------------------------------------------------------------------------
# The hot-air balloon (static model for the building catalogue)
# ---------------------------------------------------------------------------


def write_balloon(path):
    mesh = Mesh()
    none = [(0, 1.0)]
    # Envelope: a lathed teardrop of 16 gores in two alternating fabrics.
    profile = [(0.0, 3.5), (0.75, 3.55), (1.3, 4.3), (2.4, 5.5), (3.4, 6.9), (3.95, 8.2), (4.05, 9.2),
               (3.75, 10.1), (3.0, 10.85), (1.75, 11.3), (0.0, 11.45)]
    gores = 16
    for k in range(gores):
        material = "Tela roja" if k % 2 == 0 else "Tela amarilla"
        a0 = 2.0 * math.pi * k / gores
        a1 = 2.0 * math.pi * (k + 1) / gores
        for i in range(len(profile) - 1):
            (r0, y0), (r1, y1) = profile[i], profile[i + 1]
            if i == 0:
                continue  # the mouth stays open
            quad = [(r0 * math.sin(a0), y0, r0 * math.cos(a0)), (r0 * math.sin(a1), y0, r0 * math.cos(a1)),
                    (r1 * math.sin(a1), y1, r1 * math.cos(a1)), (r1 * math.sin(a0), y1, r1 * math.cos(a0))]
            slope = (y1 - y0, -(r1 - r0))  # outward normal in the (r, y) plane
            ids = []
            for j, p in enumerate(quad):
                a = a0 if j in (0, 3) else a1
                n = (slope[0] * math.sin(a), slope[1], slope[0] * math.cos(a))
                ids.append(mesh.vertex(material, p, n, none))
            mesh.tri(material, ids[0], ids[1], ids[2])
            if r1 > 0.0:
                mesh.tri(material, ids[0], ids[2], ids[3])
    # Inside of the envelope, seen through the mouth.
    mesh.loft("Tela roja", [((0, 3.56, 0), 0.74, 0.74, none), ((0, 4.3, 0), 1.28, 1.28, none)], 16,
              cap_bottom=False, cap_top=False)
    inner = mesh.groups["Tela roja"]
    for t in range(len(inner[4]) - 3 * 32, len(inner[4]), 3):
        inner[4][t + 1], inner[4][t + 2] = inner[4][t + 2], inner[4][t + 1]
    for v in range(len(inner[1]) - 32, len(inner[1])):
        inner[1][v] = scale(inner[1][v], -1.0)
    # Basket, rim and load frame.
    mesh.box("Mimbre", (-0.65, 0.0, -0.65), (0.65, 1.05, 0.65), none)
    mesh.box("Cuero", (-0.7, 1.0, -0.7), (0.7, 1.12, 0.7), none)
    for sx in (-1.0, 1.0):
        for sz in (-1.0, 1.0):
            base = (sx * 0.6, 1.1, sz * 0.6)
            top = (sx * 0.7, 3.55, sz * 0.7)
            mesh.loft("Cuerda", [(base, 0.025, 0.025, none), (top, 0.025, 0.025, none)], 5)
            # The loft is vertical; lean it to the envelope mouth.
            group = mesh.groups["Cuerda"][0]
            for v in range(len(group) - 22, len(group)):
                p = group[v]
                f = (p[1] - base[1]) / (top[1] - base[1])
                group[v] = (p[0] + (top[0] - base[0]) * f, p[1], p[2] + (top[2] - base[2]) * f)
    mesh.box("Metal", (-0.35, 2.15, -0.35), (0.35, 2.35, 0.35), none)
    mesh.loft("Llama", [((0, 2.35, 0), 0.18, 0.18, none), ((0, 2.8, 0), 0.12, 0.12, none),
                        ((0, 3.25, 0), 0.0, 0.0, none)], 8, cap_top=False)

    g = Glb()
    materials = {
        "Tela roja": dict(colour=(0.78, 0.1, 0.08), roughness=0.7),
        "Tela amarilla": dict(colour=(0.95, 0.72, 0.1), roughness=0.7),
        "Mimbre": dict(colour=(0.55, 0.38, 0.2), roughness=0.95),
        "Cuero": dict(colour=(0.32, 0.2, 0.12), roughness=0.8),
        "Cuerda": dict(colour=(0.25, 0.22, 0.18), roughness=0.9),
        "Metal": dict(colour=(0.45, 0.45, 0.48), roughness=0.4, metallic=0.8),
        "Llama": dict(colour=(1.0, 0.55, 0.15), roughness=0.5, emissive=(1.0, 0.5, 0.1)),
    }
    primitives = []
    for name, spec in materials.items():
        pos, nor, _, _, idx = mesh.groups[name]
        mat = g.material(name, spec["colour"], roughness=spec["roughness"], metallic=spec.get("metallic", 0.0),
                         emissive=spec.get("emissive"))
        primitives.append({"attributes": {"POSITION": g.accessor(pos, "VEC3", target=34962, bounds=True),
                                          "NORMAL": g.accessor(nor, "VEC3", target=34962)},
                           "indices": g.accessor(idx, "SCALAR", component=5125, target=34963),
                           "material": mat})
    g.doc["meshes"].append({"name": "Globo aerostático", "primitives": primitives})
    g.node({"name": "Globo", "mesh": 0}, root=True)
    g.write(path)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    characters = os.path.join(root, "assets", "characters")
    for name, body, colours in CHARACTERS:
        vertices = write_character(characters, name, body, colours)
        print("%s.glb: %d vértices, %d huesos" % (name, vertices, len(BONES)))
    write_balloon(os.path.join(root, "assets", "models", "globo_aerostatico.glb"))
    print("globo_aerostatico.glb")


if __name__ == "__main__":
    main()
