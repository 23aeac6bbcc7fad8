#pragma once
// The updater's application module: starts Orbis, Facet and Trellis, creates the upgrade logic,
// its update session, the application record and the application object, and tears all of it down in the reverse
// order. Exactly one exists, a global object of the program.

#include "facet/loop/AppModule.h"

#include <memory>

namespace Kelo {

class UpdateSession;
class VTRUpdaterUpgradeLogic;
struct UpdaterAppInfo;

class VTRUpdaterAppModule : public Facet::AppModule {
public:
  VTRUpdaterAppModule();
  ~VTRUpdaterAppModule() override;

  // --help and --version answer; anything else given is a mistake (64).
  std::optional<int> handleCommandLine(int argc, char** argv) override;
  bool init() override;
  void shutdown(bool initSucceeded) override;
  bool useStoredLocale() override { return false; }

  VTRUpdaterUpgradeLogic* logic() const { return m_logic.get(); }
  UpdaterAppInfo* appInfo() const { return m_appInfo.get(); }
  UpdateSession* session() const { return m_session.get(); }

private:
  std::unique_ptr<VTRUpdaterUpgradeLogic> m_logic;
  std::unique_ptr<UpdateSession> m_session;
  std::unique_ptr<UpdaterAppInfo> m_appInfo;
};

} // namespace Kelo
