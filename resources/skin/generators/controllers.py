"""The three keyboard controllers (49, 61 and 88 keys), 95 x 72, seen from above the front-left
corner.

Each controller is drawn flat in its own coordinates (u along the keyboard, v from the back
towards the player, t down through the body) and projected with an affine view: a camera
turned 20 degrees to the left and looking 50 degrees down. SVG transforms do the projection,
so every part stays anti-aliased."""

import math

from svgframes import single, vertical_gradient

WIDTH, HEIGHT = 95, 72

_yaw, _pitch = math.radians(20), math.radians(50)
# Screen steps of one unit along u, v and t.
AXIS_U = (math.cos(_yaw), -math.sin(_yaw) * math.sin(_pitch))
AXIS_V = (math.sin(_yaw), math.cos(_yaw) * math.sin(_pitch))
AXIS_T = (0.0, math.cos(_pitch))

BLACK_NOTES = {1, 3, 6, 8, 10}  # C#, D#, F#, G#, A# within an octave starting at C

# Proportions of the three models, in keyboard units; the body is scaled to fill the picture.
MODELS = {
    "device": dict(keys=49, first_note=0, length=86, depth=28, thickness=6, left=17, right=2,
                   pads=True, knobs=8, expected=(29, 20)),
    "device-vntr-61": dict(keys=61, first_note=0, length=88, depth=25, thickness=5.5, left=11, right=1.8,
                           pads=False, knobs=8, expected=(36, 25)),
    "device-vntr-88": dict(keys=88, first_note=9, length=89, depth=21, thickness=5, left=7.5, right=1.5,
                           pads=False, knobs=9, expected=(52, 36)),
}


def key_layout(first_note, count):
    """White key count and, for every black key, the index of the white key boundary it sits on."""
    whites, blacks = 0, []
    for note in range(first_note, first_note + count):
        if note % 12 in BLACK_NOTES:
            blacks.append(whites)
        else:
            whites += 1
    return whites, blacks


def _matrix(axis_x, axis_y, origin):
    return (f"matrix({axis_x[0]:.5f} {axis_x[1]:.5f} {axis_y[0]:.5f} {axis_y[1]:.5f} "
            f"{origin[0]:.4f} {origin[1]:.4f})")


def _project(origin, u, v, t=0.0):
    return (origin[0] + u * AXIS_U[0] + v * AXIS_V[0] + t * AXIS_T[0],
            origin[1] + u * AXIS_U[1] + v * AXIS_V[1] + t * AXIS_T[1])


def _rect(x, y, width, height, fill, radius=0.0, extra=""):
    corner = f' rx="{radius}"' if radius else ""
    return f'<rect x="{x:.3f}" y="{y:.3f}" width="{width:.3f}" height="{height:.3f}"{corner} fill="{fill}"{extra}/>'


def controller(name):
    model = MODELS[name]
    whites, blacks = key_layout(model["first_note"], model["keys"])
    if (whites, len(blacks)) != model["expected"]:
        raise ValueError(f"{name}: {whites} white and {len(blacks)} black keys")
    length, depth, thickness = model["length"], model["depth"], model["thickness"]

    # Place the projected body in the middle of the picture, a little high to leave room for
    # its shadow.
    corners = [_project((0, 0), u, v, t) for u in (0, length) for v in (0, depth) for t in (0, thickness)]
    left = min(x for x, _ in corners)
    right = max(x for x, _ in corners)
    top = min(y for _, y in corners)
    bottom = max(y for _, y in corners)
    origin = ((WIDTH - (right - left)) / 2 - left, (HEIGHT - (bottom - top)) / 2 - top - 2)

    keybed_start, keybed_end = model["left"], length - model["right"]
    key_width = (keybed_end - keybed_start) / whites
    key_back = depth * 0.47  # where the keys begin, from the back edge
    key_front = depth - 0.7  # a thin lip of the body in front of the keys
    black_length = (key_front - key_back) * 0.62
    separator = min(0.3, key_width * 0.16)

    def draw(prefix):
        top_face = [
            _rect(0, 0, length, depth, f"url(#{prefix}body)", 1.6),
            # Back panel: a slightly lighter plate with the controls on it.
            _rect(1.2, 1.2, length - 2.4, key_back - 2.2, f"url(#{prefix}plate)", 1.0),
            # A thin blue light along the front of the plate.
            _rect(keybed_start, key_back - 0.9, keybed_end - keybed_start, 0.35, "#5aaef5", extra=' fill-opacity="0.85"'),
        ]
        top_face += _controls(model, key_back, keybed_start, keybed_end, prefix)
        # Pitch and modulation wheels in the left section.
        for index in range(2):
            wheel_u = 1.6 + index * (model["left"] * 0.22 + 1.4)
            top_face.append(_rect(wheel_u, key_back + 1.2, 2.2, key_front - key_back - 2.6, "#14171a", 0.8))
            top_face.append(_rect(wheel_u + 0.45, key_back + 1.8, 1.3, key_front - key_back - 3.8,
                                  f"url(#{prefix}wheel)", 0.6))
        # Keys: the white keys as one plate with fine separators, then the black keys.
        top_face.append(_rect(keybed_start, key_back, keybed_end - keybed_start, key_front - key_back,
                              f"url(#{prefix}ivory)"))
        top_face.append(_rect(keybed_start, key_back, keybed_end - keybed_start, 0.5, "#10232f",
                              extra=' fill-opacity="0.35"'))
        for boundary in range(1, whites):
            u = keybed_start + boundary * key_width
            top_face.append(_rect(u - separator / 2, key_back, separator, key_front - key_back, "#8f99a3"))
        for boundary in blacks:
            u = keybed_start + boundary * key_width
            black_width = key_width * 0.58
            top_face.append(_rect(u - black_width / 2, key_back, black_width, black_length, "#15181b"))
            top_face.append(_rect(u - black_width / 2, key_back + black_length - 0.7, black_width, 0.7,
                                  "#4b525a"))

        front_face = [
            _rect(0, 0, length, thickness, f"url(#{prefix}front)", 0.8),
            # The fronts of the white keys.
            _rect(keybed_start, 0, keybed_end - keybed_start, 1.3, "#dfe3e7"),
        ]
        left_face = [_rect(0, 0, depth, thickness, "#262b31", 0.8)]

        shadow_points = [_project(origin, u, v, thickness + 1.2) for u, v in
                         ((-1, -1), (length + 1, -1), (length + 2, depth + 2), (-1, depth + 2))]
        shadow = " ".join(f"{x:.2f},{y:.2f}" for x, y in shadow_points)
        front_origin = _project(origin, 0, depth)
        return "\n".join([
            "<defs>",
            vertical_gradient(f"{prefix}body", [(0, "#48505a"), (1, "#2d3339")]),
            vertical_gradient(f"{prefix}plate", [(0, "#3d444d"), (1, "#343a42")]),
            vertical_gradient(f"{prefix}front", [(0, "#2a3036"), (1, "#16191d")]),
            vertical_gradient(f"{prefix}ivory", [(0, "#e9edf0"), (0.25, "#ffffff"), (1, "#f4f6f8")]),
            vertical_gradient(f"{prefix}wheel", [(0, "#8a939c"), (0.5, "#c9d0d6"), (1, "#6d7680")]),
            f'<filter id="{prefix}blur" x="-0.2" y="-0.4" width="1.4" height="1.8">'
            '<feGaussianBlur stdDeviation="1.6"/></filter>',
            "</defs>",
            f'<polygon points="{shadow}" fill="#10232f" fill-opacity="0.28" filter="url(#{prefix}blur)"/>',
            f'<g transform="{_matrix(AXIS_V, AXIS_T, origin)}">', *left_face, "</g>",
            f'<g transform="{_matrix(AXIS_U, AXIS_T, front_origin)}">', *front_face, "</g>",
            f'<g transform="{_matrix(AXIS_U, AXIS_V, origin)}">', *top_face, "</g>",
        ])

    return single(WIDTH, HEIGHT, draw,
                  f"Keyboard controller with {model['keys']} keys ({whites} white, {len(blacks)} black)")


def _controls(model, key_back, keybed_start, keybed_end, prefix):
    """Display, knobs and (on the small model) pads on the back plate."""
    parts = []
    row = key_back * 0.5
    # Display
    display_u = keybed_start + 1.0
    parts.append(_rect(display_u, row - 2.4, 9.5, 4.8, "#0c1620", 0.6))
    parts.append(_rect(display_u + 1.0, row - 1.3, 6.0, 0.6, "#64b5f6"))
    parts.append(_rect(display_u + 1.0, row + 0.3, 4.2, 0.6, "#64b5f6", extra=' fill-opacity="0.6"'))
    # Knobs
    knob_u = display_u + 13.5
    knob_step = 3.6
    for index in range(model["knobs"]):
        u = knob_u + index * knob_step
        parts.append(f'<circle cx="{u:.3f}" cy="{row:.3f}" r="1.35" fill="#1a1e22"/>')
        parts.append(f'<circle cx="{u:.3f}" cy="{row - 0.15:.3f}" r="1.0" fill="#7b848d"/>')
    # Pads (2 x 4) or a row of buttons towards the right end.
    end = keybed_end - 2.0
    if model["pads"]:
        pad, gap = 3.0, 0.8
        for column in range(4):
            for line in range(2):
                u = end - (4 - column) * (pad + gap)
                v = row - pad - gap / 2 + line * (pad + gap)
                parts.append(_rect(u, v, pad, pad, "#5f9fd8" if (column + line) % 3 else "#e58a3a", 0.5,
                                   ' fill-opacity="0.9"'))
    else:
        for index in range(4):
            u = end - (4 - index) * 2.6
            parts.append(_rect(u, row - 0.9, 1.8, 1.8, "#1a1e22", 0.4))
            parts.append(_rect(u + 0.25, row - 0.75, 1.3, 1.2, "#6f7881", 0.3))
    return parts
