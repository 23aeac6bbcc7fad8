#pragma once
// The whole content of the updater's window: a title bar with the About button, the firmware
// panel (revisions, serial number, the model's picture), the information panel (icon, busy
// wheel, message) and the two buttons, with the About overlay above them. The widget runs the
// update state machine on top of the upgrade logic's scan and an update session, and turns each
// state into a view; its look comes from the style sheet, steered through ids, classes and
// attributes. Everything runs on the user-interface thread: the session's waits run on its
// worker, and the wizard takes the session's events on each tick.

#include "app/IUpdateSession.h"
#include "bridge2/USBDeviceInfo.h"
#include "orbis/Clock.h"
#include "trellis/widgets/Bar.h"

#include <boost/function.hpp>

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

namespace Kelo::Trellis {
class Button;
class Label;
class MultilineLabel;
} // namespace Kelo::Trellis

namespace Kelo {

class SpinningProgressWheel;

class UpdateWizardMainWidget : public Trellis::Bar {
public:
  // The upgrade logic's operations, as the application record binds them.
  using ScanOperation = boost::function<bool()>;
  using DeviceInfoOperation = boost::function<void(Bridge2::USBDeviceInfo&, std::string&, std::string&, bool&)>;
  // The application's quit operation (which asks the quit query first).
  using QuitOperation = boost::function<void()>;
  // Whether the last scan met a unit this user may not open.
  using AccessDeniedOperation = boost::function<bool()>;
  // Where the udev rule is installed, if it is (the access advice depends on it).
  using UdevRuleOperation = boost::function<std::optional<std::filesystem::path>()>;
  // Hears the transfer's progress (0 to 1) as the progress line shows it, and nothing when the
  // session ends: for the desktop's task bar.
  using ProgressObserver = boost::function<void(std::optional<double> fraction)>;

  enum eState : int32_t {
    eConnect = 0,
    eUpToDate = 1,
    eUpdateAvailable = 2,
    eUpdating = 3,
    eUpdateModeFailed = 4,
    eSucceeded = 5,
    eFailed = 6,
  };

  // One tick is 40 ms: the session's events are taken every tick while it runs.
  static constexpr int32_t kSessionTicks = 1;
  // The progress line changes at most this often.
  static constexpr auto kProgressPeriod = std::chrono::milliseconds(500);
  // The About overlay keeps an area of this size in its middle for its panel.
  static constexpr int32_t kAboutWidth = 450;
  static constexpr int32_t kAboutHeight = 274;
  // Headlines longer than this many bytes get the smaller About title.
  static constexpr size_t kLongHeadline = 36;

  // Builds the widget tree from the application record's texts; the second product code is shown
  // nowhere, so it is not kept.
  UpdateWizardMainWidget(std::string productName, std::string productCode, std::string productCode2,
                         std::string appName, std::string headline, std::string legalNotice, std::string version,
                         std::string contributors1, std::string contributors2, std::string contributors3,
                         std::string contributors4, std::string contributors5);
  ~UpdateWizardMainWidget() override;

  // Stores the operations, shows Connect and runs the first scan at once.
  void setCallbacks(ScanOperation scan, DeviceInfoOperation getDeviceInfo);
  // What UPDATE and RETRY start; without one they fail at once.
  void setSession(IUpdateSession* session) { m_session = session; }
  // What QUIT (and FINISH) calls outside Updating; without one they do nothing.
  void setQuitOperation(QuitOperation quit) { m_quit = std::move(quit); }
  // Asked after a scan that found nothing; without one, Connect always asks for a controller.
  void setAccessDeniedOperation(AccessDeniedOperation accessDenied) { m_accessDenied = std::move(accessDenied); }
  // Without one, the machine's own rule folders are looked at.
  void setUdevRuleOperation(UdevRuleOperation udevRule) { m_udevRule = std::move(udevRule); }
  void setProgressObserver(ProgressObserver observer) { m_progressObserver = std::move(observer); }

  // The action button's click: the state machine's step for the current state.
  void onAction();
  // The QUIT button's click: quits the application, except while Updating.
  void onQuit();
  // The About button's click and the application's About hook.
  void showAbout();
  void hideAbout();

  // The timer step while a session runs: takes its events, turns the wheel.
  void onTimer() override;
  // The window's keys before the focused button's: Escape closes the About card or presses QUIT
  // where QUIT is shown; Tab stays on the About card while it shows.
  bool onKey(uint32_t type, void* data) override;
  // In a pane, the wizard hears its keys first and follows its focus with the focus ring.
  void onAttachChanged(bool attached) override;
  // A unit of the family arrived: in Connect, it is looked for at once.
  void onUnitArrived();
  // The unit shown left: in UpToDate and UpdateAvailable, back to Connect.
  void onUnitRemoved();
  // From UPDATE or RETRY until the session's end.
  bool sessionActive() const { return m_sessionActive; }
  // The bar layout, then the message centred vertically in the information panel.
  void onGeometryChanged() override;

  // The views; each also enters its state.
  void showConnect();
  // Connect for a unit that is there but may not be opened: names the udev rule to install, or,
  // with the rule installed, what is left to do.
  void showConnectAccessDenied();
  void showUpToDate();
  void showUpdateAvailable();
  void showUpdating();
  void showUpdateModeFailed();
  void showSucceeded();
  // `retry`: the unit is still attached, so RETRY is offered beside QUIT.
  void showFailed(bool retry = false);

  int32_t getState() const { return m_state; }
  int32_t getUpdateResult() const { return m_updateResult.load(std::memory_order_acquire); }
  int32_t getRebootWaitCount() const { return m_rebootWaitCount; }

  // The children the wizard changes after construction.
  const std::shared_ptr<Trellis::Bar>& bodyPanel() const { return m_bodyPanel; }
  const std::shared_ptr<Trellis::Bar>& firmwarePanel() const { return m_firmwarePanel; }
  const std::shared_ptr<Trellis::Bar>& deviceImage() const { return m_deviceImage; }
  const std::shared_ptr<Trellis::Label>& deviceImageOverlay() const { return m_deviceImageOverlay; }
  const std::shared_ptr<Trellis::Label>& updaterRevisionValue() const { return m_updaterRevisionValue; }
  const std::shared_ptr<Trellis::Label>& installedRevisionValue() const { return m_installedRevisionValue; }
  const std::shared_ptr<Trellis::Label>& serialNumberValue() const { return m_serialNumberValue; }
  const std::shared_ptr<Trellis::Bar>& infoPanel() const { return m_infoPanel; }
  const std::shared_ptr<Trellis::Label>& infoIcon() const { return m_infoIcon; }
  const std::shared_ptr<Trellis::MultilineLabel>& infoLabel() const { return m_infoLabel; }
  const std::shared_ptr<Trellis::Label>& progressLabel() const { return m_progressLabel; }
  const std::shared_ptr<Trellis::Button>& actionButton() const { return m_actionButton; }
  const std::shared_ptr<Trellis::Button>& quitButton() const { return m_quitButton; }
  const std::shared_ptr<Trellis::Button>& overlay() const { return m_overlay; }
  const std::shared_ptr<Trellis::Bar>& overlayPanel() const { return m_overlayPanel; }
  const std::shared_ptr<Trellis::Label>& aboutTitle() const { return m_aboutTitle; }
  const std::shared_ptr<SpinningProgressWheel>& wheel() const { return m_wheel; }

private:
  enum class eLook { eError, eInfo, eOk };
  enum class eFocus { eUnchanged, eAction, eQuit };
  // One row of the view table; a null text leaves that piece as it is.
  struct tView {
    eState state;
    const char* message;
    eLook look;
    const char* actionText; // null: the action button is hidden
    bool quitShown;
    const char* quitText;
    const char* revisionState;
    bool hideVeil;
    bool iconShown;
    bool wheelRunning;
    eFocus focus;
  };

  void buildTitlePanel();
  void buildBodyPanel();
  void buildFirmwarePanel(Trellis::Bar& bodyPanel);
  void buildInfoPanel(Trellis::Bar& bodyPanel);
  void buildButtonPanel(Trellis::Bar& bodyPanel);
  void buildOverlay();

  void show(const tView& view);
  void setMessage(const char* format);
  void setLook(eLook look);
  // The revision and serial texts after a successful scan.
  void showDeviceInfo(const Bridge2::USBDeviceInfo& info, const std::string& installed, const std::string& updater);
  // The model's picture from the product id's family member.
  void showModel(uint16_t productId);
  void showRebootWait();
  // The progress line under the message; empty hides it.
  void setProgressText(const std::string& text);
  void showProgress(uint64_t sent, uint64_t total, double seconds);

  // UPDATE and RETRY: the Updating look at once, the state as it is until the session says more.
  void startSession(IUpdateSession::eStart how);
  void onSessionEvent(const tUpdateSessionEvent& event);

  // The keyboard focus goes to the view's default button (and the ring with it).
  void focusViewButton();
  // The ring follows the keyboard focus between the action button and QUIT.
  void followFocus(Trellis::Widget* focus);
  // Facet's message boxes take the window's font and colours.
  void shareLookWithDialogs();

  // Keeps the message in the middle of the information panel; runs after every update, since
  // the label's height follows its number of lines and the label bar puts it back at its top.
  void centreMessage();
  // Places the About panel in the overlay's middle; also after the overlay's first styling,
  // which resets the margins the sheet does not give.
  void placeAboutPanel();

  std::string m_productName;
  std::string m_productCode;
  std::string m_appName;
  std::string m_headline;
  std::string m_legalNotice;
  std::string m_version;
  std::string m_contributors1;
  std::string m_contributors2;
  std::string m_contributors3;
  std::string m_contributors4;
  std::string m_contributors5;

  std::shared_ptr<Trellis::Bar> m_titlePanel;
  std::shared_ptr<Trellis::Button> m_aboutButton;
  std::shared_ptr<Trellis::Bar> m_bodyPanel;
  std::shared_ptr<Trellis::Bar> m_firmwarePanel;
  std::shared_ptr<Trellis::Bar> m_deviceImage;
  std::shared_ptr<Trellis::Label> m_deviceImageOverlay;
  std::shared_ptr<Trellis::Label> m_updaterRevisionValue;
  std::shared_ptr<Trellis::Label> m_installedRevisionValue;
  std::shared_ptr<Trellis::Label> m_serialNumberValue;
  std::shared_ptr<Trellis::Bar> m_infoPanel;
  std::shared_ptr<Trellis::Label> m_infoIcon;
  std::shared_ptr<Trellis::MultilineLabel> m_infoLabel;
  std::shared_ptr<Trellis::Label> m_progressLabel;
  std::shared_ptr<Trellis::Bar> m_buttonPanel;
  std::shared_ptr<Trellis::Button> m_actionButton;
  std::shared_ptr<Trellis::Button> m_quitButton;
  std::shared_ptr<Trellis::Button> m_overlay;
  std::shared_ptr<Trellis::Bar> m_overlayPanel;
  std::shared_ptr<Trellis::Bar> m_aboutInfos;
  std::shared_ptr<Trellis::Label> m_aboutTitle;
  std::shared_ptr<Trellis::Label> m_aboutVersion;
  std::shared_ptr<Trellis::Label> m_aboutNotice;
  std::shared_ptr<Trellis::Label> m_aboutFirmwareRevision;
  std::shared_ptr<SpinningProgressWheel> m_wheel;

  ScanOperation m_scan;
  DeviceInfoOperation m_getDeviceInfo;
  IUpdateSession* m_session = nullptr;

  int32_t m_state = eConnect;
  bool m_sessionActive = false;
  bool m_retryOffered = false;
  // The transfer's code once the session reported it; shown by Failed's message.
  std::atomic<int32_t> m_updateResult{0};
  int32_t m_rebootWaitCount = 0;
  std::optional<Orbis::IClock::time_point> m_progressShownAt;
  // Taken from the session, not yet shown.
  std::deque<tUpdateSessionEvent> m_pendingEvents;

  // The button the view gives the focus; where the focus was before the About card showed.
  Trellis::Button* m_viewFocus = nullptr;
  Trellis::Widget* m_focusBeforeAbout = nullptr;

  QuitOperation m_quit;
  AccessDeniedOperation m_accessDenied;
  UdevRuleOperation m_udevRule;
  ProgressObserver m_progressObserver;
  bool m_showsAccessDenied = false;
};

} // namespace Kelo
