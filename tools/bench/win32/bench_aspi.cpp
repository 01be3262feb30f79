// The ASPI side of the bench: which wnaspi32.dll the code under test gets,
// and the stand-in's configuration from the bench drives.
#include <algorithm>
#include <cstring>
#include <string>

#include "common/common.h"
#include "win32/bench_state.h"

namespace {

BenchAspiConfigureEntry g_configure = nullptr;
BenchAspiRequestCountEntry g_request_count = nullptr;
BenchAspiRequestEntry g_request = nullptr;
BenchAspiClearRequestsEntry g_clear_requests = nullptr;

// Cuts the program's own path at its last slash, so that the libraries are found whatever the
// current directory is.
std::string ProgramDirectory() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string directory = path;
  size_t slash = directory.find_last_of("\\/");
  return slash == std::string::npos ? "." : directory.substr(0, slash);
}

// The file a load of wnaspi32.dll gets for this kind of library.
std::string ManagerPath(AspiLibrary library) {
  switch (library) {
    case AspiLibrary::WithoutSupportInfo:
      return ProgramDirectory() + "\\aspi-without-support-info\\wnaspi32.dll";
    case AspiLibrary::WithoutSendCommand:
      return ProgramDirectory() + "\\aspi-without-send-command\\wnaspi32.dll";
    // StandIn takes this path; BenchLoadLibraryExA answers Missing itself and asks for no path
    // then.
    default:
      return ProgramDirectory() + "\\wnaspi32.dll";
  }
}

// Compares the last path component only, in any case and with or without the extension:
// "C:\WINDOWS\WNASPI32.DLL" and "wnaspi32" both match.
bool IsManagerName(const char* name) {
  if (!name) return false;
  std::string base = name;
  size_t slash = base.find_last_of("\\/");
  if (slash != std::string::npos) base = base.substr(slash + 1);
  return AsciiEqualNoCase(base, "wnaspi32.dll") || AsciiEqualNoCase(base, "wnaspi32");
}

template <typename T>
T Entry(HMODULE module, const char* name) {
  // A missing export gives null here, not an error.
  return reinterpret_cast<T>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

// A command for a bench drive, run on its VirtualDrive.
uint8_t RunOnDrive(void* context, BenchAspiCommand* command) {
  VirtualDrive* drive;
  {
    // The context is the BenchDrive that BuildConfig stored with the device. The lock covers just
    // the pointer read, since it must not be held while a drive runs a request.
    BenchLock lock;
    drive = static_cast<BenchDrive*>(context)->drive;
  }
  ScsiOutcome outcome = drive->Execute(command->cdb, command->cdb_length, command->buffer,
                                       command->buffer_length, command->data_in ? DataIn::Yes : DataIn::No);
  std::memcpy(command->sense, outcome.sense, sizeof command->sense);
  // Handed back with the answer and not slept here, unlike the latency of a DeviceIoControl
  // request.
  command->latency_ms = outcome.latency_ms;
  return outcome.aspi_status;
}

// Fills a fixed-width field without a closing NUL: "ACME" in 8 bytes gets four spaces after it,
// and longer text is cut.
void PutPadded(uint8_t* field, size_t size, const std::string& text) {
  std::memset(field, ' ', size);
  std::memcpy(field, text.data(), std::min(size, text.size()));
}

// Standard INQUIRY data of a device that is not a bench drive.
void FillInquiry(const AspiOtherDevice& other, uint8_t inquiry[36]) {
  std::memset(inquiry, 0, 36);
  inquiry[0] = other.device_type;
  inquiry[2] = 0x02;
  // The additional length counts the bytes after this one: 36 - 5 = 31.
  inquiry[4] = 31;
  PutPadded(inquiry + 8, 8, other.vendor);
  PutPadded(inquiry + 16, 16, other.product);
  PutPadded(inquiry + 32, 4, "1.00");
}

// The stand-in's configuration from the bench's drives and setup.
void BuildConfig(const BenchState& state, BenchAspiConfig& config) {
  // The zeros matter: device_count is counted up from here, and devices that are not bench drives
  // keep a null handler and context.
  std::memset(&config, 0, sizeof config);
  const AspiSetup& setup = state.aspi;
  config.support_status = setup.support_status;
  std::vector<AspiAdapterSetup> adapters = setup.adapters;
  // Without adapters in the setup, make enough to reach the highest port in use: ASPI drives on
  // ports 0 and 2 give three adapters.
  if (adapters.empty()) {
    unsigned count = 1;
    for (auto& entry : state.drives)
      if (entry->drive && entry->options.on_aspi) count = std::max(count, entry->options.address.port + 1u);
    adapters.resize(count);
  }
  config.adapter_count = static_cast<uint32_t>(std::min<size_t>(adapters.size(), BENCH_ASPI_MAX_ADAPTERS));
  for (uint32_t a = 0; a < config.adapter_count; ++a)
    config.adapters[a] = {adapters[a].alignment_mask, adapters[a].max_targets, 7, adapters[a].max_transfer};
  // The setup can have the manager report a number that differs from the adapters really
  // configured.
  config.reported_adapters = setup.reported_adapters.value_or(static_cast<uint8_t>(config.adapter_count));
  for (auto& entry : state.drives) {
    // Bench drives take their places first, so when the table fills up it is the other devices
    // that are left out.
    if (!entry->drive || !entry->options.on_aspi || config.device_count >= BENCH_ASPI_MAX_DEVICES) continue;
    BenchAspiDevice& device = config.devices[config.device_count++];
    device.adapter = entry->options.address.port;
    device.target = entry->options.address.target;
    device.handler = RunOnDrive;
    device.context = entry.get();
  }
  for (const AspiOtherDevice& other : setup.other_devices) {
    if (config.device_count >= BENCH_ASPI_MAX_DEVICES) break;
    BenchAspiDevice& device = config.devices[config.device_count++];
    device.adapter = other.adapter;
    device.target = other.target;
    FillInquiry(other, device.inquiry);
  }
  config.completion = setup.completion == AspiCompletion::Later   ? BENCH_ASPI_LATER
                      : setup.completion == AspiCompletion::Never ? BENCH_ASPI_NEVER
                                                                  : BENCH_ASPI_AT_ONCE;
  config.later_delay_ms = setup.later_delay_ms;
}

}  // namespace

HMODULE WINAPI BenchLoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
  if (!IsManagerName(name)) return Real().LoadLibraryExA(name, file, flags);
  AspiLibrary library;
  {
    BenchLock lock;
    BenchState* state = Bench();
    if (!state) return Real().LoadLibraryExA(name, file, flags);
    // Counted before the outcome is known, so an attempt that ends as Missing counts too.
    ++state->aspi_load_attempts;
    library = state->aspi.library;
  }
  if (library == AspiLibrary::Missing) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  HMODULE module = Real().LoadLibraryA(ManagerPath(library).c_str());
  if (module) {
    BenchLock lock;
    // The lock was let go during the load, so the bench is looked up again and may be gone by now.
    if (Bench()) Bench()->aspi_loads.push_back(module);
  }
  return module;
}

BOOL WINAPI BenchFreeLibrary(HMODULE module) {
  {
    BenchLock lock;
    BenchState* state = Bench();
    // Entries stay in aspi_loads after a release, so two loads and two frees of the same module
    // count as two releases.
    if (state && std::find(state->aspi_loads.begin(), state->aspi_loads.end(), module) != state->aspi_loads.end())
      ++state->aspi_releases;
  }
  return Real().FreeLibrary(module);
}

void ConfigureAspiStandIn() {
  BenchAspiConfig* config = new BenchAspiConfig;
  bool use_standin;
  {
    BenchLock lock;
    BenchState* state = Bench();
    use_standin = state && state->aspi.library == AspiLibrary::StandIn;
    if (use_standin) BuildConfig(*state, *config);
  }
  if (!use_standin) {
    delete config;
    ReleaseAspiStandIn();
    return;
  }
  HMODULE standin;
  {
    BenchLock lock;
    // Loaded once per bench and then kept; a later call only hands the same module a new
    // configuration.
    if (!Bench()->standin) Bench()->standin = Real().LoadLibraryA(ManagerPath(AspiLibrary::StandIn).c_str());
    standin = Bench()->standin;
  }
  if (standin) {
    g_configure = Entry<BenchAspiConfigureEntry>(standin, "BenchAspiConfigure");
    g_request_count = Entry<BenchAspiRequestCountEntry>(standin, "BenchAspiRequestCount");
    g_request = Entry<BenchAspiRequestEntry>(standin, "BenchAspiRequest");
    g_clear_requests = Entry<BenchAspiClearRequestsEntry>(standin, "BenchAspiClearRequests");
    // The config is deleted right after this call, so the pointer is good only until g_configure
    // returns.
    if (g_configure) g_configure(config);
  }
  delete config;
}

void ReleaseAspiStandIn() {
  HMODULE standin;
  {
    BenchLock lock;
    standin = Bench() ? Bench()->standin : nullptr;
    // Taken out of the state under the same lock that read it, so a second call finds null and
    // returns early.
    if (Bench()) Bench()->standin = nullptr;
  }
  if (!standin) return;
  // The code under test may hold the library still: leave it with no devices
  // that point into the bench.
  if (g_configure) g_configure(nullptr);
  if (g_clear_requests) g_clear_requests();
  // These point into the library's code and have to go before the reference does; StandInRequests
  // then returns an empty list.
  g_configure = nullptr;
  g_request_count = nullptr;
  g_request = nullptr;
  g_clear_requests = nullptr;
  FreeLibrary(standin);
}

std::vector<BenchAspiRecord> StandInRequests() {
  std::vector<BenchAspiRecord> records;
  if (!g_request_count || !g_request) return records;
  uint32_t count = g_request_count();
  for (uint32_t i = 0; i < count; ++i) {
    BenchAspiRecord record;
    // The count was fetched by an earlier call, so the loop ends at the first index that is
    // refused and keeps what it has.
    if (!g_request(i, &record)) break;
    records.push_back(record);
  }
  return records;
}

void ClearStandInRequests() {
  if (g_clear_requests) g_clear_requests();
}
