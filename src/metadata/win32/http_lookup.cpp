#include "metadata/cddb_client_texts.h"
#include "metadata/cddb_framing.h"
#include "metadata/disc_id.h"
#include "metadata/win32/cddb_connection.h"
#include "metadata/win32/cddb_dialogue.h"
#include "metadata/win32/server_names.h"

void SendHTTPRequest(TLookupJob& job, std::string_view command) {
  std::string hello = HttpHelloValue(UserNameForHello(), LocalHostNameForHello(), job.ClientName,
                                     job.ClientVersion);
  SendText(job, HttpRequestText(job.CDDBAddress, command, hello));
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
  SendHTTPRequest(job, HttpQueryCommand(job.Disc, job.DiscID));
  if (!ReadHTTPResponse(job)) return;
  // Each request has a connection of its own; the second one is made before
  // the query's answer is looked at.
  if (!ReplaceSocket(job) || !ConnectToServer(job)) return;
  TQueryMatch match;
  if (!SelectQueryMatch(job.ResponseCode, job.ResponseText, match)) return;
  SendHTTPRequest(job, HttpReadCommand(match));
  if (!ReadHTTPResponse(job) || job.ResponseCode != "210") return;
  job.Names = AnsiNamesFromReadAnswer(job.ResponseText, TSourceCharset::Utf8);  // asked at level 6
  job.Found = true;
}
