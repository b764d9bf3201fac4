#pragma once
// The checksum list binds a message translation file as it binds the
// medium: where the file's own directory holds a checksum list, the file
// is used only when the list names it and its checksum matches; where
// trusted keys are configured, only when that directory holds a list they
// signed.

#include <string>
#include <string_view>
#include <utility>

#include "console/translation.h"
#include "dialogue/session.h"

namespace installer {

class TranslationCheck final : public TranslationGate {
 public:
  // For the first attempt, before the medium is known: the trusted keys
  // are settled here when a file is found.
  explicit TranslationCheck(Session& session) : session_(session) {}
  // For an attempt in the distribution directory, whose checksum list
  // (under name variant `name_variant_index`) has been checked against the
  // trusted keys and pinned already.
  TranslationCheck(Session& session, std::string distribution, int name_variant_index)
      : session_(session),
        distribution_(std::move(distribution)),
        name_variant_index_(name_variant_index) {}

  // Names the file, then says why it is not used.
  std::string Refusal(const std::string& path, std::string_view text) override;

 private:
  // Why the list of `directory` under `variant` (or, when it has none, the
  // medium it belongs to) is not signed by the trusted keys; empty when it
  // is, or when no keys are configured.
  std::string SignatureProblem(const std::string& directory, int variant);

  Session& session_;
  std::string distribution_;
  int name_variant_index_ = -1;
};

// The name variant of the checksum list in `directory`: `preferred` when
// the list is there under that name, else the first of the names under
// which it is there (a link that leads nowhere counts); -1 when there is
// none.
int ChecksumListVariant(const std::string& directory, int preferred);

}  // namespace installer
