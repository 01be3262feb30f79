/* The bench's ASPI manager stand-in (wnaspi32.dll): the configuration a test
   hands it and the record of the requests it received. Shared by the DLL and
   the bench that drives it; plain C records so both sides agree on them.

   The stand-in answers SC_HA_INQUIRY from its adapters, and SC_EXEC_SCSI_CMD
   for its devices through each device's handler (the bench runs the command
   on a virtual drive), checking adapter, target, logical unit and buffer
   alignment as a manager does. It reads and writes SRBs at the byte offsets
   of the published layout. Requests complete at once (SendASPI32Command
   returns the final status), later from a thread of their own (it returns
   SS_PENDING; the status is written last and the event, when
   SRB_EVENT_NOTIFY is set, signalled after), or never. */
#pragma once

#include <stdint.h>

#define BENCH_ASPI_MAX_ADAPTERS 32
#define BENCH_ASPI_MAX_DEVICES 64
#define BENCH_ASPI_LOG_LIMIT 4096

enum BenchAspiCompletion {
  BENCH_ASPI_AT_ONCE = 0,
  BENCH_ASPI_LATER = 1,  /* after later_delay_ms plus the handler's latency */
  BENCH_ASPI_NEVER = 2,  /* SS_PENDING and no completion ever */
};

typedef struct BenchAspiCommand {
  const uint8_t* cdb;
  uint8_t cdb_length;
  uint8_t* buffer;
  uint32_t buffer_length;
  int data_in;          /* SRB_DIR_IN was set */
  uint8_t sense[18];    /* out: fixed-format sense for SS_ERR */
  uint32_t latency_ms;  /* out: how long the command takes */
} BenchAspiCommand;

/* Runs one command; returns the SRB_Status to report. */
typedef uint8_t (*BenchAspiHandler)(void* context, BenchAspiCommand* command);

typedef struct BenchAspiAdapter {
  uint16_t alignment_mask;  /* HA_Unique bytes 0-1 */
  uint8_t max_targets;      /* HA_Unique byte 3 */
  uint8_t scsi_id;          /* HA_SCSI_ID */
  uint32_t max_transfer;    /* HA_Unique bytes 4-7; longer requests end SS_BUFFER_TOO_BIG */
} BenchAspiAdapter;

typedef struct BenchAspiDevice {
  uint8_t adapter;
  uint8_t target;
  /* Without a handler the device answers INQUIRY with these bytes and every
     other command with SS_ERR, sense 5/20/00. */
  uint8_t inquiry[36];
  BenchAspiHandler handler;
  void* context;
} BenchAspiDevice;

typedef struct BenchAspiConfig {
  uint8_t support_status;     /* bits 8-15 of GetASPI32SupportInfo */
  uint8_t reported_adapters;  /* bits 0-7 */
  uint32_t adapter_count;     /* adapters that answer an inquiry */
  BenchAspiAdapter adapters[BENCH_ASPI_MAX_ADAPTERS];
  uint32_t device_count;
  BenchAspiDevice devices[BENCH_ASPI_MAX_DEVICES];
  int completion;             /* enum BenchAspiCompletion */
  uint32_t later_delay_ms;
} BenchAspiConfig;

/* One SendASPI32Command call: the SRB's bytes as received (60 for an adapter
   inquiry, 80 for an execute request, 4 otherwise) and what the call
   returned. */
typedef struct BenchAspiRecord {
  uint8_t srb[80];
  uint32_t srb_length;
  uint32_t returned;
} BenchAspiRecord;

/* Bench-only exports of the stand-in. Configure replaces the configuration
   once requests still completing on their threads are done. */
typedef void (*BenchAspiConfigureEntry)(const BenchAspiConfig* config);
typedef uint32_t (*BenchAspiRequestCountEntry)(void);
typedef int (*BenchAspiRequestEntry)(uint32_t index, BenchAspiRecord* record);
typedef void (*BenchAspiClearRequestsEntry)(void);
