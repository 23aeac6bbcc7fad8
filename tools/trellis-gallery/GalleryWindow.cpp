/*
 * Builds the widget tree once in the constructor, then open() creates the fixed-size native window
 * and reports the button rectangles on stdout. Each button's clicked signal calls onClicked with
 * that button's index, which bumps its count, prints it and rewrites the counter label through
 * showCounts.
 */
#include "GalleryWindow.h"

#include "facet/Platform.h"
#include "trellis/widgets/Bar.h"
#include "trellis/widgets/Button.h"
#include "trellis/widgets/Label.h"
#include "trellis/widgets/MultilineLabel.h"

#include <cstdio>
#include <string>

namespace Kelo::Gallery {

namespace {
// Indexed like m_buttons and m_clicks; each name is the button's caption, its child name in the
// row and the name printed on stdout.
const char* const kButtonNames[GalleryWindow::kButtonCount] = {"One", "Two", "Three"};
} // namespace

GalleryWindow::GalleryWindow()
{
  using namespace Trellis;
  auto root = std::make_shared<Bar>();
  root->init(Bar::kTopToBottom, "");

  auto title = std::make_shared<Label>();
  root->addChild(title, "title");
  title->init("Trellis gallery", "title");

  auto paragraph = std::make_shared<MultilineLabel>();
  root->addChild(paragraph, "paragraph");
  paragraph->setStyleClass("");
  paragraph->setText("Labels, a wrapped text and buttons, painted from the style sheet built into this "
                     "program. Click a button to count; a press dragged off a button counts nothing.");

  auto row = std::make_shared<Bar>();
  root->addChild(row, "row");
  row->init(Bar::kLeftToRight, "row");
  for (size_t i = 0; i < kButtonCount; ++i) {
    m_buttons[i] = std::make_shared<Button>();
    row->addChild(m_buttons[i], kButtonNames[i]);
    m_buttons[i]->init(kButtonNames[i], "");
    // The index is captured by value, so each lambda keeps its own button's number.
    m_buttons[i]->clicked.connect([this, i](const ButtonImpl::tSignalData*) { onClicked(i); });
  }

  m_counter = std::make_shared<Label>();
  root->addChild(m_counter, "counter");
  m_counter->init("", "counter");
  // Fills the counter before any click, so it shows zero counts rather than staying empty.
  showCounts();

  setRootWidget(root);
}

bool GalleryWindow::open()
{
  Facet::WindowCreationParameters parameters;
  parameters.flags = Facet::WindowCreationParameters::eSizeGiven | Facet::WindowCreationParameters::eClientSize |
                     Facet::WindowCreationParameters::eTitleGiven;
  parameters.options = Facet::WindowCreationParameters::eFixedSize;
  parameters.rect = {0, 0, kWidth, kHeight};
  parameters.setTitle("Trellis gallery");
  if (!createStandalone(parameters))
    return false;
  setVisible(true);
  for (size_t i = 0; i < kButtonCount; ++i) {
    const Facet::Rect r = m_buttons[i]->getRect();
    std::printf("button %s %d %d %d %d\n", kButtonNames[i], r.left, r.top, r.width(), r.height());
  }
  std::printf("ready\n");
  // Flushing matters when stdout is a pipe, where the C library buffers fully and a script would
  // otherwise wait for these lines.
  std::fflush(stdout);
  return true;
}

void GalleryWindow::onClicked(size_t index)
{
  ++m_clicks[index];
  std::printf("clicked %s %d\n", kButtonNames[index], m_clicks[index]);
  std::fflush(stdout);
  showCounts();
}

void GalleryWindow::showCounts()
{
  std::string text;
  for (size_t i = 0; i < kButtonCount; ++i)
    text += std::string(i == 0 ? "" : "    ") + kButtonNames[i] + ": " + std::to_string(m_clicks[i]);
  m_counter->setText(text);
}

} // namespace Kelo::Gallery
