#pragma once
// An advisory lock for a scratch file that a listing has the command
// interpreter write and then erases ("temp.$$$"). While one TARSEN holds it,
// another that wants the same scratch file waits, so two listings in one
// directory never mix their scratch files. It is held on the directory that
// holds the scratch file, from before the file is written until it is erased.

#include <utility>

#include "host/UniqueFd.h"

namespace dos {

class ScratchFileLock {
public:
    ScratchFileLock() = default;  // holds nothing
    explicit ScratchFileLock(UniqueFd lockedFile) : file_(std::move(lockedFile)) {}

    bool held() const { return static_cast<bool>(file_); }

private:
    UniqueFd file_;  // closing it lets the lock go
};

}  // namespace dos
