#!/usr/bin/env python3
"""Damaged model files for measuring the importer: small originals written here in a dozen
formats (and a few of about 1 MB), then mutants of each (truncations, bit flips, huge counts
in headers, and a side file that is a named pipe), and a real model of about 100 MB.

    scripts/damaged_models.py <folder> [--large]            writes the files (--large: and the
                                                            100 MB model)
    ... --measure before=<probe> after=<probe>              also runs each probe on each file
                                                            (import_probe.cpp built against a
                                                            build) and prints a table: seconds,
                                                            program and importer peak resident
                                                            MiB, and the message

The probe for a build folder B of a source tree S:
    g++ -std=c++20 -O1 -IS -IS/platform scripts/import_probe.cpp -LB/bin -lscenix -lplexo \
        -Wl,-rpath,B/bin -o probe
"""
import base64
import os
import random
import struct
import subprocess
import sys


def grid(n):
    """An n x n grid of vertices and its triangles."""
    verts = [(x * 0.1, y * 0.1, ((x * 7 + y * 3) % 5) * 0.01) for y in range(n) for x in range(n)]
    tris = []
    for y in range(n - 1):
        for x in range(n - 1):
            a = y * n + x
            tris += [(a, a + 1, a + n + 1), (a, a + n + 1, a + n)]
    return verts, tris


def obj(verts, tris):
    lines = ["mtllib model.mtl", "o Grid", "usemtl Red"] + ["v %g %g %g" % v for v in verts]
    lines += ["f %d %d %d" % (a + 1, b + 1, c + 1) for a, b, c in tris]
    return ("\n".join(lines) + "\n").encode()


MTL = b"newmtl Red\nKd 0.8 0.1 0.1\nNs 20\n"


def ply_ascii(verts, tris):
    head = ("ply\nformat ascii 1.0\nelement vertex %d\nproperty float x\nproperty float y\nproperty float z\n"
            "element face %d\nproperty list uchar int vertex_indices\nend_header\n" % (len(verts), len(tris)))
    body = "".join("%g %g %g\n" % v for v in verts) + "".join("3 %d %d %d\n" % t for t in tris)
    return (head + body).encode()


def ply_binary(verts, tris):
    head = ("ply\nformat binary_little_endian 1.0\nelement vertex %d\nproperty float x\nproperty float y\n"
            "property float z\nelement face %d\nproperty list uchar int vertex_indices\nend_header\n"
            % (len(verts), len(tris))).encode()
    return head + b"".join(struct.pack("<3f", *v) for v in verts) + b"".join(struct.pack("<B3i", 3, *t) for t in tris)


def stl_ascii(verts, tris):
    out = ["solid grid"]
    for a, b, c in tris:
        out += ["facet normal 0 0 1", "outer loop"] + ["vertex %g %g %g" % verts[i] for i in (a, b, c)] + ["endloop", "endfacet"]
    return ("\n".join(out + ["endsolid grid"]) + "\n").encode()


def stl_binary(verts, tris):
    body = b"".join(struct.pack("<12fH", 0, 0, 1, *verts[a], *verts[b], *verts[c], 0) for a, b, c in tris)
    return b"binary grid".ljust(80, b" ") + struct.pack("<I", len(tris)) + body


def off(verts, tris):
    return ("OFF\n%d %d 0\n" % (len(verts), len(tris)) + "".join("%g %g %g\n" % v for v in verts)
            + "".join("3 %d %d %d\n" % t for t in tris)).encode()


def collada(verts, tris):
    pos = " ".join("%g %g %g" % v for v in verts)
    idx = " ".join("%d %d %d" % t for t in tris)
    return ("""<?xml version="1.0" encoding="utf-8"?>
<COLLADA xmlns="http://www.collada.org/2005/11/COLLADASchema" version="1.4.1">
  <asset><unit name="meter" meter="1"/><up_axis>Y_UP</up_axis></asset>
  <library_effects><effect id="red-fx"><profile_COMMON><technique sid="common"><lambert><diffuse><color>0.8 0.1 0.1 1</color></diffuse></lambert></technique></profile_COMMON></effect></library_effects>
  <library_materials><material id="red" name="Red"><instance_effect url="#red-fx"/></material></library_materials>
  <library_geometries><geometry id="g" name="Grid"><mesh>
    <source id="g-pos"><float_array id="g-pos-array" count="%d">%s</float_array>
      <technique_common><accessor source="#g-pos-array" count="%d" stride="3"><param name="X" type="float"/><param name="Y" type="float"/><param name="Z" type="float"/></accessor></technique_common></source>
    <vertices id="g-vtx"><input semantic="POSITION" source="#g-pos"/></vertices>
    <triangles material="mat" count="%d"><input semantic="VERTEX" source="#g-vtx" offset="0"/><p>%s</p></triangles>
  </mesh></geometry></library_geometries>
  <library_visual_scenes><visual_scene id="scene"><node id="n" name="Grid"><instance_geometry url="#g"><bind_material><technique_common><instance_material symbol="mat" target="#red"/></technique_common></bind_material></instance_geometry></node></visual_scene></library_visual_scenes>
  <scene><instance_visual_scene url="#scene"/></scene>
</COLLADA>
""" % (3 * len(verts), pos, len(verts), len(tris), idx)).encode()


def gltf_parts(verts, tris):
    data = b"".join(struct.pack("<3f", *v) for v in verts)
    pos_len = len(data)
    data += b"".join(struct.pack("<3I", *t) for t in tris)
    lo = [min(v[k] for v in verts) for k in range(3)]
    hi = [max(v[k] for v in verts) for k in range(3)]
    doc = {"asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0]}], "nodes": [{"name": "Grid", "mesh": 0}],
           "meshes": [{"name": "Grid", "primitives": [{"attributes": {"POSITION": 0}, "indices": 1}]}],
           "buffers": [{"byteLength": len(data)}],
           "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": pos_len},
                           {"buffer": 0, "byteOffset": pos_len, "byteLength": len(data) - pos_len}],
           "accessors": [{"bufferView": 0, "componentType": 5126, "count": len(verts), "type": "VEC3", "min": lo, "max": hi},
                         {"bufferView": 1, "componentType": 5125, "count": 3 * len(tris), "type": "SCALAR"}]}
    return doc, data


def gltf(verts, tris):
    import json
    doc, data = gltf_parts(verts, tris)
    doc["buffers"][0]["uri"] = "data:application/octet-stream;base64," + base64.b64encode(data).decode()
    return json.dumps(doc).encode()


def glb(verts, tris):
    import json
    doc, data = gltf_parts(verts, tris)
    js = json.dumps(doc).encode()
    js += b" " * (-len(js) % 4)
    data += b"\0" * (-len(data) % 4)
    body = struct.pack("<I4s", len(js), b"JSON") + js + struct.pack("<I4s", len(data), b"BIN\0") + data
    return struct.pack("<4sII", b"glTF", 2, 12 + len(body)) + body


def chunk3ds(cid, payload):
    return struct.pack("<HI", cid, 6 + len(payload)) + payload


def max3ds(verts, tris):
    vl = chunk3ds(0x4110, struct.pack("<H", len(verts)) + b"".join(struct.pack("<3f", *v) for v in verts))
    fl = chunk3ds(0x4120, struct.pack("<H", len(tris)) + b"".join(struct.pack("<4H", a, b, c, 7) for a, b, c in tris))
    mesh = chunk3ds(0x4100, vl + fl)
    obj_ = chunk3ds(0x4000, b"Grid\0" + mesh)
    edit = chunk3ds(0x3D3D, chunk3ds(0x3D3E, struct.pack("<I", 3)) + obj_)
    return chunk3ds(0x4D4D, chunk3ds(0x0002, struct.pack("<I", 3)) + edit)


def directx(verts, tris):
    return ("xof 0303txt 0032\nMesh Grid {\n %d;\n%s;\n %d;\n%s;\n}\n" % (
        len(verts), ",\n".join(" %g;%g;%g;" % v for v in verts),
        len(tris), ",\n".join(" 3;%d,%d,%d;" % t for t in tris))).encode()


def ac3d(verts, tris):
    out = ["AC3Db", 'MATERIAL "red" rgb 0.8 0.1 0.1  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.5 0.5 0.5  shi 10  trans 0',
           "OBJECT world", "kids 1", "OBJECT poly", 'name "Grid"', "numvert %d" % len(verts)]
    out += ["%g %g %g" % v for v in verts] + ["numsurf %d" % len(tris)]
    for t in tris:
        out += ["SURF 0x10", "mat 0", "refs 3"] + ["%d 0 0" % i for i in t]
    return ("\n".join(out + ["kids 0"]) + "\n").encode()


def fbx_ascii(verts, tris):
    pv = ",".join("%g,%g,%g" % v for v in verts)
    pi = ",".join("%d,%d,%d" % (a, b, -c - 1) for a, b, c in tris)
    return ("""; FBX 7.4.0 project file
FBXHeaderExtension:  {
	FBXHeaderVersion: 1003
	FBXVersion: 7400
}
GlobalSettings:  {
	Version: 1000
}
Objects:  {
	Geometry: 1000, "Geometry::Grid", "Mesh" {
		Vertices: *%d {
			a: %s
		}
		PolygonVertexIndex: *%d {
			a: %s
		}
		GeometryVersion: 124
	}
	Model: 2000, "Model::Grid", "Mesh" {
		Version: 232
	}
}
Connections:  {
	C: "OO",2000,0
	C: "OO",1000,2000
}
""" % (3 * len(verts), pv, 3 * len(tris), pi)).encode()


FORMATS = [("obj", obj), ("ascii.ply", ply_ascii), ("binary.ply", ply_binary), ("ascii.stl", stl_ascii),
           ("binary.stl", stl_binary), ("off", off), ("dae", collada), ("gltf", gltf), ("glb", glb),
           ("3ds", max3ds), ("x", directx), ("ac", ac3d), ("fbx", fbx_ascii)]


def edit(data, old, new):
    at = data.find(old)
    return None if at < 0 else data[:at] + new + data[at + len(old):]


def mutants(name, data, flips, small):
    out = []
    cuts = sorted({22, len(data) // 3, 2 * len(data) // 3, len(data) - 1} if small else {len(data) // 3, 2 * len(data) // 3})
    if "ply" in name and small:
        cuts += [46, 55, 61]  # headers cut inside "property ..." lines
    for cut in cuts:
        if 0 < cut < len(data):
            out.append(("cut%d" % cut, data[:cut]))
    rnd = random.Random(len(data))
    for k in range(flips):
        b = bytearray(data)
        pos = rnd.randrange(len(b))
        b[pos] ^= 1 << rnd.randrange(8)
        out.append(("flip%d" % k, bytes(b)))
    huge = [(b"element vertex ", b"element vertex 3500000"), (b"element face ", b"element face 2000000000"),
            (b'count="', b'count="900000000'), (b'"count": ', b'"count": 3000000000'),
            (b'"byteLength": ', b'"byteLength": 4200000000'), (b"numvert ", b"numvert 2000000000"),
            (b"Vertices: *", b"Vertices: *2000000000")]
    for old, new in huge:
        e = edit(data, old, new)
        if e is not None and new:
            out.append(("huge_" + old.decode().strip(' :*="').replace(" ", "_"), e))
    if name == "glb":
        out.append(("huge_chunk", data[:12] + struct.pack("<I", 0x7FFFFFF0) + data[16:]))
    if name == "off":
        out.append(("huge_counts", data.replace(data.split(b"\n")[1], b"350000000 2000000000 0", 1)))
    if name == "3ds":
        at = data.find(struct.pack("<H", 0x4110))
        out.append(("huge_vertlist", data[:at + 2] + struct.pack("<I", 0x7FFFFFF0) + data[at + 6:]))
    return out


def write(folder):
    os.makedirs(folder, exist_ok=True)
    cases = []
    small = grid(12)
    large = grid(160)  # about 1 MB in the text formats
    for fmt, make in FORMATS:
        ext = fmt.split(".")[-1]
        for size, (verts, tris), flips in (("small", small, 10), ("1mb", large, 2)):
            data = make(verts, tris)
            if len(data) > (1 << 20) and size == "1mb":
                data = make(*grid(110))
            base = "%s_%s" % (size, fmt.replace(".", "_"))
            original = os.path.join(folder, base + "." + ext)
            with open(original, "wb") as f:
                f.write(data)
            cases.append(("original", original))
            for kind, bytes_ in mutants(fmt, data, flips, size == "small"):
                path = os.path.join(folder, "%s_%s.%s" % (base, kind, ext))
                with open(path, "wb") as f:
                    f.write(bytes_)
                cases.append((kind, path))
    with open(os.path.join(folder, "model.mtl"), "wb") as f:
        f.write(MTL)
    # An OBJ whose material file is a named pipe that nobody writes.
    pipe_folder = os.path.join(folder, "pipe")
    os.makedirs(pipe_folder, exist_ok=True)
    with open(os.path.join(pipe_folder, "piped.obj"), "wb") as f:
        f.write(obj(*small))
    if not os.path.exists(os.path.join(pipe_folder, "model.mtl")):
        os.mkfifo(os.path.join(pipe_folder, "model.mtl"))
    cases.append(("named pipe", os.path.join(pipe_folder, "piped.obj")))
    return cases


def write_large(folder):
    """A real model of about 100 MB: a binary-free OBJ grid."""
    path = os.path.join(folder, "large_100mb.obj")
    if not os.path.exists(path):
        n = 1300
        with open(path, "w") as f:
            f.write("o Terrain\n")
            for y in range(n):
                f.write("".join("v %.4f %.4f %.5f\n" % (x * 0.01, y * 0.01, ((x * 7 + y * 3) % 11) * 0.001) for x in range(n)))
            for y in range(n - 1):
                row = []
                for x in range(n - 1):
                    a = y * n + x + 1
                    row.append("f %d %d %d\nf %d %d %d\n" % (a, a + 1, a + n + 1, a, a + n + 1, a + n))
                f.write("".join(row))
    return path


def probe_line(probe, path, timeout):
    """seconds, program MiB, importer MiB, message"""
    try:
        r = subprocess.run([probe, path], capture_output=True, text=True, timeout=timeout)
        line = r.stdout.strip().splitlines()[-1] if r.stdout.strip() else "- - - exit %d" % r.returncode
    except subprocess.TimeoutExpired:
        line = "%d - - did not end within %d s (killed)" % (timeout, timeout)
    parts = line.split(" ", 3)
    return parts[:3] + [parts[3].replace(path, "<file>").replace("|", "/")[:140]]


def measure(cases, probes, timeout, workers):
    """Each probe on each case, the probes of one case one after the other."""
    from concurrent.futures import ThreadPoolExecutor
    head = "| file | bytes |" + "".join(" %s s | program MiB | importer MiB | message |" % name for name, _ in probes)
    print(head)
    print("|" + "---|" * (2 + 4 * len(probes)))
    def run(case):
        return case, [probe_line(probe, case[1], timeout) for _, probe in probes]
    with ThreadPoolExecutor(workers) as pool:
        for (kind, path), results in pool.map(run, cases):
            print("| %s | %d |" % (os.path.relpath(path, os.path.dirname(path) if "/pipe/" not in path else os.path.dirname(os.path.dirname(path))),
                                   os.path.getsize(path)) + "".join(" %s | %s | %s | %s |" % tuple(r) for r in results))
            sys.stdout.flush()


if __name__ == "__main__":
    folder = sys.argv[1]
    cases = write(folder)
    if "--large" in sys.argv:
        cases.append(("large", write_large(folder)))
    if "--measure" in sys.argv:
        # --measure name=probe [name=probe ...]
        probes = [tuple(a.split("=", 1)) for a in sys.argv[sys.argv.index("--measure") + 1:] if "=" in a]
        measure(cases, probes, int(os.environ.get("PROBE_TIMEOUT", "200")), int(os.environ.get("PROBE_JOBS", "3")))
    else:
        print("\n".join(p for _, p in cases))
