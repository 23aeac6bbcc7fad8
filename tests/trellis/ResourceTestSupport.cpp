/*
 * Gives each resource test a fresh temporary folder and records style error reports while the test
 * runs. TearDown unregisters the listener before it removes the folder, and takeReports hands over
 * what arrived since its last call.
 */
#include "tests/trellis/ResourceTestSupport.h"

#include <cstdlib>
#include <stdexcept>

namespace Kelo::Trellis::Test {

void ResourceTest::SetUp()
{
  std::string pattern = (std::filesystem::temp_directory_path() / "trellis-resources-XXXXXX").string();
  // mkdtemp fills in the trailing XXXXXX in place, so pattern then holds the path of the created
  // folder.
  if (::mkdtemp(pattern.data()) == nullptr)
    throw std::runtime_error("mkdtemp failed");
  m_folder = pattern;
  m_listener = addStyleErrorListener([this](const std::string& text) { m_reports.push_back(text); });
}

void ResourceTest::TearDown()
{
  removeStyleErrorListener(m_listener);
  std::error_code error;
  std::filesystem::remove_all(m_folder, error);
}

std::shared_ptr<ManagerContainer> ResourceTest::makeContainer(bool skinLookup)
{
  auto container = std::make_shared<ManagerContainer>(std::vector<std::filesystem::path>{m_folder});
  container->setSkinLookup(skinLookup);
  return container;
}

std::vector<std::string> ResourceTest::takeReports()
{
  std::vector<std::string> reports;
  reports.swap(m_reports);
  return reports;
}

} // namespace Kelo::Trellis::Test
