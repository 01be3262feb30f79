// ASPI for Win32 request records (SRBs), status values and flags, declared
// from their published byte layouts. Byte-packed as the manager reads them;
// the pointer fields follow the build's pointer size.
#pragma once

#include <cstddef>
#include <cstdint>

// SRB_Cmd
constexpr uint8_t SC_HA_INQUIRY = 0x00;
constexpr uint8_t SC_EXEC_SCSI_CMD = 0x02;

// SRB_Status
constexpr uint8_t SS_PENDING = 0x00;
constexpr uint8_t SS_COMP = 0x01;
constexpr uint8_t SS_ABORTED = 0x02;
constexpr uint8_t SS_ERR = 0x04;
constexpr uint8_t SS_INVALID_CMD = 0x80;
constexpr uint8_t SS_INVALID_HA = 0x81;
constexpr uint8_t SS_NO_DEVICE = 0x82;
constexpr uint8_t SS_INVALID_SRB = 0xE0;
constexpr uint8_t SS_BUFFER_ALIGN = 0xE1;
constexpr uint8_t SS_NO_ASPI = 0xE3;
constexpr uint8_t SS_NO_ADAPTERS = 0xE8;

// SRB_Flags
constexpr uint8_t SRB_DIR_IN = 0x08;
constexpr uint8_t SRB_DIR_OUT = 0x10;
constexpr uint8_t SRB_EVENT_NOTIFY = 0x40;

constexpr uint8_t SENSE_LEN = 14;
constexpr size_t kAspiSenseAreaSize = SENSE_LEN + 2;

// What the support-info entry answers when there is no usable manager:
// status SS_NO_ASPI, no adapters.
constexpr uint32_t kAspiNoManagerInfo = 0xE300;

// Bits 8-15 of the support-info value: SS_COMP when ASPI is usable.
inline uint8_t AspiSupportStatus(uint32_t info) { return static_cast<uint8_t>(info >> 8); }
// Bits 0-7: the number of host adapters.
inline uint8_t AspiSupportAdapters(uint32_t info) { return static_cast<uint8_t>(info); }

#pragma pack(push, 1)

struct SRB_HAInquiry {
  uint8_t SRB_Cmd;
  uint8_t SRB_Status;
  uint8_t SRB_HaId;
  uint8_t SRB_Flags;
  uint32_t SRB_Hdr_Rsvd;
  uint8_t HA_Count;
  uint8_t HA_SCSI_ID;
  uint8_t HA_ManagerId[16];
  uint8_t HA_Identifier[16];
  uint8_t HA_Unique[16];  // 0-1 alignment mask, 3 maximum targets, 4-7 maximum transfer in bytes
  uint16_t HA_Rsvd1;
};

struct SRB_ExecSCSICmd {
  uint8_t SRB_Cmd;
  uint8_t SRB_Status;
  uint8_t SRB_HaId;
  uint8_t SRB_Flags;
  uint32_t SRB_Hdr_Rsvd;
  uint8_t SRB_Target;
  uint8_t SRB_Lun;
  uint16_t SRB_Rsvd1;
  uint32_t SRB_BufLen;
  uint8_t* SRB_BufPointer;
  uint8_t SRB_SenseLen;
  uint8_t SRB_CDBLen;
  uint8_t SRB_HaStat;
  uint8_t SRB_TargStat;
  void* SRB_PostProc;  // the event handle with SRB_EVENT_NOTIFY
  uint8_t SRB_Rsvd2[20];
  uint8_t CDBByte[16];
  uint8_t SenseArea[kAspiSenseAreaSize];
};

#pragma pack(pop)

static_assert(sizeof(SRB_HAInquiry) == 60, "adapter inquiry layout");
static_assert(offsetof(SRB_HAInquiry, HA_Unique) == 42, "adapter inquiry layout");
static_assert(offsetof(SRB_ExecSCSICmd, SRB_BufLen) == 12, "execute layout");
static_assert(offsetof(SRB_ExecSCSICmd, SRB_BufPointer) == 16, "execute layout");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(offsetof(SRB_ExecSCSICmd, SRB_SenseLen) == 20, "execute layout");
static_assert(offsetof(SRB_ExecSCSICmd, SRB_PostProc) == 24, "execute layout");
static_assert(offsetof(SRB_ExecSCSICmd, CDBByte) == 48, "execute layout");
static_assert(offsetof(SRB_ExecSCSICmd, SenseArea) == 64, "execute layout");
static_assert(sizeof(SRB_ExecSCSICmd) == 80, "execute layout");
#endif
