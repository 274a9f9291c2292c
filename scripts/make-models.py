#!/usr/bin/env python3
"""Writes the 3-D view's device models, resources/ZentaloMini.obj and
resources/Zentalo-V.obj: plain "v x y z" and "f a b c" lines only.

The mini node lies flat (thin along Z) with its long side along Y. The V
node stands with its long side along Z and its thin side along Y, so that a
-90 degree turn about X lays it flat."""
import math
import pathlib


class Mesh:
    def __init__(self):
        self.vertices = []
        self.faces = []

    def vertex(self, x, y, z):
        self.vertices.append((x, y, z))
        return len(self.vertices)

    def face(self, a, b, c):
        self.faces.append((a, b, c))

    def prism(self, outline, low, high, axis):
        """Extrudes a counter-clockwise outline (list of (u, v)) from low to
        high along axis 'z' (outline in x, y) or 'y' (outline in x, z)."""
        def point(u, v, w):
            return (u, v, w) if axis == 'z' else (u, w, v)
        bottom = [self.vertex(*point(u, v, low)) for u, v in outline]
        top = [self.vertex(*point(u, v, high)) for u, v in outline]
        centre_u = sum(u for u, _ in outline) / len(outline)
        centre_v = sum(v for _, v in outline) / len(outline)
        bottom_centre = self.vertex(*point(centre_u, centre_v, low))
        top_centre = self.vertex(*point(centre_u, centre_v, high))
        count = len(outline)
        flip = axis == 'y'  # (x, z) outlines turn the other way seen along +Y
        for i in range(count):
            j = (i + 1) % count
            if not flip:
                self.face(top_centre, top[i], top[j])
                self.face(bottom_centre, bottom[j], bottom[i])
                self.face(bottom[i], bottom[j], top[j])
                self.face(bottom[i], top[j], top[i])
            else:
                self.face(top_centre, top[j], top[i])
                self.face(bottom_centre, bottom[i], bottom[j])
                self.face(bottom[i], top[j], bottom[j])
                self.face(bottom[i], top[i], top[j])

    def write(self, path, title):
        lines = ["# " + title]
        lines += ["v %.5f %.5f %.5f" % v for v in self.vertices]
        lines += ["f %d %d %d" % f for f in self.faces]
        path.write_text("\n".join(lines) + "\n")


def rounded_rectangle(half_width, half_height, radius, steps):
    outline = []
    corners = [(half_width - radius, half_height - radius, 0), (-half_width + radius, half_height - radius, 90),
               (-half_width + radius, -half_height + radius, 180), (half_width - radius, -half_height + radius, 270)]
    for cx, cy, start in corners:
        for k in range(steps + 1):
            angle = math.radians(start + 90.0 * k / steps)
            outline.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return outline


def circle(cx, cy, radius, steps):
    return [(cx + radius * math.cos(2 * math.pi * k / steps), cy + radius * math.sin(2 * math.pi * k / steps))
            for k in range(steps)]


def mini():
    mesh = Mesh()
    mesh.prism(rounded_rectangle(15.0, 22.0, 5.0, 8), -5.0, 5.0, 'z')  # the case
    mesh.prism(circle(0.0, 12.0, 3.0, 24), 5.0, 6.5, 'z')              # the button
    mesh.prism(rounded_rectangle(6.0, 2.0, 1.0, 4), 5.0, 5.8, 'z')     # the label plate
    return mesh


def v_node():
    mesh = Mesh()
    mesh.prism(rounded_rectangle(18.0, 30.0, 4.0, 8), -7.0, 7.0, 'y')  # the case, long along Z
    mesh.prism(circle(10.0, 30.0, 2.5, 20), -2.5, 2.5, 'y')            # the connector
    mesh.prism(rounded_rectangle(2.0, 9.0, 1.5, 4), -8.5, -7.0, 'y')   # the rib on the front (-Y)
    return mesh


if __name__ == "__main__":
    resources = pathlib.Path(__file__).resolve().parent.parent / "resources"
    mini().write(resources / "ZentaloMini.obj", "mini node")
    v_node().write(resources / "Zentalo-V.obj", "V node")
