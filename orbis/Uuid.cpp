/*
 * Makes random UUID text from a boost generator that each thread holds for itself, so no generator
 * state is shared between threads.
 */
#include "orbis/Uuid.h"

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid_io.hpp>

namespace Kelo::Orbis {

std::string randomUuid()
{
  thread_local boost::uuids::random_generator generator;
  return boost::uuids::to_string(generator());
}

} // namespace Kelo::Orbis
