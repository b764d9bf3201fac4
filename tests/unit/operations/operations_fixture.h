#pragma once
// Shared by the operation tests: the operations work on the current
// directory, so a test moves into its scratch install directory and back.

#include "doubles/exit_status.h"
#include "doubles/in_directory.h"
#include "doubles/recording_runner.h"

namespace operations_test {

using testing_support::ExitStatusOf;
using testing_support::InDirectory;
using testing_support::RecordingRunner;

}  // namespace operations_test
