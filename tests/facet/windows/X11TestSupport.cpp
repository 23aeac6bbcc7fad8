/*
 * Helpers that act on the X server from outside the windows under test. xdotool runs as a shell
 * command. pointerGrabbed probes the grab on a connection of its own, and dragPointerTo polls it
 * so that it moves the pointer only once a drag holds it.
 */
#include "X11TestSupport.h"

#include "facet/clipboard/FileListClipBoardFormat.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace WindowTests {

void xdotool(const std::string& arguments)
{
  EXPECT_EQ(std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()), 0) << arguments;
}

bool pointerGrabbed()
{
  Display* display = XOpenDisplay(nullptr);
  if (!display)
    return false;
  // A grab attempt answers the question: AlreadyGrabbed means another client holds the pointer,
  // and a successful grab is released at once so the probe leaves nothing held.
  const int result = XGrabPointer(display, DefaultRootWindow(display), False, ButtonPressMask, GrabModeAsync,
                                  GrabModeAsync, None, None, CurrentTime);
  if (result == GrabSuccess)
    XUngrabPointer(display, CurrentTime);
  XCloseDisplay(display);
  return result == AlreadyGrabbed;
}

void dragPointerTo(int x, int y)
{
  // Polls up to 500 times, 10 ms apart; after that it moves the pointer anyway.
  for (int i = 0; i < 500 && !pointerGrabbed(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  xdotool("mousemove " + std::to_string(x + 5) + " " + std::to_string(y + 5));
}

std::shared_ptr<Kelo::Facet::DETAIL::DirectDataObject> fileList(const std::vector<std::string>& paths)
{
  auto data = std::make_shared<Kelo::Facet::DETAIL::DirectDataObject>();
  Kelo::Facet::FileListClipBoardFormat list;
  list.setPaths(paths);
  EXPECT_TRUE(data->setData(list));
  return data;
}

} // namespace WindowTests
