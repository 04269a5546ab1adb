/*
 * Yields a value-initialised ControllerFloat whatever number is passed in.
 */
#include "statements/cfloat.h"

namespace tavoc {

ControllerFloat encode_constant(double) { return ControllerFloat{}; }

}  // namespace tavoc
