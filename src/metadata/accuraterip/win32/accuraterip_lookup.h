// One AccurateRip lookup: the disc's record fetched from the database over
// HTTP and read strictly. Every wait is a short slice that looks at the
// cancellation and the network time-outs; the answer is bounded as every
// source's is. Never called on the host's thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "metadata/accuraterip/accuraterip_ids.h"
#include "metadata/accuraterip/dbar_answer.h"

// Where the database is, and how to reach it.
struct TAccurateRipService {
  std::string Address;  // the AccurateRipAddress setting; its files are below /accuraterip/
  bool UseProxy = false;
  std::string ProxyAddress;
  std::string Version;  // for the User-Agent
};

struct TAccurateRipQuery : TAccurateRipService {
  TAccurateRipIds Ids;
};

// One file of the database, file below /accuraterip/ ("DriveOffsets.bin"),
// bounded as every source's answer is; its HTTP status (0 without an
// answer). False unless the whole file came with status 200.
bool FetchAccurateRipFile(const TAccurateRipService& service, const std::string& file,
                          const std::function<bool()>& cancelled, std::string& body, unsigned& status);

TAccurateRipOutcome LookupAccurateRip(const TAccurateRipQuery& query, const std::function<bool()>& cancelled,
                                      std::vector<TAccurateRipPressing>& pressings);
