#include <algorithm>

#include "metadata/cddb/cddb_client_texts.h"
#include "metadata/cddb/cddb_framing.h"
#include "metadata/cddb/disc_id.h"
#include "metadata/cddb/win32/cddb_connection.h"
#include "metadata/cddb/win32/cddb_dialogue.h"

namespace {

// One status line whatever its status, for the one step whose refusal the
// dialogue goes on after: the status goes to code, the line is consumed.
bool ReadStatusLine(TCddbSession& session, std::string& code) {
  for (;;) {
    size_t line_end = session.Pending.find("\r\n");
    if (line_end != std::string::npos) {
      code = session.Pending.substr(0, std::min<size_t>(line_end, 3));
      session.Pending.erase(0, line_end + 2);
      return true;
    }
    if (ReplyTooLarge(session.Pending.size())) return false;
    if (ReceiveMore(session, session.Pending) != TReceive::Data) return false;
  }
}

}  // namespace

void KeepReadRecord(TCddbSession& session, TDiscNames names) {
  if (!session.Named) session.Found.Names = names;
  session.Named = true;
  TReleaseCandidate candidate;
  candidate.Names = std::move(names);
  session.Found.Candidates.push_back(std::move(candidate));
}

bool ReadResponse(TCddbSession& session) {
  size_t resume = 0;
  for (;;) {
    TNativeFrame frame = ExamineNativeResponse(session.Pending, resume);
    if (frame.Status == TFrameStatus::Complete) {
      session.ResponseCode = std::move(frame.Code);
      session.ResponseText = std::move(frame.Text);
      session.Pending.erase(0, frame.Length);  // what follows belongs to the next response
      return true;
    }
    if (frame.Status != TFrameStatus::NeedMore) return false;
    resume = frame.Scanned;
    if (ReceiveMore(session, session.Pending) != TReceive::Data) return false;
  }
}

void NativeLookup(TCddbSession& session) {
  if (!ReadResponse(session)) return;  // no greeting, or "no connections allowed"
  std::string user, host;
  HelloNames(session, user, host);
  SendLine(session, NativeHelloLine(user, host, session.Query.ClientName, session.Query.ClientVersion));
  if (!ReadResponse(session)) {
    ShowLookupError(session.Query, HandshakeFailedText(!session.Query.Servers.ContactEmail.empty()).c_str());
    return;
  }
  // A server without level 6 stays at its own level and sends ISO 8859-1.
  SendLine(session, kNativeLevelCommand);
  std::string level_status;
  if (!ReadStatusLine(session, level_status)) return;
  TRecordCharset charset = GrantsLevel6(level_status) ? TRecordCharset::Utf8 : TRecordCharset::Latin1;

  SendLine(session, NativeQueryCommand(session.Query.Disc, session.Query.DiscID));
  if (!ReadResponse(session)) return;
  for (const TQueryMatch& match : QueryMatches(session.ResponseCode, session.ResponseText, kMaxReadMatches)) {
    if (IsCancelled(session)) return;
    SendLine(session, NativeReadCommand(match));
    if (!ReadResponse(session)) break;
    if (session.ResponseCode == "210") KeepReadRecord(session, NamesFromReadAnswer(session.ResponseText, session.Query.Disc.FirstTrack, charset));
  }
  if (!session.Named) return;
  // The records are complete: whatever the server does with the quit, the
  // names are stored and the host told now.
  session.Query.DeliverNow(session.Found);
  SendLine(session, "quit");
  ReadResponse(session);  // the closing answer counts as a failure; nothing depends on it
}
