#pragma once
// Seams for the end-to-end tests of the commit, and for nothing else: two
// environment variables let a test stop a load at a chosen instant. Neither
// is documented for users; unset, they change nothing.
//
//   INSTALL_TEST_PAUSE_BEFORE_COMMIT=FILE  once the plan is made and the
//       commit has begun (a signal now waits for the commit), before its
//       first change, the load creates FILE and waits until the test
//       removes it (a test changes the install directory between the plan
//       and the moves, or sends a signal);
//   INSTALL_TEST_KILL_AT_STEP=N            the load kills itself with
//       SIGKILL before step N of its commit (N equal to the number of steps:
//       after the last move, before the directories' attributes and the
//       sync).

#include <cstddef>

namespace installer {

// INSTALL_TEST_PAUSE_BEFORE_COMMIT.
void PauseBeforeCommitForTest();

// INSTALL_TEST_KILL_AT_STEP.
void KillAtStepForTest(std::size_t step);

}  // namespace installer
