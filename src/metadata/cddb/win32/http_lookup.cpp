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
bool Exchange(TCddbSession& session, std::string_view command, int& level) {
  SendHTTPRequest(session, command, level);
  if (!ReadHTTPResponse(session)) return false;
  if (level != kHttpLevel6 || session.ResponseCode != kLevelRefused) return true;
  level = kHttpFallbackLevel;
  if (!ReplaceSocket(session) || !ConnectToServer(session)) return false;
  SendHTTPRequest(session, command, level);
  return ReadHTTPResponse(session);
}

}  // namespace

void SendHTTPRequest(TCddbSession& session, std::string_view command, int level) {
  std::string user, host;
  HelloNames(session, user, host);
  std::string hello = HttpHelloValue(user, host, session.Query.ClientName, session.Query.ClientVersion);
  SendText(session, HttpRequestText(session.Query.Servers.CDDBAddress, command, hello, level));
}

bool ReadHTTPResponse(TCddbSession& session) {
  std::string reply;
  for (;;) {
    TReceive got = ReceiveMore(session, reply);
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
  session.ResponseCode = std::move(extracted.Code);
  session.ResponseText = std::move(extracted.Text);
  return true;
}

void HTTPLookup(TCddbSession& session) {
  int level = kHttpLevel6;
  if (!Exchange(session, HttpQueryCommand(session.Query.Disc, session.Query.DiscID), level)) return;
  if (session.ResponseCode == kHelloRefused) {
    ShowLookupError(session.Query, HandshakeFailedText(!session.Query.Servers.ContactEmail.empty()).c_str());
    return;
  }
  // Each request has a connection of its own; the second one is made before
  // the query's answer is looked at.
  if (!ReplaceSocket(session) || !ConnectToServer(session)) return;
  const std::vector<TQueryMatch> matches = QueryMatches(session.ResponseCode, session.ResponseText, kMaxReadMatches);
  for (size_t i = 0; i < matches.size(); ++i) {
    if (IsCancelled(session) || (i > 0 && (!ReplaceSocket(session) || !ConnectToServer(session)))) break;
    if (!Exchange(session, HttpReadCommand(matches[i]), level)) break;
    if (session.ResponseCode != "210") continue;
    KeepReadRecord(session, NamesFromReadAnswer(session.ResponseText, session.Query.Disc.FirstTrack,
                                            level == kHttpLevel6 ? TRecordCharset::Utf8 : TRecordCharset::Latin1));
  }
}
