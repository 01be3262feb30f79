#include "metadata/cddb/cddb_client_texts.h"
#include "metadata/cddb/cddb_framing.h"
#include "metadata/cddb/disc_id.h"
#include "metadata/cddb/win32/cddb_connection.h"
#include "metadata/cddb/win32/cddb_dialogue.h"

namespace {

// One request and its reply at the given level. A server without level 6
// refuses a level-6 request; it is then made once more, on a connection of
// its own like every request, and level stays at the lower one for the
// lookup's other request.
bool Exchange(TLookupJob& job, std::string_view command, int& level) {
  SendHTTPRequest(job, command, level);
  if (!ReadHTTPResponse(job)) return false;
  if (level != kHttpLevel6 || job.ResponseCode != kLevelRefused) return true;
  level = kHttpFallbackLevel;
  if (!ReplaceSocket(job) || !ConnectToServer(job)) return false;
  SendHTTPRequest(job, command, level);
  return ReadHTTPResponse(job);
}

}  // namespace

void SendHTTPRequest(TLookupJob& job, std::string_view command, int level) {
  std::string user, host;
  HelloNames(job, user, host);
  std::string hello = HttpHelloValue(user, host, job.ClientName, job.ClientVersion);
  SendText(job, HttpRequestText(job.CDDBAddress, command, hello, level));
}

bool ReadHTTPResponse(TLookupJob& job) {
  std::string reply;
  for (;;) {
    TReceive got = ReceiveMore(job, reply);
    if (got == TReceive::Failed) return false;
    if (got == TReceive::Closed) break;
    // A server or proxy that keeps the connection open would otherwise hold
    // the lookup until the receive time-out.
    size_t whole = HttpReplyLength(reply);
    if (whole != 0 && reply.size() >= whole) {
      reply.resize(whole);
      break;
    }
    if (ReplyTooLarge(reply.size())) return false;
  }
  THttpReply extracted = ExtractHttpReply(reply);
  if (extracted.Status != THttpStatus::Ok) return false;
  job.ResponseCode = std::move(extracted.Code);
  job.ResponseText = std::move(extracted.Text);
  return true;
}

void HTTPLookup(TLookupJob& job) {
  int level = kHttpLevel6;
  if (!Exchange(job, HttpQueryCommand(job.Disc, job.DiscID), level)) return;
  if (job.ResponseCode == kHelloRefused) {
    ShowLookupError(job, HandshakeFailedText(!job.ContactEmail.empty()).c_str());
    return;
  }
  // Each request has a connection of its own; the second one is made before
  // the query's answer is looked at.
  if (!ReplaceSocket(job) || !ConnectToServer(job)) return;
  const std::vector<TQueryMatch> matches = QueryMatches(job.ResponseCode, job.ResponseText, kMaxReadMatches);
  for (size_t i = 0; i < matches.size(); ++i) {
    if (IsCancelled(job) || (i > 0 && (!ReplaceSocket(job) || !ConnectToServer(job)))) break;
    if (!Exchange(job, HttpReadCommand(matches[i]), level)) break;
    if (job.ResponseCode != "210") continue;
    KeepReadRecord(job, NamesFromReadAnswer(job.ResponseText, job.Disc.FirstTrack,
                                            level == kHttpLevel6 ? TRecordCharset::Utf8 : TRecordCharset::Latin1));
  }
}
