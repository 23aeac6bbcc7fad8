// A program that runs as the first copy or hands its argument to the first copy, for the
// single-instance tests. It prints what happens, one line each.
#include "facet/Init.h"
#include "facet/loop/AppModule.h"
#include "facet/loop/Application.h"
#include "facet/loop/EventTypes.h"

#include <cstdio>
#include <cstdlib>

using namespace Kelo::Facet;

namespace {
void say(const char* format, const char* text = "")
{
  std::printf(format, text);
  std::fflush(stdout);
}

class InstanceApplication : public Application {
public:
  bool init() override
  {
    Application::init();
    setApplicationName("Instance Test");
    const char* key = std::getenv("KELO_TEST_INSTANCE_KEY");
    if (activateRunningInstance(key ? key : "kelo-instance-test", 0)) {
      say(handOverTaken() ? "handed over\n" : "not taken\n");
      return false;
    }
    say("first\n");
    return true;
  }

  bool onEvent(uint32_t type, void* data, void* source) override
  {
    if (type == EventType::OpenFile) {
      say("OpenFile %s\n", static_cast<tOpenFileData*>(data)->path);
      quit();
      return true;
    }
    if (type == EventType::OpenUrl) {
      say("OpenUrl %s\n", static_cast<const char*>(data));
      return true;
    }
    return Application::onEvent(type, data, source);
  }
};

class InstanceModule : public AppModule {
public:
  bool init() override { return Init() && attachApplication(new InstanceApplication); }
  void shutdown(bool) override
  {
    detachApplication();
    Exit();
  }
} module;
} // namespace
