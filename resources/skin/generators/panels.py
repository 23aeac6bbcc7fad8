"""Frames of the status panel, the value boxes and the two button looks.

Every one of these pictures may be stretched as nine slices, whose edges and middle are
repeated: so each stays even along its width (gradients run only from top to bottom) and its
rounded corners fit inside the fixed borders the style sheet gives it."""

from svgframes import rounded, stacked, vertical_gradient

# Status panel, 570 x 71, fixed borders 6; frames in the order the sheet selects them.
STATUS_LOOKS = [
    # (name, fill top, fill bottom, border, accent stripe)
    ("error", "#fdf3f2", "#fbe9e7", "#efc3bd", "#d9534a"),
    ("ok", "#f2faf4", "#e6f4ea", "#bfe0c9", "#2f9e5c"),
    ("info", "#f2f7fc", "#e7f0f9", "#c3d7ea", "#2f80c8"),
]


def status_panel():
    width, height, radius = 570, 71, 6

    def frame(look):
        _, top, bottom, border, accent = look

        def draw(prefix):
            return "\n".join([
                "<defs>",
                vertical_gradient(f"{prefix}face", [(0, top), (1, bottom)]),
                f'<clipPath id="{prefix}clip">{rounded(0.5, 0.5, width - 1, height - 1, radius)}</clipPath>',
                "</defs>",
                rounded(0.5, 0.5, width - 1, height - 1, radius, fill=f"url(#{prefix}face)"),
                # The stripe stays inside the fixed left border.
                f'<rect x="0" y="0" width="4" height="{height}" fill="{accent}" clip-path="url(#{prefix}clip)"/>',
                f'<rect x="4" y="1" width="{width - 10}" height="1" fill="#ffffff" fill-opacity="0.7"/>',
                rounded(0.5, 0.5, width - 1, height - 1, radius, fill="none", stroke=border),
            ])

        return draw

    return stacked(width, height, [frame(look) for look in STATUS_LOOKS],
                   "Information panel: error, ok and info looks, a coloured stripe at the left")


# Value boxes, 80 x 18, four frames: neutral, success, fail (an older firmware), dimmed.
VALUE_LOOKS = [
    ("neutral", "#edf1f4", "#f9fafb", "#c8d1d9"),
    ("success", "#e2f3e7", "#f2faf4", "#96cda8"),
    ("fail", "#fbe4e0", "#fdf3f1", "#e4a39b"),
    ("dimmed", "#f3f4f5", "#f7f8f9", "#dde1e5"),
]


def value_box():
    width, height = 80, 18

    def frame(look):
        _, top, bottom, border = look

        def draw(prefix):
            return "\n".join([
                "<defs>",
                vertical_gradient(f"{prefix}face", [(0, top), (1, bottom)]),
                "</defs>",
                # A two-pixel radius: the serial number's box is stretched with 2-pixel borders.
                rounded(0.5, 0.5, width - 1, height - 1, 2, fill=f"url(#{prefix}face)", stroke=border),
                f'<rect x="2" y="1" width="{width - 4}" height="1" fill="#10232f" fill-opacity="0.05"/>',
            ])

        return draw

    return stacked(width, height, [frame(look) for look in VALUE_LOOKS],
                   "Value box of a revision or serial number: neutral, success, fail and dimmed")


# Buttons, 120 x 33, frames: normal, selected, down, selected and down, over, selected and
# over, disabled. Each look: (fill top, fill bottom, border, bottom edge, pressed).
BUTTON_LOOKS = [
    ("#ffffff", "#edf1f4", "#bfc9d2", "#a9b5bf", False),
    ("#eaf3fc", "#d9e8f6", "#98b9d8", "#86a9c9", False),
    ("#e1e7ec", "#eef2f5", "#a9b5bf", "#bfc9d2", True),
    ("#d7e5f3", "#e6eff8", "#89add0", "#9dbcda", True),
    ("#ffffff", "#eaf2fa", "#8fb0cf", "#7d9fbf", False),
    ("#f1f7fd", "#dfecf8", "#7aa3cb", "#6b94bd", False),
    ("#f7f8f9", "#f7f8f9", "#dde2e6", "#dde2e6", False),
]

# The focused (default) button keeps the frames but draws a blue ring and a cooler face.
FOCUS_RING = "#2f80c8"


def button(focus):
    width, height, radius = 120, 33, 5

    def frame(index, look):
        top, bottom, border, edge, pressed = look
        disabled = index == 6
        ring = focus and not disabled

        def draw(prefix):
            face_top, face_bottom = top, bottom
            if ring and not pressed:
                face_top, face_bottom = ("#fbfdff", "#e9f2fb") if index == 0 else (top, bottom)
            parts = [
                "<defs>",
                vertical_gradient(f"{prefix}face", [(0, face_top), (1, face_bottom)]),
                vertical_gradient(f"{prefix}edge", [(0, border), (1, edge)]),
                "</defs>",
                # Border as a gradient-filled outer shape with the face inset by one pixel: crisp
                # at both scales.
                rounded(0, 0, width, height, radius, fill=f"url(#{prefix}edge)"),
                rounded(1, 1, width - 2, height - 2, radius - 1, fill=f"url(#{prefix}face)"),
            ]
            if pressed:
                parts.append(f'<rect x="3" y="1" width="{width - 6}" height="2" fill="#10232f" fill-opacity="0.08"/>')
            elif not disabled:
                parts.append(f'<rect x="3" y="1" width="{width - 6}" height="1" fill="#ffffff" fill-opacity="0.9"/>')
            if ring:
                parts.append(rounded(0.75, 0.75, width - 1.5, height - 1.5, radius - 0.5,
                                     fill="none", stroke=FOCUS_RING, stroke_width=1.5))
                parts.append(rounded(2.25, 2.25, width - 4.5, height - 4.5, radius - 2,
                                     fill="none", stroke=FOCUS_RING, stroke_opacity=0.25))
            return "\n".join(parts)

        return draw

    looks = [frame(index, look) for index, look in enumerate(BUTTON_LOOKS)]
    what = "focused push button" if focus else "push button"
    return stacked(width, height, looks,
                   f"{what}: normal, selected, down, selected+down, over, selected+over, disabled")
