#!/usr/bin/env python3
"""Reads a Boost binary archive of property values and prints one value per line.

Written from the archive layouts alone, as a second reader that checks what the program
writes. The archive may start with Boost's header or have none; it then holds a sequence
of property values (boost::any), each a type name and, for a registered name, the value.

Output: "name:value" for each property value ("empty" and "unknown" alone), with texts as
JSON strings (wide texts prefixed by L), lists in [], sets and maps in {}, pairs in (),
the math vectors as vecN(...), curves as curve(keys, weighted, pre, post) and bitmaps as
bmp(width, height, enum_a, enum_b, hex of the decompressed pixel bytes).
"""

import json
import struct
import sys
import zlib


class ArchiveError(Exception):
    pass


class Reader:
    def __init__(self, data):
        self.data = data
        self.pos = 0
        self.classes = {}   # class key -> (tracking, version), from its first preamble
        self.objects = []   # tracked objects in the order of their object ids

    # -- primitives --------------------------------------------------------------------
    def take(self, n):
        if self.pos + n > len(self.data):
            raise ArchiveError("read past the end at byte %d" % self.pos)
        chunk = self.data[self.pos:self.pos + n]
        self.pos += n
        return chunk

    def unpack(self, fmt):
        return struct.unpack("<" + fmt, self.take(struct.calcsize("<" + fmt)))[0]

    def bool(self):
        b = self.unpack("B")
        if b > 1:
            raise ArchiveError("bool byte %d" % b)
        return b == 1

    def narrow(self):
        return self.take(self.unpack("Q")).decode("utf-8", "surrogateescape")

    def wide(self):
        n = self.unpack("Q")
        return Wide(self.take(2 * n).decode("utf-16-le", "surrogatepass"))

    def count(self):
        return self.unpack("Q")

    def item_version(self):
        return self.unpack("I")

    # -- objects with class information ------------------------------------------------
    def obj(self, key, body):
        if key not in self.classes:
            tracking = self.unpack("b")
            version = self.unpack("I")
            self.classes[key] = (tracking, version)
        tracking, version = self.classes[key]
        if not tracking:
            return body(version)
        oid = self.unpack("I")
        if oid < len(self.objects):
            return self.objects[oid]   # a reference to an object read before
        slot = len(self.objects)
        self.objects.append(None)
        value = body(version)
        self.objects[slot] = value
        return value

    def collection(self, read_item):
        n = self.count()
        self.item_version()
        return [read_item() for _ in range(n)]

    def raw_vector(self, fmt):
        n = self.count()
        size = struct.calcsize("<" + fmt)
        return list(struct.unpack("<%d%s" % (n, fmt), self.take(n * size)))


class Wide(str):
    pass


class Vec(tuple):
    pass


class Pair(tuple):
    pass


class Curve(tuple):
    pass


class Key(tuple):
    pass


class Bitmap(tuple):
    pass


class Any:
    def __init__(self, name, value=None):
        self.name, self.value = name, value


# -- the registered value types ---------------------------------------------------------
def prim(fmt):
    return lambda r: r.unpack(fmt)


def vec(key, fmt, n):
    return lambda r: r.obj(key, lambda v: Vec(r.unpack(fmt) for _ in range(n)))


def class_vector(key, item):
    return lambda r: r.obj(key, lambda v: r.collection(lambda: item(r)))


def pair(key, first, second):
    return lambda r: r.obj(key, lambda v: Pair((first(r), second(r))))


def raw(fmt):
    return lambda r: r.raw_vector(fmt)


def any_value(r):
    return r.obj("any", lambda v: read_property(r))


def parameter_map(r):
    entry = pair("pair<const string,any>", Reader.narrow, any_value)
    return r.obj("map<string,any>", lambda v: dict(r.collection(lambda: entry(r))))


def int_int_map(r):
    entry = pair("pair<const int,int>", prim("i"), prim("i"))
    return r.obj("map<int,int>", lambda v: dict(r.collection(lambda: entry(r))))


def bitmap(r):
    def body(version):
        width, height, a, b = (r.unpack("i") for _ in range(4))
        if version > 2:
            raise ArchiveError("bitmap version %d" % version)
        if version < 2:
            bits = bytes(r.raw_vector("B"))
        else:
            size = r.unpack("I")
            block = bytes(r.raw_vector("B"))
            bits = zlib.decompress(block) if block else b""
            if len(bits) != size:
                raise ArchiveError("bitmap holds %d bytes, not %d" % (len(bits), size))
        return Bitmap((width, height, a, b, bits))
    return r.obj("bmp_image", body)


def curve(r):
    def key(v):
        return Key(r.unpack(f) for f in "ddiidddd")

    def body(v):
        keys = r.obj("vector<key>", lambda _: r.collection(lambda: r.obj("key", key)))
        return Curve((keys, r.bool(), r.unpack("i"), r.unpack("i")))
    return r.obj("curve", body)


vec4f = vec("vec4f", "f", 4)
vec2d = vec("vec2d", "d", 2)
vec3d = vec("vec3d", "d", 3)

TYPES = {
    "bool": Reader.bool,
    "float": prim("f"),
    "double": prim("d"),
    "int": prim("i"),
    "uint": prim("I"),
    "size_t": prim("Q"),
    "string": Reader.narrow,
    "wstring": Reader.wide,
    "float_vector": raw("f"),
    "float_vector_vector": class_vector("vector<vector<float>>", raw("f")),
    "int_vector": raw("i"),
    "uint_vector": raw("I"),
    "long_vector": raw("i"),
    "ulong_vector": raw("I"),
    "int_set": lambda r: set(r.collection(lambda: r.unpack("i"))),
    "vec2i": vec("vec2i", "i", 2),
    "vec2f": vec("vec2f", "f", 2),
    "vec3f": vec("vec3f", "f", 3),
    "vec4f": vec4f,
    "vec2d": vec2d,
    "vec2d_vector": class_vector("vector<vec2d>", vec2d),
    "vec3d": vec3d,
    "vec4d": vec("vec4d", "d", 4),
    "vec4f_float_pair": pair("pair<vec4f,float>", vec4f, prim("f")),
    "parameter_map_vector": class_vector("vector<map<string,any>>", parameter_map),
    "parameter_map": parameter_map,
    "string_string_pair_vector": class_vector(
        "vector<pair<string,string>>", pair("pair<string,string>", Reader.narrow, Reader.narrow)),
    "wstring_string_pair_vector": class_vector(
        "vector<pair<wstring,string>>", pair("pair<wstring,string>", Reader.wide, Reader.narrow)),
    "wstring_wstring_pair_vector": class_vector(
        "vector<pair<wstring,wstring>>", pair("pair<wstring,wstring>", Reader.wide, Reader.wide)),
    "wstring_vector": class_vector("vector<wstring>", Reader.wide),
    "string_vector": class_vector("vector<string>", Reader.narrow),
    "string_set": lambda r: r.obj("set<string>", lambda v: set(r.collection(r.narrow))),
    "double_vector": raw("d"),
    "vec3d_vector": class_vector("vector<vec3d>", vec3d),
    "double_vector_vector": class_vector("vector<vector<double>>", raw("d")),
    "string_float_pair": pair("pair<string,float>", Reader.narrow, prim("f")),
    "wstring_float_pair": pair("pair<wstring,float>", Reader.wide, prim("f")),
    "string_any_pair_vector": class_vector(
        "vector<pair<wstring,any>>", pair("pair<wstring,any>", Reader.wide, any_value)),
    "any_vector": class_vector("vector<any>", any_value),
    "interpolation_curve_builder_d": curve,
    "int_int_map": int_int_map,
    "bmp_image": bitmap,
    "vec4f_bmp_image_pair": pair("pair<vec4f,bmp_image>", vec4f, bitmap),
}


def read_property(r):
    name = r.narrow()
    if name in ("empty", "unknown"):
        return Any(name)
    if name not in TYPES:
        raise ArchiveError("unknown type name %r" % name)
    return Any(name, TYPES[name](r))


def read_header(r):
    """Skips Boost's archive header when there is one."""
    signature = b"serialization::archive"
    if r.data[:8] != struct.pack("<Q", len(signature)) or r.data[8:8 + len(signature)] != signature:
        return
    r.take(8 + len(signature))
    r.unpack("H")                                  # library version
    sizes = r.take(4)                              # int, long, float, double
    if sizes[0] != 4 or sizes[2] != 4 or sizes[3] != 8 or r.unpack("i") != 1:
        raise ArchiveError("archive of another platform")


# -- printing ---------------------------------------------------------------------------
def show(value):
    if isinstance(value, Any):
        return value.name if value.value is None else "%s:%s" % (value.name, show(value.value))
    if isinstance(value, bool):
        return "true" if value else "false"
    if isinstance(value, Wide):
        return "L" + json.dumps(str(value))
    if isinstance(value, str):
        return json.dumps(value)
    if isinstance(value, (int, float)):
        return repr(value)
    if isinstance(value, Vec):
        return "vec%d(%s)" % (len(value), ", ".join(show(c) for c in value))
    if isinstance(value, Key):
        return "key(%s)" % ", ".join(show(c) for c in value)
    if isinstance(value, Curve):
        return "curve(%s)" % ", ".join(show(c) for c in value)
    if isinstance(value, Bitmap):
        return "bmp(%s, %s)" % (", ".join(show(c) for c in value[:4]), value[4].hex())
    if isinstance(value, Pair):
        return "(%s, %s)" % (show(value[0]), show(value[1]))
    if isinstance(value, list):
        return "[%s]" % ", ".join(show(v) for v in value)
    if isinstance(value, set):
        return "{%s}" % ", ".join(show(v) for v in sorted(value))
    if isinstance(value, dict):
        return "{%s}" % ", ".join("%s: %s" % (show(k), show(value[k])) for k in sorted(value))
    raise TypeError(type(value))


def main(path):
    with open(path, "rb") as f:
        r = Reader(f.read())
    read_header(r)
    while r.pos < len(r.data):
        print(show(any_value(r)))


if __name__ == "__main__":
    try:
        main(sys.argv[1])
    except ArchiveError as e:
        print("error: %s" % e, file=sys.stderr)
        sys.exit(1)
