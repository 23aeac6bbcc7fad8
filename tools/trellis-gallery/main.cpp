// trellis-gallery: the standard widgets in a real window. It prints where its buttons are and
// every click it counts, one line each, so that a script can drive it.
#include "GallerySheet.h"
#include "GalleryWindow.h"

#include "facet/Init.h"
#include "facet/loop/AppModule.h"
#include "facet/loop/Application.h"
#include "trellis/Init.h"
#include "trellis/style/StyleSheet.h"

#include <memory>

namespace {

using namespace Kelo;

class GalleryApplication : public Facet::Application {
public:
  bool init() override
  {
    if (!Application::init())
      return false;
    setApplicationName("Trellis gallery");
    Trellis::StyleSheet* sheet = Trellis::globalStyleSheet();
    if (sheet == nullptr || !sheet->loadString(Gallery::kGalleryStyleSheet))
      return false;
    m_window = std::make_unique<Gallery::GalleryWindow>();
    return m_window->open();
  }
  void shutdown(bool initSucceeded) override
  {
    m_window.reset();
    Application::shutdown(initSucceeded);
  }

private:
  std::unique_ptr<Gallery::GalleryWindow> m_window;
};

class GalleryModule : public Facet::AppModule {
public:
  bool init() override { return Facet::Init() && Trellis::Init() && attachApplication(new GalleryApplication); }
  void shutdown(bool) override
  {
    detachApplication();
    Trellis::Exit();
    Facet::Exit();
  }
} module;

} // namespace
