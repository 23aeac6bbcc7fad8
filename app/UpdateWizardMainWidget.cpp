#include "app/UpdateWizardMainWidget.h"

#include "app/SpinningProgressWheel.h"
#include "app/WizardAttributes.h"
#include "trellis/Pane.h"
#include "trellis/widgets/Button.h"
#include "trellis/widgets/Label.h"
#include "trellis/widgets/MultilineLabel.h"

#include <boost/format.hpp>

#include <functional>
#include <utility>

namespace Kelo {

using Trellis::Bar;
using Trellis::Button;
using Trellis::Label;
using Trellis::MultilineLabel;

namespace {

std::shared_ptr<Bar> addBar(Trellis::Widget& parent, std::string_view id, int32_t direction,
                            std::string_view styleClass = {})
{
  auto bar = std::make_shared<Bar>();
  bar->init(direction, styleClass);
  parent.addChild(bar, id);
  return bar;
}

std::shared_ptr<Label> addLabel(Trellis::Widget& parent, std::string_view id, const std::string& text,
                                std::string_view styleClass = {})
{
  auto label = std::make_shared<Label>();
  label->init(text, styleClass);
  parent.addChild(label, id);
  return label;
}

std::shared_ptr<Button> addButton(Trellis::Widget& parent, std::string_view id, const std::string& text,
                                  std::string_view styleClass = {})
{
  auto button = std::make_shared<Button>();
  button->init(text, styleClass);
  parent.addChild(button, id);
  return button;
}

// The connection holds a plain pointer to the wizard, which owns the button. The button takes
// Enter and Space when it has the focus; a held key's repeats do not press it again.
void connectClick(Button& button, std::function<void()> action)
{
  button.setFlag(Trellis::WidgetFlag::Focusable, true);
  button.setEnterKeyAction(Button::eEnterClicks);
  button.clicked.connect([action = std::move(action)](const Trellis::ButtonImpl::tSignalData* data) {
    if (data == nullptr || data->firstPress != 0)
      action();
  });
}

// A row of the revisions: the value box, then its caption (the row runs left to right).
std::shared_ptr<Label> addRevisionRow(Bar& revisions, const std::string& caption, std::string_view valueClass,
                                      std::string_view captionClass)
{
  auto row = addBar(revisions, "FirmwareUpdaterFirmwarePanelRevisionsRow", Bar::kLeftToRight);
  auto value = addLabel(*row, "Value", "", valueClass);
  addLabel(*row, "Label", caption, captionClass);
  return value;
}

} // namespace

UpdateWizardMainWidget::UpdateWizardMainWidget(std::string productName, std::string productCode,
                                               std::string /*productCode2*/, std::string appName, std::string headline,
                                               std::string legalNotice, std::string version, std::string contributors1,
                                               std::string contributors2, std::string contributors3,
                                               std::string contributors4, std::string contributors5)
    : m_productName(std::move(productName)), m_productCode(std::move(productCode)), m_appName(std::move(appName)),
      m_headline(std::move(headline)), m_legalNotice(std::move(legalNotice)), m_version(std::move(version)),
      m_contributors1(std::move(contributors1)), m_contributors2(std::move(contributors2)),
      m_contributors3(std::move(contributors3)), m_contributors4(std::move(contributors4)),
      m_contributors5(std::move(contributors5))
{
  init(kTopToBottom, "FirmwareUpdaterMainWidget");
  buildTitlePanel();
  buildBodyPanel();
  buildOverlay();
  // After every update of the tree: the message's and the About panel's places depend on sizes
  // that only the update pass knows.
  setUpdateHook([](Bar& bar) {
    auto& wizard = static_cast<UpdateWizardMainWidget&>(bar);
    wizard.centreMessage();
    if (wizard.m_overlay->isVisible())
      wizard.placeAboutPanel();
  });
}

UpdateWizardMainWidget::~UpdateWizardMainWidget() = default;

void UpdateWizardMainWidget::buildTitlePanel()
{
  m_titlePanel = addBar(*this, "FirmwareUpdaterTitlePanel", kRightToLeft, "FirmwareUpdaterTitlePanel");
  addLabel(*m_titlePanel, "FirmwareUpdaterTitlePanelHeadline", m_headline);
  m_aboutButton = addButton(*m_titlePanel, "FirmwareUpdaterTitlePanelAbout", "About", "FirmwareUpdaterTitlePanelAbout");
  connectClick(*m_aboutButton, [this] { showAbout(); });
}

void UpdateWizardMainWidget::buildBodyPanel()
{
  m_bodyPanel = addBar(*this, "FirmwareUpdaterBodyPanel", kTopToBottom, "FirmwareUpdaterBodyPanel");
  buildFirmwarePanel(*m_bodyPanel);
  buildInfoPanel(*m_bodyPanel);
  buildButtonPanel(*m_bodyPanel);
}

void UpdateWizardMainWidget::buildFirmwarePanel(Bar& bodyPanel)
{
  m_firmwarePanel = addBar(bodyPanel, "FirmwareUpdaterFirmwarePanel", kTopToBottom, "FirmwareUpdaterFirmwarePanel");
  auto body =
      addBar(*m_firmwarePanel, "FirmwareUpdaterFirmwarePanelBody", kLeftToRight, "FirmwareUpdaterFirmwarePanelBody");
  auto revisions =
      addBar(*body, "FirmwareUpdaterFirmwarePanelRevisions", kTopToBottom, "FirmwareUpdaterFirmwarePanelRevisions");
  m_updaterRevisionValue = addRevisionRow(*revisions, "Updater Firmware", "FirmwareUpdaterNewestFirmwareRevisionValue",
                                          "FirmwareUpdaterNewestFirmwareRevisionLabel");
  m_installedRevisionValue =
      addRevisionRow(*revisions, "Installed Firmware", "FirmwareUpdaterInstalledFirmwareRevisionValue",
                     "FirmwareUpdaterInstalledFirmwareRevisionLabel");
  m_serialNumberValue = addRevisionRow(*revisions, "Serial Number", "FirmwareUpdaterSerialNumberValue",
                                       "FirmwareUpdaterSerialNumberLabel");

  m_deviceImage =
      addBar(*body, "FirmwareUpdaterFirmwarePanelDeviceImage", kTopToBottom, "FirmwareUpdaterFirmwarePanelDeviceImage");
  m_deviceImage->setAttribute(WizardAttribute::product(), m_productCode);
  // The veil over the picture until a controller is found.
  m_deviceImageOverlay = addLabel(*m_deviceImage, "FirmwareUpdaterFirmwarePanelDeviceImageOverlay", "");
}

void UpdateWizardMainWidget::buildInfoPanel(Bar& bodyPanel)
{
  m_infoPanel = addBar(bodyPanel, "FirmwareUpdaterInfoPanel", kLeftToRight, "Panel");
  m_infoIcon = addLabel(*m_infoPanel, "FirmwareUpdaterInfoPanelIcon", "");
  m_infoIcon->setVisible(true);

  m_wheel = std::make_shared<SpinningProgressWheel>();
  m_wheel->init(kLeftToRight, "Panel");
  m_infoPanel->addChild(m_wheel, "FirmwareUpdaterSpinningProgressWheel");
  m_wheel->setVisible(false);

  auto labelBar = addBar(*m_infoPanel, "FirmwareUpdaterInfoPanelLabelBar", kTopToBottom);
  labelBar->setVisible(true);
  m_infoLabel = std::make_shared<MultilineLabel>();
  m_infoLabel->setStyleClass("");
  // The height follows the number of lines instead of cutting lines off.
  m_infoLabel->setAutoHeight(true);
  labelBar->addChild(m_infoLabel, "FirmwareUpdaterInfoPanelLabel");
  // How far the transfer is, under the message while Updating shows.
  m_progressLabel = addLabel(*labelBar, "FirmwareUpdaterInfoPanelProgress", "");
  m_progressLabel->setVisible(false);
}

void UpdateWizardMainWidget::buildButtonPanel(Bar& bodyPanel)
{
  // Right to left: the action button at the right end, QUIT to its left.
  m_buttonPanel = addBar(bodyPanel, "FirmwareUpdaterButtonPanel", kRightToLeft, "Panel");
  m_actionButton = addButton(*m_buttonPanel, "FirmwareUpdaterButtonAction", "?ACTION?");
  connectClick(*m_actionButton, [this] { onAction(); });
  m_quitButton = addButton(*m_buttonPanel, "FirmwareUpdaterButtonQuit", "QUIT");
  connectClick(*m_quitButton, [this] { onQuit(); });
}

void UpdateWizardMainWidget::buildOverlay()
{
  // A button over the whole wizard, so that a click anywhere on it closes it; its panel and
  // labels are disabled and so never take the click themselves.
  m_overlay = addButton(*this, "FirmwareUpdaterOverlay", "");
  m_overlay->setVisible(false);
  m_overlay->setExplicitPosition(true);
  connectClick(*m_overlay, [this] { hideAbout(); });

  m_overlayPanel = addBar(*m_overlay, "FirmwareUpdaterOverlayPanel", kTopToBottom, "Panel");
  m_overlayPanel->setEnabled(false);
  m_aboutTitle = addLabel(*m_overlayPanel, "FirmwareUpdaterAboutTitle", m_headline);
  m_aboutTitle->setEnabled(false);
  if (m_headline.size() > kLongHeadline)
    m_aboutTitle->setAttribute(WizardAttribute::titleLength(), "large");

  m_aboutInfos = addBar(*m_overlayPanel, "FirmwareUpdaterAboutInfos", kLeftToRight, "Panel");
  m_aboutInfos->setEnabled(false);
  boost::format versionLine("%1% %2%");
  versionLine % m_appName % m_version;
  m_aboutVersion = addLabel(*m_aboutInfos, "FirmwareUpdaterAboutVersion", versionLine.str());
  m_aboutVersion->setEnabled(false);
  m_aboutNotice = addLabel(*m_aboutInfos, "FirmwareUpdaterAboutCopyright", m_legalNotice);
  m_aboutNotice->setEnabled(false);

  m_aboutFirmwareRevision = addLabel(*m_overlayPanel, "FirmwareUpdaterAboutFirmwareRevision", "");
  m_aboutFirmwareRevision->setEnabled(false);

  auto contributors = addBar(*m_overlayPanel, "FirmwareUpdaterAboutContributors", kTopToBottom, "Panel");
  for (const std::string* line :
       {&m_contributors1, &m_contributors2, &m_contributors3, &m_contributors4, &m_contributors5})
    addLabel(*contributors, "FirmwareUpdaterAboutContributorsLine", *line)->setEnabled(false);
}

void UpdateWizardMainWidget::setCallbacks(ScanOperation scan, DeviceInfoOperation getDeviceInfo)
{
  m_scan = std::move(scan);
  m_getDeviceInfo = std::move(getDeviceInfo);
  showConnect();
  m_state = eConnect;
  onAction();
}

void UpdateWizardMainWidget::onQuit()
{
  // The worker owns the device while the session runs; leaving is the quit query's question.
  if (m_state == eUpdating || m_sessionActive)
    return;
  if (m_quit)
    m_quit();
}

void UpdateWizardMainWidget::showAbout()
{
  m_overlay->setPosition(getPosition().x, getPosition().y);
  m_overlay->setSize(getWidth(), getHeight());
  placeAboutPanel();
  m_overlay->setVisible(true);
  // The card takes the keys while it shows (Enter, Space and Escape close it); the focus goes
  // back where it was when it closes.
  if (Trellis::Pane* pane = getPane()) {
    m_focusBeforeAbout = pane->getFocus();
    pane->setFocus(m_overlay.get());
  }
}

void UpdateWizardMainWidget::hideAbout()
{
  m_overlay->setVisible(false);
  Trellis::Widget* back = std::exchange(m_focusBeforeAbout, nullptr);
  if (Trellis::Pane* pane = getPane(); pane && back && back->isVisible())
    pane->setFocus(back);
}

void UpdateWizardMainWidget::placeAboutPanel()
{
  const int32_t width = m_overlay->getWidth();
  const int32_t height = m_overlay->getHeight();
  const int32_t left = (width - kAboutWidth) / 2;
  const int32_t top = (height - kAboutHeight) / 2;
  m_overlay->setMargins(left, top, (width - kAboutWidth) - left, (height - kAboutHeight) - top);
  Bar::arrangeChildren(*m_overlay, kLeftToRight, 0);
}

void UpdateWizardMainWidget::onGeometryChanged()
{
  Bar::onGeometryChanged();
  centreMessage();
}

void UpdateWizardMainWidget::centreMessage()
{
  const int32_t height = m_infoLabel->getHeight();
  if (height == 0)
    return;
  // The progress line, when shown, goes right under the message, and the two are centred together.
  const bool progress = m_progressLabel->isVisible();
  const int32_t progressHeight = progress ? m_progressLabel->getHeight() : 0;
  const int32_t top = ((m_infoPanel->getHeight() - height - progressHeight) >> 1) - m_infoLabel->getMargins().top;
  m_infoLabel->setPosition(0, top);
  if (progress)
    m_progressLabel->setPosition(0, top + m_infoLabel->getMargins().top + height);
}

} // namespace Kelo
