// Deterministic audio for the virtual drive. Each 16-bit sample carries a quiet
// triangle tone in its high byte (so a demo disc is audible) and, in its low
// byte, an identity that depends on the sector's LBA and the sample's position;
// the first four low bytes spell the LBA itself. So a sector read from the
// wrong place, repeated, dropped, shifted by any number of bytes or altered is
// caught by comparing it with ExpectedSector of the LBA it claims to be.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The 2352 bytes of audio sector lba (little-endian samples, left then right).
void ExpectedSector(uint32_t lba, uint8_t out[2352]);

// ExpectedSector of LBAs 0 to count - 1, one after the other.
std::vector<uint8_t> ExpectedSectors(uint32_t count);

// The LBA whose ExpectedSector equals these 2352 bytes exactly, or empty when
// they are no such sector.
std::optional<uint32_t> IdentifySector(const uint8_t sector[2352]);

// Checks that pcm holds whole sectors first_lba, first_lba + 1, ... in order.
// Empty when it does; otherwise a short description of the first fault
// (e.g. "sector 3 (byte 7056): expected LBA 1003, found LBA 1004").
std::string CheckSectorStream(const uint8_t* pcm, size_t bytes, uint32_t first_lba);
