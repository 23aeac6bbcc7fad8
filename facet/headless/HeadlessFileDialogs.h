#pragma once
// File dialogs without a display: a test's handler acts as the user and answers; without one,
// no dialog can be shown and every request answers false.

#include "facet/filedialog/FileDialogPlatform.h"

#include <functional>
#include <utility>

namespace Kelo::Facet::DETAIL {

class HeadlessFileDialogs : public IFileDialogPlatform {
public:
  using Handler = std::function<bool(const tFileDialogQuery&, tFileDialogAnswer&)>;
  void setHandler(Handler handler) { m_handler = std::move(handler); }
  bool run(const tFileDialogQuery& query, tFileDialogAnswer& answer) override
  {
    return m_handler && m_handler(query, answer);
  }

private:
  Handler m_handler;
};

} // namespace Kelo::Facet::DETAIL
