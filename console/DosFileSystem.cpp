/*
 * Prepares the host access and an empty set of drives; readWholeFile throws DosError 53 for every
 * name.
 */
#include "console/DosFileSystem.h"

#include "console/DosError.h"

namespace dos {

struct DosFileSystem::Drives {};

DosFileSystem::DosFileSystem(const HostConfig&, FaultPlan& faults)
    : host_(faults), drives_(std::make_unique<Drives>()) {}

DosFileSystem::~DosFileSystem() = default;

Text DosFileSystem::readWholeFile(const Text&) { throw DosError(53); }

}  // namespace dos
