"""Small helpers shared by the picture generators: one SVG document whose frames are stacked
from top to bottom, as animated pictures store them."""


def stacked(width, frame_height, frames, comment):
    """An SVG document of len(frames) frames, each `width` x `frame_height`, stacked vertically.

    `frames` holds one callable per frame; it is given a prefix that keeps its definition ids
    apart from the other frames' and returns the frame's SVG elements.
    """
    height = frame_height * len(frames)
    parts = [
        '<?xml version="1.0" encoding="UTF-8"?>',
        f"<!-- {comment} -->",
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}">',
    ]
    for index, frame in enumerate(frames):
        parts.append(f'<g id="frame{index}" transform="translate(0 {index * frame_height})">')
        parts.append(frame(f"f{index}"))
        parts.append("</g>")
    parts.append("</svg>")
    return "\n".join(parts) + "\n"


def single(width, height, body, comment):
    return stacked(width, height, [lambda prefix: body(prefix)], comment)


def vertical_gradient(gradient_id, stops):
    """A top-to-bottom linear gradient; `stops` are (offset, colour[, opacity])."""
    lines = [f'<linearGradient id="{gradient_id}" x1="0" y1="0" x2="0" y2="1">']
    for stop in stops:
        offset, colour = stop[0], stop[1]
        opacity = f' stop-opacity="{stop[2]}"' if len(stop) > 2 else ""
        lines.append(f'<stop offset="{offset}" stop-color="{colour}"{opacity}/>')
    lines.append("</linearGradient>")
    return "\n".join(lines)


def rounded(x, y, width, height, radius, **attributes):
    """A rounded rectangle; attribute names use "_" for "-" (stroke_width -> stroke-width)."""
    extra = "".join(f' {name.replace("_", "-")}="{value}"' for name, value in attributes.items())
    return f'<rect x="{x}" y="{y}" width="{width}" height="{height}" rx="{radius}"{extra}/>'
