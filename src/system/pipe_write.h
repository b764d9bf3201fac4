#pragma once
// Writing into a pipe whose reader may end first (an extractor that failed,
// a decompressor that stopped): a broken pipe is an error the caller sees,
// never a signal that ends the run.

#include <sys/types.h>

#include <string_view>

namespace installer {

// As write(2), retried when interrupted; a broken pipe returns -1 with errno
// EPIPE and raises no signal.
ssize_t WriteToPipe(int fd, std::string_view data);
// As WriteToPipe, but a signal that interrupts the write returns -1 with
// errno EINTR (or the part written), for a caller that watches for signals.
ssize_t WriteToPipeInterruptibly(int fd, std::string_view data);
// Writes all of `data`; false when that failed (errno tells why).
bool WriteAllToPipe(int fd, std::string_view data);

}  // namespace installer
