/*
 * Throws the status as an ExitRequest, so destructors run on the way to its handler.
 */
#include "console/exit.h"

namespace installer {

void exite(int status) { throw ExitRequest{status}; }

}  // namespace installer
