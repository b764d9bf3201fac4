#pragma once
// Every message of the catalogue, by name: the one place that says which
// number a text has. Questions, nprintf and hprintf take a MessageId.

namespace installer {

// X(name, number) for each message of the English table. 69-76 belong to
// the tape dialogue, which no step prints.
#define INSTALLER_MESSAGE_IDS(X) \
  X(kRemovalWarning, 1)          \
  X(kInvalidOption, 2)           \
  X(kTooManyArguments, 3)        \
  X(kHowToAnswer, 4)             \
  X(kMountPrompt, 5)             \
  X(kMountHelp, 6)               \
  X(kCannotLocateMount, 7)       \
  X(kUnrecognisedMedium, 8)      \
  X(kSpecifyMedium, 9)           \
  X(kInstallPrompt, 10)          \
  X(kInstallHelpLoad, 11)        \
  X(kInstallHelpVerify, 12)      \
  X(kInstallHelpRemove, 13)      \
  X(kDoesNotExist, 14)           \
  X(kCreatePrompt, 15)           \
  X(kCannotCreate, 16)           \
  X(kCannotChange, 17)           \
  X(kSelectionComplete, 18)      \
  X(kChosenLoad, 19)             \
  X(kChosenVerify, 20)           \
  X(kChosenRemove, 21)           \
  X(kMore, 22)                   \
  X(kNoPackageSelected, 23)      \
  X(kIsThisCorrect, 24)          \
  X(kTotalSize, 25)              \
  X(kAvailableSpace, 26)         \
  X(kInsufficientSpace, 27)      \
  X(kLoadAnywayPrompt, 28)       \
  X(kLoadAnywayHelp, 29)         \
  X(kRestartPrompt, 30)          \
  X(kRestartHelp, 31)            \
  X(kListLoadPrompt, 32)         \
  X(kListRemovePrompt, 33)       \
  X(kListLoadHelp, 34)           \
  X(kListRemoveHelp, 35)         \
  X(kLoading, 36)                \
  X(kRemoving, 37)               \
  X(kVerifyingPackages, 38)      \
  X(kAreYouSure, 39)             \
  X(kQuitHelp, 40)               \
  X(kExiting, 41)                \
  X(kHelpPage, 42)               \
  X(kNotAValidSelection, 43)     \
  X(kChoicesAre, 44)             \
  X(kVerifyingHeading, 45)       \
  X(kMissingDirectory, 46)       \
  X(kMissingFile, 47)            \
  X(kNoMissingFiles, 48)         \
  X(kMissingFiles, 49)           \
  X(kNoMissingDirectories, 50)   \
  X(kMissingDirectories, 51)     \
  X(kVerifyingFinished, 52)      \
  X(kFileNotDeleted, 53)         \
  X(kDeleted, 54)                \
  X(kFileDoesNotExist, 55)       \
  X(kDirectoryNotDeleted, 56)    \
  X(kDirectoryDoesNotExist, 57)  \
  X(kRemovingFinished, 58)       \
  X(kLoadingFailed, 59)          \
  X(kLoadingFinished, 60)        \
  X(kPackagePromptLoad, 61)      \
  X(kPackagePromptVerify, 62)    \
  X(kPackagePromptRemove, 63)    \
  X(kPackageHelpLoad, 64)        \
  X(kPackageHelpVerify, 65)      \
  X(kPackageHelpRemove, 66)      \
  X(kLegibilityCheck, 67)        \
  X(kNoWriteAccess, 68)          \
  X(kTapeDevicePrompt, 69)       \
  X(kTapeDeviceHelp, 70)         \
  X(kTapeOffline, 71)            \
  X(kDeviceError, 72)            \
  X(kWrongTape, 73)              \
  X(kInsertTapePrompt, 74)       \
  X(kPressReturnWhenReady, 75)   \
  X(kUpperCaseInstallPath, 76)   \
  X(kProductHelpLoad, 77)        \
  X(kProductHelpVerify, 78)      \
  X(kProductHelpRemove, 79)      \
  X(kProductPromptLoad, 80)      \
  X(kProductPromptVerify, 81)    \
  X(kProductPromptRemove, 82)    \
  X(kProductNumberHelp, 85)      \
  X(kScanError, 86)

enum class MessageId : int {
#define INSTALLER_MESSAGE_ENUMERATOR(name, number) name = number,
  INSTALLER_MESSAGE_IDS(INSTALLER_MESSAGE_ENUMERATOR)
#undef INSTALLER_MESSAGE_ENUMERATOR
};

// Every named message, for checks against a table.
inline constexpr MessageId kNamedMessages[] = {
#define INSTALLER_MESSAGE_ELEMENT(name, number) MessageId::name,
    INSTALLER_MESSAGE_IDS(INSTALLER_MESSAGE_ELEMENT)
#undef INSTALLER_MESSAGE_ELEMENT
};

// The number of a message, for the catalogue's tables.
constexpr int Number(MessageId id) { return static_cast<int>(id); }

// The message of a family that has one text per mode, in the order load,
// verify, remove (1, 2, 3): `load_message` is the family's first.
constexpr MessageId ForMode(MessageId load_message, int mode) {
  return static_cast<MessageId>(Number(load_message) + mode - 1);
}

}  // namespace installer
