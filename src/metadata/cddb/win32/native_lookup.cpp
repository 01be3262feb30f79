#include <algorithm>

#include "metadata/cddb/cddb_client_texts.h"
#include "metadata/cddb/cddb_framing.h"
#include "metadata/cddb/disc_id.h"
#include "metadata/cddb/win32/cddb_connection.h"
#include "metadata/cddb/win32/cddb_dialogue.h"

namespace {

// One status line whatever its status, for the one step whose refusal the
// dialogue goes on after: the status goes to code, the line is consumed.
bool ReadStatusLine(TLookupJob& job, std::string& code) {
  for (;;) {
    size_t line_end = job.Pending.find("\r\n");
    if (line_end != std::string::npos) {
      code = job.Pending.substr(0, std::min<size_t>(line_end, 3));
      job.Pending.erase(0, line_end + 2);
      return true;
    }
    if (ReplyTooLarge(job.Pending.size())) return false;
    if (ReceiveMore(job, job.Pending) != TReceive::Data) return false;
  }
}

}  // namespace

void KeepReadRecord(TLookupJob& job, TDiscNames names) {
  if (!job.Found) job.Names = names;
  job.Found = true;
  TReleaseCandidate candidate;
  candidate.Names = std::move(names);
  job.Candidates.push_back(std::move(candidate));
}

bool ReadResponse(TLookupJob& job) {
  size_t resume = 0;
  for (;;) {
    TNativeFrame frame = ExamineNativeResponse(job.Pending, resume);
    if (frame.Status == TFrameStatus::Complete) {
      job.ResponseCode = std::move(frame.Code);
      job.ResponseText = std::move(frame.Text);
      job.Pending.erase(0, frame.Length);  // what follows belongs to the next response
      return true;
    }
    if (frame.Status != TFrameStatus::NeedMore) return false;
    resume = frame.Scanned;
    if (ReceiveMore(job, job.Pending) != TReceive::Data) return false;
  }
}

void NativeLookup(TLookupJob& job) {
  if (!ReadResponse(job)) return;  // no greeting, or "no connections allowed"
  std::string user, host;
  HelloNames(job, user, host);
  SendLine(job, NativeHelloLine(user, host, job.ClientName, job.ClientVersion));
  if (!ReadResponse(job)) {
    ShowLookupError(job, HandshakeFailedText(!job.ContactEmail.empty()).c_str());
    return;
  }
  // A server without level 6 stays at its own level and sends ISO 8859-1.
  SendLine(job, kNativeLevelCommand);
  std::string level_status;
  if (!ReadStatusLine(job, level_status)) return;
  TRecordCharset charset = GrantsLevel6(level_status) ? TRecordCharset::Utf8 : TRecordCharset::Latin1;

  SendLine(job, NativeQueryCommand(job.Disc, job.DiscID));
  if (!ReadResponse(job)) return;
  for (const TQueryMatch& match : QueryMatches(job.ResponseCode, job.ResponseText, kMaxReadMatches)) {
    if (IsCancelled(job)) return;
    SendLine(job, NativeReadCommand(match));
    if (!ReadResponse(job)) break;
    if (job.ResponseCode == "210") KeepReadRecord(job, NamesFromReadAnswer(job.ResponseText, job.Disc.FirstTrack, charset));
  }
  if (!job.Found) return;
  // The records are complete: whatever the server does with the quit, the
  // names are stored and the host told now.
  DeliverLookupResult(job);
  SendLine(job, "quit");
  ReadResponse(job);  // the closing answer counts as a failure; nothing depends on it
}
