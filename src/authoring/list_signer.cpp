#include "authoring/list_signer.h"

#include <sys/wait.h>

#include <cerrno>

#include "authoring/authoring_error.h"
#include "authoring/program_search.h"

namespace installer::authoring {

std::string FindGpg(const std::string& search_path) {
  const std::string gpg = FindProgram("gpg", search_path);
  if (gpg.empty())
    throw ToolError("--sign needs gpg, which is not on PATH (on Debian: apt-get install gnupg)");
  return gpg;
}

void SignChecksumList(CommandRunner& runner, const std::string& gpg, const std::string& key,
                      const std::string& list, const std::string& signature) {
  // --batch: a script's run never stops at a question of gpg's (a
  // passphrase is still asked for by gpg's agent, as for any signature).
  const int status = runner.RunProgram({gpg, "--batch", "--no-armor", "--local-user", key,
                                        "--output", signature, "--detach-sign", "--", list});
  if (status == -1) throw SystemError("cannot start " + gpg, errno);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw ToolError(gpg + " failed signing the checksum list with the key '" + key + "'");
}

}  // namespace installer::authoring
