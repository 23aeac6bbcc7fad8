#pragma once
// The bits of a widget's flag word. A new widget starts with WidgetFlag::Initial.

#include <cstdint>

namespace Kelo::Trellis::WidgetFlag {

constexpr uint32_t Visible = 0x1;             // own setting
constexpr uint32_t Attached = 0x2;            // shown in its pane; kept by the update pass
constexpr uint32_t EffectivelyVisible = 0x4;  // visible and the parent effectively visible
constexpr uint32_t Painted = 0x8;             // takes part in hit testing and painting
constexpr uint32_t Enabled = 0x10;            // own setting
constexpr uint32_t EffectivelyEnabled = 0x20; // the parent is enabled and effectively enabled
constexpr uint32_t Selected = 0x40;
constexpr uint32_t HoverRepaint = 0x80;       // repaint when hovered or pressed changes
constexpr uint32_t Focusable = 0x100;
constexpr uint32_t HoverFollowsPress = 0x200; // while pressed, hover follows the pointer
constexpr uint32_t InputCapable = 0x400;      // receives keys before the focus chain
constexpr uint32_t ExplicitPosition = 0x800;  // left alone by automatic layout
constexpr uint32_t RepaintParent = 0x1000;    // a change repaints the parent as well
constexpr uint32_t PaintBackground = 0x2000;  // painted before the children
constexpr uint32_t PaintForeground = 0x4000;  // painted after the children
constexpr uint32_t RectChanged = 0x8000;      // within the current update pass
constexpr uint32_t ShapeIsRect = 0x20000;
constexpr uint32_t ShapeIsContent = 0x40000; // the rectangle less the inner margins
constexpr uint32_t StyleStale = 0x80000;     // the style must be applied again
constexpr uint32_t FrameTicks = 0x100000;    // takes part in per-frame ticks
constexpr uint32_t FrameTickPending = 0x200000;

constexpr uint32_t Initial = 0x8303D;
static_assert(Initial == (Visible | EffectivelyVisible | Painted | Enabled | EffectivelyEnabled | RepaintParent |
                          PaintBackground | StyleStale));

} // namespace Kelo::Trellis::WidgetFlag
