#pragma once
// The drop side of a widget: drop handlers registered with it are asked in turn whether they take
// a drag that is over the widget; the first that does receives the drop or the leave.

#include "facet/loop/EventTarget.h"

#include <memory>
#include <vector>

namespace Kelo::Trellis {

class IDropHandler {
public:
  virtual ~IDropHandler() = default;
  // The drag (its record as the window sent it) is over the widget: true to take it.
  virtual bool acceptsDrag(void* dragData) = 0;
  virtual void drop(void* dragData) = 0;
  virtual void dragLeft() = 0;
};

class DragDropEventTarget : public Facet::EventTarget {
public:
  // A widget destroyed in the middle of a drag is forgotten by the window it was over.
  ~DragDropEventTarget() override;

  void addDropHandler(std::shared_ptr<IDropHandler> handler);
  // Kept: a handler that ends before its widget must be taken out; the updater's never do.
  void removeDropHandler(const IDropHandler* handler);

  // DragOver, Drop and DragLeave; every other event is not handled.
  bool onEvent(uint32_t type, void* data, void* source) override;
  // DragLeave tells the handler that took the drag.
  void onNotify(uint32_t type, void* data, void* source) override;

private:
  std::vector<std::shared_ptr<IDropHandler>> m_dropHandlers;
  std::shared_ptr<IDropHandler> m_dragHandler; // the one that took the drag in progress
};

} // namespace Kelo::Trellis
