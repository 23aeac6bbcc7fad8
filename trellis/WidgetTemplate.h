#pragma once
// A widget kind with two replaceable hooks: the paint hook draws it, the update hook runs at the
// end of each of its updates. Kinds install their painters here (Bar, Button, Label, ...).

#include "trellis/Widget.h"

#include <functional>
#include <utility>

namespace Kelo::Trellis {

template <typename Kind> class WidgetTemplate : public Widget {
public:
  using PaintHook = std::function<void(Kind& widget, const PaintContext& context)>;
  using UpdateHook = std::function<void(Kind& widget)>;

  void setPaintHook(PaintHook hook) { m_paintHook = std::move(hook); }
  void setUpdateHook(UpdateHook hook) { m_updateHook = std::move(hook); }

  void paint(const PaintContext& context) override
  {
    if (m_paintHook)
      m_paintHook(static_cast<Kind&>(*this), context);
  }
  void onUpdated() override
  {
    if (m_updateHook)
      m_updateHook(static_cast<Kind&>(*this));
  }

private:
  PaintHook m_paintHook;
  UpdateHook m_updateHook;
};

} // namespace Kelo::Trellis
