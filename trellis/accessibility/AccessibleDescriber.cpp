/*
 * Keeps a process-wide list of describers, one per root widget. Each entry pairs a weak reference
 * that tells whether the root still lives with its raw address, which lookups compare. Registering
 * sweeps out dead roots and replaces any entry for the same address.
 */
#include "trellis/accessibility/AccessibleDescriber.h"

#include "trellis/Widget.h"

#include <algorithm>
#include <vector>

namespace Kelo::Trellis {

namespace {
struct tRegistration {
  std::weak_ptr<Widget> root;
  // Kept apart from the weak reference, whose lock gives null once the root has died, so entries
  // can still be matched by address.
  const Widget* address = nullptr;
  AccessibleDescriber describer;
};

std::vector<tRegistration>& registrations()
{
  static std::vector<tRegistration> s_registrations;
  return s_registrations;
}

// A root that died leaves its entry behind; a new widget at the same address must not inherit it.
void forgetDeadRoots()
{
  auto& all = registrations();
  std::erase_if(all, [](const tRegistration& entry) { return entry.root.expired(); });
}
} // namespace

void setAccessibleDescriber(const std::shared_ptr<Widget>& root, AccessibleDescriber describer)
{
  forgetDeadRoots();
  auto& all = registrations();
  // At most one entry per root remains; a null root or an empty describer only removes.
  std::erase_if(all, [&root](const tRegistration& entry) { return entry.address == root.get(); });
  if (root && describer)
    all.push_back({root, root.get(), std::move(describer)});
}

const AccessibleDescriber* findAccessibleDescriber(const Widget* root)
{
  for (const tRegistration& entry : registrations())
    if (entry.address == root && !entry.root.expired())
      return &entry.describer;
  return nullptr;
}

} // namespace Kelo::Trellis
