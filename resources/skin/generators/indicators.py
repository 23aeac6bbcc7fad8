"""The status icon (ok, attention) and the busy wheel."""

import math

from svgframes import stacked, vertical_gradient


def status_icon(size=25):
    """Drawn on a 25-unit grid and scaled to `size` pixels (25 for the message panel, 16 for
    the small variant)."""
    centre = 25 / 2
    scale = size / 25

    def badge(top, bottom, rim, glyph):
        def draw(prefix):
            return "\n".join([
                "<defs>",
                vertical_gradient(f"{prefix}face", [(0, top), (1, bottom)]),
                vertical_gradient(f"{prefix}sheen", [(0, "#ffffff", 0.28), (1, "#ffffff", 0)]),
                "</defs>",
                f'<g transform="scale({scale})">',
                f'<circle cx="{centre}" cy="{centre}" r="11.5" fill="url(#{prefix}face)" stroke="{rim}"/>',
                f'<ellipse cx="{centre}" cy="7.6" rx="7.6" ry="4.6" fill="url(#{prefix}sheen)"/>',
                glyph,
                "</g>",
            ])

        return draw

    tick = ('<path d="M7.4 12.9 L11 16.4 L17.8 8.9" fill="none" stroke="#ffffff" stroke-width="2.6" '
            'stroke-linecap="round" stroke-linejoin="round"/>')
    mark = ('<path d="M12.5 6.6 V13.8" stroke="#ffffff" stroke-width="2.8" stroke-linecap="round"/>'
            '<circle cx="12.5" cy="17.9" r="1.65" fill="#ffffff"/>')
    frames = [
        badge("#4cc27a", "#268a4c", "#1f7a41", tick),   # ok
        badge("#f5ab45", "#e07a1c", "#c96a14", mark),   # error and info: attention
    ]
    return stacked(size, size, frames, "Status icon: ok (a tick), then attention (an exclamation mark)")


def busy_wheel():
    """Twelve spokes whose brightness trails the leading one; each frame turns it by 30 degrees
    clockwise."""
    size, spokes = 29, 12
    centre = size / 2
    inner, outer, width = 6.2, 12.4, 2.6

    def frame(step):
        def draw(prefix):
            lines = []
            for spoke in range(spokes):
                # The leading spoke is the one at `step`; those behind it fade out.
                age = (step - spoke) % spokes
                opacity = max(0.16, 1.0 - age * 0.12)
                angle = math.radians(spoke * 360 / spokes - 90)
                x1, y1 = centre + inner * math.cos(angle), centre + inner * math.sin(angle)
                x2, y2 = centre + outer * math.cos(angle), centre + outer * math.sin(angle)
                lines.append(f'<line x1="{x1:.3f}" y1="{y1:.3f}" x2="{x2:.3f}" y2="{y2:.3f}" '
                             f'stroke="#2f80c8" stroke-opacity="{opacity:.3f}" stroke-width="{width}" '
                             'stroke-linecap="round"/>')
            return "\n".join(lines)

        return draw

    return stacked(size, size, [frame(step) for step in range(spokes)],
                   "Busy wheel: twelve frames, each turned 30 degrees clockwise from the one before")
