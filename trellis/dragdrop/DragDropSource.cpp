#include "trellis/dragdrop/DragDropSource.h"

#include "facet/dragdrop/NOPDragDropDelegate.h"
#include "facet/loop/AppModule.h"
#include "facet/loop/Application.h"

namespace Kelo::Trellis {

Facet::IDragDropDelegate& DragDropSource::dragDropDelegate()
{
  // Widgets also live in tests and tools that run no application.
  static Facet::NOPDragDropDelegate nothing;
  Facet::Application* application = Facet::currentApplication();
  return application ? application->dragDropDelegate() : nothing;
}

} // namespace Kelo::Trellis
